// The "Specify Report Layout" window of the report designer: a drawing of the record lines and
// the totals line of a copy of the working definition, on which a cell is chosen (clicked, or
// reached with the arrow keys and opened with Enter) to be changed in the cell editor.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "reports/ReportDesigner.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QLabel;
class QPushButton;

namespace reports {

class TRepLayout;

// The drawing: covers the window from its top-left corner, so its points are the window's.
class TLayoutArea : public QWidget {
  Q_OBJECT

 public:
  explicit TLayoutArea(TRepLayout& layout);

  // The cell the keyboard is on, if any.
  const std::optional<LayoutCell>& current() const { return current_; }
  void SetCurrent(std::optional<LayoutCell> cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  TRepLayout& layout_;
  std::optional<LayoutCell> pressed_;
  std::optional<LayoutCell> current_;
};

class TRepLayout : public QDialog {
  Q_OBJECT

 public:
  // Works on a copy of `definition`; `line_width` is the width in effect and `use_totals`
  // the designer's Use Totals box. `workspace` and `dialogs` must outlive the window.
  TRepLayout(store::Workspace& workspace, store::Dialogs& dialogs,
             const ReportDefinition& definition, int line_width, bool use_totals,
             QWidget* parent = nullptr);

  // Shows the caption and the headings and puts the focus on the drawing.
  void Prepare();
  // The copy as changed; the working definition takes it on Ok.
  const ReportDefinition& definition() const { return definition_; }

  // The geometry at the window's scale factor.
  double scale() const { return workspace_.scale_factor(); }
  LayoutGeometry Geometry() const;
  // The rows drawn, in order: record lines 1..NumLines, then the totals line (0) when shown.
  std::vector<int> VisibleRows() const;
  // The cells of `line` (0 the totals line).
  std::vector<LayoutCell> CellsOf(int line) const;
  // The cell at `point`: in a record line in use, or in the totals line's band even while it
  // is hidden.
  std::optional<LayoutCell> CellAt(QPoint point) const;
  // The text a cell shows and how: a field's title, a label's text, or "Filler".
  QString CellText(const ReportItem& item, bool totals_line) const;
  // Opens the cell editor on item `item` (0-based) of `line`, and redraws on Ok.
  void EditCell(int line, int item);

  QLabel* CaptionPanel;
  QLabel* BodyHeading;
  QLabel* TotalsHeading;
  QLabel* NoteLabel;
  TLayoutArea* LayoutArea;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  const ReportLine& LineOf(int line) const;
  ReportLine& LineOf(int line);

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const int line_width_;
  const bool use_totals_;
  ReportDefinition definition_;
};

}  // namespace reports
