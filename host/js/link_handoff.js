// Links meant for a new window (target="_blank") to web, mail and phone
// addresses open in the system's default handler; the board stays put. Other
// links behave as usual.
(function () {
  'use strict';
  var PREFIXES = ['http://', 'https://', 'mailto:', 'tel:'];
  // Taken now, while the bridge still offers it: the page's bridge module
  // takes the offer away once it has loaded.
  var host = window.__quillexHost;
  if (!host) return;

  document.addEventListener('click', function (event) {
    var node = event.target;
    while (node && !(node instanceof HTMLAnchorElement)) node = node.parentNode;
    if (!node || node.target !== '_blank') return;
    var address = node.href;
    var handOff = PREFIXES.some(function (prefix) { return address.indexOf(prefix) === 0; });
    if (!handOff) return;
    event.preventDefault();
    host.invoke('open_address', { path: address }).catch(function (error) {
      console.warn('The link could not be opened', error);
    });
  }, true);
})();
