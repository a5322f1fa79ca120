"""The qt display under load: the demo (tests/qt/demo_qt_display.cpp) with a
thread that plots pixels on the client and invalidates it without pause,
while the window is resized again and again, then closed in the middle of it
with the window manager's close request. Nothing may crash or hang: every
size reaches the program as WM_SIZE, the plotted pixels show, and the demo
exits with 0.

Shares the session helpers of test_qt_display.py."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_qt_display import (TITLE, YELLOW, DemoSession, Failure, check, expect_in_order, near,  # noqa: E402
                             wait_for)

# Sizes of the whole window (menu bar included), cycled through.
SIZES = [(500, 400), (800, 600), (321, 203), (640, 499), (1000, 300), (240, 700), (900, 900), (333, 333)]
ROUNDS = 5


def yellow_pixels(image):
    return sum(1 for p in image.getdata() if near(p, YELLOW, 4))


def main():
    with tempfile.TemporaryDirectory() as tmp, DemoSession(tmp, stress=True) as s:
        s.start()
        win = s.find_window(TITLE)
        s.wait_line("ready")
        image = s.wait_picture("plotted pixels", win, lambda im: yellow_pixels(im) > 20)
        s.save(image, "qt_stress_plotted.png")

        bar = s.geometry(win)["HEIGHT"] - s.client_size()[1]
        for _ in range(ROUNDS):
            for w, h in SIZES:
                mark = len(s.log())
                s.xdotool("windowsize", win, w, h)
                s.wait_line(f"client WM_SIZE {w} {h - bar}", mark)
                s.check_alive()
        image = s.wait_picture("plotted pixels at the last size", win,
                               lambda im: im.size == SIZES[-1] and yellow_pixels(im) > 0)
        s.save(image, "qt_stress_resized.png")

        # Closed while a resize is on its way and the plotter runs.
        mark = len(s.log())
        s.xdotool("windowsize", win, 700, 500)
        s.close_request(win)
        code = s.exit_code(30)
        check(code == 0, f"the demo exited with {code}: {s.program_output()}")
        expect_in_order(s.log(), mark, ["client WM_CLOSE", "client WM_DESTROY", "exit 0"])
        wait_for("the window to go", lambda: not s.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$"), 5)
    print("qt display under load: ok")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAILED: {e}")
        sys.exit(1)
