#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Test rig only, never shipped: the eyes of tests/app/window_cases. Reads the
# windows of the running program named on the command line over the
# accessibility bus, as a screen reader does, and prints one line per
# control, fields separated by tabs:
#   top-level-role  top-level-name  role  name  enabled  focused  centre-x  centre-y  value  min  max  text
# Coordinates are the screen's; value/min/max are a progress bar's numbers
# (empty elsewhere); text is an editable field's contents.
# The D-Bus interfaces are spoken directly with a timeout on every call, so a
# window that hangs makes the reading fail (exit 2) instead of coming back
# blank. Exit 1: the program is not on the bus (yet).
#   window_reader.py APP-NAME
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

TIMEOUT_MS = 3000
ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_ENABLED, STATE_FOCUSED, STATE_SHOWING = 8, 12, 25


def call(bus, name, path, interface, method, args=None, reply=None):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()


def prop(bus, name, path, interface, what):
    return call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (interface, what)), "(v)")[0]


def a11y_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, "(s)")[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def has_state(states, bit):
    return bool(states[bit // 32] & (1 << (bit % 32)))


def optional(action):
    try:
        return action()
    except GLib.Error:
        return None


def walk(bus, name, path, top, out):
    role = call(bus, name, path, ACCESSIBLE, "GetRoleName", None, "(s)")[0]
    label = prop(bus, name, path, ACCESSIBLE, "Name")
    states = call(bus, name, path, ACCESSIBLE, "GetState", None, "(au)")[0]
    if not has_state(states, STATE_SHOWING):
        return
    if top is None:
        top = (role, label)
    x, y, w, h = optional(lambda: call(bus, name, path, "org.a11y.atspi.Component", "GetExtents",
                                       GLib.Variant("(u)", (0,)), "((iiii))")[0]) or (0, 0, 0, 0)
    value = minimum = maximum = text = ""
    if role == "progress bar":
        value, minimum, maximum = (
            "%g" % prop(bus, name, path, "org.a11y.atspi.Value", what)
            for what in ("CurrentValue", "MinimumValue", "MaximumValue"))
    if role in ("text", "entry", "password text"):
        text = optional(lambda: call(bus, name, path, "org.a11y.atspi.Text", "GetText",
                                     GLib.Variant("(ii)", (0, -1)), "(s)")[0]) or ""
    fields = [top[0], top[1], role, label, str(int(has_state(states, STATE_ENABLED))),
              str(int(has_state(states, STATE_FOCUSED))), str(x + w // 2), str(y + h // 2),
              value, minimum, maximum, text]
    out.append("\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields))
    for child_name, child_path in call(bus, name, path, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]:
        walk(bus, child_name, child_path, top, out)


def main():
    bus = a11y_bus()
    root = "/org/a11y/atspi/accessible/root"
    out = []
    found = False
    for app_name, app_path in call(bus, "org.a11y.atspi.Registry", root, ACCESSIBLE, "GetChildren",
                                   None, "(a(so))")[0]:
        if optional(lambda: prop(bus, app_name, app_path, ACCESSIBLE, "Name")) != sys.argv[1]:
            continue
        found = True
        for top_name, top_path in call(bus, app_name, app_path, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]:
            walk(bus, top_name, top_path, None, out)
    print("\n".join(out))
    return 0 if found else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except GLib.Error as error:
        print("window_reader: %s" % error.message, file=sys.stderr)
        sys.exit(2)
