#!/usr/bin/env python3
"""Crossings of pairs of sketch curves, worked out with mpmath at 50 digits.

Prints the C++ rows of intersection_table.inc; the intersection tests compare
the checked-in file with this output when mpmath is installed, and compare
the sketch's intersection results with the rows.

The method is independent of the one under test: both curves become fine
polylines, every crossing of two segments seeds Newton's method on the two
curve parameters at 50 digits, and the roots are kept when they lie within
the searched ranges and cross transversally.
"""
import math

import mpmath as mp

mp.mp.dps = 50
TWO_PI = 2 * mp.pi
SAMPLES = 240

LINE, CIRCLE, ARC, ELLIPSE, SPLINE = 0, 1, 3, 4, 5


def line(x0, y0, x1, y1):
    return (LINE, [x0, y0, x1, y1])


def circle(cx, cy, r):
    return (CIRCLE, [cx, cy, r])


def arc(cx, cy, r, start, sweep):
    return (ARC, [cx, cy, r, start, sweep])


def ellipse(cx, cy, angle, major, minor, start, end):
    return (ELLIPSE, [cx, cy, math.cos(angle), math.sin(angle), major, minor, start, end])


def clamped_knots(n, p, interior=None):
    inner = interior if interior is not None else [(i - p) / (n - p) for i in range(p + 1, n)]
    return [0.0] * (p + 1) + list(inner) + [1.0] * (p + 1)


def spline(degree, controls, knots=None, start=0.0, end=1.0):
    knots = knots if knots is not None else clamped_knots(len(controls), degree)
    assert len(knots) == len(controls) + degree + 1
    values = [float(degree), float(len(controls))]
    for x, y in controls:
        values += [x, y]
    return (SPLINE, values + list(knots) + [start, end])


def unpack_spline(values):
    p, n = int(values[0]), int(values[1])
    controls = [(values[2 + 2 * i], values[3 + 2 * i]) for i in range(n)]
    knots = values[2 + 2 * n: 2 + 2 * n + n + p + 1]
    start, end = values[-2], values[-1]
    return p, controls, knots, start, end


def de_boor(p, controls, knots, t):
    n = len(controls)
    t = min(max(t, knots[p]), knots[n])
    k = p
    while k < n - 1 and not (t < knots[k + 1]):
        k += 1
    d = [[mp.mpf(controls[j + k - p][0]), mp.mpf(controls[j + k - p][1])] for j in range(p + 1)]
    for r in range(1, p + 1):
        for j in range(p, r - 1, -1):
            left = mp.mpf(knots[j + k - p])
            right = mp.mpf(knots[j + 1 + k - r])
            alpha = (t - left) / (right - left)
            d[j] = [(1 - alpha) * d[j - 1][0] + alpha * d[j][0], (1 - alpha) * d[j - 1][1] + alpha * d[j][1]]
    return d[p]


def point(curve, t):
    kind, v = curve
    t = mp.mpf(t)
    if kind == LINE:
        return [v[0] + t * (mp.mpf(v[2]) - v[0]), v[1] + t * (mp.mpf(v[3]) - v[1])]
    if kind in (CIRCLE, ARC):
        return [v[0] + v[2] * mp.cos(t), v[1] + v[2] * mp.sin(t)]
    if kind == ELLIPSE:
        length = mp.sqrt(mp.mpf(v[2]) ** 2 + mp.mpf(v[3]) ** 2)
        ax, ay = v[2] / length, v[3] / length
        a, b = v[4] * mp.cos(t), v[5] * mp.sin(t)
        return [v[0] + a * ax - b * ay, v[1] + a * ay + b * ax]
    p, controls, knots, _, _ = unpack_spline(v)
    return de_boor(p, controls, knots, t)


def search_range(curve, bound, closed_form_partner):
    """The parameter range the sketch searches, as (lo, hi)."""
    kind, v = curve
    if kind == LINE:
        return (mp.mpf(0), mp.mpf(1)) if bound else (mp.mpf(-100), mp.mpf(100))
    if kind == CIRCLE:
        return (mp.mpf(0), TWO_PI)
    if kind == ARC:
        s, w = mp.mpf(v[3]), mp.mpf(v[4])
        e = s + w if bound else (s + TWO_PI if w > 0 else s - TWO_PI)
        return (min(s, e), max(s, e))
    if kind == ELLIPSE:
        s, e = mp.mpf(v[6]), mp.mpf(v[7])
        if not bound and closed_form_partner:
            e = s + TWO_PI if e >= s else s - TWO_PI
        return (min(s, e), max(s, e))
    _, _, _, s, e = unpack_spline(v)
    return (mp.mpf(min(s, e)), mp.mpf(max(s, e)))


def polyline(curve, lo, hi):
    count = 2 if curve[0] == LINE else SAMPLES
    ts = [lo + (hi - lo) * i / (count - 1) for i in range(count)]
    return ts, [[float(c) for c in point(curve, t)] for t in ts]


def segment_crossings(ta, pa, tb, pb):
    """Parameter seeds where the two polylines cross."""
    seeds = []
    for i in range(len(pa) - 1):
        (ax0, ay0), (ax1, ay1) = pa[i], pa[i + 1]
        for j in range(len(pb) - 1):
            (bx0, by0), (bx1, by1) = pb[j], pb[j + 1]
            if max(ax0, ax1) < min(bx0, bx1) or max(bx0, bx1) < min(ax0, ax1):
                continue
            if max(ay0, ay1) < min(by0, by1) or max(by0, by1) < min(ay0, ay1):
                continue
            dax, day, dbx, dby = ax1 - ax0, ay1 - ay0, bx1 - bx0, by1 - by0
            den = dax * dby - day * dbx
            if den == 0:
                continue
            ex, ey = bx0 - ax0, by0 - ay0
            s = (ex * dby - ey * dbx) / den
            r = (ex * day - ey * dax) / den
            slack = 1e-6
            if -slack <= s <= 1 + slack and -slack <= r <= 1 + slack:
                seeds.append((ta[i] + s * (ta[i + 1] - ta[i]), tb[j] + r * (tb[j + 1] - tb[j])))
    return seeds


def tangent(curve, t):
    return [mp.diff(lambda x: point(curve, x)[k], t) for k in range(2)]


def crossings(first, second, bound_first, bound_second):
    closed_form = first[0] == LINE or second[0] == LINE
    lo1, hi1 = search_range(first, bound_first, closed_form)
    lo2, hi2 = search_range(second, bound_second, closed_form)
    ta, pa = polyline(first, lo1, hi1)
    tb, pb = polyline(second, lo2, hi2)
    margin = mp.mpf(10) ** -12
    found = []
    for seed in segment_crossings(ta, pa, tb, pb):
        def system(s, t):
            p, q = point(first, s), point(second, t)
            return [p[0] - q[0], p[1] - q[1]]
        s, t = mp.findroot(system, (mp.mpf(seed[0]), mp.mpf(seed[1])))
        if not (lo1 - margin <= s <= hi1 + margin and lo2 - margin <= t <= hi2 + margin):
            continue
        u, v = tangent(first, s), tangent(second, t)
        cross = abs(u[0] * v[1] - u[1] * v[0])
        if cross <= mp.mpf("1e-6") * mp.sqrt(u[0] ** 2 + u[1] ** 2) * mp.sqrt(v[0] ** 2 + v[1] ** 2):
            continue
        if any(abs(s - fs) < mp.mpf("1e-20") and abs(t - ft) < mp.mpf("1e-20") for fs, ft in found):
            continue
        found.append((s, t))
    found.sort()
    return [(s, t, point(first, s)) for s, t in found]


# Ends: a line through an arc's start point, and through an ellipse's start.
def arc_start_line(cx, cy, r, start):
    x, y = cx + r * math.cos(start), cy + r * math.sin(start)
    return line(cx, cy, cx + 2 * (x - cx), cy + 2 * (y - cy))


def ellipse_start_line(e, reach=2.0):
    _, v = e
    p = point(e, v[6])
    x, y = float(p[0]), float(p[1])
    return line(v[0], v[1], v[0] + reach * (x - v[0]), v[1] + reach * (y - v[1]))


wave3 = [(0.0, -1.0), (1.0, 2.0), (2.0, -2.0), (3.0, 2.0), (4.0, -1.5), (5.0, 1.0)]
wave7 = [(0.0, -1.0), (0.7, 2.5), (1.4, -2.5), (2.1, 2.5), (2.8, -2.5), (3.5, 2.5), (4.2, -2.5), (5.0, 1.0)]
quintic = [(0.0, 1.0), (1.0, -3.0), (2.0, 4.0), (3.0, -4.0), (4.0, 3.0), (5.0, -1.0)]
tilted = ellipse(0.5, 0.25, 0.4, 3.0, 1.5, 0.0, 2 * math.pi)
half_ellipse = ellipse(1.0, -0.5, -0.3, 2.5, 1.25, 0.3, 3.6)
reflected_ellipse = ellipse(-0.5, 0.5, 0.9, 2.0, 1.0, 1.0, -2.0)

CASES = [
    ("line line", line(0, 0, 4, 3), line(0, 3, 4, -1), True, True),
    ("line line unbound", line(0, 0, 1, 1), line(3, 0, 3, 1), False, False),
    ("line circle", line(-3, -1, 3, 1.5), circle(0.25, 0, 2), True, True),
    ("line arc", line(-3, 0.5, 3, 0.5), arc(0, 0, 2, 0.2, 2.0), True, True),
    ("line arc unbound", line(-3, 0.5, 3, 0.5), arc(0, 0, 2, 0.2, 2.0), True, False),
    ("line clockwise arc", line(0.3, -3, 0.3, 3), arc(0, 0, 1.5, 2.0, -3.5), True, True),
    ("line arc start", arc_start_line(1, 2, 1.75, 0.7), arc(1, 2, 1.75, 0.7, 1.2), True, True),
    ("line clockwise arc start", arc_start_line(-1, 0.5, 2.25, 4.1), arc(-1, 0.5, 2.25, 4.1, -2.0), True, True),
    ("line ellipse", line(-4, -1, 4, 2), tilted, True, True),
    ("line elliptical arc", line(-2, -2, 4, 1.5), half_ellipse, True, True),
    ("line elliptical arc unbound", line(-2, -2, 4, 1.5), half_ellipse, True, False),
    ("line elliptical arc start", ellipse_start_line(half_ellipse), half_ellipse, True, True),
    ("line reflected elliptical arc start", ellipse_start_line(reflected_ellipse), reflected_ellipse, True, True),
    ("line spline degree 1 chord", line(0, 0, 2, 2), spline(1, [(0, 2), (2, 0)], [0, 0, 1, 1], 0.2, 0.9), True, True),
    ("line spline degree 1", line(0, 0.25, 5, 0.25), spline(1, wave3[:5]), True, True),
    ("line spline degree 2", line(0, 0.1, 5, 0.3), spline(2, wave3), True, True),
    ("line spline degree 3", line(0, 0.2, 5, -0.2), spline(3, wave3, None, 0.1, 0.95), True, True),
    ("line spline degree 4", line(0, -0.3, 5, 0.4), spline(4, wave7), True, True),
    ("line spline degree 5", line(0, 0.05, 5, 0.05), spline(5, quintic), True, True),
    ("line spline degree 6", line(0, 0.3, 5, 0.1), spline(6, wave7), True, True),
    ("line spline degree 7", line(0, 0.1, 5, 0.2), spline(7, wave7), True, True),
    ("line spline unbound line", line(1, 0.2, 2, 0.2), spline(3, wave3), False, True),
    ("circle circle", circle(0, 0, 2), circle(2.5, 1, 1.5), True, True),
    ("circle arc", circle(0, 0, 2), arc(1, 1.5, 1.25, 4.0, 2.5), True, True),
    ("arc arc", arc(0, 0, 2, 0.1, 1.4), arc(2.5, 1, 1.5, 1.5, 3.0), True, True),
    ("circle ellipse", circle(0.5, 0.25, 2.2), tilted, True, True),
    ("arc elliptical arc", arc(0.5, -0.5, 2.0, 0.5, 4.0), half_ellipse, True, True),
    ("ellipse ellipse", tilted, ellipse(0.0, 0.5, 1.9, 2.8, 1.2, 0.0, 2 * math.pi), True, True),
    ("unbound arc ellipse", arc(0.5, 0.25, 2.2, 0.2, 1.0), tilted, False, True),
    ("circle spline degree 2", circle(2.5, 0, 1.8), spline(2, wave3), True, True),
    ("circle spline degree 5", circle(2.5, 0.5, 2.0), spline(5, quintic), True, True),
    # A single span whose bulge a cubic through four samples does not see.
    ("circle spline degree 6 bulge", circle(5.3, 1.6, 0.4),
     spline(6, [(0, 0), (1, 6), (2, -6), (3, 6), (4, -6), (5, 6), (6, 0)]), True, True),
    ("arc spline degree 3", arc(2.5, 0, 1.8, 2.5, 2.5), spline(3, wave3), True, True),
    ("arc spline degree 7", arc(2.5, 0, 1.6, -0.5, 3.8), spline(7, wave7), True, True),
    ("ellipse spline degree 4", ellipse(2.5, 0, 0.2, 2.4, 1.1, 0, 2 * math.pi), spline(4, wave7), True, True),
    ("elliptical arc spline degree 6", half_ellipse, spline(6, wave7, None, 0.05, 0.9), True, True),
    ("spline degree 1 spline degree 3",
     spline(1, [(0, 0), (1.5, 1.5), (3, -1), (5, 1.2)], [0, 0, 0.3, 0.55, 1, 1]), spline(3, wave3), True, True),
    ("spline degree 2 spline degree 4", spline(2, [(0, 1.5), (2, -3), (3.5, 3), (5, -1.5)]), spline(4, wave7), True, True),
    ("spline degree 5 spline degree 7", spline(5, quintic), spline(7, wave7), True, True),
    ("spline degree 3 spline degree 6", spline(3, [(0.5, -2), (1.5, 3), (3.5, -3), (4.5, 2)]), spline(6, wave7), True, True),
]


def number(x):
    return repr(float(x))


def curve_text(curve):
    kind, values = curve
    return "{" + str(kind) + ", {" + ", ".join(number(v) for v in values) + "}}"


def main():
    print("// Generated by intersection_table.py with mpmath at 50 digits; do not edit.")
    for name, first, second, bound_first, bound_second in CASES:
        rows = crossings(first, second, bound_first, bound_second)
        expected = ", ".join(
            "{" + ", ".join(number(x) for x in (s, t, p[0], p[1])) + "}" for s, t, p in rows)
        print(f'{{"{name}", {curve_text(first)}, {curve_text(second)}, '
              f'{str(bound_first).lower()}, {str(bound_second).lower()}, {{{expected}}}}},')


main()
