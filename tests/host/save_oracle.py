#!/usr/bin/env python3
"""An independent model of savegame.dat for the tests, written from the
file's layout tables rather than from the host's code: the settings block a
first start makes, the upgrade of an older block, and the re-layout of a
file older than format 60.

Run as a script it writes the fixtures the unit tests compare against.
"""
import struct
import sys
from pathlib import Path

SETTINGS_SIZE = 656
FILE_SIZE = 2_564_100
SLOTS_AT = 8_196
SLOT_SIZE = 26_624
OLD_SLOT_SIZE = 14_336
OLD_FILE_SIZE = 1_384_452
SLOTS = 96

# (action bit number, key, alternative key) per row, set 0 then set 1.
DEFAULT_BINDINGS = (
    ((0, 2, 106), (1, 3, 107), (2, 0, 104), (3, 1, 105), (7, 8, 97), (4, 10, 94), (6, 9, 92),
     (5, 4, 95), (9, 42, 96), (12, 88, 93), (19, 80, 117), (29, 81, 102), (30, 78, 103), (25, 108, 100)),
    ((0, 43, 106), (1, 39, 107), (2, 21, 104), (3, 24, 105), (7, 10, 94), (4, 4, 92), (6, 25, 95),
     (5, 109, 102), (9, 110, 101), (12, 9, 93), (19, 26, 117), (29, 23, 96), (30, 8, 100), (25, 108, 103)),
)


def upgrade(block):
    b = bytearray(block)
    flags = struct.unpack_from("<I", b, 4)[0] & ~(1 << 17)
    struct.pack_into("<I", b, 4, flags)
    b[0x194:0x290] = bytes(0x290 - 0x194)
    b[0x194:0x198] = bytes((3, 3, 0, 0))
    b[0x198:0x19C] = bytes((3, 3, 3, 2))
    struct.pack_into("<i", b, 0x274, 1)
    return bytes(b)


def fresh_settings(language):
    """The live block after a first start: a fresh block, then the upgrade."""
    b = bytearray(SETTINGS_SIZE)
    struct.pack_into("<iI", b, 0, language, 0x02201D79)
    struct.pack_into("<HH", b, 0x0C, 6, 6)
    struct.pack_into("<i", b, 0x10, 1)
    for s, rows in enumerate(DEFAULT_BINDINGS):
        for r, (action, key, alt) in enumerate(rows):
            struct.pack_into("<III", b, 0x38 + s * 168 + r * 12, 1 << action, key, alt)
    return upgrade(b)


def old_fixture():
    """A format-59 file: every byte after the version patterned, every slot different."""
    b = bytearray((i * 7 + 3) & 0xFF for i in range(OLD_FILE_SIZE))
    struct.pack_into("<I", b, 0, 59)
    for i in range(SLOTS):
        at = SLOTS_AT + i * OLD_SLOT_SIZE
        b[at:at + 4] = struct.pack("<I", 0xC0DE0000 + i)
        b[at + OLD_SLOT_SIZE - 1] = i + 1
    return bytes(b)


def relayout(old):
    image = bytearray(FILE_SIZE)
    image[:SLOTS_AT] = old[:SLOTS_AT]
    for i in range(SLOTS):
        image[SLOTS_AT + i * SLOT_SIZE:SLOTS_AT + i * SLOT_SIZE + OLD_SLOT_SIZE] = \
            old[SLOTS_AT + i * OLD_SLOT_SIZE:SLOTS_AT + (i + 1) * OLD_SLOT_SIZE]
    return bytes(image)


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    old = old_fixture()
    (out / "fresh_settings_de.bin").write_bytes(fresh_settings(1))
    (out / "old_save.bin").write_bytes(old)
    (out / "old_save_relaid.bin").write_bytes(relayout(old))
    (out / "old_settings_upgraded.bin").write_bytes(upgrade(old[4:4 + SETTINGS_SIZE]))


if __name__ == "__main__":
    main(sys.argv[1])
