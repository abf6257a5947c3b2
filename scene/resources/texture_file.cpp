#include "scene/resources/texture_file.h"

#include "core/io/file_access.h"

uint64_t texture_file_left(FileAccess *p_file) {
	const uint64_t len = p_file->get_len();
	const uint64_t pos = p_file->get_position();
	return pos < len ? len - pos : 0;
}

Error texture_file_read_packed(FileAccess *p_file, TextureUnpacker p_unpack, Ref<Image> &r_image) {
	const uint32_t len = p_file->get_32();
	ERR_FAIL_COND_V_MSG(len > texture_file_left(p_file), ERR_FILE_CORRUPT, "Packed texture image longer than the file.");
	PoolVector<uint8_t> packed;
	packed.resize(int(len));
	{
		PoolVector<uint8_t>::Write w = packed.write();
		p_file->get_buffer(w.ptr(), int(len));
	}
	r_image = p_unpack(packed);
	return OK;
}

PoolVector<uint8_t> texture_levels_join(const Vector<Ref<Image>> &p_levels, int p_size) {
	PoolVector<uint8_t> data;
	data.resize(p_size);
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
