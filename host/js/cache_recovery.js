// Desktop cache recovery. Earlier versions of the board could leave a service
// worker or caches behind in the profile; they would serve stale files. The
// first load of each web-view session removes them and reloads once; the
// session marker keeps later loads (and the reload itself) from repeating it.
(function () {
  'use strict';
  var MARKER = 'quillex-desktop-cache-recovery-2.0.17';
  if (location.hostname !== '__QUILLEX_ASSET_HOST__') return;
  try {
    if (sessionStorage.getItem(MARKER) !== null) return;
  } catch (error) {
    return; // without a session store the marker could never stick: no reload loop
  }

  // This document is replaced by the reload below: stop loading it, so the
  // board's scripts do not start (open the store, load the engine) only to be
  // torn down a moment later.
  try {
    window.stop();
  } catch (error) {
    // keep loading; the reload still follows
  }

  function ignoreFailure(run) {
    try {
      return Promise.resolve(run()).catch(function () {});
    } catch (error) {
      return Promise.resolve();
    }
  }

  var unregisterWorkers = ignoreFailure(function () {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker) return;
    return navigator.serviceWorker.getRegistrations().then(function (registrations) {
      return Promise.all(registrations.map(function (registration) {
        return ignoreFailure(function () { return registration.unregister(); });
      }));
    });
  });

  var deleteCaches = ignoreFailure(function () {
    if (typeof caches === 'undefined') return;
    return caches.keys().then(function (names) {
      return Promise.all(names.filter(function (name) {
        return name.indexOf('quillex-') === 0 || name.indexOf('whiteboard-') === 0;
      }).map(function (name) {
        return ignoreFailure(function () { return caches.delete(name); });
      }));
    });
  });

  Promise.all([unregisterWorkers, deleteCaches]).then(function () {
    try {
      sessionStorage.setItem(MARKER, '1');
    } catch (error) {
      return; // the marker did not stick: reloading would repeat forever
    }
    location.reload();
  });
})();
