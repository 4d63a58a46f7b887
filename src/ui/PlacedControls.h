// Controls made the way the program's windows lay them out: a child of the window at a fixed
// place, under the object name that tests, help and the window look find it by.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace ui {

QLabel* PlacedLabel(const QString& text, const QString& name, const QRect& geometry,
                    QWidget* parent);
// A button that Enter presses only while it has the focus: no button of the window takes
// Enter over from the control that has it.
QPushButton* PlacedButton(const QString& text, const QString& name, const QRect& geometry,
                          QWidget* parent);
QRadioButton* PlacedRadio(const QString& text, const QString& name, const QRect& geometry,
                          QWidget* parent);

}  // namespace ui
