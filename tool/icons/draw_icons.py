#!/usr/bin/env python3
"""Draws the program's icons (32x32 and 16x16, 32-bit colour with alpha) as .ico files.

Run from this folder after changing the artwork; the .ico files are kept in the repository.
"""
import struct


def ico(images):
    """images: list of (size, pixels) with pixels[y][x] = (r, g, b, a), top row first."""
    header = struct.pack('<HHH', 0, 1, len(images))
    entries, blobs = b'', b''
    offset = 6 + 16 * len(images)
    for size, pixels in images:
        bmp = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        for y in reversed(range(size)):
            for x in range(size):
                r, g, b, a = pixels[y][x]
                bmp += bytes((b, g, r, a))
        mask_row = ((size + 31) // 32) * 4
        bmp += b'\0' * (mask_row * size)
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(bmp), offset)
        blobs += bmp
        offset += len(bmp)
    return header + entries + blobs


def draw(size, shape):
    return [[shape(x / size, y / size) for x in range(size)] for y in range(size)]


def migrano(x, y):  # a blue disc with a white double arrow
    if (x - 0.5) ** 2 + (y - 0.5) ** 2 > 0.22:
        return (0, 0, 0, 0)
    if 0.25 <= x <= 0.75 and (0.3 <= y <= 0.38 or 0.62 <= y <= 0.7):
        return (255, 255, 255, 255)
    return (16, 140, 231, 255)


def arrow(colour, up):
    def shape(x, y):
        yy = y if up else 1 - y
        head = yy < 0.5 and abs(x - 0.5) <= (0.5 - yy) * 0.9 and yy >= 0.1
        shaft = yy >= 0.5 and yy <= 0.9 and abs(x - 0.5) <= 0.14
        if head or shaft:
            return colour + (255,)
        return (0, 0, 0, 0)
    return shape


def cross(x, y):  # a red square with a white cross
    if not (0.1 <= x <= 0.9 and 0.1 <= y <= 0.9):
        return (0, 0, 0, 0)
    if abs(x - y) < 0.09 or abs(x + y - 1) < 0.09:
        return (255, 255, 255, 255)
    return (200, 40, 40, 255)


def tick(x, y):  # a green disc with a white tick
    if (x - 0.5) ** 2 + (y - 0.5) ** 2 > 0.22:
        return (0, 0, 0, 0)
    on_short = 0.25 <= x <= 0.45 and abs((y - 0.5) - (x - 0.25)) < 0.07
    on_long = 0.43 <= x <= 0.78 and abs((y - 0.7) + (x - 0.45) * 1.1) < 0.07
    if on_short or on_long:
        return (255, 255, 255, 255)
    return (30, 160, 70, 255)


for name, shape in [('migrano', migrano), ('export', arrow((30, 120, 220), True)),
                    ('import', arrow((40, 170, 80), False)), ('exit', cross), ('result_ok', tick)]:
    with open(name + '.ico', 'wb') as f:
        f.write(ico([(32, draw(32, shape)), (16, draw(16, shape))]))
