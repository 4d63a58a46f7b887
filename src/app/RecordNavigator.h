// The record navigator (MyNavigator): buttons that move the collection table's cursor and
// start the record commands. Its buttons enable and disable themselves with the table's
// state, as the table tells its views.
#pragma once

#include <QWidget>
#include <array>

#include "dbase/Table.h"

class QToolButton;

namespace app {

class RecordNavigator : public QWidget {
  Q_OBJECT

 public:
  enum class Button {
    kFirst,
    kPrior,
    kNext,
    kLast,
    kInsert,
    kDelete,
    kEdit,
    kPost,
    kCancel,
    kRefresh
  };
  static constexpr int kButtonCount = 10;

  // In browse mode only First, Prior, Next and Last are there.
  explicit RecordNavigator(bool browse_mode, QWidget* parent = nullptr);
  ~RecordNavigator() override;

  // Follows an open table (after it opened) / nothing (before it closes).
  void Attach(dbase::Table* table);
  void Detach();

  // What First, Prior, Next, Last, Post, Cancel and Refresh do to the table. Insert, Delete
  // and Edit belong to the main window's commands. Throws dbase::DatabaseError.
  void Apply(Button button);

  QToolButton* button(Button which) const { return buttons_[static_cast<size_t>(which)]; }

  // Enables what the table's state allows.
  void UpdateButtons();

 signals:
  void Clicked(RecordNavigator::Button button);

 private:
  std::array<QToolButton*, kButtonCount> buttons_{};
  dbase::Table* table_ = nullptr;
  int observer_ = 0;
};

}  // namespace app
