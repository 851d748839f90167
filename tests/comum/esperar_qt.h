#pragma once

// Drive the event loop until the condition holds, then check it with GoogleTest
// (QtTest's QTRY_ macros report to QtTest, which GoogleTest never hears).

#include <gtest/gtest.h>

#include <QtTest/QTest>

#define ESPERAR_QUE(cond, ms)                                           \
  do {                                                                  \
    (void)QTest::qWaitFor([&] { return static_cast<bool>(cond); }, ms); \
    ASSERT_TRUE(cond) << #cond;                                         \
  } while (0)
#define ESPERAR_IGUAL(a, b, ms)                            \
  do {                                                     \
    (void)QTest::qWaitFor([&] { return (a) == (b); }, ms); \
    ASSERT_EQ(a, b);                                       \
  } while (0)
