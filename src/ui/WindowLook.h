// What every window does when it is shown: the frame of a window of one size, the program's
// three fonts by control kind, the chosen screen size, and its window group's colours by
// control kind.
//
// A control's kind comes from its Qt class:
//   labels                     QLabel                       label font, Minor Title text
//   headings                   QLabel marked MarkHeading()  label font, Major Title text
//   lists, folder trees        QListView, QTreeView, ...    label font, List Box colours
//   grids                      QTableView, QTableWidget     edit font,  List Box colours
//   check boxes                QCheckBox                    label font, Check colours
//   radio buttons              QRadioButton                 label font, Radio colours
//   group boxes                QGroupBox                    label font, Main Background
//   entry fields               QLineEdit, spin/date edits   edit font,  Edit colours
//   combo boxes                QComboBox                    edit font,  Combo colours
//   buttons                    QPushButton, QToolButton     button font
//   panels, bevels             other QFrames                Main Background
//   tabbed notebooks           QTabWidget                   Main Background, Minor Title tabs
// Anything else keeps its font and colours. Only the window's own controls count: the parts
// Qt builds inside a control (a combo box's editor, a list's scroll bars and header) follow
// their owner, and windows of their own are left to show themselves.
#pragma once

#include <QWidget>
#include <optional>

#include "store/Dialogs.h"
#include "store/Settings.h"

namespace store {
class Workspace;
}

namespace ui {

// The dynamic property that makes a label (or a group box's title) a heading: set to true,
// the text takes the Major Title colour instead of the Minor Title one.
inline constexpr char kHeadingProperty[] = "quillHeading";
void MarkHeading(QWidget& label);

// Gives each control the typeface and the bold and italic styles of the font of its kind;
// sizes stay as they are.
void ApplyFonts(QWidget& window, const store::PlainFont& label, const store::PlainFont& edit,
                const store::PlainFont& button);

// Colours the window and its controls by kind from one window group's colours (in the order
// of store::kColorKeys). The colours are set as palette roles, with the backgrounds filled,
// so they show under every style. The menu bar keeps the system's colours.
void ApplyColors(QWidget& window, const store::ColorSet& colors);

struct WindowLook {
  store::PlainFont label, edit, button;
  std::optional<store::ColorSet> colors;  // nothing: the window keeps the colours it has
  double scale_factor = 1.0;
  bool raise_10 = false;  // the windows that move up 10 pixels once centred
};

// The five window colour schemes, as places in DatabaseSettings::window_colors (the order of
// store::kColorSections).
enum ColorScheme : int {
  kMainColors = 0,
  kEditColors,
  kSearchColors,
  kReportColors,
  kConfigureColors,
};
static_assert(kConfigureColors + 1 == store::kWindowGroupCount);

// The frame of the program's windows, each made for one size: a title, a system menu and a
// close box, nothing to minimise or maximise.
inline constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                                Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint;
// Gives `window` that frame, also while it is on its way to the screen (a window that shows
// itself from its own showEvent) without taking it down again.
void SetDialogFrame(QWidget& window);

// Scales the squares of the window's own check boxes and radio buttons by `factor`, as the
// scaling does their text; the factor of the last call holds, so calls never compound.
void ScaleIndicators(QWidget& window, double factor);

// The look of a window as the current database's settings have it: the three fonts, the
// colours of scheme `color_group` (none: the window keeps its own colours) and the scale
// factor of the chosen screen size. Throws std::out_of_range for a group past the five.
WindowLook LookOf(const store::Workspace& workspace, std::optional<int> color_group, bool raise_10);

// Shows a window the program's way: the dialog frame, the fonts, the check and radio squares
// at the scale factor, then the design size scaled by the scale factor, held and centred
// (ShowScaled), then 10 pixels up when raise_10 is set and the top is more than 10, then the
// colours. A modal window sets its modality before.
void ShowWindow(QWidget& window, const WindowLook& look, store::Dialogs& dialogs);

}  // namespace ui
