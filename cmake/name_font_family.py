"""Copies a font under a family name of its own.

A font compiled into the application under the family name of an installed font is not the one
the system's font matching picks: the installed one (in Debian also a WOFF2 copy, which is
decompressed every time it is opened) stands in for it.

Usage: name_font_family.py INPUT FAMILY OUTPUT
"""

import sys

from fontTools.ttLib import TTFont

from make_ui_font import fail, rename


def main(argv):
    if len(argv) != 4:
        fail("usage: name_font_family.py INPUT FAMILY OUTPUT")
    source, family, output = argv[1:]
    try:
        font = TTFont(source)
    except OSError as error:
        fail("cannot read %s: %s" % (source, error))
    rename(font, family)
    font.save(output)


if __name__ == "__main__":
    main(sys.argv)
