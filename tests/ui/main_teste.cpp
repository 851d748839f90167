#include <gtest/gtest.h>

#include <QApplication>

#include "site/enderecos.h"

int main(int argc, char** argv) {
  // Windows on the offscreen platform; no session bus, so a window built without
  // the fixture's credential store keeps the key in the user-only file inside
  // each test's private folder.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/darevuze-tests");
  // The fixtures point the default site and the weather service at loopback.
  darevuze::site::aceitar_enderecos_do_ambiente();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
