#include "ui/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

namespace ui {

MenuKeys::MenuKeys(QWidget& window) : QObject(&window), window_(&window) {}

void MenuKeys::GiveMenuKeysPriority(QWidget& window) {
  if (window.findChild<MenuKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  // The key events of the window's controls go to whichever control has the focus, cell
  // editors made later included, so the application's stream is the one place to watch.
  qApp->installEventFilter(new MenuKeys(window));
}

QAction* MenuKeys::ActionFor(const QWidget& window, const QKeySequence& keys) {
  if (keys.isEmpty()) return nullptr;
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->isSeparator()) continue;
    for (const QKeySequence& shortcut : action->shortcuts()) {
      if (shortcut == keys) return action;
    }
  }
  return nullptr;
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType() ||
      window_ == nullptr) {
    return false;
  }
  // Only the window's own controls: its menus and drop-down lists are windows of their own
  // and keep their keys (Escape closes them, Enter chooses).
  const auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != window_) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QAction* action = ActionFor(*window_, QKeySequence(key->keyCombination()));
  if (action == nullptr) return false;
  if (type == QEvent::ShortcutOverride) {
    // Not taken by the control: the key goes to the shortcut, the action's.
    event->ignore();
    return true;
  }
  // A key press arrives only when no enabled shortcut took the key: the action is disabled
  // (browse mode, no search on), and its key still must not edit the field.
  return !action->isEnabled() || !action->isVisible();
}

}  // namespace ui
