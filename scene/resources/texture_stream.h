#ifndef QV_TEXTURE_STREAM_H
#define QV_TEXTURE_STREAM_H

// StreamTexture: the texture a game's imported image becomes. It reads a
// stream texture file (".stex") once, hands the one Image built from it to
// the rendering server and keeps only the size, flags and path; the pixels
// live in the server from then on (get_data reads them back).
//
// The file ("QVST"), little-endian:
//   0  magic "QVST"
//   4  u16 width of the stored full-size level   6  u16 custom width (0 none)
//   8  u16 height                                10  u16 custom height (0 none)
//   12 u32 texture flags                         16  u32 format word
//   20 image data
// Format word: bits 0-19 the Image format of raw data; bit 20 packed
// lossless ("PNG " + stream per image), bit 21 packed lossy ("WEBP" +
// stream; bit 20 wins); bit 23 raw data holds the full mipmap chain; bits
// 22 and 24-31 are not read (shipped files set 24-26).
// Packed data: u32 image count N, then N times (u32 length L, L bytes): the
// full-size level first, then each mipmap level.
//
// Every count and length is bounded by what the file still holds, before
// anything is allocated for it. The custom size is what the texture reports
// and draws with (a size override in the server).

#include "core/io/resource_loader.h"
#include "scene/resources/texture.h"

class BitMap;
class FileAccess;

class StreamTexture : public Texture {
	QVCLASS(StreamTexture, Texture);

public:
	enum FormatBits {
		FORMAT_MASK_IMAGE_FORMAT = (1 << 20) - 1,
		FORMAT_BIT_LOSSLESS = 1 << 20,
		FORMAT_BIT_LOSSY = 1 << 21,
		FORMAT_BIT_STREAM = 1 << 22,
		FORMAT_BIT_HAS_MIPMAPS = 1 << 23,
		FORMAT_BIT_DETECT_3D = 1 << 24,
		FORMAT_BIT_DETECT_SRGB = 1 << 25,
		FORMAT_BIT_DETECT_NORMAL = 1 << 26,
	};

	// What the header says besides the image.
	struct Header {
		int width = 0; // stored full-size level
		int height = 0;
		int custom_width = 0; // 0: none
		int custom_height = 0;
		uint32_t flags = 0;
		uint32_t format = 0; // the format word
	};

private:
	String path_to_file; // the file of the last successful load
	RID texture; // made by the constructor, freed by the destructor; never changes
	uint32_t flags = 0;
	int w = 0; // reported size: the custom size where given, else the stored size
	int h = 0;
	mutable Ref<BitMap> alpha_cache; // built on the first opacity query; dropped by load

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	// Reads a stream texture file into r_image and r_header; reports and
	// fails on a file that cannot be opened, a wrong magic, data that does
	// not decode or that the file is too short to hold.
	static Error _load_data(const String &p_path, Header &r_header, Ref<Image> &r_image);
	static Error _load_data(FileAccess *p_file, Header &r_header, Ref<Image> &r_image);

	Error load(const String &p_path);
	String get_load_path() const { return path_to_file; }

	RID get_rid() const override { return texture; }
	int get_width() const override { return w; }
	int get_height() const override { return h; }
	bool is_pixel_opaque(int p_x, int p_y) const override;
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	Ref<Image> get_data() const override;

	void set_path(const String &p_path, bool p_take_over = false) override;
	void reload_from_file() override;

	StreamTexture();
	~StreamTexture() override;
};

class ResourceFormatLoaderStreamTexture : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderStreamTexture, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_TEXTURE_STREAM_H
