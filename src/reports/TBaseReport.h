// The page output engine's drawing model and its run: a page measured in inches, a text
// cursor moving down a section (a band of the page), tab stops with inner margins, rules and
// shade, fonts, and the run that calls the report's events page after page. Outputs derive
// from it and supply the device a page is drawn on: the printer (TPagePrinter), a recorded
// page stream (TPageRecorder), and the stream's players (TStreamPrinter, TStreamPreview).
//
// Positions are inches from the paper's top-left corner. The line height follows the current
// font (lhmFont): its size in points / 60 inches.
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "reports/PageStream.h"
#include "store/Dialogs.h"

class QPainter;
class QPrinter;

namespace reports {

enum class TPrintJustify { pjCenter, pjLeft, pjRight };

// The rules of a tab cell, combined with |.
enum TBoxLines : int {
  blNone = 0,
  blLeft = 1,
  blRight = 2,
  blTop = 4,
  blBottom = 8,
  blAll = blLeft | blRight | blTop | blBottom,
};

enum class TLineHeightMethod { lhmFont };
enum class TOrientation { poPortrait, poLandScape };

// AddTab's position for a tab that starts where the previous one ends.
inline constexpr double kTabAfterPrevious = -1;

// The extra printer that writes a PDF file; always last in Printers().
inline constexpr char16_t kPdfPrinterName[] = u"PDF file";

class TBaseReport {
 public:
  using Event = std::function<void(TBaseReport&)>;
  // Answers whether another page follows.
  using PageEvent = std::function<bool(TBaseReport&, int page)>;

  explicit TBaseReport(store::Dialogs& dialogs);
  virtual ~TBaseReport();
  TBaseReport(const TBaseReport&) = delete;
  TBaseReport& operator=(const TBaseReport&) = delete;

  // ---- Settings, read when a run starts (margins, status and events also during it).
  double MarginLeft = 0.5;
  double MarginRight = 0.5;
  double MarginTop = 0.5;
  double MarginBottom = 0.5;
  TOrientation Orientation = TOrientation::poPortrait;
  TLineHeightMethod LineHeightMethod = TLineHeightMethod::lhmFont;
  double ScaleX = 100;  // percent
  double ScaleY = 100;
  QString Title;  // the print job's name
  // Shown in StatusLabel as each page begins, with the %-replacements of StatusString.
  QString StatusFormat = QStringLiteral("Printing Page %p");
  QStringList StatusText;
  std::function<void(const QString&)> StatusLabel;

  Event OnBeforePrint;
  Event OnPrintHeader;
  PageEvent OnPrintPage;
  Event OnPrintFooter;
  Event OnAfterPrint;

  // ---- Printers: the system's (default first when it has one), then kPdfPrinterName.
  static QStringList Printers();
  // -1 chooses the default printer (the PDF file printer when the system has none). An index
  // outside the list is refused with "Invalid Printer" and changes nothing.
  bool SelectPrinter(int index);
  int printer_index() const { return printer_index_; }
  // The name of the printer the selection stands for.
  QString SelectedPrinterName() const;

  // ---- The run
  //
  // Starts the job, calls OnBeforePrint, then for each page OnPrintHeader, OnPrintPage and
  // OnPrintFooter, beginning another page while OnPrintPage answers true and the run was not
  // cancelled; then OnAfterPrint, and the job ends. False when the job could not start or end
  // (the user was told why). An exception from an event ends the job and passes on.
  bool Run();
  // The current page is completed, then the run stops.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  bool Printing() const { return printing_; }

  // ---- Page geometry (inches), from the selected printer and the orientation.
  double PageWidth() const;
  double PageHeight() const;
  // 1 on the first page; counts the pages begun.
  int PageNumber() const { return page_number_; }

  // ---- Cursor and sections
  void SetSection(double top, double bottom);
  double SectionTop() const { return section_top_; }
  double SectionBottom() const { return section_bottom_; }
  // To the first line of the section, at the left margin, before the first tab.
  void ResetCursor();
  // The top of the current line.
  double LineTop() const { return line_top_; }
  double CursorX() const { return cursor_x_; }
  double LineHeight() const;
  // Whole line heights between the cursor and the section bottom, plus 1 (the current line);
  // 0 once the current line does not fit above the section bottom.
  int RemainingLines() const;
  void EndLine();

  // ---- Text
  void WriteText(const QString& text);
  void WriteCentered(const QString& text, double x);
  void WriteFooter(const QString& text, TPrintJustify justify);
  double MeasureText(const QString& text) const;

  // ---- Tabs
  void AddTab(TPrintJustify justify, int rules, double position, double width,
              int margin_hundredths, int shade_percent = 0);
  void ResetTabs();
  // The text width of tab n (1-based): its width less both inner margins; 0 when there is none.
  double TabTextWidth(int n) const;
  int TabCount() const { return static_cast<int>(tabs_.size()); }

  // ---- Font
  void SelectFont(const QString& face, double points);
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetStrikeOut(bool on);
  // A colour as stored in report definitions, 0x00BBGGRR.
  void SetFontColor(uint32_t bbggrr);
  double FontSize() const { return font_points_; }

  // The status text for page `page` from StatusFormat: "%%" a percent sign, "%0".."%9" that
  // line of StatusText, "%P" the page, "%F"/"%L" the first/last page of the job's range,
  // "%R" both, "%D" today's date, "%T" the time; any other letter x "<ERROR-%x>". A carriage
  // return breaks the line.
  QString StatusString(int page) const;

 protected:
  // ---- The output side
  //
  // Starts the job on the output; false (after telling the user) when it cannot.
  virtual bool BeginJob() = 0;
  // A painter for the page about to be drawn, in kUnitsPerInch units from the paper's
  // corner; null (after telling the user) when the page cannot be begun.
  virtual QPainter* BeginPage() = 0;
  virtual void EndPage() = 0;
  // Ends the job; false (after telling the user) when the output failed.
  virtual bool EndJob() = 0;
  // Ends the job after an error, dropping what can be dropped.
  virtual void AbortJob() = 0;
  // The printer the selection stands for, set for the orientation; `pdf_file` for the PDF file
  // printer. Null (after telling the user) when there is no printer.
  std::unique_ptr<QPrinter> MakeSelectedPrinter(const QString& pdf_file) const;
  // Paper size in inches as drawn (landscape: the wider side across), of the selected printer.
  QSizeF PaperInches() const;
  // The page size a run draws on; the players use their stream's.
  virtual QSizeF JobPageInches() const { return PaperInches(); }
  // The painter of the page being drawn; null outside a page.
  QPainter* CurrentPainter() const { return painter_; }

  void Tell(const QString& text) const;
  store::Dialogs& dialogs() const { return dialogs_; }
  // The job's page range, for %F, %L and %R.
  void SetStatusRange(int first, int last) {
    status_first_ = first;
    status_last_ = last;
  }

 private:
  struct Tab {
    TPrintJustify justify;
    int rules;
    double start;  // inches from the paper's left edge
    double width;
    double margin;  // inches, on each side
    int shade;      // percent of black, 0 none
  };

  // The painter of the page being drawn, after telling the user why not when there is none.
  QPainter* Canvas() const;
  // Draws and shows the status for the page beginning.
  void ShowStatus();
  void ApplyFont(QPainter& painter) const;
  // Draws `text` with its left end at x on the current line.
  void DrawAt(QPainter& painter, double x, const QString& text) const;
  void DrawTabFrame(QPainter& painter, const Tab& tab) const;
  void WriteSegment(QPainter& painter, const QString& text);
  void NextTab(QPainter& painter);
  void UpdateFont();

  // Constant for the object's life.
  store::Dialogs& dialogs_;

  // The printer choice.
  int printer_index_ = -1;

  // Valid during a run: the page size is taken when the job starts.
  bool printing_ = false;
  bool cancelled_ = false;
  int page_number_ = 0;
  QSizeF page_inches_;
  QPainter* painter_ = nullptr;  // owned by the output, set while a page is drawn
  // The page's painter holds the current font and text colour (rules change its pen).
  mutable bool text_style_applied_ = false;
  int status_first_ = 1;
  int status_last_ = 0;  // 0: not known

  // The drawing state: kept between pages, reset when a run starts.
  double section_top_ = 0;
  double section_bottom_ = 0;
  double line_top_ = 0;
  double cursor_x_ = 0;
  std::vector<Tab> tabs_;
  int current_tab_ = -1;  // index into tabs_; -1 before the first tab
  QString font_face_ = QStringLiteral("Arial");
  double font_points_ = 10;
  bool bold_ = false;
  bool italic_ = false;
  bool underline_ = false;
  bool strike_out_ = false;
  QColor font_color_ = Qt::black;
  QFont font_;         // the above in page units
  double ascent_ = 0;  // of font_, in page units
};

}  // namespace reports
