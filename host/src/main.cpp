// Quillex desktop host: one window whose web-view carries the whole board.
#include <QApplication>
#include <cstdio>
#include <exception>

#include "asset_origin.hpp"
#include "asset_scheme_handler.hpp"
#include "host_runtime.hpp"

int main(int argc, char* argv[]) {
  // Chromium learns its schemes once, before the application object exists.
  quillex::host::registerAssetScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillex"));
  QApplication::setApplicationVersion(QString::fromLatin1(quillex::host::kVersion));

  try {
    quillex::host::HostRuntime runtime;
    runtime.start();
    return QApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed to run Quillex: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "failed to run Quillex\n");
  }
  return 1;
}
