// One report definition as the report definitions file stores it, its packed byte form, the
// new-definition values, the five built-in definitions and the records of the older report
// file. Plain data: the file operations are in ReportFile.
//
// A record is packed (no gaps), numbers little-endian, margins IEEE-754 doubles in inches.
// A string is one length byte N and a fixed area of Max bytes whose first N bytes are the text
// in Windows-1252; the rest of the area is not interpreted (written as zeros). A boolean is
// one byte, written 0 or 1, read true when not zero.
//
// ReportDefinition (kReportRecordSize = 20622 bytes):
//
//   offset size   field
//   0      31     ReportName     string, max 30
//   31     2      CharsPerLine   int16: 90, 120 or 150
//   33     61     TitleFont      ReportFontSpec
//   94     61     ColumnFont     ReportFontSpec
//   155    61     BodyFont       ReportFontSpec
//   216    61     reserved font  ReportFontSpec, always written as Courier New 10, never read
//   277    61     FootnoteFont   ReportFontSpec
//   338    1      ColumnHeaders  boolean
//   339    1      PageNumbers    boolean
//   340    1      LandOrient     boolean
//   341    1      DateOnPage     boolean
//   342    1      UseTotals      boolean
//   343    2      NumLines       int16, 0..12 record lines per coin
//   345    1500   TotalsLine     20 x ReportItem
//   1845   8      TopMargin      double
//   1853   8      BottomMargin   double
//   1861   8      LeftMargin     double
//   1869   8      RightMargin    double
//   1877   1      VertLines      boolean
//   1878   1      HorzLines      boolean
//   1879   81     Title1         string, max 80
//   1960   81     Title2         string, max 80
//   2041   81     Title3         string, max 80
//   2122   18000  Lines          12 x 20 x ReportItem; line n at 2122 + (n - 1) x 1500
//   20122  1      Level1Group    boolean
//   20123  1      Level2Group    boolean
//   20124  498    reserved       kept as read; zeros in a new definition
//
// ReportFontSpec (61 bytes):
//
//   offset size   field
//   0      51     Name       string, max 50: the face name
//   51     2      Size       int16, points
//   53     1      Bold       boolean
//   54     1      Italic     boolean
//   55     1      Underline  boolean
//   56     1      StrikeOut  boolean
//   57     4      Color      uint32, 0x00BBGGRR
//
// ReportItem (75 bytes), one cell of a line:
//
//   offset size   field
//   0      31     Name       string, max 30: "<FILLER>", "<LABEL>" or a field's name
//   31     1      FieldNo    uint8: record lines 1..20 (field table), totals line 1..4
//   32     2      Width      int16, characters; the line's used items end before the
//                            first item narrower than 1
//   34     41     Label      string, max 40: the text of a label
//
// The older report file KORVA.URP (kLegacyRecordSize = 19831 bytes a record):
//
//   offset size   content
//   0      31     report name, string max 30
//   31     2      line width in characters, int16
//   33     50     not read
//   83     1      column headers flag
//   84     1      page numbers flag
//   85     1      totals flag
//   86     2      number of record lines, int16
//   88     1500   totals line, 20 x ReportItem
//   1588   243    three title lines, string max 80 each
//   1831   18000  12 record lines of 20 x ReportItem
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace reports {

inline constexpr int kReportRecordSize = 20622;
inline constexpr int kLegacyRecordSize = 19831;
inline constexpr int kItemsPerLine = 20;
inline constexpr int kRecordLineCount = 12;
inline constexpr int kReservedSize = 498;

// Longest texts a record holds, in characters (= bytes: the text is single-byte).
inline constexpr int kReportNameMax = 30;
inline constexpr int kItemNameMax = 30;
inline constexpr int kLabelMax = 40;
inline constexpr int kTitleMax = 80;
inline constexpr int kFontNameMax = 50;

// Offsets of the fields inside a ReportDefinition record, for readers of single fields.
namespace offsets {
inline constexpr int kReportName = 0;
inline constexpr int kCharsPerLine = 31;
inline constexpr int kTitleFont = 33;
inline constexpr int kColumnFont = 94;
inline constexpr int kBodyFont = 155;
inline constexpr int kReservedFont = 216;
inline constexpr int kFootnoteFont = 277;
inline constexpr int kColumnHeaders = 338;
inline constexpr int kPageNumbers = 339;
inline constexpr int kLandOrient = 340;
inline constexpr int kDateOnPage = 341;
inline constexpr int kUseTotals = 342;
inline constexpr int kNumLines = 343;
inline constexpr int kTotalsLine = 345;
inline constexpr int kTopMargin = 1845;
inline constexpr int kBottomMargin = 1853;
inline constexpr int kLeftMargin = 1861;
inline constexpr int kRightMargin = 1869;
inline constexpr int kVertLines = 1877;
inline constexpr int kHorzLines = 1878;
inline constexpr int kTitle1 = 1879;
inline constexpr int kTitle2 = 1960;
inline constexpr int kTitle3 = 2041;
inline constexpr int kLines = 2122;
inline constexpr int kLevel1Group = 20122;
inline constexpr int kLevel2Group = 20123;
inline constexpr int kReserved = 20124;
inline constexpr int kFontSize = 61;
inline constexpr int kItemSize = 75;
inline constexpr int kLineSize = kItemsPerLine * kItemSize;
}  // namespace offsets

// The item names that are not fields; compared byte for byte.
inline constexpr char16_t kFillerName[] = u"<FILLER>";
inline constexpr char16_t kLabelName[] = u"<LABEL>";

struct ReportFontSpec {
  QString Name;
  int16_t Size = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint32_t Color = 0;
  bool operator==(const ReportFontSpec&) const = default;
};

struct ReportItem {
  QString Name;
  uint8_t FieldNo = 0;
  int16_t Width = 0;
  QString Label;
  bool operator==(const ReportItem&) const = default;

  bool IsFiller() const { return Name == QStringView(kFillerName); }
  bool IsLabel() const { return Name == QStringView(kLabelName); }
  bool IsField() const { return !IsFiller() && !IsLabel(); }
};

using ReportLine = std::array<ReportItem, kItemsPerLine>;

struct ReportDefinition {
  QString ReportName;
  int16_t CharsPerLine = 0;
  ReportFontSpec TitleFont;
  ReportFontSpec ColumnFont;
  ReportFontSpec BodyFont;
  ReportFontSpec FootnoteFont;
  bool ColumnHeaders = false;
  bool PageNumbers = false;
  bool LandOrient = false;
  bool DateOnPage = false;
  bool UseTotals = false;
  int16_t NumLines = 0;
  ReportLine TotalsLine;
  double TopMargin = 0;
  double BottomMargin = 0;
  double LeftMargin = 0;
  double RightMargin = 0;
  bool VertLines = false;
  bool HorzLines = false;
  QString Title1;
  QString Title2;
  QString Title3;
  std::array<ReportLine, kRecordLineCount> Lines;
  bool Level1Group = false;
  bool Level2Group = false;
  // Bytes 20124.. of the record: not ours to interpret, so a record read and written back
  // keeps them.
  std::array<uint8_t, kReservedSize> Reserved{};
  bool operator==(const ReportDefinition&) const = default;
};

// A line as a new definition has it: twenty fillers of width 0, the first one 150 wide.
ReportLine InitialLine();
// The values of the New Report command.
ReportDefinition NewReportDefinition();
// The five definitions a new report definitions file holds, in file order.
std::array<ReportDefinition, 5> BuiltInReportDefinitions();
// True when `name` is exactly one of the built-in report names.
bool IsBuiltInReportName(const QString& name);

// The record bytes of `definition`: texts cut to their field's length; nothing when a text
// holds a character Windows-1252 cannot store (`unstorable`, when given, receives that text).
std::optional<QByteArray> EncodeReport(const ReportDefinition& definition,
                                       QString* unstorable = nullptr);
// The definition in `record` (kReportRecordSize bytes). A length byte beyond its field's
// room reads as the whole room, so a damaged length shows text rather than nothing.
ReportDefinition DecodeReport(QByteArrayView record);

// A definition of the current form built from one record of the older report file
// (kLegacyRecordSize bytes), as start-up converts it.
ReportDefinition ConvertLegacyReport(QByteArrayView record);

// The field number of an item `name` on a record line (1..20) or on the totals line (1..4),
// compared exactly; 0 when no field has that name.
int RecordLineFieldNo(const QString& name);
int TotalsLineFieldNo(const QString& name);

}  // namespace reports
