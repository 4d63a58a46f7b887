#include "app/TConvertProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kProgressSize(360, 112);
// Often enough to look alive; a redraw after every record would slow the conversion down.
constexpr int kDrawEveryMs = 50;

}  // namespace

TConvertProgress::TConvertProgress(ui::WindowLook look, store::Dialogs& dialogs, int show_after_ms,
                                   QWidget* parent)
    : QDialog(parent), look_(std::move(look)), dialogs_(dialogs), show_after_ms_(show_after_ms) {
  setObjectName(u"TConvertProgress"_s);
  setWindowTitle(u"Convert"_s);
  setWindowModality(Qt::ApplicationModal);
  resize(kProgressSize);

  ConvertLabel = new QLabel(this);
  ConvertLabel->setObjectName(u"ConvertLabel"_s);
  ConvertLabel->setGeometry(16, 12, 328, 22);
  ConvertGauge = new QProgressBar(this);
  ConvertGauge->setObjectName(u"ConvertGauge"_s);
  ConvertGauge->setGeometry(16, 42, 328, 20);
  ConvertGauge->setRange(0, 1000);
  ConvertGauge->setTextVisible(false);
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(u"CountLabel"_s);
  CountLabel->setGeometry(16, 72, 328, 22);
}

void TConvertProgress::Observe(const QString& file_name, store::ConversionStep step, qint64 done,
                               qint64 total) {
  switch (step) {
    case store::ConversionStep::kJournalWritten:
      ConvertLabel->setText(u"Converting "_s + file_name + u"..."_s);
      Draw(0, 0);
      started_.start();
      since_drawn_.start();
      break;
    case store::ConversionStep::kRecordPosted:
      if (since_drawn_.elapsed() < kDrawEveryMs) return;
      since_drawn_.restart();
      if (!isVisible()) {
        // Nearly done is not worth a window that vanishes as soon as it appears.
        if (started_.elapsed() < show_after_ms_ || done * 10 >= total * 9) return;
        Draw(done, total);
        ui::ShowWindow(*this, look_, dialogs_);
      }
      Draw(done, total);
      // Start-up has no event loop running yet: the window is painted here, and nothing the
      // user does reaches the program until the conversion is over.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      break;
    case store::ConversionStep::kRecordsPosted:
      hide();
      break;
    case store::ConversionStep::kOldFileDeleted:
      break;
  }
}

void TConvertProgress::Draw(qint64 done, qint64 total) {
  ConvertGauge->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
  CountLabel->setText(total > 0 ? u"%1 of %2 coins"_s.arg(done).arg(total) : QString());
}

}  // namespace app
