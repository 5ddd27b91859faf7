// Quillex desktop host: one window whose web-view carries the whole board.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>

#include "asset_origin.hpp"
#include "asset_scheme_handler.hpp"
#include "host_runtime.hpp"
#include "translations.hpp"

namespace {

int fail(const std::string& reason) {
  const std::string message = reason.empty() ? "failed to run Quillex" : "failed to run Quillex: " + reason;
  std::fprintf(stderr, "%s\n", message.c_str());
#ifdef Q_OS_WIN
  // A Windows GUI program has no console to print to.
  QMessageBox::critical(nullptr, quillex::host::productName(), QString::fromStdString(message));
#endif
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Chromium learns its schemes once, before the application object exists.
  quillex::host::registerAssetScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillex"));
  QApplication::setApplicationVersion(QString::fromLatin1(quillex::host::kVersion));
  quillex::host::installChineseTranslations(app);
  if (QFileInfo(QStringLiteral(":/ui/icons/icon-512.png")).isFile()) {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ui/icons/icon-512.png")));
  }

  try {
    quillex::host::HostRuntime runtime;
    runtime.start();
    return QApplication::exec();
  } catch (const std::exception& error) {
    return fail(error.what());
  } catch (...) {
    return fail({});
  }
}
