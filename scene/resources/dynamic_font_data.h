#ifndef QV_DYNAMIC_FONT_DATA_H
#define QV_DYNAMIC_FONT_DATA_H

// DynamicFontData: one TrueType or OpenType font file (its path and three
// rasterising settings) and the cache of its sized faces: for every
// combination of pixel size, outline size and page texture flags some
// DynamicFont asks for, one DynamicFontAtSize, shared by every font that
// asks for the same. Loading a ".ttf"/".otf" only records the path; the
// file is opened when the first sized face is built.
//
// Ownership: a face holds a reference to its data, the data only a raw
// pointer to the face, so the data outlives its faces; a face leaves the
// cache when it is destroyed. Not locked: faces are built and looked up on
// the thread that sets font properties (the main thread).

#include "core/io/resource_loader.h"
#include "core/object/resource.h"
#include "core/templates/map.h"

class DynamicFontAtSize;

class DynamicFontData : public Resource {
	QVCLASS(DynamicFontData, Resource);

public:
	enum Hinting : int {
		HINTING_NONE,
		HINTING_LIGHT,
		HINTING_NORMAL
	};

	// The key of a sized face: one 32-bit word, size in bits 0-15, outline
	// size in 16-23, mipmaps bit 24, filter bit 25, the rest 0. Keys order
	// and compare as that word.
	struct CacheID {
		uint32_t size : 16; // pixels before oversampling
		uint32_t outline_size : 8; // stroke width in pixels; 0: a plain face
		uint32_t mipmaps : 1; // glyph pages get mipmaps
		uint32_t filter : 1; // glyph pages are filtered

		CacheID() :
				size(0), outline_size(0), mipmaps(0), filter(0) {}
		uint32_t key() const { return uint32_t(size) | uint32_t(outline_size) << 16 | uint32_t(mipmaps) << 24 | uint32_t(filter) << 25; }
		bool operator<(const CacheID &p_other) const { return key() < p_other.key(); }
		bool operator==(const CacheID &p_other) const { return key() == p_other.key(); }
	};

private:
	friend class DynamicFontAtSize;

	const uint8_t *font_buffer = nullptr; // a whole font file in memory, not owned; when set, faces open it instead of the path
	int font_buffer_size = 0; // bytes at font_buffer
	bool antialiased = true; // 256 coverage levels, else 1 bit
	bool force_autohint = false; // FreeType's auto-hinter on every glyph
	Hinting hinting = HINTING_NORMAL;
	String font_path;
	Map<CacheID, DynamicFontAtSize *> size_cache; // one live face per key; not counted

protected:
	static void _bind_methods();

public:
	// The face for the key, built and loaded when there is none; a face
	// that failed to load stays cached and is handed out again. Null only
	// for a face being destroyed at that moment.
	Ref<DynamicFontAtSize> _get_dynamic_font_at_size(CacheID p_id);

	// The setters only store: built faces keep their face, and read the
	// antialiasing, hinting and auto-hint values at every new glyph.
	void set_antialiased(bool p_antialiased) { antialiased = p_antialiased; }
	bool is_antialiased() const { return antialiased; }
	void set_hinting(Hinting p_hinting) { hinting = p_hinting; }
	Hinting get_hinting() const { return hinting; }
	void set_font_path(const String &p_path) { font_path = p_path; }
	String get_font_path() const { return font_path; }
	bool is_force_autohint() const { return force_autohint; }
	// A font file held in memory by the caller for as long as faces may
	// open it; not script-visible.
	void set_font_buffer(const uint8_t *p_buffer, int p_size) {
		font_buffer = p_buffer;
		font_buffer_size = p_size;
	}
};

// ".ttf" and ".otf" files as DynamicFontData; never fails: the file is
// read when a face is first built.
class ResourceFormatLoaderDynamicFont : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_DYNAMIC_FONT_DATA_H
