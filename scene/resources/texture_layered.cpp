/*
 * Wraps one rendering-server texture made of equally sized layers. The constructor obtains the
 * handle, create gives it size, depth and format, and only then do the layer uploads have storage
 * to fill. Pixels stay on the server, while the fields here remember the arguments of the last
 * create and the current flags. Saving reads each layer back, and loading runs create followed by
 * one upload per layer.
 */
#include "scene/resources/texture_layered.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// The handle exists before any storage does, so get_rid already has a value to give before create
// is called.
TextureLayered::TextureLayered(bool p_3d) :
		is_3d(p_3d) {
	texture = RedoruRezize::get_singleton()->texture_create();
}

TextureLayered::~TextureLayered() {
	if (texture.is_valid()) {
		RedoruRezize::get_singleton()->free(texture);
	}
}

void TextureLayered::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (texture.is_valid()) {
		RedoruRezize::get_singleton()->texture_set_flags(texture, flags);
	}
}

// Works on the constructor's handle, so calling this again leaves the RID unchanged for those who
// hold it.
void TextureLayered::create(uint32_t p_width, uint32_t p_height, uint32_t p_depth, Image::Format p_format, uint32_t p_flags) {
	// Nothing is checked here: sizes and format go to the server as given,
	// and the server refuses what it cannot allocate.
	RedoruRezize::get_singleton()->texture_allocate(texture, p_width, p_height, p_depth, p_format, is_3d ? RedoruRezize::TEXTURE_TYPE_3D : RedoruRezize::TEXTURE_TYPE_2D_ARRAY, p_flags);
	width = p_width;
	height = p_height;
	depth = p_depth;
	format = p_format;
	flags = p_flags;
}

void TextureLayered::set_layer_data(const Ref<Image> &p_image, int p_layer) {
	ERR_FAIL_COND(!texture.is_valid());
	ERR_FAIL_COND(!p_image.is_valid());
	RedoruRezize::get_singleton()->texture_set_data(texture, p_image, p_layer);
}

Ref<Image> TextureLayered::get_layer_data(int p_layer) const {
	ERR_FAIL_COND_V(!texture.is_valid(), Ref<Image>());
	return RedoruRezize::get_singleton()->texture_get_data(texture, p_layer);
}

// The whole image is the source, and the offsets place it in the target: a 16x16 image at offsets
// 32 and 8 covers x 32 to 47 and y 8 to 23 of layer p_z. The server call takes the mipmap before
// the layer, the reverse of this method's order.
void TextureLayered::set_data_partial(const Ref<Image> &p_image, int p_x_ofs, int p_y_ofs, int p_z, int p_mipmap) {
	ERR_FAIL_COND(!texture.is_valid());
	ERR_FAIL_COND(!p_image.is_valid());
	RedoruRezize::get_singleton()->texture_set_data_partial(texture, p_image, 0, 0, p_image->get_width(), p_image->get_height(), p_x_ofs, p_y_ofs, p_mipmap, p_z);
}

void TextureLayered::set_path(const String &p_path, bool p_take_over) {
	if (texture.is_valid()) {
		RedoruRezize::get_singleton()->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

// All keys and the layer count are checked before create, so incomplete data leaves the present
// texture untouched.
void TextureLayered::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("width"));
	ERR_FAIL_COND(!p_data.has("height"));
	ERR_FAIL_COND(!p_data.has("depth"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("flags"));
	ERR_FAIL_COND(!p_data.has("layers"));
	const int w = p_data["width"];
	const int h = p_data["height"];
	const int d = p_data["depth"];
	const int fmt = p_data["format"];
	const uint32_t fl = p_data["flags"];
	const Array layers = p_data["layers"];
	ERR_FAIL_COND(layers.size() != d);
	const Image::Format format = Image::Format(fmt);

	create(w, h, d, format, fl);
	// An unsuitable layer is reported and skipped, and the others keep their index: if layer 1 of
	// 3 is null, layers 0 and 2 are still uploaded to their own places.
	for (int i = 0; i < layers.size(); i++) {
		Ref<Image> img = layers[i];
		ERR_CONTINUE(!img.is_valid());
		ERR_CONTINUE(img->get_format() != format);
		ERR_CONTINUE(img->get_width() != w);
		ERR_CONTINUE(img->get_height() != h);
		set_layer_data(img, i);
	}
}

Dictionary TextureLayered::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	d["depth"] = depth;
	d["flags"] = flags;
	d["format"] = format;
	// One entry is stored per layer, even a null one, so the array's length equals the depth as
	// _set_data requires.
	Array layers;
	for (int i = 0; i < depth; i++) {
		layers.push_back(get_layer_data(i));
	}
	d["layers"] = layers;
	return d;
}

void TextureLayered::_bind_methods() {
	ClassDB::bind_method("set_flags", &TextureLayered::set_flags);
	ClassDB::bind_method("get_flags", &TextureLayered::get_flags);
	ClassDB::bind_method("get_format", &TextureLayered::get_format);
	ClassDB::bind_method("get_width", &TextureLayered::get_width);
	ClassDB::bind_method("get_height", &TextureLayered::get_height);
	ClassDB::bind_method("get_depth", &TextureLayered::get_depth);
	ClassDB::bind_method("create", &TextureLayered::create, FLAGS_DEFAULT);
	ClassDB::bind_method("set_layer_data", &TextureLayered::set_layer_data);
	ClassDB::bind_method("get_layer_data", &TextureLayered::get_layer_data);
	ClassDB::bind_method("set_data_partial", &TextureLayered::set_data_partial, 0);
	ClassDB::bind_method("_set_data", &TextureLayered::_set_data);
	ClassDB::bind_method("_get_data", &TextureLayered::_get_data);

	// The names stand for bits 1, 2 and 4 in that order, so they must follow the order of the
	// Flags values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"), "set_flags", "get_flags");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");

	BIND_CONSTANT(FLAG_MIPMAPS);
	BIND_CONSTANT(FLAG_REPEAT);
	BIND_CONSTANT(FLAG_FILTER);
	BIND_CONSTANT(FLAGS_DEFAULT);
}
