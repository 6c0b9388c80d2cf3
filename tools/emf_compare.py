#!/usr/bin/python3
"""Compares emf2pdf's pages with an independent renderer of the same metafiles.

Each metafile is converted by emf2pdf and rendered by pdftoppm, and converted to SVG by
emf2svg-conv and rendered by rsvg-convert at the same pixel size. Pixels darker than a
threshold are "ink"; each ink mask is widened by a pixel so that anti-aliasing and
half-pixel placement do not count as differences. Per file the script prints

  precision  share of our ink that the reference also inks (do we draw where it does?)
  recall     share of the reference's ink that we ink (what we leave out: text, bitmaps)
  iou        ink in both / ink in either

and a summary with the medians. Pages with no ink on either side are left out of the
medians. Usage:

  tools/emf_compare.py --emf2pdf build-x/app/emf2pdf/emf2pdf --out /tmp/cmp FILE.emf...
"""
import argparse
import os
import statistics
import subprocess
import sys

import struct

import numpy as np
from PIL import Image, ImageFilter

INK = 200  # grey level below which a pixel counts as drawn


def run(args):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=120).returncode == 0


def ink(path, size=None):
    img = Image.open(path).convert("RGBA")
    if size and img.size != size:
        img = img.resize(size)
    white = Image.new("RGBA", img.size, (255, 255, 255, 255))
    grey = Image.alpha_composite(white, img).convert("L")
    widened = grey.filter(ImageFilter.MinFilter(3))
    return np.asarray(grey) < INK, np.asarray(widened) < INK


def placement(emf, dpi):
    """Where emf2svg's picture (the header's bounds) lies on our page (the frame), in
    pixels at dpi: left, top, width, height."""
    with open(emf, "rb") as f:
        h = f.read(108)
    bounds = struct.unpack("<4i", h[8:24])
    frame = struct.unpack("<4i", h[24:40])
    dev = struct.unpack("<2i", h[72:80])
    mm = struct.unpack("<2i", h[80:88])
    um = struct.unpack("<2i", h[100:108]) if len(h) >= 108 else (0, 0)
    size = struct.unpack("<I", h[4:8])[0]
    ppmm = []
    for i in range(2):
        if size >= 108 and um[i] > 0 and dev[i] > 0:
            ppmm.append(dev[i] * 1000.0 / um[i])
        elif mm[i] > 0 and dev[i] > 0:
            ppmm.append(dev[i] / mm[i])
        else:
            ppmm.append(96 / 25.4)
    px = [dpi / 25.4 / ppmm[0], dpi / 25.4 / ppmm[1]]  # our pixels per device unit
    left = (bounds[0] - frame[0] * ppmm[0] / 100) * px[0]
    top = (bounds[1] - frame[1] * ppmm[1] / 100) * px[1]
    return (round(left), round(top), max(1, round((bounds[2] - bounds[0] + 1) * px[0])),
            max(1, round((bounds[3] - bounds[1] + 1) * px[1])))


def compare(emf, out, emf2pdf, dpi):
    name = os.path.splitext(os.path.basename(emf))[0]
    pdf = os.path.join(out, name + ".pdf")
    ours = os.path.join(out, name + "-ours")
    svg = os.path.join(out, name + ".svg")
    ref = os.path.join(out, name + "-ref.png")
    if not run([emf2pdf, "-o", pdf, emf]):
        return name, None, "emf2pdf failed"
    if not run(["pdftoppm", "-r", str(dpi), "-png", "-singlefile", pdf, ours]):
        return name, None, "pdftoppm failed"
    ours += ".png"
    size = Image.open(ours).size
    if not run(["emf2svg-conv", "-i", emf, "-o", svg]):
        return name, None, "emf2svg-conv failed"
    # emf2svg sizes its picture by the bounds on some files and by the whole frame on
    # others: both placements are tried and the closer one counts.
    best = None
    a, a_wide = ink(ours)
    left, top, w, h = placement(emf, dpi)
    for placed in (True, False):
        if placed:
            args = ["rsvg-convert", "-w", str(w), "-h", str(h), "-o", ref, svg]
        else:
            args = ["rsvg-convert", "-w", str(size[0]), "-h", str(size[1]), "-o", ref, svg]
        if not run(args):
            return name, None, "rsvg-convert failed"
        if placed:
            page = Image.new("RGBA", size, (255, 255, 255, 255))
            pic = Image.open(ref).convert("RGBA")
            try:
                page.alpha_composite(pic, (max(left, 0), max(top, 0)),
                                     (max(-left, 0), max(-top, 0)))
            except ValueError:  # the bounds lie off the page: only the other placement
                continue
            page.save(ref)
        b, b_wide = ink(ref, size)
        if not a.any() and not b.any():
            continue
        precision = (a & b_wide).sum() / max(a.sum(), 1)
        recall = (b & a_wide).sum() / max(b.sum(), 1)
        iou = (a_wide & b_wide).sum() / max((a_wide | b_wide).sum(), 1)
        if best is None or iou > best[2]:
            best = (precision, recall, iou)
            os.replace(ref, ref.replace("-ref.png", "-best.png"))
    if best is None:
        return name, None, "blank on both sides"
    return name, best, ""


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--emf2pdf", default="build-x/app/emf2pdf/emf2pdf")
    p.add_argument("--out", default="/tmp/emf-compare")
    p.add_argument("--dpi", type=int, default=50)
    p.add_argument("files", nargs="+")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    scores = []
    for emf in args.files:
        name, s, why = compare(emf, args.out, args.emf2pdf, args.dpi)
        if s is None:
            print(f"{name:32} -- {why}")
            continue
        scores.append(s)
        print(f"{name:32} precision {s[0]:.3f} recall {s[1]:.3f} iou {s[2]:.3f}")
    if not scores:
        return 1
    med = [statistics.median(s[i] for s in scores) for i in range(3)]
    good = sum(1 for s in scores if s[0] >= 0.9)
    print(f"\n{len(scores)} pages compared of {len(args.files)}: median precision {med[0]:.3f}, "
          f"recall {med[1]:.3f}, iou {med[2]:.3f}; precision >= 0.9 on {good}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
