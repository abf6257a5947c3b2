#include "scene/resources/dynamic_font.h"

#include "core/base/mutex.h"
#include "core/object/class_db.h"
#include "scene/resources/dynamic_font_face.h"
#include "servers/redoru_rezize.h"

#include <cstdint>

Mutex *DynamicFont::dynamic_font_mutex = nullptr;
SelfList<DynamicFont>::List *DynamicFont::dynamic_fonts = nullptr;

namespace {

typedef Pair<const DynamicFontAtSize::Character *, DynamicFontAtSize *> CharWithFont;

// Reports of a guard whose way out adds the char spacing to what the
// report names, so the report is printed by hand.
void _report_font_guard(const char *p_function, int p_line, const char *p_error) {
	_err_print_error(p_function, __FILE__, p_line, p_error);
}

} // namespace

DynamicFont::DynamicFont() :
		font_list(this) {
	cache_id.size = 16;
	outline_id.size = 16;
	_advances_changed();
	if (dynamic_fonts) {
		MutexLock lock(dynamic_font_mutex);
		dynamic_fonts->add(&font_list);
	}
}

DynamicFont::~DynamicFont() {
	if (dynamic_fonts && font_list.in_list()) {
		MutexLock lock(dynamic_font_mutex);
		dynamic_fonts->remove(&font_list);
	}
}

void DynamicFont::initialize_dynamic_fonts() {
	dynamic_fonts = memnew(SelfList<DynamicFont>::List);
	dynamic_font_mutex = Mutex::create();
}

void DynamicFont::finish_dynamic_fonts() {
	if (dynamic_font_mutex) {
		memdelete(dynamic_font_mutex);
		dynamic_font_mutex = nullptr;
	}
	if (dynamic_fonts) {
		memdelete(dynamic_fonts);
		dynamic_fonts = nullptr;
	}
}

Ref<DynamicFontAtSize> DynamicFont::_face_of(const Ref<DynamicFontData> &p_data, DynamicFontData::CacheID p_id) const {
	return p_data->_get_dynamic_font_at_size(p_id);
}

void DynamicFont::_reload_cache() {
	_advances_changed();
	ERR_FAIL_COND(cache_id.size < 1);
	if (!data.is_valid()) {
		// Without font data the fallbacks go too.
		data_at_size.unref();
		outline_data_at_size.unref();
		fallbacks.resize(0);
		fallback_data_at_size.resize(0);
		fallback_outline_data_at_size.resize(0);
		return;
	}
	data_at_size = _face_of(data, cache_id);
	if (has_outline()) {
		outline_data_at_size = _face_of(data, outline_id);
		fallback_outline_data_at_size.resize(fallback_data_at_size.size());
	} else {
		outline_data_at_size.unref();
		fallback_outline_data_at_size.resize(0);
	}
	for (int i = 0; i < fallbacks.size(); i++) {
		fallback_data_at_size.write[i] = _face_of(fallbacks[i], cache_id);
		if (has_outline()) {
			fallback_outline_data_at_size.write[i] = _face_of(fallbacks[i], outline_id);
		}
	}
	emit_changed();
}

// ---- settings ----

void DynamicFont::set_font_data(const Ref<DynamicFontData> &p_data) {
	data = p_data;
	_reload_cache();
	emit_changed();
}

void DynamicFont::set_size(int p_size) {
	if (cache_id.size == uint32_t(p_size)) {
		return;
	}
	cache_id.size = p_size;
	outline_id.size = p_size;
	_reload_cache();
}

void DynamicFont::set_outline_size(int p_size) {
	if (int(outline_id.outline_size) == p_size) {
		return;
	}
	ERR_FAIL_COND(p_size < 0 || p_size > UINT8_MAX);
	outline_id.outline_size = p_size;
	_reload_cache();
}

void DynamicFont::set_outline_color(const Color &p_color) {
	if (p_color != outline_color) {
		outline_color = p_color;
		emit_changed();
	}
}

void DynamicFont::set_use_mipmaps(bool p_enable) {
	if (bool(cache_id.mipmaps) == p_enable) {
		return;
	}
	cache_id.mipmaps = p_enable;
	outline_id.mipmaps = p_enable;
	_reload_cache();
}

void DynamicFont::set_use_filter(bool p_enable) {
	if (bool(cache_id.filter) == p_enable) {
		return;
	}
	cache_id.filter = p_enable;
	outline_id.filter = p_enable;
	_reload_cache();
}

void DynamicFont::set_spacing(int p_type, int p_value) {
	switch (p_type) {
		case SPACING_TOP:
			spacing_top = p_value;
			break;
		case SPACING_BOTTOM:
			spacing_bottom = p_value;
			break;
		case SPACING_CHAR:
			spacing_char = p_value;
			break;
		case SPACING_SPACE:
			spacing_space = p_value;
			break;
		default:
			break;
	}
	_advances_changed();
	emit_changed();
}

int DynamicFont::get_spacing(int p_type) const {
	switch (p_type) {
		case SPACING_TOP:
			return spacing_top;
		case SPACING_BOTTOM:
			return spacing_bottom;
		case SPACING_CHAR:
			return spacing_char;
		case SPACING_SPACE:
			return spacing_space;
		default:
			return 0;
	}
}

// ---- fallbacks ----

void DynamicFont::add_fallback(const Ref<DynamicFontData> &p_data) {
	ERR_FAIL_COND(p_data.is_null());
	fallbacks.push_back(p_data);
	// Built at once, even before the font has data of its own.
	fallback_data_at_size.push_back(_face_of(p_data, cache_id));
	if (has_outline()) {
		fallback_outline_data_at_size.push_back(_face_of(p_data, outline_id));
	}
	_advances_changed();
	emit_changed();
}

void DynamicFont::set_fallback(int p_idx, const Ref<DynamicFontData> &p_data) {
	ERR_FAIL_COND(p_data.is_null());
	ERR_FAIL_INDEX(p_idx, fallbacks.size());
	fallbacks.write[p_idx] = p_data;
	fallback_data_at_size.write[p_idx] = _face_of(p_data, cache_id);
	if (has_outline() && p_idx < fallback_outline_data_at_size.size()) {
		fallback_outline_data_at_size.write[p_idx] = _face_of(p_data, outline_id);
	}
	_advances_changed();
}

Ref<DynamicFontData> DynamicFont::get_fallback(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, fallbacks.size(), Ref<DynamicFontData>());
	return fallbacks[p_idx];
}

void DynamicFont::remove_fallback(int p_idx) {
	ERR_FAIL_INDEX(p_idx, fallbacks.size());
	fallbacks.remove(p_idx);
	fallback_data_at_size.remove(p_idx);
	if (p_idx < fallback_outline_data_at_size.size()) {
		fallback_outline_data_at_size.remove(p_idx);
	}
	_advances_changed();
	emit_changed();
}

bool DynamicFont::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (!name.begins_with("fallback/")) {
		return false;
	}
	const int idx = name.substr(name.find("/") + 1).to_int();
	const Ref<DynamicFontData> fd = p_value;
	const int count = fallbacks.size();
	if (fd.is_valid()) {
		if (idx == count) {
			add_fallback(fd);
			return true;
		}
		if (idx >= 0 && idx < count) {
			set_fallback(idx, fd);
			return true;
		}
		return false;
	}
	if (idx >= 0 && idx < count) {
		remove_fallback(idx);
		return true;
	}
	return false;
}

bool DynamicFont::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (!name.begins_with("fallback/")) {
		return false;
	}
	const int idx = name.substr(name.find("/") + 1).to_int();
	if (idx == fallbacks.size()) {
		r_ret = Ref<DynamicFontData>();
		return true;
	}
	if (idx >= 0 && idx < fallbacks.size()) {
		r_ret = fallbacks[idx];
		return true;
	}
	return false;
}

void DynamicFont::_get_property_list(List<PropertyInfo> *p_list) const {
	// One more than there are: writing a font data to it appends.
	for (int i = 0; i <= fallbacks.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "fallback/" + itos(i), PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"));
	}
}

// ---- metrics and drawing ----

float DynamicFont::get_height() const {
	return data_at_size.is_valid() ? data_at_size->get_height() + spacing_top + spacing_bottom : 1.0f;
}

float DynamicFont::get_ascent() const {
	return data_at_size.is_valid() ? data_at_size->get_ascent() + spacing_top : 1.0f;
}

float DynamicFont::get_descent() const {
	return data_at_size.is_valid() ? data_at_size->get_descent() + spacing_bottom : 1.0f;
}

Size2 DynamicFont::get_char_size(CharType p_char, CharType p_next) const {
	if (!data_at_size.is_valid()) {
		return Size2(1, 1);
	}
	Size2 ret(1, 1);
	if (data_at_size->is_loaded()) {
		data_at_size->_cache_char(p_char);
		const CharWithFont c = data_at_size->_find_char_with_font(p_char, fallback_data_at_size);
		if (!c.first) {
			_report_font_guard(FUNCTION_STR, __LINE__, "Condition \"!ch\" is true. Returned: Size2()");
			ret = Size2();
		} else {
			// The main face's height, also for a character of a fallback.
			ret = Size2(c.first->found ? c.first->advance : 0, data_at_size->get_height());
		}
	}
	if (p_char == ' ') {
		ret.width += spacing_char + spacing_space;
	} else if (p_next) {
		ret.width += spacing_char;
	}
	return ret;
}

float DynamicFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	const bool outline_pass = p_outline && has_outline();
	const Ref<DynamicFontAtSize> &font_at_size = outline_pass ? outline_data_at_size : data_at_size;
	const Vector<Ref<DynamicFontAtSize>> &fallback_faces = outline_pass ? fallback_outline_data_at_size : fallback_data_at_size;
	const Color color = outline_pass ? p_modulate * outline_color : p_modulate;
	// An outline pass of a font without outline only advances.
	const bool advance_only = p_outline && !outline_pass;
	if (font_at_size.is_null()) {
		return 0;
	}
	if (!font_at_size->is_loaded()) {
		return spacing_char;
	}
	font_at_size->_cache_char(p_char);
	const CharWithFont c = font_at_size->_find_char_with_font(p_char, fallback_faces);
	if (!c.first) {
		_report_font_guard(FUNCTION_STR, __LINE__, "Condition \"!ch\" is true. Returned: 0.0");
		return spacing_char;
	}
	// A copy: the lookups below may add records to the faces' tables.
	const DynamicFontAtSize::Character ch = *c.first;
	const DynamicFontAtSize *font = c.second;
	float advance = 0;
	if (p_outline && !ch.found) {
		// Measured afresh on every draw; the body pass draws it with its own face.
		advance = font_at_size->_uncached_advance(p_char);
	}
	if (ch.found) {
		if (ch.texture_idx < -1 || ch.texture_idx >= font->get_pages().size()) {
			_report_font_guard(FUNCTION_STR, __LINE__, "Condition \"ch->texture_idx < -1 || ch->texture_idx >= font->textures.size()\" is true. Returned: 0");
			return spacing_char;
		}
		if (!advance_only && ch.texture_idx != -1) {
			const Point2 cpos(p_pos.x + ch.h_align, p_pos.y - font->get_ascent() + ch.v_align);
			Color modulate = color;
			if (font_at_size->has_color()) {
				// Colour glyphs keep their own colours; only the alpha applies.
				modulate.r = modulate.g = modulate.b = 1.0f;
			}
			const RID texture = font->get_pages()[ch.texture_idx].texture->get_rid();
			RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, ch.draw_size), texture, ch.rect, modulate, false, RID(), false);
		}
		advance = ch.advance;
	}
	// No kerning: the following character plays no part.
	return advance + spacing_char;
}

String DynamicFont::get_available_chars() const {
	if (!data_at_size.is_valid()) {
		return "";
	}
	String chars = data_at_size->get_available_chars();
	HashMap<CharType, bool> present;
	for (int i = 0; i < chars.length(); i++) {
		present[chars[i]] = true;
	}
	for (int i = 0; i < fallback_data_at_size.size(); i++) {
		if (fallback_data_at_size[i].is_null()) {
			continue;
		}
		const String more = fallback_data_at_size[i]->get_available_chars();
		for (int j = 0; j < more.length(); j++) {
			if (!present.has(more[j])) {
				present[more[j]] = true;
				chars += more[j];
			}
		}
	}
	return chars;
}

// ---- oversampling ----

void DynamicFont::update_oversampling() {
	Vector<Ref<DynamicFont>> changed;
	{
		MutexLock lock(dynamic_font_mutex);
		for (SelfList<DynamicFont> *e = dynamic_fonts ? dynamic_fonts->first() : nullptr; e; e = e->next()) {
			DynamicFont *f = e->self();
			if (f->data_at_size.is_null()) {
				continue;
			}
			// Reloaded faces make their records afresh, at the new factor.
			f->_advances_changed();
			f->data_at_size->update_oversampling();
			if (f->outline_data_at_size.is_valid()) {
				f->outline_data_at_size->update_oversampling();
			}
			for (int i = 0; i < f->fallback_data_at_size.size(); i++) {
				if (f->fallback_data_at_size[i].is_valid()) {
					f->fallback_data_at_size[i]->update_oversampling();
				}
				if (f->has_outline() && i < f->fallback_outline_data_at_size.size() && f->fallback_outline_data_at_size[i].is_valid()) {
					f->fallback_outline_data_at_size[i]->update_oversampling();
				}
			}
			// Empty for a font being destroyed at this moment.
			const Ref<DynamicFont> held(f);
			if (held.is_valid()) {
				changed.push_back(held);
			}
		}
	}
	// Outside the lock: listeners may make or free fonts.
	for (int i = 0; i < changed.size(); i++) {
		const_cast<DynamicFont *>(changed[i].ptr())->emit_changed();
	}
}

void DynamicFont::_bind_methods() {
	ClassDB::bind_method("set_font_data", &DynamicFont::set_font_data);
	ClassDB::bind_method("get_font_data", &DynamicFont::get_font_data);
	ClassDB::bind_method("get_available_chars", &DynamicFont::get_available_chars);
	ClassDB::bind_method("set_size", &DynamicFont::set_size);
	ClassDB::bind_method("get_size", &DynamicFont::get_size);
	ClassDB::bind_method("set_outline_size", &DynamicFont::set_outline_size);
	ClassDB::bind_method("get_outline_size", &DynamicFont::get_outline_size);
	ClassDB::bind_method("set_outline_color", &DynamicFont::set_outline_color);
	ClassDB::bind_method("get_outline_color", &DynamicFont::get_outline_color);
	ClassDB::bind_method("set_use_mipmaps", &DynamicFont::set_use_mipmaps);
	ClassDB::bind_method("get_use_mipmaps", &DynamicFont::get_use_mipmaps);
	ClassDB::bind_method("set_use_filter", &DynamicFont::set_use_filter);
	ClassDB::bind_method("get_use_filter", &DynamicFont::get_use_filter);
	ClassDB::bind_method("set_spacing", &DynamicFont::set_spacing);
	ClassDB::bind_method("get_spacing", &DynamicFont::get_spacing);
	ClassDB::bind_method("add_fallback", &DynamicFont::add_fallback);
	ClassDB::bind_method("set_fallback", &DynamicFont::set_fallback);
	ClassDB::bind_method("get_fallback", &DynamicFont::get_fallback);
	ClassDB::bind_method("remove_fallback", &DynamicFont::remove_fallback);
	ClassDB::bind_method("get_fallback_count", &DynamicFont::get_fallback_count);

	ADD_GROUP("Settings", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size", PROPERTY_HINT_RANGE, "1,1024,1"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "outline_size", PROPERTY_HINT_RANGE, "0,1024,1"), "set_outline_size", "get_outline_size");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "outline_color"), "set_outline_color", "get_outline_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_mipmaps"), "set_use_mipmaps", "get_use_mipmaps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_filter"), "set_use_filter", "get_use_filter");
	ADD_GROUP("Extra Spacing", "extra_spacing");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_top"), "set_spacing", "get_spacing", SPACING_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_bottom"), "set_spacing", "get_spacing", SPACING_BOTTOM);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_char"), "set_spacing", "get_spacing", SPACING_CHAR);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_space"), "set_spacing", "get_spacing", SPACING_SPACE);
	// Last, so a stored font applies the settings above before it has data
	// and builds its faces once.
	ADD_GROUP("Font", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "font_data", PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"), "set_font_data", "get_font_data");

	BIND_CONSTANT(SPACING_TOP);
	BIND_CONSTANT(SPACING_BOTTOM);
	BIND_CONSTANT(SPACING_CHAR);
	BIND_CONSTANT(SPACING_SPACE);
}
