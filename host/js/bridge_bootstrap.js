// window.__quillexHost: the page's way to the host. Runs inside the same
// function scope as Qt's qwebchannel.js (which defines QWebChannel), before
// any script of the page, so the object exists synchronously from the start.
// Calls made before the channel is connected wait in a queue.
'use strict';

var pending = new Map(); // call id → { resolve, reject }
var queued = []; // calls waiting for the channel
var listeners = new Map(); // event name → handlers
var bridge = null;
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

function connect() {
  var transport = typeof qt === 'object' && qt && qt.webChannelTransport;
  if (!transport) {
    // The transport object arrives with the document; try again shortly.
    setTimeout(connect, 1);
    return;
  }
  new QWebChannel(transport, function (channel) {
    bridge = channel.objects.quillexBridge;
    bridge.replied.connect(settle);
    bridge.hostEvent.connect(dispatch);
    queued.splice(0).forEach(send);
  });
}

Object.defineProperty(window, '__quillexHost', {
  value: Object.freeze({ invoke: invoke, on: on }),
  enumerable: false,
  configurable: false,
  writable: false,
});
connect();
