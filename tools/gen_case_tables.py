#!/usr/bin/env python3
"""Writes core/string/ucaps.h, the engine's constant case tables.

Case mapping is one code unit to one code unit, with no locale and no
context. The lower->upper pairs are described below as runs: keys from
`first` to `last` advancing by `step`, each mapped to key + `offset`.
The upper->lower table is the exact inverse, minus the dotless small i
(U+0131 -> U+0049), so that 'I' lowers to 'i' only.

Run from anywhere:  python3 tools/gen_case_tables.py
(the output path is found from this file's own place in the tree).
"""

import os
import sys

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core", "string", "ucaps.h")

# (first key, last key, step, offset, first mapped value, pair count);
# the last two columns are redundant on purpose: they cross-check the run.
RUNS = [
	(0x0061, 0x007A, 1, -32, 0x0041, 26),
	(0x00E0, 0x00F6, 1, -32, 0x00C0, 23),
	(0x00F8, 0x00FE, 1, -32, 0x00D8, 7),
	(0x00FF, 0x00FF, 1, 121, 0x0178, 1),
	(0x0101, 0x012F, 2, -1, 0x0100, 24),
	(0x0131, 0x0131, 1, -232, 0x0049, 1),
	(0x0133, 0x0137, 2, -1, 0x0132, 3),
	(0x013A, 0x0148, 2, -1, 0x0139, 8),
	(0x014B, 0x0177, 2, -1, 0x014A, 23),
	(0x017A, 0x017E, 2, -1, 0x0179, 3),
	(0x0183, 0x0185, 2, -1, 0x0182, 2),
	(0x0188, 0x0188, 1, -1, 0x0187, 1),
	(0x018C, 0x018C, 1, -1, 0x018B, 1),
	(0x0192, 0x0192, 1, -1, 0x0191, 1),
	(0x0199, 0x0199, 1, -1, 0x0198, 1),
	(0x01A1, 0x01A5, 2, -1, 0x01A0, 3),
	(0x01A8, 0x01A8, 1, -1, 0x01A7, 1),
	(0x01AD, 0x01AD, 1, -1, 0x01AC, 1),
	(0x01B0, 0x01B0, 1, -1, 0x01AF, 1),
	(0x01B4, 0x01B6, 2, -1, 0x01B3, 2),
	(0x01B9, 0x01B9, 1, -1, 0x01B8, 1),
	(0x01BD, 0x01BD, 1, -1, 0x01BC, 1),
	(0x01C6, 0x01C6, 1, -2, 0x01C4, 1),
	(0x01C9, 0x01C9, 1, -2, 0x01C7, 1),
	(0x01CC, 0x01CC, 1, -2, 0x01CA, 1),
	(0x01CE, 0x01DC, 2, -1, 0x01CD, 8),
	(0x01DF, 0x01EF, 2, -1, 0x01DE, 9),
	(0x01F3, 0x01F3, 1, -2, 0x01F1, 1),
	(0x01F5, 0x01F5, 1, -1, 0x01F4, 1),
	(0x01FB, 0x0217, 2, -1, 0x01FA, 15),
	(0x0253, 0x0253, 1, -210, 0x0181, 1),
	(0x0254, 0x0254, 1, -206, 0x0186, 1),
	(0x0257, 0x0257, 1, -205, 0x018A, 1),
	(0x0258, 0x0259, 1, -202, 0x018E, 2),
	(0x025B, 0x025B, 1, -203, 0x0190, 1),
	(0x0260, 0x0260, 1, -205, 0x0193, 1),
	(0x0263, 0x0263, 1, -207, 0x0194, 1),
	(0x0268, 0x0268, 1, -209, 0x0197, 1),
	(0x0269, 0x0269, 1, -211, 0x0196, 1),
	(0x026F, 0x026F, 1, -211, 0x019C, 1),
	(0x0272, 0x0272, 1, -213, 0x019D, 1),
	(0x0275, 0x0275, 1, -214, 0x019F, 1),
	(0x0283, 0x0283, 1, -218, 0x01A9, 1),
	(0x0288, 0x0288, 1, -218, 0x01AE, 1),
	(0x028A, 0x028B, 1, -217, 0x01B1, 2),
	(0x0292, 0x0292, 1, -219, 0x01B7, 1),
	(0x03AC, 0x03AC, 1, -38, 0x0386, 1),
	(0x03AD, 0x03AF, 1, -37, 0x0388, 3),
	(0x03B1, 0x03C1, 1, -32, 0x0391, 17),
	(0x03C3, 0x03CB, 1, -32, 0x03A3, 9),
	(0x03CC, 0x03CC, 1, -64, 0x038C, 1),
	(0x03CD, 0x03CE, 1, -63, 0x038E, 2),
	(0x03E3, 0x03EF, 2, -1, 0x03E2, 7),
	(0x0430, 0x044F, 1, -32, 0x0410, 32),
	(0x0451, 0x045C, 1, -80, 0x0401, 12),
	(0x045E, 0x045F, 1, -80, 0x040E, 2),
	(0x0461, 0x0481, 2, -1, 0x0460, 17),
	(0x0491, 0x04BF, 2, -1, 0x0490, 24),
	(0x04C2, 0x04C4, 2, -1, 0x04C1, 2),
	(0x04C8, 0x04C8, 1, -1, 0x04C7, 1),
	(0x04CC, 0x04CC, 1, -1, 0x04CB, 1),
	(0x04D1, 0x04EB, 2, -1, 0x04D0, 14),
	(0x04EF, 0x04F5, 2, -1, 0x04EE, 4),
	(0x04F9, 0x04F9, 1, -1, 0x04F8, 1),
	(0x0561, 0x0586, 1, -48, 0x0531, 38),
	(0x10D0, 0x10F5, 1, -48, 0x10A0, 38),
	(0x1E01, 0x1E95, 2, -1, 0x1E00, 75),
	(0x1EA1, 0x1EF9, 2, -1, 0x1EA0, 45),
	(0x1F00, 0x1F07, 1, 8, 0x1F08, 8),
	(0x1F10, 0x1F15, 1, 8, 0x1F18, 6),
	(0x1F20, 0x1F27, 1, 8, 0x1F28, 8),
	(0x1F30, 0x1F37, 1, 8, 0x1F38, 8),
	(0x1F40, 0x1F45, 1, 8, 0x1F48, 6),
	(0x1F51, 0x1F57, 2, 8, 0x1F59, 4),
	(0x1F60, 0x1F67, 1, 8, 0x1F68, 8),
	(0x1F80, 0x1F87, 1, 8, 0x1F88, 8),
	(0x1F90, 0x1F97, 1, 8, 0x1F98, 8),
	(0x1FA0, 0x1FA7, 1, 8, 0x1FA8, 8),
	(0x1FB0, 0x1FB1, 1, 8, 0x1FB8, 2),
	(0x1FD0, 0x1FD1, 1, 8, 0x1FD8, 2),
	(0x1FE0, 0x1FE1, 1, 8, 0x1FE8, 2),
	(0x24D0, 0x24E9, 1, -26, 0x24B6, 26),
	(0xFF41, 0xFF5A, 1, -32, 0xFF21, 26),
]

DOTLESS_I = 0x0131


def check(pairs, count, first_key, last_key):
	keys = [k for k, _ in pairs]
	assert keys == sorted(set(keys)), "keys must be unique and ascending"
	assert all(k != v for k, v in pairs)
	assert len(pairs) == count
	assert keys[0] == first_key and keys[-1] == last_key


def build():
	caps = []
	for first, last, step, offset, first_value, count in RUNS:
		keys = list(range(first, last + 1, step))
		assert keys[-1] == last, hex(first)
		assert len(keys) == count, hex(first)
		assert first + offset == first_value, hex(first)
		caps.extend((k, k + offset) for k in keys)
	check(caps, 666, 0x0061, 0xFF5A)
	reverse = sorted((v, k) for k, v in caps if k != DOTLESS_I)
	check(reverse, 665, 0x0041, 0xFF3A)
	return caps, reverse


def emit(name, pairs, out):
	out.write("static const int32_t %s[%d][2] = {\n" % (name, len(pairs)))
	for k, v in pairs:
		out.write("\t{ 0x%04X, 0x%04X },\n" % (k, v))
	out.write("};\n")


def main():
	caps, reverse = build()
	with open(OUTPUT, "w", encoding="utf-8") as out:
		write_header(caps, reverse, out)


def write_header(caps, reverse, out):
	out.write("""#ifndef QV_UCAPS_H
#define QV_UCAPS_H

// Constant case tables of the engine: pairs (key, mapped value), sorted by
// key in strictly ascending order, keys unique, no pair maps a unit to
// itself. caps_table maps lower case to upper case; reverse_caps_table is
// its inverse without the dotless small i. Units not listed map to
// themselves. Generated by tools/gen_case_tables.py; do not edit by hand.

#include <cstdint>

""")
	out.write("#define CAPS_LEN %d\n" % len(caps))
	out.write("#define LTU_LEN %d\n\n" % len(reverse))
	emit("caps_table", caps, out)
	out.write("\n")
	emit("reverse_caps_table", reverse, out)
	out.write("\n#endif // QV_UCAPS_H\n")


if __name__ == "__main__":
	main()
