// The rules of the viewer configuration window, over the texts of its grids: what the cells
// show for the current settings, and how the cells become settings again when the window
// closes. The window (TViewConfig) only moves texts between these and its grids.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "store/FieldTable.h"
#include "store/Settings.h"

namespace edit {

// One grid column, a cell per field (or per viewer position for the order grid).
using GridColumn = std::array<QString, store::kFieldCount>;
using FieldLayouts = std::array<store::FieldLayout, store::kFieldCount>;

inline constexpr int kTitleLength = 20;
inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 255;
// Stands in for a width outside kMinWidth..kMaxWidth.
inline constexpr int kFallbackWidth = 10;

// The first kTitleLength characters: what the settings keep of a title.
QString CutTitle(const QString& title);

// The name two rows share, looking at the pairs i < j in order (i first), or nothing when all
// rows differ. Names are compared exactly (letter case counts) after CutTitle, since that is
// what is saved: two names alike in their first 20 characters would otherwise pass here and
// then leave two fields under one title, and the order grid could no longer tell them apart.
// The name returned is the cut one, the title both fields would get.
std::optional<QString> FindDuplicateTitle(const GridColumn& titles);

// A width cell: trimmed, then its leading digits as a whole number (no digits read as 0); a
// value outside kMinWidth..kMaxWidth gives kFallbackWidth.
int ReadWidth(QStringView cell);

// "Yes" or "No".
QString ShownText(bool shown);
// A field is shown exactly when its cell reads "Yes".
bool ReadShown(QStringView cell);
// A double click on a show cell: "Yes" becomes "No", any other text "Yes".
QString ToggledShown(QStringView cell);

// The order grid for `fields`: row p - 1 holds the title of the field at viewer position p.
// With a well-formed order (a permutation of 1..20) that is all. A hand-edited file may
// repeat a position or leave one out; then a position takes the lowest-numbered field not
// listed yet, and the rows left empty take the fields never listed, in field-number order, so
// the grid always lists every field once and closing the window mends the order.
GridColumn OrderRows(const FieldLayouts& fields);
// The order grid after "Defaults": the titles in field-number order.
GridColumn DefaultOrderRows(const FieldLayouts& fields);
// Swaps row `row` with its neighbour `step` rows away (-1 up, +1 down) and returns the row
// the entry moved to; at the edge (or for a row outside the grid) nothing changes and `row`
// comes back.
int MoveOrderRow(GridColumn& rows, int row, int step);

// Viewer positions (1..20) by field number: each field, in field-number order, takes the
// first row whose text equals its current title. A row serves one field only, so fields whose
// titles are alike (possible in a hand-edited file) still get positions of their own; with
// distinct titles this is simply the first equal row. A field no row names keeps its position.
std::array<int, store::kFieldCount> PositionsFromOrder(const GridColumn& rows,
                                                       const FieldLayouts& fields);

// The texts of the four grids as the window closes, in field-number order (order: by row).
struct ViewerGrids {
  GridColumn shown;   // "Fields to Show", second column
  GridColumn widths;  // "Field Widths", second column
  GridColumn order;   // "Field Order"
  GridColumn titles;  // "Field Names", "NAME TO USE"
};

// What the grids hold for `settings`.
ViewerGrids GridsFromSettings(const store::DatabaseSettings& settings);

// The closing steps, for grids whose titles passed FindDuplicateTitle: widths (a replaced
// width is written back to its cell in `grids` as well), shown flags, positions (matched
// against the titles as they were before this close), then the titles cut to 20 characters.
void ApplyViewerGrids(ViewerGrids& grids, store::DatabaseSettings& settings);

// The title font and cell font as shown in the window: size, "pt", a blank and the name
// ("12pt Arial").
QString FontCaption(const store::GridFont& font);

}  // namespace edit
