#!/usr/bin/env python3
"""Draws the wizard's bitmaps: LEFTLOGO (the picture on the wizard's left panel), BACKGROUND
(the full-screen backdrop, stretched by the program) and CHECKICONS (the selection tree's four
16x16 tick boxes, magenta as the transparent colour). Plain Python, no imaging library: the
pictures are simple shapes and gradients. Run it to regenerate the .bmp files beside it."""
import math, os, struct

def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):          # BMP rows go bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((max(0, min(255, int(b))), max(0, min(255, int(g))), max(0, min(255, int(r)))))
        row += b'\0' * (row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))

# LEFTLOGO: a pale sky gradient with three stacked blocks (the subsystems of a system) in
# blues; the lower part stays light, because the company name and the web address are drawn
# over it in blue with a white shadow.
def leftlogo(x, y, w=157, h=260):
    top, bottom = (56, 104, 168), (236, 242, 250)
    t = min(1.0, y / (h * 0.62))
    c = mix(top, bottom, t * t * (3 - 2 * t))
    cx = w / 2
    blocks = [(46, (250, 250, 252)), (72, (196, 218, 244)), (98, (150, 188, 234))]
    for i, (by, colour) in enumerate(blocks):
        half = 34 - i * 0 + i * 6
        if by <= y < by + 20 and abs(x - cx) <= half:
            edge = y == by or y == by + 19 or abs(abs(x - cx) - half) < 1
            c = (40, 80, 140) if edge else colour
    # a thin baseline under the blocks
    if y == 124 and abs(x - cx) <= 58:
        c = (40, 80, 140)
    return c

# BACKGROUND: a calm diagonal gradient with a few soft, wide arcs.
def background(x, y, w=320, h=240):
    t = (x / w * 0.35 + y / h * 0.65)
    c = mix((214, 226, 242), (92, 128, 184), t)
    for r, strength in ((260, 0.10), (330, 0.07), (400, 0.05)):
        d = math.hypot(x - w * 1.05, y - h * 1.15)
        if abs(d - r) < 14:
            k = (1 - abs(d - r) / 14) * strength
            c = mix(c, (255, 255, 255), k)
    return c

# CHECKICONS: 0 ticked box, 1 ticked box on grey, 2 empty box, 3 empty box on grey.
TICK = [(3, 7), (4, 8), (5, 9), (6, 8), (7, 7), (8, 6), (9, 5), (10, 4)]
def checkicons(x, y):
    icon, px = divmod(x, 16)
    magenta = (255, 0, 255)
    if not (2 <= px <= 14 and 1 <= y <= 13):
        return magenta
    bx, by = px - 2, y - 1                       # 13x13 box
    if bx in (0, 12) or by in (0, 12):
        return (28, 81, 128)
    fill = (255, 255, 255) if icon in (0, 2) else (200, 200, 200)
    if icon in (0, 1):
        for tx, ty in TICK:
            if bx == tx and ty - 1 <= by <= ty + 1:
                return (33, 33, 33) if icon == 0 else (90, 90, 90)
    return fill

here = os.path.dirname(os.path.abspath(__file__))
write_bmp(os.path.join(here, 'leftlogo.bmp'), 157, 260, leftlogo)
write_bmp(os.path.join(here, 'background.bmp'), 320, 240, background)
write_bmp(os.path.join(here, 'checkicons.bmp'), 64, 16, checkicons)
