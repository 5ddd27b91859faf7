/*
 * Decides where the web-view keeps its data and builds the profile over it: dataFolder picks the
 * folder, and createProfile creates it, points the profile's storage and cache paths into it and
 * sets the page's settings.
 */
#include "profile_setup.hpp"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <stdexcept>

#include "asset_origin.hpp"

namespace quillex::host {

QString dataFolder() {
  const QString override = qEnvironmentVariable("QUILLEX_PROFILE_DIR");
  // A relative override is made absolute against the current working folder.
  if (!override.isEmpty()) return QDir(override).absolutePath();
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QLatin1String(kIdentifier));
}

QWebEngineProfile* createProfile(QObject* parent) {
  const QString folder = dataFolder();
  // mkpath also creates the data folder itself, and it succeeds when both folders already exist.
  if (!QDir().mkpath(folder + QStringLiteral("/profile"))) {
    throw std::runtime_error("cannot create the data folder " + folder.toStdString());
  }
  // The parent owns the returned profile.
  auto* profile = new QWebEngineProfile(QStringLiteral("quillex"), parent);
  profile->setPersistentStoragePath(folder + QStringLiteral("/profile"));
  profile->setCachePath(folder + QStringLiteral("/cache"));
  // The page's files come from the executable; a disk cache of them would
  // only cost writes.
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);

  QWebEngineSettings* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  // Media may start playing without the user clicking or pressing a key first.
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The focus mode asks for fullscreen; the window follows (WindowFullScreen).
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  return profile;
}

}  // namespace quillex::host
