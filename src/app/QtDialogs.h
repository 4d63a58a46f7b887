// store::Dialogs on Qt: message boxes with the program's captions, questions with No as the
// default, the file, print, colour and font dialogs, the beep and the wait cursor.
#pragma once

#include <QString>
#include <optional>

#include "store/Dialogs.h"

namespace app {

// `filter` in Qt's form ("Database Files (*.DBF)") with every pattern made to match without
// regard to letter case ("*.[dD][bB][fF]"): Linux file names keep their case, and a table
// copied from elsewhere is as likely to be coins.dbf as COINS.DBF.
QString CaseInsensitiveFilter(const QString& filter);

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
  void Beep() override;
  void BeginWait() override;
  void EndWait() override;

 private:
  // BeginWait calls not yet ended.
  int wait_depth_ = 0;
};

}  // namespace app
