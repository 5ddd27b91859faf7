"""What a window manager and a user's keyboard would do, for tests under Xvfb.

Xvfb runs without a window manager, so nothing else sends a window its close
request or moves the keyboard focus to a message box. Run with the system
Python (/usr/bin/python3), which has Debian's python3-xlib.

  x11-windows.py list            mapped top-level windows as JSON
                                 [{id, title, pid, transientFor}]
  x11-windows.py close ID        WM_DELETE_WINDOW, as a title bar's close button sends
  x11-windows.py key ID KEYSYM   focuses the window, then presses and releases a key
  x11-windows.py geometry ID     where the window is on the screen and its window
                                 manager states as JSON {x, y, width, height,
                                 screenWidth, screenHeight, states}
  x11-windows.py maximize ID     asks the window manager to maximize the window,
                                 as a title bar's maximize button does
  x11-windows.py wm              the running window manager's name, empty without one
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


def client_windows(dpy):
    # A window manager lists the programs' windows; the root's children are
    # then its frames. Without one the programs' windows are the children.
    root = dpy.screen().root
    managed = root.get_full_property(dpy.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
    if managed is not None:
        return [dpy.create_resource_object("window", int(id)) for id in managed.value]
    return root.query_tree().children


def list_windows(dpy):
    found = []
    for window in client_windows(dpy):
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


# Characters that are not their own keysym name.
KEYSYM_NAMES = {"/": "slash", "-": "minus", "_": "underscore", ".": "period", " ": "space", ":": "colon", "\\": "backslash"}


def type_text(dpy, window_id, text):
    window = dpy.create_resource_object("window", window_id)
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    dpy.sync()
    shift = dpy.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
    for char in text:
        keysym = XK.string_to_keysym(KEYSYM_NAMES.get(char, char))
        keycode = dpy.keysym_to_keycode(keysym)
        if not keycode:
            raise SystemExit(f"no key for {char!r}")
        # A keysym on the key's second level needs Shift held.
        shifted = dpy.keycode_to_keysym(keycode, 0) != keysym
        if shifted:
            xtest.fake_input(dpy, X.KeyPress, shift)
        xtest.fake_input(dpy, X.KeyPress, keycode)
        xtest.fake_input(dpy, X.KeyRelease, keycode)
        if shifted:
            xtest.fake_input(dpy, X.KeyRelease, shift)
        dpy.sync()


def geometry(dpy, window_id):
    window = dpy.create_resource_object("window", window_id)
    screen = dpy.screen()
    size = window.get_geometry()
    # Inside a window manager's frame the window's own position is relative
    # to the frame; the root's coordinates are what the user sees.
    origin = screen.root.translate_coords(window, 0, 0)
    prefix = "_NET_WM_STATE_"
    value = window.get_full_property(dpy.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
    names = [dpy.get_atom_name(int(atom)) for atom in value.value] if value is not None else []
    return {
        "x": origin.x,
        "y": origin.y,
        "width": size.width,
        "height": size.height,
        "screenWidth": screen.width_in_pixels,
        "screenHeight": screen.height_in_pixels,
        "states": sorted(name[len(prefix):] for name in names if name.startswith(prefix)),
    }


def maximize(dpy, window_id):
    window = dpy.create_resource_object("window", window_id)
    root = dpy.screen().root
    add, from_application = 1, 1
    vertical = dpy.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT")
    horizontal = dpy.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")
    event = protocol.event.ClientMessage(
        window=window,
        client_type=dpy.intern_atom("_NET_WM_STATE"),
        data=(32, [add, vertical, horizontal, from_application, 0]),
    )
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    dpy.sync()


def window_manager(dpy):
    root = dpy.screen().root
    check = root.get_full_property(dpy.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
    if check is None:
        return ""
    return title(dpy, dpy.create_resource_object("window", int(check.value[0])))


def main(argv):
    dpy = xdisplay.Display()
    command = argv[1] if len(argv) > 1 else ""
    if command == "list":
        print(json.dumps(list_windows(dpy), ensure_ascii=False))
    elif command == "close" and len(argv) == 3:
        close(dpy, int(argv[2]))
    elif command == "key" and len(argv) == 4:
        key(dpy, int(argv[2]), argv[3])
    elif command == "type" and len(argv) == 4:
        type_text(dpy, int(argv[2]), argv[3])
    elif command == "geometry" and len(argv) == 3:
        print(json.dumps(geometry(dpy, int(argv[2]))))
    elif command == "maximize" and len(argv) == 3:
        maximize(dpy, int(argv[2]))
    elif command == "wm" and len(argv) == 2:
        print(window_manager(dpy))
    else:
        raise SystemExit(__doc__)
    dpy.close()


if __name__ == "__main__":
    main(sys.argv)
