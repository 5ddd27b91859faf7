// The page's way to the host. Runs inside the same function scope as Qt's
// qwebchannel.js (which defines QWebChannel), before any script of the page.
//
// Only the board's own code may reach the host; a frame inside the page
// (same origin or not) must not. So nothing that can send to the host stays
// readable on the window:
// - Qt's transport (qt.webChannelTransport) is taken into this scope the
//   moment Qt installs it. What stays at window.qt is a stand-in that only
//   passes the host's messages on (Qt looks them up there by name).
// - The host object is offered once as window.__quillexHost; the page's
//   bridge module takes it (and deletes it) when it loads, and whatever is
//   still there when the document has been parsed is withdrawn.
// Calls made before the channel is connected wait in a queue.
'use strict';

var pending = new Map(); // call id → { resolve, reject }
var queued = []; // calls waiting for the channel
var listeners = new Map(); // event name → handlers
var bridge = null;
var transport = null;
// Ids are unique per document: a reply meant for a document that has since
// reloaded can never settle a call of the new one.
var idPrefix = Math.random().toString(36).slice(2) + ':';
var nextId = 0;

function send(call) {
  try {
    bridge.call(call);
  } catch (error) {
    settle({ id: call.id, ok: false, error: 'the call could not be sent: ' + String(error && error.message || error) });
  }
}

function settle(reply) {
  var waiting = pending.get(reply && reply.id);
  if (!waiting) return;
  pending.delete(reply.id);
  if (reply.ok) waiting.resolve(reply.value);
  else waiting.reject(new Error(String(reply.error)));
}

function dispatch(name, payload) {
  var handlers = listeners.get(name);
  if (!handlers) return;
  handlers.slice().forEach(function (handler) {
    try {
      handler(payload);
    } catch (error) {
      console.error('Host event handler failed', name, error);
    }
  });
}

function invoke(operation, args) {
  return new Promise(function (resolve, reject) {
    var id = idPrefix + ++nextId;
    pending.set(id, { resolve: resolve, reject: reject });
    var call = { id: id, operation: String(operation), args: args === undefined ? {} : args };
    if (bridge) send(call);
    else queued.push(call);
  });
}

function on(name, handler) {
  if (typeof handler !== 'function') throw new TypeError('handler must be a function');
  var handlers = listeners.get(name) || [];
  handlers.push(handler);
  listeners.set(name, handlers);
  return function off() {
    var index = handlers.indexOf(handler);
    if (index >= 0) handlers.splice(index, 1);
  };
}

function connect(installed) {
  // The first transport is Qt's own: it is installed when the document's
  // window appears, long before any frame of the page exists.
  if (transport || typeof installed !== 'object' || !installed) return;
  transport = installed;
  new QWebChannel(transport, function (channel) {
    bridge = channel.objects.quillexBridge;
    bridge.replied.connect(settle);
    bridge.hostEvent.connect(dispatch);
    queued.splice(0).forEach(send);
  });
}

// Qt delivers the host's messages by calling
// window.qt.webChannelTransport.onmessage, and installs the transport by
// assigning window.qt.webChannelTransport. The stand-in takes the assignment
// and answers reads with an object that can only deliver.
var delivery = Object.freeze({
  onmessage: function (message) {
    if (transport && typeof transport.onmessage === 'function') transport.onmessage(message);
  },
});
var standIn = Object.create(null);
Object.defineProperty(standIn, 'webChannelTransport', {
  get: function () {
    return delivery;
  },
  set: connect,
});
Object.freeze(standIn);
var early = typeof qt === 'object' && qt ? qt.webChannelTransport : undefined;
Object.defineProperty(window, 'qt', { value: standIn, enumerable: false, configurable: false, writable: false });
connect(early);

// Branded so that the test tools can tell it apart over the DevTools protocol.
var host = Object.freeze(Object.defineProperty({ invoke: invoke, on: on }, Symbol.toStringTag, { value: 'QuillexHost' }));
Object.defineProperty(window, '__quillexHost', { value: host, enumerable: false, configurable: true, writable: false });
document.addEventListener('DOMContentLoaded', function () {
  delete window.__quillexHost;
}, { once: true });
