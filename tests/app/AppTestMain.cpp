// The window tests run inside the program's own QApplication, on the X11 platform
// unless the caller chose another: its key bindings are the ones users have.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/Application.h"
#include "app/Resources.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // No test reads or writes the user's own settings.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (the build does, to register them) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  app::Application application(argc, argv);
  app::InitResources();
  return RUN_ALL_TESTS();
}
