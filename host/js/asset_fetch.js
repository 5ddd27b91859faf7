// fetch() for the page's own files. The web engine of Qt 6.4 refuses the
// Fetch API on custom schemes (XMLHttpRequest works), yet the page loads
// engine.wasm and other files with fetch(). GET requests for the asset origin
// therefore go through XMLHttpRequest and come back as a Response; a file
// that does not exist answers 404. Everything else is the browser's fetch.
(function () {
  'use strict';
  if (location.hostname !== '__QUILLEX_ASSET_HOST__' || typeof window.fetch !== 'function') return;
  var browserFetch = window.fetch;

  function assetAddress(input) {
    try {
      var address = input instanceof Request ? input.url : String(input);
      var url = new URL(address, document.baseURI);
      // Compared by scheme and host: a blob: address reports its creator's
      // origin too, and the browser's fetch handles those itself.
      return url.protocol === location.protocol && url.host === location.host ? url : null;
    } catch (error) {
      return null;
    }
  }

  function abortError() {
    return new DOMException('The operation was aborted.', 'AbortError');
  }

  function assetFetch(input, init) {
    var url = assetAddress(input);
    var method = String((init && init.method) || (input instanceof Request ? input.method : 'GET')).toUpperCase();
    if (!url || (method !== 'GET' && method !== 'HEAD')) return browserFetch.apply(this, arguments);
    var signal = (init && init.signal) || (input instanceof Request ? input.signal : null);

    return new Promise(function (resolve, reject) {
      if (signal && signal.aborted) return reject(abortError());
      var request = new XMLHttpRequest();
      request.open(method, url.href);
      request.responseType = 'blob';
      request.onload = function () {
        var status = request.status || 200;
        var type = request.getResponseHeader('Content-Type') || '';
        resolve(new Response(method === 'HEAD' ? null : request.response, {
          status: status,
          headers: type ? { 'Content-Type': type } : {},
        }));
      };
      // The host answers only "not found" for its own origin.
      request.onerror = function () {
        resolve(new Response('', { status: 404, statusText: 'Not Found' }));
      };
      request.onabort = function () {
        reject(abortError());
      };
      if (signal) signal.addEventListener('abort', function () { request.abort(); });
      request.send();
    });
  }

  window.fetch = assetFetch;
})();
