#include "scene/resources/texture_layered_file.h"

#include "core/io/file_access.h"
#include "scene/resources/texture_file.h"
#include "scene/resources/texture_layered.h"

#include <climits>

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

// The layer readers and load_file make no reports of their own: a layer
// that cannot be read, like a header the file does not hold, is one failure
// of the load, reported once by load. Where the file's values would load as
// a texture that holds nothing usable (an empty layer, no layers from a cut
// header) and still answer OK, or would size memory by the header alone,
// the load is refused and r_reason says why, for load to name with the file.

// Sizes an Image cannot take make no layer (the Image refuses them), and
// their byte count could overflow the size rule's arithmetic.
static bool _image_sizes(const LayeredHeader &p_h) {
	return p_h.width >= 1 && p_h.width <= Image::MAX_WIDTH && p_h.height >= 1 && p_h.height <= Image::MAX_HEIGHT;
}

static String _size_reason(const LayeredHeader &p_h) {
	return "a layer of " + itos(p_h.width) + "x" + itos(p_h.height) + " pixels is no image (1 to " + itos(Image::MAX_WIDTH) + " a side)";
}

static Error _read_raw_layer(FileAccess *f, const LayeredHeader &p_h, Ref<Image> &r_image, String &r_reason) {
	// Either would make an empty layer, loaded as if it were one.
	if (int(p_h.format) < 0 || p_h.format >= Image::FORMAT_MAX) {
		r_reason = "image format " + itos(p_h.format) + " does not exist";
		return ERR_FILE_CORRUPT;
	}
	if (!_image_sizes(p_h)) {
		r_reason = _size_reason(p_h);
		return ERR_FILE_CORRUPT;
	}
	const int size = Image::get_image_data_size(p_h.width, p_h.height, p_h.format, p_h.flags & TextureLayered::FLAG_MIPMAPS);
	// Bounded by what the file holds before anything is allocated.
	if (size <= 0 || size == INT_MAX || uint64_t(size) > texture_file_left(f)) {
		return ERR_FILE_CORRUPT;
	}
	PoolVector<uint8_t> data;
	if (data.resize(size) != OK) {
		return ERR_OUT_OF_MEMORY; // no block to read into
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (f->get_buffer(w.ptr(), size) != size) {
			return ERR_FILE_CORRUPT;
		}
	}
	r_image.instance();
	r_image->create(p_h.width, p_h.height, p_h.flags & TextureLayered::FLAG_MIPMAPS, p_h.format, data);
	return OK;
}

// r_blank: the zero bytes the file's packed layers may still be given.
static Error _read_packed_layer(FileAccess *f, const LayeredHeader &p_h, int64_t &r_blank, Ref<Image> &r_image, String &r_reason) {
	// Without the PNG module there is no unpacker to call.
	ERR_FAIL_COND_V_MSG(!Image::lossless_unpacker, ERR_UNAVAILABLE, "No PNG decoder to read a layered texture.");
	// Past the file's end the count reads as 0, a blank layer: a cut file
	// (or a depth no record stands for) would load with OK.
	if (texture_file_left(f) < 4) {
		r_reason = "the file ends before a packed layer's record";
		return ERR_FILE_CORRUPT;
	}
	const int count = int(f->get_32());
	// The full chain of the header's size, for a layer of no level or of
	// several.
	const int chain = count != 1 && _image_sizes(p_h) ? Image::get_image_data_size(p_h.width, p_h.height, p_h.format, true) : 0;
	Vector<Ref<Image>> levels;
	int64_t total = 0;
	for (int i = 0; i < count; i++) {
		Ref<Image> img = texture_file_read_packed(f, Image::lossless_unpacker);
		if (img.is_null() || img->empty() || img->get_format() != p_h.format) {
			return ERR_FILE_CORRUPT;
		}
		total += img->get_data().size();
		// Levels beyond the chain would run past the layer's buffer.
		if (count > 1 && total > chain) {
			if (chain > 0) {
				r_reason = "a packed layer's levels hold more than its mipmap chain";
			}
			return ERR_FILE_CORRUPT;
		}
		levels.push_back(img);
	}
	if (levels.size() == 1) {
		r_image = levels[0];
		return OK;
	}
	// No level, or several: the levels fill the chain from its start and
	// what they leave is zero.
	if (chain <= 0 || chain == INT_MAX) {
		return ERR_FILE_CORRUPT; // no image of the header's size: the assembled layer is empty
	}
	// The zeros are sized by the header alone: a four-byte record of no
	// level claims a whole chain (a 32-byte file with a 16384x16384 header
	// took 3.4 GB). Like a short stream texture, the file may leave blank at
	// most its own size and 1 MiB, over all its layers.
	const int64_t blank = chain - total;
	if (blank > r_blank) {
		r_reason = "its packed layers leave more bytes blank than the file's size and 1 MiB";
		return ERR_FILE_CORRUPT;
	}
	r_blank -= blank;
	const PoolVector<uint8_t> data = texture_levels_join(levels, chain);
	if (data.size() != chain) {
		return ERR_OUT_OF_MEMORY; // the layer's block was refused
	}
	r_image.instance();
	r_image->create(p_h.width, p_h.height, true, p_h.format, data);
	return OK;
}

Error ResourceFormatLoaderTextureLayered::load_file(FileAccess *f, const Ref<TextureLayered> &p_texture, String *r_reason) {
	String reason;
	const Error err = _load_file(f, p_texture, reason);
	if (r_reason) {
		*r_reason = reason;
	}
	return err;
}

Error ResourceFormatLoaderTextureLayered::_load_file(FileAccess *f, const Ref<TextureLayered> &p_texture, String &r_reason) {
	// A file shorter than its header would read as zeros and load as an
	// empty texture: a cut file answered as a success.
	if (f->get_len() < 28) {
		r_reason = "the file is shorter than its header";
		return ERR_FILE_CORRUPT;
	}

	// The header's values go on unchecked: the size rule, the Image and the
	// server judge them. Layers are read, each bounded by the file, before
	// anything is sized by the depth.
	LayeredHeader h;
	h.width = int(f->get_32());
	h.height = int(f->get_32());
	// 0: no layers. A negative count would reach the texture as some four
	// billion layers, or as none with OK for a header that cannot be right.
	h.depth = int(f->get_32());
	if (h.depth < 0) {
		r_reason = "the layer count " + itos(h.depth) + " is negative";
		return ERR_FILE_CORRUPT;
	}
	h.flags = f->get_32();
	h.format = Image::Format(f->get_32());
	h.packed = f->get_32() == 0;

	Vector<Ref<Image>> layers;
	int64_t blank = int64_t(f->get_len()) + (1 << 20);
	for (int i = 0; i < h.depth; i++) {
		Ref<Image> img;
		const Error err = h.packed ? _read_packed_layer(f, h, blank, img, r_reason) : _read_raw_layer(f, h, img, r_reason);
		// Every layer is held until all are read, each in a block of the
		// pool, whose records run out first: 65,536 layers of one pixel.
		if (err == ERR_OUT_OF_MEMORY) {
			r_reason = "no memory is left for layer " + itos(i);
		}
		if (err != OK) {
			return err;
		}
		// Data the Image refused (it reported why) make no layer: an empty
		// one would load with OK.
		if (img.is_null() || img->empty()) {
			r_reason = "layer " + itos(i) + " makes no image";
			return ERR_FILE_CORRUPT;
		}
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

	String reason;
	const Error err = load_file(f, texture, &reason);
	memdelete(f);
	if (err != OK) {
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
		if (!reason.empty()) {
			ERR_FAIL_V_MSG(RES(), "Layered texture file '" + p_path + "' refused: " + reason + ".");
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
