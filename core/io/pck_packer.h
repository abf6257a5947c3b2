#ifndef QV_PCK_PACKER_H
#define QV_PCK_PACKER_H

// PCKPacker: writes a "QVPC" pack as a file of its own, for scripts and
// tools. pck_start writes the header, add_file only records a source (its
// length is taken then), flush writes the file table with placeholder
// offsets, streams each source through one buffer, patches the offsets and
// closes the pack. Paths are stored as given (the pack reader serves each
// by that text, and lists none with an empty, "." or ".." component);
// digests are left zero.
//
// The pack is written to a temporary file beside the path, under a name no
// file there has, and takes the path's place only when flush succeeded: a
// pack that was never finished (a source refused, the packer dropped or
// started again before flush) or failed leaves whatever file stood at the
// path as it was, and no temporary file. Written in place, the path would
// be truncated at pck_start, and such a pack would lose the file that stood
// there for a broken one (lost data). A path that cannot be written (a
// folder) fails pck_start.
//
// flush reports failure instead of OK when the pack cannot be written, when
// a source can no longer be opened, or when a source yields fewer bytes than
// recorded (it shrank).
//
// A packer belongs to the thread that uses it.

#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "core/object/reference.h"

// One source recorded by PCKPacker::add_file.
struct PCKPackerFile {
	String path; // inside the pack, as given
	String src_path;
	uint64_t size = 0; // the source's length when added
	uint64_t offset_offset = 0; // where the table holds this entry's data offset
};
DECLARE_RELOCATABLE(PCKPackerFile) // two shared strings and plain numbers

class PCKPacker : public Reference {
	QVCLASS(PCKPacker, Reference);

	FileSwap swap; // the pack's temporary file beside pack_path, until flush swaps it in
	FileAccess *file = nullptr; // swap's writer while a pack is being written; null otherwise
	bool written = false; // flush ended the pack started last
	String pack_path; // where the finished pack goes
	int alignment = 0; // data alignment in bytes; 0: none
	Vector<PCKPackerFile> files; // added since pck_start, in order

	Error _pad_to(uint64_t p_position);
	Error _copy_source(const PCKPackerFile &p_file, uint8_t *p_buffer, int p_buffer_size);

protected:
	static void _bind_methods();

public:
	// Starts a pack at the path, dropping what was added before.
	Error pck_start(const String &p_file, int p_alignment = 0);
	// Records a source under a path inside the pack.
	Error add_file(const String &p_file, const String &p_src);
	// Writes the table and the data and closes the pack.
	Error flush(bool p_verbose = false);

	PCKPacker() {}
};

#endif // QV_PCK_PACKER_H
