#!/usr/bin/env python3
"""Draws the demo product's logo, the picture on the wizard's left panel (157x260, 24-bit BMP):
a warm sunrise over three hills, the product's "K" on the sun. The lower third stays light,
because the wizard writes the company's name and web address over it.
The build runs it (target demo_product); usage: make-logo.py OUTPUT.bmp"""
import math, struct, sys

W, H = 157, 260

def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))

def pixel(x, y):
    c = mix((232, 120, 60), (252, 236, 200), y / (H * 0.45))        # the sky
    sx, sy, r = W / 2, 92, 30                                         # the sun
    d = math.hypot(x - sx, y - sy)
    if d < r:
        c = mix((255, 214, 90), (255, 246, 190), d / r)
        # a "K": a stem and two arms
        if (abs(x - (sx - 9)) <= 2 and abs(y - sy) <= 15) or \
           (abs((x - (sx - 7)) - (sy - y)) <= 2 and 0 <= sy - y <= 15 and x >= sx - 7) or \
           (abs((x - (sx - 7)) - (y - sy)) <= 2 and 0 <= y - sy <= 15 and x >= sx - 7):
            c = (150, 60, 30)
    elif d < r + 6:
        c = mix(c, (255, 230, 150), (r + 6 - d) / 6 * 0.6)
    for base, height, phase, colour in ((128, 16, 0.0, (120, 160, 90)), (140, 12, 1.7, (90, 140, 80)),
                                        (152, 10, 3.1, (70, 120, 70))):
        if y >= base - height * math.sin(x / W * math.pi * 1.4 + phase) ** 2:
            c = colour
    if y >= 168:                                                       # the light ground for the texts
        c = mix((226, 236, 214), (250, 252, 246), (y - 168) / (H - 168))
    return c

def write_bmp(path):
    row_bytes = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):                                     # BMP rows go bottom-up
        row = bytearray()
        for x in range(W):
            r, g, b = (max(0, min(255, int(v))) for v in pixel(x, y))
            row += bytes((b, g, r))
        data += row + b'\0' * (row_bytes - len(row))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)

write_bmp(sys.argv[1])
