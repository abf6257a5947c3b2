#ifndef QV_FILE_SWAP_H
#define QV_FILE_SWAP_H

// FileSwap: writes a file so that a failure never leaves it broken. The
// bytes go to a temporary file beside the target; commit closes it and,
// only when every write succeeded, renames it over the target in one step
// (the target keeps its old content until then): written in place, a write
// that fails part way would lose the old file and leave a cut one. A swap
// that fails, or is dropped without commit, removes the temporary file; a
// failed commit adds no report to the file's own, its caller answers it.
// The new file takes the mode of the one it replaces.
//
// open_beside gives the results of writing in place: a target that exists
// but cannot be written is refused with the error opening it for writing
// gives, and left as it was; where no temporary file can be made beside the
// target (a folder that takes no new files), the target itself is opened
// for writing, commit only closes it, and a failed write can leave it cut.
//
// The writer may be a plain accessor or a container over one (a compressed
// file, which writes everything at close); its error after close decides.
// One thread at a time.

#include "core/string/ustring.h"

class FileAccess;

class FileSwap {
	String target;
	String temp;
	FileAccess *file = nullptr; // owned while open

	void _discard();
	// Takes p_writer over only on success.
	Error _open_writer(const String &p_target, const String &p_temp, FileAccess *p_writer);
	// Takes p_writer over (deleted on failure); null means a plain accessor.
	Error _open_in_place(const String &p_target, FileAccess *p_writer);
	static bool _can_write(const String &p_path);

public:
	// Opens p_temp for writing through p_writer (a new closed accessor, taken
	// over), or through a plain accessor when p_writer is null.
	Error open(const String &p_target, const String &p_temp, FileAccess *p_writer = nullptr);
	// The same through a temporary file beside p_target under a name no file
	// there has. A folder at p_target is refused with ERR_FILE_CANT_OPEN, as
	// opening it for writing refuses it (p_writer is deleted on failure).
	Error open_beside(const String &p_target, FileAccess *p_writer = nullptr);
	FileAccess *get() const { return file; }
	// Writes through p_wrapper from now on: a container (an encrypted file)
	// that took over the accessor get() gave and writes to it at its close.
	void wrap(FileAccess *p_wrapper) { file = p_wrapper; }

	// Closes the writer and swaps the temporary file in: OK, or
	// ERR_FILE_CANT_WRITE (the temporary file removed, the target untouched).
	Error commit();
	// Closes and removes the temporary file; the target is untouched (but
	// for what was written to it in place).
	void abandon() { _discard(); }

	FileSwap() {}
	~FileSwap() { _discard(); }
	FileSwap(const FileSwap &) = delete;
	FileSwap &operator=(const FileSwap &) = delete;
};

#endif // QV_FILE_SWAP_H
