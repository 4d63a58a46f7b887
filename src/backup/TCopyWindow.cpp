/*
 * Builds the part of the backup and restore windows they have in common, and runs a table copy
 * through BackgroundCopy while the window stays open. The constructor lays out the panel of kind
 * radio buttons and the three buttons. The derived window adds its own controls and then calls
 * PlaceBottom. WindowStager gives a run a stager that copies small files at once and sends a table
 * through copy_, which disables everything but Cancel and feeds ShowProgress. While copy_ runs,
 * reject and closeEvent turn a close into a cancel, so the window cannot go away under a running
 * copy.
 */
#include "backup/TCopyWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>

namespace backup {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWidth = 420;
// The gauge runs from 0 to 1000, so progress shows in tenths of a percent: 290 of 580 bytes gives
// 500.
constexpr int kGaugeSteps = 1000;

// "120 of 580 MB": both in the unit that suits the whole, with a decimal below ten of it.
QString Amounts(uint64_t done, uint64_t total) {
  // Below 1,000,000 bytes both amounts are in thousands (KB), otherwise in millions (MB). A total
  // of 4,500,000 with 1,200,000 done reads "1.2 of 4.5 MB". A total of 580,000,000 is 580 units,
  // which is not under ten, so it has no decimal.
  const bool small = total < 1'000'000;
  const double unit = small ? 1e3 : 1e6;
  const int decimals = static_cast<double>(total) / unit < 10 ? 1 : 0;
  const auto text = [&](uint64_t bytes) {
    return QString::number(static_cast<double>(bytes) / unit, 'f', decimals);
  };
  return text(done) + u" of "_s + text(total) + (small ? u" KB"_s : u" MB"_s);
}

}  // namespace

TCopyWindow::TCopyWindow(store::Workspace& workspace, store::Dialogs& dialogs,
                         const ui::WindowLook& look, CopyIo& io, const Texts& texts,
                         QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs), io_(io), look_(look), copy_(io) {
  setObjectName(QString::fromLatin1(texts.object_name));
  setWindowTitle(texts.title);
  setModal(true);

  WhatPanel = new QGroupBox(texts.what, this);
  WhatPanel->setObjectName(u"WhatPanel"_s);
  WhatPanel->setGeometry(12, 8, kWidth - 24, 128);
  // Radio i stands for FileKind i, and ChosenKind casts the index back, so this order must match
  // the enum.
  for (size_t i = 0; i < kind_buttons_.size(); ++i) {
    auto* radio = new QRadioButton(texts.radio_captions[i], WhatPanel);
    radio->setObjectName(QString::fromLatin1(texts.radio_names[i]));
    radio->setGeometry(12, 22 + static_cast<int>(i) * 25, kWidth - 48, 22);
    kind_buttons_[i] = radio;
  }

  GaugeLabel = new QLabel(u"Copy Progress"_s, this);
  GaugeLabel->setObjectName(u"GaugeLabel"_s);
  CopyGauge = new QProgressBar(this);
  CopyGauge->setObjectName(u"CopyGauge"_s);
  CopyGauge->setRange(0, kGaugeSteps);
  CopyGauge->setValue(0);
  CopyGauge->setTextVisible(true);
  CopyGauge->setFormat(QString());

  StartButton = new QPushButton(texts.start, this);
  StartButton->setObjectName(u"StartButton"_s);
  StartButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  // Enter runs the focused button (Close once it says so), else Start.
  CancelButton->setAutoDefault(true);
  HelpButton = new QPushButton(u"&Help"_s, this);
  HelpButton->setObjectName(u"HelpButton"_s);
  HelpButton->setAutoDefault(true);
  connect(StartButton, &QPushButton::clicked, this, [this] { Start(); });
  connect(CancelButton, &QPushButton::clicked, this, &TCopyWindow::reject);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"Backup and Restore"_s); });
}

void TCopyWindow::PlaceBottom(int top) {
  GaugeLabel->setGeometry(12, top, 100, 20);
  CopyGauge->setGeometry(116, top, kWidth - 128, 20);
  const int buttons = top + 32;
  StartButton->setGeometry(12, buttons, 150, 28);
  CancelButton->setGeometry(174, buttons, 110, 28);
  HelpButton->setGeometry(kWidth - 122, buttons, 110, 28);
  setTabOrder(CancelButton, HelpButton);
  resize(kWidth, buttons + 40);
}

FileKind TCopyWindow::ChosenKind() const {
  for (size_t i = 0; i < kind_buttons_.size(); ++i) {
    if (kind_buttons_[i]->isChecked()) return static_cast<FileKind>(i);
  }
  // This is reached only when no radio is checked, as before the first show, which checks the
  // first one.
  return FileKind::kTable;
}

QWidget* TCopyWindow::FirstFocus() const { return kind_buttons_[0]; }

void TCopyWindow::showEvent(QShowEvent* event) {
  // Only the first non-spontaneous show applies the look, checks the first kind and sets the
  // focus. A later show keeps what the user chose.
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    ui::ShowWindow(*this, look_, dialogs_);
    kind_buttons_[0]->setChecked(true);
    FirstFocus()->setFocus();
  }
  QDialog::showEvent(event);
}

Stager TCopyWindow::WindowStager() {
  return [this](const QString& source, const QString& destination, bool large, StagedCopy* staged) {
    // Small files go straight through StagedCopy::Stage with io_ and no progress callback, leaving
    // the controls and gauge untouched.
    if (!large) return StagedCopy::Stage(source, destination, io_, {}, staged);
    copied_name_ = QFileInfo(source).fileName();
    ShowProgress(0, 0);
    SetCopying(true);
    const CopyResult result = copy_.Stage(
        source, destination, [this](uint64_t done, uint64_t total) { ShowProgress(done, total); },
        staged);
    // This runs whatever Stage returned, so the controls come back after a failure or a cancel
    // too.
    SetCopying(false);
    // A cancelled copy leaves the bar at its last value and adds "stopped" after the file name.
    if (result == CopyResult::kCancelled) CopyGauge->setFormat(copied_name_ + u"  stopped"_s);
    return result;
  };
}

void TCopyWindow::SetCopying(bool on) {
  // While a copy runs only Cancel (which stops it) stays in reach.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != CancelButton && child != CopyGauge && child != GaugeLabel) {
      child->setEnabled(!on);
    }
  }
  // The focus moves to Cancel so that Enter or Space stops the copy.
  if (on) CancelButton->setFocus();
}

void TCopyWindow::ShowProgress(uint64_t done, uint64_t total) {
  // The size is known once the first block is in.
  const int value =
      total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(done, total) * kGaugeSteps / total);
  // The min keeps a done count past the total at a full gauge instead of beyond the range. For
  // example, 700 of 580 shows 1000.
  CopyGauge->setValue(value);
  CopyGauge->setFormat(total == 0 ? copied_name_ : copied_name_ + u"  "_s + Amounts(done, total));
}

void TCopyWindow::Finished(bool offer_close) {
  // When Close is not offered, the button keeps its Cancel caption and the focus stays where it
  // was.
  if (!offer_close) return;
  CancelButton->setText(u"&Close"_s);
  CancelButton->setFocus();
}

void TCopyWindow::reject() {
  // Escape, the close box and Cancel stop a copy that runs; the window stays.
  if (copy_.running()) {
    // Returning without QDialog::reject keeps the window open. The stager then gets the copy's
    // result, with kCancelled marking the stop.
    copy_.Cancel();
    return;
  }
  QDialog::reject();
}

void TCopyWindow::closeEvent(QCloseEvent* event) {
  if (copy_.running()) {
    copy_.Cancel();
    // Ignoring the event keeps the window on screen while the copy is asked to stop.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace backup
