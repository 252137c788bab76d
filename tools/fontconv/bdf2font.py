#!/usr/bin/env python3
"""Turns an X11 bitmap font (BDF, or PCF through pcf2bdf) into the C++ font
data the platform's GDI draws with.

Our fonts are cell based, as Windows bitmap fonts are: every glyph owns a
cell `advance` wide and the font's height tall, and its ink stays inside the
cell, so an opaque TextOut replaces older text cell for cell. X11 fonts allow
overhang, so the converter trims each image to its ink and widens a cell
whose ink would stick out of it. Ink above or below the cell is an error.

The first font gives the bytes (what TextOutA draws: byte N is glyph N).
Further fonts of the same family and size (`--add`, Unicode or ISO 8859-1)
give code points from 0x80 up, for the platform's own strings drawn from
UTF-8 only; their glyphs are placed on the first font's baseline. An accented capital a pixel or two
taller than the cell loses the blank rows between its accent and its letter,
as the first font's own accented capitals have none.
(Where there is no such row, as in U+00C5, U+016E and U+0419, the accent's
lowest row shares the letter's top row.)

Usage:
    bdf2font.py FONT.(bdf|pcf|pcf.gz) -o OUT.cpp [--first 0x20] [--last 0x7e]
                [--space-advance N] [--origin TEXT]
                [--add FONT:FIRST-LAST[,FIRST-LAST...] --add-origin TEXT]...
"""

import argparse
import gzip
import os
import shlex
import subprocess
import sys
import tempfile

REPLACEMENT_BYTE = 0x7F  # DEL has no printable meaning; it shows the box


class BdfGlyph:
    def __init__(self):
        self.name = ""
        self.encoding = -1
        self.dwidth = 0
        self.bbx = (0, 0, 0, 0)  # width, height, x offset, y offset
        self.rows = []  # one int per row, bit (width - 1 - x) is pixel x


class BdfFont:
    def __init__(self):
        self.name = ""
        self.properties = {}
        self.glyphs = {}  # encoding -> BdfGlyph


def read_bdf_text(path):
    """The BDF text of `path`, running pcf2bdf for a PCF font."""
    if path.endswith(".bdf"):
        with open(path, encoding="latin-1") as f:
            return f.read()
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        pcf = f.read()
    # pcf2bdf seeks in its input, so it gets a real file rather than a pipe.
    with tempfile.NamedTemporaryFile(suffix=".pcf") as tmp:
        tmp.write(pcf)
        tmp.flush()
        out = subprocess.run(["pcf2bdf", tmp.name], check=True, capture_output=True)
    return out.stdout.decode("latin-1")


def parse_bdf(text):
    font = BdfFont()
    glyph = None
    in_bitmap = False
    in_properties = False
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        key = words[0]
        if in_properties:
            if key == "ENDPROPERTIES":
                in_properties = False
            else:
                value = line[len(key):].strip()
                font.properties[key] = value[1:-1] if value.startswith('"') else value
            continue
        if in_bitmap:
            if key == "ENDCHAR":
                in_bitmap = False
                if glyph.encoding >= 0:
                    font.glyphs[glyph.encoding] = glyph
                glyph = None
            else:
                width = glyph.bbx[0]
                bits = int(key, 16)
                # Rows are padded to whole bytes on the right; drop the padding.
                padded = len(key) * 4
                glyph.rows.append(bits >> (padded - width) if width else 0)
            continue
        if key == "FONT":
            font.name = line[len(key):].strip()
        elif key == "STARTPROPERTIES":
            in_properties = True
        elif key == "STARTCHAR":
            glyph = BdfGlyph()
            glyph.name = words[1] if len(words) > 1 else ""
        elif key == "ENCODING" and glyph is not None:
            glyph.encoding = int(words[1])
        elif key == "DWIDTH" and glyph is not None:
            glyph.dwidth = int(words[1])
        elif key == "BBX" and glyph is not None:
            glyph.bbx = tuple(int(w) for w in words[1:5])
        elif key == "BITMAP" and glyph is not None:
            in_bitmap = True
    return font


class CellGlyph:
    """A glyph placed in its cell: image offset from the cell's top-left."""

    def __init__(self, advance, left, top, width, rows):
        self.advance = advance
        self.left = left
        self.top = top
        self.width = width
        self.rows = rows  # ints, bit (width - 1 - x) is pixel x

    def pixel(self, x, y):
        return (self.rows[y] >> (self.width - 1 - x)) & 1


def trimmed(glyph, ascent):
    """`glyph` as a CellGlyph cropped to its ink (an inkless glyph is empty)."""
    width, height, xoff, yoff = glyph.bbx
    top = ascent - (yoff + height)
    ink = [(x, y) for y in range(height) for x in range(width)
           if (glyph.rows[y] >> (width - 1 - x)) & 1]
    if not ink:
        return CellGlyph(glyph.dwidth, 0, 0, 0, [])
    x0 = min(x for x, _ in ink)
    x1 = max(x for x, _ in ink) + 1
    y0 = min(y for _, y in ink)
    y1 = max(y for _, y in ink) + 1
    rows = [(glyph.rows[y] >> (width - x1)) & ((1 << (x1 - x0)) - 1) for y in range(y0, y1)]
    return CellGlyph(glyph.dwidth, xoff + x0, top + y0, x1 - x0, rows)


def fit_in_cell(cell, height, label):
    """Widens the cell so its ink lies inside it; ink above or below is an error."""
    if cell.width == 0:
        return cell
    if cell.top < 0 or cell.top + len(cell.rows) > height:
        sys.exit(f"bdf2font: {label} does not fit the cell height {height}")
    if cell.left < 0:
        cell.advance -= cell.left
        cell.left = 0
    cell.advance = max(cell.advance, cell.left + cell.width)
    return cell


def squeezed(cell, height):
    """`cell` with blank rows inside its ink taken out until it fits the cell
    height: from the top half for ink above the cell, from the bottom half
    for ink below it. With no blank row left above, an accent's lowest row
    shares the letter's top row, where their ink meets least (the ring of
    U+00C5 and U+016E, the breve of U+0419). None when that is not enough."""
    rows = list(cell.rows)
    top = cell.top
    middle = len(rows) // 2
    while top < 0:
        blank = [i for i in range(1, middle) if rows[i] == 0]
        if blank:
            del rows[blank[-1]]
        else:
            # The pair whose ink overlaps least, the lower one first.
            pairs = [i for i in range(middle) if rows[i] and rows[i + 1]]
            if not pairs:
                return None
            at = min(reversed(pairs), key=lambda i: bin(rows[i] & rows[i + 1]).count("1"))
            rows[at + 1] |= rows[at]
            del rows[at]
        top += 1
        middle -= 1
    while top + len(rows) > height:
        blank = [i for i in range(middle, len(rows) - 1) if rows[i] == 0]
        if not blank:
            return None
        del rows[blank[0]]
    cell.rows = rows
    cell.top = top
    return cell


def replacement_box(ascent, cap_height):
    """A hollow rectangle as tall as a capital: what bytes without a glyph show."""
    width = 7
    full = (1 << width) - 1
    edges = (1 << (width - 1)) | 1
    rows = [full] + [edges] * (cap_height - 2) + [full]
    return CellGlyph(width + 2, 1, ascent - cap_height, width, rows)


def image_bytes(cell):
    """Rows of (width + 7) / 8 bytes, most significant bit leftmost."""
    stride = (cell.width + 7) // 8
    out = []
    for row in cell.rows:
        value = row << (stride * 8 - cell.width)
        out.extend((value >> (8 * (stride - 1 - i))) & 0xFF for i in range(stride))
    return out


def describe(code, wide=False):
    if wide:
        return f"U+{code:04X} '{chr(code)}'"
    if code == REPLACEMENT_BYTE:
        return "replacement box"
    ch = chr(code)
    if ch == "\\":
        return "'\\\\'"
    if ch == "'":
        return "'\\''"
    if 0x20 <= code < 0x7F:
        return f"'{ch}'"
    return f"byte 0x{code:02X}"


def wrap_comment(text, prefix="// ", width=80):
    """`text` as comment lines no wider than `width` (a long word stays whole)."""
    lines = []
    line = ""
    for word in text.split():
        if line and len(prefix) + len(line) + 1 + len(word) > width:
            lines.append(prefix + line)
            line = ""
        line = f"{line} {word}" if line else word
    lines.append(prefix + line)
    return lines


def emit(font, cells, wide, added, args, command):
    ascent = int(font.properties["FONT_ASCENT"])
    descent = int(font.properties["FONT_DESCENT"])
    height = ascent + descent
    pixel_size = int(font.properties.get("PIXEL_SIZE", height))
    bold = font.properties.get("WEIGHT_NAME", "").lower() == "bold"
    copyright_text = font.properties.get("COPYRIGHT", "")

    bits = []
    glyph_lines = []
    bit_lines = []
    wide_lines = []
    # The bytes first, so that their data stays where it was without --add.
    for is_wide, code in [(False, c) for c in sorted(cells)] + [(True, c) for c in sorted(wide)]:
        cell = wide[code] if is_wide else cells[code]
        offset = len(bits)
        data = image_bytes(cell)
        bits.extend(data)
        if data:
            bit_lines.append(f"    // {describe(code, True)}" if is_wide else f"    // 0x{code:02X} {describe(code)}")
            stride = (cell.width + 7) // 8
            for i in range(0, len(data), stride):
                row = data[i:i + stride]
                picture = "".join("#" if cell.pixel(x, i // stride) else "."
                                  for x in range(cell.width))
                bit_lines.append("    " + " ".join(f"0x{b:02X}," for b in row) + f"  // {picture}")
        glyph = (f"Glyph{{{cell.advance}, {cell.width}, {len(cell.rows)}, "
                 f"{cell.left}, {cell.top}, {offset if data else 0}}}")
        if is_wide:
            wide_lines.append(f"    {{0x{code:04X}, {glyph}}},  // {describe(code, True)}")
        else:
            glyph_lines.append(f"    d.glyphs[0x{code:02X}] = {glyph};  // {describe(code)}")
    if len(bits) > 0xFFFF:
        sys.exit("bdf2font: bit data does not fit 16-bit offsets")

    changes = ("images cropped to their ink and placed in whole cells, cells widened "
               "where ink overhung them")
    if args.space_advance:
        changes += f", the space at least {args.space_advance} px wide"
    changes += f", and a hollow box added at 0x{REPLACEMENT_BYTE:02X} for bytes without a glyph."
    origin = f" ({args.origin})" if args.origin else ""
    added_lines = []
    for extra, ranges in added:
        extra_origin = f" ({extra.origin})" if extra.origin else ""
        spans = ", ".join(f"U+{a:04X}-U+{b:04X}" for a, b in ranges)
        added_lines += wrap_comment(f"Code points {spans} from the X11 bitmap font "
                                    f"{os.path.basename(extra.path)}{extra_origin}, {extra.font.name}; "
                                    f"copyright: {extra.font.properties.get('COPYRIGHT', 'none stated').rstrip('.')}.")
    if added:
        changes += (" Added glyphs sit on the same baseline; accented capitals taller than the "
                    "cell lose the blank rows between accent and letter, or share a row with it.")
    wide_table = []
    if wide_lines:
        wide_table = ["", "// Code points from 0x80 up, for UTF-8 text only, in order.",
                      "constexpr WideGlyph kSystemFontWide[] = {", *wide_lines, "};"]
    lines = [
        "// Generated file: do not edit. The system font's glyph data, made by",
        *wrap_comment(command, prefix="//   "),
        *wrap_comment(f"from the X11 bitmap font {os.path.basename(args.font)}{origin}, "
                      f"{font.name}."),
        *wrap_comment("Changes to the source font: " + changes),
        *wrap_comment(f"Source copyright: {copyright_text}"),
        *added_lines,
        "// Licence: platform/gfx/SYSTEM_FONT_LICENSE.",
        "",
        '#include "platform/gfx/font.h"',
        "",
        "namespace platform {",
        "namespace {",
        "",
        "constexpr std::uint8_t kSystemFontBits[] = {",
        *bit_lines,
        "};",
        *wide_table,
        "",
        "constexpr FontData MakeSystemFontData()",
        "{",
        "    FontData d{};",
        f"    d.height = {height};",
        f"    d.ascent = {ascent};",
        f"    d.internalLeading = {height - pixel_size};",
        "    d.bits = kSystemFontBits;",
        f"    d.replacement = 0x{REPLACEMENT_BYTE:02X};",
        f"    d.firstChar = 0x{args.first:02X};",
        f"    d.lastChar = 0x{max(args.last, REPLACEMENT_BYTE):02X};",
        f"    d.defaultChar = 0x{REPLACEMENT_BYTE:02X};",
        "    d.breakChar = ' ';",
        f"    d.bold = {'true' if bold else 'false'};",
        *glyph_lines,
        *(["    d.wide = kSystemFontWide;",
           "    d.wideCount = sizeof kSystemFontWide / sizeof kSystemFontWide[0];"] if wide_lines else []),
        "    return d;",
        "}",
        "",
        "constexpr FontData kSystemFontData = MakeSystemFontData();",
        "",
        "} // namespace",
        "",
        "const BitmapFont& SystemFont()",
        "{",
        "    static const BitmapFont font(kSystemFontData);",
        "    return font;",
        "}",
        "",
        "} // namespace platform",
        "",
    ]
    text = "\n".join(lines)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("font", help="a .bdf, .pcf or .pcf.gz font")
    parser.add_argument("-o", "--output", required=True, help="the C++ file to write")
    parser.add_argument("--first", type=lambda s: int(s, 0), default=0x20)
    parser.add_argument("--last", type=lambda s: int(s, 0), default=0x7E)
    parser.add_argument("--origin", default="",
                        help="where the source font comes from, for the header comment")
    parser.add_argument("--space-advance", type=int, default=0,
                        help="widen the space to at least this many pixels")
    parser.add_argument("--add", action="append", default=[], metavar="FONT:RANGES",
                        help="code points from 0x80 up from another font, as FIRST-LAST[,FIRST-LAST]")
    parser.add_argument("--add-origin", action="append", default=[],
                        help="where the --add font of the same position comes from")
    args = parser.parse_args()
    if not 0 <= args.first <= args.last <= 0xFF or args.first <= REPLACEMENT_BYTE <= args.last:
        sys.exit(f"bdf2font: the range must be bytes and leave 0x{REPLACEMENT_BYTE:02X} free")

    font = parse_bdf(read_bdf_text(args.font))
    ascent = int(font.properties["FONT_ASCENT"])
    height = ascent + int(font.properties["FONT_DESCENT"])
    cap_height = int(font.properties.get("CAP_HEIGHT", ascent - 2))

    cells = {}
    for code in range(args.first, args.last + 1):
        glyph = font.glyphs.get(code)
        if glyph is None:
            continue
        cells[code] = fit_in_cell(trimmed(glyph, ascent), height, f"glyph 0x{code:02X}")
    if args.space_advance and 0x20 in cells:
        cells[0x20].advance = max(cells[0x20].advance, args.space_advance)
    cells[REPLACEMENT_BYTE] = replacement_box(ascent, cap_height)

    added = []
    wide = {}
    for i, option in enumerate(args.add):
        path, _, spans = option.rpartition(":")
        ranges = []
        for span in spans.split(","):
            first, _, last = span.partition("-")
            ranges.append((int(first, 0), int(last or first, 0)))
        if not path or any(not 0x7F < a <= b <= 0x10FFFF for a, b in ranges):
            sys.exit(f"bdf2font: --add {option}: give FONT:FIRST-LAST with code points from 0x80 up")
        extra = argparse.Namespace(path=path, font=parse_bdf(read_bdf_text(path)),
                                   origin=args.add_origin[i] if i < len(args.add_origin) else "")
        extra_ascent = int(extra.font.properties["FONT_ASCENT"])
        for first, last in ranges:
            for code in range(first, last + 1):
                glyph = extra.font.glyphs.get(code)
                if glyph is None or code in wide:
                    continue
                # Placed on the first font's baseline, whatever the added font's ascent.
                cell = trimmed(glyph, extra_ascent)
                cell.top -= extra_ascent - ascent
                if cell.width and squeezed(cell, height) is None:
                    sys.exit(f"bdf2font: U+{code:04X} does not fit the cell height {height}")
                wide[code] = fit_in_cell(cell, height, f"U+{code:04X}")
        added.append((extra, ranges))
    for code, cell in list(cells.items()) + list(wide.items()):
        if not 0 < cell.advance <= 0xFF or cell.top > 127:
            sys.exit(f"bdf2font: glyph 0x{code:02X} has metrics out of range")

    command = shlex.join(["python3", "tools/fontconv/bdf2font.py", *sys.argv[1:]])
    emit(font, cells, wide, added, args, command)


if __name__ == "__main__":
    main()
