#include "core/io/file_swap.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/math/math_funcs.h"

#include <atomic>
#include <chrono>

Error FileSwap::open(const String &p_target, const String &p_temp, FileAccess *p_writer) {
	_discard();
	target = p_target;
	temp = p_temp;
	if (!p_writer) {
		p_writer = FileAccess::create_for_path(p_temp);
		ERR_FAIL_COND_V(!p_writer, ERR_CANT_CREATE);
	}
	Error err = p_writer->_open(p_temp, FileAccess::WRITE);
	if (err != OK) {
		memdelete(p_writer);
		temp = String(); // nothing was made
		return err;
	}
	file = p_writer;
	return OK;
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
	if (temp_path.empty()) {
		if (p_writer) {
			memdelete(p_writer);
		}
		return ERR_CANT_CREATE;
	}
	return open(resolved, temp_path, p_writer);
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
