/*
 * Walks the display positions in order, takes the field whose order matches each one, and lists
 * the fields marked for display as grid columns.
 */
#include "app/ViewerColumns.h"

namespace app {

std::vector<ViewerColumn> ChooseViewerColumns(
    const std::array<store::FieldLayout, store::kFieldCount>& fields) {
  std::vector<ViewerColumn> columns;
  for (int position = 1; position <= store::kFieldCount; ++position) {
    // When no field claims this position, field 1 is used; it is then shown again if its display
    // flag is on.
    int chosen = 1;
    for (int number = 1; number <= store::kFieldCount; ++number) {
      if (fields[static_cast<size_t>(number - 1)].order == position) {
        chosen = number;
        break;
      }
    }
    const store::FieldLayout& field = fields[static_cast<size_t>(chosen - 1)];
    if (!field.display) continue;
    columns.push_back({chosen, field.title, field.width});
  }
  return columns;
}

}  // namespace app
