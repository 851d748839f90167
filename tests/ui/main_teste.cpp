#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "site/enderecos.h"
#include "tools/comum/tela_offscreen.h"

int main(int argc, char** argv) {
  // Windows on the offscreen platform; no session bus, so a window built without
  // the fixture's credential store keeps the key in the user-only file inside
  // each test's private folder.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/darevuze-tests");
  // The fixtures point the default site and the weather service at loopback.
  darevuze::site::aceitar_enderecos_do_ambiente();
  // Every window test points APPDATA at a folder of its own; this one catches a
  // window built outside those fixtures, so that no configuration, resume file
  // or logbook of a run ever lands in the developer's own folders.
  QTemporaryDir appdata;
  if (!appdata.isValid()) return 1;
  qputenv("APPDATA", appdata.path().toLocal8Bit());
  // The offscreen screen of a desktop at 100 % (Qt's own is 800 x 800, smaller
  // than the window, which would fit itself into it).
  namespace f = darevuze::ferramentas;
  const f::ConfigTela tela{f::TelaOffscreen{}};
  const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen";
  f::ArgumentosQt args(argc, argv, offscreen ? &tela : nullptr);
  QApplication app(args.argc(), args.argv());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
