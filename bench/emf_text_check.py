#!/usr/bin/env python3
"""Every text shown: for each metafile, the words of our page against emf2svg's.

    bench/emf_text_check.py EMF2PDF FILE.emf...

For each file: the letters whose origins (mutool's text) fall outside the page, and the words
emf2svg draws that our page does not have anywhere inside it. A file with neither is not
listed. """
import html
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter

# Compared character by character: the two programs split lines into words differently,
# and text drawn over other text comes back from pdftotext in pieces.
WORD = re.compile(r"\w", re.UNICODE)


def svg_words(emf, work):
    svg = os.path.join(work, "page.svg")
    if subprocess.run(["emf2svg-conv", "-i", emf, "-o", svg],
                      capture_output=True).returncode != 0 or not os.path.exists(svg):
        return None
    text = open(svg, encoding="utf-8", errors="replace").read()
    words = Counter()
    for cdata, plain in re.findall(r"<text[^>]*>(?:<!\[CDATA\[(.*?)\]\]>|([^<]*))", text,
                                   re.S):
        words.update(WORD.findall(cdata or html.unescape(plain)))
    return words


def pdf_words(pdf):
    """The letters of the page (MuPDF's text, which keeps text drawn twice over itself, as
    charts draw bold labels), those whose origin lies on the page and those off it."""
    out = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf],
                         capture_output=True, text=True).stdout
    page = re.search(r'<page [^>]*width="([\d.]+)" height="([\d.]+)"', out)
    width, height = (float(page.group(1)), float(page.group(2))) if page else (0, 0)
    inside, outside = Counter(), []
    for x, y, c in re.findall(r'<char [^>]*x="([-\d.e]+)" y="([-\d.e]+)"[^>]*c="([^"]*)"', out):
        c = html.unescape(c)
        if not WORD.fullmatch(c):
            continue
        if 0 <= float(x) <= width and 0 <= float(y) <= height:
            inside[c] += 1
        else:
            outside.append(c)
    return inside, outside


def main():
    emf2pdf, files = sys.argv[1], sys.argv[2:]
    listed = 0
    total_missing = total_outside = total_words = 0
    with tempfile.TemporaryDirectory() as work:
        for emf in files:
            pdf = os.path.join(work, "page.pdf")
            if subprocess.run([emf2pdf, "-o", pdf, emf], capture_output=True).returncode != 0:
                continue
            inside, outside = pdf_words(pdf)
            theirs = svg_words(emf, work)
            missing = [] if theirs is None else sorted((theirs - inside).elements())
            total_words += sum(theirs.values()) if theirs else 0
            total_missing += len(missing)
            total_outside += len(outside)
            if missing or outside:
                listed += 1
                name = os.path.basename(emf)
                if outside:
                    print(f"{name}: {len(outside)} letters outside the page: "
                          f"{''.join(outside[:40])}")
                if missing:
                    print(f"{name}: {len(missing)} of emf2svg's letters not on the page: "
                          f"{''.join(missing[:40])}")
    print(f"{len(files)} files, {listed} listed; emf2svg's letters {total_words}, "
          f"missing here {total_missing}; letters outside the page {total_outside}")


if __name__ == "__main__":
    main()
