/*
 * Implements the scripted Dialogs: each prompt is logged into shown_, file_dialogs_ or
 * report_font_dialogs_ and answered from the front of its queue, with Next and NextFileName
 * failing the test and giving a No or Cancel value when that queue is empty. BeginWait and EndWait
 * keep a depth counter, and each message or question records whether the depth was above zero when
 * it appeared. ExpectAllUsed and the destructor check at the end that the script was used up and
 * every wait ended.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

// Writes the text in double quotes for GoogleTest's failure messages.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace testing_support {

using namespace Qt::Literals::StringLiterals;

// Checked at destruction, so an unbalanced BeginWait fails the test that owns this object.
ScriptedDialogs::~ScriptedDialogs() { EXPECT_EQ(wait_depth_, 0) << "a BeginWait was never ended"; }

void ScriptedDialogs::ExpectAllUsed() const {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued answers were not asked for";
  EXPECT_TRUE(choices_.empty()) << choices_.size() << " queued choices were not asked for";
  // The printer, colour and font queues share one check and one message.
  EXPECT_TRUE(printers_.empty() && colors_.empty() && fonts_.empty())
      << "a queued print, colour or font choice was not asked for";
  EXPECT_TRUE(file_names_.empty()) << file_names_.size() << " queued file names were not asked for";
}

std::vector<std::pair<QString, QString>> ScriptedDialogs::Texts() const {
  std::vector<std::pair<QString, QString>> texts;
  for (const Shown& s : shown_) texts.emplace_back(s.caption, s.text);
  return texts;
}

void ScriptedDialogs::ClearShown() {
  // The queues, report_font_dialogs_ and beeps_ are left as they are.
  shown_.clear();
  file_dialogs_.clear();
}

void ScriptedDialogs::ShowMessage(const QString& caption, const QString& text,
                                  store::MessageIcon icon) {
  shown_.push_back({Kind::kMessage, caption, text, icon, wait_depth_ > 0});
}

bool ScriptedDialogs::Ask(const QString& caption, const QString& text) {
  // Recorded before the queue is consulted, so an unexpected question still shows in shown().
  shown_.push_back(
      {Kind::kQuestion, caption, text, store::MessageIcon::kQuestion, wait_depth_ > 0});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question \"" << text.toStdString() << "\"";
    return false;
  }
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

store::Answer ScriptedDialogs::AskYesNoCancel(const QString& caption, const QString& text) {
  shown_.push_back(
      {Kind::kQuestion, caption, text, store::MessageIcon::kQuestion, wait_depth_ > 0});
  // An empty queue answers kCancel; the question is logged in shown_ either way.
  return Next(choices_, store::Answer::kCancel, text);
}

std::optional<store::PrintChoice> ScriptedDialogs::ChoosePrinter() {
  // Print, colour and font choices are not logged in shown_.
  return Next(printers_, std::optional<store::PrintChoice>(), u"print dialog"_s);
}

std::optional<int> ScriptedDialogs::ChooseColor(int /*bbggrr*/) {
  return Next(colors_, std::optional<int>(), u"colour dialog"_s);
}

std::optional<store::GridFont> ScriptedDialogs::ChooseFont(const store::GridFont& /*font*/) {
  return Next(fonts_, std::optional<store::GridFont>(), u"font dialog"_s);
}

std::optional<store::GridFont> ScriptedDialogs::ChooseReportFont(const store::GridFont& font,
                                                                int min_size, int max_size) {
  report_font_dialogs_.push_back({font, min_size, max_size});
  // Shares fonts_ with ChooseFont, so queued fonts serve both dialogs in call order.
  return Next(fonts_, std::optional<store::GridFont>(), u"report font dialog"_s);
}

std::optional<QString> ScriptedDialogs::OpenFileName(const QString& title, const QString& folder,
                                                     const QString& filter,
                                                     const QString& default_ext) {
  // Open dialogs record prompt_overwrite as false.
  file_dialogs_.push_back({false, title, folder, filter, default_ext, false});
  return NextFileName(title);
}

std::optional<QString> ScriptedDialogs::SaveFileName(const QString& title, const QString& folder,
                                                     const QString& filter,
                                                     const QString& default_ext,
                                                     bool prompt_overwrite) {
  file_dialogs_.push_back({true, title, folder, filter, default_ext, prompt_overwrite});
  return NextFileName(title);
}

std::optional<QString> ScriptedDialogs::NextFileName(const QString& title) {
  // A queued nullopt is a Cancel the test asked for; only an empty queue fails the test, though
  // both return nullopt.
  if (file_names_.empty()) {
    ADD_FAILURE() << "unexpected file dialog \"" << title.toStdString() << "\"";
    return std::nullopt;
  }
  std::optional<QString> path = std::move(file_names_.front());
  file_names_.pop_front();
  return path;
}

void ScriptedDialogs::EndWait() {
  EXPECT_GT(wait_depth_, 0) << "EndWait without BeginWait";
  // The guard keeps the depth from going below zero after the failed expectation.
  if (wait_depth_ > 0) --wait_depth_;
}

std::ostream& operator<<(std::ostream& os, const ScriptedDialogs::Shown& shown) {
  // Example: a question captioned Save with text Keep? under the wait cursor prints as question
  // [Save] "Keep?" (under the wait cursor).
  return os << (shown.kind == ScriptedDialogs::Kind::kQuestion ? "question " : "message ") << '['
            << shown.caption.toStdString() << "] \"" << shown.text.toStdString() << '"'
            << (shown.under_wait ? " (under the wait cursor)" : "");
}

std::ostream& operator<<(std::ostream& os, const ScriptedDialogs::FileDialog& dialog) {
  return os << (dialog.save ? "save dialog [" : "open dialog [") << dialog.title.toStdString()
            << "] in \"" << dialog.folder.toStdString() << "\", " << dialog.filter.toStdString()
            << ", ." << dialog.default_ext.toStdString()
            << (dialog.prompt_overwrite ? ", asks before replacing" : "");
}

}  // namespace testing_support
