// The web-view's persistent profile: local storage, IndexedDB and caches.
#pragma once

#include <QString>

class QWebEngineProfile;
class QObject;

namespace quillex::host {

// The per-user data folder named by the identifier, for example
// ~/.local/share/cn.quillex.whiteboard or %LOCALAPPDATA%\cn.quillex.whiteboard.
// QUILLEX_PROFILE_DIR replaces it (tests use a fresh folder per run).
QString dataFolder();

// A named, disk-backed profile under the data folder, so boards survive
// restarts and updates. Throws std::runtime_error when the folder cannot be made.
QWebEngineProfile* createProfile(QObject* parent);

}  // namespace quillex::host
