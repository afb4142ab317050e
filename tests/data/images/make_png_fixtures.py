#!/usr/bin/env python3
"""Writes the small PNG fixtures of the image tests, chunk by chunk, so that every colour type,
bit depth and ancillary chunk is exactly the one the test names. Pictures are 3 x 2 pixels,
rows listed top to bottom."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(name, width, height, depth, color_type, rows, extra=(), interlace=0, raw_stream=None):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    stream = raw_stream if raw_stream is not None else b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    for kind, payload in extra:
        data += chunk(kind, payload)
    data += chunk(b"IDAT", zlib.compress(stream)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


PLTE = (b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
# Indexes 0 1 2 / 2 1 0 at 8 bits.
png("palette.png", 3, 2, 8, 3, [bytes([0, 1, 2]), bytes([2, 1, 0])], [PLTE])
# The same with index 1 half transparent and index 2 transparent.
png("palette-trns.png", 3, 2, 8, 3, [bytes([0, 1, 2]), bytes([2, 1, 0])], [PLTE, (b"tRNS", bytes([255, 128, 0]))])
# 1-bit gray: 1 0 1 / 0 1 0 (bits packed from the high bit).
png("gray1.png", 3, 2, 1, 0, [bytes([0b10100000]), bytes([0b01000000])])
# 8-bit gray with value 50 transparent: 50 100 150 / 200 50 250.
png("gray-trns.png", 3, 2, 8, 0, [bytes([50, 100, 150]), bytes([200, 50, 250])], [(b"tRNS", struct.pack(">H", 50))])
# 16-bit RGBA.
rgba16 = [
    struct.pack(">12H", 65535, 0, 0, 65535, 0, 32768, 0, 65535, 0, 0, 65535, 0),
    struct.pack(">12H", 0, 0, 0, 65535, 65535, 65535, 65535, 65535, 1, 2, 3, 4),
]
png("rgba16.png", 3, 2, 16, 6, rgba16)
# 8-bit RGB with a background colour.
rgb_rows = [bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]), bytes([10, 20, 30, 40, 50, 60, 70, 80, 90])]
png("rgb-bkgd.png", 3, 2, 8, 2, rgb_rows, [(b"bKGD", struct.pack(">3H", 1, 2, 3))])


# Adam7 interlaced 8-bit gray, 3 x 2 with values 10 20 30 / 40 50 60: passes 1 (0,0), 2 none,
# 3 none, 4 (2,0), 5 none, 6 (1,0), 7 row 1 whole.
def adam7_gray(pixels, width, height):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, width, dx))
        ys = list(range(y0, height, dy))
        if not xs or not ys:
            continue
        for y in ys:
            out += b"\0" + bytes(pixels[y][x] for x in xs)
    return out


gray = [[10, 20, 30], [40, 50, 60]]
png("gray-interlaced.png", 3, 2, 8, 0, None, interlace=1, raw_stream=adam7_gray(gray, 3, 2))

# 8-bit RGBA with a white background colour: transparent red, half-transparent black, opaque blue.
png("rgba-bkgd.png", 3, 1, 8, 6, [bytes([255, 0, 0, 0, 0, 0, 0, 128, 0, 0, 255, 255])],
    [(b"bKGD", struct.pack(">3H", 255, 255, 255))])
