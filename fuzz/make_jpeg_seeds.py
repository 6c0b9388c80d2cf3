#!/usr/bin/python3
"""Writes the damaged JPEG seeds of fuzz/corpus/jpeg (and copies for fuzz/corpus/bitmap)."""
import io
import os
import sys

from PIL import Image


def jpeg(size, progressive=False, mode="RGB"):
    img = Image.new(mode, size)
    px = img.load()
    for y in range(size[1]):
        for x in range(size[0]):
            px[x, y] = (x * 9 % 256, y * 13 % 256, (x * y) % 256) if mode == "RGB" else (x * y) % 256
    out = io.BytesIO()
    img.save(out, "JPEG", quality=85, progressive=progressive)
    return out.getvalue()


def with_sof_size(data, height, width):
    at = data.index(b"\xff\xc0") if b"\xff\xc0" in data else data.index(b"\xff\xc2")
    at += 5
    return data[:at] + height.to_bytes(2, "big") + width.to_bytes(2, "big") + data[at + 4:]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    sound = jpeg((24, 16))
    scan = sound.index(b"\xff\xda")
    middle = scan + (len(sound) - scan) // 2
    seeds = {
        "jpeg-sound-24x16": sound,
        "jpeg-grey-16x8": jpeg((16, 8), mode="L"),
        "jpeg-cut-short": sound[:middle],
        "jpeg-cut-in-header": sound[:scan - 20],
        "jpeg-bad-marker": sound[:middle] + b"\xff\x01" + sound[middle + 2:],
        "jpeg-absurd-sof": with_sof_size(sound, 60000, 60000),
        "jpeg-empty-sof": with_sof_size(sound, 0, 24),
        "jpeg-progressive-cut-short": jpeg((24, 16), progressive=True)[:-40],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
