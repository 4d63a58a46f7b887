#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include "support/QtFiles.h"
#include "ui/PdfOutput.h"

namespace ui {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::TempDir;

void WriteOnePagePdf(const QString& path) {
  QPdfWriter writer(path);
  QPainter painter(&writer);
  painter.drawText(100, 100, u"Denarius"_s);
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kShared =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// The permission bits a file has on disk, without the ones Qt adds for the current user.
QFile::Permissions OnDisk(const QString& path) {
  return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// A PDF saved whole is readable by whoever may read any new file of the user, or keeps the
// permissions of the file it replaced; nothing is left beside it.
TEST(PdfOutputTest, APdfTakesThePermissionsOfANewFileOrOfTheFileItReplaces) {
  struct Case {
    const char* name;
    std::optional<QFile::Permissions> earlier;  // the target's, when there is one
  };
  for (const Case& c :
       {Case{"new", std::nullopt}, Case{"shared", kShared}, Case{"private", kOwnerOnly}}) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const QString target = InTemp(dir, "COINS.PDF");
    const QString fresh = InTemp(dir, "fresh");
    testing_support::WriteBytes(fresh, "x");
    if (c.earlier) {
      testing_support::WriteBytes(target, "earlier");
      ASSERT_TRUE(QFile::setPermissions(target, *c.earlier));
    }
    {
      PdfOutput pdf(target);
      ASSERT_FALSE(pdf.scratch_path().isEmpty());
      WriteOnePagePdf(pdf.scratch_path());
      EXPECT_EQ(pdf.Finish(), std::nullopt);
    }
    EXPECT_TRUE(IsCompletePdf(target));
    EXPECT_EQ(OnDisk(target), c.earlier.value_or(OnDisk(fresh)));
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden),
              QStringList({u"COINS.PDF"_s, u"fresh"_s}));
  }
}

// A job that never reaches Finish leaves the earlier file and no scratch file.
TEST(PdfOutputTest, AnUnfinishedJobLeavesTheEarlierFileAlone) {
  const TempDir dir;
  const QString target = InTemp(dir, "COINS.PDF");
  testing_support::WriteBytes(target, "earlier");
  {
    PdfOutput pdf(target);
    ASSERT_FALSE(pdf.scratch_path().isEmpty());
    WriteOnePagePdf(pdf.scratch_path());
  }
  EXPECT_EQ(testing_support::ReadBytes(target), "earlier");
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden),
            QStringList({u"COINS.PDF"_s}));
}

}  // namespace
}  // namespace ui
