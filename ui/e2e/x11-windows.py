"""What a window manager and a user's keyboard would do, for tests under Xvfb.

Xvfb runs without a window manager, so nothing else sends a window its close
request or moves the keyboard focus to a message box. Run with the system
Python (/usr/bin/python3), which has Debian's python3-xlib.

  x11-windows.py list            mapped top-level windows as JSON
                                 [{id, title, pid, transientFor}]
  x11-windows.py close ID        WM_DELETE_WINDOW, as a title bar's close button sends
  x11-windows.py key ID KEYSYM   focuses the window, then presses and releases a key
"""
import json
import sys

from Xlib import X, XK, display as xdisplay, protocol
from Xlib.ext import xtest


def title(dpy, window):
    # Qt puts the UTF-8 title in _NET_WM_NAME; WM_NAME may not carry Chinese text.
    value = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), dpy.intern_atom("UTF8_STRING"))
    if value is not None:
        raw = value.value
        return raw.decode("utf-8", "replace") if isinstance(raw, bytes) else str(raw)
    name = window.get_wm_name()
    return name if isinstance(name, str) else ""


def list_windows(dpy):
    found = []
    for window in dpy.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            pid = window.get_full_property(dpy.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
            # Dialogs name the window they belong to; a main window names none.
            owner = window.get_full_property(dpy.intern_atom("WM_TRANSIENT_FOR"), X.AnyPropertyType)
            found.append(
                {
                    "id": window.id,
                    "title": title(dpy, window),
                    "pid": int(pid.value[0]) if pid else None,
                    "transientFor": int(owner.value[0]) if owner else None,
                }
            )
        except Exception:  # the window went away while we looked at it
            continue
    return found


def close(dpy, window_id):
    window = dpy.create_resource_object("window", window_id)
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
    )
    # An empty event mask delivers the message to the client that owns the window.
    window.send_event(event, event_mask=0)
    dpy.sync()


def key(dpy, window_id, keysym_name):
    window = dpy.create_resource_object("window", window_id)
    keysym = XK.string_to_keysym(keysym_name)
    keycode = dpy.keysym_to_keycode(keysym)
    if not keycode:
        raise SystemExit(f"no key for {keysym_name}")
    # Real key events go to the focused window; without a window manager we
    # give the focus ourselves, as clicking the box would.
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    dpy.sync()
    xtest.fake_input(dpy, X.KeyPress, keycode)
    xtest.fake_input(dpy, X.KeyRelease, keycode)
    dpy.sync()


def main(argv):
    dpy = xdisplay.Display()
    command = argv[1] if len(argv) > 1 else ""
    if command == "list":
        print(json.dumps(list_windows(dpy), ensure_ascii=False))
    elif command == "close" and len(argv) == 3:
        close(dpy, int(argv[2]))
    elif command == "key" and len(argv) == 4:
        key(dpy, int(argv[2]), argv[3])
    else:
        raise SystemExit(__doc__)
    dpy.close()


if __name__ == "__main__":
    main(sys.argv)
