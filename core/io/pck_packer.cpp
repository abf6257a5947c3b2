#include "core/io/pck_packer.h"

#include "core/io/file_access_pack.h"
#include "core/object/class_db.h"

#include <cstdio>

void PCKPacker::_bind_methods() {
	ClassDB::bind_method("pck_start", &PCKPacker::pck_start, 0);
	ClassDB::bind_method("add_file", &PCKPacker::add_file);
	ClassDB::bind_method("flush", &PCKPacker::flush, false);
}

static uint64_t _align(uint64_t p_n, int p_alignment) {
	if (p_alignment <= 0 || p_n % p_alignment == 0) {
		return p_n;
	}
	return p_n + p_alignment - p_n % p_alignment;
}

Error PCKPacker::pck_start(const String &p_file, int p_alignment) {
	swap.abandon();
	file = nullptr;
	written = false;
	ERR_FAIL_COND_V_MSG(p_alignment < 0, ERR_INVALID_PARAMETER, "The alignment cannot be negative.");

	// Written beside the path under a name no file there has, and put in
	// its place only once whole: written in place, a pack that fails or is
	// never flushed would leave a cut pack where a good one stood, and a
	// fixed "<path>.tmp" was a caller's own file, emptied and then removed.
	// A folder at the path fails here, as an open for writing fails it, and
	// not at flush, after the whole pack was written for nothing.
	pack_path = p_file;
	file = swap.open_beside(p_file) == OK ? swap.get() : nullptr;
	ERR_FAIL_COND_V(!file, ERR_CANT_CREATE);

	alignment = p_alignment;
	file->store_32(PackedSourcePCK::MAGIC);
	file->store_32(PackedSourcePCK::FORMAT_VERSION);
	file->store_32(PackedSourcePCK::VERSION_MAJOR);
	file->store_32(PackedSourcePCK::VERSION_MINOR);
	file->store_32(PackedSourcePCK::VERSION_PATCH);
	for (int i = 0; i < 16; i++) {
		file->store_32(0); // reserved
	}
	files.resize(0);
	return OK;
}

Error PCKPacker::add_file(const String &p_file, const String &p_src) {
	FileAccess *f = FileAccess::open(p_src, FileAccess::READ);
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	PCKPackerFile pf;
	pf.path = p_file;
	pf.src_path = p_src;
	pf.size = f->get_len();
	memdelete(f);
	// Refused, and reported, by the list: the pack would be written without it.
	if (files.push_back(pf)) {
		return ERR_OUT_OF_MEMORY;
	}
	return OK;
}

// Zero bytes up to p_position.
Error PCKPacker::_pad_to(uint64_t p_position) {
	for (uint64_t at = file->get_position(); at < p_position; at++) {
		file->store_8(0);
	}
	return file->get_error();
}

Error PCKPacker::_copy_source(const PCKPackerFile &p_file, uint8_t *p_buffer, int p_buffer_size) {
	FileAccessRef src(FileAccess::open(p_file.src_path, FileAccess::READ));
	ERR_FAIL_COND_V_MSG(!src, ERR_FILE_CANT_OPEN, "Cannot open \"" + p_file.src_path + "\" to pack it.");
	uint64_t left = p_file.size;
	while (left > 0) {
		const int chunk = (int)MIN(left, (uint64_t)p_buffer_size);
		const int got = src->get_buffer(p_buffer, chunk);
		// A source that yields nothing more than it had when added shrank.
		ERR_FAIL_COND_V_MSG(got <= 0, ERR_FILE_CORRUPT, "\"" + p_file.src_path + "\" became shorter while it was packed.");
		file->store_buffer(p_buffer, got);
		ERR_FAIL_COND_V_MSG(file->get_error() != OK, ERR_FILE_CANT_WRITE, "Writing the pack failed.");
		left -= got;
	}
	return OK;
}

Error PCKPacker::flush(bool p_verbose) {
	// A second flush would store into the closed file (one report per store)
	// and return OK: a failure reported as success.
	ERR_FAIL_COND_V_MSG(written, ERR_INVALID_PARAMETER, "The pack was already written; start another one.");
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);

	// A path or the copy buffer the allocator refuses (reported there)
	// fails the pack: the entry's path was written empty, and the data was
	// read into the buffer the refusal left null.
	Error err = OK;
	file->store_32(files.size());
	for (int i = 0; i < files.size() && err == OK; i++) {
		PCKPackerFile &pf = files.write[i];
		CharString path;
		if (!pf.path.utf8_to(path)) {
			err = ERR_OUT_OF_MEMORY;
			break;
		}
		file->store_32(path.length());
		file->store_buffer((const uint8_t *)path.get_data(), path.length());
		pf.offset_offset = file->get_position();
		file->store_64(0); // patched once the data is written
		file->store_64(pf.size);
		for (int j = 0; j < 4; j++) {
			file->store_32(0); // no digest
		}
	}

	uint64_t ofs = _align(file->get_position(), alignment);
	if (err == OK) {
		err = _pad_to(ofs);
	}

	const int BUFFER_SIZE = 65536;
	Vector<uint8_t> buffer;
	if (err == OK && buffer.resize(BUFFER_SIZE) != OK) {
		err = ERR_OUT_OF_MEMORY;
	}
	for (int i = 0; i < files.size() && err == OK; i++) {
		const PCKPackerFile &pf = files[i];
		err = _copy_source(pf, buffer.ptrw(), BUFFER_SIZE);
		if (err != OK) {
			break;
		}
		const uint64_t end = file->get_position();
		file->seek(pf.offset_offset);
		file->store_64(ofs);
		file->seek(end);

		ofs = _align(ofs + pf.size, alignment);
		err = _pad_to(ofs);

		const int done = i + 1;
		// Progress is for the terminal of whoever asked for it, rewritten in
		// place: straight to the standard output, not into the log.
		if (p_verbose && done % 100 == 0) {
			fprintf(stdout, "%i/%i (%.2f)\r", done, files.size(), float(done) / files.size() * 100);
			fflush(stdout);
		}
	}
	if (p_verbose && err == OK) {
		fputc('\n', stdout);
		fflush(stdout);
	}

	file->flush();
	if (err == OK && file->get_error() != OK) {
		ERR_PRINT("Writing the pack failed.");
		err = ERR_FILE_CANT_WRITE;
	}
	file = nullptr;
	if (err != OK) {
		swap.abandon();
		return err;
	}
	// The finished pack takes the place of whatever stood at the path. A
	// commit that fails (the close or the rename) leaves the old file there:
	// answering OK would report a pack that was never written.
	ERR_FAIL_COND_V_MSG(swap.commit() != OK, ERR_FILE_CANT_WRITE, "Writing the pack to \"" + pack_path + "\" failed.");
	written = true;
	return OK;
}
