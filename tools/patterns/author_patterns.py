#!/usr/bin/env python3
# Authors the level tables of the nine built-in directivity patterns and writes them as
# plugin/patterns/<pattern>.cpp, so every table can be rebuilt from the anchors below.
"""
How a band is authored
----------------------
Each band lists anchors {angle in degrees: level in dB}:
  * `fixed`  levels the pattern must carry exactly (main axes, notches, tie points);
  * `lowest` / `highest` the band's extreme level and the angle(s) holding it (a source
    band has no `highest` of its own: its bound is the pattern's `ceiling`, the loudest
    level of the whole pattern, which only the knots named at that level may reach);
  * `shape`  a few shaping points of our own where the fixed ones leave a wide gap.
The levels of all other rows come from a periodic monotone cubic (Fritsch-Carlson PCHIP)
through the anchors over the full turn. PCHIP never overshoots its anchors, so nothing new
lands outside a band's range and no spurious lobes appear. Interpolated levels are rounded
to 0.01 dB and kept strictly inside (lowest, highest), which makes the given extremes the
only ones (or exactly the listed ties). Rows of an earlier band can be copied wholesale
(`copy_of`), and single rows can carry a level of their own (`row_levels`) where a row
repeats an angle and addBand drops it.

Every band is then checked: fixed levels, unique extremes, the pattern ceiling, and the
largest step between neighbouring rows. "Neighbouring" means consecutive rows in the order
they are added and, going round the turn, consecutive knots including the pair from the
last knot back to the first (they are one angle step apart in every pattern). The script
stops with a message instead of writing a table that breaks any of these.

Usage
-----
  python3 tools/patterns/author_patterns.py            # rewrite plugin/patterns/*.cpp
  python3 tools/patterns/author_patterns.py --check    # exit 1 if a table is out of date
  python3 tools/patterns/author_patterns.py --preview DIR   # level-over-angle PNG charts
  python3 tools/patterns/author_patterns.py --report   # per-band ranges and largest steps
Standard library only.
"""

import argparse
import math
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT_DIR = os.path.join(ROOT, "plugin", "patterns")


def wrap(deg):
    """Angle in [0, 360), kept on the 0.01 degree grid the rows use."""
    a = round(deg % 360.0, 2)
    return 0.0 if a >= 360.0 else a


# ----------------------------------------------------------------------------------------
# Row angles, in the order the builders add them.

def voice_rows():
    # 0 .. 177.6 and -177.6 .. -4.8 in 4.8 degree steps, then two more 0-degree rows (the
    # second-to-last has a level of its own, the last repeats the first).
    rows = ["%.1f" % (k * 48 / 10) for k in range(38)]
    rows += ["%.1f" % (-1776 / 10 + j * 48 / 10) for j in range(37)]
    return rows + ["0.0", "0.0"]


def eighteen_degree_rows():
    # -17.19, then 0.81 .. 162.81 and -179.19 .. -17.19 every 18 degrees; last = first.
    rows = ["-17.19"]
    rows += ["%.2f" % (0.81 + 18 * k) for k in range(10)]
    rows += ["%.2f" % (-179.19 + 18 * k) for k in range(10)]
    return rows


def thirty_degree_rows():
    return ["0", "30", "60", "90", "120", "150", "180", "-150", "-120", "-90", "-60", "-30", "0"]


def five_degree_rows():
    return [str(5 * k) for k in range(72)]


SOURCE_HZ = [187.5 * 2 ** k for k in range(8)]
MIC_HZ = [125.0 * 2 ** k for k in range(8)]


def band(hz, fixed, lowest, highest=None, shape=None, row_levels=None, copy_of=None):
    """One band: see the module comment. `row_levels` sets rows (by index) that have a level
    of their own; `copy_of` takes every row of an earlier band and overrides `fixed` only."""
    return dict(hz=hz, fixed=fixed, lowest=lowest, highest=highest, shape=shape or {},
                row_levels=row_levels or {}, copy_of=copy_of)


# ----------------------------------------------------------------------------------------
# The patterns.

VOICE = dict(
    key="voice", builder="makeVoicePfr", type=1, name=None, kind="source", label="Voice",
    summary="The \"Voice\" source pattern (type 1): near-omni at 187.5 Hz, a forward beam on top.",
    rows=voice_rows(), hz=SOURCE_HZ, step_limit=2.04, ceiling=-0.07, per_line=11,
    bands=[
        # The second 0-degree row (index 75) carries a level the knots never keep.
        band(187.5, {0: -0.80, 91.2: -0.72, 177.6: -0.62, -177.6: -0.66, -91.2: -0.43},
             (-1.57, [-144]), row_levels={75: -0.83},
             shape={45.6: -0.74, 134.4: -0.66, -120: -0.92, -43.2: -0.58}),
        band(375, {0: -0.79, 91.2: -1.20, 177.6: -2.78, -177.6: -2.87, -91.2: -2.38},
             (-3.41, [-148.8]), row_levels={75: -0.80},
             shape={43.2: -0.88, 134.4: -2.02, -124.8: -3.12, -43.2: -1.37}),
        band(750, {0: -0.48, 91.2: -3.37, 177.6: -6.14, -177.6: -6.18, -91.2: -3.97},
             (-6.69, [-148.8]), row_levels={75: -0.47},
             shape={43.2: -1.50, 134.4: -5.05, -124.8: -5.85, -43.2: -1.75}),
        # The pattern's loudest knot: -0.07 dB just right of the axis at 1.5 kHz.
        band(1500, {0: -0.08, 91.2: -3.77, 177.6: -8.09, -177.6: -8.15, -91.2: -4.70, -4.8: -0.07},
             (-8.36, [-158.4]), row_levels={75: -0.07},
             shape={43.2: -1.45, 134.4: -6.20, -124.8: -7.10, -43.2: -1.80}),
        band(3000, {0: -0.09, 91.2: -6.42, 177.6: -12.29, -177.6: -12.28, -91.2: -5.80},
             (-12.29, [177.6]), row_levels={75: -0.06},
             shape={43.2: -2.30, 134.4: -9.80, -134.4: -9.60, -43.2: -2.05}),
        band(6000, {0: -0.20, 91.2: -8.47, 177.6: -15.54, -177.6: -15.56, -91.2: -7.78},
             (-15.56, [-177.6]), row_levels={75: -0.14},
             shape={43.2: -3.10, 134.4: -12.60, -134.4: -12.30, -43.2: -2.85}),
        band(12000, {0: -0.23, 91.2: -8.92, 177.6: -17.38, -177.6: -17.45, -91.2: -8.60},
             (-17.45, [-177.6]), row_levels={75: -0.27},
             shape={43.2: -3.40, 134.4: -13.80, -134.4: -13.60, -43.2: -3.25}),
        band(24000, {0: -0.35, 91.2: -11.20, 177.6: -17.89, -177.6: -18.04, -91.2: -11.84},
             (-18.06, [-172.8]), row_levels={75: -0.41},
             shape={43.2: -4.60, 134.4: -15.40, -134.4: -15.70, -43.2: -4.85}),
    ])

BRASS = dict(
    key="brass", builder="makeBrassPfr", type=2, name=None, kind="source", label="Brass",
    summary="The \"Brass\" source pattern (type 2): a forward bell; sides fall below the back on top.",
    rows=eighteen_degree_rows(), hz=SOURCE_HZ, step_limit=2.04, ceiling=-0.45, per_line=7,
    bands=[
        band(187.5, {0.81: -0.45, 90.81: -1.91, -179.19: -3.18, -89.19: -1.50, -17.19: -0.54},
             (-3.18, [-179.19])),
        band(375, {0.81: -0.90, 90.81: -2.98, -179.19: -4.08, -89.19: -2.46}, (-4.08, [-179.19])),
        band(750, {0.81: -1.14, 90.81: -3.66, -179.19: -4.58, -89.19: -3.10}, (-4.58, [-179.19])),
        band(1500, {0.81: -1.91, 90.81: -5.85, -179.19: -7.37, -89.19: -5.80}, (-7.39, [-161.19])),
        band(3000, {0.81: -2.34, 90.81: -8.52, -179.19: -9.05, -89.19: -7.21}, (-9.51, [126.81]),
             shape={36.81: -4.19, 72.81: -7.16}),
        band(6000, {0.81: -2.81, 90.81: -10.25, -179.19: -10.11, -89.19: -8.15}, (-11.12, [126.81]),
             shape={36.81: -5.04, 72.81: -8.61}),
        band(12000, {0.81: -3.10, 90.81: -10.19, -179.19: -6.42, -89.19: -6.89}, (-10.19, [90.81]),
             shape={36.81: -5.23, 72.81: -8.63, 144.81: -7.90, -125.19: -6.55}),
        band(24000, {0.81: -3.15, 90.81: -10.51, -179.19: -6.14, -89.19: -6.68}, (-10.51, [90.81]),
             shape={36.81: -5.36, 72.81: -8.89, 144.81: -7.80, -125.19: -6.30}),
    ])

WINDS = dict(
    key="winds", builder="makeWindsPfr", type=3, name=None, kind="source", label="Winds",
    summary="The \"Winds\" source pattern (type 3): the least directional source, a broad front lobe.",
    rows=thirty_degree_rows(), hz=SOURCE_HZ, step_limit=2.04, ceiling=-0.97, per_line=7,
    bands=[
        band(187.5, {0: -0.97, 90: -2.21, 180: -3.67, -90: -2.04, 150: -3.47, -150: -3.40},
             (-3.67, [180]), highest=(-0.97, [0])),
        # The two lower bands share every row; 750 Hz moves only the two rows beside the back.
        band(375, {}, (-3.67, [180]), highest=(-0.97, [0]), copy_of=187.5),
        band(750, {150: -3.48, -150: -3.41}, (-3.67, [180]), highest=(-0.97, [0]), copy_of=187.5),
        band(1500, {0: -1.27, 90: -3.02, 180: -5.04, -90: -2.86}, (-5.04, [180])),
        band(3000, {0: -1.74, 90: -3.79, 180: -6.41, -90: -4.16}, (-6.41, [180])),
        band(6000, {0: -2.31, 90: -5.46, 180: -8.87, -90: -5.45}, (-8.87, [180])),
        band(12000, {0: -1.84, 90: -3.97, 180: -6.87, -90: -4.22}, (-6.87, [180])),
        band(24000, {0: -1.99, 90: -4.16, 180: -6.98, -90: -4.29}, (-6.98, [180])),
    ])

STRINGS = dict(
    key="strings", builder="makeStringsPfr", type=4, name=None, kind="source", label="Strings",
    summary="The \"Strings\" source pattern (type 4): wide in the mids, narrowing forward on top.",
    rows=eighteen_degree_rows(), hz=SOURCE_HZ, step_limit=2.04, ceiling=-0.41, per_line=7,
    bands=[
        band(187.5, {0.81: -1.51, 90.81: -5.30, -179.19: -6.35, -89.19: -5.00}, (-6.37, [-161.19])),
        band(375, {0.81: -0.41, 90.81: -1.04, -179.19: -3.27, -89.19: -2.38}, (-3.54, [-143.19])),
        band(750, {0.81: -0.78, 90.81: -3.47, -179.19: -5.33, -89.19: -3.04}, (-5.33, [-179.19])),
        band(1500, {0.81: -0.79, 90.81: -4.42, -179.19: -6.17, -89.19: -3.25}, (-6.43, [162.81])),
        band(3000, {0.81: -0.75, 90.81: -3.63, -179.19: -7.34, -89.19: -3.77}, (-7.34, [-179.19])),
        band(6000, {0.81: -1.61, 90.81: -6.28, -179.19: -9.38, -89.19: -6.73}, (-9.38, [-179.19])),
        band(12000, {0.81: -2.06, 90.81: -7.48, -179.19: -11.92, -89.19: -7.02}, (-11.96, [162.81])),
        band(24000, {0.81: -2.13, 90.81: -7.46, -179.19: -12.56, -89.19: -6.97}, (-12.62, [162.81])),
    ])


def mic(hz, at0, at90, at180, at270, lowest, highest, extra=None, shape=None):
    fixed = {0: at0, 90: at90, 180: at180, 270: at270}
    fixed.update(extra or {})
    return band(hz, fixed, lowest, highest, shape)


SM57 = dict(
    key="sm57", builder="makeSm57Pfr", type=1, name="SM-57", kind="mic", label="SM-57",
    summary="The \"SM-57\" microphone pattern (type 1): a cardioid, side nulls near 250 deg on top.",
    rows=five_degree_rows(), hz=MIC_HZ, step_limit=2.57, ceiling=0.0, per_line=12,
    bands=[
        mic(125, 0.00, -4.84, -17.65, -6.03, (-17.99, [190]), (0.00, [0])),
        mic(250, 0.00, -6.12, -23.63, -6.63, (-25.61, [200]), (0.00, [0])),
        mic(500, 0.00, -6.47, -26.29, -6.36, (-26.76, [170]), (0.00, [0])),
        mic(1000, 0.00, -5.92, -18.74, -5.72, (-18.74, [180]), (0.00, [0])),
        mic(2000, -0.01, -6.67, -16.63, -6.42, (-16.64, [185]), (0.00, [355])),
        mic(4000, -0.01, -9.01, -14.33, -8.35, (-15.75, [205]), (0.00, [355])),
        mic(8000, -0.04, -17.71, -14.78, -17.06, (-21.60, [245]), (0.00, [355]),
            shape={115: -20.20, 140: -17.60}),
        mic(16000, -0.15, -15.68, -10.98, -15.92, (-17.63, [255]), (0.00, [355]),
            shape={115: -16.90, 140: -14.00}),
    ])

SM58 = dict(
    key="sm58", builder="makeSm58Pfr", type=2, name="SM-58", kind="mic", label="SM-58",
    summary="The \"SM-58\" microphone pattern (type 2): a supercardioid with deep rear nulls.",
    rows=five_degree_rows(), hz=MIC_HZ, step_limit=5.06, ceiling=0.0, per_line=12,
    bands=[
        mic(125, 0.00, -7.17, -15.10, -6.69, (-15.72, [205]), (0.00, [0])),
        mic(250, 0.00, -8.68, -15.29, -7.84, (-21.32, [225]), (0.00, [0]),
            shape={140: -14.60}),
        mic(500, 0.00, -8.61, -17.94, -7.94, (-31.02, [220]), (0.00, [0]),
            shape={140: -19.50}),
        mic(1000, 0.00, -7.92, -27.19, -7.41, (-31.17, [200]), (0.00, [0]),
            shape={140: -21.40}),
        mic(2000, 0.00, -8.70, -18.77, -8.18, (-20.74, [145]), (0.00, [0]),
            shape={220: -19.60}),
        mic(4000, 0.00, -10.79, -14.49, -10.42, (-19.62, [130]), (0.00, [0]),
            shape={225: -18.20}),
        mic(8000, 0.00, -10.87, -9.98, -11.98, (-14.97, [230]), (0.00, [0]),
            shape={130: -14.10}),
        mic(16000, 0.00, -17.74, -8.24, -19.87, (-25.53, [255]), (0.00, [0, 5]),
            shape={115: -24.60}),
    ])


def nt2a_side_features(n80, n85, n95, n100, n260, n265):
    return {80: n80, 85: n85, 95: n95, 100: n100, 260: n260, 265: n265}


NT2A = dict(
    key="nt2a", builder="makeNt2aPfr", type=3, name="NT2A", kind="mic", label="NT2A",
    summary="The \"NT2A\" microphone pattern (type 3): lobes near 75 and 260 deg, each notched.",
    rows=five_degree_rows(), hz=MIC_HZ, step_limit=8.83, ceiling=0.0, per_line=12,
    bands=[
        mic(125, -5.91, -10.17, -6.66, -4.50, (-10.17, [90]), (0.00, [75]),
            nt2a_side_features(-0.38, -1.34, -3.77, -2.54, -1.94, -7.78)),
        mic(250, -5.77, -9.09, -6.46, -4.73, (-9.09, [90]), (0.00, [75]),
            nt2a_side_features(-0.35, -1.22, -3.40, -2.30, -2.05, -7.20)),
        mic(500, -5.86, -9.95, -6.59, -4.25, (-9.95, [90]), (0.00, [75]),
            nt2a_side_features(-0.41, -1.45, -3.70, -2.50, -1.80, -7.60)),
        mic(1000, -5.70, -8.65, -6.37, -4.08, (-9.79, [265]), (0.00, [75]),
            nt2a_side_features(-0.33, -1.16, -3.20, -2.15, -2.10, -9.79)),
        mic(2000, -5.53, -8.53, -6.12, -4.34, (-8.53, [90]), (0.00, [75]),
            nt2a_side_features(-0.31, -1.10, -3.15, -2.10, -2.25, -7.00)),
        mic(4000, -5.17, -7.78, -5.51, -5.21, (-7.78, [90]), (0.00, [75]),
            nt2a_side_features(-0.28, -0.98, -2.85, -1.95, -2.60, -6.40)),
        # Above 4 kHz the front lobe narrows onto 85 degrees and the side notch closes.
        mic(8000, -6.01, -0.83, -6.81, -3.55, (-6.84, [175]), (0.00, [85]),
            shape={75: -1.10, 100: -2.40, 255: -2.60}),
        # At the top the rear lobe sharpens onto 265 degrees with a notch just past it.
        mic(16000, -3.35, -7.02, -3.82, -7.57, (-8.11, [275]), (0.00, [265]),
            shape={70: -2.90, 255: -2.10, 290: -5.20}),
    ])

EAR_LEFT = dict(
    key="ear_left", builder="makeEarLeftPfr", type=4, name="Ear (L)", kind="mic", label="Ear (L)",
    summary="The \"Ear (L)\" microphone pattern (type 4): a left ear, shadowed on the right on top.",
    rows=five_degree_rows(), hz=MIC_HZ, step_limit=4.64, ceiling=0.0, per_line=12,
    bands=[
        mic(125, -4.41, -4.27, -4.20, -3.67, (-5.03, [245]), (-3.67, [270])),
        mic(250, -4.66, -4.22, -4.52, -3.90, (-4.87, [85]), (-3.90, [270])),
        mic(500, -5.33, -4.21, -5.41, -4.90, (-6.66, [220]), (-4.21, [90, 100]),
            shape={95: -4.24}),
        mic(1000, -6.35, -3.97, -5.47, -6.31, (-10.75, [240]), (-3.97, [90])),
        mic(2000, -4.88, -4.52, -4.58, -9.70, (-17.04, [255]), (-2.49, [40])),
        mic(4000, -3.70, -4.92, -9.01, -18.50, (-18.96, [290]), (-0.33, [40])),
        # The contralateral null at 8 kHz is narrow: most of the shadow sits near -22 dB.
        mic(8000, -11.32, -3.93, -18.63, -22.87, (-27.13, [265]), (-3.31, [70]),
            shape={220: -21.20, 250: -23.40}),
        mic(16000, -14.17, -1.26, -15.03, -24.63, (-27.40, [310]), (-1.26, [90])),
    ])

EAR_RIGHT = dict(
    key="ear_right", builder="makeEarRightPfr", type=5, name="Ear (R)", kind="mic", label="Ear (R)",
    summary="The \"Ear (R)\" microphone pattern (type 5): a right ear, about the left one mirrored.",
    rows=five_degree_rows(), hz=MIC_HZ, step_limit=4.54, ceiling=0.0, per_line=12,
    bands=[
        mic(125, -4.10, -4.95, -3.94, -4.50, (-5.99, [115]), (-3.34, [110])),
        mic(250, -4.49, -4.32, -4.40, -4.42, (-4.83, [235]), (-3.93, [110])),
        mic(500, -5.06, -4.80, -5.53, -4.43, (-6.29, [145]), (-4.40, [285, 290])),
        mic(1000, -6.21, -5.30, -5.33, -4.53, (-11.40, [135]), (-4.29, [260])),
        mic(2000, -3.62, -5.84, -4.07, -5.94, (-16.63, [115]), (-2.18, [335])),
        mic(4000, -2.45, -14.95, -7.32, -4.13, (-17.56, [80]), (0.00, [330])),
        mic(8000, -9.83, -21.10, -15.72, -3.33, (-23.72, [75]), (-3.07, [280])),
        mic(16000, -8.62, -19.90, -16.36, -1.96, (-24.85, [60]), (-1.41, [265])),
    ])

PATTERNS = [VOICE, BRASS, WINDS, STRINGS, SM57, SM58, NT2A, EAR_LEFT, EAR_RIGHT]


# ----------------------------------------------------------------------------------------
# Interpolation.

class PeriodicPchip:
    """Fritsch-Carlson monotone cubic through (angle, level) anchors, closed over 360."""

    def __init__(self, anchors):
        pts = sorted(anchors.items())
        self.x = [p[0] for p in pts]
        self.y = [p[1] for p in pts]
        n = len(pts)
        if n < 2:
            raise ValueError("a band needs at least two anchors")
        self.slopes = [self._slope(i) for i in range(n)]

    def _x(self, i):
        n = len(self.x)
        return self.x[i % n] + 360.0 * (i // n)

    def _y(self, i):
        return self.y[i % len(self.y)]

    def _secant(self, i):
        return (self._y(i + 1) - self._y(i)) / (self._x(i + 1) - self._x(i))

    def _slope(self, i):
        d0, d1 = self._secant(i - 1), self._secant(i)
        if d0 == 0 or d1 == 0 or (d0 > 0) != (d1 > 0):
            return 0.0
        h0 = self._x(i) - self._x(i - 1)
        h1 = self._x(i + 1) - self._x(i)
        w1, w2 = 2 * h1 + h0, h1 + 2 * h0
        return (w1 + w2) / (w1 / d0 + w2 / d1)

    def __call__(self, deg):
        n = len(self.x)
        a = deg % 360.0
        if a < self.x[0]:
            a += 360.0
        i = 0
        while i < n - 1 and self._x(i + 1) <= a:
            i += 1
        x0, x1 = self._x(i), self._x(i + 1)
        y0, y1 = self._y(i), self._y(i + 1)
        m0, m1 = self.slopes[i % n], self.slopes[(i + 1) % n]
        h = x1 - x0
        t = (a - x0) / h
        h00 = (1 + 2 * t) * (1 - t) ** 2
        h10 = t * (1 - t) ** 2
        h01 = t * t * (3 - 2 * t)
        h11 = t * t * (t - 1)
        return h00 * y0 + h10 * h * m0 + h01 * y1 + h11 * h * m1


def cents(v):
    """Level rounded to 0.01 dB, held as an integer number of hundredths."""
    return int(math.floor(v * 100.0 + 0.5))


# ----------------------------------------------------------------------------------------
# Authoring.

class AuthoringError(Exception):
    pass


def knot_angles(pattern):
    return sorted({wrap(float(r)) for r in pattern["rows"]})


def author_pattern(pattern):
    """Per band frequency: the knot levels {angle: hundredths of a dB}, the row levels in row
    order, and the extremes the band was authored against."""
    knots = knot_angles(pattern)
    by_hz = {}
    for b in pattern["bands"]:
        fixed = {wrap(a): cents(v) for a, v in b["fixed"].items()}
        lo, lo_at = cents(b["lowest"][0]), [wrap(a) for a in b["lowest"][1]]
        if b["highest"] is not None:
            hi, hi_at = cents(b["highest"][0]), [wrap(a) for a in b["highest"][1]]
        else:
            hi, hi_at = cents(pattern["ceiling"]), [a for a, v in fixed.items()
                                                   if v == cents(pattern["ceiling"])]
        for a in lo_at:
            fixed[a] = lo
        for a in hi_at:
            fixed[a] = hi
        if b["copy_of"] is not None:
            source = by_hz[b["copy_of"]]
            levels = dict(source["knots"])
            levels.update(fixed)
        else:
            anchors = {wrap(a): v for a, v in b["shape"].items()}
            anchors.update({a: v / 100.0 for a, v in fixed.items()})
            curve = PeriodicPchip(anchors)
            levels = {}
            for a in knots:
                if a in fixed:
                    levels[a] = fixed[a]
                else:
                    levels[a] = min(max(cents(curve(a)), lo + 1), hi - 1)
        rows = [levels[wrap(float(r))] for r in pattern["rows"]]
        for index, v in b["row_levels"].items():
            rows[index] = cents(v)
        by_hz[b["hz"]] = dict(knots=levels, rows=rows, lo=(lo, lo_at), hi=(hi, hi_at),
                              fixed=fixed, band=b)
    return by_hz


def verify_pattern(pattern, authored):
    """Raises AuthoringError on the first broken rule; returns per-band notes."""
    label = pattern["label"]
    knots = knot_angles(pattern)
    notes = []
    ceiling = cents(pattern["ceiling"])
    pattern_top = max(max(a["knots"].values()) for a in authored.values())
    if pattern["kind"] == "source" and pattern_top != ceiling:
        raise AuthoringError("%s: loudest knot %d, not the ceiling %d" % (label, pattern_top, ceiling))
    for hz in pattern["hz"]:
        a = authored[hz]
        b = a["band"]
        overridden = set(b["row_levels"])
        where = "%s %g Hz" % (label, hz)
        levels = a["knots"]
        for ang, v in b["fixed"].items():
            if levels[wrap(ang)] != cents(v):
                raise AuthoringError("%s: %g deg is %d, not %s" % (where, ang, levels[wrap(ang)], v))
        lo, lo_at = a["lo"]
        hi, hi_at = a["hi"]
        for ang, v in levels.items():
            if v < lo or v > hi:
                raise AuthoringError("%s: %g deg = %d outside [%d, %d]" % (where, ang, v, lo, hi))
            if v == lo and ang not in lo_at:
                raise AuthoringError("%s: lowest also at %g deg" % (where, ang))
            if v == hi and ang not in hi_at:
                raise AuthoringError("%s: highest also at %g deg" % (where, ang))
            if v > 0:
                raise AuthoringError("%s: %g deg above 0 dB" % (where, ang))
            if pattern["kind"] == "source" and v >= 0:
                raise AuthoringError("%s: %g deg not below 0 dB" % (where, ang))
        for ang in lo_at:
            if levels[ang] != lo:
                raise AuthoringError("%s: lowest missing at %g" % (where, ang))
        if b["highest"] is not None:
            for ang in hi_at:
                if levels[ang] != hi:
                    raise AuthoringError("%s: highest missing at %g" % (where, ang))
        # Steps between neighbours: rows in the order given, and knots round the turn.
        rows = a["rows"]
        steps = [abs(rows[i + 1] - rows[i]) for i in range(len(rows) - 1)]
        ring = [levels[k] for k in knots]
        steps += [abs(ring[(i + 1) % len(ring)] - ring[i]) for i in range(len(ring))]
        biggest = max(steps)
        if biggest > cents(pattern["step_limit"]):
            raise AuthoringError("%s: step of %d between neighbours exceeds %s"
                                 % (where, biggest, pattern["step_limit"]))
        for i, v in enumerate(rows):
            if i in overridden:
                continue
            if v != levels[wrap(float(pattern["rows"][i]))]:
                raise AuthoringError("%s: row %d does not match its knot" % (where, i + 1))
        notes.append("%-8s %7g Hz  range [%6.2f, %6.2f]  largest step %.2f dB (limit %.2f)"
                     % (label, hz, lo / 100, max(levels.values()) / 100, biggest / 100,
                        pattern["step_limit"]))
    return notes


# ----------------------------------------------------------------------------------------
# Emission.

def c_float(text):
    return text if "." in text else text + ".0"


def level_text(v):
    return "%.2ff" % (v / 100.0) if v != 0 else "0.00f"


def columns(items, per_line, indent):
    width = max(len(s) for s in items)
    lines = []
    for i in range(0, len(items), per_line):
        chunk = items[i:i + per_line]
        lines.append(indent + ", ".join(s.rjust(width) for s in chunk))
    return (",\n").join(lines)


def emit(pattern, authored):
    n = len(pattern["rows"])
    per = pattern["per_line"]
    angle_items = [c_float(r) + "f" for r in pattern["rows"]]
    level_items = {hz: [level_text(v) for v in authored[hz]["rows"]] for hz in pattern["hz"]}
    width = max(len(s) for s in angle_items + sum(level_items.values(), []))
    angle_items = [s.rjust(width) for s in angle_items]
    out = []
    out.append("// " + pattern["summary"])
    out.append("// Levels written by tools/patterns/author_patterns.py; change its anchors, not these rows.")
    out.append("// clang-format off")
    out.append('#include "patterns/builtin_patterns.h"')
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("// Row angles in degrees, in the order the rows are added.")
    out.append("constexpr float kAngles[%d] = {" % n)
    out.append(columns(angle_items, per, "    ") + ",")
    out.append("};")
    out.append("")
    out.append("constexpr float kFrequencies[8] = {%s};"
               % ", ".join(("%g" % hz) + ("f" if hz != int(hz) else "") for hz in pattern["hz"]))
    out.append("")
    out.append("// Levels in dB, one row per band, columns as in kAngles.")
    out.append("constexpr float kLevels[8][%d] = {" % n)
    for hz in pattern["hz"]:
        out.append("    // %g Hz" % hz)
        items = [s.rjust(width) for s in level_items[hz]]
        body = columns(items, per, "     ")
        out.append("    {" + body[5:] + "},")
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("Pfr %s()" % pattern["builder"])
    out.append("{")
    out.append("    Pfr pfr;")
    if pattern["name"] is not None:
        out.append('    pfr.name = "%s";' % pattern["name"])
    out.append("    pfr.type = %d;" % pattern["type"])
    out.append("    builtin_patterns::addBands(pfr, kFrequencies, kAngles, kLevels);")
    out.append("    return pfr;")
    out.append("}")
    return "\n".join(out) + "\n"


# ----------------------------------------------------------------------------------------
# Preview: level over angle, one chart per pattern, 0 to 360 degrees left to right and
# 0 dB at the top, grid every 5 dB and 45 degrees; one colour per band from red (lowest)
# to blue (highest), knots as dots.

def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(tag, data):
        crc = zlib.crc32(tag + data) & 0xFFFFFFFF
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", crc)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def preview(pattern, authored, directory):
    width, height, margin = 760, 420, 20
    lowest = min(min(a["knots"].values()) for a in authored.values()) / 100.0
    floor = 5.0 * math.floor(lowest / 5.0 - 0.2)
    px = bytearray([255] * width * height * 3)

    def dot(x, y, rgb, r=0):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                xi, yi = int(round(x)) + dx, int(round(y)) + dy
                if 0 <= xi < width and 0 <= yi < height:
                    px[(yi * width + xi) * 3:(yi * width + xi) * 3 + 3] = bytes(rgb)

    def at(deg, db):
        return (margin + deg / 360.0 * (width - 2 * margin),
                margin + db / floor * (height - 2 * margin))

    for db in range(0, int(floor) - 1, -5):
        for s in range(0, 3600, 4):
            dot(*at(s / 10, db), (215, 215, 215))
    for deg in range(0, 361, 45):
        for s in range(0, 1000, 4):
            dot(*at(deg, floor * s / 1000), (215, 215, 215))
    knots = knot_angles(pattern)
    for bi, hz in enumerate(pattern["hz"]):
        k = bi / 7
        rgb = (int(230 * (1 - k)), 40, int(230 * k))
        levels = authored[hz]["knots"]
        line = [(a, levels[a] / 100.0) for a in knots]
        for (a0, v0), (a1, v1) in zip(line, line[1:]):
            for s in range(60):
                t = s / 60
                dot(*at(a0 + t * (a1 - a0), v0 + t * (v1 - v0)), rgb)
        for a, v in line:
            dot(*at(a, v), rgb, 1)
    write_png(os.path.join(directory, pattern["key"] + ".png"), width, height, px)


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--preview", metavar="DIR", help="write polar plots into DIR")
    parser.add_argument("--report", action="store_true", help="print ranges and largest steps")
    args = parser.parse_args()

    stale = []
    for pattern in PATTERNS:
        authored = author_pattern(pattern)
        try:
            notes = verify_pattern(pattern, authored)
        except AuthoringError as e:
            sys.exit("author_patterns: %s" % e)
        if args.report:
            print("\n".join(notes))
        text = emit(pattern, authored)
        path = os.path.join(OUT_DIR, pattern["key"] + ".cpp")
        if args.check:
            try:
                with open(path) as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                stale.append(path)
        elif not args.preview and not args.report:
            with open(path, "w") as f:
                f.write(text)
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            preview(pattern, authored, args.preview)
    if stale:
        sys.exit("author_patterns: out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
