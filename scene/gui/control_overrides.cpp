// Per-control theme overrides: six tables by item name, set through the add
// operations or the dynamic properties "custom_<kind>/<item>", which scenes
// store only while an override is set. Overriding resources are watched:
// their "changed" tells the control its theme changed.

#include "core/object/class_db.h"
#include "scene/gui/control.h"
#include "scene/resources/shader.h"
#include "scene/scene_string_names.h"

namespace {

// Keeps a control's own theme values in one table per kind and maps property names onto those
// tables. A property write goes from _set through parse_override to an add operation, or to an
// erase when the value is NIL; _get reads the same tables back, and _get_property_list decides
// what the editor and saved scenes see. Each change raises Theme's lookup generation before
// NOTIFICATION_THEME_CHANGED goes out, because the lookups in control_theme.cpp cache plain
// pointers that these tables may have been keeping alive. The enumerators index kind_prefix, so
// both must keep the same order.
enum OverrideKind {
	KIND_ICON,
	KIND_SHADER,
	KIND_STYLE,
	KIND_FONT,
	KIND_COLOR,
	KIND_CONSTANT,
	KIND_MAX
};

// Tested in this order; the item name is the text after the first "/".
const char *const kind_prefix[KIND_MAX] = { "custom_icons/", "custom_shaders/", "custom_styles/", "custom_fonts/", "custom_colors/", "custom_constants/" };

// The kind a property name addresses, or KIND_MAX; r_item is its item name.
OverrideKind parse_override(const StringName &p_name, StringName &r_item) {
	const String name = p_name;
	// A cheap exit for the many properties that are not overrides: each prefix starts with this
	// word. Passing it proves nothing yet, as a name such as "custom_other" still falls through
	// the loop to KIND_MAX with r_item untouched.
	if (!name.begins_with("custom")) {
		return KIND_MAX;
	}
	for (int k = 0; k < KIND_MAX; k++) {
		if (name.begins_with(kind_prefix[k])) {
			// For "custom_colors/font_color" the loop stops at k = 4, KIND_COLOR, and the item is
			// "font_color".
			r_item = name.get_slicec('/', 1);
			return OverrideKind(k);
		}
	}
	return KIND_MAX;
}

// A value that holds no object, or an object of another class, casts to null and gives a null Ref,
// which the add operations treat as a removal.
template <class T>
Ref<T> as_resource(const Variant &p_value) {
	return Ref<T>(Object::cast_to<T>(p_value.operator Object *()));
}

// Connecting and disconnecting must use the same method name to pair up, so both take it from
// here. It is built on the first call.
const StringName &override_changed_name() {
	static const StringName name = "_override_changed";
	return name;
}

} // namespace

// ---- Add operations ------------------------------------------------------------------

template <class T>
void Control::_clear_resource_override(HashMap<StringName, Ref<T>> &p_table, const StringName &p_name) {
	// Needs no null check on the stored Ref: _set_resource_override erases the entry instead of
	// storing a null one. The disconnect comes before the erase, which may drop the last reference
	// to the resource. No notification is sent here; _set does that.
	if (const Ref<T> *old = p_table.find_value(p_name)) {
		(*old)->disconnect(SceneStringNames::get_singleton()->changed, this, override_changed_name());
		p_table.erase(p_name);
		Theme::note_lookups_changed();
	}
}

// Replaces, adds or, with a null value, removes one override. The old resource is released first,
// so setting the same resource again ends with the same connection count as before.
template <class T>
void Control::_set_resource_override(HashMap<StringName, Ref<T>> &p_table, const StringName &p_name, const Ref<T> &p_value) {
	if (const Ref<T> *old = p_table.find_value(p_name)) {
		// One reference of the counted connection: the same resource may
		// stand for other items of this control.
		(*old)->disconnect(SceneStringNames::get_singleton()->changed, this, override_changed_name());
	}
	if (p_value.is_null()) {
		p_table.erase(p_name);
	} else {
		p_table[p_name] = p_value;
		// Counted because one resource can serve several items: a texture set for two icons is
		// connected twice, and clearing one of them leaves the other still watched.
		p_value->connect(SceneStringNames::get_singleton()->changed, this, override_changed_name(), Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	}
	// Must precede the notification: a handler that looks the item up again would otherwise get
	// the cached answer, possibly a pointer to a resource just released.
	Theme::note_lookups_changed();
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon) {
	_set_resource_override(icon_overrides, p_name, p_icon);
}

void Control::add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader) {
	_set_resource_override(shader_overrides, p_name, p_shader);
}

void Control::add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style) {
	_set_resource_override(style_overrides, p_name, p_style);
}

void Control::add_font_override(const StringName &p_name, const Ref<Font> &p_font) {
	_set_resource_override(font_overrides, p_name, p_font);
}

// Colours and constants are plain values, so there is nothing to connect or disconnect. Setting an
// equal value still notifies.
void Control::add_color_override(const StringName &p_name, const Color &p_color) {
	color_overrides[p_name] = p_color;
	Theme::note_lookups_changed();
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::add_constant_override(const StringName &p_name, int p_constant) {
	constant_overrides[p_name] = p_constant;
	Theme::note_lookups_changed();
	notification(NOTIFICATION_THEME_CHANGED);
}

// Runs when an overriding resource is edited in place. The table still holds the same object, so
// cached lookups stay valid and the generation is left alone, but the control has to redraw and
// measure itself with the new contents.
void Control::_override_changed() {
	notification(NOTIFICATION_THEME_CHANGED);
	minimum_size_changed();
}

// ---- The override properties ---------------------------------------------------------------

bool Control::_set(const StringName &p_name, const Variant &p_value) {
	StringName item;
	const OverrideKind kind = parse_override(p_name, item);
	if (kind == KIND_MAX) {
		return false;
	}
	// NIL means "no override" and is how unchecking the property arrives. Erasing an item that was
	// never set is harmless, though the control is still notified.
	if (p_value.get_type() == Variant::NIL) {
		switch (kind) {
			case KIND_ICON:
				_clear_resource_override(icon_overrides, item);
				break;
			case KIND_SHADER:
				_clear_resource_override(shader_overrides, item);
				break;
			case KIND_STYLE:
				_clear_resource_override(style_overrides, item);
				break;
			case KIND_FONT:
				_clear_resource_override(font_overrides, item);
				break;
			case KIND_COLOR:
				color_overrides.erase(item);
				break;
			// Only KIND_CONSTANT can get here, since KIND_MAX has already returned.
			default:
				constant_overrides.erase(item);
				break;
		}
		// Needed for colours and constants, whose plain erase does not raise the generation.
		Theme::note_lookups_changed();
		notification(NOTIFICATION_THEME_CHANGED);
		return true;
	}
	switch (kind) {
		case KIND_ICON:
			add_icon_override(item, as_resource<Texture>(p_value));
			break;
		case KIND_SHADER:
			add_shader_override(item, as_resource<Shader>(p_value));
			break;
		case KIND_STYLE:
			add_style_override(item, as_resource<StyleBox>(p_value));
			break;
		case KIND_FONT:
			add_font_override(item, as_resource<Font>(p_value));
			break;
		case KIND_COLOR:
			add_color_override(item, p_value);
			break;
		default:
			add_constant_override(item, p_value);
			break;
	}
	return true;
}

namespace {

// An item without an override reads as NIL, and _get still returns true: the property exists but
// is unset. Writing that NIL back through _set keeps it unset.
template <class T>
Variant stored(const HashMap<StringName, T> &p_table, const StringName &p_item) {
	const T *v = p_table.find_value(p_item);
	return v ? Variant(*v) : Variant();
}

} // namespace

bool Control::_get(const StringName &p_name, Variant &r_ret) const {
	StringName item;
	switch (parse_override(p_name, item)) {
		case KIND_ICON:
			r_ret = stored(icon_overrides, item);
			return true;
		case KIND_SHADER:
			r_ret = stored(shader_overrides, item);
			return true;
		case KIND_STYLE:
			r_ret = stored(style_overrides, item);
			return true;
		case KIND_FONT:
			r_ret = stored(font_overrides, item);
			return true;
		case KIND_COLOR:
			r_ret = stored(color_overrides, item);
			return true;
		case KIND_CONSTANT:
			r_ret = stored(constant_overrides, item);
			return true;
		default:
			return false;
	}
}

namespace {

// One entry per name: stored (and checked) only while the override is set.
template <class T>
void list_kind(const List<StringName> &p_names, const HashMap<StringName, T> &p_table, const char *p_prefix, Variant::Type p_type, PropertyHint p_hint, const char *p_hint_text, List<PropertyInfo> *r_list) {
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		uint32_t usage = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
		if (p_table.has(E->get())) {
			usage |= PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKED;
		}
		r_list->push_back(PropertyInfo(p_type, String(p_prefix) + String(E->get()), p_hint, p_hint_text, usage));
	}
}

} // namespace

// Only the items the built-in default theme defines for the class itself
// are listed; the default theme holds no shaders, so none are listed.
void Control::_get_property_list(List<PropertyInfo> *p_list) const {
	// The list only governs what is shown and stored; _set and _get accept item names that are not
	// in it.
	const Ref<Theme> builtin = Theme::get_default();
	if (builtin.is_null()) {
		return;
	}
	const StringName type = get_class_name();
	List<StringName> names;
	builtin->get_icon_list(type, &names);
	list_kind(names, icon_overrides, kind_prefix[KIND_ICON], Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", p_list);
	// The one list serves each kind in turn, so it is emptied in between to keep icon names from
	// appearing under the style prefix.
	names.clear();
	builtin->get_stylebox_list(type, &names);
	list_kind(names, style_overrides, kind_prefix[KIND_STYLE], Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", p_list);
	names.clear();
	builtin->get_font_list(type, &names);
	list_kind(names, font_overrides, kind_prefix[KIND_FONT], Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font", p_list);
	names.clear();
	builtin->get_color_list(type, &names);
	list_kind(names, color_overrides, kind_prefix[KIND_COLOR], Variant::COLOR, PROPERTY_HINT_NONE, "", p_list);
	names.clear();
	builtin->get_constant_list(type, &names);
	// The range is a hint for the editor; add_constant_override does not clamp.
	list_kind(names, constant_overrides, kind_prefix[KIND_CONSTANT], Variant::INT, PROPERTY_HINT_RANGE, "-16384,16384", p_list);
}

// Completion of the item names for the methods that take one first.
void Control::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	CanvasItem::get_argument_options(p_function, p_idx, r_options);
	const Ref<Theme> builtin = Theme::get_default();
	if (p_idx != 0 || builtin.is_null()) {
		return;
	}
	// Ties the methods that share a kind of item to the Theme method listing that kind's names.
	struct Family {
		const char *names[4];
		void (Theme::*list)(const StringName &, List<StringName> *) const;
	};
	static const Family families[] = {
		{ { "add_color_override", "has_color", "has_color_override", "get_color" }, &Theme::get_color_list },
		{ { "add_stylebox_override", "has_stylebox", "has_stylebox_override", "get_stylebox" }, &Theme::get_stylebox_list },
		{ { "add_font_override", "has_font", "has_font_override", "get_font" }, &Theme::get_font_list },
		{ { "add_constant_override", "has_constant", "has_constant_override", "get_constant" }, &Theme::get_constant_list },
	};
	const String function = p_function;
	List<StringName> names;
	for (const Family &f : families) {
		for (const char *n : f.names) {
			// No name appears twice in the table, so at most one family fills the list; for other
			// functions it stays empty and nothing is added.
			if (function == n) {
				(builtin.ptr()->*f.list)(get_class_name(), &names);
			}
		}
	}
	names.sort_custom<StringName::AlphCompare>();
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		// Quoted, so that the completion inserts a string literal.
		r_options->push_back("\"" + String(E->get()) + "\"");
	}
}
