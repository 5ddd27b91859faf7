// The manifest tests need a running Qt event loop in the main thread; each
// test spins it until its request has answered.
#include <gtest/gtest.h>

#include <QCoreApplication>

// OpenSSL keeps per-thread error state that threads Qt's network stack ends
// on its own do not always hand back before the process exits; the leak
// checker of the sanitizer build would report it at random. Nothing of ours
// is excused by this: only allocations made inside libcrypto.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
