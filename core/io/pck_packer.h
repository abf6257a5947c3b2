#ifndef QV_PCK_PACKER_H
#define QV_PCK_PACKER_H

// PCKPacker: writes a "QVPC" pack as a file of its own, for scripts and
// tools. pck_start writes the header, add_file only records a source (its
// length is taken then), flush writes the file table with placeholder
// offsets, streams each source through one buffer, patches the offsets and
// closes the pack. Paths are stored as given; digests are left zero.
//
// flush reports failure instead of OK when the pack cannot be written, when
// a source can no longer be opened, or when a source yields fewer bytes than
// recorded (it shrank); the pack left behind is then incomplete.
//
// A packer belongs to the thread that uses it.

#include "core/io/file_access.h"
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

	FileAccess *file = nullptr; // owned; the pack being written (kept, closed, after flush)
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
	~PCKPacker();
};

#endif // QV_PCK_PACKER_H
