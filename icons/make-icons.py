#!/usr/bin/env python3
"""Draws the till's icon (a red tile with a white ball) and writes every size
the bundle lists: PNGs, the Windows icon file and the macOS icon file.
Run it again after changing the drawing; its outputs are committed."""
import struct
import zlib
from pathlib import Path

RED = (0xC4, 0x00, 0x21)
WHITE = (0xFF, 0xFF, 0xFF)
HERE = Path(__file__).resolve().parent


def coverage(size, inside, samples=4):
    """Fraction of each pixel covered by the shape `inside(x, y)` on a unit square."""
    grid = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    hits += inside(x, y)
            row.append(hits / (samples * samples))
        grid.append(row)
    return grid


def rounded_square(x, y, margin=0.04, radius=0.2):
    lo, hi = margin + radius, 1 - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def disk(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def draw(size):
    """RGBA rows, top to bottom."""
    tile = coverage(size, rounded_square)
    ball = coverage(size, disk(0.5, 0.52, 0.3))
    band = coverage(size, lambda x, y: disk(0.5, 0.52, 0.3)(x, y) and abs(y - 0.52) <= 0.09)
    spot = coverage(size, disk(0.5, 0.52, 0.055))
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            # white ball with a red band and a white spot, on the red tile
            white = ball[y][x] * (1 - band[y][x]) + spot[y][x]
            white = min(white, 1.0)
            alpha = tile[y][x]
            r = round(RED[0] + (WHITE[0] - RED[0]) * white)
            g = round(RED[1] + (WHITE[1] - RED[1]) * white)
            b = round(RED[2] + (WHITE[2] - RED[2]) * white)
            row += bytes((r, g, b, round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bmp_entry(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for i in range(0, len(row), 4) for p in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                      for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def ico(sizes):
    images = []
    for size in sizes:
        rows = draw(size)
        images.append((size, png(rows) if size >= 256 else bmp_entry(rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns():
    entries = b""
    for kind, size in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)):
        data = png(draw(size))
        entries += kind + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(entries) + 8) + entries


def main():
    (HERE / "32x32.png").write_bytes(png(draw(32)))
    (HERE / "128x128.png").write_bytes(png(draw(128)))
    (HERE / "128x128@2x.png").write_bytes(png(draw(256)))
    (HERE / "icon.png").write_bytes(png(draw(512)))
    (HERE / "icon.ico").write_bytes(ico([32, 16, 24, 48, 64, 256]))
    (HERE / "icon.icns").write_bytes(icns())


if __name__ == "__main__":
    main()
