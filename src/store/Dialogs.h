// The one way the program talks to the user outside its own windows: message boxes, yes/no
// questions, file dialogs, the beep and the wait cursor. The app implements it with Qt;
// tests use a scripted fake (tests/support/ScriptedDialogs.h) and assert on exact texts.
#pragma once

#include <QString>
#include <algorithm>
#include <optional>

#include "store/Settings.h"

namespace store {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

enum class Answer { kYes, kNo, kCancel };

// Where a print job goes, as the print dialog chose it.
struct PrintChoice {
  QString printer_name;  // a printer of the system; empty with a PDF file
  QString pdf_file;      // when not empty, the job is written to this PDF file instead
  int copies = 1;        // the program prints each copy itself
  bool operator==(const PrintChoice&) const = default;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with `text` under the window caption `caption` and one OK button.
  // The normal cursor shows while it is up, even inside a wait.
  virtual void ShowMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;

  // The question beep, then a modal Yes/No box with No as the default button.
  // True for Yes; closing the box counts as No.
  virtual bool Ask(const QString& caption, const QString& text) = 0;
  // The question beep, then a modal Yes/No/Cancel box with No as the default button;
  // closing the box counts as Cancel.
  virtual Answer AskYesNoCancel(const QString& caption, const QString& text) = 0;

  // File dialogs, showing `folder` first. `filter` is in Qt's form, "Database Files (*.DBF)",
  // and its patterns match without regard to letter case; `default_ext` (no dot, "DBF") is
  // added to a typed name that has no extension. Nothing when the user cancels.
  //
  // Open: the file must exist.
  virtual std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                              const QString& filter,
                                              const QString& default_ext) = 0;
  // Save: the folder must exist; with `prompt_overwrite` the user confirms replacing a file.
  virtual std::optional<QString> SaveFileName(const QString& title, const QString& folder,
                                              const QString& filter, const QString& default_ext,
                                              bool prompt_overwrite) = 0;

  // The print dialog, the system's printers and a PDF file among them. Nothing on Cancel.
  virtual std::optional<PrintChoice> ChoosePrinter() = 0;
  // The colour dialog preset to `bbggrr` (0x00BBGGRR); the chosen colour in the same form.
  virtual std::optional<int> ChooseColor(int bbggrr) = 0;
  // The font dialog preset to `font` (typeface, size, styles; the colour is kept as it is).
  virtual std::optional<GridFont> ChooseFont(const GridFont& font) = 0;
  // The font dialog of a report font, preset to `font`: typeface, a size from `min_size` to
  // `max_size` points, the four styles and the colour. Where a service has no dialog of its
  // own for it, the plain font dialog answers and the size is kept within the limits.
  virtual std::optional<GridFont> ChooseReportFont(const GridFont& font, int min_size,
                                                   int max_size) {
    std::optional<GridFont> chosen = ChooseFont(font);
    if (chosen) chosen->size = std::clamp(chosen->size, min_size, max_size);
    return chosen;
  }

  virtual void Beep() = 0;

  // The wait cursor for long file and table work. Calls nest; the normal cursor returns when
  // every BeginWait has had its EndWait. Prefer WaitCursor below.
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
};

// Shows the wait cursor for a scope. End it (or let it go out of scope) before telling the
// user anything, so the message does not appear under an hourglass.
class WaitCursor {
 public:
  explicit WaitCursor(Dialogs& dialogs) : dialogs_(&dialogs) { dialogs_->BeginWait(); }
  ~WaitCursor() { End(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  void End() {
    if (dialogs_ != nullptr) dialogs_->EndWait();
    dialogs_ = nullptr;
  }

 private:
  Dialogs* dialogs_;
};

}  // namespace store
