"""A StatusNotifier watcher and host on a test's session bus, as a desktop panel would run
one: programs register their tray items with it, and a test reads an item's properties and
menu and clicks it the way a panel does, over D-Bus."""

from __future__ import annotations

import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .procs import HarnessError, wait_until  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"

_WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

_BUS_FLAGS = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION


def _connect(address: str) -> Gio.DBusConnection:
    return Gio.DBusConnection.new_for_address_sync(address, _BUS_FLAGS, None, None)


class TrayItem:
    """One registered item, read and clicked like a panel does."""

    def __init__(self, bus: Gio.DBusConnection, name: str, path: str) -> None:
        self.bus = bus
        self.name = name
        self.path = path

    def _call(self, path: str, interface: str, method: str, args: GLib.Variant | None, reply: str | None):
        return self.bus.call_sync(
            self.name, path, interface, method, args,
            GLib.VariantType.new(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None,
        ).unpack()

    def properties(self) -> dict:
        (props,) = self._call(self.path, "org.freedesktop.DBus.Properties", "GetAll",
                              GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
        return props

    def status(self) -> str:
        return self.properties()["Status"]

    def wait_for_status(self, status: str, timeout: float = 10) -> None:
        wait_until(lambda: self.status() == status, timeout, f"tray item status {status!r}")

    def menu(self) -> list[dict]:
        """The menu's entries: {"id", "label", "type", "visible", "enabled", "children"}."""
        menu_path = self.properties()["Menu"]
        _revision, layout = self._call(menu_path, MENU_INTERFACE, "GetLayout",
                                       GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")

        def entry(node) -> dict:
            ident, props, children = node
            return {
                "id": ident,
                "label": props.get("label", ""),
                "type": props.get("type", "standard"),
                "visible": props.get("visible", True),
                "enabled": props.get("enabled", True),
                "children": [entry(c) for c in children],
            }

        return entry(layout)["children"]

    def visible_entries(self) -> list[str]:
        """What a panel shows: labels, "---" for separators."""
        return ["---" if e["type"] == "separator" else e["label"] for e in self.menu() if e["visible"]]

    def click(self, label: str) -> None:
        """Clicks the visible entry with that label, as a panel sends it."""
        found = [e for e in self.menu() if e["visible"] and e["label"] == label]
        if not found:
            raise HarnessError(f"no visible tray menu entry {label!r}: {self.visible_entries()}")
        menu_path = self.properties()["Menu"]
        self._call(menu_path, MENU_INTERFACE, "Event",
                   GLib.Variant("(isvu)", (found[0]["id"], "clicked", GLib.Variant("i", 0), int(time.time()))), None)

    def secondary_activate(self) -> None:
        self._call(self.path, ITEM_INTERFACE, "SecondaryActivate", GLib.Variant("(ii)", (0, 0)), None)


class StatusNotifierWatcher:
    """Owns the watcher name on the bus at `address` and answers that a host is registered."""

    def __init__(self, address: str) -> None:
        self.address = address
        self._items: list[tuple[str, str]] = []  # (bus name, object path)
        self._lock = threading.Lock()
        self._ready = threading.Event()
        self._error: BaseException | None = None
        self._loop: GLib.MainLoop | None = None
        self._context: GLib.MainContext | None = None
        self._thread: threading.Thread | None = None
        self._client: Gio.DBusConnection | None = None

    def start(self) -> "StatusNotifierWatcher":
        self._thread = threading.Thread(target=self._serve, name="status-notifier-watcher", daemon=True)
        self._thread.start()
        if not self._ready.wait(10):
            raise HarnessError("the StatusNotifier watcher did not start")
        if self._error:
            raise HarnessError(f"the StatusNotifier watcher failed: {self._error}")
        self._client = _connect(self.address)
        return self

    def _serve(self) -> None:
        try:
            self._context = GLib.MainContext.new()
            self._context.push_thread_default()
            bus = _connect(self.address)
            info = Gio.DBusNodeInfo.new_for_xml(_WATCHER_XML).interfaces[0]
            bus.register_object(WATCHER_PATH, info, self._on_call, self._on_property, None)
            (owned,) = bus.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                GLib.Variant("(su)", (WATCHER_NAME, 4)), GLib.VariantType.new("(u)"),
                Gio.DBusCallFlags.NONE, 5000, None,
            ).unpack()
            if owned != 1:
                raise HarnessError(f"could not own {WATCHER_NAME} (answer {owned})")
            bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierHostRegistered", None)
            self._bus = bus
            self._loop = GLib.MainLoop.new(self._context, False)
        except BaseException as error:  # handed to start()
            self._error = error
            self._ready.set()
            return
        self._ready.set()
        self._loop.run()
        bus.close_sync(None)

    def _on_call(self, bus, sender, path, interface, method, params, invocation) -> None:
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item names either its object path (on the caller's own name) or a bus name.
            name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            with self._lock:
                if (name, item_path) not in self._items:
                    self._items.append((name, item_path))
            invocation.return_value(None)
            bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                            GLib.Variant("(s)", (name + item_path,)))
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _on_property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            with self._lock:
                return GLib.Variant("as", [n + p for n, p in self._items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def items(self) -> list[TrayItem]:
        with self._lock:
            known = list(self._items)
        return [TrayItem(self._client, n, p) for n, p in known]

    def wait_for_item(self, timeout: float = 15) -> TrayItem:
        found = wait_until(lambda: self.items(), timeout, "a tray item to register with the watcher")
        return found[0]

    def stop(self) -> None:
        if self._loop and self._context:
            self._context.invoke_full(GLib.PRIORITY_DEFAULT, lambda: (self._loop.quit(), False)[1])
        if self._thread:
            self._thread.join(5)
        if self._client:
            self._client.close_sync(None)
            self._client = None
