#include "scene/resources/theme.h"

#include "core/object/class_db.h"

Ref<Theme> Theme::default_theme;
Ref<Theme> Theme::project_default_theme;
Ref<Font> Theme::default_font;
Ref<StyleBox> Theme::default_style;
Ref<Texture> Theme::default_icon;

namespace {

template <class T>
using Items = HashMap<StringName, HashMap<StringName, T>>;

// The stored entry, or null when the type or the name is missing.
template <class T>
const T *find_item(const Items<T> &p_map, const StringName &p_name, const StringName &p_type) {
	const HashMap<StringName, T> *items = p_map.find_value(p_type);
	return items ? items->find_value(p_name) : nullptr;
}

// Stores the value; true when the theme now reads differently: the entry is
// new (an entry holding null is not new) or held another value. Controls
// redraw on "changed", so a replaced value must raise it as a new one does.
template <class T>
bool store_item(Items<T> &p_map, const StringName &p_name, const StringName &p_type, const T &p_value) {
	HashMap<StringName, T> &items = p_map[p_type];
	T *old = items.find_value(p_name);
	if (old) {
		const bool differs = !(*old == p_value);
		*old = p_value;
		return differs;
	}
	items[p_name] = p_value;
	return true;
}

// The reference kinds keep resources; the lookups see a null entry as none.
template <class T>
bool holds(const Items<Ref<T>> &p_map, const StringName &p_name, const StringName &p_type) {
	const Ref<T> *r = find_item(p_map, p_name, p_type);
	return r && r->is_valid();
}

// Appends "type/kind/name" records for every entry of the map.
template <class T>
void list_items(const Items<T> &p_map, const char *p_kind, Variant::Type p_vtype, PropertyHint p_hint, const char *p_hint_text, uint32_t p_usage, List<PropertyInfo> *r_list) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, T> &items = p_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			r_list->push_back(PropertyInfo(p_vtype, String(*type) + "/" + p_kind + "/" + String(*name), p_hint, p_hint_text, p_usage));
		}
	}
}

struct PropertyNameLess {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

// Keeps a null resource item in stored files.
constexpr uint32_t USAGE_KEEP_NULL = 16384;

} // namespace

// The names held for one type.
template <class T>
static void _item_names(const Items<T> &p_map, const StringName &p_type, List<StringName> *r_list) {
	if (const HashMap<StringName, T> *items = p_map.find_value(p_type)) {
		items->get_key_list(r_list);
	}
}

void Theme::get_icon_list(const StringName &p_type, List<StringName> *r_list) const {
	_item_names(icon_map, p_type, r_list);
}

void Theme::get_stylebox_list(const StringName &p_type, List<StringName> *r_list) const {
	_item_names(style_map, p_type, r_list);
}

void Theme::get_font_list(const StringName &p_type, List<StringName> *r_list) const {
	_item_names(font_map, p_type, r_list);
}

void Theme::get_color_list(const StringName &p_type, List<StringName> *r_list) const {
	_item_names(color_map, p_type, r_list);
}

void Theme::get_constant_list(const StringName &p_type, List<StringName> *r_list) const {
	_item_names(constant_map, p_type, r_list);
}

// ---- Icons ---------------------------------------------------------------------------------

bool Theme::has_icon(const StringName &p_name, const StringName &p_type) const {
	return holds(icon_map, p_name, p_type);
}

Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *r = find_item(icon_map, p_name, p_type);
	return r && r->is_valid() ? *r : default_icon;
}

void Theme::set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon) {
	if (store_item(icon_map, p_name, p_type, p_icon)) {
		emit_changed();
	}
}

// ---- Style boxes ---------------------------------------------------------------------------

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	return holds(style_map, p_name, p_type);
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *r = find_item(style_map, p_name, p_type);
	return r && r->is_valid() ? *r : default_style;
}

void Theme::set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style) {
	store_item(style_map, p_name, p_type, p_style);
	emit_changed(); // every time: a box stored again may have changed
}

void Theme::clear_stylebox(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!style_map.has(p_node_type));
	ERR_FAIL_COND(!style_map[p_node_type].has(p_name));
	style_map[p_node_type].erase(p_name);
	emit_changed();
}

// ---- Fonts ---------------------------------------------------------------------------------

bool Theme::has_font(const StringName &p_name, const StringName &p_type) const {
	return holds(font_map, p_name, p_type);
}

Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *r = find_item(font_map, p_name, p_type);
	if (r && r->is_valid()) {
		return *r;
	}
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

void Theme::set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font) {
	if (store_item(font_map, p_name, p_type, p_font)) {
		emit_changed();
	}
}

void Theme::clear_font(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!font_map.has(p_node_type));
	ERR_FAIL_COND(!font_map[p_node_type].has(p_name));
	font_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::set_default_theme_font(const Ref<Font> &p_font) {
	if (default_theme_font == p_font) {
		return;
	}
	default_theme_font = p_font;
	emit_changed();
}

// ---- Colours and constants -------------------------------------------------------------------

bool Theme::has_color(const StringName &p_name, const StringName &p_type) const {
	return find_item(color_map, p_name, p_type) != nullptr;
}

Color Theme::get_color(const StringName &p_name, const StringName &p_type) const {
	const Color *c = find_item(color_map, p_name, p_type);
	return c ? *c : Color(0, 0, 0, 1);
}

void Theme::set_color(const StringName &p_name, const StringName &p_type, const Color &p_color) {
	if (store_item(color_map, p_name, p_type, p_color)) {
		emit_changed();
	}
}

void Theme::clear_color(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!color_map.has(p_node_type));
	ERR_FAIL_COND(!color_map[p_node_type].has(p_name));
	color_map[p_node_type].erase(p_name);
	emit_changed();
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_type) const {
	return find_item(constant_map, p_name, p_type) != nullptr;
}

int Theme::get_constant(const StringName &p_name, const StringName &p_type) const {
	const int *c = find_item(constant_map, p_name, p_type);
	return c ? *c : 0;
}

void Theme::set_constant(const StringName &p_name, const StringName &p_type, int p_constant) {
	if (store_item(constant_map, p_name, p_type, p_constant)) {
		emit_changed();
	}
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!constant_map.has(p_node_type));
	ERR_FAIL_COND(!constant_map[p_node_type].has(p_name));
	constant_map[p_node_type].erase(p_name);
	emit_changed();
}

// ---- Item properties -----------------------------------------------------------------------

// Splits "type/kind/name"; false when the name has no "/" (not an item).
static bool _item_path(const StringName &p_path, StringName &r_type, String &r_kind, StringName &r_name) {
	const String path = p_path;
	if (path.find("/") < 0) {
		return false;
	}
	r_type = path.get_slicec('/', 0);
	r_kind = path.get_slicec('/', 1);
	r_name = path.get_slicec('/', 2);
	return true;
}

bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	StringName type, name;
	String kind;
	if (!_item_path(p_name, type, kind, name)) {
		return false;
	}
	if (kind == "icons") {
		set_icon(name, type, Ref<Texture>(Object::cast_to<Texture>(p_value.operator Object *())));
	} else if (kind == "styles") {
		set_stylebox(name, type, Ref<StyleBox>(Object::cast_to<StyleBox>(p_value.operator Object *())));
	} else if (kind == "fonts") {
		set_font(name, type, Ref<Font>(Object::cast_to<Font>(p_value.operator Object *())));
	} else if (kind == "colors") {
		set_color(name, type, p_value);
	} else if (kind == "constants") {
		set_constant(name, type, p_value);
	} else {
		return false;
	}
	return true;
}

bool Theme::_get(const StringName &p_name, Variant &r_ret) const {
	StringName type, name;
	String kind;
	if (!_item_path(p_name, type, kind, name)) {
		return false;
	}
	if (kind == "icons") {
		r_ret = has_icon(name, type) ? Variant(get_icon(name, type)) : Variant(static_cast<Object *>(nullptr));
	} else if (kind == "styles") {
		r_ret = has_stylebox(name, type) ? Variant(get_stylebox(name, type)) : Variant(static_cast<Object *>(nullptr));
	} else if (kind == "fonts") {
		r_ret = has_font(name, type) ? Variant(get_font(name, type)) : Variant(static_cast<Object *>(nullptr));
	} else if (kind == "colors") {
		r_ret = get_color(name, type);
	} else if (kind == "constants") {
		r_ret = get_constant(name, type);
	} else {
		return false;
	}
	return true;
}

void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> items;
	list_items(icon_map, "icons", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL, &items);
	list_items(style_map, "styles", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL, &items);
	list_items(font_map, "fonts", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL, &items);
	list_items(color_map, "colors", Variant::COLOR, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT, &items);
	list_items(constant_map, "constants", Variant::INT, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT, &items);
	items.sort_custom<PropertyNameLess>();
	for (const List<PropertyInfo>::Element *e = items.front(); e; e = e->next()) {
		p_list->push_back(e->get());
	}
}

void Theme::_bind_methods() {
	ClassDB::bind_method("set_icon", &Theme::set_icon);
	ClassDB::bind_method("get_icon", &Theme::get_icon);
	ClassDB::bind_method("has_icon", &Theme::has_icon);
	ClassDB::bind_method("set_stylebox", &Theme::set_stylebox);
	ClassDB::bind_method("get_stylebox", &Theme::get_stylebox);
	ClassDB::bind_method("has_stylebox", &Theme::has_stylebox);
	ClassDB::bind_method("clear_stylebox", &Theme::clear_stylebox);
	ClassDB::bind_method("set_font", &Theme::set_font);
	ClassDB::bind_method("get_font", &Theme::get_font);
	ClassDB::bind_method("has_font", &Theme::has_font);
	ClassDB::bind_method("clear_font", &Theme::clear_font);
	ClassDB::bind_method("set_color", &Theme::set_color);
	ClassDB::bind_method("get_color", &Theme::get_color);
	ClassDB::bind_method("has_color", &Theme::has_color);
	ClassDB::bind_method("clear_color", &Theme::clear_color);
	ClassDB::bind_method("set_constant", &Theme::set_constant);
	ClassDB::bind_method("get_constant", &Theme::get_constant);
	ClassDB::bind_method("has_constant", &Theme::has_constant);
	ClassDB::bind_method("clear_constant", &Theme::clear_constant);
	ClassDB::bind_method("set_default_font", &Theme::set_default_theme_font);
	ClassDB::bind_method("get_default_font", &Theme::get_default_theme_font);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}
