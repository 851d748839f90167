#include <gtest/gtest.h>

#include <QCoreApplication>

// The credential store's jobs and time-outs run on the event loop, which needs
// an application object.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
