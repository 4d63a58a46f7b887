// What the report tests share: golden files of text output, a modal window made active as a
// user's click would make it, and a report run whose generation dialog is answered from inside
// its own loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "reports/TReportForm.h"
#include "support/Modal.h"
#include "support/QtFiles.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

// Golden files live in tests/reports/data/golden; a run with QUILL_UPDATE_GOLDEN=1 writes them
// anew from the current output (to be read over before they are committed).
inline QString GoldenPath(const QString& name) {
  return QStringLiteral(QUILL_SOURCE_DIR "/tests/reports/data/golden/") + name + u".txt"_s;
}

inline void ExpectGolden(const QString& name, const QString& text) {
  const QString path = GoldenPath(name);
  if (qEnvironmentVariableIsSet("QUILL_UPDATE_GOLDEN")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    testing_support::WriteBytes(path, text.toUtf8());
  }
  EXPECT_EQ(text, QString::fromUtf8(testing_support::ReadBytes(path)))
      << "golden file " << name.toStdString();
}

// Makes `window` the active window and waits until it is, so keys and focus reach it as they
// reach the window a user works in (Xvfb has no window manager to do it).
inline void Activate(QWidget* window) {
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Calls `act` every few milliseconds until it answers true.
inline void PollUntil(std::function<bool()> act) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
    if (!act()) return;
    poll->stop();
    poll->deleteLater();
  });
  poll->start();
}

// Presses OK on the status dialog of the next run once the run has ended; `cancel` presses
// Cancel first, while it runs.
inline void FinishNextRun(bool cancel = false) {
  testing_support::OnNextModal([cancel](QWidget* modal) {
    auto* form = qobject_cast<TReportForm*>(modal);
    ASSERT_NE(form, nullptr);
    if (cancel) {
      // Once the run has ended the button closes the dialog instead.
      ASSERT_FALSE(form->finished()) << "the run ended before it could be cancelled";
      form->BitBtn1->click();
    }
    PollUntil([form, cancel] {
      if (!form->finished()) return false;
      EXPECT_EQ(form->BitBtn1->text(), u"OK"_s);
      EXPECT_EQ(form->StatusLabel->text(),
                cancel ? u"\nReport Canceled!"_s : u"\nReport Completed!"_s);
      form->BitBtn1->click();
      return true;
    });
  });
}

}  // namespace reports
