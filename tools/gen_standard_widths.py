#!/usr/bin/env python3
"""Generates pdf/PDFStandardFonts.cpp: names, ascents and per-code advance widths of the
14 standard Type1 fonts.

The widths come from the AFM files of the URW base-35 fonts (Debian package
fonts-urw-base35), which are metric-compatible clones of Adobe's core fonts. Rows 0..11
are laid out under WinAnsiEncoding, Symbol and ZapfDingbats under their built-in
encodings (the AFM's own character codes). A few entries are then overridden so that
the table matches what our writer has always measured with; see CORRECTIONS below.

Usage: gen_standard_widths.py [--afm-dir DIR] [--output FILE]   (FILE "-" is stdout)
"""

import argparse
import os
import sys

DEFAULT_AFM_DIR = "/usr/share/fonts/type1/urw-base35"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "pdf",
                              "PDFStandardFonts.cpp")

HELVETICA, TIMES, COURIER, SYMBOL, DINGBATS = "helvetica", "times", "courier", "symbol", "dingbats"

# (PDF base font name, URW AFM file, family, ascent at 1000 units), in StandardIndex order.
# The ascents are our own fixed values, not the AFM's.
FONTS = [
    ("Helvetica", "NimbusSans-Regular", HELVETICA, 728),
    ("Helvetica-Bold", "NimbusSans-Bold", HELVETICA, 728),
    ("Helvetica-Oblique", "NimbusSans-Italic", HELVETICA, 728),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic", HELVETICA, 728),
    ("Times-Roman", "NimbusRoman-Regular", TIMES, 613),
    ("Times-Bold", "NimbusRoman-Bold", TIMES, 633),
    ("Times-Italic", "NimbusRoman-Italic", TIMES, 613),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic", TIMES, 633),
    ("Courier", "NimbusMonoPS-Regular", COURIER, 693),
    ("Courier-Bold", "NimbusMonoPS-Bold", COURIER, 677),
    ("Courier-Oblique", "NimbusMonoPS-Italic", COURIER, 694),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic", COURIER, 677),
    ("Symbol", "StandardSymbolsPS", SYMBOL, 1000),
    ("ZapfDingbats", "D050000L", DINGBATS, 1000),
]

# WinAnsiEncoding (PDF Reference, Appendix D): code -> glyph name for codes 32..255.
# None marks the codes it leaves unassigned. Codes 160 and 173 repeat space and hyphen.
WIN_ANSI = {}
WIN_ANSI.update(enumerate([
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
    "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar",
    "braceright", "asciitilde", None,
    # 128
    "Euro", None, "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger",
    "daggerdbl", "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", None,
    "Zcaron", None,
    # 144
    None, "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash",
    "emdash", "tilde", "trademark", "scaron", "guilsinglright", "oe", None, "zcaron",
    "Ydieresis",
    # 160
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen",
    "registered", "macron",
    # 176
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright",
    "onequarter", "onehalf", "threequarters", "questiondown",
    # 192
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis",
    # 208
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn",
    "germandbls",
    # 224
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex",
    "idieresis",
    # 240
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn",
    "ydieresis",
], start=32))
assert len(WIN_ANSI) == 224 and max(WIN_ANSI) == 255

WIN_ANSI_UNASSIGNED = [code for code, name in WIN_ANSI.items() if name is None]
assert WIN_ANSI_UNASSIGNED == [127, 129, 141, 143, 144, 157]

# Overrides applied after the AFM lookup. Entry 0 carries a nominal width per family and
# the control codes 1..31 have none; in the WinAnsi rows, the unassigned codes are shown
# with the bullet (as Appendix D prescribes) and code 128 keeps the width we have always
# used for the Euro, which the core fonts' own metrics lack.
ENTRY_ZERO = {HELVETICA: 278, TIMES: 250, COURIER: 600, SYMBOL: 250, DINGBATS: 250}
BULLET = {HELVETICA: 350, TIMES: 350, COURIER: 600}
EURO = {HELVETICA: 558, TIMES: 500, COURIER: 600}

# Where URW's encoding departs from Adobe's: StandardSymbolsPS puts the Apple logo at code
# 128, a code that Adobe's Symbol encoding does not assign (its AFM lists the glyph
# unencoded). Without this the row would give 128 a width of 790 instead of 0.
SYMBOLIC_UNENCODE = {SYMBOL: [128]}


def read_afm(path):
    """Returns ({code: width} for encoded glyphs, {glyph name: width})."""
    by_code, by_name = {}, {}
    in_metrics = False
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("StartCharMetrics"):
                in_metrics = True
                continue
            if line.startswith("EndCharMetrics"):
                break
            if not in_metrics or not line:
                continue
            fields = {}
            for item in line.split(";"):
                parts = item.split()
                if parts:
                    fields[parts[0]] = parts[1:]
            if "C" not in fields or "N" not in fields:
                sys.exit(f"{path}: metrics line without code or name: {line}")
            width = fields.get("WX") or fields.get("W0X")
            if not width:
                sys.exit(f"{path}: metrics line without width: {line}")
            code, name, width = int(fields["C"][0]), fields["N"][0], round(float(width[0]))
            by_name[name] = width
            if 0 <= code <= 255:
                by_code[code] = width
    if not in_metrics:
        sys.exit(f"{path}: no character metrics")
    return by_code, by_name


def build_row(afm_path, family):
    by_code, by_name = read_afm(afm_path)
    row = [0] * 256
    if family in (SYMBOL, DINGBATS):
        for code, width in by_code.items():
            row[code] = width
        for code in SYMBOLIC_UNENCODE.get(family, []):
            row[code] = 0
    else:
        for code, name in WIN_ANSI.items():
            if name is None or code == 128:
                continue
            if name not in by_name:
                sys.exit(f"{afm_path}: no glyph {name} for WinAnsi code {code}")
            row[code] = by_name[name]
        for code in WIN_ANSI_UNASSIGNED:
            row[code] = BULLET[family]
        row[128] = EURO[family]
    for code in range(1, 32):
        row[code] = 0
    row[0] = ENTRY_ZERO[family]
    return row


def render(rows):
    out = [
        "// Generated by tools/gen_standard_widths.py from the URW base-35 AFM metrics.",
        "// Do not edit; change the script and run it again.",
        '#include "PDFStandardFonts.h"',
        "",
        "const char* const StandardFontNames[14] = {",
    ]
    out += [f'    "{name}",' for name, _, _, _ in FONTS]
    out += ["};", "", "const int32_t StandardAscents[14] = {"]
    out.append("    " + ", ".join(str(ascent) for _, _, _, ascent in FONTS) + ",")
    out += ["};", "", "const uint16_t StandardWidths[14][256] = {"]
    for (name, _, _, _), row in zip(FONTS, rows):
        out.append(f"    // {name}")
        out.append("    {")
        for start in range(0, 256, 16):
            out.append("        " + ", ".join(str(w) for w in row[start:start + 16]) + ",")
        out.append("    },")
    out += ["};", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--afm-dir", default=DEFAULT_AFM_DIR)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    rows = []
    for _, afm, family, _ in FONTS:
        path = os.path.join(args.afm_dir, afm + ".afm")
        if not os.path.isfile(path):
            sys.exit(f"{path} not found (install fonts-urw-base35)")
        rows.append(build_row(path, family))

    text = render(rows)
    if args.output == "-":
        sys.stdout.write(text)
    else:
        with open(args.output, "w", encoding="ascii", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
