// Rewriting the external paths of a binary resource file without loading
// it: the file is copied into "<path>.depren" with a new external table and
// the offsets that move with it, and the copy replaces the file only once
// it is complete. Files of format version 0 are loaded and saved again.

#include "core/io/resource_format_binary.h"

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_swap.h"

// One text field of a bare file; false when it or its length runs past the
// end (read there, the length is 0: a table whose count the file ends before
// would be copied as billions of empty texts).
static bool get_ustring(FileAccess *f, String &r_text) {
	const uint32_t len = f->get_32();
	const uint64_t pos = f->get_position();
	const uint64_t file_len = f->get_len();
	if (f->eof_reached() || pos > file_len || len > file_len - pos) {
		return false;
	}
	Vector<char> str_buf;
	if (str_buf.resize(len) != OK) {
		return false; // refused, and reported, by the buffer
	}
	if (len) {
		f->get_buffer((uint8_t *)str_buf.ptrw(), len);
	}
	int text_len = 0;
	while (text_len < (int)len && str_buf[text_len]) {
		text_len++;
	}
	r_text = String();
	r_text.parse_utf8(str_buf.ptr(), text_len);
	return true;
}

static bool save_ustring(FileAccess *f, const String &p_string) {
	return ResourceFormatSaverBinaryInstance::save_unicode_string(f, p_string);
}

// Loads the old file with the renames applied and saves it again.
static Error _resave_renamed(const String &p_path, const Map<String, String> &p_map) {
	QV_REPORTS_AS("rename_dependencies"); // its way with files too old to copy
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, ERR_FILE_CANT_OPEN);

	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->set_remaps(p_map);
	ria->open(f, p_path, ResourceLoader::localize_path(p_path));
	err = ria->poll();
	while (err == OK) {
		err = ria->poll();
	}
	ERR_FAIL_COND_V(err != ERR_FILE_EOF, ERR_FILE_CORRUPT);
	RES res = ria->get_resource();
	ERR_FAIL_COND_V(!res.is_valid(), ERR_FILE_CORRUPT);
	// Without the binary saver (before the core types are registered, or
	// after) there is no one to save through: a null call would crash.
	ERR_FAIL_COND_V(!ResourceFormatSaverBinary::singleton, ERR_UNAVAILABLE);
	return ResourceFormatSaverBinary::singleton->save(p_path, res);
}

// The file being copied: the plain accessor, or the container over it.
struct RenameSource {
	FileAccess *f = nullptr; // owned
	~RenameSource() {
		if (f) {
			memdelete(f);
		}
	}
};

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	RenameSource source;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);
	source.f = f;

	const String depren_file = p_path + ".depren";
	FileSwap swap;

	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		Error err = fac->open_after_magic(f);
		if (err != OK) {
			memdelete(fac); // it did not take the file
			ERR_FAIL_V(err);
		}
		f = source.f = fac;

		FileAccessCompressed *facw = memnew(FileAccessCompressed);
		facw->configure("RSCC");
		err = swap.open(p_path, depren_file, facw);
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
	} else if (header[0] == 'R' && header[1] == 'S' && header[2] == 'R' && header[3] == 'C') {
		swap.open(p_path, depren_file);
		FileAccess *fw = swap.get();
		ERR_FAIL_COND_V(!fw, ERR_CANT_CREATE);
		fw->store_buffer(header, 4);
	} else {
		ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
	}
	FileAccess *fw = swap.get();

	const bool big_endian = f->get_32();
	const bool use_real64 = f->get_32();
	f->set_endian_swap(big_endian);
	fw->store_32(big_endian);
	fw->set_endian_swap(big_endian);
	fw->store_32(use_real64);

	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	const uint32_t ver_format = f->get_32();

	if (ver_format < ResourceFormatSaverBinaryInstance::FORMAT_VERSION_CAN_RENAME_DEPS) {
		// The copy is not needed: the file is loaded and saved again instead.
		memdelete(source.f);
		source.f = nullptr;
		swap.abandon();
		WARN_PRINT("This file is old, so it can't refactor dependencies, opening and resaving '" + p_path + "'.");
		return _resave_renamed(p_path, p_map);
	}
	if (ver_format > ResourceFormatSaverBinaryInstance::FORMAT_VERSION || ver_major > 3) {
		ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
	}

	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);

	bool ok = true;
	// A text whose bytes the allocator refuses (reported there) fails the
	// rename, and the old file stays: it was written without the text.
	bool stored = true;
	String text;
	ok = ok && get_ustring(f, text);
	stored = stored && save_ustring(fw, text); // the main type

	const uint64_t md_at = f->get_position();
	const uint64_t importmd_ofs = f->get_64();
	fw->store_64(0); // patched below
	for (int i = 0; i < 14; i++) {
		fw->store_32(0);
		f->get_32();
	}

	const uint32_t string_table_size = f->get_32();
	fw->store_32(string_table_size);
	for (uint32_t i = 0; i < string_table_size && ok; i++) {
		ok = get_ustring(f, text);
		stored = stored && save_ustring(fw, text);
	}

	const String local_path = p_path.get_base_dir();
	const uint32_t ext_resources_size = ok ? f->get_32() : 0;
	fw->store_32(ext_resources_size);
	for (uint32_t i = 0; i < ext_resources_size && ok; i++) {
		String type;
		String path;
		ok = get_ustring(f, type) && get_ustring(f, path);

		const bool relative = !path.begins_with("res://");
		if (relative) {
			path = local_path.plus_file(path).simplify_path();
		}
		if (p_map.has(path)) {
			path = p_map[path];
		}
		if (relative) {
			path = local_path.path_to_file(path);
		}
		stored = stored && save_ustring(fw, type);
		stored = stored && save_ustring(fw, path);
	}

	// Everything after the external table moves by the same amount.
	const int64_t size_diff = (int64_t)fw->get_position() - (int64_t)f->get_position();

	const uint32_t int_resources_size = ok ? f->get_32() : 0;
	fw->store_32(int_resources_size);
	for (uint32_t i = 0; i < int_resources_size && ok; i++) {
		ok = get_ustring(f, text);
		const uint64_t offset = f->get_64();
		stored = stored && save_ustring(fw, text);
		fw->store_64(offset + size_diff);
	}

	// A damaged file stays as it is: rewritten, the fields read past its
	// end would be stored as zeros over what it still holds.
	if (!ok || f->eof_reached()) {
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "'" + p_path + "' is damaged; its dependencies are left as they were.");
	}
	if (!stored) {
		return ERR_OUT_OF_MEMORY;
	}

	// The blocks and the trailer, as they are.
	uint8_t buffer[65536];
	int got = f->get_buffer(buffer, sizeof(buffer));
	while (got > 0) {
		fw->store_buffer(buffer, got);
		got = f->get_buffer(buffer, sizeof(buffer));
	}

	fw->seek(md_at);
	fw->store_64(importmd_ofs + size_diff);

	// The copy replaces the file only once it is whole (a write failing
	// part way would lose the old file), and a replacement that fails is
	// a failure: answered OK, the file would keep its old paths unseen.
	return swap.commit() == OK ? OK : ERR_CANT_CREATE;
}
