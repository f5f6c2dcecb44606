#!/usr/bin/env python3
"""Draws the start-up window's emblem and wordmark and writes them as PNG
bytes into windows/startup_artwork.cpp. Run by hand when the artwork changes;
the build only compiles the generated source."""

import math
import struct
import sys
import zlib
from pathlib import Path

SAMPLES = 4  # per axis, for anti-aliasing


def png_bytes(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside(polygon, x, y):
    hit = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) or None for one sample point."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    sample = shade(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
                    if sample is None:
                        continue
                    r, g, b, a = sample
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            count = SAMPLES * SAMPLES
            alpha = acc[3] / count
            if alpha <= 0:
                row += [0, 0, 0, 0]
                continue
            row += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                    round(alpha * 255)]
        rows.append(row)
    return rows


def emblem():
    width, height = 120, 121
    cx, cy, radius = 60.0, 60.5, 54.0
    corners = [(cx + radius * math.cos(math.radians(a)), cy + radius * math.sin(math.radians(a)))
               for a in (-90, -30, 30, 90, 150, 210)]
    top = [corners[0], corners[1], (cx, cy), corners[5]]
    right = [corners[1], corners[2], corners[3], (cx, cy)]
    left = [corners[5], (cx, cy), corners[3], corners[4]]
    faces = [(top, (0x8F, 0xB8, 0xFA)), (right, (0x2F, 0x5F, 0xC4)), (left, (0x49, 0x89, 0xF3))]
    edges = [(corners[i], corners[(i + 1) % 6]) for i in range(6)]
    edges += [((cx, cy), corners[i]) for i in (1, 3, 5)]

    def shade(x, y):
        for (a, b) in edges:
            if segment_distance(x, y, a[0], a[1], b[0], b[1]) < 1.6:
                return (0xF3, 0xF6, 0xFA, 1.0)
        for polygon, colour in faces:
            if inside(polygon, x, y):
                return colour + (1.0,)
        return None

    return width, height, render(width, height, shade)


GLYPHS = {
    "M": (5, [[(0, 6), (0, 0), (2, 3.2), (4, 0), (4, 6)]]),
    "O": (5, [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]]),
    "R": (5, [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]]),
    "V": (5, [[(0, 0), (2, 6), (4, 0)]]),
    "I": (1.6, [[(0, 0), (0, 6)]]),
    "C": (5, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]]),
    "A": (5, [[(0, 6), (2, 0), (4, 6)], [(0.8, 4), (3.2, 4)]]),
    "D": (5, [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 1), (3, 0), (0, 0)]]),
}


def wordmark():
    width, height = 300, 100
    unit = 8.0
    stroke = 1.9
    words = [("MORVI", (0xF3, 0xF6, 0xFA)), ("CAD", (0x49, 0x89, 0xF3))]
    total = sum(GLYPHS[c][0] for word, _ in words for c in word) + 1.0 - 1.0
    x = (width - (total - 1.0) * unit) / 2
    y = (height - 6 * unit) / 2
    segments = []
    for word, colour in words:
        for c in word:
            advance, strokes = GLYPHS[c]
            for line in strokes:
                for (a, b) in zip(line, line[1:]):
                    segments.append(((x + a[0] * unit, y + a[1] * unit),
                                     (x + b[0] * unit, y + b[1] * unit), colour))
            x += advance * unit
        x += 0.6 * unit

    def shade(px, py):
        for (a, b, colour) in segments:
            if segment_distance(px, py, a[0], a[1], b[0], b[1]) < stroke * unit / 4:
                return colour + (1.0,)
        return None

    return width, height, render(width, height, shade)


def cpp_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return ("const std::uint8_t %s[] = {\n" % name) + "\n".join(lines) + "\n};\n"


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "startup_artwork.cpp"
    emblem_png = png_bytes(*emblem())
    wordmark_png = png_bytes(*wordmark())
    source = (
        "// Generated by windows/artwork/make_startup_artwork.py; do not edit by hand.\n"
        "#include \"windows/program_resources.h\"\n\n"
        "#include <cstdint>\n\n"
        "namespace morvi::windows {\n"
        "namespace {\n\n" + cpp_array("kWordmarkPng", wordmark_png) + "\n" +
        cpp_array("kEmblemPng", emblem_png) + "\n"
        "}  // namespace\n\n"
        "std::span<const std::uint8_t> programResource(int identifier) {\n"
        "  switch (identifier) {\n"
        "    case kWordmarkResource: return kWordmarkPng;\n"
        "    case kEmblemResource: return kEmblemPng;\n"
        "    default: return {};\n"
        "  }\n"
        "}\n\n"
        "}  // namespace morvi::windows\n")
    target.write_text(source)


if __name__ == "__main__":
    main()
