/*
 * Hands out sized faces so that equal keys share one, and turns font files into data objects
 * without reading them. A request looks in size_cache first; otherwise it builds a face, ties it
 * to this data, enters it in the cache and only then lets it open the font. The resource loader
 * stores the path alone, so a missing or broken file shows up at the first face request.
 */
#include "scene/resources/dynamic_font_data.h"

#include "core/object/class_db.h"
#include "scene/resources/dynamic_font_face.h"

Ref<DynamicFontAtSize> DynamicFontData::_get_dynamic_font_at_size(CacheID p_id) {
	// FreeType would open a size of 0 at its smallest size; no font asks
	// for one on purpose.
	ERR_FAIL_COND_V(p_id.size < 1, Ref<DynamicFontAtSize>());
	Map<CacheID, DynamicFontAtSize *>::Element *e = size_cache.find(p_id);
	if (e) {
		// A face that failed to load is handed out again, not retried.
		return Ref<DynamicFontAtSize>(e->value());
	}
	Ref<DynamicFontAtSize> face;
	face.instance();
	// _load reads the path or buffer through font and the size and texture flags from id, so both
	// must be set before it runs. Its result is dropped: a failed face is still returned, with
	// is_loaded() false.
	face->font = Ref<DynamicFontData>(this);
	size_cache[p_id] = face.ptr();
	face->id = p_id;
	face->_load();
	return face;
}

void DynamicFontData::_bind_methods() {
	ClassDB::bind_method("set_antialiased", &DynamicFontData::set_antialiased);
	ClassDB::bind_method("is_antialiased", &DynamicFontData::is_antialiased);
	ClassDB::bind_method("set_font_path", &DynamicFontData::set_font_path);
	ClassDB::bind_method("get_font_path", &DynamicFontData::get_font_path);
	ClassDB::bind_method("set_hinting", &DynamicFontData::set_hinting);
	ClassDB::bind_method("get_hinting", &DynamicFontData::get_hinting);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "antialiased"), "set_antialiased", "is_antialiased");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hinting", PROPERTY_HINT_ENUM, "None,Light,Normal"), "set_hinting", "get_hinting");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "font_path", PROPERTY_HINT_FILE, "*.ttf,*.otf"), "set_font_path", "get_font_path");

	BIND_CONSTANT(HINTING_NONE);
	BIND_CONSTANT(HINTING_LIGHT);
	BIND_CONSTANT(HINTING_NORMAL);
}

// ---- the loader ----

RES ResourceFormatLoaderDynamicFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return data;
}

void ResourceFormatLoaderDynamicFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ttf");
	p_extensions->push_back("otf");
}

bool ResourceFormatLoaderDynamicFont::handles_type(const String &p_type) const {
	return p_type == "DynamicFontData";
}

// The extension is compared in lower case, so "TITLE.OTF" counts too; every other path gets an
// empty type.
String ResourceFormatLoaderDynamicFont::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	return ext == "ttf" || ext == "otf" ? "DynamicFontData" : "";
}
