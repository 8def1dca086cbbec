#!/usr/bin/env python3
"""Draws the window icon: a cream quill on a dark disc, 180 x 180 RGBA, written as a PNG
with one IHDR, one IDAT and one IEND chunk (non-interlaced, colour type 6)."""
import math
import struct
import sys
import zlib

SIZE = 180
SAMPLES = 4  # per axis, for anti-aliased edges

DISC = (30, 34, 46)
RING = (196, 160, 84)
VANE = (236, 226, 202)
SHAFT = (120, 92, 52)
NIB = (60, 60, 70)


def feather_layer(x, y):
    """Colour of the quill at (x, y), or None."""
    # Feather axis from the lower left to the upper right.
    a = math.radians(45)
    dx, dy = x - 90, y - 92
    u = dx * math.cos(a) - dy * math.sin(a)
    v = dx * math.sin(a) + dy * math.cos(a)
    if -82 <= u <= -52 and abs(v) <= 0.9 + (u + 82) * 0.09:
        return NIB
    if -58 <= u <= 62 and abs(v) <= 1.6:
        return SHAFT
    if -46 <= u <= 64:
        t = (u + 46) / 110
        half = 26 * math.sin(math.pi * t) ** 0.7 * (1.0 if v < 0 else 0.8)
        if abs(v) <= half:
            # Small cuts in the vane suggest barbs.
            if (u - abs(v) * 0.9) % 15 < 1.3 and abs(v) > 4:
                return None
            return VANE
    return None


def pixel(px, py):
    r = g = b = a = 0.0
    n = SAMPLES * SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            d = math.hypot(x - 90, y - 90)
            if d > 87:
                continue
            colour = RING if d > 82 else DISC
            quill = feather_layer(x, y)
            if quill and d <= 82:
                colour = quill
            r += colour[0]
            g += colour[1]
            b += colour[2]
            a += 255
    if a == 0:
        return (0, 0, 0, 0)
    cover = a / 255
    return (round(r / cover), round(g / cover), round(b / cover), round(a / n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    raw = bytearray()
    for py in range(SIZE):
        raw.append(0)  # filter type None
        for px in range(SIZE):
            raw.extend(pixel(px, py))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "icon.png")
