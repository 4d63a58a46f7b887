// The program's QApplication: every event is delivered inside a guard, so an error that
// escapes a window's event handler reaches the default error display instead of ending the
// program.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace app {

class Application : public QApplication {
  Q_OBJECT

 public:
  using ErrorHandler = std::function<void(const std::exception_ptr&)>;

  // Registers the built-in files and gives every window the program's icon.
  Application(int& argc, char** argv);

  // Who shows an error that escaped an event handler; until one is set such errors are
  // written to the terminal.
  void SetErrorHandler(ErrorHandler handler) { error_handler_ = std::move(handler); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  ErrorHandler error_handler_;
};

}  // namespace app
