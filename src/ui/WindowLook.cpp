#include "ui/WindowLook.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVariant>
#include <QWindow>
#include <cmath>
#include <map>

#include "store/Workspace.h"
#include "ui/SettingLook.h"
#include "ui/WindowScaling.h"

namespace ui {

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Kind {
  kOther,  // left alone; may hold controls
  kPanel,
  kNotebook,  // a tab widget: its pages hold controls
  kGroup,
  kLabel,
  kList,
  kGrid,
  kCheck,
  kRadio,
  kEdit,
  kCombo,
  kButton,
};

// Most specific first: a QLabel and a list are QFrames too, a grid is an item view.
Kind KindOf(const QWidget& widget) {
  if (qobject_cast<const QComboBox*>(&widget)) return Kind::kCombo;
  if (qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget))
    return Kind::kEdit;
  if (qobject_cast<const QTableView*>(&widget)) return Kind::kGrid;
  if (qobject_cast<const QAbstractItemView*>(&widget)) return Kind::kList;
  if (qobject_cast<const QCheckBox*>(&widget)) return Kind::kCheck;
  if (qobject_cast<const QRadioButton*>(&widget)) return Kind::kRadio;
  if (qobject_cast<const QPushButton*>(&widget) || qobject_cast<const QToolButton*>(&widget))
    return Kind::kButton;
  if (qobject_cast<const QLabel*>(&widget)) return Kind::kLabel;
  if (qobject_cast<const QGroupBox*>(&widget)) return Kind::kGroup;
  if (qobject_cast<const QTabWidget*>(&widget)) return Kind::kNotebook;
  // Scroll areas, memos and the like are frames, but no panels.
  if (qobject_cast<const QAbstractScrollArea*>(&widget)) return Kind::kOther;
  if (qobject_cast<const QFrame*>(&widget)) return Kind::kPanel;
  return Kind::kOther;
}

// Panels, group boxes and unknown widgets (tab pages, scroll areas, button boxes) hold
// controls of the window; the other kinds are controls whose children are Qt's inner parts.
bool HoldsControls(Kind kind) {
  return kind == Kind::kOther || kind == Kind::kPanel || kind == Kind::kNotebook ||
         kind == Kind::kGroup;
}

// Calls `visit` for each of the window's own controls below `parent`, with its kind. Qt's
// own parts ("qt_" names, such as a tab widget's page stack) are passed through, not visited.
template <typename Visit>
void ForEachControl(QWidget& parent, const Visit& visit) {
  for (QObject* object : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || widget->isWindow()) continue;
    const Kind kind = KindOf(*widget);
    if (!widget->objectName().startsWith(u"qt_"_s)) visit(*widget, kind);
    if (HoldsControls(kind)) ForEachControl(*widget, visit);
  }
}

void CopyFace(QWidget& widget, const store::PlainFont& face) {
  QFont font = widget.font();
  font.setFamily(face.name);
  font.setBold(face.bold);
  font.setItalic(face.italic);
  widget.setFont(font);
}

// Backgrounds hold in every state. A disabled control's text is drawn halfway between its
// text colour and its background: the style's own grey could be the background itself (silver
// on silver) and the caption would vanish.
void SetColors(QWidget& widget, std::initializer_list<QPalette::ColorRole> back_roles,
               const QColor& back, std::initializer_list<QPalette::ColorRole> text_roles,
               const QColor& text) {
  QPalette palette = widget.palette();
  for (QPalette::ColorRole role : back_roles) palette.setColor(role, back);
  const QColor dimmed((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
                      (text.blue() + back.blue()) / 2);
  for (QPalette::ColorRole role : text_roles) {
    palette.setColor(QPalette::Active, role, text);
    palette.setColor(QPalette::Inactive, role, text);
    palette.setColor(QPalette::Disabled, role, dimmed);
  }
  widget.setPalette(palette);
}

// Menus are the system's, whatever the window's colours: the menu bar would otherwise take
// the window's background through the palette every child inherits.
void KeepSystemColors(QWidget& widget) {
  const QPalette system = QApplication::palette(&widget);
  QPalette palette = widget.palette();
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText}) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, role, system.color(group, role));
    }
  }
  widget.setPalette(palette);
}

// Positions in a store::ColorSet (the order of store::kColorKeys).
enum ColorIndex {
  kMainBackground,
  kMajorTitle,
  kMinorTitle,
  kEditBackground,
  kEditText,
  kComboBackground,
  kComboText,
  kListBackground,
  kListText,
  kRadioBackground,
  kRadioText,
  kCheckBackground,
  kCheckText,
};
static_assert(kCheckText + 1 == store::kColorCount);

bool IsHeading(const QWidget& widget) { return widget.property(kHeadingProperty).toBool(); }

// The application's style with the check-box and radio-button squares scaled; the style would
// otherwise draw them at one size whatever the size of the text beside them.
class IndicatorStyle : public QProxyStyle {
 public:
  // A style of the application's kind of its own: a proxy takes the style it is given.
  explicit IndicatorStyle(double factor)
      : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), factor_(factor) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return static_cast<int>(std::lround(size * factor_));
      default:
        return size;
    }
  }

 private:
  const double factor_;
};

// One style for each scale factor, kept by the application so that it outlives every control
// drawn with it.
QStyle* IndicatorStyleFor(double factor) {
  static std::map<double, QPointer<QStyle>> styles;
  QPointer<QStyle>& style = styles[factor];
  if (style.isNull()) {
    style = new IndicatorStyle(factor);
    style->setParent(QApplication::instance());
  }
  return style;
}

}  // namespace

void MarkHeading(QWidget& label) { label.setProperty(kHeadingProperty, true); }

void SetDialogFrame(QWidget& window) {
  if (window.windowFlags() == kDialogFrame) return;
  if (QWindow* handle = window.windowHandle()) {
    // setWindowFlags would make the window anew, hiding it in the middle of its showing; the
    // window system takes new hints on the window there is.
    window.overrideWindowFlags(kDialogFrame);
    handle->setFlags(kDialogFrame);
  } else {
    window.setWindowFlags(kDialogFrame);
  }
}

void ScaleIndicators(QWidget& window, double factor) {
  QStyle* style = IndicatorStyleFor(factor);
  ForEachControl(window, [style](QWidget& control, Kind kind) {
    if ((kind == Kind::kCheck || kind == Kind::kRadio) && control.style() != style) {
      control.setStyle(style);
    }
  });
}

void ApplyFonts(QWidget& window, const store::PlainFont& label, const store::PlainFont& edit,
                const store::PlainFont& button) {
  ForEachControl(window, [&](QWidget& control, Kind kind) {
    switch (kind) {
      case Kind::kLabel:
      case Kind::kList:
      case Kind::kCheck:
      case Kind::kRadio:
      case Kind::kGroup:
        CopyFace(control, label);
        break;
      case Kind::kEdit:
      case Kind::kCombo:
      case Kind::kGrid:
        CopyFace(control, edit);
        break;
      case Kind::kButton:
        CopyFace(control, button);
        break;
      case Kind::kPanel:
      case Kind::kNotebook:
      case Kind::kOther:
        break;
    }
  });
}

void ApplyColors(QWidget& window, const store::ColorSet& colors) {
  const auto color = [&colors](ColorIndex index) { return ColorFromSetting(colors[index]); };
  const QColor main_back = color(kMainBackground);
  const QColor major = color(kMajorTitle), minor = color(kMinorTitle);
  // The window's text colour is the field labels' one, so whatever else writes on the
  // window's background (a tab's title, say) stays readable.
  SetColors(window, {QPalette::Window}, main_back, {QPalette::WindowText}, minor);
  window.setAutoFillBackground(true);
  ForEachControl(window, [&](QWidget& control, Kind kind) {
    switch (kind) {
      case Kind::kPanel:
      case Kind::kGroup:
      case Kind::kLabel:
        SetColors(control, {QPalette::Window}, main_back, {QPalette::WindowText},
                  IsHeading(control) ? major : minor);
        control.setAutoFillBackground(true);
        break;
      case Kind::kNotebook:
        // Some styles draw the page frame and the tabs from the Button role; the tab titles
        // are written like field labels.
        SetColors(control, {QPalette::Window, QPalette::Button}, main_back,
                  {QPalette::WindowText, QPalette::ButtonText}, minor);
        break;
      case Kind::kEdit:
        SetColors(control, {QPalette::Base}, color(kEditBackground), {QPalette::Text},
                  color(kEditText));
        break;
      case Kind::kCombo:
        // An editable combo paints as an entry field, a drop-down list as a button.
        SetColors(control, {QPalette::Base, QPalette::Button}, color(kComboBackground),
                  {QPalette::Text, QPalette::ButtonText}, color(kComboText));
        break;
      case Kind::kList:
      case Kind::kGrid:
        SetColors(control, {QPalette::Base}, color(kListBackground), {QPalette::Text},
                  color(kListText));
        break;
      // Buttons fill their background from the Button role and styles write a radio
      // button's or check box's text in WindowText or ButtonText.
      case Kind::kRadio:
        SetColors(control, {QPalette::Window, QPalette::Button}, color(kRadioBackground),
                  {QPalette::WindowText, QPalette::ButtonText}, color(kRadioText));
        control.setAutoFillBackground(true);
        break;
      case Kind::kCheck:
        SetColors(control, {QPalette::Window, QPalette::Button}, color(kCheckBackground),
                  {QPalette::WindowText, QPalette::ButtonText}, color(kCheckText));
        control.setAutoFillBackground(true);
        break;
      case Kind::kButton:
        break;
      case Kind::kOther:
        if (qobject_cast<QMenuBar*>(&control)) KeepSystemColors(control);
        break;
    }
  });
}

WindowLook LookOf(const store::Workspace& workspace, std::optional<int> color_group,
                  bool raise_10) {
  const store::DatabaseSettings& database = workspace.settings().database;
  WindowLook look;
  look.label = database.label_font;
  look.edit = database.edit_font;
  look.button = database.button_font;
  if (color_group) look.colors = database.window_colors.at(static_cast<size_t>(*color_group));
  look.scale_factor = workspace.scale_factor();
  look.raise_10 = raise_10;
  return look;
}

void ShowWindow(QWidget& window, const WindowLook& look, store::Dialogs& dialogs) {
  SetDialogFrame(window);
  ApplyFonts(window, look.label, look.edit, look.button);
  ScaleIndicators(window, look.scale_factor);
  ShowScaled(window, look.scale_factor, dialogs);
  if (look.raise_10 && window.y() > 10) window.move(window.x(), window.y() - 10);
  if (look.colors) ApplyColors(window, *look.colors);
}

}  // namespace ui
