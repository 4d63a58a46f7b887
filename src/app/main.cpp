// Program start: reads the command line, makes the main window, opens the last database and
// runs until the main window closes.
#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ErrorDisplay.h"
#include "app/QtDialogs.h"
#include "app/TMain.h"

int main(int argc, char* argv[]) {
  app::Application application(argc, argv);
  app::Application::setApplicationName(QStringLiteral("Quillbury Coins 97"));
  app::Application::setApplicationVersion(QStringLiteral(QUILL_VERSION));
  app::Application::setDesktopFileName(QStringLiteral("quillbury"));

  const app::StartOptions options = app::ParseCommandLine(app::Application::arguments());
  if (options.exit_now) {
    std::fputs(options.output.toLocal8Bit().constData(), options.failed ? stderr : stdout);
    return options.failed ? 2 : 0;
  }

  app::QtDialogs dialogs;
  application.SetErrorHandler(
      [&dialogs](const std::exception_ptr& error) { app::ShowUncaughtError(dialogs, error); });

  app::TMain window(options.data_folder, options.browse_mode, dialogs);
  if (!window.Start()) return 1;
  window.show();
  return app::Application::exec();
}
