// Report generation: the handlers a run of the page output engine calls (before print, page
// header, page, page footer, after print) that turn the working definition and the records in
// view into pages, on the printer, into a recorded page stream, or into a text file whose
// pages break where the recorded pages break. Plain logic: the status dialog (TReportForm)
// only shows the run.
#pragma once

#include <QFileDevice>
#include <QString>
#include <array>
#include <memory>
#include <stdexcept>

#include "dbase/Table.h"
#include "reports/ReportDefinition.h"
#include "reports/TBaseReport.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"

namespace reports {

enum class OutputMode { kPrint = 1, kPreview = 2, kTextFile = 3 };

// The group values a run starts with, so that the first record always begins a group.
inline constexpr char16_t kNoGroupYet[] = u"zzxkytrweq";

// A text file that could not be created or written; ends the run.
class ReportWriteError : public std::runtime_error {
 public:
  explicit ReportWriteError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// What a run needs besides the definition and the table.
struct ReportRunSetup {
  OutputMode mode = OutputMode::kPreview;
  // Mode kTextFile: the file created (or overwritten) when the run starts.
  QString text_file_name;
  // The user's title of field n (1..20) at [n]; the column header line shows them.
  std::array<QString, store::kFieldCount + 1> field_titles;
  store::NumberDisplay numbers{1, 1, store::IntlValues()};
  // The current sort order, primary first; grouping follows its first two levels.
  store::SortLevels sort_levels{};
  // The date the footer shows when the definition asks for one.
  QString today;
};

class ReportGenerator {
 public:
  // `definition` and `table` must outlive the run. The table is walked from its first record
  // in its current order and search.
  ReportGenerator(const ReportDefinition& definition, dbase::Table& table, ReportRunSetup setup);
  ~ReportGenerator();
  ReportGenerator(const ReportGenerator&) = delete;
  ReportGenerator& operator=(const ReportGenerator&) = delete;

  // Sets the five events of `output` to this generator's handlers.
  void Attach(TBaseReport& output);

  // After a run: true when a page had no room for anything and the run was ended there (the
  // definition's lines do not fit on the paper).
  bool stopped_without_room() const { return stopped_without_room_; }

  // ---- The handlers
  void BeforePrint(TBaseReport& out);
  void PrintHeader(TBaseReport& out);
  // Answers whether another page follows.
  bool PrintPage(TBaseReport& out);
  void PrintFooter(TBaseReport& out);
  void AfterPrint(TBaseReport& out);

 private:
  using Totals = std::array<double, 5>;  // [1] market, [2] purchase, [3] premium, [4] quantity
  enum class LineKind { kColumnHeader, kRecord, kTotals };

  bool TextMode() const { return setup_.mode == OutputMode::kTextFile; }
  bool PastEnd() const { return table_.IsEmpty() || table_.eof(); }
  // Throws ReportWriteError when the file does not take all of `bytes`.
  void WriteBytes(const QByteArray& bytes);
  // The error that ends a run whose text file could not be written, for the system's `why`.
  ReportWriteError WriteFailed(const QString& why) const;
  // One line of the text file; the recording moves on by a line with it.
  void WriteTextLine(TBaseReport& out, const QString& line);
  // Lets the table update the screen again, once.
  void ReleaseTable();
  void SelectFont(TBaseReport& out, const ReportFontSpec& font);
  double CellWidth(int width) const;
  // The tabs of `line` for its kind; record lines take the rules of BoxLines.
  void SetTabs(TBaseReport& out, const ReportLine& line, LineKind kind, int rules);
  void SetRecordTabs(TBaseReport& out);
  // Drops characters from the end of `text` until it fits `width` inches.
  static QString Fit(const TBaseReport& out, QString text, double width);
  void PrintLine(TBaseReport& out, const ReportLine& line, LineKind kind, const Totals* totals);
  QString CellText(const ReportItem& item, LineKind kind, const Totals* totals) const;
  QString FieldValue(int field) const;
  QString GroupValue(int field) const;
  void AddToTotals();
  bool PrintGroupCaption(TBaseReport& out);
  bool PrintSubtotals(TBaseReport& out);
  void PrintCaption(TBaseReport& out, const QString& text);
  // Title text and w: the text fitted to the printable width less 0.2 inch, and its width.
  std::pair<QString, double> FitCaption(const TBaseReport& out, const QString& text) const;
  void PrintFinalTotals(TBaseReport& out);
  void PrintRecord(TBaseReport& out);

  // Constant for the generator's life.
  // A copy: the definition a run is made with may be a temporary of the caller.
  const ReportDefinition def_;
  dbase::Table& table_;
  const ReportRunSetup setup_;
  // The table's column of field n (1..20) at [n].
  std::array<int, store::kFieldCount + 1> columns_{};

  // The run's state, reset by BeforePrint.
  int chars_per_line_ = 90;
  double printable_width_ = 7.5;
  int group1_field_ = 0;
  int group2_field_ = 0;
  QString prev_group1_;
  QString prev_group2_;
  bool header_pending_ = false;
  bool subtotal_pending_ = false;
  bool first_group_ = true;
  bool grand_pending_ = false;
  Totals group_totals_{};
  Totals grand_totals_{};
  int box_lines_ = blNone;
  // Mode 3: written beside the chosen file and put in its place when the run ends, so a run
  // that fails (a full disk) leaves an earlier file of that name as it was
  // (store::ReplacingFile).
  std::unique_ptr<QFileDevice> text_file_;
  bool controls_disabled_ = false;
  bool stopped_without_room_ = false;
  // Whether the page being printed has printed anything of the body.
  bool page_progress_ = false;
};

}  // namespace reports
