// The Miscellaneous chooser: the values of MISC.LST and those already in a coin's
// Miscellaneous field in one sorted list, the field's values selected; OK gives the selection
// back as the field's new text.
#pragma once

#include <QDialog>
#include <QString>

#include "store/Dialogs.h"
#include "ui/WindowLook.h"

class QListWidget;
class QPushButton;
class QShowEvent;

namespace edit {

class TMyMiscellaneous : public QDialog {
  Q_OBJECT

 public:
  // `misc_text` is the field's text as it stands; MISC.LST is read from `data_folder` when
  // the window is shown, in `look` (the program's fonts; the chooser has no colour scheme of
  // its own).
  TMyMiscellaneous(QString data_folder, QString misc_text, store::Dialogs& dialogs,
                   const ui::WindowLook& look, QWidget* parent = nullptr);

  // After OK the selected values, in list order, joined with ", "; before that, and after
  // Cancel, the text the window was opened with.
  const QString& result_text() const { return result_text_; }

  // Several values can be chosen; a click selects or deselects one without touching the
  // others, so the values already chosen are not lost by a careless click.
  QListWidget* MiscList;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OkButtonClick();

  const QString data_folder_;
  const QString misc_text_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
  QString result_text_;
};

}  // namespace edit
