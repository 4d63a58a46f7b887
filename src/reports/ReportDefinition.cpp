/*
 * Converts report definitions to and from their fixed-size byte record and builds the stock
 * definitions. RecordWriter writes into a preallocated, zero-filled record at fixed offsets and
 * remembers the first text Windows-1252 cannot hold; RecordReader reads the same layout back from
 * a view. EncodeReport and DecodeReport walk the fields in matching order. ConvertLegacyReport
 * reads the older layout at its own offsets and takes everything else from NewReportDefinition.
 * The built-in definitions are assembled from small item helpers laid over InitialLine, and their
 * field items take their numbers from the two field tables.
 */
#include "reports/ReportDefinition.h"

#include <QtEndian>
#include <cstring>
#include <initializer_list>

#include "store/Windows1252.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// ---- Field tables of the two line kinds

struct LineField {
  // Compared exactly, so an item name must match this text character for character.
  const char16_t* name;
  // The value stored in ReportItem::FieldNo for an item of this name.
  int number;
};

// Field numbers 1..20 for items on record lines. The names are the short forms the record stores,
// so "PurchasePr" matches but "Purchase Price" does not.
constexpr LineField kRecordLineFields[] = {
    {u"Country", 1},   {u"FaceValue", 2},   {u"Year", 3},        {u"Condition", 4},
    {u"MintMark", 5},  {u"PurchasePr", 6},  {u"MarketValu", 7},  {u"PremiumVal", 8},
    {u"Topic", 9},     {u"Descriptio", 10}, {u"PurchDate", 11},  {u"Miscellane", 12},
    {u"Quantity", 13}, {u"Comment", 14},    {u"YearApprox", 15}, {u"Wanted", 16},
    {u"UserDef1", 17}, {u"UserDef2", 18},   {u"UserDef3", 19},   {u"UserDef4", 20},
};

// Numbers 1..4 for the totals line. A name can appear in both tables with different numbers:
// "Quantity" is 13 on a record line and 4 here.
constexpr LineField kTotalsLineFields[] = {
    {u"Market Value", 1},
    {u"Purchase Price", 2},
    {u"Premium Value", 3},
    {u"Quantity", 4},
};

// A linear scan that returns the first match. It returns 0 for an unknown name, a number no table
// entry uses.
template <size_t N>
int FieldNoIn(const LineField (&fields)[N], const QString& name) {
  for (const LineField& field : fields) {
    if (name == QStringView(field.name)) return field.number;
  }
  return 0;
}

// ---- Writing a record

class RecordWriter {
 public:
  explicit RecordWriter(QByteArray* out) : out_(out) {}

  // Stays true until String meets a text it cannot convert. The writes after that still go ahead,
  // but EncodeReport then drops the record.
  bool ok() const { return unstorable_.isNull(); }
  const QString& unstorable() const { return unstorable_; }

  // The text is cut to `max` characters before conversion, so a 35-character report name keeps its
  // first 30. The length byte plus the text bytes fill at most max + 1 bytes of the area. The rest
  // stays as the zeros the record was created with.
  void String(int at, const QString& text, int max) {
    const QString cut = text.left(max);
    const std::optional<std::string> bytes = store::ToWindows1252(cut);
    if (!bytes) {
      // Only the first failing text is kept. Its area is left all zeros.
      if (ok()) unstorable_ = cut;
      return;
    }
    (*out_)[at] = static_cast<char>(bytes->size());
    std::memcpy(out_->data() + at + 1, bytes->data(), bytes->size());
  }
  // These write through data() at the given offset, so the record must already have its full size.
  // EncodeReport creates it at kReportRecordSize.
  void Int16(int at, int16_t value) { qToLittleEndian(value, out_->data() + at); }
  void UInt32(int at, uint32_t value) { qToLittleEndian(value, out_->data() + at); }
  void Byte(int at, uint8_t value) { (*out_)[at] = static_cast<char>(value); }
  void Bool(int at, bool value) { Byte(at, value ? 1 : 0); }
  void Double(int at, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, out_->data() + at);
  }

  // The 61-byte font layout: a 51-byte name area (a length byte plus 50), then size at 51, the
  // four flags at 53..56 and the colour at 57.
  void Font(int at, const ReportFontSpec& font) {
    String(at, font.Name, kFontNameMax);
    Int16(at + 51, font.Size);
    Bool(at + 53, font.Bold);
    Bool(at + 54, font.Italic);
    Bool(at + 55, font.Underline);
    Bool(at + 56, font.StrikeOut);
    UInt32(at + 57, font.Color);
  }
  // Writes all 20 items, item k at at + k x 75: the name area takes 31 bytes, FieldNo 1, the width
  // 2, and the label area 41, from 34 to 75.
  void Line(int at, const ReportLine& line) {
    for (const ReportItem& item : line) {
      String(at, item.Name, kItemNameMax);
      Byte(at + 31, item.FieldNo);
      Int16(at + 32, item.Width);
      String(at + 34, item.Label, kLabelMax);
      at += offsets::kItemSize;
    }
  }

 private:
  QByteArray* out_;
  QString unstorable_;
};

// ---- Reading a record

class RecordReader {
 public:
  explicit RecordReader(QByteArrayView in) : in_(in) {}

  QString String(int at, int max) const {
    // The length byte is read unsigned before it is clamped, so a byte of 0xC8 counts as 200 and
    // not as a negative length.
    const int length = std::min<int>(static_cast<uint8_t>(in_[at]), max);
    return store::FromWindows1252(std::string_view(in_.data() + at + 1, length));
  }
  int16_t Int16(int at) const { return qFromLittleEndian<int16_t>(in_.data() + at); }
  uint32_t UInt32(int at) const { return qFromLittleEndian<uint32_t>(in_.data() + at); }
  uint8_t Byte(int at) const { return static_cast<uint8_t>(in_[at]); }
  bool Bool(int at) const { return in_[at] != 0; }
  double Double(int at) const {
    const uint64_t bits = qFromLittleEndian<uint64_t>(in_.data() + at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // Reads the same offsets Font in RecordWriter writes.
  ReportFontSpec Font(int at) const {
    ReportFontSpec font;
    font.Name = String(at, kFontNameMax);
    font.Size = Int16(at + 51);
    font.Bold = Bool(at + 53);
    font.Italic = Bool(at + 54);
    font.Underline = Bool(at + 55);
    font.StrikeOut = Bool(at + 56);
    font.Color = UInt32(at + 57);
    return font;
  }
  // Starts from a default line and overwrites each of the 20 items in turn, at 75-byte steps.
  ReportLine Line(int at) const {
    ReportLine line;
    for (ReportItem& item : line) {
      item.Name = String(at, kItemNameMax);
      item.FieldNo = Byte(at + 31);
      item.Width = Int16(at + 32);
      item.Label = String(at + 34, kLabelMax);
      at += offsets::kItemSize;
    }
    return line;
  }

 private:
  QByteArrayView in_;
};

// ---- The built-in definitions

ReportFontSpec Font(const char16_t* name, int size, bool bold) {
  // Italic, underline, strike-out and colour keep their defaults: false and 0.
  ReportFontSpec font;
  font.Name = QString::fromUtf16(name);
  font.Size = static_cast<int16_t>(size);
  font.Bold = bold;
  return font;
}

// A filler has FieldNo 0 and no label text; its width is its only use.
ReportItem Filler(int width) {
  ReportItem item;
  item.Name = QString::fromUtf16(kFillerName);
  item.Width = static_cast<int16_t>(width);
  return item;
}

// The shown text goes in Label, while Name is the fixed "<LABEL>" marker that IsLabel tests.
ReportItem Label(const char16_t* text, int width) {
  ReportItem item;
  item.Name = QString::fromUtf16(kLabelName);
  item.Width = static_cast<int16_t>(width);
  item.Label = QString::fromUtf16(text);
  return item;
}

// The number comes from the record-line table: Field(u"Quantity", 4) gets 13. An unknown name
// would get 0.
ReportItem Field(const char16_t* name, int width) {
  ReportItem item;
  item.Name = QString::fromUtf16(name);
  item.FieldNo = static_cast<uint8_t>(RecordLineFieldNo(item.Name));
  item.Width = static_cast<int16_t>(width);
  return item;
}

// Looks the name up in the totals table instead: Total(u"Quantity", 12) gets 4.
ReportItem Total(const char16_t* name, int width) {
  ReportItem item;
  item.Name = QString::fromUtf16(name);
  item.FieldNo = static_cast<uint8_t>(TotalsLineFieldNo(item.Name));
  item.Width = static_cast<int16_t>(width);
  return item;
}

// The initial line with its first items replaced by `items`.
ReportLine LineOf(std::initializer_list<ReportItem> items) {
  ReportLine line = InitialLine();
  size_t n = 0;
  for (const ReportItem& item : items) line[n++] = item;
  return line;
}

// Starts from NewReportDefinition, so margins, page numbers, date, totals and grouping keep the
// new-definition values. All four fonts become the same plain Arial size, and `rules` sets both
// the vertical and the horizontal lines.
ReportDefinition BuiltIn(const char16_t* name, int chars_per_line, int font_size,
                         bool column_headers, bool rules, int num_lines) {
  ReportDefinition definition = NewReportDefinition();
  definition.ReportName = QString::fromUtf16(name);
  definition.CharsPerLine = static_cast<int16_t>(chars_per_line);
  const ReportFontSpec font = Font(u"Arial", font_size, false);
  definition.TitleFont = font;
  definition.ColumnFont = font;
  definition.BodyFont = font;
  definition.FootnoteFont = font;
  definition.ColumnHeaders = column_headers;
  definition.VertLines = rules;
  definition.HorzLines = rules;
  definition.NumLines = static_cast<int16_t>(num_lines);
  return definition;
}

// Used by every 120-character built-in. Its widths add up to 15+1+12+18+1+12+16+1+12+17+1+12 = 118
// characters.
ReportLine WideTotalsLine() {
  return LineOf({Label(u"Quantity:", 15), Filler(1), Total(u"Quantity", 12),
                 Label(u"Purchase Price:", 18), Filler(1), Total(u"Purchase Price", 12),
                 Label(u"Market Value:", 16), Filler(1), Total(u"Market Value", 12),
                 Label(u"Premium Value:", 17), Filler(1), Total(u"Premium Value", 12)});
}

// The second line shared by the three-line and complete reports, 85 characters wide.
ReportLine PricesLine() {
  return LineOf({Label(u"Purchase Price:", 15), Filler(1), Field(u"PurchasePr", 12),
                 Label(u"Market Value:", 15), Filler(1), Field(u"MarketValu", 12),
                 Label(u"Topic:", 8), Filler(1), Field(u"Topic", 20)});
}

}  // namespace

// Public forms of the table lookups, used both when items are built and when old records are
// converted.
int RecordLineFieldNo(const QString& name) { return FieldNoIn(kRecordLineFields, name); }
int TotalsLineFieldNo(const QString& name) { return FieldNoIn(kTotalsLineFields, name); }

ReportLine InitialLine() {
  ReportLine line;
  // The fill runs first because it would overwrite any width set before it.
  line.fill(Filler(0));
  line[0].Width = 150;
  return line;
}

ReportDefinition NewReportDefinition() {
  // Fields not set here keep the struct defaults: the three titles are empty and the Reserved
  // bytes are zeros.
  ReportDefinition definition;
  definition.CharsPerLine = 90;
  definition.TitleFont = Font(u"Courier New", 10, true);
  definition.ColumnFont = Font(u"Courier New", 10, true);
  definition.BodyFont = Font(u"Courier New", 10, false);
  definition.FootnoteFont = Font(u"Courier New", 10, true);
  definition.ColumnHeaders = true;
  definition.PageNumbers = true;
  definition.DateOnPage = true;
  definition.UseTotals = true;
  definition.LandOrient = false;
  definition.NumLines = 1;
  definition.TopMargin = 0.5;
  definition.BottomMargin = 0.5;
  definition.LeftMargin = 0.5;
  definition.RightMargin = 0.5;
  definition.VertLines = true;
  definition.HorzLines = true;
  definition.Level1Group = true;
  definition.Level2Group = false;
  definition.TotalsLine = InitialLine();
  definition.Lines.fill(InitialLine());
  return definition;
}

std::array<ReportDefinition, 5> BuiltInReportDefinitions() {
  ReportDefinition simple = BuiltIn(u"Simple List Report", 90, 10, true, true, 1);
  simple.Lines[0] = LineOf({Field(u"Country", 20), Field(u"Year", 7), Field(u"MintMark", 2),
                            Field(u"YearApprox", 7), Field(u"FaceValue", 20),
                            Field(u"Condition", 29), Field(u"Quantity", 4)});
  simple.TotalsLine = LineOf({Label(u"Quantity:", 10), Filler(1), Total(u"Quantity", 6),
                              Label(u"Purch Price:", 15), Filler(1), Total(u"Purchase Price", 8),
                              Label(u"Market Val:", 14), Filler(1), Total(u"Market Value", 8),
                              Label(u"Premium Val:", 15), Filler(1), Total(u"Premium Value", 8)});

  ReportDefinition values = BuiltIn(u"Simple List Plus Values Report", 120, 10, true, true, 1);
  values.Lines[0] =
      LineOf({Field(u"Country", 20), Field(u"Year", 7), Field(u"MintMark", 3),
              Field(u"YearApprox", 7), Field(u"FaceValue", 22), Field(u"Condition", 30),
              Field(u"PurchasePr", 14), Field(u"MarketValu", 14), Field(u"Quantity", 4)});
  values.TotalsLine = WideTotalsLine();

  // NumLines is 4, so four record lines print per coin. The fourth holds only a 150-wide filler,
  // and column headers are off.
  ReportDefinition three = BuiltIn(u"Three Line Report", 120, 8, false, true, 4);
  three.Lines[0] = LineOf({Label(u"Country:", 8), Filler(1), Field(u"Country", 20),
                           Label(u"Year:", 7), Filler(1), Field(u"Year", 7), Field(u"MintMark", 4),
                           Filler(1), Label(u"Approx Year:", 12), Field(u"YearApprox", 5),
                           Label(u"Quantity:", 11), Filler(1), Field(u"Quantity", 7)});
  three.Lines[1] = PricesLine();
  three.Lines[2] = LineOf({Label(u"Purchase Date:", 14), Filler(1), Field(u"PurchDate", 11),
                           Label(u"Description:", 14), Filler(1), Field(u"Descriptio", 40),
                           Label(u"Condition:", 12), Filler(1), Field(u"Condition", 30)});
  three.Lines[3] = LineOf({Filler(150)});
  three.TotalsLine = WideTotalsLine();

  // Eight record lines per coin, the last again only a 150-wide filler.
  ReportDefinition complete = BuiltIn(u"Complete Report", 120, 8, false, true, 8);
  complete.Lines[0] =
      LineOf({Label(u"Country:", 8), Filler(1), Field(u"Country", 20), Label(u"Year:", 7),
              Filler(1), Field(u"Year", 4), Field(u"MintMark", 4), Filler(1),
              Field(u"YearApprox", 5), Label(u"Condition:", 12), Filler(1), Field(u"Condition", 30),
              Label(u"Quantity:", 11), Filler(1), Field(u"Quantity", 7)});
  complete.Lines[1] = PricesLine();
  complete.Lines[2] = LineOf({Label(u"Purchase Date:", 14), Filler(1), Field(u"PurchDate", 11),
                              Label(u"Description:", 14), Filler(1), Field(u"Descriptio", 40),
                              Label(u"Wanted:", 7), Filler(1), Field(u"Wanted", 4)});
  complete.Lines[3] = LineOf({Label(u"Comment:", 8), Filler(1), Field(u"Comment", 80)});
  complete.Lines[4] = LineOf({Label(u"Misc:", 5), Filler(1), Field(u"Miscellane", 110)});
  complete.Lines[5] = LineOf({Label(u"User Def #1:", 12), Filler(1), Field(u"UserDef1", 40),
                              Label(u"User Def #2:", 12), Filler(1), Field(u"UserDef2", 40)});
  complete.Lines[6] = LineOf({Label(u"User Def #3:", 12), Filler(1), Field(u"UserDef3", 40),
                              Label(u"User Def #4:", 12), Filler(1), Field(u"UserDef4", 40)});
  complete.Lines[7] = LineOf({Filler(150)});
  complete.TotalsLine = WideTotalsLine();

  // NumLines 0, with no headers and no rules: only the totals line is filled, and the twelve lines
  // stay as InitialLine made them.
  ReportDefinition summary = BuiltIn(u"Statistic/Summary Report", 120, 8, false, false, 0);
  summary.TotalsLine = WideTotalsLine();

  return {simple, values, three, complete, summary};
}

bool IsBuiltInReportName(const QString& name) {
  // All five definitions are rebuilt on each call. The match is exact and case-sensitive.
  for (const ReportDefinition& definition : BuiltInReportDefinitions()) {
    if (definition.ReportName == name) return true;
  }
  return false;
}

std::optional<QByteArray> EncodeReport(const ReportDefinition& definition, QString* unstorable) {
  // Starting from all zeros is what makes unused string bytes and unused areas read as zeros.
  QByteArray record(kReportRecordSize, '\0');
  RecordWriter out(&record);
  out.String(offsets::kReportName, definition.ReportName, kReportNameMax);
  out.Int16(offsets::kCharsPerLine, definition.CharsPerLine);
  out.Font(offsets::kTitleFont, definition.TitleFont);
  out.Font(offsets::kColumnFont, definition.ColumnFont);
  out.Font(offsets::kBodyFont, definition.BodyFont);
  // The reserved font slot ignores the definition and always gets the same fixed font.
  out.Font(offsets::kReservedFont, Font(u"Courier New", 10, false));
  out.Font(offsets::kFootnoteFont, definition.FootnoteFont);
  out.Bool(offsets::kColumnHeaders, definition.ColumnHeaders);
  out.Bool(offsets::kPageNumbers, definition.PageNumbers);
  out.Bool(offsets::kLandOrient, definition.LandOrient);
  out.Bool(offsets::kDateOnPage, definition.DateOnPage);
  out.Bool(offsets::kUseTotals, definition.UseTotals);
  out.Int16(offsets::kNumLines, definition.NumLines);
  out.Line(offsets::kTotalsLine, definition.TotalsLine);
  out.Double(offsets::kTopMargin, definition.TopMargin);
  out.Double(offsets::kBottomMargin, definition.BottomMargin);
  out.Double(offsets::kLeftMargin, definition.LeftMargin);
  out.Double(offsets::kRightMargin, definition.RightMargin);
  out.Bool(offsets::kVertLines, definition.VertLines);
  out.Bool(offsets::kHorzLines, definition.HorzLines);
  out.String(offsets::kTitle1, definition.Title1, kTitleMax);
  out.String(offsets::kTitle2, definition.Title2, kTitleMax);
  out.String(offsets::kTitle3, definition.Title3, kTitleMax);
  for (int n = 0; n < kRecordLineCount; ++n) {
    out.Line(offsets::kLines + n * offsets::kLineSize, definition.Lines[n]);
  }
  out.Bool(offsets::kLevel1Group, definition.Level1Group);
  out.Bool(offsets::kLevel2Group, definition.Level2Group);
  // The 498 reserved bytes run from 20124 to 20622, the end of the record, so a definition read
  // and written back keeps them.
  std::memcpy(record.data() + offsets::kReserved, definition.Reserved.data(), kReservedSize);
  // Checked only after every field has been written. The caller gets either a whole record or
  // nothing.
  if (!out.ok()) {
    if (unstorable != nullptr) *unstorable = out.unstorable();
    return std::nullopt;
  }
  return record;
}

ReportDefinition DecodeReport(QByteArrayView record) {
  // The caller must pass exactly kReportRecordSize bytes. Q_ASSERT checks this only in debug
  // builds.
  Q_ASSERT(record.size() == kReportRecordSize);
  const RecordReader in(record);
  ReportDefinition definition;
  definition.ReportName = in.String(offsets::kReportName, kReportNameMax);
  definition.CharsPerLine = in.Int16(offsets::kCharsPerLine);
  definition.TitleFont = in.Font(offsets::kTitleFont);
  definition.ColumnFont = in.Font(offsets::kColumnFont);
  definition.BodyFont = in.Font(offsets::kBodyFont);
  // Read from 277; the reserved font at 216 is skipped.
  definition.FootnoteFont = in.Font(offsets::kFootnoteFont);
  definition.ColumnHeaders = in.Bool(offsets::kColumnHeaders);
  definition.PageNumbers = in.Bool(offsets::kPageNumbers);
  definition.LandOrient = in.Bool(offsets::kLandOrient);
  definition.DateOnPage = in.Bool(offsets::kDateOnPage);
  definition.UseTotals = in.Bool(offsets::kUseTotals);
  definition.NumLines = in.Int16(offsets::kNumLines);
  definition.TotalsLine = in.Line(offsets::kTotalsLine);
  definition.TopMargin = in.Double(offsets::kTopMargin);
  definition.BottomMargin = in.Double(offsets::kBottomMargin);
  definition.LeftMargin = in.Double(offsets::kLeftMargin);
  definition.RightMargin = in.Double(offsets::kRightMargin);
  definition.VertLines = in.Bool(offsets::kVertLines);
  definition.HorzLines = in.Bool(offsets::kHorzLines);
  definition.Title1 = in.String(offsets::kTitle1, kTitleMax);
  definition.Title2 = in.String(offsets::kTitle2, kTitleMax);
  definition.Title3 = in.String(offsets::kTitle3, kTitleMax);
  for (int n = 0; n < kRecordLineCount; ++n) {
    definition.Lines[n] = in.Line(offsets::kLines + n * offsets::kLineSize);
  }
  definition.Level1Group = in.Bool(offsets::kLevel1Group);
  definition.Level2Group = in.Bool(offsets::kLevel2Group);
  // Copied back unchanged, so EncodeReport can write these bytes out again.
  std::memcpy(definition.Reserved.data(), record.data() + offsets::kReserved, kReservedSize);
  return definition;
}

ReportDefinition ConvertLegacyReport(QByteArrayView record) {
  Q_ASSERT(record.size() == kLegacyRecordSize);
  const RecordReader in(record);
  // Everything the old record does not hold starts at the new-definition values, including the
  // half-inch margins and zero Reserved bytes.
  ReportDefinition definition = NewReportDefinition();
  definition.ReportName = in.String(0, kReportNameMax);
  definition.CharsPerLine = in.Int16(31);
  definition.ColumnHeaders = in.Bool(83);
  definition.PageNumbers = in.Bool(84);
  definition.UseTotals = in.Bool(85);
  definition.NumLines = in.Int16(86);
  definition.TotalsLine = in.Line(88);
  definition.Title1 = in.String(1588, kTitleMax);
  definition.Title2 = in.String(1588 + 81, kTitleMax);
  definition.Title3 = in.String(1588 + 162, kTitleMax);
  for (int n = 0; n < kRecordLineCount; ++n) {
    definition.Lines[n] = in.Line(1831 + n * offsets::kLineSize);
  }
  // The older file kept no field numbers and no fonts: both follow from what it did keep.
  for (ReportItem& item : definition.TotalsLine) {
    // Fillers and labels get 0, as does a field name missing from the table.
    item.FieldNo = item.IsField() ? static_cast<uint8_t>(TotalsLineFieldNo(item.Name)) : 0;
  }
  for (ReportLine& line : definition.Lines) {
    for (ReportItem& item : line) {
      item.FieldNo = item.IsField() ? static_cast<uint8_t>(RecordLineFieldNo(item.Name)) : 0;
    }
  }
  // A 90-character report gets 10-point type and any other width 8-point, the same pairing the
  // built-ins use (90 with 10, 120 with 8).
  const int size = definition.CharsPerLine == 90 ? 10 : 8;
  definition.TitleFont = Font(u"Courier New", size, true);
  definition.ColumnFont = Font(u"Courier New", size, true);
  definition.BodyFont = Font(u"Courier New", size, false);
  definition.FootnoteFont = Font(u"Courier New", size, true);
  definition.LandOrient = false;
  definition.DateOnPage = true;
  // Unlike a new definition, whose rules are on, a converted one starts with no vertical or
  // horizontal lines.
  definition.VertLines = false;
  definition.HorzLines = false;
  definition.Level1Group = true;
  definition.Level2Group = false;
  return definition;
}

}  // namespace reports
