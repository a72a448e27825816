#!/usr/bin/python3
# A small window at the top-left corner of the screen that offers a file as
# text/uri-list when dragged, like a file manager does. Used to drop a real
# file onto the app through the X drag-and-drop protocol.
#   drag_source.py FILE
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

uri = "file://" + sys.argv[1]
window = Gtk.Window(title="kovatune-drag-source")
window.set_decorated(False)
window.move(0, 0)
window.set_default_size(120, 120)
window.set_keep_above(True)
box = Gtk.Button(label="file")
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
box.drag_source_add_uri_targets()
box.drag_source_add_text_targets()


def on_get(_widget, _context, data, info, _time):
    if data.get_target().name() == "text/uri-list":
        data.set_uris([uri])
    else:
        data.set_text(uri, -1)


def on_end(_widget, _context):
    print("drag-end", flush=True)


def on_press(*_):
    print("pressed", flush=True)
    return False  # the button still gets the press: the drag starts from it


box.connect("button-press-event", on_press)
box.connect("drag-begin", lambda *_: print("drag-begin", flush=True))
box.connect("drag-data-get", on_get)
box.connect("drag-end", on_end)
window.connect("destroy", Gtk.main_quit)
# Ready once the X server shows it: a press before that would miss it.
window.connect("map-event", lambda *_: print("ready", flush=True))
window.show_all()
Gtk.main()
