#!/usr/bin/env python3
"""Writes the tables that come from code page 932 and from Unicode's character data:

shift_jis_table.inc: the code points that have a code in the JIS X 0208 rows of the code page (lead
bytes 0x81-0x84, 0x88-0x9F and 0xE0-0xEA), with that code, in order of code point.
kana_table.inc: the katakana with their readings, and the lists that normalise kana and Latin
letters, all in Shift-JIS.

Run it from this folder: python3 make_shift_jis_table.py
"""

import unicodedata

LEADS = list(range(0x81, 0x85)) + list(range(0x88, 0xA0)) + list(range(0xE0, 0xEB))


def pairs():
    found = {}
    for lead in LEADS:
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            code = bytes([lead, trail])
            try:
                text = code.decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(text) != 1:
                continue
            point = ord(text)
            # Where several codes decode to one code point, encoding picks one of them.
            if text.encode("cp932") != code:
                continue
            found[point] = (lead << 8) | trail
    return sorted(found.items())


def wrap(items, out):
    line = ""
    for item in items:
        if line and len(line) + len(item) + 1 > 98:
            out.append(line.rstrip())
            line = ""
        line += item + " "
    if line:
        out.append(line.rstrip())


def sjis(text):
    return '"' + "".join("\\x%02x" % b for b in text.encode("cp932")) + '"'


def reading(char):
    """A katakana's romanised reading after its Unicode name; small kana have a leading X."""
    name = unicodedata.name(char)
    if "PROLONGED SOUND MARK" in name:
        return "-"
    syllable = name.split("LETTER ")[1]
    if syllable.startswith("SMALL "):
        return "X" + syllable[6:].lower()
    return syllable.lower()


HALF_KANA = [chr(c) for c in range(0xFF66, 0xFF9E)]
FULL_KANA = [chr(c) for c in range(0x3041, 0x3094)] + [chr(c) for c in range(0x30A1, 0x30F7)]
HA_ROW = "はひふへほハヒフヘホ"


def composed(text, form):
    result = unicodedata.normalize(form, text)
    return result if len(result) == 1 else None


def encodable(text):
    try:
        text.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def kana_table():
    out = ["// Written by make_shift_jis_table.py from Unicode's character data; do not edit.",
           "// Katakana and their readings: {Shift-JIS, reading}."]
    katakana = [chr(c) for c in range(0x30A1, 0x30F7)] + ["ー"] + HALF_KANA
    out.append("constexpr KanaReading kKatakanaReadings[] = {")
    wrap(["{%s, \"%s\"}," % (sjis(k), reading(k)) for k in katakana], out)
    out.append("};")
    lists = [
        ("kVoicedHalfWidth", [(h + "\uff9e", composed(h + "\uff9e", "NFKC")) for h in HALF_KANA]),
        ("kSemiVoicedHalfWidth", [(h + "\uff9f", composed(h + "\uff9f", "NFKC"))
                                  for h in HALF_KANA
                                  if unicodedata.normalize("NFKC", h) in HA_ROW]),
        ("kHalfWidthKana", [(h, composed(h, "NFKC")) for h in HALF_KANA]),
        ("kVoicedFullWidth", [(k + "\u309b", composed(k + "\u3099", "NFC")) for k in FULL_KANA]),
        ("kSemiVoicedFullWidth", [(k + "\u309c", composed(k + "\u309a", "NFC"))
                                  for k in FULL_KANA if k in HA_ROW]),
        ("kFullWidthLatin", [(chr(c), chr(c - 0xFEE0))
                             for c in list(range(0xFF21, 0xFF3B)) + list(range(0xFF41, 0xFF5B))]),
    ]
    for name, pairs in lists:
        pairs = [(a, b) for a, b in pairs
                 if b is not None and b != a[0] and encodable(a) and encodable(b)]
        out.append("constexpr std::string_view %sFrom[] = {" % name)
        wrap([sjis(a) + "," for a, _ in pairs], out)
        out.append("};")
        out.append("constexpr std::string_view %sTo[] = {" % name)
        wrap([sjis(b) + "," for _, b in pairs], out)
        out.append("};")
    return out


def main():
    rows = pairs()
    out = ["// Written by make_shift_jis_table.py from Python's cp932 codec; do not edit.",
           "// {code point, code}, %d pairs in order of code point." % len(rows)]
    wrap(["{0x%04x, 0x%04x}," % row for row in rows], out)
    with open("shift_jis_table.inc", "w") as file:
        file.write("\n".join(out) + "\n")
    with open("kana_table.inc", "w") as file:
        file.write("\n".join(kana_table()) + "\n")


if __name__ == "__main__":
    main()
