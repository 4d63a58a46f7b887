/*
 * Checks that PrintJob lets only one job run at a time and that MakePrinter sets up a PDF file
 * choice. While the first live job holds the slot, every job made after it reports busy, and only
 * the holder's destruction frees the slot.
 */
#include <gtest/gtest.h>

#include "ui/PrintJob.h"

namespace ui {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(PrintJobTest, OneJobAtATime) {
  EXPECT_FALSE(PrintJob::InProgress());
  {
    const PrintJob first;
    EXPECT_FALSE(first.busy());
    {
      const PrintJob second;
      EXPECT_TRUE(second.busy());
    }
    // The refused job's end does not free the running one.
    EXPECT_TRUE(PrintJob::InProgress());
    const PrintJob third;
    EXPECT_TRUE(third.busy());
  }
  EXPECT_FALSE(PrintJob::InProgress());
  const PrintJob after;
  EXPECT_FALSE(after.busy());
}

TEST(MakePrinterTest, APdfFileChoiceWritesThereAndEveryCopyIsPrintedByTheProgram) {
  const store::PrintChoice choice{QString(), u"/tmp/record.pdf"_s, 3};
  const std::unique_ptr<QPrinter> printer = MakePrinter(choice);
  EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer->outputFileName(), choice.pdf_file);
  // The choice asks for 3 copies, but the printer is set to 1, since the program prints each copy
  // itself.
  EXPECT_EQ(printer->copyCount(), 1);
}

}  // namespace
}  // namespace ui
