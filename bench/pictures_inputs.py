#!/usr/bin/python3
"""Makes the inputs of the picture benchmark in a scratch folder (nothing big is kept in git):

  cover-8192.png   an 8192 x 8192 PNG cover (smooth colour ramps, so the file stays small)
  book-1..4.txt    four short books to convert with that cover
  rle4-8192.emf    a metafile whose one EMR_STRETCHDIBITS record draws an 8192 x 8192
                   BI_RLE4 bitmap (16 colours in bands) onto a 800 x 800 pixel area

Usage: bench/pictures_inputs.py OUTDIR [SIDE]
"""
import os
import struct
import sys

from PIL import Image

EMR_HEADER, EMR_EOF, EMR_STRETCHDIBITS = 1, 14, 81
SRCCOPY = 0x00CC0020
BI_RLE4 = 2


def write_cover(path, side):
    ramp = Image.linear_gradient("L").resize((side, side))
    red = ramp
    green = ramp.rotate(90)
    blue = Image.radial_gradient("L").resize((side, side))
    Image.merge("RGB", (red, green, blue)).save(path, compress_level=6)


def rle4_bits(side):
    """Rows of runs of at most 254 pixels, two colours alternating by nibble."""
    out = bytearray()
    for y in range(side):
        band = (y * 16 // side) & 15
        code = (band << 4) | ((band + 5) & 15)
        left = side
        while left > 0:
            run = min(left, 254)
            out += bytes((run, code))
            left -= run
        out += b"\x00\x00"  # end of line
    out += b"\x00\x01"  # end of bitmap
    return bytes(out)


def write_emf(path, side, drawn=800):
    palette = b"".join(struct.pack("<BBBB", (i * 16) & 255, (i * 40) & 255, 255 - i * 16, 0)
                       for i in range(16))
    bits = rle4_bits(side)
    bmi = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 4, BI_RLE4, len(bits), 2835, 2835,
                      16, 0) + palette
    head = 80
    size = head + len(bmi) + len(bits)
    size += (-size) % 4
    rec = struct.pack("<II4i", EMR_STRETCHDIBITS, size, 0, 0, drawn - 1, drawn - 1)
    rec += struct.pack("<6i", 0, 0, 0, 0, side, side)
    rec += struct.pack("<4I", head, len(bmi), head + len(bmi), len(bits))
    rec += struct.pack("<II2i", 0, SRCCOPY, drawn, drawn)
    rec += bmi + bits
    rec += b"\x00" * (size - len(rec))
    eof = struct.pack("<5I", EMR_EOF, 20, 0, 0, 20)
    # 1024 x 768 pixels over 320 x 240 mm: the frame (0.01 mm) of the drawn area.
    frame = drawn * 32000 // 1024
    header_size = 108
    total = header_size + len(rec) + len(eof)
    header = struct.pack("<II4i4i", EMR_HEADER, header_size, 0, 0, drawn - 1, drawn - 1, 0, 0,
                         frame, frame)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, 3, 1, 0, 0, 0, 0)
    header += struct.pack("<4i", 1024, 768, 320, 240)
    header += struct.pack("<III", 0, 0, 0)
    header += struct.pack("<2i", 320000, 240000)
    with open(path, "wb") as f:
        f.write(header + rec + eof)


def main():
    out = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 8192
    os.makedirs(out, exist_ok=True)
    write_cover(os.path.join(out, f"cover-{side}.png"), side)
    text = "第一回 开篇\n" + "这是一本用来测量封面的书。\n" * 200
    for i in range(1, 5):
        with open(os.path.join(out, f"book-{i}.txt"), "w", encoding="utf-8") as f:
            f.write(text)
    write_emf(os.path.join(out, f"rle4-{side}.emf"), side)


if __name__ == "__main__":
    main()
