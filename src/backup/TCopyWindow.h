// What the backup and restore windows share: the panel of the four kinds of file, the Start,
// Cancel and Help buttons, the progress of a table copy, and the copy itself, which runs in
// the background so that the window stays responsive and its Cancel button stops it.
#pragma once

#include <QDialog>
#include <array>

#include "backup/BackgroundCopy.h"
#include "backup/BackupKinds.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"
#include "ui/WindowLook.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace backup {

class TCopyWindow : public QDialog {
  Q_OBJECT

 public:
  // The kind whose radio button is checked.
  FileKind ChosenKind() const;
  // Whether a table copy is under way.
  bool copying() const { return copy_.running(); }

  QGroupBox* WhatPanel = nullptr;
  // In the order of FileKind.
  std::array<QRadioButton*, 4> kind_buttons_{};
  QLabel* GaugeLabel = nullptr;
  QProgressBar* CopyGauge = nullptr;
  QPushButton* StartButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* HelpButton = nullptr;

 protected:
  struct Texts {
    const char* object_name;
    QString title;
    QString what;                            // the heading of the panel of kinds
    std::array<const char*, 4> radio_names;  // in the order of FileKind
    std::array<QString, 4> radio_captions;
    QString start;  // the Start button's caption
  };

  // `io` is what copies go through (tests pass one that fails). The window's controls below
  // the panel of kinds come from the derived window, which then calls PlaceBottom.
  TCopyWindow(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
              CopyIo& io, const Texts& texts, QWidget* parent);

  // Places the progress line and the buttons from `top` down and sets the design size.
  void PlaceBottom(int top);
  // Copies for a run: a table in the background with its progress shown, everything else at
  // once.
  Stager WindowStager();
  // After a run: when it offers Close, the Cancel button says so and takes the focus.
  void Finished(bool offer_close);

  // The Start button.
  virtual void Start() = 0;
  // The focus when the window is shown.
  virtual QWidget* FirstFocus() const;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  CopyIo& io_;

 private:
  void SetCopying(bool on);
  void ShowProgress(uint64_t done, uint64_t total);

  const ui::WindowLook look_;
  // The file the progress bar is about.
  QString copied_name_;
  bool presented_ = false;
  BackgroundCopy copy_;
};

}  // namespace backup
