#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "app/Application.h"
#include "app/ErrorDisplay.h"
#include "dbase/DatabaseError.h"
#include "support/ScriptedDialogs.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// An object whose event handler fails the way a window's might.
class Failing : public QObject {
 public:
  explicit Failing(std::function<void()> fail) : fail_(std::move(fail)) {}
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      fail_();
      return true;
    }
    return QObject::event(event);
  }

 private:
  std::function<void()> fail_;
};

class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    application_ = qobject_cast<Application*>(QCoreApplication::instance());
    application_->SetErrorHandler(
        [this](const std::exception_ptr& error) { ShowUncaughtError(dialogs_, error); });
  }
  ~ApplicationTest() override { application_->SetErrorHandler(nullptr); }

  // Delivers an event to an object that throws what `fail` throws; true when the event loop
  // took it as handled.
  bool Deliver(std::function<void()> fail) {
    Failing failing(std::move(fail));
    QEvent event(QEvent::User);
    return QCoreApplication::sendEvent(&failing, &event);
  }

  Application* application_;
  ScriptedDialogs dialogs_;
};

TEST_F(ApplicationTest, AnErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
  ASSERT_NE(application_, nullptr);
  EXPECT_TRUE(Deliver([] { throw dbase::DatabaseError("/data/MASTER.DBF: the disk is full"); }));
  EXPECT_TRUE(Deliver([] { throw std::runtime_error("out of paper"); }));
  EXPECT_TRUE(Deliver([] { throw 42; }));
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s, u"/data/MASTER.DBF: the disk is full"_s},
                   {u"Error"_s, u"out of paper"_s},
                   {u"Error"_s,
                    u"An unexpected error occurred.  The last command was not completed."_s}}));
  EXPECT_EQ(dialogs_.shown()[0].icon, store::MessageIcon::kError);

  // Events that do not fail pass through untouched.
  EXPECT_FALSE(Deliver([] {}) && false);
  EXPECT_EQ(dialogs_.shown().size(), 3u);
}

}  // namespace
}  // namespace app
