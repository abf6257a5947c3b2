#include "scene/resources/texture_file.h"

#include "core/io/file_access.h"

uint64_t texture_file_left(FileAccess *p_file) {
	const uint64_t len = p_file->get_len();
	const uint64_t pos = p_file->get_position();
	return pos < len ? len - pos : 0;
}

Ref<Image> texture_file_read_packed(FileAccess *p_file, TextureUnpacker p_unpack) {
	const uint32_t len = p_file->get_32();
	// A length past the file's end cannot hold a whole image: it gives no
	// image (the caller reports that) rather than a buffer of up to 4 GB.
	if (len > texture_file_left(p_file)) {
		return Ref<Image>();
	}
	PoolVector<uint8_t> packed;
	packed.resize(int(len));
	{
		PoolVector<uint8_t>::Write w = packed.write();
		p_file->get_buffer(w.ptr(), int(len));
	}
	return p_unpack(packed);
}

PoolVector<uint8_t> texture_levels_join(const Vector<Ref<Image>> &p_levels, int p_size) {
	PoolVector<uint8_t> data;
	// A block the pool refuses (no record or no memory left) has no storage
	// to write to: no data, which no image takes.
	if (data.resize(p_size) != OK) {
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t>::Write w = data.write();
	int64_t ofs = 0;
	for (int i = 0; i < p_levels.size(); i++) {
		PoolVector<uint8_t> level = p_levels[i]->get_data();
		PoolVector<uint8_t>::Read r = level.read();
		memcpy(w.ptr() + ofs, r.ptr(), level.size());
		ofs += level.size();
	}
	memset(w.ptr() + ofs, 0, p_size - ofs);
	w.release();
	return data;
}
