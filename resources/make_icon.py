#!/usr/bin/env python3
"""Writes the desktop icon quorva.png: the program's emblem (a Mandelbrot set
in a night-blue disc with a golden rim) at 256 x 256, computed the same way
as the 32 x 32 icon resource in icon.cpp. Run it again only when the emblem
changes: python3 resources/make_icon.py"""
import math
import os
import struct
import zlib

SIZE = 256
SAMPLES = 3
MAX_ITER = 48
STOPS = [(0.04, 0.06, 0.20), (0.10, 0.25, 0.70), (0.20, 0.80, 0.95), (1.00, 0.98, 0.85)]


def escape_colour(k):
    pos = math.sqrt(k / MAX_ITER) * 3.0
    i = min(2, int(pos))
    f = pos - i
    return tuple(STOPS[i][c] + (STOPS[i + 1][c] - STOPS[i][c]) * f for c in range(3)) + (1.0,)


def sample(u, v):
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    if r > 0.5:
        return (0.0, 0.0, 0.0, 0.0)
    if r > 0.455:
        return (0.95, 0.72, 0.25, 1.0)
    cx, cy = -2.05 + u * 2.8, (0.5 - v) * 2.8
    zx = zy = 0.0
    for k in range(MAX_ITER):
        x2, y2 = zx * zx, zy * zy
        if x2 + y2 > 4.0:
            return escape_colour(k)
        zy = 2 * zx * zy + cy
        zx = x2 - y2 + cx
    return (0.0, 0.0, 0.0, 1.0)


def channel(v):
    return max(0, min(255, round(v * 255.0)))


def emblem(size):
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter: none
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    s = sample((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size)
                    r += s[0] * s[3]
                    g += s[1] * s[3]
                    b += s[2] * s[3]
                    a += s[3]
            inv = 1.0 / a if a > 0 else 0.0
            row += bytes([channel(r * inv), channel(g * inv), channel(b * inv),
                          channel(a / (SAMPLES * SAMPLES))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quorva.png")
    with open(out, "wb") as f:
        f.write(png(SIZE, emblem(SIZE)))
    print("wrote", out)
