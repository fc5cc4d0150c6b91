#!/usr/bin/env python3
"""Writes platform/macshim/script/ScriptTables.inc: the character types of the Script Manager stand-in's
two real scripts, Roman (Mac Roman bytes) and Japanese (Shift-JIS, the CP932 code page), made from the
system's iconv conversion of every code and the Unicode category of the character it gives.

Run once when the tables change: python3 tools/make_script_tables.py > platform/macshim/script/ScriptTables.inc
"""
import ctypes
import ctypes.util
import unicodedata

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv.restype = ctypes.c_size_t


def converter(charset):
    cd = libc.iconv_open(b"UTF-32LE", charset)
    if cd in (None, ctypes.c_void_p(-1).value):
        raise SystemExit("iconv has no " + charset.decode())

    def convert(data):
        libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inp, outp = ctypes.c_char_p(ctypes.addressof(inbuf)), ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft, outleft = ctypes.c_size_t(len(data)), ctypes.c_size_t(16)
        if libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft)) == \
                ctypes.c_size_t(-1).value or inleft.value or outleft.value != 12:
            return None
        return int.from_bytes(outbuf.raw[:4], "little")
    return convert


# Classes (low 4 bits) and fields (bits 8-11) of a character type, and its flags.
PUNCT, ROMAN, KANJI, HIRAGANA, KATAKANA, GREEK, CYRILLIC, GRAPHIC, HALF_KATAKANA, UNDEFINED = 0, 1, 2, 3, 4, 5, 6, 7, 12, 15
F_PUNCT, F_NUMBER, F_SYMBOL, F_BLANK, F_BRACKET = 0x000, 0x100, 0x200, 0x300, 0x400
UPPER, TWO_BYTE = 0x4000, 0x2000


def type_of(u):
    if u is None or u == 0xFFFD:
        return UNDEFINED
    if u < 0x20 or u == 0x7F:
        return PUNCT | F_BLANK
    cat = unicodedata.category(chr(u))
    name = unicodedata.name(chr(u), "")
    if cat == "Zs":
        return PUNCT | F_BLANK
    if cat in ("Nd", "Nl", "No"):
        return PUNCT | F_NUMBER
    if cat in ("Ps", "Pe", "Pi", "Pf"):
        return PUNCT | F_BRACKET
    if cat.startswith("P"):
        return PUNCT | F_PUNCT
    if cat == "Co":
        return UNDEFINED
    if 0x2500 <= u <= 0x257F:
        return GRAPHIC
    if cat.startswith("S"):
        return PUNCT | F_SYMBOL
    upper = UPPER if cat == "Lu" else 0
    if 0xFF61 <= u <= 0xFF9F:
        return HALF_KATAKANA
    if "HIRAGANA" in name:
        return HIRAGANA
    if "KATAKANA" in name or u == 0x30FC:
        return KATAKANA
    if "CJK" in name or cat == "Lo" and u >= 0x3000:
        return KANJI
    if "GREEK" in name:
        return GREEK | upper
    if "CYRILLIC" in name:
        return CYRILLIC | upper
    if cat.startswith("L") or cat.startswith("M"):
        return ROMAN | upper
    return PUNCT | F_SYMBOL


def runs(pairs):
    out, last = [], None
    for code, t in pairs:
        if t != last:
            out.append((code, t))
            last = t
    return out


roman = converter(b"MACINTOSH")
sjis = converter(b"CP932")
roman_types = [type_of(roman(bytes([b]))) for b in range(256)]
sjis_single = [type_of(sjis(bytes([b]))) if not (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) else UNDEFINED
               for b in range(256)]
double = []
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
    for trail in range(0x40, 0x100):
        t = type_of(sjis(bytes([lead, trail]))) if trail != 0x7F and trail <= 0xFC else UNDEFINED
        double.append(((lead << 8) | trail, t | TWO_BYTE))

print("// Made by tools/make_script_tables.py from iconv's MACINTOSH and CP932 conversions and the Unicode")
print("// categories of the characters they give. Do not edit.")
print("constexpr uint16_t kRomanTypes[256] = {")
for i in range(0, 256, 16):
    print("    " + ", ".join("0x%04X" % t for t in roman_types[i:i + 16]) + ",")
print("};")
print("constexpr uint16_t kShiftJisSingleTypes[256] = {")
for i in range(0, 256, 16):
    print("    " + ", ".join("0x%04X" % t for t in sjis_single[i:i + 16]) + ",")
print("};")
print("// Two-byte codes: each run's type holds from its first code to the next run's.")
print("constexpr TypeRun kShiftJisDoubleRuns[] = {")
r = runs(double)
for i in range(0, len(r), 6):
    print("    " + " ".join("{0x%04X, 0x%04X}," % x for x in r[i:i + 6]))
print("};")
