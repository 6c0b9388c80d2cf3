#!/usr/bin/python3
"""Reads a TrueType font program with fontTools, the way a PDF reader's font engine would
meet it, and reports what it holds; optionally compares it with the face it came from.

usage: check_program.py dump PROGRAM
       check_program.py unicode PROGRAM ORIGINAL FACE CODES
       check_program.py ansi PROGRAM ORIGINAL FACE CODES
       check_program.py cmap FONT FACE        the (3,1) or (3,0) subtable only

CODES is a comma-separated list of decimal UTF-16 codes (the used codes). Output lines:
  header NUMTABLES SEARCHRANGE ENTRYSELECTOR RANGESHIFT
  table TAG OFFSET LENGTH
  numGlyphs N
  cmap PLATFORM ENCODING FORMAT CODE GLYPH        one per mapping
  glyph ID CONTOURS POINTS ADVANCE LSB [COMPONENT...]
  name PLATFORM ENCODING LANGUAGE NAMEID TEXT
  post UNDERLINEPOSITION UNDERLINETHICKNESS ISFIXEDPITCH
  mismatch TEXT                                   comparison failures (exit status 1)
Any table that does not decode ends the run with a traceback and exit status 2.
"""
import struct
import sys

from fontTools.ttLib import TTFont


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dL" % (len(data) // 4), data)) & 0xFFFFFFFF


def coordinates(font, gid):
    glyf = font["glyf"]
    g = glyf[font.getGlyphOrder()[gid]]
    coords, ends, _ = g.getCoordinates(glyf)
    return [tuple(p) for p in coords], list(ends)


def components(font, gid):
    order = font.getGlyphOrder()
    g = font["glyf"][order[gid]]
    if not g.isComposite():
        return []
    return [font.getGlyphID(c.glyphName) for c in g.components]


def dump(path):
    raw = open(path, "rb").read()
    font = TTFont(path, lazy=False)
    mismatches = []
    numTables, searchRange, entrySelector, rangeShift = struct.unpack(">HHHH", raw[4:12])
    print("header", numTables, searchRange, entrySelector, rangeShift)
    for i in range(numTables):
        tag, check, offset, length = struct.unpack(">4sLLL", raw[12 + 16 * i: 28 + 16 * i])
        tag = tag.decode("latin-1")
        print("table", tag.replace(" ", "_"), offset, length)
        if checksum(raw[offset:offset + length]) != check:
            mismatches.append("checksum of " + tag)
    for tag in font.keys():
        font[tag]  # decode every table
    order = font.getGlyphOrder()
    print("numGlyphs", len(order))
    for sub in font["cmap"].tables:
        for code, name in sorted(sub.cmap.items()):
            print("cmap", sub.platformID, sub.platEncID, sub.format, code, font.getGlyphID(name))
    if "name" in font:
        for n in font["name"].names:
            print("name", n.platformID, n.platEncID, n.langID, n.nameID, repr(n.toUnicode()))
    if "post" in font:
        p = font["post"]
        print("post", p.underlinePosition, p.underlineThickness, p.isFixedPitch)
    hmtx = font["hmtx"]
    for gid, name in enumerate(order):
        coords, ends = coordinates(font, gid)
        advance, lsb = hmtx[name]
        print("glyph", gid, len(ends), len(coords), advance, lsb,
              *components(font, gid))
    return font, mismatches


def kept_glyphs(original, gids):
    """The glyphs and, through composites, all their components."""
    kept, work = set(), list(gids)
    while work:
        gid = work.pop()
        if gid in kept:
            continue
        kept.add(gid)
        work.extend(components(original, gid))
    return kept


def compare_unicode(program, original, codes, mismatches):
    best = original.getBestCmap()
    used = {original.getGlyphID(best[c]) if c in best else 0 for c in codes}
    kept = kept_glyphs(original, used)
    if len(program.getGlyphOrder()) != len(original.getGlyphOrder()):
        mismatches.append("numGlyphs differs")
        return
    for tag in ("cmap", "hmtx"):
        if program.reader[tag] != original.reader[tag]:
            mismatches.append(tag + " differs")
    for gid in range(len(original.getGlyphOrder())):
        have = coordinates(program, gid)
        if gid in kept:
            if have != coordinates(original, gid):
                mismatches.append("outline of glyph %d" % gid)
        elif have[1]:
            mismatches.append("glyph %d not used but has an outline" % gid)


def compare_ansi(program, original, codes, mismatches):
    best = original.getBestCmap()
    ours = {}
    for sub in program["cmap"].tables:
        if (sub.platformID, sub.platEncID) == (3, 1):
            ours = sub.cmap
    for code, name in sorted(ours.items()):
        gid = program.getGlyphID(name)
        if code not in best:
            mismatches.append("code %d is not in the face" % code)
            continue
        ogid = original.getGlyphID(best[code])
        if gid == 2 and code == 32:
            continue
        if coordinates(program, gid) != coordinates(original, ogid):
            mismatches.append("outline of code %d" % code)
        if program["hmtx"][name][0] != original["hmtx"][best[code]][0]:
            mismatches.append("advance of code %d" % code)


def dump_cmap(path, face):
    font = TTFont(path, fontNumber=face)
    subs = {(s.platformID, s.platEncID): s for s in font["cmap"].tables}
    sub = subs.get((3, 1)) or subs.get((3, 0))
    for code, name in sorted(sub.cmap.items()):
        print("cmap", sub.platformID, sub.platEncID, sub.format, code, font.getGlyphID(name))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "cmap":
        dump_cmap(path, int(sys.argv[3]))
        return
    program, mismatches = dump(path)
    if mode in ("unicode", "ansi"):
        original = TTFont(sys.argv[3], fontNumber=int(sys.argv[4]))
        codes = [int(c) for c in sys.argv[5].split(",") if c]
        compare = compare_unicode if mode == "unicode" else compare_ansi
        compare(program, original, codes, mismatches)
    for m in mismatches:
        print("mismatch", m)
    sys.exit(1 if mismatches else 0)


if __name__ == "__main__":
    try:
        main()
    except SystemExit:
        raise
    except Exception:
        import traceback
        traceback.print_exc(file=sys.stdout)
        sys.exit(2)
