#include "core/io/file_access_pack.h"

#include "core/base/error_macros.h"
#include "core/templates/vector.h"

PackedData *PackedData::singleton = nullptr;

static uint64_t _read_le64(const uint8_t *p_bytes) {
	uint64_t v = 0;
	for (int i = 7; i >= 0; i--) {
		v = (v << 8) | p_bytes[i];
	}
	return v;
}

PackedData::PathMD5::PathMD5(const String &p_path) {
	Vector<uint8_t> md5 = p_path.md5_buffer();
	a = _read_le64(md5.ptr());
	b = _read_le64(md5.ptr() + 8);
}

void PackedData::add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files) {
	PathMD5 key(p_path);
	if (files.has(key) && !p_replace_files) {
		return;
	}
	PackedFile pf;
	pf.pack = p_pkg_path;
	pf.offset = p_ofs;
	pf.size = p_size;
	for (int i = 0; i < 16; i++) {
		pf.md5[i] = p_md5 ? p_md5[i] : 0;
	}
	pf.src = p_src;
	files[key] = pf;
}

bool PackedData::has_path(const String &p_path) const {
	return files.has(PathMD5(p_path));
}

FileAccess *PackedData::try_open_path(const String &p_path) const {
	const Map<PathMD5, PackedFile>::Element *E = files.find(PathMD5(p_path));
	if (!E || E->value().offset == 0 || !E->value().src) {
		return nullptr;
	}
	PackedFile record = E->value(); // the source gets its own copy
	return record.src->get_file(p_path, &record);
}

PackedData::PackedData() {
	singleton = this;
}

PackedData::~PackedData() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
