#!/usr/bin/env python3
"""Drops files onto an X11 window the way a file manager does: the XDND protocol (version 5)
with a "text/uri-list" of file URIs, from a window of its own that owns the XdndSelection.
Usage: drop_x11_file.py WINDOW_ID X Y FILE...   (decimal window id as xdotool prints it; X, Y
are root-window coordinates inside the target). Exits 0 once the target has asked for the
list and said it is finished, 1 when it refused the drop or did not answer within 20 s."""
import ctypes
import ctypes.util
import sys
import time
import urllib.parse

from close_x11_window import ClientMessage  # the same event, beside this script

CLIENT_MESSAGE = 33
SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
CURRENT_TIME = 0


class SelectionRequest(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("owner", ctypes.c_ulong),
        ("requestor", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("target", ctypes.c_ulong),
        ("property", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class Selection(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("requestor", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("target", ctypes.c_ulong),
        ("property", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class Event(ctypes.Union):
    _fields_ = [
        ("type", ctypes.c_int),
        ("client", ClientMessage),
        ("request", SelectionRequest),
        ("selection", Selection),
        ("pad", ctypes.c_long * 24),
    ]


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [
        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_ulong]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def main():
    target, x, y = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    uris = "".join("file://" + urllib.parse.quote(path) + "\r\n" for path in sys.argv[4:])
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("drop_x11_file: cannot open the display", file=sys.stderr)
        return 1

    def atom(name):
        return x11.XInternAtom(display, name.encode(), 0)

    source = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0,
                                     0, 0)
    selection, uri_list = atom("XdndSelection"), atom("text/uri-list")
    x11.XSetSelectionOwner(display, selection, source, CURRENT_TIME)

    def send(message_type, data):
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = target
        event.client.message_type = atom(message_type)
        event.client.format = 32
        for i, value in enumerate(data):
            event.client.data[i] = value
        x11.XSendEvent(display, target, 0, 0, ctypes.byref(event))
        x11.XFlush(display)

    # Version 5, one type given in the message itself.
    send("XdndEnter", [source, 5 << 24, uri_list, 0, 0])
    send("XdndPosition", [source, 0, (x << 16) | y, CURRENT_TIME, atom("XdndActionCopy")])
    dropped = asked = finished = False
    deadline = time.monotonic() + 20
    event = Event()
    while not finished and time.monotonic() < deadline:
        if not x11.XPending(display):
            time.sleep(0.01)
            continue
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type == CLIENT_MESSAGE:
            name = event.client.message_type
            if name == atom("XdndStatus") and not dropped:
                if not event.client.data[1] & 1:
                    print("drop_x11_file: the window refused the drop", file=sys.stderr)
                    return 1
                send("XdndDrop", [source, 0, CURRENT_TIME, 0, 0])
                dropped = True
            elif name == atom("XdndFinished"):
                finished = True
        elif event.type == SELECTION_REQUEST:
            request = event.request
            data = uris.encode()
            x11.XChangeProperty(display, request.requestor, request.property, uri_list, 8, 0,
                                data, len(data))
            reply = Event()
            reply.selection.type = SELECTION_NOTIFY
            reply.selection.requestor = request.requestor
            reply.selection.selection = request.selection
            reply.selection.target = request.target
            reply.selection.property = request.property
            reply.selection.time = request.time
            x11.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
            x11.XFlush(display)
            asked = True
    x11.XDestroyWindow(display, source)
    x11.XCloseDisplay(display)
    if not (asked and finished):
        print("drop_x11_file: the window did not take the drop", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
