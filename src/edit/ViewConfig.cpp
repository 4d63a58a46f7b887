/*
 * Implements the rules declared in ViewConfig.h as free functions over fixed-size grid columns,
 * one cell per field. GridsFromSettings turns settings into cell texts, and ApplyViewerGrids turns
 * them back when the window closes. Both go through the same helpers (ShownText/ReadShown,
 * WidthInRange, CutTitle), so a value that went out unchanged comes back unchanged. OrderRows and
 * PositionsFromOrder are the matching pair for viewer positions: one lists titles by row, the
 * other finds each field's row again by title.
 */
#include "edit/ViewConfig.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr size_t kCount = store::kFieldCount;

// The width a cell names when it lies in kMinWidth..kMaxWidth, else nothing.
std::optional<int> WidthInRange(QStringView cell) {
  // Parsing stops at the first non-digit, so " 42px" reads as 42 and "abc" reads as 0.
  const QStringView text = cell.trimmed();
  int value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c.unicode() - u'0');
    // Any longer run of digits is out of range anyway; stopping keeps the sum from overflowing.
    if (value > kMaxWidth) return std::nullopt;
  }
  // A cell with no leading digits leaves 0, which is below kMinWidth and so gives nothing.
  if (value < kMinWidth) return std::nullopt;
  return value;
}

}  // namespace

QString CutTitle(const QString& title) { return title.left(kTitleLength); }

// Every pair is compared, so the first i that has any later twin wins. With rows "A", "B", "A",
// "B", the answer is "A".
std::optional<QString> FindDuplicateTitle(const GridColumn& titles) {
  for (size_t i = 0; i < kCount; ++i) {
    const QString name = CutTitle(titles[i]);
    for (size_t j = i + 1; j < kCount; ++j) {
      if (CutTitle(titles[j]) == name) return name;
    }
  }
  return std::nullopt;
}

int ReadWidth(QStringView cell) { return WidthInRange(cell).value_or(kFallbackWidth); }

QString ShownText(bool shown) { return shown ? u"Yes"_s : u"No"_s; }

bool ReadShown(QStringView cell) { return cell == u"Yes"; }

QString ToggledShown(QStringView cell) { return ShownText(!ReadShown(cell)); }

GridColumn OrderRows(const FieldLayouts& fields) {
  // First pass: each position takes the lowest-numbered unlisted field that claims it. With orders
  // 1, 1, 3, row 0 takes field 1, field 2 is skipped as a repeat, and row 1 stays 0 because no
  // field claims position 2.
  std::array<bool, kCount> listed{};
  std::array<int, kCount> field_at{};  // by row; 0 for a row still empty
  for (size_t row = 0; row < kCount; ++row) {
    const int position = static_cast<int>(row) + 1;
    for (size_t f = 0; f < kCount; ++f) {
      if (!listed[f] && fields[f].order == position) {
        listed[f] = true;
        field_at[row] = static_cast<int>(f) + 1;
        break;
      }
    }
  }
  // There are as many empty rows as unlisted fields, so `next` never runs past the array. In the
  // example above, row 1 gets field 2.
  size_t next = 0;
  for (size_t row = 0; row < kCount; ++row) {
    if (field_at[row] != 0) continue;
    while (listed[next]) ++next;
    listed[next] = true;
    field_at[row] = static_cast<int>(next) + 1;
  }
  GridColumn rows;
  for (size_t row = 0; row < kCount; ++row) {
    // `field_at` is 1-based and every row is filled by now, so subtracting 1 is always a valid
    // index.
    rows[row] = fields[static_cast<size_t>(field_at[row] - 1)].title;
  }
  return rows;
}

GridColumn DefaultOrderRows(const FieldLayouts& fields) {
  GridColumn rows;
  for (size_t f = 0; f < kCount; ++f) rows[f] = fields[f].title;
  return rows;
}

int MoveOrderRow(GridColumn& rows, int row, int step) {
  // For example, row 0 with step -1 gives target -1, so row 0 is returned and nothing moves.
  const int target = row + step;
  if (row < 0 || row >= static_cast<int>(kCount) || target < 0 ||
      target >= static_cast<int>(kCount)) {
    return row;
  }
  std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(target)]);
  return target;
}

std::array<int, store::kFieldCount> PositionsFromOrder(const GridColumn& rows,
                                                       const FieldLayouts& fields) {
  std::array<int, kCount> positions{};
  std::array<bool, kCount> claimed{};
  for (size_t f = 0; f < kCount; ++f) {
    // Keeping the old order is the fallback for a field whose title no row holds.
    positions[f] = fields[f].order;
    for (size_t row = 0; row < kCount; ++row) {
      if (!claimed[row] && rows[row] == fields[f].title) {
        claimed[row] = true;
        positions[f] = static_cast<int>(row) + 1;
        break;
      }
    }
  }
  return positions;
}

ViewerGrids GridsFromSettings(const store::DatabaseSettings& settings) {
  ViewerGrids grids;
  for (size_t f = 0; f < kCount; ++f) {
    const store::FieldLayout& field = settings.fields[f];
    grids.shown[f] = ShownText(field.display);
    grids.widths[f] = QString::number(field.width);
    grids.titles[f] = field.title;
  }
  grids.order = OrderRows(settings.fields);
  return grids;
}

void ApplyViewerGrids(ViewerGrids& grids, store::DatabaseSettings& settings) {
  // Positions first: the order grid lists the titles the fields have before this close.
  const std::array<int, kCount> positions = PositionsFromOrder(grids.order, settings.fields);
  for (size_t f = 0; f < kCount; ++f) {
    store::FieldLayout& field = settings.fields[f];
    const std::optional<int> width = WidthInRange(grids.widths[f]);
    // The cell is written back so the grid shows the width that was actually saved.
    if (!width) grids.widths[f] = QString::number(kFallbackWidth);
    field.width = width.value_or(kFallbackWidth);
    field.display = ReadShown(grids.shown[f]);
    field.order = positions[f];
    field.title = CutTitle(grids.titles[f]);
  }
}

QString FontCaption(const store::GridFont& font) {
  return QString::number(font.size) + u"pt "_s + font.name;
}

}  // namespace edit
