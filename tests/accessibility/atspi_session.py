#!/usr/bin/python3
"""The program on the real accessibility stack, read as a screen reader reads it.

Runs inside kelvaro-xsession (DISPLAY set, the X server started with
-noreset). Each case starts a private session bus, the accessibility bus
launcher (which notes the bus on the root window) and the program, then
checks what pyatspi sees and does.

  atspi_session.py CASE --kelvaro BIN [--fault-demo BIN] [--scale N]
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    """Polls `probe` until it returns something true; fails naming `what`."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = probe()
            if last:
                return last
        except Exception as error:  # the bus may not answer yet
            last = error
        time.sleep(0.1)
    raise Failure("timed out waiting for %s (last: %r)" % (what, last))


class Session:
    """A private session bus and accessibility bus, and the processes on them."""

    def __init__(self, with_session_bus=True, launch=True):
        self.processes = []
        self.env = dict(os.environ)
        for name in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            self.env.pop(name, None)
        self.runtime = tempfile.mkdtemp(prefix="kelvaro-a11y-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env["HOME"] = self.runtime
        if with_session_bus:
            daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
            self.processes.append(daemon)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().decode().strip()
        if launch:
            self.launch()

    def launch(self):
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(launcher)
        wait_for("the accessibility bus on the root window", lambda: root_bus_address())

    def start(self, binary, extra_env=None, stderr=subprocess.DEVNULL):
        env = dict(self.env)
        env.update(extra_env or {})
        process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def root_bus_address():
    out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True).stdout
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def server_geometry(title="Kelvaro"):
    """The window's outer rectangle as the X server has it, root coordinates."""
    out = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True).stdout
    values = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                       ("w", "Width"), ("h", "Height")):
        match = re.search(label + r":\s+(-?\d+)", out)
        if not match:
            return None
        values[key] = int(match.group(1))
    return (values["x"], values["y"], values["w"], values["h"])


def net_wm_state(title="Kelvaro"):
    out = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True).stdout
    match = re.search(r"Window id: (0x[0-9a-f]+)", out)
    if not match:
        return ""
    return subprocess.run(["xprop", "-id", match.group(1), "_NET_WM_STATE", "WM_STATE"],
                          capture_output=True, text=True).stdout


class Reader:
    """pyatspi on the session's buses, imported once they are there."""

    def __init__(self, session):
        os.environ.update({k: v for k, v in session.env.items() if k in ("DBUS_SESSION_BUS_ADDRESS",
                                                                         "XDG_RUNTIME_DIR", "HOME")})
        import pyatspi
        self.pyatspi = pyatspi

    def application(self, timeout=10.0):
        def find():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "Kelvaro":
                    return app
            return None
        return wait_for("Kelvaro on the accessibility bus", find, timeout)

    def states(self, accessible):
        return {self.pyatspi.stateToString(s) for s in accessible.getState().getStates()}

    def extents(self, accessible):
        e = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def children(self, accessible):
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]

    def child_named(self, accessible, name):
        for child in self.children(accessible):
            if child.name == name:
                return child
        return None

    def frame(self, app):
        return wait_for("the main frame", lambda: next(
            (c for c in self.children(app) if c.getRoleName() == "frame"), None))

    def click(self, accessible):
        # The name is read first: after the click the program may be gone.
        name = accessible.name
        action = accessible.queryAction()
        check(action.nActions == 1 and action.getName(0) == "click", "%s has no single click action" % name)
        check(action.doAction(0), "%s did not take its click" % name)


def expect_frame(reader, frame, want_states, scale):
    """The frame and its children as the frame's layout draws them."""
    check(frame.name == "Kelvaro", "frame name %r" % frame.name)
    states = reader.states(frame)
    for state in want_states:
        check(state in states, "frame lacks %s: %s" % (state, sorted(states)))
    geometry = wait_for("the server's geometry", server_geometry)
    check(reader.extents(frame) == geometry, "frame extents %r, server %r" % (reader.extents(frame), geometry))
    names = [(c.getRoleName(), c.name) for c in reader.children(frame)]
    maximised = "Restore" in [n for r, n in names[1:3]]
    expected = [("push button", "System"), ("push button", "Minimize"),
                ("push button", "Restore" if maximised else "Maximize"), ("push button", "Close"), ("panel", "")]
    check(names == expected, "frame children %r" % names)
    x, y, w, h = geometry
    for child in reader.children(frame):
        cx, cy, cw, ch = reader.extents(child)
        check(x <= cx and y <= cy and cx + cw <= x + w and cy + ch <= y + h,
              "%s %r lies outside the frame %r" % (child.name, (cx, cy, cw, ch), geometry))
    return {c.name or c.getRoleName(): c for c in reader.children(frame)}


def case_tree(args, session, reader):
    app = reader.application()
    check(app.getRoleName() == "application", "application role %r" % app.getRoleName())
    check(app.get_toolkit_name() == "Kelvaro", "toolkit name %r" % app.get_toolkit_name())
    check(app.get_toolkit_version() == "0.1.0", "toolkit version %r" % app.get_toolkit_version())
    frame = reader.frame(app)
    parts = expect_frame(reader, frame, {"active", "focused", "showing", "visible", "resizable", "enabled"},
                         args.scale)
    s = args.scale
    # The client area of a 75 x 75 window is 63 x 44, times the scale (give
    # or take the rounding of its edges at a fractional one).
    width, height = reader.extents(parts["panel"])[2:]
    check(abs(width - 63 * s) <= 1 and abs(height - 44 * s) <= 1, "client extents %r" % (
        reader.extents(parts["panel"]),))
    for name in ("Minimize", "Maximize", "Close"):
        check(reader.extents(parts[name])[2] > 0, "%s has no size" % name)
    # The client text: what GDI last drew there, on demand.
    text = parts["panel"].queryText()
    seen = wait_for("the blink's text", lambda: text.getText(0, -1) == "Hello World" or None, 3.0)
    check(seen, "client text")


def case_states(args, session, reader):
    heard = []

    def listen(event):
        heard.append((event.type, event.detail1))
    reader.pyatspi.Registry.registerEventListener(listen, "window:maximize", "window:minimize",
                                                  "object:state-changed:iconified")

    def told(kind, detail1=None):
        def probe():
            pump_events()
            return any(t == kind and (detail1 is None or d == detail1) for t, d in heard)
        return probe
    app = reader.application()
    frame = reader.frame(app)
    parts = expect_frame(reader, frame, {"active"}, 1)
    reader.click(parts["Maximize"])
    wait_for("the server's maximised state", lambda: "MAXIMIZED_HORZ" in net_wm_state() or (
        args.bare and server_geometry() and server_geometry()[2] > 75))
    wait_for("the Restore button", lambda: reader.child_named(frame, "Restore"))
    wait_for("the maximize event", told("window:maximize"))
    wait_for("the frame's new extents", lambda: reader.extents(frame) == server_geometry())
    check("resizable" not in reader.states(frame), "a maximised frame is not resizable")
    attributes = frame.getAttributes()
    check("window-state:maximized" in attributes, "attributes %r" % attributes)
    expect_frame(reader, frame, {"active"}, 1)
    reader.click(reader.child_named(frame, "Restore"))
    wait_for("the normal rectangle", lambda: server_geometry() == (25, 25, 75, 75) or (
        not args.bare and server_geometry()[2] == 75))
    wait_for("the Maximize button", lambda: reader.child_named(frame, "Maximize"))
    reader.click(reader.child_named(frame, "Minimize"))
    wait_for("the iconified state", lambda: "iconified" in reader.states(frame))
    wait_for("the minimize and iconified events", lambda: told("window:minimize")() and told(
        "object:state-changed:iconified", 1)())
    check("showing" not in reader.states(frame), "a minimised frame is not showing")
    if not args.bare:
        wait_for("the server's iconic state", lambda: "Iconic" in net_wm_state())


def case_close(args, session, reader):
    app = reader.application()
    frame = reader.frame(app)
    reader.click(reader.child_named(frame, "Close"))
    status = wait_for("the program's end", lambda: session.program.poll() is not None and (
        session.program.returncode,), 10.0)
    check(status == (0,), "exit status %r" % status)


def case_menu(args, session, reader):
    app = reader.application()
    frame = reader.frame(app)
    reader.click(reader.child_named(frame, "System"))
    menu = wait_for("the window menu", lambda: next(
        (c for c in reader.children(frame) if c.getRoleName() == "menu"), None))
    items = [(c.getRoleName(), c.name) for c in reader.children(menu)]
    check(items == [("menu item", "Restore"), ("menu item", "Move"), ("menu item", "Size"),
                    ("menu item", "Minimize"), ("menu item", "Maximize"), ("separator", ""),
                    ("menu item", "Close")], "menu items %r" % items)
    children = reader.children(menu)
    check("enabled" not in reader.states(children[0]), "Restore is greyed while normal")
    check("enabled" in reader.states(children[4]), "Maximize is enabled")
    check("selected" in reader.states(children[0]) or "selected" in reader.states(children[1]),
          "the keyboard's road selects the first enabled item")
    check(children[6].queryAction().getKeyBinding(0).endswith("<Alt>F4"), "Close's key binding")
    # A greyed item's action does nothing.
    check(not children[0].queryAction().doAction(0), "a greyed item took its action")
    reader.click(children[4])
    wait_for("the server's maximised state", lambda: "MAXIMIZED_HORZ" in net_wm_state() or (
        args.bare and server_geometry()[2] > 75))
    wait_for("the menu gone", lambda: all(c.getRoleName() != "menu" for c in reader.children(frame)))


def pump_events():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def case_message_box(args, session, reader):
    pyatspi = reader.pyatspi
    heard = []

    def listen(event):
        # An object that is gone (a destroyed window) cannot be asked its role.
        try:
            heard.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:
            heard.append((event.type, None, None, event.detail1))
    pyatspi.Registry.registerEventListener(listen, "window:activate", "object:state-changed:focused",
                                           "window:create", "window:destroy")
    # A device context that stays unavailable: the program reports it in a box.
    session.program = session.start(args.fault_demo, {"KELVARO_FAIL_GETDC_MS": "100000"})

    def find_alert():
        pump_events()
        for top in reader.children(reader.application()):
            if top.getRoleName() == "alert":
                return top
        return None
    alert = wait_for("the alert", find_alert, 15.0)
    # Its name is its caption, as the X server has the box's title.
    check(alert.name != "" and server_geometry(alert.name) is not None, "alert name %r" % alert.name)
    check(reader.extents(alert) == server_geometry(alert.name), "alert extents %r, server %r" % (
        reader.extents(alert), server_geometry(alert.name)))

    def announced():
        pump_events()
        return any(t == "window:activate" and r == "alert" for t, r, n, d in heard) and any(
            t.startswith("object:state-changed:focused") and r == "push button" and n == "OK" and d == 1
            for t, r, n, d in heard)
    try:
        wait_for("the activate and focus events of the box", announced)
    except Failure:
        print(heard, file=sys.stderr)
        raise
    children = reader.children(alert)
    check([(c.getRoleName(), c.name) for c in children][1] == ("push button", "OK"), "alert children")
    label = children[0]
    check(label.getRoleName() == "label", "alert label role")
    check(label.queryText().getText(0, -1) == "A required resource was unavailable.", "label text %r" % (
        label.queryText().getText(0, -1),))
    ok = children[1]
    check({"focused", "is default"} <= reader.states(ok), "OK states %r" % reader.states(ok))
    check(any(t == "window:create" and r == "alert" for t, r, n, d in heard), "no window:create for the box")
    reader.click(ok)
    wait_for("the box dismissed", lambda: all(
        top.getRoleName() != "alert" for top in reader.children(reader.application())) or None)

    def destroyed():
        pump_events()
        return any(t == "window:destroy" for t, r, n, d in heard)
    wait_for("the box's window:destroy", destroyed)
    check(session.program.poll() is None, "the program ended with the box")


def case_late_bus(args, session, reader_unused):
    # The program starts before any assistive tool: no bus yet, and it
    # connects once the launcher notes the bus on the root window.
    check(root_bus_address() is None, "a bus was already noted")
    time.sleep(1.0)
    check(session.program.poll() is None, "the program ended")
    session.launch()
    reader = Reader(session)
    frame = reader.frame(reader.application(15.0))
    check(frame.name == "Kelvaro", "late frame")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime, in clock ticks


def case_bus_gone(args, session, reader):
    reader.frame(reader.application())
    # The launcher takes its bus with it.
    launcher = session.processes[1]
    launcher.send_signal(signal.SIGTERM)
    launcher.wait(5)
    wait_for("the bus to go", lambda: subprocess.run(
        ["dbus-send", "--address=" + (root_bus_address() or "unix:path=/nonexistent"), "--print-reply",
         "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"],
        capture_output=True).returncode != 0)
    time.sleep(1.0)
    before = cpu_ticks(session.program.pid)
    time.sleep(2.0)
    check(session.program.poll() is None, "the program ended with the bus")
    # A bridge still watching a dead socket would spin in the one wait.
    used = cpu_ticks(session.program.pid) - before
    check(used < 20, "the program used %d clock ticks of CPU in 2 s without a bus" % used)
    check(server_geometry() is not None, "the window went with the bus")


def case_hostile_address(args, session, reader_unused):
    # Another X client writes a bus address that would run a program; the
    # program must neither run it nor stop, before or after it starts.
    marker = os.path.join(session.runtime, "ran")
    hostile = "unixexec:path=/usr/bin/touch,argv0=touch,argv1=" + marker

    def note(address):
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address], check=True)
    note(hostile)
    session.program = session.start(args.kelvaro)
    wait_for("the window", lambda: server_geometry() is not None)
    note(hostile + ",argv2=again")
    time.sleep(1.0)
    check(not os.path.exists(marker), "the program ran the address's command")
    check(session.program.poll() is None, "the program ended")
    check("libsystemd" not in maps_of(session.program.pid), "the bus library was loaded for a refused address")
    subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=True)


def case_silent_bus(args, session, reader_unused):
    # A bus that takes the connection and never says a word: the program
    # must come up and run as if there were none, never waiting for it.
    import socket
    path = os.path.join(session.runtime, "silent-bus")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(4)
    session.program = session.start(args.kelvaro, {"AT_SPI_BUS_ADDRESS": "unix:path=" + path})
    peer, _ = listener.accept()
    wait_for("the window", lambda: server_geometry() == (25, 25, 75, 75))
    time.sleep(1.0)
    before = cpu_ticks(session.program.pid)
    time.sleep(2.0)
    check(session.program.poll() is None, "the program ended")
    used = cpu_ticks(session.program.pid) - before
    check(used < 20, "the program used %d clock ticks of CPU in 2 s beside a silent bus" % used)
    peer.close()
    listener.close()


def maps_of(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return maps.read()


def case_no_bus(args, session, reader_unused):
    time.sleep(1.0)
    check(session.program.poll() is None, "the program ended without a bus")
    check(server_geometry() == (25, 25, 75, 75), "the window is not where it belongs")
    check("libsystemd" not in maps_of(session.program.pid), "the bus library was loaded without a bus")


def bus_name_of(bus, pid):
    """The unique name the process with `pid` has on the bus."""
    from gi.repository import Gio, GLib
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    for name in names:
        if not name.startswith(":"):
            continue
        owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if owner == pid:
            return name
    raise Failure("the program has no name on the bus")


def case_bad_input(args, session, reader):
    from gi.repository import Gio, GLib
    app = reader.application()
    bus = Gio.DBusConnection.new_for_address_sync(
        root_bus_address(), Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    name = bus_name_of(bus, session.program.pid)
    frame = reader.frame(app)
    frame_path = frame.path
    cases = [
        # path, interface, member, arguments, the error wanted
        ("/org/a11y/atspi/accessible/nothing", "org.a11y.atspi.Accessible", "GetRole", None, "UnknownObject"),
        ("/org/a11y/atspi/accessible/w0", "org.a11y.atspi.Accessible", "GetRole", None, "UnknownObject"),
        ("/org/a11y/atspi/accessible/wffffffff", "org.a11y.atspi.Accessible", "GetRole", None, "UnknownObject"),
        (frame_path + "/menu/3", "org.a11y.atspi.Accessible", "GetRole", None, "UnknownObject"),
        (frame_path, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(i)", (99,)), "InvalidArgs"),
        (frame_path, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(i)", (-1,)), "InvalidArgs"),
        (frame_path, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(s)", ("0",)), "InvalidArgs"),
        (frame_path, "org.a11y.atspi.Accessible", "NoSuchMethod", None, "UnknownMethod"),
        (frame_path, "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1)), "UnknownInterface"),
        (frame_path + "/client", "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (5, 2)), "InvalidArgs"),
        (frame_path + "/client", "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, 1 << 30)),
         "InvalidArgs"),
        (frame_path + "/close", "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (1,)), "InvalidArgs"),
        (frame_path + "/close", "org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (7,)),
         "InvalidArgs"),
        (frame_path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (
            "org.a11y.atspi.Accessible", "Nothing")), "UnknownProperty"),
        (frame_path, "org.freedesktop.DBus.Properties", "Set", GLib.Variant("(ssv)", (
            "org.a11y.atspi.Accessible", "Name", GLib.Variant("s", "x"))), "PropertyReadOnly"),
    ]
    for path, interface, member, arguments, wanted in cases:
        try:
            bus.call_sync(name, path, interface, member, arguments, None, Gio.DBusCallFlags.NONE, 5000, None)
            raise Failure("%s.%s on %s answered instead of failing" % (interface, member, path))
        except GLib.Error as error:
            check(wanted in str(error), "%s.%s on %s: %s, wanted %s" % (interface, member, path, error, wanted))
    # It still answers, and the window is still there.
    check(reader.frame(app).name == "Kelvaro", "the frame after the bad calls")
    check(session.program.poll() is None, "the program ended")


def spoken(typescript):
    """What Orca said so far, as its debug output records each utterance."""
    try:
        with open(typescript, "rb") as out:
            text = out.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return []
    return re.findall(r"SPEECH OUTPUT: '(.*?)'", text)


def case_orca(args, session, reader_unused):
    # Orca with no speech server: its debug output, on a terminal so that
    # every line is written at once, says what it would have spoken.
    typescript = os.environ.get("KELVARO_ORCA_TYPESCRIPT") or os.path.join(session.runtime, "orca.typescript")
    orca = subprocess.Popen(["script", "-qfec", "orca --replace --debug-file=/dev/stdout", typescript],
                            env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    session.processes.append(orca)
    wait_for("Orca to start", lambda: "Screen reader on." in spoken(typescript), 30.0)
    program = session.start(args.kelvaro)
    wait_for("Orca to speak the window's name", lambda: any(
        re.search(r"\bKelvaro frame\b", said) for said in spoken(typescript)), 20.0)
    program.send_signal(signal.SIGTERM)
    program.wait(5)
    before = len(spoken(typescript))
    session.program = session.start(args.fault_demo, {"KELVARO_FAIL_GETDC_MS": "100000"})
    wait_for("Orca to speak the failure report", lambda: (
        "A required resource was unavailable." in spoken(typescript)[before:] and
        any(said.startswith("OK") for said in spoken(typescript)[before:])), 20.0)


CASES = {
    "orca": case_orca,
    "tree": case_tree,
    "states": case_states,
    "close": case_close,
    "menu": case_menu,
    "message_box": case_message_box,
    "late_bus": case_late_bus,
    "no_bus": case_no_bus,
    "bus_gone": case_bus_gone,
    "hostile_address": case_hostile_address,
    "silent_bus": case_silent_bus,
    "bad_input": case_bad_input,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--kelvaro", required=True)
    parser.add_argument("--fault-demo")
    parser.add_argument("--scale", type=float, default=1)
    parser.add_argument("--bare", action="store_true", help="no window manager runs")
    args = parser.parse_args()
    if args.scale != 1:
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % round(96 * args.scale), text=True, check=True)
    with_bus = args.case not in ("no_bus", "hostile_address", "silent_bus")
    session = Session(with_session_bus=with_bus,
                      launch=args.case not in ("no_bus", "late_bus", "hostile_address", "silent_bus"))
    try:
        reader = None
        if args.case == "message_box":
            reader = Reader(session)
        elif args.case not in ("orca", "hostile_address", "silent_bus"):
            session.program = session.start(args.kelvaro)
            if args.case not in ("no_bus", "late_bus", "orca"):
                reader = Reader(session)
        CASES[args.case](args, session, reader)
    except Failure as failure:
        print("FAIL %s: %s" % (args.case, failure), file=sys.stderr)
        return 1
    finally:
        session.close()
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
