#ifndef QV_PACK_TOOL_H
#define QV_PACK_TOOL_H

// qv_pack: writes a "QVPC" pack from folders and files with PCKPacker, as a
// file of its own or appended to a copy of a program (the form the engine
// finds through the trailer). Used by the tests to make their packs and by
// the build to embed a game in the executable.
//
//   qv_pack [--prefix TEXT] [--align BYTES] [--embed PROGRAM] OUTPUT SOURCE...
//
// A SOURCE is a folder (every file below it, named by its path inside the
// folder, in sorted order; linked folders are not entered), a file (named by
// its file name) or NAME=FILE (the file under exactly that name, no prefix).
// Folder and file names get the prefix, "res://" by default. With --embed the
// output is the program, zero bytes up to the alignment, the pack with its
// offsets counted from the output's first byte, and the 12-byte trailer; it
// keeps the program's permission bits.
//
// Needs the platform's file access (an OS object) to be up.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

// Runs the tool on its arguments (without the program name). Exit code:
// 0 done, 1 failed (reported), 2 bad command line (usage printed).
int qv_pack_run(const Vector<String> &p_args);

// Appends the pack at p_pack to a copy of p_program, written to p_output.
Error qv_pack_embed(const String &p_program, const String &p_pack, const String &p_output, int p_alignment);

#endif // QV_PACK_TOOL_H
