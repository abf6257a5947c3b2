#include "scene/resources/texture_layered_file.h"

#include "core/io/file_access.h"
#include "scene/resources/texture_file.h"
#include "scene/resources/texture_layered.h"

#include <climits>

static const int MAX_LAYERED_SIDE = Image::MAX_WIDTH; // the largest side an Image takes

namespace {
struct LayeredHeader {
	int width = 0;
	int height = 0;
	int depth = 0;
	uint32_t flags = 0;
	Image::Format format = Image::FORMAT_L8;
	bool packed = false;
};
} // namespace

static Error _read_raw_layer(FileAccess *f, const LayeredHeader &p_h, Ref<Image> &r_image) {
	const int size = Image::get_image_data_size(p_h.width, p_h.height, p_h.format, p_h.flags & TextureLayered::FLAG_MIPMAPS);
	ERR_FAIL_COND_V_MSG(size <= 0 || size == INT_MAX || uint64_t(size) > texture_file_left(f), ERR_FILE_CORRUPT, "Layered texture shorter than its layers.");
	PoolVector<uint8_t> data;
	data.resize(size);
	{
		PoolVector<uint8_t>::Write w = data.write();
		ERR_FAIL_COND_V(f->get_buffer(w.ptr(), size) != size, ERR_FILE_CORRUPT);
	}
	r_image.instance();
	r_image->create(p_h.width, p_h.height, p_h.flags & TextureLayered::FLAG_MIPMAPS, p_h.format, data);
	return OK;
}

static Error _read_packed_layer(FileAccess *f, const LayeredHeader &p_h, Ref<Image> &r_image) {
	ERR_FAIL_COND_V_MSG(!Image::lossless_unpacker, ERR_UNAVAILABLE, "No PNG decoder to read a layered texture.");
	const int count = int(f->get_32());
	ERR_FAIL_COND_V_MSG(count > 0 && uint64_t(count) > texture_file_left(f) / 4, ERR_FILE_CORRUPT, "Layered texture mipmap count does not fit the file.");
	const int chain = Image::get_image_data_size(p_h.width, p_h.height, p_h.format, true);
	Vector<Ref<Image>> levels;
	int64_t total = 0;
	for (int i = 0; i < count; i++) {
		Ref<Image> img = texture_file_read_packed(f, Image::lossless_unpacker);
		ERR_FAIL_COND_V(img.is_null() || img->empty() || img->get_format() != p_h.format, ERR_FILE_CORRUPT);
		total += img->get_data().size();
		// Levels beyond the chain would run past the layer's buffer.
		ERR_FAIL_COND_V_MSG(count > 1 && total > chain, ERR_FILE_CORRUPT, "Layered texture levels exceed the mipmap chain.");
		levels.push_back(img);
	}
	if (levels.size() == 1) {
		r_image = levels[0];
		return OK;
	}
	// The full-size level must be there; only a mipmap tail may be missing
	// (left zero). This also bounds what a header alone can make us allocate.
	ERR_FAIL_COND_V_MSG(chain <= 0 || chain == INT_MAX || total < Image::get_image_data_size(p_h.width, p_h.height, p_h.format, false), ERR_FILE_CORRUPT, "Layered texture layer without its full-size level.");
	r_image.instance();
	r_image->create(p_h.width, p_h.height, true, p_h.format, texture_levels_join(levels, chain));
	return OK;
}

Error ResourceFormatLoaderTextureLayered::load_file(FileAccess *f, const Ref<TextureLayered> &p_texture) {
	ERR_FAIL_COND_V_MSG(f->get_len() < 28, ERR_FILE_CORRUPT, "Layered texture shorter than its header.");

	LayeredHeader h;
	h.width = int(f->get_32());
	h.height = int(f->get_32());
	const int depth = int(f->get_32()); // 0 or less: no layers
	h.depth = MAX(depth, 0);
	h.flags = f->get_32();
	const uint32_t format = f->get_32();
	h.packed = f->get_32() == 0;
	ERR_FAIL_COND_V_MSG(format >= Image::FORMAT_MAX, ERR_FILE_CORRUPT, "Layered texture of an unknown image format.");
	h.format = Image::Format(format);
	if (h.depth > 0) {
		ERR_FAIL_COND_V_MSG(h.width < 1 || h.width > MAX_LAYERED_SIDE || h.height < 1 || h.height > MAX_LAYERED_SIDE, ERR_FILE_CORRUPT, "Layered texture size out of range.");
		// Each layer record takes at least 4 bytes (a packed count).
		ERR_FAIL_COND_V_MSG(uint64_t(h.depth) > texture_file_left(f) / 4, ERR_FILE_CORRUPT, "Layered texture depth does not fit the file.");
	}

	Vector<Ref<Image>> layers;
	for (int i = 0; i < h.depth; i++) {
		Ref<Image> img;
		const Error err = h.packed ? _read_packed_layer(f, h, img) : _read_raw_layer(f, h, img);
		if (err != OK) {
			return err;
		}
		// Data the Image refused (it reported why) make no layer.
		ERR_FAIL_COND_V(img.is_null() || img->empty(), ERR_FILE_CORRUPT);
		layers.push_back(img);
	}
	p_texture->create(h.width, h.height, h.depth, h.format, h.flags);
	for (int i = 0; i < layers.size(); i++) {
		p_texture->set_layer_data(layers[i], i);
	}
	return OK;
}

RES ResourceFormatLoaderTextureLayered::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	// The ending decides the class, compared as written (the registry's
	// extension test ignores case).
	Ref<TextureLayered> texture;
	if (p_path.ends_with("tex3d")) {
		texture = Ref<TextureLayered>(memnew(Texture3D));
	} else if (p_path.ends_with("texarr")) {
		texture = Ref<TextureLayered>(memnew(TextureArray));
	} else {
		ERR_FAIL_V(RES());
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, RES());

	uint8_t magic[4] = { 0, 0, 0, 0 };
	f->get_buffer(magic, 4);
	Ref<Texture3D> tex3d = texture;
	Ref<TextureArray> texarr = texture;
	if (magic[0] == 'Q' && magic[1] == 'V' && magic[2] == '3' && magic[3] == 'T') {
		if (tex3d.is_null()) {
			memdelete(f);
		}
		ERR_FAIL_COND_V(tex3d.is_null(), RES());
	} else if (magic[0] == 'Q' && magic[1] == 'V' && magic[2] == 'A' && magic[3] == 'T') {
		if (texarr.is_null()) {
			memdelete(f);
		}
		ERR_FAIL_COND_V(texarr.is_null(), RES());
	} else {
		memdelete(f);
		ERR_FAIL_V(RES());
	}

	const Error err = load_file(f, texture);
	memdelete(f);
	if (err != OK) {
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
		ERR_FAIL_V(RES());
	}
	if (r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatLoaderTextureLayered::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tex3d");
	p_extensions->push_back("texarr");
}

bool ResourceFormatLoaderTextureLayered::handles_type(const String &p_type) const {
	return p_type == "Texture3D" || p_type == "TextureArray";
}

String ResourceFormatLoaderTextureLayered::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	return ext == "tex3d" ? "Texture3D" : ext == "texarr" ? "TextureArray" : "";
}
