#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one application object for the whole run. Listing the tests at build
// time has no display, and no test shows a window to a person.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
