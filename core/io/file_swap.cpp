#include "core/io/file_swap.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/math/math_funcs.h"

#include <atomic>
#include <chrono>

Error FileSwap::open(const String &p_target, const String &p_temp, FileAccess *p_writer) {
	_discard();
	if (!p_writer) {
		p_writer = FileAccess::create_for_path(p_temp);
		ERR_FAIL_COND_V(!p_writer, ERR_CANT_CREATE);
	}
	Error err = _open_writer(p_target, p_temp, p_writer);
	if (err != OK) {
		memdelete(p_writer);
	}
	return err;
}

Error FileSwap::_open_writer(const String &p_target, const String &p_temp, FileAccess *p_writer) {
	Error err = p_writer->_open(p_temp, FileAccess::WRITE);
	if (err != OK) {
		return err; // nothing was made
	}
	target = p_target;
	temp = p_temp;
	file = p_writer;
	return OK;
}

Error FileSwap::_open_in_place(const String &p_target, FileAccess *p_writer) {
	if (!p_writer) {
		p_writer = FileAccess::create_for_path(p_target);
		// No accessor could be made (memory refused): nothing to write with.
		ERR_FAIL_COND_V(!p_writer, ERR_CANT_CREATE);
	}
	Error err = p_writer->_open(p_target, FileAccess::WRITE);
	if (err != OK) {
		memdelete(p_writer);
		return err;
	}
	target = p_target;
	file = p_writer; // temp stays empty: commit has nothing to rename
	return OK;
}

bool FileSwap::_can_write(const String &p_path) {
	// Opened for reading and writing, the file is not cut as opening it for
	// writing would cut it.
	FileAccess *probe = FileAccess::create_for_path(p_path);
	if (!probe) {
		return false;
	}
	const bool writable = probe->_open(p_path, FileAccess::READ_WRITE) == OK;
	probe->close();
	memdelete(probe);
	return writable;
}

Error FileSwap::open_beside(const String &p_target, FileAccess *p_writer) {
	_discard();
	DirAccessRef da(DirAccess::create_for_path(p_target));
	// Through a symbolic link the file replaced is the one it leads to: the
	// rename over the link itself put a plain file in its place and left the
	// file it led to unchanged.
	const String resolved = da ? da->resolve_link(p_target) : p_target;
	// Written in place, a folder is refused by the open itself; the swap
	// would write a temporary and then fail to rename it over the folder.
	if (da && da->dir_exists(resolved)) {
		if (p_writer) {
			memdelete(p_writer);
		}
		return ERR_FILE_CANT_OPEN;
	}
	// A file the user made read-only is refused as opening it for writing
	// refuses it, with that open's error, and left as it was: the rename
	// needs only the folder's permission, and replaced the file anyway. A
	// file that cannot be read but can be written (or one the probe fails
	// on for another reason) gets the plain open itself.
	if (da && da->file_exists(resolved) && !_can_write(resolved)) {
		return _open_in_place(resolved, p_writer);
	}
	// A name no file beside the target has: a fixed one (".tmp") was a file
	// of the user's own, overwritten and then renamed over the target.
	static std::atomic<uint64_t> counter{ 0 };
	uint64_t seed = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
	String temp_path;
	for (int i = 0; i < 64 && temp_path.empty(); i++) {
		const String candidate = resolved + "." + String::num_uint64(((uint64_t)Math::rand_from_seed(&seed) << 32) | Math::rand_from_seed(&seed), 36) + ".tmp";
		if (!da || (!da->file_exists(candidate) && !da->dir_exists(candidate))) {
			temp_path = candidate;
		}
	}
	// In a folder that takes no new files (or none of these names) the
	// file is written in place, as a plain save writes it: refused there, a
	// writable file could not be saved at all. Only here can a failed write
	// leave it cut. Where the target cannot be written either, the plain
	// open's error is the answer.
	if (!temp_path.empty()) {
		if (!p_writer) {
			p_writer = FileAccess::create_for_path(temp_path);
			// No accessor could be made (memory refused): nothing to write with.
			ERR_FAIL_COND_V(!p_writer, ERR_CANT_CREATE);
		}
		if (_open_writer(resolved, temp_path, p_writer) == OK) {
			return OK;
		}
	}
	return _open_in_place(resolved, p_writer);
}

void FileSwap::_discard() {
	if (file) {
		file->close();
		memdelete(file);
		file = nullptr;
	}
	if (temp != String()) {
		DirAccessRef da(DirAccess::create_for_path(temp));
		if (da) {
			da->remove(temp);
		}
		temp = String();
	}
}

Error FileSwap::commit() {
	ERR_FAIL_COND_V(!file, ERR_UNCONFIGURED);
	file->close();
	const bool written = file->get_error() == OK || file->get_error() == ERR_FILE_EOF;
	memdelete(file);
	file = nullptr;
	if (written && temp.empty()) {
		return OK; // written in place
	}
	if (written) {
		DirAccessRef da(DirAccess::create_for_path(target));
		// The new file takes the old one's mode, as a file written in place
		// keeps it: made fresh, a file only its owner could read (it may
		// hold secrets) became readable by everyone.
		if (da && da->file_exists(target)) {
			FileAccess *fa = FileAccess::create_for_path(target);
			const uint32_t mode = fa ? fa->_get_unix_permissions(target) : 0;
			if (fa && mode != 0) {
				fa->_set_unix_permissions(temp, mode);
			}
			if (fa) {
				memdelete(fa);
			}
		}
		if (da && da->rename(temp, target) == OK) {
			temp = String();
			return OK;
		}
	}
	_discard();
	return ERR_FILE_CANT_WRITE;
}
