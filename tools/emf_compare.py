#!/usr/bin/python3
"""Compares emf2pdf's pages with independent renderers of the same metafiles.

Each metafile is converted by emf2pdf and rendered by pdftoppm; the same file is converted
to PDF by every other renderer installed, rendered by pdftoppm too (one rasteriser for all,
so that hairlines and anti-aliasing come out alike), and brought to our page's pixel size
and placement:

  emf2svg      emf2svg-conv, then rsvg-convert to PDF. It sizes its picture by the header's
               bounds on some files and by the whole frame on others: the picture is scaled
               to the bounds and put where the bounds lie on the frame, or scaled to the
               whole page, and the placement that agrees better with the other renderers
               counts.
  libreoffice  soffice --convert-to pdf (Draw). Draw puts the picture, the frame's size, in
               the middle of an A4 page, shrunk to fit within margins of 1 cm and never
               enlarged; that rectangle is cut out (rendered at the dpi that makes it our
               page's size) and scaled to our page.
  inkscape     inkscape --export-type=pdf. Its page is the frame, as ours is; scaled to our
               page's size to absorb the rounding of the page size.

Pixels darker than a threshold are "ink"; each ink mask is widened by a pixel so that
anti-aliasing and half-pixel placement do not count as differences. Per file the script
prints, against emf2svg,

  precision  share of our ink that the reference also inks (do we draw where it does?)
  recall     share of the reference's ink that we ink (what we leave out: text, bitmaps)
  iou        ink in both / ink in either (of the widened masks)

and the agreement of every pair of renderers: the share of both pages' ink that the other
page inks within a pixel, (A in widened B + B in widened A) / (A + B), so that a line one
pixel off still agrees, where the iou of the widened masks would halve. Where at least two
of the others agree with each other (agreement >= --agree, 0.9 unless told), the largest
such group is the consensus, and the gap is the mean agreement within the group less ours
with its members: a gap of 0 or less
means we agree with the others at least as well as they agree with each other. The summary
gives the medians, the count of pages at or below a gap of 0, and the worst pages by gap.

The other renderers' outputs are kept in OUT and reused by the next run over the same OUT
(--fresh renders them again), so that a run after a change to emf2pdf only renders ours.
--montage N writes OUT/worst-K-NAME.png for the N worst pages: the renderers side by side.
Usage:

  tools/emf_compare.py --emf2pdf build-x/app/emf2pdf/emf2pdf --out /tmp/cmp FILE.emf...
"""
import argparse
import itertools
import os
import shutil
import statistics
import struct
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

INK = 240  # grey level below which a pixel counts as drawn (hairlines come out light grey)
OTHERS = ("emf2svg", "libreoffice", "inkscape")
A4_MM = (210.0, 297.0)  # Draw's page, portrait, whatever the picture's shape
DRAW_MARGIN_MM = 10.0


def run(args, cwd=None):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=1800, cwd=cwd).returncode == 0


def ink(img):
    """The ink mask of an image and the mask widened by a pixel."""
    white = Image.new("RGBA", img.size, (255, 255, 255, 255))
    grey = Image.alpha_composite(white, img.convert("RGBA")).convert("L")
    widened = grey.filter(ImageFilter.MinFilter(3))
    return np.asarray(grey) < INK, np.asarray(widened) < INK


def header(emf):
    with open(emf, "rb") as f:
        h = f.read(108)
    if len(h) < 88:
        return None
    return {
        "size": struct.unpack("<I", h[4:8])[0],
        "bounds": struct.unpack("<4i", h[8:24]),
        "frame": struct.unpack("<4i", h[24:40]),
        "dev": struct.unpack("<2i", h[72:80]),
        "mm": struct.unpack("<2i", h[80:88]),
        "um": struct.unpack("<2i", h[100:108]) if len(h) >= 108 else (0, 0),
    }


def placement(h, dpi):
    """Where the header's bounds lie on our page (the frame), in pixels at dpi: left, top,
    width, height."""
    bounds, frame, dev, mm, um = h["bounds"], h["frame"], h["dev"], h["mm"], h["um"]
    ppmm = []
    for i in range(2):
        if h["size"] >= 108 and um[i] > 0 and dev[i] > 0:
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


def draw_scale(h):
    """The scale Draw shows the frame at on its A4 page."""
    fw = abs(h["frame"][2] - h["frame"][0]) / 100.0
    fh = abs(h["frame"][3] - h["frame"][1]) / 100.0
    if fw <= 0 or fh <= 0:
        return None
    return min(1.0, (A4_MM[0] - 2 * DRAW_MARGIN_MM) / fw, (A4_MM[1] - 2 * DRAW_MARGIN_MM) / fh), fw, fh


class Renderers:
    """The other renderers' raw outputs under OUT/<renderer>/, made in batches."""

    def __init__(self, out, dpi, fresh, wanted):
        self.out, self.dpi, self.fresh = out, dpi, fresh
        self.available = [r for r in wanted if shutil.which(
            {"emf2svg": "emf2svg-conv", "libreoffice": "soffice", "inkscape": "inkscape"}[r])]
        for r in self.available:
            os.makedirs(self.folder(r), exist_ok=True)

    def folder(self, renderer):
        return os.path.join(self.out, renderer)

    def raw(self, renderer, name):
        ext = ".svg.pdf" if renderer == "emf2svg" else ".pdf"
        return os.path.join(self.folder(renderer), name + ext)

    def prepare(self, files):
        for r in self.available:
            todo = [f for f in files if self.fresh or not os.path.exists(self.raw(r, stem(f)))]
            for f in todo:
                if os.path.exists(self.raw(r, stem(f))):
                    os.remove(self.raw(r, stem(f)))
            if not todo:
                continue
            print(f"({r}: rendering {len(todo)} files)", file=sys.stderr)
            if r == "emf2svg":
                for f in todo:
                    svg = os.path.join(self.folder(r), stem(f) + ".svg")
                    if run(["emf2svg-conv", "-i", f, "-o", svg]):
                        run(["rsvg-convert", "-f", "pdf", "-o", self.raw(r, stem(f)), svg])
            elif r == "libreoffice":
                # One process for many files: the office starts once.
                for i in range(0, len(todo), 50):
                    run(["soffice", "--headless", "--convert-to", "pdf", "--outdir",
                         self.folder(r)] + todo[i:i + 50])
            else:
                # Inkscape writes each export beside its input: links in its folder.
                links = []
                for f in todo:
                    link = os.path.join(self.folder(r), stem(f) + ".emf")
                    if os.path.lexists(link):
                        os.remove(link)
                    os.symlink(os.path.abspath(f), link)
                    links.append(link)
                for i in range(0, len(links), 50):
                    run(["inkscape", "--export-type=pdf"] + links[i:i + 50])

    def aligned(self, renderer, emf, h, size, work):
        """The renderer's page brought to our page's size and placement: a list of
        candidate placements (one but for emf2svg), empty when it failed."""
        name = stem(emf)
        raw = self.raw(renderer, name)
        if not os.path.exists(raw):
            return []
        if renderer == "inkscape":
            page = scaled(raw, size, work)
            return [page] if page else []
        if renderer == "libreoffice":
            fit = draw_scale(h) if h else None
            if fit is None:
                return []
            scale, fw, fh = fit
            dpi = size[0] * 25.4 / (fw * scale)  # the picture comes out our page's width
            # Only the picture's rectangle of the page is rendered: a small picture's dpi
            # would make the whole page huge.
            left = (A4_MM[0] - fw * scale) / 2 / 25.4 * dpi
            top = (A4_MM[1] - fh * scale) / 2 / 25.4 * dpi
            png = os.path.join(work, name + "-lo")
            if not run(["pdftoppm", "-r", f"{dpi:.4f}", "-png", "-singlefile", "-f", "1",
                        "-l", "1", "-x", str(round(left)), "-y", str(round(top)), "-W",
                        str(size[0]), "-H", str(round(fh * scale / 25.4 * dpi)), raw, png]):
                return []
            page = Image.open(png + ".png").convert("RGBA")
            page.load()
            os.remove(png + ".png")
            return [page.resize(size)]
        candidates = []
        if h:
            left, top, w, hh = placement(h, self.dpi)
            pic = scaled(raw, (w, hh), work)
            if pic:
                page = Image.new("RGBA", size, (255, 255, 255, 255))
                try:
                    page.alpha_composite(pic, (max(left, 0), max(top, 0)),
                                         (max(-left, 0), max(-top, 0)))
                    candidates.append(page)
                except ValueError:  # the bounds lie off the page: only the other placement
                    pass
        page = scaled(raw, size, work)
        if page:
            candidates.append(page)
        return candidates


def scaled(pdf, size, work):
    """The first page of a PDF rendered by pdftoppm at exactly size pixels, as our page is:
    one rasteriser for every renderer, so that hairlines and anti-aliasing come out alike."""
    png = os.path.join(work, "scaled")
    if not run(["pdftoppm", "-png", "-singlefile", "-f", "1", "-l", "1", "-scale-to-x",
                str(size[0]), "-scale-to-y", str(size[1]), pdf, png]):
        return None
    page = Image.open(png + ".png").convert("RGBA")
    page.load()
    os.remove(png + ".png")
    return page.resize(size) if page.size != size else page


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def agreement(a, b):
    """The share of both pages' ink that the other page inks within a pixel."""
    ink = a[0].sum() + b[0].sum()
    return 1.0 if ink == 0 else ((a[0] & b[1]).sum() + (b[0] & a[1]).sum()) / ink


def consensus(masks, pairs_agree, threshold):
    """The largest group of the other renderers that agree pairwise (>= agree), the
    closer one on a tie; None when no two agree."""
    others = [r for r in OTHERS if r in masks]
    best = None
    for n in range(len(others), 1, -1):
        for group in itertools.combinations(others, n):
            pairs = [pairs_agree[frozenset(p)] for p in itertools.combinations(group, 2)]
            if min(pairs) < threshold:
                continue
            mean = statistics.mean(pairs)
            if best is None or mean > best[1]:
                best = (group, mean)
        if best:
            return best
    return None


def compare(emf, args, renderers, work):
    name = stem(emf)
    pdf = os.path.join(work, name + ".pdf")
    ours = os.path.join(args.out, name + "-ours")
    if not run([args.emf2pdf, "-o", pdf, emf]):
        return name, None, "emf2pdf failed"
    if not run(["pdftoppm", "-r", str(args.dpi), "-png", "-singlefile", "-f", "1", "-l", "1",
                pdf, ours]):
        return name, None, "pdftoppm failed"
    page = Image.open(ours + ".png").convert("RGBA")
    size = page.size
    h = header(emf)
    images = {"ours": page}
    masks = {"ours": ink(page)}
    svg_candidates = []
    for r in renderers.available:
        found = renderers.aligned(r, emf, h, size, work)
        if r == "emf2svg":
            svg_candidates = found
        elif found:
            images[r], masks[r] = found[0], ink(found[0])
    if svg_candidates:
        # The emf2svg placement that agrees better with the other renderers (with ours
        # alone when no other is installed).
        judges = [m for r, m in masks.items() if r != "ours"] or [masks["ours"]]
        scored = []
        for img in svg_candidates:
            m = ink(img)
            if not m[0].any() and not any(j[0].any() for j in judges):
                continue
            scored.append((statistics.mean(agreement(m, j) for j in judges), img, m))
        if scored:
            _, images["emf2svg"], masks["emf2svg"] = max(scored, key=lambda s: s[0])
    if not any(m[0].any() for m in masks.values()):
        return name, None, "blank everywhere"
    for r, img in images.items():
        if r != "ours":
            img.save(os.path.join(args.out, f"{name}-{r}.png"))
    agree = {frozenset(p): agreement(masks[p[0]], masks[p[1]])
            for p in itertools.combinations(masks, 2)}
    result = {"agree": agree, "renderers": list(masks)}
    if "emf2svg" in masks:
        a, b = masks["ours"], masks["emf2svg"]
        result["svg"] = ((a[0] & b[1]).sum() / max(a[0].sum(), 1),
                         (b[0] & a[1]).sum() / max(b[0].sum(), 1),
                         (a[1] & b[1]).sum() / max((a[1] | b[1]).sum(), 1))
    group = consensus(masks, agree, args.agree)
    if group:
        members, theirs = group
        ours_mean = statistics.mean(agree[frozenset(("ours", r))] for r in members)
        result["group"] = (members, theirs, ours_mean, theirs - ours_mean)
    return name, result, ""


def short(r):
    return {"ours": "us", "emf2svg": "svg", "libreoffice": "lo", "inkscape": "ink"}[r]


def montage(out, name, renderers, path):
    tiles = []
    for r in renderers:
        f = os.path.join(out, f"{name}-{r}.png")
        if os.path.exists(f):
            img = Image.open(f).convert("RGBA")
            page = Image.new("RGBA", img.size, (255, 255, 255, 255))
            tiles.append((r, Image.alpha_composite(page, img).convert("RGB")))
    w = sum(t.size[0] for _, t in tiles) + 8 * (len(tiles) - 1)
    h = max(t.size[1] for _, t in tiles) + 14
    sheet = Image.new("RGB", (w, h), (160, 160, 160))
    x = 0
    draw = ImageDraw.Draw(sheet)
    for r, t in tiles:
        sheet.paste(t, (x, 14))
        draw.text((x + 2, 1), f"{name} {r}", fill=(0, 0, 0))
        x += t.size[0] + 8
    sheet.save(path)


def main():
    global INK
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--emf2pdf", default="build-x/app/emf2pdf/emf2pdf")
    p.add_argument("--out", default="/tmp/emf-compare")
    p.add_argument("--dpi", type=int, default=50)
    p.add_argument("--with", dest="others", default=",".join(OTHERS),
                   help="the other renderers, comma-separated (those installed are used)")
    p.add_argument("--agree", type=float, default=0.9,
                   help="the agreement at which two other renderers count as agreeing")
    p.add_argument("--ink", type=int, default=INK,
                   help="the grey level below which a pixel counts as drawn")
    p.add_argument("--fresh", action="store_true", help="render the others' pages again")
    p.add_argument("--worst", type=int, default=10, help="how many worst pages to list")
    p.add_argument("--montage", type=int, default=0, help="montages of the N worst pages")
    p.add_argument("files", nargs="+")
    args = p.parse_args()
    INK = args.ink
    os.makedirs(args.out, exist_ok=True)
    renderers = Renderers(args.out, args.dpi, args.fresh,
                          [r for r in args.others.split(",") if r in OTHERS])
    renderers.prepare(args.files)
    work = os.path.join(args.out, "work")
    os.makedirs(work, exist_ok=True)
    results = []
    for emf in args.files:
        name, res, why = compare(emf, args, renderers, work)
        if res is None:
            print(f"{name:24} -- {why}")
            continue
        results.append((name, res))
        line = f"{name:24}"
        if "svg" in res:
            line += " precision {:.3f} recall {:.3f} iou {:.3f} |".format(*res["svg"])
        for pair, v in sorted(res["agree"].items(), key=lambda kv: sorted(kv[0])):
            a, b = sorted(pair, key=(("ours",) + OTHERS).index)
            line += f" {short(a)}-{short(b)} {v:.3f}"
        if "group" in res:
            members, theirs, ours_mean, gap = res["group"]
            line += f" | {'+'.join(short(m) for m in members)} {theirs:.3f} us {ours_mean:.3f}" \
                    f" gap {gap:+.3f}"
        print(line)
    if not results:
        return 1
    print(f"\n{len(results)} pages compared of {len(args.files)} "
          f"(other renderers: {', '.join(renderers.available) or 'none'})")
    svg = [r["svg"] for _, r in results if "svg" in r]
    if svg:
        med = [statistics.median(s[i] for s in svg) for i in range(3)]
        good = sum(1 for s in svg if s[0] >= 0.9)
        print(f"against emf2svg: median precision {med[0]:.3f}, recall {med[1]:.3f}, "
              f"iou {med[2]:.3f}; precision >= 0.9 on {good}")
    names = ("ours",) + OTHERS
    for a, b in itertools.combinations(names, 2):
        vals = [r["agree"][frozenset((a, b))] for _, r in results
                if frozenset((a, b)) in r["agree"]]
        if vals:
            print(f"agreement {a}-{b}: median {statistics.median(vals):.3f}, mean "
                  f"{statistics.mean(vals):.3f}, >= {args.agree} on {sum(v >= args.agree for v in vals)}"
                  f" of {len(vals)}")
    judged = [(n, r["group"]) for n, r in results if "group" in r]
    if judged:
        ok = sum(1 for _, g in judged if g[3] <= 0)
        gaps = [g[3] for _, g in judged]
        print(f"{len(judged)} pages where at least two others agree (>= {args.agree}): "
              f"ours agrees at least as well on {ok}; median gap {statistics.median(gaps):+.3f}, "
              f"mean {statistics.mean(gaps):+.3f}")
        worst = sorted(judged, key=lambda j: -j[1][3])[:args.worst]
        print("worst: " + ", ".join(f"{n} {g[3]:+.3f}" for n, g in worst))
        for k, (n, _) in enumerate(worst[:args.montage]):
            montage(args.out, n, names, os.path.join(args.out, f"worst-{k:02d}-{n}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
