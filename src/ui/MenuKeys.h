// Menu keys win over entry fields. On X11 a focused line edit keeps Ctrl+U (delete the line),
// Ctrl+E (end of line), Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z ... to itself, and so do combo
// boxes, masked editors and the grid's cell editors; a window whose menu gives those keys to
// commands would see its commands silently turned into editing. Once a window hands its keys
// to its menu here, a key that any of its actions carries runs that action (or nothing, when
// the action is disabled) wherever the focus is inside the window. Keys no action uses (Home,
// End, Ctrl+Left, ...) still reach the fields.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ui {

class MenuKeys : public QObject {
  Q_OBJECT

 public:
  // Watches the key presses of every control of `window` for as long as the window lives.
  static void GiveMenuKeysPriority(QWidget& window);

  // The action of `window` whose shortcut is `keys`, null when none has it. Actions of menus
  // and menu bars inside the window count; those of other windows (a popup, a dialog it
  // opened) do not.
  static QAction* ActionFor(const QWidget& window, const QKeySequence& keys);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MenuKeys(QWidget& window);

  QPointer<QWidget> window_;
};

}  // namespace ui
