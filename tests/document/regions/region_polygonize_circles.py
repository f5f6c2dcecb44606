#!/usr/bin/env python3
"""Random sketches of circles and line segments, and their faces, worked out
with shapely.

For every seed given on the command line it draws a few circles and segments
in a 100 x 100 box and prints:

    case <seed>
    L x0 y0 x1 y1        one per segment, in sketch order
    C cx cy r            one per circle, after the segments
    P x y                one per crossing of two curves, exact (closed forms
                         for line-line, line-circle and circle-circle)
    F <area>             one per face of the noded curves (polygonize), each
                         circle a 4096-gon through its points

The region tests build the sketch with a sketch point on every P, so every
face is a region, and compare the count and the areas (the polygons leave
the areas about 1e-6 short of the exact ones).
"""
import math
import random
import sys

from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union

CIRCLE_SIDES = 4096


def curves_for(seed):
    rng = random.Random(seed)
    circles = [(round(rng.uniform(20, 80), 3), round(rng.uniform(20, 80), 3), round(rng.uniform(6, 30), 3))
               for _ in range(4)]
    segments = []
    for _ in range(4):
        segments.append(((round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3)),
                         (round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3))))
    return segments, circles


def on_segment(p, a, b):
    (x, y), (x0, y0), (x1, y1) = p, a, b
    dx, dy = x1 - x0, y1 - y0
    t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)
    return 0.0 < t < 1.0


def line_line(a, b):
    hit = LineString(a).intersection(LineString(b))
    return [(hit.x, hit.y)] if not hit.is_empty and hit.geom_type == "Point" else []


def line_circle(a, b, circle):
    cx, cy, r = circle
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    fx, fy = x0 - cx, y0 - cy
    qa = dx * dx + dy * dy
    qb = 2 * (fx * dx + fy * dy)
    qc = fx * fx + fy * fy - r * r
    disc = qb * qb - 4 * qa * qc
    if disc <= 0:
        return []
    root = math.sqrt(disc)
    points = []
    for t in ((-qb - root) / (2 * qa), (-qb + root) / (2 * qa)):
        if 0.0 < t < 1.0:
            points.append((x0 + t * dx, y0 + t * dy))
    return points


def circle_circle(c1, c2):
    (x1, y1, r1), (x2, y2, r2) = c1, c2
    d = math.hypot(x2 - x1, y2 - y1)
    if d >= r1 + r2 or d <= abs(r1 - r2):
        return []
    a = (r1 * r1 - r2 * r2 + d * d) / (2 * d)
    h = math.sqrt(r1 * r1 - a * a)
    mx, my = x1 + a * (x2 - x1) / d, y1 + a * (y2 - y1) / d
    return [(mx + h * (y2 - y1) / d, my - h * (x2 - x1) / d), (mx - h * (y2 - y1) / d, my + h * (x2 - x1) / d)]


def ring(circle):
    cx, cy, r = circle
    points = [(cx + r * math.cos(2 * math.pi * k / CIRCLE_SIDES), cy + r * math.sin(2 * math.pi * k / CIRCLE_SIDES))
              for k in range(CIRCLE_SIDES)]
    return LineString(points + [points[0]])


def main():
    for seed in (int(a) for a in sys.argv[1:]):
        segments, circles = curves_for(seed)
        crossings = []
        for i in range(len(segments)):
            for k in range(i + 1, len(segments)):
                crossings += [p for p in line_line(segments[i], segments[k])
                              if on_segment(p, *segments[i]) and on_segment(p, *segments[k])]
            for circle in circles:
                crossings += line_circle(*segments[i], circle)
        for i in range(len(circles)):
            for k in range(i + 1, len(circles)):
                crossings += circle_circle(circles[i], circles[k])
        faces = list(polygonize(unary_union([LineString(s) for s in segments] + [ring(c) for c in circles])))
        print("case", seed)
        for (x0, y0), (x1, y1) in segments:
            print("L %.17g %.17g %.17g %.17g" % (x0, y0, x1, y1))
        for cx, cy, r in circles:
            print("C %.17g %.17g %.17g" % (cx, cy, r))
        for x, y in crossings:
            print("P %.17g %.17g" % (x, y))
        for face in faces:
            print("F %.17g" % face.area)


if __name__ == "__main__":
    main()
