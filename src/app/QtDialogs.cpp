/*
 * Implements store::Dialogs on Qt widgets, with each box and dialog parented to whatever window
 * the user is in. A wait cursor is kept as a depth count: BeginWait pushes one override cursor,
 * and EndWait pops one. Every dialog runs inside a NormalCursor, which pushes an arrow over the
 * wait cursor for as long as the dialog is open. File dialogs get their filters rewritten into
 * case-insensitive patterns. Font choices are turned back into the typeface names the settings
 * hold. Results come back as std::optional, which is empty when the user cancels.
 */
#include "app/QtDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

#include "ui/FontChoiceDialog.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

// Boxes belong to the window the user is working in, so they centre on it and block it.
QWidget* DialogParent() {
  // A modal dialog that is already open wins over the active window, so a box raised from inside
  // that dialog stacks on top of it. When both are null, the box opens as a top-level window.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QMessageBox::Icon BoxIcon(store::MessageIcon icon) {
  switch (icon) {
    case store::MessageIcon::kInformation:
      return QMessageBox::Information;
    case store::MessageIcon::kWarning:
      return QMessageBox::Warning;
    case store::MessageIcon::kError:
      return QMessageBox::Critical;
    case store::MessageIcon::kQuestion:
      return QMessageBox::Question;
    case store::MessageIcon::kNone:
      break;
  }
  // kNone, and any value outside the enum, fall through to a box without an icon.
  return QMessageBox::NoIcon;
}

// The normal cursor over a box, even in the middle of long work; the wait cursor comes back
// when the box closes.
class NormalCursor {
 public:
  explicit NormalCursor(bool waiting) : active_(waiting) {
    // Override cursors stack. The arrow is pushed only while a wait cursor is on, and the
    // destructor pops only the arrow it pushed, so BeginWait's own entry stays in place
    // underneath.
    if (active_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~NormalCursor() {
    if (active_) QApplication::restoreOverrideCursor();
  }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool active_;
};

// A box is a window of one size like the program's own, shown under the normal cursor.
int RunBox(QMessageBox& box, bool waiting) {
  ui::SetDialogFrame(box);
  NormalCursor normal(waiting);
  // The StandardButton the user pressed, as an int; callers compare it with QMessageBox::Yes and
  // No.
  return box.exec();
}

// "*.DBF" -> "*.[dD][bB][fF]"; other characters of the pattern stay as they are.
QString CaseInsensitivePattern(QStringView pattern) {
  QString out;
  for (const QChar c : pattern) {
    const QChar lower = c.toLower();
    const QChar upper = c.toUpper();
    // Characters that have no case, such as '*', '.' and digits, are copied as they are: "*.db2"
    // becomes "*.[dD][bB]2".
    if (lower == upper) {
      out += c;
    } else {
      out += u'[';
      out += lower;
      out += upper;
      out += u']';
    }
  }
  return out;
}

std::optional<QString> RunFileDialog(QFileDialog& dialog, const QString& filter,
                                     const QString& default_ext, bool waiting) {
  dialog.setNameFilter(CaseInsensitiveFilter(filter));
  // The bracketed patterns are for matching, not for reading.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setDefaultSuffix(default_ext);
  NormalCursor normal(waiting);
  // A cancelled dialog, or one with nothing selected, gives nullopt. Both of its modes allow a
  // single file, so only the first one is taken.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace

QString CaseInsensitiveFilter(const QString& filter) {
  // Only the first parenthesised group is rewritten. For "Tables (*.DBF *.dbt)" the capture "*.DBF
  // *.dbt" is split, each pattern is rewritten, and the joined result replaces the capture in
  // place. The caption stays as it is. A filter with no parentheses comes back unchanged.
  static const QRegularExpression kPatterns(u"\\(([^)]*)\\)"_s);
  QString out = filter;
  const QRegularExpressionMatch match = kPatterns.match(filter);
  if (!match.hasMatch()) return out;
  // Empty parts are skipped, so runs of spaces come back as single spaces after the join.
  QStringList patterns = match.captured(1).split(u' ', Qt::SkipEmptyParts);
  for (QString& pattern : patterns) pattern = CaseInsensitivePattern(pattern);
  out.replace(match.capturedStart(1), match.capturedLength(1), patterns.join(u' '));
  return out;
}

QFont FontDialogPreset(const store::GridFont& font) {
  QFont preset = ui::FontFromSetting(font);
  // Swaps the requested name for the family the system actually resolves, so the dialog's list can
  // select it.
  preset.setFamily(QFontInfo(preset).family());
  return preset;
}

QString StoredTypeface(const QString& stored, const QString& chosen_family) {
  // Resolves the stored name again on each call and compares the result with the choice. Any other
  // family replaces the stored name.
  if (chosen_family == QFontInfo(QFont(stored)).family()) return stored;
  return chosen_family;
}

QtDialogs::~QtDialogs() {
  while (wait_depth_ > 0) EndWait();
}

void QtDialogs::ShowMessage(const QString& caption, const QString& text, store::MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, DialogParent());
  RunBox(box, wait_depth_ > 0);
}

bool QtDialogs::Ask(const QString& caption, const QString& text) {
  // Both No and Escape answer no, so Enter or Esc never agrees to anything.
  Beep();
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  DialogParent());
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return RunBox(box, wait_depth_ > 0) == QMessageBox::Yes;
}

store::Answer QtDialogs::AskYesNoCancel(const QString& caption, const QString& text) {
  Beep();
  QMessageBox box(QMessageBox::Question, caption, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, DialogParent());
  box.setDefaultButton(QMessageBox::No);
  // Closing the box counts as Escape. Any result other than Yes or No maps to kCancel.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (RunBox(box, wait_depth_ > 0)) {
    case QMessageBox::Yes:
      return store::Answer::kYes;
    case QMessageBox::No:
      return store::Answer::kNo;
    default:
      return store::Answer::kCancel;
  }
}

std::optional<store::PrintChoice> QtDialogs::ChoosePrinter() {
  QPrinter printer;
  QPrintDialog dialog(&printer, DialogParent());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  NormalCursor normal(wait_depth_ > 0);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  store::PrintChoice choice;
  // Exactly one of pdf_file and printer_name gets filled, chosen by the output format the dialog
  // left behind.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    choice.pdf_file = printer.outputFileName();
  } else {
    choice.printer_name = printer.printerName();
  }
  // Never below one copy.
  choice.copies = std::max(printer.copyCount(), 1);
  return choice;
}

std::optional<int> QtDialogs::ChooseColor(int bbggrr) {
  NormalCursor normal(wait_depth_ > 0);
  const QColor chosen = QColorDialog::getColor(ui::ColorFromSetting(bbggrr), DialogParent());
  // getColor returns an invalid colour on cancel. The int setting is converted to and from a
  // QColor by the ui helpers.
  if (!chosen.isValid()) return std::nullopt;
  return ui::SettingFromColor(chosen);
}

std::optional<store::GridFont> QtDialogs::ChooseFont(const store::GridFont& font) {
  NormalCursor normal(wait_depth_ > 0);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, FontDialogPreset(font), DialogParent());
  if (!ok) return std::nullopt;
  // Starting from a copy keeps any fields the dialog does not set.
  store::GridFont result = font;
  result.name = StoredTypeface(font.name, chosen.family());
  // pointSize() is -1 for a font sized in pixels; the old size is kept in that case.
  result.size = chosen.pointSize() > 0 ? chosen.pointSize() : font.size;
  result.bold = chosen.bold();
  result.italic = chosen.italic();
  result.underline = chosen.underline();
  result.strikeout = chosen.strikeOut();
  return result;
}

std::optional<store::GridFont> QtDialogs::ChooseReportFont(const store::GridFont& font,
                                                          int min_size, int max_size) {
  NormalCursor normal(wait_depth_ > 0);
  ui::FontChoiceDialog dialog(font, min_size, max_size, DialogParent());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The size limits are given to the dialog itself, and its chosen() value is returned unchanged.
  return dialog.chosen();
}

std::optional<QString> QtDialogs::OpenFileName(const QString& title, const QString& folder,
                                               const QString& filter, const QString& default_ext) {
  QFileDialog dialog(DialogParent(), title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog, filter, default_ext, wait_depth_ > 0);
}

std::optional<QString> QtDialogs::SaveFileName(const QString& title, const QString& folder,
                                               const QString& filter, const QString& default_ext,
                                               bool prompt_overwrite) {
  QFileDialog dialog(DialogParent(), title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Inverted because Qt's option turns the prompt off.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !prompt_overwrite);
  return RunFileDialog(dialog, filter, default_ext, wait_depth_ > 0);
}

void QtDialogs::Beep() { QApplication::beep(); }

void QtDialogs::BeginWait() {
  // One push per call, so nested waits each pop exactly one cursor.
  ++wait_depth_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtDialogs::EndWait() {
  // An EndWait with no matching BeginWait is ignored, so the depth never drops below zero and no
  // cursor is popped that BeginWait did not push.
  if (wait_depth_ == 0) return;
  --wait_depth_;
  QApplication::restoreOverrideCursor();
}

}  // namespace app
