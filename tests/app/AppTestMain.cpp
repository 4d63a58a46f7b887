// The window tests run inside the program's own QApplication, under the offscreen platform
// unless the caller chose another.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/Application.h"
#include "app/Resources.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No test reads or writes the user's own settings.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ::testing::InitGoogleTest(&argc, argv);
  app::Application application(argc, argv);
  app::InitResources();
  return RUN_ALL_TESTS();
}
