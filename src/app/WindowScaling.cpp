/*
 * Scales a secondary window from the layout it had when first shown. That layout is stored as
 * dynamic properties on each widget, so every later showing starts from the same design.
 */
#include "app/WindowScaling.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <cmath>

namespace app {

namespace {

constexpr char kDesignRecorded[] = "quillDesignRecorded";
constexpr char kDesignGeometry[] = "quillDesignGeometry";
constexpr char kDesignFontSize[] = "quillDesignFontSize";

// Rounds to the nearest pixel; for example, 75 at factor 1.25 is 93.75, which becomes 94.
int Scale(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

void Record(QWidget& widget, const QRect& geometry) {
  widget.setProperty(kDesignGeometry, geometry);
  widget.setProperty(kDesignFontSize, widget.font().pointSizeF());
}

void RestoreScaled(QWidget& widget, double factor, bool top_level) {
  const QRect design = widget.property(kDesignGeometry).toRect();
  // The window is only resized, because it is centred on its screen afterwards. Children get their
  // position and size scaled.
  if (top_level) {
    widget.resize(Scale(design.width(), factor), Scale(design.height(), factor));
  } else {
    widget.setGeometry(Scale(design.x(), factor), Scale(design.y(), factor),
                       Scale(design.width(), factor), Scale(design.height(), factor));
  }
  const double size = widget.property(kDesignFontSize).toDouble();
  // A font with no point size (pointSizeF gives -1 for pixel-sized fonts) keeps its size.
  if (size > 0) {
    QFont font = widget.font();
    font.setPointSizeF(size * factor);
    widget.setFont(font);
  }
}

}  // namespace

void ShowScaled(QWidget& window, double factor) {
  const QList<QWidget*> children = window.findChildren<QWidget*>();
  // Only the first call records: the window's size from the origin, and each child's geometry.
  if (!window.property(kDesignRecorded).toBool()) {
    window.setProperty(kDesignRecorded, true);
    Record(window, QRect(QPoint(0, 0), window.size()));
    for (QWidget* child : children) {
      if (!child->isWindow()) Record(*child, child->geometry());
    }
  }
  RestoreScaled(window, factor, true);
  for (QWidget* child : children) {
    // Children made after the first show have no design of their own to go back to.
    if (!child->isWindow() && child->property(kDesignGeometry).isValid()) {
      RestoreScaled(*child, factor, false);
    }
  }
  // Falls back to the primary screen when the window has none. For example, with an area centre of
  // (960,520), an 800×600 window goes to (560,220).
  if (const QScreen* screen = window.screen() != nullptr ? window.screen()
                                                         : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
  }
  window.show();
}

}  // namespace app
