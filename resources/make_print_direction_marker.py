#!/usr/bin/env python3
"""Draws resources/print_direction_marker.png: the print-direction marker placed in a sheet's
lower left corner. Two dark arrows on a transparent background, both starting at a corner dot:
a broad one pointing up (along the roll, the print's length) and a narrower one pointing right
(across the roll, the width). Standard library only; run it again after changing a shape.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 1021
INK = (34, 34, 34)  # every pixel carries this colour; shape edges live in the alpha channel


def convex(points):
    """Signed distance to a convex polygon given clockwise in image coordinates (y down):
    the largest signed distance to its edge lines, negative inside."""
    edges = []
    n = len(points)
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        # outward normal of a clockwise polygon in y-down coordinates
        nx, ny = dy / length, -dx / length
        edges.append((nx, ny, nx * x0 + ny * y0))
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    box = (min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2)

    def dist(x, y):
        return max(nx * x + ny * y - c for nx, ny, c in edges)

    return box, dist


def disc(cx, cy, r):
    box = (cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2)
    return box, lambda x, y: math.hypot(x - cx, y - cy) - r


def shapes():
    cx, cy = 190.0, 830.0  # the corner both arrows start from
    up_half, right_half = 62.0, 44.0  # half shaft widths
    out = [disc(cx, cy, 105.0)]
    # along the roll: shaft up to y = 330, head tip at y = 40
    out.append(convex([(cx - up_half, 330.0), (cx + up_half, 330.0), (cx + up_half, cy), (cx - up_half, cy)]))
    out.append(convex([(cx, 40.0), (cx + 170.0, 340.0), (cx - 170.0, 340.0)]))
    # across the roll: shaft right to x = 740, head tip at x = 985
    out.append(convex([(cx, cy - right_half), (740.0, cy - right_half), (740.0, cy + right_half), (cx, cy + right_half)]))
    out.append(convex([(730.0, cy - 135.0), (985.0, cy), (730.0, cy + 135.0)]))
    return out


def render():
    alpha = bytearray(SIZE * SIZE)
    for (bx0, by0, bx1, by1), dist in shapes():
        for y in range(max(0, int(by0)), min(SIZE, int(by1) + 1)):
            row = y * SIZE
            for x in range(max(0, int(bx0)), min(SIZE, int(bx1) + 1)):
                # pixel centre; coverage from the distance gives a one-pixel soft edge
                cover = 0.5 - dist(x + 0.5, y + 0.5)
                if cover <= 0.0:
                    continue
                a = 255 if cover >= 1.0 else int(round(cover * 255))
                if a > alpha[row + x]:
                    alpha[row + x] = a
    return alpha


def png(alpha):
    raw = bytearray()
    r, g, b = INK
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw += bytes((r, g, b, alpha[y * SIZE + x]))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("print_direction_marker.png")
    target.write_bytes(png(render()))
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
