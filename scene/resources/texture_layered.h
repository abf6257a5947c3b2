#ifndef QV_TEXTURE_LAYERED_H
#define QV_TEXTURE_LAYERED_H

// TextureLayered: one rendering-server texture of several layers of equal
// size and format: the slices of a Texture3D or the elements of a
// TextureArray (the two differ only in the server texture type). Not a
// Texture: shaders reach it by RID. The layers live only in the server;
// the object keeps the allocation (size, depth, format, flags) and reads
// the layers back when saved ("data": width, height, depth, flags, format,
// layers). Flags default to filtering only and go to the server unmasked.

#include "core/classes/image.h"
#include "core/object/resource.h"

class TextureLayered : public Resource {
	QVCLASS(TextureLayered, Resource);

public:
	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAGS_DEFAULT = FLAG_FILTER,
	};

private:
	bool is_3d; // fixed by the concrete class
	RID texture; // made by the constructor, freed by the destructor
	Image::Format format = Image::FORMAT_MAX; // FORMAT_MAX: none yet
	uint32_t flags = FLAGS_DEFAULT;
	int width = 0;
	int height = 0;
	int depth = 0; // layers

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	static void _bind_methods();

public:
	void set_flags(uint32_t p_flags);
	uint32_t get_flags() const { return flags; }
	Image::Format get_format() const { return format; }
	uint32_t get_width() const { return width; }
	uint32_t get_height() const { return height; }
	uint32_t get_depth() const { return depth; }

	void create(uint32_t p_width, uint32_t p_height, uint32_t p_depth, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void set_layer_data(const Ref<Image> &p_image, int p_layer);
	Ref<Image> get_layer_data(int p_layer) const;
	void set_data_partial(const Ref<Image> &p_image, int p_x_ofs, int p_y_ofs, int p_z, int p_mipmap = 0);

	RID get_rid() const override { return texture; }
	void set_path(const String &p_path, bool p_take_over = false) override;

	explicit TextureLayered(bool p_3d = false);
	~TextureLayered() override;
};

class Texture3D : public TextureLayered {
	QVCLASS(Texture3D, TextureLayered);

public:
	Texture3D() :
			TextureLayered(true) {}
};

class TextureArray : public TextureLayered {
	QVCLASS(TextureArray, TextureLayered);

public:
	TextureArray() :
			TextureLayered(false) {}
};

#endif // QV_TEXTURE_LAYERED_H
