// Program start: reads the command line, makes the main window, opens the last database and
// runs until the main window closes.
#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ErrorDisplay.h"
#include "app/QtDialogs.h"
#include "app/TMain.h"

namespace {

void Print(const app::StartOptions& options) {
  std::fputs(options.output.toLocal8Bit().constData(), options.failed ? stderr : stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  app::Application::setApplicationName(QStringLiteral("Quillbury Coins 97"));
  app::Application::setApplicationVersion(QStringLiteral(QUILL_VERSION));

  // --help and --version answer before the application connects to a display, so they work
  // from a terminal without one. Anything else is read once the application has taken out
  // Qt's own options (-style, -platform and the like).
  QStringList early_arguments;
  for (int i = 0; i < argc; ++i) early_arguments << QString::fromLocal8Bit(argv[i]);
  const app::StartOptions early = app::ParseCommandLine(early_arguments);
  if (early.exit_now && !early.failed) {
    Print(early);
    return 0;
  }

  app::Application application(argc, argv);
  // The menu entry's name (desktop/org.quillbury.Coins97.desktop), which lets the desktop
  // match the windows to it.
  app::Application::setDesktopFileName(QStringLiteral("org.quillbury.Coins97"));

  const app::StartOptions options = app::ParseCommandLine(app::Application::arguments());
  if (options.exit_now) {
    Print(options);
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
