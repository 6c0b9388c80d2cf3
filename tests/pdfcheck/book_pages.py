#!/usr/bin/python3
"""Reports what a reader sees of a converted book's pages: the labels a viewer shows, where
each link of a page leads, and the lines of text with their heights.

usage: book_pages.py labels FILE
       book_pages.py links FILE
       book_pages.py lines FILE [FIRST LAST]

labels prints "nolabels" when the catalog has no /PageLabels, then one line per page:
  label PAGE TEXT            PAGE from 1, TEXT as pikepdf resolves the number tree
links prints one line per /Link annotation with a /GoTo action or a /Dest:
  link PAGE TARGET TOP X0 Y0 X1 Y1
                             TARGET the page (from 1) its destination names, TOP its /XYZ
                             top, then the link's /Rect
lines prints the text lines of each page, as pdftotext -bbox places their words, top down:
  line PAGE YMIN YMAX XMIN XMAX TEXT   points from the top left corner of the page
Anything that does not resolve ends the run with a traceback (exit status 1).
"""
import html
import re
import subprocess
import sys

import pikepdf


def labels(pdf):
    if "/PageLabels" not in pdf.Root:
        print("nolabels")
    for number, page in enumerate(pdf.pages, 1):
        print("label", number, page.label)


def destination(pdf, annot):
    if "/Dest" in annot:
        return annot.Dest
    action = annot.A
    assert action.S == "/GoTo", "a link that is no GoTo"
    return action.D


def links(pdf):
    index = {page.objgen: i for i, page in enumerate(pdf.pages)}
    for number, page in enumerate(pdf.pages, 1):
        for annot in page.obj.get("/Annots", []):
            if annot.get("/Subtype") != "/Link":
                continue
            if "/A" in annot and annot.A.S != "/GoTo":
                continue
            dest = destination(pdf, annot)
            assert dest[1] == "/XYZ", "not an /XYZ destination"
            print("link", number, index[dest[0].objgen] + 1, float(dest[3]),
                  *(float(v) for v in annot.Rect))


def lines(path, first=None, last=None):
    args = ["pdftotext", "-bbox", "-enc", "UTF-8"]
    if first is not None:
        args += ["-f", first, "-l", last]
    out = subprocess.run(args + [path, "-"], check=True, capture_output=True, text=True).stdout
    page = int(first) - 1 if first is not None else 0
    rows = {}

    def flush():
        for (ymin, ymax) in sorted(rows, key=lambda k: (float(k[0]), float(k[1]))):
            words = rows[(ymin, ymax)]
            print("line", page, ymin, ymax, "%.2f" % min(w[0] for w in words),
                  "%.2f" % max(w[1] for w in words), " ".join(w[2] for w in words))
        rows.clear()

    for tag in re.finditer(r'<page |<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" '
                           r'yMax="([^"]*)">([^<]*)</word>', out):
        if tag.group(0) == "<page ":
            flush()
            page += 1
            continue
        # The words of one line share their heights, which pdftotext gives to 6 places.
        key = ("%.2f" % float(tag.group(2)), "%.2f" % float(tag.group(4)))
        rows.setdefault(key, []).append(
            (float(tag.group(1)), float(tag.group(3)), html.unescape(tag.group(5))))
    flush()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "lines":
        lines(path, *sys.argv[3:5])
        return
    with pikepdf.open(path) as pdf:
        {"labels": labels, "links": links}[mode](pdf)


if __name__ == "__main__":
    main()
