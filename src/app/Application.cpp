#include "app/Application.h"

#include <QtDebug>

#include "app/ErrorDisplay.h"
#include "app/Resources.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  InitResources();
  setWindowIcon(ProgramIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (error_handler_) {
      error_handler_(error);
    } else {
      qWarning().noquote() << ErrorText(error);
    }
  }
  // The event counts as handled: it has already done whatever it did before it failed.
  return true;
}

}  // namespace app
