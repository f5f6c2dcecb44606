#!/usr/bin/env python3
"""Offsets of chains of sketch lines and arcs, worked out with shapely.

Prints the C++ rows of offset_table.inc; the offset tests compare the
checked-in file with this output when shapely is installed, and check that
the sketch's offset curves run through these vertices.

Each chain becomes a polyline (arcs in 4096 pieces) and is offset with
mitred corners: open chains by parallel_offset, closed ones by buffering
their polygon. Corner vertices are always kept; other vertices are thinned.
The library simplifies the polyline of an arc first, so vertices on offset
arcs are good to about 1e-6, and a free end of an arc is offset along its
last chord's normal, about 1e-4 off. Each row ends with how far the
thinned polyline strays from the full one.
"""
import math

from shapely.geometry import LineString, Polygon

ARC_PIECES = 4096
KEPT_PER_CASE = 96


def line(x0, y0, x1, y1):
    return ("L", [x0, y0, x1, y1])


def arc(cx, cy, r, start, sweep):
    return ("A", [cx, cy, r, start, sweep])


def chain_points(segments):
    points = []
    for kind, v in segments:
        if kind == "L":
            piece = [(v[0], v[1]), (v[2], v[3])]
        else:
            cx, cy, r, s, w = v
            piece = [(cx + r * math.cos(s + w * i / ARC_PIECES), cy + r * math.sin(s + w * i / ARC_PIECES))
                     for i in range(ARC_PIECES + 1)]
        if points and math.dist(points[-1], piece[0]) < 1e-12:
            piece = piece[1:]
        points += piece
    return points


def offset_vertices(segments, distance, closed):
    points = chain_points(segments)
    if closed:
        ring = Polygon(points[:-1])
        if ring.exterior.is_ccw:
            outline = ring.buffer(-distance, join_style=2, mitre_limit=1e9)
        else:
            outline = ring.buffer(distance, join_style=2, mitre_limit=1e9)
        return list(outline.exterior.coords)[:-1]
    side = "left" if distance > 0 else "right"
    result = list(LineString(points).parallel_offset(abs(distance), side, join_style=2, mitre_limit=1e9).coords)
    # Which way a right-hand offset runs differs between library versions:
    # orient it along the chain.
    if math.dist(result[-1], points[0]) < math.dist(result[0], points[0]):
        result.reverse()
    return result


def thinned(vertices, closed):
    if closed and math.dist(vertices[0], vertices[-1]) < 1e-9:
        vertices = vertices[:-1]
    count = len(vertices)
    keep = {0, count - 1}
    step = max(1, count // KEPT_PER_CASE)
    keep.update(range(0, count, step))
    for i in range(count):
        if not closed and (i == 0 or i == count - 1):
            continue
        a, b, c = vertices[i - 1], vertices[i], vertices[(i + 1) % count]
        turn = math.atan2((b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]),
                          (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]))
        if abs(turn) > 1e-2:
            keep.add(i)
    kept = sorted(keep)
    return [vertices[i] for i in kept], thinning_error(vertices, kept, closed)


def segment_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def thinning_error(vertices, kept, closed):
    """How far the dropped vertices lie from the thinned polyline."""
    worst = 0.0
    spans = list(zip(kept, kept[1:]))
    if closed:
        spans.append((kept[-1], kept[0] + len(vertices)))
    for i, j in spans:
        a, b = vertices[i % len(vertices)], vertices[j % len(vertices)]
        for k in range(i + 1, j):
            worst = max(worst, segment_distance(vertices[k % len(vertices)], a, b))
    return worst


CASES = [
    ("open polyline left", [line(0, 0, 4, 0), line(4, 0, 6, 3), line(6, 3, 9, 2)], 0.5, False),
    ("open polyline right", [line(0, 0, 4, 0), line(4, 0, 6, 3), line(6, 3, 9, 2)], -0.75, False),
    ("reversed member", [line(0, 0, 3, 1), line(5, -1, 3, 1), line(5, -1, 8, 0)], 0.4, False),
    ("rectangle inwards", [line(0, 0, 6, 0), line(6, 0, 6, 4), line(6, 4, 0, 4), line(0, 4, 0, 0)], 0.5, True),
    ("rectangle outwards", [line(0, 0, 6, 0), line(6, 0, 6, 4), line(6, 4, 0, 4), line(0, 4, 0, 0)], -0.8, True),
    ("counter-clockwise arc", [arc(1, 2, 3, 0.3, 2.0)], 0.6, False),
    ("clockwise arc", [arc(1, 2, 3, 2.3, -2.0)], 0.6, False),
    ("hairpin outwards", [line(0, -1, 4, -1), arc(4, 0, 1, -math.pi / 2, math.pi), line(4, 1, 0, 1)], -0.3, False),
    ("hairpin inwards", [line(0, -1, 4, -1), arc(4, 0, 1, -math.pi / 2, math.pi), line(4, 1, 0, 1)], 0.6, False),
    # A corner between a line and an arc on the side where the offsets cross
    # (on the other side the library mitres the arc's chord, not the arc; and
    # where its simplification swallows the arc's first chords its corner
    # drifts by several 1e-3, so such corners are left to the exact tests).
    ("line into arc corner", [line(-3, 0, 0, 0), arc(1.2, 1.6, 2, math.atan2(-1.6, -1.2), 1.5)], -0.25, False),
]


def number(x):
    return repr(float(x))


def main():
    print("// Generated by offset_table.py with shapely; do not edit.")
    for name, segments, distance, closed in CASES:
        parts = ", ".join("{" + ("0" if kind == "L" else "3") + ", {" + ", ".join(number(x) for x in v) + "}}"
                          for kind, v in segments)
        vertices, error = thinned(offset_vertices(segments, distance, closed), closed)
        expected = ", ".join("{" + number(x) + ", " + number(y) + "}" for x, y in vertices)
        print(f'{{"{name}", {{{parts}}}, {number(distance)}, {str(closed).lower()}, {{{expected}}}, '
              f'{float(f"{error:.1e}")!r}}},')


main()
