#!/usr/bin/python3
"""Checks the embedded CFF programs of a PDF (FontFile3 /CIDFontType0C) the way a reader
selects their glyphs, against the face they were cut from.

usage: cff_fonts.py FILE FACE-FILE FACE-INDEX

For every Type0 font whose descendant is a /CIDFontType0 it prints one line:
  font BASEFONT PROGRAM-SUBTYPE keyed=cid|name outlined=N codes=C wrong=W
where N counts the glyphs of the program that have outlines, C the codes its ToUnicode
CMap lists and W those whose glyph (a CID through the program's charset, or a glyph
index in a name-keyed program) is not the face's glyph for the character: missing, empty
or of other bounds. Every other font prints
  other BASEFONT SUBTYPE
Anything that does not parse ends the run with a traceback (exit status 1).
"""
import io
import re
import sys

import pikepdf
from fontTools.cffLib import CFFFontSet
from fontTools.ttLib import TTFont


def to_unicode(stream):
    text = stream.read_bytes().decode("latin-1")
    pairs = {}
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for src, dst in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            units = [int(dst[i:i + 4], 16) for i in range(0, len(dst), 4)]
            pairs[int(src, 16)] = "".join(map(chr, units)).encode("utf-16", "surrogatepass").decode("utf-16")
    return pairs


def bounds(charstrings, name):
    cs = charstrings[name]
    cs.decompile()
    return cs.calcBounds(None) if len(cs.program) > 1 else None


def main():
    pdf = pikepdf.open(sys.argv[1])
    face = TTFont(sys.argv[2], fontNumber=int(sys.argv[3]), lazy=True)
    face_cmap = face.getBestCmap()
    face_cs = face["CFF "].cff.topDictIndex[0].CharStrings
    seen = set()
    for page in pdf.pages:
        for _, font in page.Resources.Font.items():
            if font.objgen in seen:
                continue
            seen.add(font.objgen)
            base = str(font.BaseFont)[1:]
            if font.Subtype != "/Type0" or font.DescendantFonts[0].Subtype != "/CIDFontType0":
                print("other", base, str(font.Subtype)[1:])
                continue
            program = font.DescendantFonts[0].FontDescriptor.FontFile3
            cff = CFFFontSet()
            cff.decompile(io.BytesIO(program.read_bytes()), None)
            top = cff[cff.fontNames[0]]
            cid_keyed = hasattr(top, "ROS")
            charset = top.charset
            if cid_keyed:
                by_code = {0 if n == ".notdef" else int(n[3:]): n for n in charset}
            else:
                by_code = dict(enumerate(charset))
            outlined = sum(1 for n in charset if bounds(top.CharStrings, n) is not None)
            codes = to_unicode(font.ToUnicode)
            wrong = 0
            for code, text in codes.items():
                name = by_code.get(code)
                glyph = face_cmap.get(ord(text[0])) if len(text) == 1 else None
                want = bounds(face_cs, glyph) if glyph is not None else None
                got = bounds(top.CharStrings, name) if name is not None else None
                if name is None or (want is not None and got != want):
                    wrong += 1
            print("font", base, str(program.Subtype)[1:], "keyed=" + ("cid" if cid_keyed else "name"),
                  "outlined=%d" % outlined, "codes=%d" % len(codes), "wrong=%d" % wrong)


main()
