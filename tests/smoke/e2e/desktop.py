"""A private desktop for driving the real program from outside its process.

Xvfb keeps its framebuffer in a file, so the screen's pixels are read back without any screenshot
tool. A private session bus and accessibility bus let the program export its widget tree, which is
how controls are found: by accessible description (the program gives every control its object
name there), accessible name and role. Input goes in as real X events through xdotool.

Every wait has a deadline, and everything started here is ended when the desktop closes.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SYSTEM_PYTHON = '/usr/bin/python3'
LAUNCHERS = ('/usr/libexec/at-spi-bus-launcher', '/usr/lib/at-spi2-core/at-spi-bus-launcher')
# Variables of a desktop session that would make Qt pick a platform theme or another bus.
FOREIGN_VARIABLES = ('WAYLAND_DISPLAY', 'AT_SPI_BUS_ADDRESS', 'XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION',
                     'QT_QPA_PLATFORMTHEME', 'QT_STYLE_OVERRIDE', 'SESSION_MANAGER')

Atspi = GLib = Gio = None
MENU_ROLES = ()


class Missing(Exception):
    """A tool the test needs is not installed: the test is skipped."""


class DriverError(Exception):
    """The desktop or the program did not do what was asked in time."""


def import_atspi():
    """Imports the accessibility bindings, re-running the script under Debian's own python3 when
    this interpreter (a venv, pyenv) has no access to them."""
    global Atspi, GLib, Gio
    try:
        import gi
        gi.require_version('Atspi', '2.0')
        from gi.repository import Atspi as a, GLib as g, Gio as io
    except (ImportError, ValueError):
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        raise Missing('the accessibility bindings (python3-gi, gir1.2-atspi-2.0)')
    Atspi, GLib, Gio = a, g, io
    global MENU_ROLES
    MENU_ROLES = (a.Role.MENU, a.Role.POPUP_MENU, a.Role.MENU_ITEM)


def wait_until(probe, timeout, what):
    """Polls probe() until it gives something true; returns that, or raises DriverError."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriverError(f'{what}: not within {timeout} s')
        time.sleep(0.05)


def _end_with_parent():
    # The desktop's processes must not outlive a test that was killed.
    try:
        ctypes.CDLL('libc.so.6').prctl(1, signal.SIGTERM)   # PR_SET_PDEATHSIG
    except OSError:
        pass


def _read_line(stream, timeout, what):
    deadline = time.monotonic() + timeout
    data = b''
    while not data.endswith(b'\n'):
        if not select.select([stream], [], [], max(0.0, deadline - time.monotonic()))[0]:
            raise DriverError(f'{what} did not start')
        chunk = os.read(stream.fileno(), 256)
        if not chunk:
            raise DriverError(f'{what} ended at once')
        data += chunk
    return data.decode().strip()


class Screen:
    """The framebuffer at one moment: an XWD image as Xvfb keeps it."""

    def __init__(self, data):
        fields = struct.unpack('>25I', data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        self.little = fields[7] == 0                      # byte_order LSBFirst
        self.bytes_per_pixel = fields[11] // 8
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        self.width, self.height = width, height
        self.offset = header_size + 12 * ncolors          # an XWDColor is 12 bytes
        self.data = data
        if self.bytes_per_pixel != 4:
            raise DriverError(f'framebuffer of {fields[11]} bits per pixel')

    def pixel(self, x, y):
        """(red, green, blue) at a screen position."""
        at = self.offset + y * self.bytes_per_line + 4 * x
        v = int.from_bytes(self.data[at:at + 4], 'little' if self.little else 'big')
        return tuple((v & m) >> ((m & -m).bit_length() - 1) for m in self.masks)

    def save_png(self, path, area=None):
        """The screen, or the (x, y, width, height) part of it, as a PNG file."""
        left, top, width, height = area or (0, 0, self.width, self.height)
        left, top = max(0, left), max(0, top)
        width, height = min(width, self.width - left), min(height, self.height - top)
        rows = []
        for y in range(top, top + height):
            row = bytearray(b'\0')
            for x in range(left, left + width):
                row += bytes(self.pixel(x, y))
            rows.append(bytes(row))
        chunk = lambda kind, body: (struct.pack('>I', len(body)) + kind + body
                                    + struct.pack('>I', zlib.crc32(kind + body)))
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n'
                    + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                    + chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))


class Desktop:
    """Xvfb, a session bus and an accessibility bus, private to this process."""

    def __init__(self, width=1280, height=1024):
        for tool in ('Xvfb', 'xdotool', 'dbus-daemon'):
            if not shutil.which(tool):
                raise Missing(tool)
        launcher = next((p for p in LAUNCHERS if os.path.exists(p)), None)
        if not launcher:
            raise Missing('at-spi-bus-launcher (at-spi2-core)')
        import_atspi()
        self.folder = tempfile.mkdtemp(prefix='quillmark-e2e-')
        self.log = open(os.path.join(self.folder, 'desktop.log'), 'wb')
        self.processes = []
        try:
            self._start(launcher, width, height)
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, env=None, **kw):
        kw.setdefault('stdout', self.log)
        kw.setdefault('stderr', self.log)
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, process_group=0,
                             preexec_fn=_end_with_parent, **kw)
        self.processes.append(p)
        return p

    def _start(self, launcher, width, height):
        r, w = os.pipe()
        self._spawn(['Xvfb', '-displayfd', str(w), '-screen', '0', f'{width}x{height}x24',
                     '-fbdir', self.folder, '-nolisten', 'tcp', '-noreset'], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r, 'rb', buffering=0) as pipe:
            self.display = ':' + _read_line(pipe, 20, 'Xvfb')
        self.framebuffer = os.path.join(self.folder, 'Xvfb_screen0')
        runtime = os.path.join(self.folder, 'runtime')
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN_VARIABLES}
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=runtime)

        bus = self._spawn(['dbus-daemon', '--session', '--nofork', '--nopidfile', '--print-address'],
                          env=self.env, stdout=subprocess.PIPE)
        address = _read_line(bus.stdout, 20, 'dbus-daemon')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address

        # The launcher is started by hand: left to D-Bus activation, Qt did not register.
        self._spawn([launcher, '--launch-immediately'], env=self.env)
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        session = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

        def accessibility_bus():
            try:
                reply = session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                                          GLib.VariantType('(s)'), Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
                return reply.unpack()[0]
            except GLib.Error:
                return None
        a11y = wait_until(accessibility_bus, 20, 'the accessibility bus')
        session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.freedesktop.DBus.Properties', 'Set',
                          GLib.Variant('(ssv)', ('org.a11y.Status', 'IsEnabled', GLib.Variant('b', True))),
                          None, Gio.DBusCallFlags.NONE, 2000, None)
        # This process reads the tree over the accessibility bus. The program must not be given
        # its address: with AT_SPI_BUS_ADDRESS set, Qt never registered.
        for k in ('DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR'):
            os.environ[k] = self.env[k]
        os.environ['AT_SPI_BUS_ADDRESS'] = a11y
        Atspi.init()
        Atspi.set_timeout(5000, 10000)

        def registry_up():
            try:
                Atspi.get_desktop(0).get_child_count()
                return True
            except GLib.Error:
                return False
        wait_until(registry_up, 20, 'the accessibility registry')

    def start(self, argv, env):
        """Starts a Qt program on this desktop and waits for its first window in the tree."""
        penv = dict(self.env)
        penv.update(QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
        penv.update(env)
        log = open(os.path.join(self.folder, 'program.log'), 'wb')
        process = self._spawn(argv, env=penv, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        return Program(self, process, os.path.join(self.folder, 'program.log'))

    def xdotool(self, *args):
        r = subprocess.run(['xdotool'] + [str(a) for a in args], env=self.env, capture_output=True, text=True,
                           timeout=20)
        if r.returncode != 0:
            raise DriverError(f'xdotool {" ".join(map(str, args))}: {r.stderr.strip()}')
        return r.stdout

    def screen(self):
        with open(self.framebuffer, 'rb') as f:
            return Screen(f.read())

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    continue
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait(5)
        self.processes = []
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """One running program, its widgets found through the accessibility tree."""

    settle = 0.2          # seconds for Qt to take in injected input

    def __init__(self, desktop, process, log):
        self.desktop = desktop
        self.process = process
        self.log = log
        self.app = wait_until(self._application, 30, 'the program on the accessibility bus')

    def output(self):
        with open(self.log, 'rb') as f:
            return f.read().decode(errors='replace')

    def running(self):
        return self.process.poll() is None

    def _application(self):
        if not self.running():
            raise DriverError(f'the program ended with {self.process.returncode}:\n{self.output()[-2000:]}')
        root = Atspi.get_desktop(0)
        for i in range(root.get_child_count()):
            try:
                app = root.get_child_at_index(i)
                if app and app.get_process_id() == self.process.pid and self._showing_frames(app):
                    return app
            except GLib.Error:
                continue
        return None

    @staticmethod
    def _showing_frames(app):
        return [c for c in Program.children(app)
                if c.get_role() == Atspi.Role.FRAME and Program.has(c, 'SHOWING')]

    # --- the tree ---------------------------------------------------------------------------
    @staticmethod
    def children(acc):
        out = []
        try:
            for i in range(acc.get_child_count()):
                c = acc.get_child_at_index(i)
                if c is not None:
                    out.append(c)
        except GLib.Error:
            pass
        return out

    @staticmethod
    def has(acc, state):
        try:
            return acc.get_state_set().contains(getattr(Atspi.StateType, state))
        except GLib.Error:
            return False

    def find_all(self, description=None, name=None, role=None, root=None):
        """Showing widgets by accessible description (the object name), name and role name, in
        tree order. Menus are searched even while closed."""
        found = []
        queue = [root or self.app]
        while queue:
            acc = queue.pop(0)
            try:
                matches = ((description is None or acc.get_description() == description)
                           and (name is None or acc.get_name() == name)
                           and (role is None or acc.get_role_name() == role))
            except GLib.Error:
                continue
            if matches and acc is not (root or self.app):
                found.append(acc)
            for c in self.children(acc):
                if self.has(c, 'SHOWING') or c.get_role() in MENU_ROLES:
                    queue.append(c)
        return found

    def find(self, description=None, name=None, role=None, root=None, timeout=5):
        what = f'widget {description or ""} {name or ""} {role or ""}'.strip()
        return wait_until(lambda: (self.find_all(description, name, role, root) or [None])[0], timeout, what)

    @staticmethod
    def rect(acc):
        """(x, y, width, height) on the screen."""
        r = acc.get_extents(Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    def main_window(self):
        return self._showing_frames(self.app)[0]

    # --- input ------------------------------------------------------------------------------
    def click(self, x, y, modifiers=(), button=1):
        args = ['mousemove', x, y]
        args += sum((['keydown', m] for m in modifiers), [])
        args += ['click', button]
        args += sum((['keyup', m] for m in reversed(modifiers)), [])
        self.desktop.xdotool(*args)
        time.sleep(self.settle)

    def click_widget(self, acc):
        x, y, w, h = self.rect(acc)
        if w <= 0 or h <= 0:
            raise DriverError(f'{acc.get_name()!r} is not on the screen')
        self.click(x + w // 2, y + h // 2)

    def drag(self, start, end, modifiers=(), steps=10):
        """Press at start, move there in steps, release at end: screen positions."""
        (ax, ay), (bx, by) = start, end
        args = sum((['keydown', m] for m in modifiers), [])
        args += ['mousemove', ax, ay, 'mousedown', 1, 'sleep', 0.05]
        for i in range(1, steps + 1):
            args += ['mousemove', round(ax + (bx - ax) * i / steps), round(ay + (by - ay) * i / steps), 'sleep', 0.02]
        args += ['mouseup', 1]
        args += sum((['keyup', m] for m in reversed(modifiers)), [])
        self.desktop.xdotool(*args)
        time.sleep(self.settle)

    def wheel(self, x, y, down=True, notches=1):
        self.desktop.xdotool('mousemove', x, y, 'click', '--repeat', notches, '--delay', 50, 5 if down else 4)
        time.sleep(self.settle)

    def key(self, chord):
        """A key chord in xdotool's syntax, typed into the main window. Without a window manager
        nothing gives a window the keyboard, so it is given here."""
        window = self.desktop.xdotool('search', '--onlyvisible', '--pid', self.process.pid,
                                      '--name', '^' + re.escape(self.main_window().get_name())).split()[0]
        self.desktop.xdotool('windowfocus', '--sync', window, 'key', '--delay', 40, chord)
        time.sleep(self.settle)

    def type_text(self, text):
        """Characters typed into the main window, as a keyboard would type them."""
        window = self.desktop.xdotool('search', '--onlyvisible', '--pid', self.process.pid,
                                      '--name', '^' + re.escape(self.main_window().get_name())).split()[0]
        self.desktop.xdotool('windowfocus', '--sync', window, 'type', '--delay', 60, text)
        time.sleep(self.settle)

    # --- menus ------------------------------------------------------------------------------
    def open_menu(self, title):
        """Clicks a title of the menu bar and waits until its menu shows; returns the entries
        by caption."""
        bar = self.find(role='menu bar', root=self.main_window())
        item = next((c for c in self.children(bar) if c.get_name().replace('&', '') == title), None)
        if item is None:
            raise DriverError(f'no menu {title!r}')
        self.click_widget(item)
        popup = next(c for c in self.children(item) if c.get_role() in MENU_ROLES)
        wait_until(lambda: self.has(popup, 'SHOWING') and self.rect(popup)[2] > 0, 5, f'the {title} menu')
        return {e.get_name().replace('&', ''): e for e in self.children(popup) if e.get_role() == Atspi.Role.MENU_ITEM}

    def close_menu(self):
        self.desktop.xdotool('key', 'Escape')
        time.sleep(self.settle)

    def close(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(5)
