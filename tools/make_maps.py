#!/usr/bin/env python3
"""Writes the sixteen palette maps the program ships (maps/ beside tools/).

Each map is 256 lines of "r g b", line k the colour of palette entry k. The
engine gives a point that escapes after k iterations entry k (mod 256) and a
point that never escapes the inside entry, 1 unless the user changes it, so
entry 1 is the colour of the set itself as well as of the far outside. With
the default 255 iterations most of the default view lies in entries 1..40:
the maps change quickly there and more slowly further up, where the bands
near the boundary are thin.

Usage: python3 tools/make_maps.py [output-directory]
Standard library only; the output is the same on every run.
"""

import colorsys
import math
import os
import sys

ENTRIES = 256
MAX_LINE = 88  # the reader takes 89 characters with the LF; stay below


def clamp8(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def gradient(stops, t):
    """Colour at t in [0, 1] of a gradient through (position, colour) stops."""
    t = min(max(t, 0.0), 1.0)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, 0.0 if p1 == p0 else (t - p0) / (p1 - p0))
    return stops[-1][1]


def cyclic(colours, phase):
    """Colour at phase (in whole cycles) of a closed loop through colours."""
    n = len(colours)
    x = (phase % 1.0) * n
    i = int(x) % n
    f = x - int(x)
    # smoothstep between neighbours keeps each stop's colour visible
    f = f * f * (3 - 2 * f)
    return mix(colours[i], colours[(i + 1) % n], f)


def hsv(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return (r * 255, g * 255, b * 255)


def log_phase(k, start, first_step, step_at_100):
    """A phase that advances first_step cycles per entry at entry `start` and
    slows to step_at_100 at entry 100: fast bands far out, slow ones near the set."""
    # d/dk a*ln(1 + (k-start)/b) = a / (b + k - start)
    b = (100 - start) * step_at_100 / (first_step - step_at_100)
    a = first_step * b
    return a * math.log(1 + max(k - start, 0) / b)


BLACK = (0, 0, 0)


# ---- The maps -----------------------------------------------------------------
# Each returns 256 colours; entry 0 is black in all of them (in potential mode
# every escaping point takes entry 0).

def default_map():
    # A deep night blue set inside bands that go round a lively loop of colours:
    # blue, sky, ice, gold, orange, crimson, violet. Each of the first entries
    # is a clearly different colour; the loop slows down towards the boundary.
    loop = [(0, 24, 110), (20, 100, 220), (150, 220, 255), (255, 244, 200),
            (255, 196, 40), (240, 100, 10), (180, 20, 50), (90, 10, 110)]
    colours = [BLACK, (0, 0, 28)]
    for k in range(2, ENTRIES):
        colours.append(cyclic(loop, log_phase(k, 2, 1 / 8, 1 / 40)))
    return colours


def altern_map():
    # Odd entries dark, even entries light; the hue drifts slowly so the bands
    # of one ring differ from those of the next.
    colours = [BLACK]
    for k in range(1, ENTRIES):
        h = 0.58 + log_phase(k, 1, 1 / 30, 1 / 90)
        if k % 2:
            colours.append(hsv(h, 0.85, 0.22))
        else:
            colours.append(hsv(h, 0.30, 0.95))
    return colours


def blues_map():
    # Navy to ice white and back, in rings that widen towards the set.
    stops = [(0.0, (0, 4, 40)), (0.35, (10, 60, 170)), (0.7, (80, 160, 240)),
             (1.0, (220, 240, 255))]
    colours = [BLACK, (0, 2, 24)]
    for k in range(2, ENTRIES):
        p = log_phase(k, 2, 1 / 12, 1 / 50) % 1.0
        colours.append(gradient(stops, 1 - abs(2 * p - 1)))
    return colours


def chroma_map():
    # Once round the hue circle, saturated: violet at entry 1, through magenta,
    # red, yellow, green and cyan back to violet at 255. Equal steps of the
    # logarithm of the entry, so the low entries cover half the circle.
    colours = [BLACK]
    for k in range(1, ENTRIES):
        colours.append(hsv(0.72 + math.log(k) / math.log(ENTRIES), 1.0, 1.0))
    return colours


def darkgrey_map():
    # Greys from near black to a middle grey, in equal steps of the logarithm
    # of the entry so that the far rings can be told apart.
    colours = [BLACK]
    for k in range(1, ENTRIES):
        v = 16 + 124 * math.log(k) / math.log(ENTRIES - 1)
        colours.append((v, v, v))
    return colours


def firestrm_map():
    # Black through red, orange and yellow to white.
    stops = [(0.0, (0, 0, 0)), (0.25, (150, 0, 0)), (0.45, (235, 60, 0)),
             (0.65, (255, 160, 0)), (0.82, (255, 235, 60)), (1.0, (255, 255, 255))]
    return [BLACK] + [gradient(stops, math.log(k) / math.log(ENTRIES - 1))
                      for k in range(1, ENTRIES)]


def gamma_ramp(gamma, tint):
    colours = [BLACK]
    for k in range(1, ENTRIES):
        t = (k / (ENTRIES - 1)) ** (1 / gamma)
        colours.append(tuple(255 * t ** w for w in tint))
    return colours


def gamma1_map():
    # A grey ramp corrected for a display gamma of 2.2.
    return gamma_ramp(2.2, (1.0, 1.0, 1.0))


def gamma2_map():
    # A warmer ramp corrected for a gamma of 3.0: blue comes up last, so the
    # mid-tones are amber.
    return gamma_ramp(3.0, (0.8, 1.0, 1.6))


def green_map():
    # Dark forest green to a bright lime and back, in widening rings.
    stops = [(0.0, (0, 30, 0)), (0.5, (20, 150, 30)), (0.8, (120, 220, 60)),
             (1.0, (220, 255, 170))]
    colours = [BLACK, (0, 18, 0)]
    for k in range(2, ENTRIES):
        p = log_phase(k, 2, 1 / 10, 1 / 45) % 1.0
        colours.append(gradient(stops, 1 - abs(2 * p - 1)))
    return colours


def grey_map():
    # A linear grey ramp: entry k is k, k, k.
    return [(k, k, k) for k in range(ENTRIES)]


def landscap_map():
    # The escape count as height: deep sea far out, shallows, a beach, grass,
    # forest, rock and snow on the peaks next to the set. The set is deep sea.
    stops = [(0.00, (0, 10, 60)), (0.14, (0, 50, 140)), (0.26, (20, 120, 190)),
             (0.30, (90, 180, 210)), (0.31, (230, 215, 150)), (0.36, (210, 190, 120)),
             (0.37, (90, 170, 60)), (0.52, (40, 120, 30)), (0.64, (20, 80, 20)),
             (0.70, (110, 90, 60)), (0.82, (130, 120, 110)), (0.90, (170, 165, 160)),
             (0.92, (235, 235, 240)), (1.00, (255, 255, 255))]
    colours = [BLACK, (0, 6, 40)]
    for k in range(2, ENTRIES):
        colours.append(gradient(stops, math.log(k - 1) / math.log(ENTRIES - 2)))
    return colours


def neon_map():
    # Tubes of saturated colour on a near-black ground: each band glows up
    # from the dark to its colour at the side facing the set, then the next
    # tube starts dark again.
    tubes = [(255, 20, 150), (0, 240, 255), (120, 255, 0), (255, 230, 0),
             (170, 40, 255), (255, 90, 0)]
    ground = (8, 0, 18)
    colours = [BLACK, (6, 0, 14)]
    for k in range(2, ENTRIES):
        phase = log_phase(k, 2, 1 / 3, 1 / 16) + 0.34
        colours.append(mix(ground, tubes[int(phase) % len(tubes)], (phase % 1.0) ** 1.5))
    return colours


def paintjet_map():
    # A colour printer's handful of strong inks, over and over.
    inks = [(0, 0, 200), (220, 0, 0), (0, 160, 0), (255, 230, 0), (200, 0, 160),
            (0, 180, 220), (255, 120, 0), (255, 255, 255)]
    return [BLACK] + [inks[(k - 1) % len(inks)] for k in range(1, ENTRIES)]


def royal_map():
    # Royal purples with bands of gold: deep purple to violet, then gold to
    # cream, round again.
    loop = [(40, 0, 70), (110, 30, 160), (180, 110, 220), (255, 215, 90),
            (200, 150, 20), (120, 60, 110)]
    colours = [BLACK, (22, 0, 40)]
    for k in range(2, ENTRIES):
        colours.append(cyclic(loop, log_phase(k, 2, 1 / 7, 1 / 36)))
    return colours


def topo_map():
    # A contour map: height tints from lowland green through tan and brown to
    # white, with a dark contour line every fifth entry.
    stops = [(0.0, (60, 130, 70)), (0.3, (150, 190, 100)), (0.5, (225, 210, 140)),
             (0.7, (190, 140, 80)), (0.85, (140, 90, 60)), (1.0, (245, 245, 245))]
    colours = [BLACK, (30, 70, 120)]
    for k in range(2, ENTRIES):
        tint = gradient(stops, math.log(k - 1) / math.log(ENTRIES - 2))
        colours.append(mix(tint, (40, 25, 15), 0.75) if k % 5 == 0 else tint)
    return colours


def volcano_map():
    # Cooling crust to molten rock: near-black reds far out, glowing reds and
    # oranges, lava yellow at the boundary; every eighth entry a bright crack.
    stops = [(0.0, (30, 0, 0)), (0.3, (110, 5, 0)), (0.55, (200, 40, 0)),
             (0.8, (255, 130, 0)), (1.0, (255, 240, 80))]
    colours = [BLACK, (20, 4, 2)]
    for k in range(2, ENTRIES):
        base = gradient(stops, math.log(k - 1) / math.log(ENTRIES - 2))
        colours.append(mix(base, (255, 200, 40), 0.5) if k % 8 == 4 else base)
    return colours


MAPS = [
    ("default.map", default_map, "lively loop of colours"),
    ("altern.map", altern_map, "alternating light and dark"),
    ("blues.map", blues_map, "navy to ice"),
    ("chroma.map", chroma_map, "the hue circle"),
    ("darkgrey.map", darkgrey_map, "dark greys"),
    ("firestrm.map", firestrm_map, "black, red, orange, yellow, white"),
    ("gamma1.map", gamma1_map, "grey ramp, gamma 2.2"),
    ("gamma2.map", gamma2_map, "warm ramp, gamma 3.0"),
    ("green.map", green_map, "greens"),
    ("grey.map", grey_map, "linear grey ramp"),
    ("landscap.map", landscap_map, "sea, beach, grass, rock, snow"),
    ("neon.map", neon_map, "neon on dark"),
    ("paintjet", paintjet_map, "printer inks"),
    ("royal.map", royal_map, "purples and golds"),
    ("topo.map", topo_map, "contour bands"),
    ("volcano.map", volcano_map, "dark reds to lava"),
]


def write_map(path, colours, comment):
    assert len(colours) == ENTRIES, path
    lines = []
    for k, colour in enumerate(colours):
        r, g, b = (clamp8(v) for v in colour)
        line = "%d %d %d" % (r, g, b)
        if k == 0:
            # the reader ignores anything after the three numbers
            line += "  " + comment + " (tools/make_maps.py)"
        assert len(line) <= MAX_LINE, line
        lines.append(line + "\n")
    with open(path, "w", newline="\n") as out:
        out.writelines(lines)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "maps")
    os.makedirs(out_dir, exist_ok=True)
    for name, make, comment in MAPS:
        write_map(os.path.join(out_dir, name), make(), comment)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
