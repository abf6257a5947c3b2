#ifndef QV_TEXTURE_IMAGE_H
#define QV_TEXTURE_IMAGE_H

// ImageTexture: a texture built at run time from an Image. Its pixels live
// in one rendering-server texture made at construction and freed at
// destruction; the object keeps the size it reports, the format and flags it
// allocated with, a storage setting saved with it, and an opacity mask built
// from the pixels on the first opacity query.
//
// Saved through the properties "flags", "image" (stored inside the texture's
// own file) and "size"; an older form arrives as the one dictionary "_data".
// "flags" is listed twice (Texture's and this class's): saved files hold it
// twice, and loading sets it before "image", which then allocates with it.

#include "scene/resources/texture.h"

class BitMap;

class ImageTexture : public Texture {
	QVCLASS(ImageTexture, Texture);

public:
	enum Storage {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS,
	};

private:
	RID texture_rid; // made by the constructor, freed by the destructor; never changes
	Image::Format format = Image::FORMAT_L8; // as given to the last create/create_from_image
	uint32_t flags = FLAGS_DEFAULT;
	int width = 0; // the size reported and drawn with
	int height = 0;
	int storage = STORAGE_RAW; // a saved setting only; any value
	float lossy_quality = 0.7f; // a saved setting only
	mutable Ref<BitMap> opacity_mask; // null until an opacity query finds pixels; dropped with new pixels
	bool has_image_data = false; // set once pixels were given; never cleared

	void _reload_hook(const RID &p_hook);
	void _set_data_dict(const Dictionary &p_data);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _resource_path_changed() override {}
	static void _bind_methods();

public:
	void create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags = FLAGS_DEFAULT);
	Image::Format get_format() const { return format; }
	Error load(const String &p_path);
	void set_data(const Ref<Image> &p_image);
	void set_storage(int p_storage) { storage = p_storage; }
	int get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_quality) { lossy_quality = p_quality; }
	float get_lossy_storage_quality() const { return lossy_quality; }
	// Non-zero components replace the reported size; the server always hears it.
	void set_size_override(const Size2 &p_size);

	RID get_rid() const override { return texture_rid; }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool is_pixel_opaque(int p_x, int p_y) const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	Ref<Image> get_data() const override;

	void set_path(const String &p_path, bool p_take_over = false) override;
	void reload_from_file() override;
	QV_RESOURCE_BASE_EXTENSION("tex")

	ImageTexture();
	~ImageTexture() override;
};

#endif // QV_TEXTURE_IMAGE_H
