"""The qt display end to end: the demo program (tests/qt/demo_qt_display.cpp)
on a private Xvfb, driven with real input through xdotool.

It checks what the window shows (screenshots read back as pixels) and which
messages the demo's procedures received, in which order (the demo logs them
to a file): the first picture with its bottom-left origin, a menu chosen with
its mnemonic keys, check marks that follow the program only, an accelerator,
a click, a drag with the capture that ends outside the window, a double
click, the right button, the dialog (typing, a mnemonic, a slider key, a
button that changes a field, Enter, Esc) with paints going on behind it, a
message box, the open and save-as file dialogs, and the close request, after
which the demo exits with 0.

Screenshots are kept in $QUORVA_BUILD_DIR/e2e-shots/qt_*.png for a person to
look at. Every wait is bounded and polls what the program shows; every
process started here is ended by its own id.

Needs the Debian packages xvfb, xdotool, imagemagick, python3-xlib and
python3-pil (the test runs itself under /usr/bin/python3, which has them)."""
import io
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quorva_harness import Failure, check, start_xvfb, wait_for  # noqa: E402  (re-runs under /usr/bin/python3)

from PIL import Image, ImageChops  # noqa: E402
from Xlib import X, Xatom, display as xdisplay, protocol  # noqa: E402

BUILD = os.environ.get("QUORVA_BUILD_DIR", "")
DEMO = os.path.join(BUILD, "tests", "demo_qt_display")
TITLE = "QUORVA Qt Demo"

RED = (0xC0, 0x00, 0x00)
GREEN = (0x00, 0xA0, 0x00)
WHITE = (0xFF, 0xFF, 0xFF)
BLUE = (0x00, 0x00, 0xFF)
YELLOW = (0xFF, 0xFF, 0x00)


class DemoSession:
    """A private Xvfb and the demo program on it."""

    def __init__(self, cwd, stress=False):
        self.cwd = cwd
        self.stress = stress
        self.log_path = os.path.join(cwd, "demo.log")
        self.xvfb = None
        self.demo = None
        self.x = None

    # ---- processes ------------------------------------------------------
    def __enter__(self):
        self.xvfb, name = start_xvfb()
        self.env = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb", QUORVA_DEMO_LOG=self.log_path,
                        QUORVA_DEMO_STRESS="1" if self.stress else "0")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.x = xdisplay.Display(name)
        return self

    def start(self):
        check(os.access(DEMO, os.X_OK), f"no demo program at {DEMO}")
        self.output = tempfile.TemporaryFile()
        self.demo = subprocess.Popen([DEMO], cwd=self.cwd, env=self.env, stdout=self.output,
                                     stderr=subprocess.STDOUT)

    def alive(self):
        return self.demo.poll() is None

    def exit_code(self, timeout=30):
        try:
            return self.demo.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the demo did not end within {timeout} s")

    def program_output(self):
        self.output.seek(0)
        return self.output.read().decode(errors="replace")

    def __exit__(self, *exc):
        if self.x is not None:
            self.x.close()
        for p in (self.demo, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        return False

    # ---- the demo's log ---------------------------------------------------
    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_line(self, line, since=0, timeout=20):
        """Waits until the log holds line at or after index since; its index."""
        def probe():
            self.check_alive()
            lines = self.log()
            for i in range(since, len(lines)):
                if lines[i] == line:
                    return i + 1
            return None
        return wait_for(f"the log line {line!r}", probe, timeout) - 1

    def check_alive(self):
        check(self.alive(), f"the demo ended early (code {self.demo.returncode}): {self.program_output()}")

    def client_size(self):
        sizes = [line.split()[2:] for line in self.log() if line.startswith("client WM_SIZE ")]
        check(sizes, "no WM_SIZE in the log")
        return int(sizes[-1][0]), int(sizes[-1][1])

    # ---- X ------------------------------------------------------------------
    def xdotool(self, *args, timeout=20):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                           timeout=timeout)
        return r.stdout.strip() if r.returncode == 0 else ""

    def find_window(self, title, timeout=30):
        def probe():
            self.check_alive()
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
            return found.split()[0] if found else None
        return wait_for(f"a window titled {title!r}", probe, timeout)

    def window_gone(self, title, timeout=20):
        wait_for(f"the window {title!r} to go",
                 lambda: not self.xdotool("search", "--onlyvisible", "--name", f"^{title}$"), timeout)

    def geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            k, _, v = line.partition("=")
            values[k] = int(v) if v.lstrip("-").isdigit() else v
        return values

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def focus_frame(self, window):
        """Gives the frame the focus and waits until the client has heard of
        it, so that keys sent next reach the program, not the void."""
        self.focus(window)

        def has_focus():
            self.check_alive()
            changes = [l for l in self.log() if l.startswith("client WM_SETFOCUS ")]
            return changes and changes[-1] == "client WM_SETFOCUS 1"
        wait_for("the client to get the focus", has_focus)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def screenshot(self, window):
        r = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env, capture_output=True,
                           timeout=30)
        if r.returncode != 0 or not r.stdout:
            return None
        return Image.open(io.BytesIO(r.stdout)).convert("RGB")

    def wait_picture(self, what, window, probe, timeout=20):
        """Takes screenshots until probe(image) is true; the image."""
        def attempt():
            self.check_alive()
            image = self.screenshot(window)
            return image if image is not None and probe(image) else None
        return wait_for(what, attempt, timeout, interval=0.2)

    def save(self, image, name):
        folder = os.path.join(BUILD, "e2e-shots")
        os.makedirs(folder, exist_ok=True)
        image.save(os.path.join(folder, name))

    def popups(self):
        """The mapped override-redirect windows (open menus) by id."""
        found = set()
        for w in self.x.screen().root.query_tree().children:
            try:
                a = w.get_attributes()
            except Exception:
                continue
            if a.override_redirect and a.map_state == X.IsViewable:
                found.add(w.id)
        return found

    def close_request(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        w = self.x.create_resource_object("window", int(window))
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def window_property(self, window, name):
        w = self.x.create_resource_object("window", int(window))
        p = w.get_full_property(self.x.intern_atom(name), X.AnyPropertyType)
        return p.value if p is not None else None


def near(pixel, colour, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class Client:
    """Client coordinates (origin bottom-left) against window ones (top-left)."""

    def __init__(self, session, window):
        self.width, self.height = session.client_size()
        g = session.geometry(window)
        self.top = g["HEIGHT"] - self.height       # the menu bar above the client
        check(self.top > 0, f"no menu bar above the client: {g}")

    def window_xy(self, x, y):
        """Window position of the client pixel (x, y)."""
        return x, self.top + self.height - 1 - y

    def pixel(self, image, x, y):
        return image.getpixel(self.window_xy(x, y))


def expect_in_order(lines, since, expected):
    """expected lines appear in lines[since:] in this order; the index after the last."""
    i = since
    for e in expected:
        while i < len(lines) and lines[i] != e:
            i += 1
        check(i < len(lines), f"missing {e!r} (in order) after line {since}:\n" + "\n".join(lines[since:]))
        i += 1
    return i


def mouse_lines(lines, since):
    return [l for l in lines[since:] if l.startswith("client WM_BUTTON") or l.startswith("client WM_MOUSEMOVE")]


def first_picture(s, win):
    c = Client(s, win)
    image = s.wait_picture("the first picture", win, lambda im: near(c.pixel(im, c.width - 5, c.height - 5), RED))
    s.save(image, "qt_demo_start.png")
    # The white square lies in the bottom-left corner: the flip is right.
    check(near(c.pixel(image, 5, 5), WHITE), "the bottom-left corner is not white")
    check(near(c.pixel(image, c.width // 4 + 5, 5), RED), "the white square is too wide")
    check(near(c.pixel(image, 5, c.height // 4 + 5), RED), "the white square is too high")
    check(near(c.pixel(image, 5, c.height - 5), RED), "the top-left corner is not red")
    # The menu bar is no part of the client.
    check(not near(image.getpixel((c.width // 2, 2)), RED), "the menu bar shows the client's colour")
    # The icon of the resource: 32 x 32 pixels first in _NET_WM_ICON.
    icon = s.window_property(win, "_NET_WM_ICON")
    check(icon is not None and len(icon) >= 2 and (icon[0], icon[1]) == (32, 32), f"no 32 x 32 icon: {icon!r:.40}")
    return c


def open_marks_menu(s, win):
    """Opens the Marks menu with its mnemonic; a screenshot of the popup."""
    s.focus_frame(win)
    before = s.popups()
    s.key("alt+m")
    popup = wait_for("the Marks menu to open", lambda: s.popups() - before)
    popup = next(iter(popup))
    return s.wait_picture("the Marks menu", popup, lambda im: im.width > 40 and im.height > 40)


def choose(s, win, menu, letter):
    """Chooses an item with the mnemonics: Alt and the menu's letter, then the item's."""
    s.focus_frame(win)
    before = s.popups()
    s.key(f"alt+{menu}")
    wait_for(f"the menu of alt+{menu} to open", lambda: s.popups() - before)
    s.key(letter)
    wait_for("the menu to close", lambda: not s.popups())


def close_menu(s):
    s.key("Escape", "Escape")
    wait_for("the menu to close", lambda: not s.popups())


def menus_and_accelerators(s, win, c):
    # Move the pointer away, so no item is highlighted by it.
    s.xdotool("mousemove", "--window", win, c.width - 10, c.top + c.height - 10)
    marks = open_marks_menu(s, win)
    s.save(marks, "qt_demo_marks_menu.png")
    close_menu(s)

    # Choosing the checked Red again: Qt would toggle it off on its own, the
    # program leaves it on, and the menu shows what the program says.
    mark = len(s.log())
    choose(s, win, "m", "r")
    s.wait_line("client WM_COMMAND 1101 2", mark)
    again = open_marks_menu(s, win)
    check(ImageChops.difference(marks, again).getbbox() is None,
          "the Marks menu changed after choosing the checked item")
    close_menu(s)

    # The accelerator F4 chooses Green: the client turns green and the mark moves.
    mark = len(s.log())
    s.focus_frame(win)
    s.key("F4")
    s.wait_line("client WM_COMMAND 1102 3", mark)
    s.wait_picture("the green client", win, lambda im: near(c.pixel(im, c.width - 5, c.height - 5), GREEN))
    moved = open_marks_menu(s, win)
    s.save(moved, "qt_demo_marks_menu_green.png")
    check(ImageChops.difference(marks, moved).getbbox() is not None, "the check mark did not move to Green")
    close_menu(s)

    # A menu item chosen with the keys of the mnemonics: "Salt & ~Pepper".
    mark = len(s.log())
    choose(s, win, "m", "p")
    s.wait_line("client WM_COMMAND 1103 2", mark)


def mouse(s, win, c):
    def press_at(x, y):
        wx, wy = c.window_xy(x, y)
        s.xdotool("mousemove", "--window", win, wx, wy)

    # A click: down and up at the client position, bottom-left origin.
    mark = len(s.log())
    press_at(200, 300)
    s.xdotool("click", 1)
    s.wait_line("client WM_BUTTON1UP 200 300", mark)
    check(mouse_lines(s.log(), mark) == ["client WM_BUTTON1DOWN 200 300", "client WM_BUTTON1UP 200 300"],
          f"a click gave {mouse_lines(s.log(), mark)}")

    # A drag that leaves the window at the bottom right: the capture keeps the
    # positions coming, outside the client as signed values.
    mark = len(s.log())
    press_at(100, 200)
    s.xdotool("mousedown", 1)
    s.wait_line("client WM_BUTTON1DOWN 100 200", mark)
    for x, y in ((150, 150), (300, 60), (c.width + 30, -20), (c.width + 60, -40)):
        press_at(x, y)
        s.wait_line(f"client WM_MOUSEMOVE {x} {y}", mark)
    s.xdotool("mouseup", 1)
    s.wait_line(f"client WM_BUTTON1UP {c.width + 60} -40", mark)
    lines = mouse_lines(s.log(), mark)
    check(lines[0] == "client WM_BUTTON1DOWN 100 200" and lines[-1] == f"client WM_BUTTON1UP {c.width + 60} -40",
          f"the drag gave {lines}")

    # A drag inside: the demo paints the box blue where it went.
    mark = len(s.log())
    press_at(400, 300)
    s.xdotool("mousedown", 1)
    s.wait_line("client WM_BUTTON1DOWN 400 300", mark)
    press_at(560, 200)
    s.wait_line("client WM_MOUSEMOVE 560 200", mark)
    s.xdotool("mouseup", 1)
    s.wait_line("client WM_BUTTON1UP 560 200", mark)
    image = s.wait_picture("the blue box", win, lambda im: near(c.pixel(im, 480, 250), BLUE))
    s.save(image, "qt_demo_box.png")
    for x, y in ((390, 250), (570, 250), (480, 310), (480, 190)):
        check(not near(c.pixel(image, x, y), BLUE), f"the box reaches ({x}, {y})")
    for x, y in ((401, 299), (559, 201)):
        check(near(c.pixel(image, x, y), BLUE), f"the box misses ({x}, {y})")

    # A double click: down, up, double click, up.
    mark = len(s.log())
    press_at(300, 100)
    s.xdotool("click", "--repeat", 2, "--delay", 60, 1)
    s.wait_line("client WM_BUTTON1DBLCLK 300 100", mark)
    s.wait_line("client WM_BUTTON1UP 300 100", s.wait_line("client WM_BUTTON1DBLCLK 300 100", mark))
    check(mouse_lines(s.log(), mark) == ["client WM_BUTTON1DOWN 300 100", "client WM_BUTTON1UP 300 100",
                                         "client WM_BUTTON1DBLCLK 300 100", "client WM_BUTTON1UP 300 100"],
          f"a double click gave {mouse_lines(s.log(), mark)}")

    # The right button reaches the window (no context menu takes it).
    mark = len(s.log())
    press_at(320, 240)
    s.xdotool("click", 3)
    s.wait_line("client WM_BUTTON2UP 320 240", mark)
    check(mouse_lines(s.log(), mark) == ["client WM_BUTTON2DOWN 320 240", "client WM_BUTTON2UP 320 240"],
          f"a right click gave {mouse_lines(s.log(), mark)}")
    check(not s.popups(), "a popup opened on the right button")


def paints_after(s, since):
    return sum(1 for l in s.log()[since:] if l == "client WM_PAINT")


def dialog(s, win):
    # F2 opens the dialog; the client keeps painting behind it.
    mark = len(s.log())
    s.focus_frame(win)
    s.key("F2")
    s.wait_line("client WM_COMMAND 1001 3", mark)
    opened = s.wait_line("dialog WM_INITDLG", mark)
    dlg = s.find_window("Demo Dialog")
    image = s.wait_picture("the dialog", dlg, lambda im: im.width > 200 and im.height > 150)
    s.save(image, "qt_demo_dialog.png")
    wait_for("paints behind the dialog", lambda: paints_after(s, opened) >= 3, timeout=20)

    # A push button that changes a field (the model shows in the entry), then
    # typing after it, a check box and a radio button by their mnemonics, the
    # slider's arm one step right with the keys after its label's mnemonic
    # gave it the focus, and Enter for the default button.
    mark = len(s.log())
    s.focus(dlg)
    s.key("alt+a")
    s.wait_line("dialog WM_COMMAND 214 1", mark)
    image = s.wait_picture("the applied text", dlg, lambda im: ImageChops.difference(im, image).getbbox() is not None)
    s.xdotool("type", "--delay", "30", "!")
    s.key("alt+l", "alt+r", "alt+v", "Right")
    s.key("Return")
    s.wait_line("dialog values name=applied! loud=0 tiny=0 small=0 large=1 level=4", mark)
    expect_in_order(s.log(), mark, ["dialog WM_COMMAND 214 1", "dialog WM_COMMAND 1 1",
                                    "dialog values name=applied! loud=0 tiny=0 small=0 large=1 level=4",
                                    "dialog WM_DESTROY", "dialog result 1"])
    s.window_gone("Demo Dialog")

    # Again, typing into the field, and Esc: DID_CANCEL, nothing read back.
    mark = len(s.log())
    s.focus_frame(win)
    s.key("F2")
    s.wait_line("dialog WM_INITDLG", mark)
    dlg = s.find_window("Demo Dialog")
    s.focus(dlg)
    s.xdotool("type", "--delay", "30", " typed")
    image = s.wait_picture("the typed text", dlg, lambda im: True)
    s.save(image, "qt_demo_dialog_typed.png")
    s.key("Escape")
    s.wait_line("dialog result 2", mark)
    lines = s.log()[mark:]
    check("dialog WM_COMMAND 2 0" in lines, f"Esc did not send DID_CANCEL: {lines}")
    check(not any(l.startswith("dialog values") for l in lines), "Esc read the values back")
    s.window_gone("Demo Dialog")


def message_box(s, win):
    mark = len(s.log())
    choose(s, win, "f", "m")
    box = s.find_window("Demo Question")
    opened = s.wait_line("client WM_COMMAND 1002 2", mark)
    image = s.wait_picture("the message box", box, lambda im: im.width > 100)
    s.save(image, "qt_demo_message_box.png")
    wait_for("paints behind the message box", lambda: paints_after(s, opened) >= 2, timeout=20)
    s.focus(box)
    s.key("alt+n")
    s.wait_line("message answer 7", mark)
    s.window_gone("Demo Question")


def file_dialogs(s, win):
    for name in ("picture.bmp", "notes.txt"):
        open(os.path.join(s.cwd, name), "w").close()
    mark = len(s.log())
    choose(s, win, "f", "o")
    dlg = s.find_window("Open")
    image = s.wait_picture("the open dialog", dlg, lambda im: im.width > 200)
    s.save(image, "qt_demo_open_dialog.png")
    s.focus(dlg)
    s.xdotool("type", "--delay", "30", "picture.bmp")
    s.key("Return")
    s.wait_line(f"file ok {os.path.join(os.path.realpath(s.cwd), 'picture.bmp')}", mark)
    s.window_gone("Open")

    mark = len(s.log())
    choose(s, win, "f", "s")
    dlg = s.find_window("Save As")
    s.focus(dlg)
    s.key("Escape")
    s.wait_line("file cancel", mark)
    s.window_gone("Save As")


def close(s, win):
    mark = len(s.log())
    s.close_request(win)
    code = s.exit_code(30)
    check(code == 0, f"the demo exited with {code}: {s.program_output()}")
    expect_in_order(s.log(), mark, ["client WM_CLOSE", "client WM_DESTROY", "exit 0"])


def main():
    with tempfile.TemporaryDirectory() as tmp, DemoSession(tmp) as s:
        s.start()
        win = s.find_window(TITLE)
        s.wait_line("ready")
        expect_in_order(s.log(), 0, ["client WM_CREATE", "client WM_SIZE 640 480", "ready", "client WM_PAINT"])
        c = first_picture(s, win)
        menus_and_accelerators(s, win, c)
        mouse(s, win, c)
        dialog(s, win)
        message_box(s, win)
        file_dialogs(s, win)
        close(s, win)
    print("qt display end to end: ok")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        import traceback
        traceback.print_exc()
        print(f"FAILED: {e}")
        sys.exit(1)
