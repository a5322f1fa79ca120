#!/usr/bin/python3
"""BMP files and reference pictures from other programs, for the BMP tests.

  bmp_fixtures.py written DIR
      Writes small BMP files as Pillow and ImageMagick write them (1-, 4-, 8-,
      24- and 32-bit, Windows and OS/2 1.x headers, RLE8) into DIR, each with
      the picture it holds as NAME.rgb, and lists them in DIR/MANIFEST: one
      line "NAME.bmp WIDTH HEIGHT" each.
  bmp_fixtures.py references SUITE DIR
      Converts each reference PNG of the BMP suite named in SUITE/reference/
      MAP.txt to DIR/PNG.rgb and lists "BMP PNG WIDTH HEIGHT" in DIR/MANIFEST.
  bmp_fixtures.py read FILE OUT
      Opens FILE with Pillow, prints "WIDTH HEIGHT" and writes its pixels to OUT.

A .rgb file is WIDTH x HEIGHT pixels of red, green, blue bytes, top row first.
"""
import os
import shutil
import subprocess
import sys

from PIL import Image


def picture(width, height):
    """A picture whose every pixel differs from its neighbours, so a pixel
    shown out of place or mirrored is seen."""
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 37 + y * 3) % 256, (y * 53 + x) % 256, ((x ^ y) * 29) % 256)
    return im


def save_rgb(im, path):
    with open(path, "wb") as f:
        f.write(im.convert("RGB").tobytes())


def magick():
    # The real program, not a wrapper of the same name earlier on the path.
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")


def written(folder):
    lines = []

    def add(name, im):
        save_rgb(im, os.path.join(folder, name[:-4] + ".rgb"))
        lines.append(f"{name} {im.width} {im.height}")

    base = picture(37, 23)
    # Pillow: 1-bit, 8-bit palette and grey, 24-bit, 32-bit.
    one = base.convert("1", dither=Image.Dither.NONE)
    one.save(os.path.join(folder, "pil_1.bmp"))
    add("pil_1.bmp", one)
    pal = base.quantize(200, dither=Image.Dither.NONE)
    pal.save(os.path.join(folder, "pil_8.bmp"))
    add("pil_8.bmp", pal)
    grey = base.convert("L")
    grey.save(os.path.join(folder, "pil_8grey.bmp"))
    add("pil_8grey.bmp", grey)
    base.save(os.path.join(folder, "pil_24.bmp"))
    add("pil_24.bmp", base)
    rgba = base.convert("RGBA")
    rgba.save(os.path.join(folder, "pil_32.bmp"))
    add("pil_32.bmp", base)

    # ImageMagick: 4-bit, RLE8, and the OS/2 1.x header in 4, 8 and 24 bits.
    tool = magick()
    if tool:
        # Palette PNGs, so that ImageMagick keeps a palette.
        sixteen_png = os.path.join(folder, "sixteen.png")
        base.quantize(16, dither=Image.Dither.NONE).save(sixteen_png)
        sixteen = Image.open(sixteen_png).convert("RGB")
        many_png = os.path.join(folder, "many.png")
        pal.save(many_png)
        many = pal.convert("RGB")
        base_png = os.path.join(folder, "base.png")
        base.save(base_png)
        for name, source, im, options in [
            ("im_4.bmp", sixteen_png, sixteen, ["-type", "Palette", "-compress", "None", "BMP3:"]),
            ("im_rle8.bmp", many_png, many, ["-type", "Palette", "-compress", "RLE", "BMP3:"]),
            ("im_os2_4.bmp", sixteen_png, sixteen, ["-type", "Palette", "BMP2:"]),
            ("im_os2_8.bmp", many_png, many, ["-type", "Palette", "BMP2:"]),
            ("im_os2_24.bmp", base_png, base, ["BMP2:"]),
        ]:
            target = options[-1] + os.path.join(folder, name)
            subprocess.run([tool, source] + options[:-1] + [target], check=True)
            add(name, im)
    with open(os.path.join(folder, "MANIFEST"), "w") as f:
        f.write("\n".join(lines) + "\n")


def references(suite, folder):
    lines = []
    with open(os.path.join(suite, "reference", "MAP.txt")) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 2:
                continue
            bmp, png = parts
            im = Image.open(os.path.join(suite, "reference", png)).convert("RGB")
            save_rgb(im, os.path.join(folder, png + ".rgb"))
            lines.append(f"{bmp} {png} {im.width} {im.height}")
    with open(os.path.join(folder, "MANIFEST"), "w") as f:
        f.write("\n".join(lines) + "\n")


def read(path, out):
    im = Image.open(path)
    im.load()
    print(im.width, im.height)
    save_rgb(im, out)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "written":
        written(sys.argv[2])
    elif command == "references":
        references(sys.argv[2], sys.argv[3])
    elif command == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        sys.exit(f"unknown command {command}")
