// The window that shows how far a conversion of a database of an earlier version has come. It
// only comes up when the conversion takes a while, and holds no controls to work: the
// conversion runs to its end once the user has agreed to it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include "store/Dialogs.h"
#include "store/LegacyConversion.h"
#include "ui/WindowLook.h"

class QLabel;
class QProgressBar;

namespace app {

class TConvertProgress : public QDialog {
  Q_OBJECT

 public:
  // Conversions shorter than `show_after_ms` finish without the window ever showing.
  TConvertProgress(ui::WindowLook look, store::Dialogs& dialogs, int show_after_ms = 500,
                   QWidget* parent = nullptr);

  // Follows a store::LegacyConversion of the old file `file_name`: shown (the program's way)
  // once the records have taken longer than the threshold, drawn a few times a second, and
  // hidden when the records are in.
  void Observe(const QString& file_name, store::ConversionStep step, qint64 done, qint64 total);

  QLabel* ConvertLabel;
  QProgressBar* ConvertGauge;
  QLabel* CountLabel;

 protected:
  // Escape does not take the window away in the middle of a conversion.
  void reject() override {}

 private:
  void Draw(qint64 done, qint64 total);

  ui::WindowLook look_;
  store::Dialogs& dialogs_;
  const int show_after_ms_;
  // Valid while a conversion runs.
  QElapsedTimer started_;
  QElapsedTimer since_drawn_;
};

}  // namespace app
