/*
 * Keeps the five last-used database paths in a fixed array (slot 1 at index 0) and builds the File
 * menu captions from them. Update reorders the array after a switch, and Menu reads it.
 */
#include "store/LastFiles.h"

#include <algorithm>
#include <cassert>

namespace store {

using namespace Qt::Literals::StringLiterals;

const QString& LastFiles::slot(int number) const {
  assert(number >= 1 && number <= kSlots);
  return slots_[static_cast<size_t>(number - 1)];
}

void LastFiles::set_slot(int number, QString path) {
  assert(number >= 1 && number <= kSlots);
  slots_[static_cast<size_t>(number - 1)] = std::move(path);
}

bool LastFiles::AllEmpty() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const QString& s) { return s.isEmpty(); });
}

// Example: with slots A,B,C,D,E, Update(X, C) first removes C to give A,B,D,E and an empty slot,
// then shifts everything down and puts X first, giving X,A,B,D,E. When `current` is absent, E is
// the one lost.
void LastFiles::Update(const QString& previous, const QString& current) {
  auto* const found = std::find(slots_.begin(), slots_.end(), current);
  if (found != slots_.end()) {
    std::move(found + 1, slots_.end(), found);
    slots_.back().clear();
  }
  std::move_backward(slots_.begin(), slots_.end() - 1, slots_.end());
  slots_.front() = previous;
}

LastFiles::MenuItems LastFiles::Menu() const {
  MenuItems items;
  items.separator_visible = !AllEmpty();
  for (int i = 0; i < kSlots; ++i) {
    const QString& path = slots_[static_cast<size_t>(i)];
    if (path.isEmpty()) continue;
    QString shown = path;
    // A menu caption takes "&" as the mark of its shortcut letter.
    shown.replace(u'&', QStringLiteral("&&"));
    items.captions[static_cast<size_t>(i)] = u'&' + QString::number(i + 1) + u"   "_s + shown;
  }
  return items;
}

}  // namespace store
