/*
 * Builds labels, push buttons and radio buttons as children of a given parent, at a fixed geometry
 * and under an object name. The parent owns each new control, and all three makers share one
 * template helper.
 */
#include "ui/PlacedControls.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace ui {

namespace {

// Sets the name and geometry, then returns the same pointer, still typed as the caller's class.
template <typename Control>
Control* Placed(Control* control, const QString& name, const QRect& geometry) {
  control->setObjectName(name);
  control->setGeometry(geometry);
  return control;
}

}  // namespace

QLabel* PlacedLabel(const QString& text, const QString& name, const QRect& geometry,
                    QWidget* parent) {
  return Placed(new QLabel(text, parent), name, geometry);
}

QPushButton* PlacedButton(const QString& text, const QString& name, const QRect& geometry,
                          QWidget* parent) {
  auto* button = Placed(new QPushButton(text, parent), name, geometry);
  button->setAutoDefault(false);
  return button;
}

QRadioButton* PlacedRadio(const QString& text, const QString& name, const QRect& geometry,
                          QWidget* parent) {
  return Placed(new QRadioButton(text, parent), name, geometry);
}

}  // namespace ui
