// A Dialogs for tests: records every message, question and file dialog in order, and answers
// questions and file dialogs from queues the test fills beforehand. A question or dialog with
// no answer left fails the test (and is answered No / Cancel), so an unexpected prompt cannot
// pass unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>
#include <ostream>
#include <vector>

#include "store/Dialogs.h"

// Lets GoogleTest print QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace testing_support {

class ScriptedDialogs : public store::Dialogs {
 public:
  enum class Kind { kMessage, kQuestion };
  struct Shown {
    Kind kind;
    QString caption;
    QString text;
    store::MessageIcon icon;  // kQuestion for questions
    bool under_wait;          // the wait cursor was on when it appeared
    bool operator==(const Shown&) const = default;
  };
  struct FileDialog {
    bool save;
    QString title;
    QString folder;  // the folder shown first
    QString filter;
    QString default_ext;
    bool prompt_overwrite;  // false for open dialogs
    bool operator==(const FileDialog&) const = default;
  };

  ~ScriptedDialogs() override;

  // The answer to the next question.
  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  // The answer to the next Yes/No/Cancel question.
  void QueueChoice(store::Answer answer) { choices_.push_back(answer); }
  // The choice of the next file, print, colour or font dialog; nothing stands for Cancel.
  void QueueFileName(std::optional<QString> path) { file_names_.push_back(std::move(path)); }
  void QueuePrinter(std::optional<store::PrintChoice> choice) {
    printers_.push_back(std::move(choice));
  }
  void QueueColor(std::optional<int> bbggrr) { colors_.push_back(bbggrr); }
  void QueueFont(std::optional<store::GridFont> font) { fonts_.push_back(std::move(font)); }
  // Fails the test when queued answers were never asked for.
  void ExpectAllUsed() const;

  const std::vector<Shown>& shown() const { return shown_; }
  // (caption, text) of every message and question, for compact expectations.
  std::vector<std::pair<QString, QString>> Texts() const;
  const std::vector<FileDialog>& file_dialogs() const { return file_dialogs_; }
  struct FontDialog {
    store::GridFont preset;
    int min_size, max_size;
  };
  const std::vector<FontDialog>& report_font_dialogs() const { return report_font_dialogs_; }
  int beeps() const { return beeps_; }
  int wait_depth() const { return wait_depth_; }
  // Forgets what was shown (the queues stay).
  void ClearShown();

  // store::Dialogs
  void ShowMessage(const QString& caption, const QString& text, store::MessageIcon icon) override;
  bool Ask(const QString& caption, const QString& text) override;
  store::Answer AskYesNoCancel(const QString& caption, const QString& text) override;
  std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                      const QString& filter, const QString& default_ext) override;
  std::optional<QString> SaveFileName(const QString& title, const QString& folder,
                                      const QString& filter, const QString& default_ext,
                                      bool prompt_overwrite) override;
  std::optional<store::PrintChoice> ChoosePrinter() override;
  std::optional<int> ChooseColor(int bbggrr) override;
  std::optional<store::GridFont> ChooseFont(const store::GridFont& font) override;
  // Answers from the font queue; the preset and the size limits are kept for the test.
  std::optional<store::GridFont> ChooseReportFont(const store::GridFont& font, int min_size,
                                                  int max_size) override;
  void Beep() override { ++beeps_; }
  void BeginWait() override { ++wait_depth_; }
  void EndWait() override;

 private:
  std::optional<QString> NextFileName(const QString& title);
  // The front of `queue`, or `none` (and a failed test) when it is empty.
  template <typename T>
  static T Next(std::deque<T>& queue, T none, const QString& what) {
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << what.toStdString();
      return none;
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }

  std::deque<bool> answers_;
  std::deque<store::Answer> choices_;
  std::deque<std::optional<QString>> file_names_;
  std::deque<std::optional<store::PrintChoice>> printers_;
  std::deque<std::optional<int>> colors_;
  std::deque<std::optional<store::GridFont>> fonts_;
  std::vector<Shown> shown_;
  std::vector<FileDialog> file_dialogs_;
  std::vector<FontDialog> report_font_dialogs_;
  int beeps_ = 0;
  int wait_depth_ = 0;
};

std::ostream& operator<<(std::ostream& os, const ScriptedDialogs::Shown& shown);
std::ostream& operator<<(std::ostream& os, const ScriptedDialogs::FileDialog& dialog);

}  // namespace testing_support
