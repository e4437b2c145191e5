"""Cuts the user-interface font out of an installed CJK font collection.

Keeps the glyphs the screens draw in every language's Latin text and in the Chinese translation
table, and names the result's family YorbUiZh, so that the first screens render from it without
opening the system's multi-megabyte collections.

Usage: make_ui_font.py COLLECTION FAMILY OUTPUT TRANSLATIONS.json
  COLLECTION  a .ttc (or single font) holding a face whose family name is FAMILY
"""

import json
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# Latin text, its punctuation and the CJK punctuation, whatever a table holds.
RANGES = [
    (0x0020, 0x007E),  # ASCII
    (0x00A0, 0x00FF),  # Latin-1
    (0x2000, 0x206F),  # General Punctuation
    (0x20A0, 0x20BF),  # currency signs
    (0x3000, 0x303F),  # CJK Symbols and Punctuation
    (0xFF01, 0xFF5E),  # full-width forms of ASCII
]
NEW_FAMILY = "YorbUiZh"


def fail(message):
    sys.stderr.write("make_ui_font: " + message + "\n")
    sys.exit(1)


def open_face(path, family):
    if path.lower().endswith((".ttc", ".otc")):
        faces = TTCollection(path, lazy=True).fonts
    else:
        faces = [TTFont(path, lazy=True)]
    for face in faces:
        if face["name"].getDebugName(1) == family:
            return face
    fail("no face of the family %r in %s" % (family, path))


def text_of(value):
    if isinstance(value, str):
        return value
    if isinstance(value, dict):
        return "".join(text_of(v) for v in value.values())
    if isinstance(value, list):
        return "".join(text_of(v) for v in value)
    return ""


def rename(font, family=NEW_FAMILY):
    style = font["name"].getDebugName(2) or "Regular"
    names = {
        1: family,
        2: style,
        3: family + "-" + style,
        4: family + " " + style,
        6: family + "-" + style,
    }
    table = font["name"]
    # Typographic names left from the source would name its family again.
    table.names = [n for n in table.names if n.nameID not in names and n.nameID not in (16, 17)]
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [family + "-" + style]
        top = cff.topDictIndex[0]
        if hasattr(top, "FamilyName"):
            top.FamilyName = family
        if hasattr(top, "FullName"):
            top.FullName = family + " " + style


def main(argv):
    if len(argv) != 5:
        fail("usage: make_ui_font.py COLLECTION FAMILY OUTPUT TRANSLATIONS.json")
    collection, family, output, translations = argv[1:]
    try:
        with open(translations, encoding="utf-8") as f:
            table_text = text_of(json.load(f))
    except (OSError, ValueError) as error:
        fail("cannot read %s: %s" % (translations, error))
    unicodes = set()
    for first, last in RANGES:
        unicodes.update(range(first, last + 1))
    unicodes.update(ord(c) for c in table_text if ord(c) >= 0x20)

    try:
        font = open_face(collection, family)
    except OSError as error:
        fail("cannot read %s: %s" % (collection, error))
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    rename(font)
    font.save(output)


if __name__ == "__main__":
    main(sys.argv)
