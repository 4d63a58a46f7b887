// "Locate Value": the field, the value and how it must match, for one Locate. Made for each
// showing by TMyLocateDialog, which keeps the choices between them.
#pragma once

#include <QDialog>
#include <functional>

#include "find/Locate.h"
#include "store/Dialogs.h"
#include "ui/WindowLook.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace find {

class TMyLocateDlg : public QDialog {
  Q_OBJECT

 public:
  // Runs a locate from the first record (true) or the next one, as the window's controls
  // have it; true when a record was found.
  using Locator = std::function<bool(const LocateRequest& request, bool from_first)>;

  // `fields`: the labels offered, each with its field's dBase name.
  TMyLocateDlg(const QList<std::pair<QString, QString>>& fields, Locator locate,
               store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent = nullptr);

  // The controls as a request (the field empty when none is chosen).
  LocateRequest Request() const;
  // Puts `request` into the controls; a field that is not offered leaves none chosen and the
  // value empty.
  void SetRequest(const LocateRequest& request);
  // Which button answers Enter: Next (true) or First.
  void SetNextDefault(bool next);

  QComboBox* FieldNameComboBox;
  QCheckBox* CaseSensitiveCheckBox;
  QRadioButton* ExactMatchBtn;
  QRadioButton* PartialMatchStartBtn;
  QRadioButton* PartialMatchAnyBtn;
  QLineEdit* SearchValue;
  QPushButton* FirstButton;
  QPushButton* NextButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Find(bool from_first);

  const Locator locate_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
  bool next_default_ = true;
};

}  // namespace find
