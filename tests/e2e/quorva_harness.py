"""What the end-to-end tests of the quorva program share: a private Xvfb,
the program started in a directory of the test's choosing, real input through
xdotool, screenshots read back as RGB, and bounded waits on what the program
shows. Every process started here is ended by its own id.

Needs the Debian packages xvfb, xdotool, imagemagick, python3-xlib and
python3-pil; the tests run under /usr/bin/python3, which has them."""
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # the tests import each other: keep the source tree clean

if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
    try:
        import PIL  # noqa: F401
        import Xlib  # noqa: F401
    except ImportError:
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)

from PIL import Image  # noqa: E402
from Xlib import X, display as xdisplay, protocol  # noqa: E402

BUILD = os.environ.get("QUORVA_BUILD_DIR", "")
SOURCE = os.environ.get("QUORVA_SOURCE_DIR", "")
PROGRAM = os.path.join(BUILD, "quorva")
MAIN_TITLE = "QUORVA - Mandelbrot"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=20, interval=0.2):
    """Polls probe() until it returns something true; that value, or Failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def start_xvfb():
    """A private Xvfb on a free display number: its process and its name (":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def default_map_colours():
    colours = []
    with open(os.path.join(SOURCE, "maps", "default.map")) as f:
        for line in f.readlines()[:256]:
            r, g, b = (int(v) & 255 for v in line.split()[:3])
            colours.append((r, g, b))
    colours[0] = (0, 0, 0)  # the program makes entry 0 black
    return colours


class Session:
    """An Xvfb server and one quorva process on it."""

    def __init__(self, cwd):
        self.cwd = cwd
        self.xvfb = None
        self.program = None
        self.env = None
        self.started = None

    # ---- processes ---------------------------------------------------------
    def __enter__(self):
        self.xvfb, name = start_xvfb()
        self.env = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        return self

    def start(self):
        check(os.access(PROGRAM, os.X_OK), f"no program at {PROGRAM}")
        self.log = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.program = subprocess.Popen([PROGRAM], cwd=self.cwd, env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def exit_code(self, timeout):
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s")

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def __exit__(self, *exc):
        for p in (self.program, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        return False

    # ---- X ------------------------------------------------------------------
    def xdotool(self, *args, timeout=20):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                           timeout=timeout)
        return r.stdout.strip() if r.returncode == 0 else ""

    def find_window(self, title, timeout=30):
        """The visible top-level window whose name is exactly title."""
        def probe():
            check(self.program.poll() is None,
                  f"the program ended early (code {self.program.returncode}): {self.output()}")
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
            return found.split()[0] if found else None
        return wait_for(f"a window titled {title!r}", probe, timeout)

    def window_gone(self, title):
        return not self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")

    def screenshot(self, window):
        r = subprocess.run(["import", "-window", window, "png:-"], env=self.env, capture_output=True,
                           timeout=30)
        if r.returncode != 0 or not r.stdout:
            return None
        import io
        return Image.open(io.BytesIO(r.stdout)).convert("RGB")

    def save(self, image, name):
        """Keeps a screenshot where a person can look at it afterwards."""
        folder = os.path.join(BUILD, "e2e-shots")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        image.save(path)
        return path

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, window, key):
        # Keys go to the focused window without --window: events sent to a
        # window directly are marked synthetic, and Qt ignores those.
        self.focus(window)
        self.xdotool("key", key)

    def click(self, window, x, y, button):
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", str(button))

    def drag(self, window, start, end, steps=8):
        self.xdotool("mousemove", "--window", window, str(start[0]), str(start[1]))
        self.xdotool("mousedown", "1")
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("mouseup", "1")

    def request_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        d = xdisplay.Display(self.env["DISPLAY"])
        try:
            w = d.create_resource_object("window", int(window))
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(event, event_mask=X.NoEventMask)
            d.sync()   # a round trip: the server has handled the request
        finally:
            d.close()


class Picture:
    """The client area of a screenshot of the main window: the rows below the
    menu bar. Its geometry comes from the first screenshot, in which the
    image is still blank (black) from the top row down."""

    def __init__(self, top, width, height):
        self.top, self.width, self.height = top, width, height
        # The image is the client rounded up to multiples of 8; the mapping
        # between pixels and the plane uses those sizes.
        self.img_width = (width + 7) // 8 * 8
        self.img_height = (height + 7) // 8 * 8

    @staticmethod
    def locate(image):
        """The picture's geometry, or None while the window is not drawn yet:
        the client is the black block from the first all-black row down,
        and the menu bar above it must already be drawn (mostly not black),
        so that a window still black all over is not taken for the client."""
        w, h = image.size
        px = image.load()
        columns = range(0, w, max(1, w // 64))
        for y in range(1, h):
            if all(px[x, y] == (0, 0, 0) for x in columns):
                drawn_above = sum(px[x, y - 1] != (0, 0, 0) for x in columns) > len(columns) // 2
                if drawn_above and h - y > h // 2:
                    return Picture(y, w, h - y)
                return None
        return None

    def pixels(self, image):
        return image.crop((0, self.top, self.width, self.top + self.height))

    def window_point(self, column, row):
        """Window coordinates (y down) of image column and row (row 0 at the bottom)."""
        return column, self.top + self.height - 1 - row

    def plane_to_window(self, x, y, view):
        xl, xr, yb, yt = view
        column = round((x - xl) / (xr - xl) * (self.img_width - 1))
        row = round((y - yb) / (yt - yb) * (self.img_height - 1))
        return self.window_point(column, row)

    def colour_at_plane(self, image, x, y, view):
        return image.getpixel(self.plane_to_window(x, y, view))


def black_pixels(picture, image):
    return sum(1 for p in picture.pixels(image).getdata() if p == (0, 0, 0))


def share_of(picture, image, colours):
    wanted = set(colours)
    data = list(picture.pixels(image).getdata())
    return sum(1 for p in data if p in wanted) / len(data)


def run(tests):
    """Runs each (name, function) and exits 1 if any failed."""
    failures = 0
    for name, test in tests:
        t0 = time.monotonic()
        try:
            test()
            print(f"ok   {name} ({time.monotonic() - t0:.1f} s)", flush=True)
        except Failure as e:
            failures += 1
            print(f"FAIL {name}: {e}", flush=True)
    sys.exit(1 if failures else 0)
