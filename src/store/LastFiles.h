// The last-files list: the five databases used before the current one, newest first, shown
// at the foot of the File menu and kept in the global settings as "Last File 1" .. "Last File 5".
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace store {

class LastFiles {
 public:
  static constexpr int kSlots = 5;

  // Slot 1..kSlots; an empty slot holds the empty text.
  const QString& slot(int number) const;
  void set_slot(int number, QString path);
  bool AllEmpty() const;

  // After a switch from `previous` to `current`: `current` leaves the list (the slots after it
  // move up), every slot moves down one place (the last one is lost) and `previous` goes
  // first. Paths are compared as exact text, letter case included.
  void Update(const QString& previous, const QString& current);

  // What the File menu shows: the separator above the items only when some slot is used;
  // each used slot as "&<n>   <path>" (with "&" in the path doubled so it shows as itself);
  // nothing for an empty slot (its item is hidden).
  struct MenuItems {
    bool separator_visible = false;
    std::array<std::optional<QString>, kSlots> captions;
  };
  MenuItems Menu() const;

 private:
  std::array<QString, kSlots> slots_;
};

}  // namespace store
