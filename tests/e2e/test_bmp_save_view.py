#!/usr/bin/env python3
"""Save as BMP, View BMP and Unview BMP in the real window, through the real
file dialog: the picture is saved to a new file, which Pillow reads as the
picture on the screen; saving to that name again fails with the error box;
after the Blues map has changed the fractal's colours, viewing the saved file
shows the picture in the old colours again, and Unview brings the fractal in
its new colours back."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quorva_harness import SOURCE, Session, check, run, share_of, wait_for  # noqa: E402
from test_quorva_start import open_and_draw  # noqa: E402

from PIL import Image  # noqa: E402


def map_colours(name):
    colours = []
    with open(os.path.join(SOURCE, "maps", name)) as f:
        for line in f.readlines()[:256]:
            r, g, b = (int(v) & 255 for v in line.split()[:3])
            colours.append((r, g, b))
    colours[0] = (0, 0, 0)
    return colours


def menu(s, window, *keys):
    """Opens the Fractal or Map menu by its mnemonic and picks an item."""
    for key in keys:
        s.key(window, key)
        time.sleep(0.3)


def file_dialog(s, title):
    found = s.find_window(title, timeout=20)
    time.sleep(0.5)   # let it lay itself out before it is shot
    return found


def choose_file(s, dialog, name):
    """Types a name into the dialog's file name field (it has the focus) and presses Enter."""
    s.focus(dialog)
    s.xdotool("type", "--delay", "20", name)
    s.xdotool("key", "Return")


def screen_picture(picture, shot):
    """The client area of a screenshot, row 0 at the top."""
    return picture.pixels(shot)


def differing(a, b):
    pa, pb = a.load(), b.load()
    return sum(1 for y in range(a.size[1]) for x in range(a.size[0]) if pa[x, y] != pb[x, y])


def test_save_view_unview():
    default = map_colours("default.map")
    blues = map_colours("blues.map")
    with tempfile.TemporaryDirectory() as folder, Session(folder) as s:
        window, picture, shot = open_and_draw(s, "bmp_before_save.png")
        on_screen = screen_picture(picture, shot)

        # Save as BMP... (Fractal, S~ave as BMP...) into a new file.
        menu(s, window, "alt+f", "a")
        dialog = file_dialog(s, "Save As")
        s.save(s.screenshot(dialog), "bmp_save_dialog.png")
        choose_file(s, dialog, "saved.bmp")
        target = os.path.join(folder, "saved.bmp")
        image_size = picture.img_height * 32 * (picture.img_width // 32 + 1)
        expected_size = 78 + 4 * 256 + image_size
        wait_for("the saved file", lambda: os.path.exists(target) and os.path.getsize(target) == expected_size, 30)
        wait_for("the dialog to close", lambda: s.window_gone("Save As"), 20)

        saved = Image.open(target)
        check(saved.size == (picture.img_width, picture.img_height),
              f"Pillow reads {saved.size}, the image is {picture.img_width} x {picture.img_height}")
        # The image overhangs the client at the top: its bottom rows are the
        # client's rows.
        saved_rows = saved.convert("RGB").crop((0, picture.img_height - picture.height,
                                                picture.width, picture.img_height))
        bad = differing(saved_rows, on_screen)
        check(bad == 0, f"{bad} pixels of the saved file differ from the screen")

        # The same name again: the error box, and the file stays as it was.
        before = open(target, "rb").read()
        menu(s, window, "alt+f", "a")
        dialog = file_dialog(s, "Save As")
        choose_file(s, dialog, "saved.bmp")
        box = s.find_window("QUORVA", timeout=20)
        s.save(s.screenshot(box), "bmp_duplicate_box.png")
        s.key(box, "Return")
        wait_for("the error box to close", lambda: s.window_gone("QUORVA"), 20)
        check(open(target, "rb").read() == before, "the second save changed the first file")

        # Blues: the fractal's colours change.
        menu(s, window, "alt+m", "b")

        def in_blues():
            shot = s.screenshot(window)
            return shot if shot is not None and share_of(picture, shot, blues[1:]) > 0.999 else None
        shot = wait_for("the picture in the Blues map", in_blues, 30, interval=0.5)
        s.save(shot, "bmp_blues.png")

        # View BMP... shows the saved file: the picture in the default map's colours.
        menu(s, window, "alt+f", "v")
        dialog = file_dialog(s, "Open")
        s.save(s.screenshot(dialog), "bmp_open_dialog.png")
        choose_file(s, dialog, "saved.bmp")
        wait_for("the open dialog to close", lambda: s.window_gone("Open"), 20)

        def viewed():
            shot = s.screenshot(window)
            return shot if shot is not None and differing(screen_picture(picture, shot), on_screen) == 0 else None
        try:
            shot = wait_for("the viewed file in the window", viewed, 30, interval=0.5)
        finally:
            last = s.screenshot(window)
            if last is not None:
                s.save(last, "bmp_viewed.png")
        check(share_of(picture, shot, default[1:]) > 0.999, "the viewed file is not in the saved colours")
        # The Fractal menu with its marks, for a person to look at.
        menu(s, window, "alt+f")
        marks = s.screenshot("root")
        if marks is not None:
            s.save(marks, "bmp_menu_after_view.png")
        s.key(window, "Escape")
        time.sleep(0.3)

        # Unview BMP: the fractal in Blues again.
        menu(s, window, "alt+f", "u")
        shot = wait_for("the fractal again after Unview", in_blues, 30, interval=0.5)
        s.save(shot, "bmp_unviewed.png")

        s.key(window, "F3")
        code = s.exit_code(30)
        check(code == 0, f"F3 ended the program with code {code}")


if __name__ == "__main__":
    run([("save through the file dialog, view the file, unview it", test_save_view_unview)])
