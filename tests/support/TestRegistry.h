#pragma once

#include <QObject>

#include <functional>

namespace yorb::test {

// Each test class registers itself with YORB_TEST(Class) at the end of its file; the shared
// main runs one class (--class Name, as CTest does) or all of them.
int registerTest(const char* name, std::function<QObject*()> factory);
// A class that runs only when named (--class Name) and is not registered with CTest: a program
// that another test starts, for example one that crashes on purpose.
int registerTestHelper(const char* name, std::function<QObject*()> factory);

} // namespace yorb::test

#define YORB_TEST(Class)                                                                           \
  [[maybe_unused]] static const int yorbTestRegistered_##Class =                                   \
      ::yorb::test::registerTest(#Class, [] { return static_cast<QObject*>(new Class); });

#define YORB_TEST_HELPER(Class)                                                                    \
  [[maybe_unused]] static const int yorbTestHelperRegistered_##Class =                             \
      ::yorb::test::registerTestHelper(#Class, [] { return static_cast<QObject*>(new Class); });
