// A store::Dialogs for benchmark workers, which run with nobody at the screen.
#pragma once

#include <QString>
#include <cstdio>
#include <optional>
#include <vector>

#include "store/Dialogs.h"

namespace bench {

// A Dialogs that never waits for anyone: nothing should be asked or shown while the window
// starts, so whatever is, is kept to fail the run with.
class QuietDialogs : public store::Dialogs {
 public:
  // Keeps the caption and text as "caption: text" and drops the icon, so every message can be
  // reported once the run ends.
  void ShowMessage(const QString& caption, const QString& text, store::MessageIcon) override {
    shown.push_back(caption + QStringLiteral(": ") + text);
  }
  // Questions are kept with an "(asked)" mark and always answered no, so the code asking takes its
  // declining path.
  bool Ask(const QString& caption, const QString& text) override {
    shown.push_back(caption + QStringLiteral(" (asked): ") + text);
    return false;
  }
  // Only the title is kept; returning nullopt reads as a cancelled dialog.
  std::optional<QString> OpenFileName(const QString& title, const QString&, const QString&,
                                      const QString&) override {
    shown.push_back(title + QStringLiteral(" (file dialog)"));
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(const QString& title, const QString&, const QString&,
                                      const QString&, bool) override {
    shown.push_back(title + QStringLiteral(" (file dialog)"));
    return std::nullopt;
  }
  // Cancel is the answer, which leaves the caller doing nothing rather than choosing either way.
  store::Answer AskYesNoCancel(const QString& caption, const QString& text) override {
    shown.push_back(caption + QStringLiteral(" (asked): ") + text);
    return store::Answer::kCancel;
  }
  // The choosers keep a fixed label and return nullopt, as if the user cancelled.
  std::optional<store::PrintChoice> ChoosePrinter() override {
    shown.push_back(QStringLiteral("print dialog"));
    return std::nullopt;
  }
  std::optional<int> ChooseColor(int) override {
    shown.push_back(QStringLiteral("colour dialog"));
    return std::nullopt;
  }
  std::optional<store::GridFont> ChooseFont(const store::GridFont&) override {
    shown.push_back(QStringLiteral("font dialog"));
    return std::nullopt;
  }
  // Beeps and the wait cursor are neither shown nor kept.
  void Beep() override {}
  void BeginWait() override {}
  void EndWait() override {}

  // One entry per prompt, in call order; an empty list means nothing was asked or shown.
  std::vector<QString> shown;
};

// A Dialogs that says every message on standard error, under the program's name, and counts
// them; nothing is asked.
class StderrDialogs : public store::Dialogs {
 public:
  // Only the pointer is stored, so `program` must outlive this object.
  explicit StderrDialogs(const char* program) : program_(program) {}

  // Counts ShowMessage calls only; questions and dialogs are answered silently and not counted.
  int messages = 0;

  // Caption and text go to UTF-8 for fprintf, giving lines such as "report_bench: caption: text".
  void ShowMessage(const QString& caption, const QString& text, store::MessageIcon) override {
    ++messages;
    std::fprintf(stderr, "%s: %s: %s\n", program_, caption.toUtf8().constData(),
                 text.toUtf8().constData());
  }
  // Every question is declined without being printed or counted.
  bool Ask(const QString&, const QString&) override { return false; }
  store::Answer AskYesNoCancel(const QString&, const QString&) override {
    return store::Answer::kCancel;
  }
  std::optional<QString> OpenFileName(const QString&, const QString&, const QString&,
                                      const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(const QString&, const QString&, const QString&,
                                      const QString&, bool) override {
    return std::nullopt;
  }
  std::optional<store::PrintChoice> ChoosePrinter() override { return std::nullopt; }
  std::optional<int> ChooseColor(int) override { return std::nullopt; }
  std::optional<store::GridFont> ChooseFont(const store::GridFont&) override {
    return std::nullopt;
  }
  void Beep() override {}
  void BeginWait() override {}
  void EndWait() override {}

 private:
  const char* program_;
};

}  // namespace bench
