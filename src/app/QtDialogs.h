// store::Dialogs on Qt: message boxes with the program's captions, questions with No as the
// default, the file, print, colour and font dialogs, the beep and the wait cursor.
#pragma once

#include <QFont>
#include <QString>
#include <optional>

#include "store/Dialogs.h"

namespace app {

// `filter` in Qt's form ("Database Files (*.DBF)") with every pattern made to match without
// regard to letter case ("*.[dD][bB][fF]"): Linux file names keep their case, and a table
// copied from elsewhere is as likely to be coins.dbf as COINS.DBF.
QString CaseInsensitiveFilter(const QString& filter);

// The font dialog lists the families the system has, not the names the settings hold: a stored
// "Arial" is drawn with the metric-compatible "Liberation Sans", and "Arial" is not in the list.
//
// The font the dialog starts on for `font`: the family the system draws it with, in its size
// and styles.
QFont FontDialogPreset(const store::GridFont& font);
// The typeface to store when the dialog returns `chosen_family` for a font stored as `stored`:
// the stored name when the choice is the family that name is drawn with, so OK on an unchanged
// dialog keeps "Arial"; otherwise the chosen family.
QString StoredTypeface(const QString& stored, const QString& chosen_family);

class QtDialogs : public store::Dialogs {
 public:
  QtDialogs() = default;
  ~QtDialogs() override;

  void ShowMessage(const QString& caption, const QString& text, store::MessageIcon icon) override;
  bool Ask(const QString& caption, const QString& text) override;
  store::Answer AskYesNoCancel(const QString& caption, const QString& text) override;
  std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                      const QString& filter, const QString& default_ext) override;
  std::optional<QString> SaveFileName(const QString& title, const QString& folder,
                                      const QString& filter, const QString& default_ext,
                                      bool prompt_overwrite) override;
  std::optional<store::PrintChoice> ChoosePrinter() override;
  std::optional<int> ChooseColor(int bbggrr) override;
  std::optional<store::GridFont> ChooseFont(const store::GridFont& font) override;
  std::optional<store::GridFont> ChooseReportFont(const store::GridFont& font, int min_size,
                                                  int max_size) override;
  void Beep() override;
  void BeginWait() override;
  void EndWait() override;

 private:
  // BeginWait calls not yet ended.
  int wait_depth_ = 0;
};

}  // namespace app
