#!/usr/bin/env python3
"""Random line sketches and their faces, worked out with shapely.

For every seed given on the command line it draws a random graph of line
segments (edges between a few random points, plus some free segments) and
prints:

    case <seed>
    L x0 y0 x1 y1        one per segment, in sketch order
    P x y <kept>         one per point where two segments cross inside both
                         (away from every segment end); kept 1 when face
                         boundaries of two or more segments meet there
    F <area> <touches>   one per face of the noded segments (polygonize),
                         touches 1 when its boundary passes a kept crossing

The region tests build the sketch from the L rows, once as it is and once
with a sketch point on every P, and compare the region count and areas.
Numbers are printed with 17 significant digits so they read back exactly.
"""
import random
import sys

from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union

TOUCH = 1e-7


def segments_for(seed):
    rng = random.Random(seed)
    corners = [(round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3)) for _ in range(9)]
    segments = []
    for _ in range(14):
        a, b = rng.sample(range(len(corners)), 2)
        segments.append((corners[a], corners[b]))
    for _ in range(4):
        segments.append(((round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3)),
                         (round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3))))
    # The same edge drawn twice would be an overlap: keep the first.
    unique = []
    for s in segments:
        if s not in unique and (s[1], s[0]) not in unique:
            unique.append(s)
    return unique


def crossing_points(segments):
    ends = [Point(p) for s in segments for p in s]
    lines = [LineString(s) for s in segments]
    points = []
    for i in range(len(lines)):
        for k in range(i + 1, len(lines)):
            hit = lines[i].intersection(lines[k])
            if hit.is_empty or hit.geom_type != "Point":
                continue
            if any(hit.distance(e) <= TOUCH for e in ends):
                continue
            if any(hit.distance(p) <= TOUCH for p in points):
                continue
            points.append(hit)
    return points


def kept_crossings(segments, points, faces):
    """The crossing points where boundary stretches of two or more segments
    still meet once dangling and bridging stretches are gone."""
    boundary = unary_union([f.boundary for f in faces]) if faces else None
    noded = unary_union([LineString(s) for s in segments])
    edges = list(noded.geoms) if hasattr(noded, "geoms") else [noded]
    lines = [LineString(s) for s in segments]
    kept = []
    for p in points:
        owners = set()
        for edge in edges:
            if boundary is None or edge.distance(p) > TOUCH:
                continue
            middle = edge.interpolate(0.5, normalized=True)
            if boundary.distance(middle) > TOUCH:
                continue
            owners.update(i for i, line in enumerate(lines) if line.distance(middle) <= TOUCH)
        kept.append(len(owners) >= 2)
    return kept


def main():
    for seed in (int(a) for a in sys.argv[1:]):
        segments = segments_for(seed)
        points = crossing_points(segments)
        faces = list(polygonize(unary_union([LineString(s) for s in segments])))
        print("case", seed)
        for (x0, y0), (x1, y1) in segments:
            print("L %.17g %.17g %.17g %.17g" % (x0, y0, x1, y1))
        kept = kept_crossings(segments, points, faces)
        for p, k in zip(points, kept):
            print("P %.17g %.17g %d" % (p.x, p.y, 1 if k else 0))
        for face in faces:
            touches = any(k and face.boundary.distance(p) <= TOUCH for p, k in zip(points, kept))
            print("F %.17g %d" % (face.area, 1 if touches else 0))


if __name__ == "__main__":
    main()
