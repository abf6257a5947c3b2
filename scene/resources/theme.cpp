/*
 * Stores theme items in one two-level map per kind, keyed by node type and then by item name, with
 * static fallbacks shared by all themes. Setters write a slot, move the "changed" connection from
 * the old resource to the new one and, by per-kind rules, emit this theme's own signal; a change
 * inside a stored resource reaches listeners through _emit_theme_changed. The same items are also
 * reachable as dynamic properties, which route back through the public setters and getters. Code
 * that alters what a lookup can return calls note_lookups_changed first, before any signal goes
 * out.
 */
#include "scene/resources/theme.h"

#include "core/object/class_db.h"
#include "core/templates/set.h"

// Source of copy_default_theme. The getters below don't search it, nor project_default_theme: a
// miss in this theme goes straight to the single fallback objects.
Ref<Theme> Theme::default_theme;
Ref<Theme> Theme::project_default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;
// Static, so one counter serves all themes: a change in one theme and a change of a shared
// fallback count alike.
std::atomic<uint64_t> Theme::lookup_generation{ 0 };

// Like the other static setters, this notes the change but emits nothing, as no particular theme
// has changed.
void Theme::set_default(const Ref<Theme> &p_theme) {
	default_theme = p_theme;
	note_lookups_changed();
}

void Theme::set_project_default(const Ref<Theme> &p_theme) {
	project_default_theme = p_theme;
	note_lookups_changed();
}

void Theme::set_default_icon(const Ref<Texture> &p_icon) {
	default_icon = p_icon;
	note_lookups_changed();
}

void Theme::set_default_style(const Ref<StyleBox> &p_style) {
	default_style = p_style;
	note_lookups_changed();
}

void Theme::set_default_font(const Ref<Font> &p_font) {
	default_font = p_font;
	note_lookups_changed();
}

namespace {

// Outer key is the node type, inner key the item name. The public methods take the name first, so
// mind the order when indexing a map directly.
template <class T>
using Items = HashMap<StringName, HashMap<StringName, T>>;

// The stored entry, or null when the type or the name is missing.
template <class T>
const T *find_item(const Items<T> &p_map, const StringName &p_name, const StringName &p_type) {
	// find_value on both levels adds nothing, unlike the [] that the setters use to create
	// entries. The result points into the map, so use it before the map is changed.
	const HashMap<StringName, T> *items = p_map.find_value(p_type);
	return items ? items->find_value(p_name) : nullptr;
}

// Whether storing under (p_type, p_name) makes a new entry; an entry that
// holds null is not new.
template <class T>
bool is_new(const Items<T> &p_map, const StringName &p_name, const StringName &p_type) {
	// Has to be asked before the slot is touched with [], which would create the entry and make
	// the answer false.
	return find_item(p_map, p_name, p_type) == nullptr;
}

// The lookups see a null resource entry as none.
template <class T>
const Ref<T> *held(const Items<Ref<T>> &p_map, const StringName &p_name, const StringName &p_type) {
	// Differs from find_item only for a stored null: the entry exists, yet has_icon says false and
	// get_icon gives the fallback.
	const Ref<T> *r = find_item(p_map, p_name, p_type);
	return r && r->is_valid() ? r : nullptr;
}

// Appends to the list without clearing it; an unknown type adds nothing. Names whose resource is
// null are listed too, so a listed icon may still fail has_icon.
template <class T>
void list_names(const Items<T> &p_map, const StringName &p_type, List<StringName> *p_list) {
	const HashMap<StringName, T> *items = p_map.find_value(p_type);
	if (!items) {
		return;
	}
	for (const StringName *name = items->next(nullptr); name; name = items->next(name)) {
		p_list->push_back(*name);
	}
}

// Copies the names in list order for the script wrappers, which return an array where the C++
// methods fill a caller's list.
PoolStringArray to_strings(const List<StringName> &p_list) {
	PoolStringArray out;
	for (const List<StringName>::Element *e = p_list.front(); e; e = e->next()) {
		out.push_back(e->get());
	}
	return out;
}

// What a kind looks like as properties "Type/kind/name".
struct ItemKind {
	// Middle segment of the property path. It has to equal the word that _set and _get compare
	// with, or a listed property could not be read or written back.
	const char *word;
	Variant::Type type;
	PropertyHint hint;
	const char *hint_text;
	uint32_t usage;
};

// Keeps a null resource item in stored files.
constexpr uint32_t USAGE_KEEP_NULL = 16384;

// The three resource kinds carry the extra usage bit because their slots can hold null; colours
// and constants are plain values and do without it.
const ItemKind KIND_ICONS = { "icons", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL };
const ItemKind KIND_STYLES = { "styles", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL };
const ItemKind KIND_FONTS = { "fonts", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font", PROPERTY_USAGE_DEFAULT | USAGE_KEEP_NULL };
const ItemKind KIND_COLORS = { "colors", Variant::COLOR, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT };
const ItemKind KIND_CONSTANTS = { "constants", Variant::INT, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT };

// Builds one property per stored entry, null ones included. An icon "arrow" of type "Tree" becomes
// "Tree/icons/arrow", which split_item_path takes apart again. A type with no entries left yields
// nothing.
template <class T>
void list_properties(const Items<T> &p_map, const ItemKind &p_kind, List<PropertyInfo> *r_list) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, T> &items = p_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			r_list->push_back(PropertyInfo(p_kind.type, String(*type) + "/" + p_kind.word + "/" + String(*name), p_kind.hint, p_kind.hint_text, p_kind.usage));
		}
	}
}

// The set drops repeats, so a type with both icons and colours counts once when get_type_list
// merges the maps.
template <class T>
void collect_types(const Items<T> &p_map, Set<StringName> &r_types) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		r_types.insert(*type);
	}
}

// Compares whole paths, so the order is by type, then kind, then name, and does not depend on how
// the hash maps iterate.
struct PropertyNameLess {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

// A "Type/kind/name" path split by position; false when the name has no "/".
// Missing segments read empty and segments past the third are ignored.
bool split_item_path(const StringName &p_path, StringName &r_type, String &r_kind, StringName &r_name) {
	const String path = p_path;
	// A plain property such as "default_font" stops here, and _set and _get then report it as not
	// theirs. "Button/colors/font_color" gives type "Button", kind "colors" and name "font_color";
	// "Button/icons" passes with an empty name.
	if (path.find("/") < 0) {
		return false;
	}
	r_type = path.get_slicec('/', 0);
	r_kind = path.get_slicec('/', 1);
	r_name = path.get_slicec('/', 2);
	return true;
}

// An object that is not a T casts to null, so a property write with the wrong class stores a null
// entry instead of failing.
template <class T>
Ref<T> as_ref(const Variant &p_value) {
	return Ref<T>(Object::cast_to<T>(p_value.operator Object *()));
}

} // namespace

// ---- Item connections ------------------------------------------------------------------------

// Counted: one use per slot of this theme that holds the object.
void Theme::_watch(Resource *p_item) {
	// A texture stored under two names is connected twice by count. Clearing one name takes one
	// use away, and changes to the texture still reach this theme through the other.
	p_item->connect("changed", this, "_emit_theme_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

// Takes back one use. Call it once for each earlier _watch, while the slot's reference still keeps
// the object alive.
void Theme::_unwatch(Resource *p_item) {
	p_item->disconnect("changed", this, "_emit_theme_changed");
}

// Shared path of the icon, style box and font setters, whether called directly, from _set or from
// copy_theme. A null value is stored as an entry of its own, not treated as a removal.
template <class T>
void Theme::_set_ref(ItemMap<Ref<T>> &p_map, const StringName &p_name, const StringName &p_type, const Ref<T> &p_value, bool p_always_emit) {
	// Noted even when nothing is emitted below: replacing an existing icon changes what get_icon
	// returns without any signal from this theme.
	note_lookups_changed();
	const bool fresh = is_new(p_map, p_name, p_type);
	Ref<T> &slot = p_map[p_type][p_name];
	if (slot.is_valid()) {
		// Must precede the assignment, which may drop the last reference to the old object.
		// Storing the same object again removes one use and adds one, so the count ends where it
		// began.
		_unwatch(slot.ptr());
	}
	slot = p_value;
	if (slot.is_valid()) {
		_watch(slot.ptr());
	}
	// With p_always_emit false, the first store under a name emits and a later one under that name
	// does not, even if the first stored null. The signal comes last, so listeners see the new
	// item already in place and connected.
	if (fresh || p_always_emit) {
		emit_changed();
	}
}

// Walks every slot rather than every distinct object, which matches the one use per slot that
// _watch added. The map itself is left as it is; the caller empties it afterwards.
template <class T>
void Theme::_unwatch_all(ItemMap<Ref<T>> &p_map) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		HashMap<StringName, Ref<T>> &items = p_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			Ref<T> &item = items.get(*name);
			if (item.is_valid()) {
				_unwatch(item.ptr());
			}
		}
	}
}

// Target of the connections made by _watch, found by its bound name. No lookup change is noted,
// since the slots still hold the same objects.
void Theme::_emit_theme_changed() {
	emit_changed();
}

// ---- Icons -----------------------------------------------------------------------------------

bool Theme::has_icon(const StringName &p_name, const StringName &p_node_type) const {
	return held(icon_map, p_name, p_node_type) != nullptr;
}

// Returns the shared fallback on a miss, so the result alone does not tell whether this theme has
// the icon; has_icon does.
Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_node_type) const {
	const Ref<Texture> *r = held(icon_map, p_name, p_node_type);
	return r ? *r : default_icon;
}

void Theme::set_icon(const StringName &p_name, const StringName &p_node_type, const Ref<Texture> &p_icon) {
	_set_ref(icon_map, p_name, p_node_type, p_icon, false);
}

void Theme::clear_icon(const StringName &p_name, const StringName &p_node_type) {
	// These checks also keep the [] below from creating an empty type or slot. They look for the
	// key, not the value, so an entry holding null can be cleared although has_icon denies it.
	ERR_FAIL_COND(!icon_map.has(p_node_type));
	ERR_FAIL_COND(!icon_map[p_node_type].has(p_name));
	note_lookups_changed();
	Ref<Texture> &item = icon_map[p_node_type][p_name];
	if (item.is_valid()) {
		// Disconnected while the slot still holds its reference; the erase may free the object.
		_unwatch(item.ptr());
	}
	// Only the inner entry goes. The type's key stays after its last icon is cleared, so
	// get_type_list still reports that type.
	icon_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::get_icon_list(const StringName &p_node_type, List<StringName> *p_list) const {
	list_names(icon_map, p_node_type, p_list);
}

// ---- Style boxes -----------------------------------------------------------------------------

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_node_type) const {
	return held(style_map, p_name, p_node_type) != nullptr;
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_node_type) const {
	const Ref<StyleBox> *r = held(style_map, p_name, p_node_type);
	return r ? *r : default_style;
}

// Emits every time: a box stored again may have changed since.
void Theme::set_stylebox(const StringName &p_name, const StringName &p_node_type, const Ref<StyleBox> &p_style) {
	_set_ref(style_map, p_name, p_node_type, p_style, true);
}

// Same steps and order as clear_icon: check, note, disconnect, erase, emit.
void Theme::clear_stylebox(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!style_map.has(p_node_type));
	ERR_FAIL_COND(!style_map[p_node_type].has(p_name));
	note_lookups_changed();
	Ref<StyleBox> &item = style_map[p_node_type][p_name];
	if (item.is_valid()) {
		_unwatch(item.ptr());
	}
	style_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::get_stylebox_list(const StringName &p_node_type, List<StringName> *p_list) const {
	list_names(style_map, p_node_type, p_list);
}

// Reports the outer keys, so a type whose boxes have all been cleared one by one is still included
// until clear empties the map.
void Theme::get_stylebox_types(List<StringName> *p_list) const {
	for (const StringName *type = style_map.next(nullptr); type; type = style_map.next(type)) {
		p_list->push_back(*type);
	}
}

// ---- Fonts -----------------------------------------------------------------------------------

bool Theme::has_font(const StringName &p_name, const StringName &p_node_type) const {
	return held(font_map, p_name, p_node_type) != nullptr;
}

Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_node_type) const {
	// Fonts have one step more than the other kinds: the stored font, then this theme's own
	// default font, then the shared default_font. A stored null counts as missing and moves on to
	// the next step.
	const Ref<Font> *r = held(font_map, p_name, p_node_type);
	if (r) {
		return *r;
	}
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

void Theme::set_font(const StringName &p_name, const StringName &p_node_type, const Ref<Font> &p_font) {
	_set_ref(font_map, p_name, p_node_type, p_font, false);
}

void Theme::clear_font(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!font_map.has(p_node_type));
	ERR_FAIL_COND(!font_map[p_node_type].has(p_name));
	note_lookups_changed();
	Ref<Font> &item = font_map[p_node_type][p_name];
	if (item.is_valid()) {
		_unwatch(item.ptr());
	}
	font_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::get_font_list(const StringName &p_node_type, List<StringName> *p_list) const {
	list_names(font_map, p_node_type, p_list);
}

void Theme::set_default_theme_font(const Ref<Font> &p_font) {
	// Returning early keeps a repeated call from emitting. Style boxes differ: storing the same
	// box again does emit.
	if (default_theme_font == p_font) {
		return;
	}
	note_lookups_changed();
	if (default_theme_font.is_valid()) {
		// The default font holds a use of its own, apart from any slot in font_map, so a font
		// serving as both is counted twice and released separately.
		_unwatch(default_theme_font.ptr());
	}
	default_theme_font = p_font;
	if (default_theme_font.is_valid()) {
		_watch(default_theme_font.ptr());
	}
	emit_changed();
}

// ---- Colours and constants -------------------------------------------------------------------

bool Theme::has_color(const StringName &p_name, const StringName &p_node_type) const {
	// Colours have no null state, so unlike the resource kinds the mere presence of an entry is
	// enough.
	return find_item(color_map, p_name, p_node_type) != nullptr;
}

Color Theme::get_color(const StringName &p_name, const StringName &p_node_type) const {
	const Color *c = find_item(color_map, p_name, p_node_type);
	// Opaque black stands for a missing colour and cannot be told from a stored black without
	// has_color.
	return c ? *c : Color(0, 0, 0, 1);
}

// Only a new entry emits: another value for an existing one says nothing.
void Theme::set_color(const StringName &p_name, const StringName &p_node_type, const Color &p_color) {
	note_lookups_changed();
	// Taken before the write, which creates the entry. Setting red and then blue under one new
	// name emits once, for red, yet notes a lookup change both times.
	const bool fresh = is_new(color_map, p_name, p_node_type);
	color_map[p_node_type][p_name] = p_color;
	if (fresh) {
		emit_changed();
	}
}

void Theme::clear_color(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!color_map.has(p_node_type));
	ERR_FAIL_COND(!color_map[p_node_type].has(p_name));
	note_lookups_changed();
	// Plain values have no connection to undo, so the entry can be erased straight away.
	color_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::get_color_list(const StringName &p_node_type, List<StringName> *p_list) const {
	list_names(color_map, p_node_type, p_list);
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_node_type) const {
	return find_item(constant_map, p_name, p_node_type) != nullptr;
}

int Theme::get_constant(const StringName &p_name, const StringName &p_node_type) const {
	const int *c = find_item(constant_map, p_name, p_node_type);
	// A stored 0 and a missing constant read alike; has_constant tells them apart.
	return c ? *c : 0;
}

void Theme::set_constant(const StringName &p_name, const StringName &p_node_type, int p_constant) {
	note_lookups_changed();
	const bool fresh = is_new(constant_map, p_name, p_node_type);
	constant_map[p_node_type][p_name] = p_constant;
	if (fresh) {
		emit_changed();
	}
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_node_type) {
	ERR_FAIL_COND(!constant_map.has(p_node_type));
	ERR_FAIL_COND(!constant_map[p_node_type].has(p_name));
	note_lookups_changed();
	constant_map[p_node_type].erase(p_name);
	emit_changed();
}

void Theme::get_constant_list(const StringName &p_node_type, List<StringName> *p_list) const {
	list_names(constant_map, p_node_type, p_list);
}

// ---- Types -----------------------------------------------------------------------------------

void Theme::get_type_list(List<StringName> *p_list) const {
	// Merges the outer keys of the five item maps so each type is appended once. Types found only
	// in shader_map are not collected.
	Set<StringName> types;
	collect_types(icon_map, types);
	collect_types(style_map, types);
	collect_types(font_map, types);
	collect_types(color_map, types);
	collect_types(constant_map, types);
	for (const Set<StringName>::Element *e = types.front(); e; e = e->next()) {
		p_list->push_back(e->get());
	}
}

// ---- Whole themes ----------------------------------------------------------------------------

void Theme::clear() {
	note_lookups_changed();
	// The connections must go while the maps still hold the objects, since clearing a map may free
	// them. Shaders need no such step, as this code never connects them. The theme's own default
	// font stays set and connected.
	_unwatch_all(icon_map);
	_unwatch_all(style_map);
	_unwatch_all(font_map);
	icon_map.clear();
	style_map.clear();
	font_map.clear();
	shader_map.clear();
	color_map.clear();
	constant_map.clear();
	emit_changed();
}

// Resource items are merged while colours, constants and shaders are replaced. If this theme has
// icon A and the other has icon B, both icons remain afterwards; a colour only this theme had is
// gone. The other theme's default font is not taken over.
void Theme::copy_theme(const Ref<Theme> &p_other) {
	if (p_other.is_null()) {
		clear();
		return;
	}
	// Through the setters, which connect the shared objects and emit by
	// their own rules.
	const Theme &o = *p_other.ptr();
	for (const StringName *type = o.icon_map.next(nullptr); type; type = o.icon_map.next(type)) {
		const HashMap<StringName, Ref<Texture>> &items = o.icon_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			set_icon(*name, *type, items.get(*name));
		}
	}
	for (const StringName *type = o.style_map.next(nullptr); type; type = o.style_map.next(type)) {
		const HashMap<StringName, Ref<StyleBox>> &items = o.style_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			set_stylebox(*name, *type, items.get(*name));
		}
	}
	for (const StringName *type = o.font_map.next(nullptr); type; type = o.font_map.next(type)) {
		const HashMap<StringName, Ref<Font>> &items = o.font_map.get(*type);
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			set_font(*name, *type, items.get(*name));
		}
	}
	// Copied out first: the other theme may be this one.
	const ItemMap<Color> colors = o.color_map;
	const ItemMap<int> constants = o.constant_map;
	const ItemMap<Ref<Shader>> shaders = o.shader_map;
	// The map assignments bypass the setters, so the change is noted and emitted here by hand.
	// This last signal goes out even if nothing was copied.
	note_lookups_changed();
	color_map = colors;
	constant_map = constants;
	shader_map = shaders;
	emit_changed();
}

void Theme::copy_default_theme() {
	// The local reference keeps the source alive and fixed during the copy, even if a listener
	// reacting to a signal replaces default_theme meanwhile.
	const Ref<Theme> source = default_theme;
	copy_theme(source);
}

// Releases in this order; the connections that target this theme go with
// the object itself.
Theme::~Theme() {
	default_theme_font.unref();
	constant_map.clear();
	color_map.clear();
	shader_map.clear();
	font_map.clear();
	style_map.clear();
	icon_map.clear();
}

// ---- Item properties -------------------------------------------------------------------------

bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	StringName type, name;
	String kind;
	if (!split_item_path(p_name, type, kind, name)) {
		return false;
	}
	// Writes go through the public setters, so loading a property connects resources and emits
	// just as a direct call does. The kind must match exactly; an unknown word returns false and
	// stores nothing.
	if (kind == "icons") {
		set_icon(name, type, as_ref<Texture>(p_value));
	} else if (kind == "styles") {
		set_stylebox(name, type, as_ref<StyleBox>(p_value));
	} else if (kind == "fonts") {
		set_font(name, type, as_ref<Font>(p_value));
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
	if (!split_item_path(p_name, type, kind, name)) {
		return false;
	}
	// A missing or null resource item reads as null, never as the fallback.
	const Variant none = static_cast<Object *>(nullptr);
	if (kind == "icons") {
		// The has_ check comes first because get_icon alone would return default_icon for a
		// missing item and make it look like one stored here.
		r_ret = has_icon(name, type) ? Variant(get_icon(name, type)) : none;
	} else if (kind == "styles") {
		r_ret = has_stylebox(name, type) ? Variant(get_stylebox(name, type)) : none;
	} else if (kind == "fonts") {
		r_ret = has_font(name, type) ? Variant(get_font(name, type)) : none;
	} else if (kind == "colors") {
		// A missing colour reads as opaque black and a missing constant as 0, still with true: the
		// return value says the path has a known kind, not that the item exists.
		r_ret = get_color(name, type);
	} else if (kind == "constants") {
		r_ret = get_constant(name, type);
	} else {
		return false;
	}
	return true;
}

// Sorted by name, so a type's items come together, kinds in word order.
void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	// Gathered in a local list so that the sort leaves entries already in p_list where they are.
	// The resulting kind order is colors, constants, fonts, icons, styles.
	List<PropertyInfo> items;
	list_properties(icon_map, KIND_ICONS, &items);
	list_properties(style_map, KIND_STYLES, &items);
	list_properties(font_map, KIND_FONTS, &items);
	list_properties(color_map, KIND_COLORS, &items);
	list_properties(constant_map, KIND_CONSTANTS, &items);
	items.sort_custom<PropertyNameLess>();
	for (const List<PropertyInfo>::Element *e = items.front(); e; e = e->next()) {
		p_list->push_back(e->get());
	}
}

// ---- Script interface ------------------------------------------------------------------------

PoolStringArray Theme::_get_icon_list(const String &p_type) const {
	List<StringName> names;
	get_icon_list(p_type, &names);
	return to_strings(names);
}

PoolStringArray Theme::_get_stylebox_list(const String &p_type) const {
	List<StringName> names;
	get_stylebox_list(p_type, &names);
	return to_strings(names);
}

PoolStringArray Theme::_get_font_list(const String &p_type) const {
	List<StringName> names;
	get_font_list(p_type, &names);
	return to_strings(names);
}

PoolStringArray Theme::_get_color_list(const String &p_type) const {
	List<StringName> names;
	get_color_list(p_type, &names);
	return to_strings(names);
}

PoolStringArray Theme::_get_constant_list(const String &p_type) const {
	List<StringName> names;
	get_constant_list(p_type, &names);
	return to_strings(names);
}

PoolStringArray Theme::_get_stylebox_types() const {
	List<StringName> types;
	get_stylebox_types(&types);
	return to_strings(types);
}

// The argument has no effect: types of all the item kinds are returned whatever is passed.
PoolStringArray Theme::_get_type_list(const String &p_unused) const {
	List<StringName> types;
	get_type_list(&types);
	return to_strings(types);
}

void Theme::_bind_methods() {
	ClassDB::bind_method("set_icon", &Theme::set_icon);
	ClassDB::bind_method("get_icon", &Theme::get_icon);
	ClassDB::bind_method("has_icon", &Theme::has_icon);
	ClassDB::bind_method("clear_icon", &Theme::clear_icon);
	ClassDB::bind_method("get_icon_list", &Theme::_get_icon_list);
	ClassDB::bind_method("set_stylebox", &Theme::set_stylebox);
	ClassDB::bind_method("get_stylebox", &Theme::get_stylebox);
	ClassDB::bind_method("has_stylebox", &Theme::has_stylebox);
	ClassDB::bind_method("clear_stylebox", &Theme::clear_stylebox);
	ClassDB::bind_method("get_stylebox_list", &Theme::_get_stylebox_list);
	ClassDB::bind_method("get_stylebox_types", &Theme::_get_stylebox_types);
	ClassDB::bind_method("set_font", &Theme::set_font);
	ClassDB::bind_method("get_font", &Theme::get_font);
	ClassDB::bind_method("has_font", &Theme::has_font);
	ClassDB::bind_method("clear_font", &Theme::clear_font);
	ClassDB::bind_method("get_font_list", &Theme::_get_font_list);
	ClassDB::bind_method("set_color", &Theme::set_color);
	ClassDB::bind_method("get_color", &Theme::get_color);
	ClassDB::bind_method("has_color", &Theme::has_color);
	ClassDB::bind_method("clear_color", &Theme::clear_color);
	ClassDB::bind_method("get_color_list", &Theme::_get_color_list);
	ClassDB::bind_method("set_constant", &Theme::set_constant);
	ClassDB::bind_method("get_constant", &Theme::get_constant);
	ClassDB::bind_method("has_constant", &Theme::has_constant);
	ClassDB::bind_method("clear_constant", &Theme::clear_constant);
	ClassDB::bind_method("get_constant_list", &Theme::_get_constant_list);
	ClassDB::bind_method("clear", &Theme::clear);
	// Scripts see the theme's own default font under this name. The static C++ set_default_font,
	// which changes the fallback shared by all themes, is a different method and is not bound.
	ClassDB::bind_method("set_default_font", &Theme::set_default_theme_font);
	ClassDB::bind_method("get_default_font", &Theme::get_default_theme_font);
	ClassDB::bind_method("get_type_list", &Theme::_get_type_list);
	// Has to stay bound under exactly this name, because _watch and _unwatch refer to it by
	// string.
	ClassDB::bind_method("_emit_theme_changed", &Theme::_emit_theme_changed);
	ClassDB::bind_method("copy_default_theme", &Theme::copy_default_theme);
	ClassDB::bind_method("copy_theme", &Theme::copy_theme);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}
