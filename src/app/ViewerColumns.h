// Which field the grid shows in each column, from the viewer configuration in the settings.
#pragma once

#include <array>
#include <vector>

#include "app/CollectionModel.h"
#include "store/FieldTable.h"
#include "store/Settings.h"

namespace app {

// For display positions 1..20 in turn: the lowest-numbered field whose order is that
// position, or field 1 when no field has it. A field whose display flag is off is left out;
// the others follow one another from column 0 under their titles and widths.
std::vector<ViewerColumn> ChooseViewerColumns(
    const std::array<store::FieldLayout, store::kFieldCount>& fields);

}  // namespace app
