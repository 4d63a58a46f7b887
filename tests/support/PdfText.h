// Reading back what the program printed to a PDF, with the poppler tools.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace testing_support {

// Runs a poppler tool and gives its standard output; fails the test when it does not run.
QString RunTool(const QString& program, const QStringList& arguments);

// The PDF's text, page by page, each page's lines with blanks at both ends and empty lines
// dropped.
std::vector<QStringList> PdfPages(const QString& pdf);

}  // namespace testing_support
