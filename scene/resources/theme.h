#ifndef QV_THEME_H
#define QV_THEME_H

// Theme: the look of the GUI controls as named items grouped by control
// type (icons, style boxes, fonts, shaders, colours, integer constants),
// and the process-wide themes and fallbacks every control lookup ends on:
// the project's theme, the built-in default theme, and the default icon,
// style box and font that a lookup of a missing item returns.
//
// The theme holds its textures, style boxes and fonts (and its own default
// font) by reference and passes their "changed" on as its own: one
// reference-counted connection per stored object, one use per slot that
// holds it. Items are also properties named "Type/kind/name" (kind: icons,
// styles, fonts, colors, constants), which is how resource files carry them.

#include "core/math/color.h"
#include "core/object/resource.h"
#include "core/templates/hash_map.h"
#include "scene/resources/font.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <atomic>

class Theme : public Resource {
	QVCLASS(Theme, Resource);

	// control type -> item name -> value. An inner map appears with the
	// first item of its type and stays (maybe empty) after its last item
	// goes; a resource entry may hold null, which the lookups treat as
	// missing while the name lists and setters still see it.
	template <class T>
	using ItemMap = HashMap<StringName, HashMap<StringName, T>>;
	ItemMap<Ref<Texture>> icon_map;
	ItemMap<Ref<StyleBox>> style_map;
	ItemMap<Ref<Font>> font_map;
	ItemMap<Ref<Shader>> shader_map; // no item operations: only cleared and copied
	ItemMap<Color> color_map;
	ItemMap<int> constant_map;
	Ref<Font> default_theme_font; // this theme's answer for fonts it lacks; may be null

	// Process-wide, null until installed at start-up and again after
	// clean-up; plain references, assigned without notifying anyone.
	static Ref<Theme> default_theme; // the built-in default theme, asked last
	static Ref<Theme> project_default_theme; // the project's own theme
	static Ref<Texture> default_icon; // get_icon's fallback
	static Ref<StyleBox> default_style; // get_stylebox's fallback
	static Ref<Font> default_font; // get_font's last fallback
	// Rises with every change that can alter what a control's theme lookup
	// answers (see note_lookups_changed); 64 bits never wrap.
	static std::atomic<uint64_t> lookup_generation;

	void _watch(Resource *p_item);
	void _unwatch(Resource *p_item);
	template <class T>
	void _set_ref(ItemMap<Ref<T>> &p_map, const StringName &p_name, const StringName &p_type, const Ref<T> &p_value, bool p_always_emit);
	template <class T>
	void _unwatch_all(ItemMap<Ref<T>> &p_map);

	PoolStringArray _get_icon_list(const String &p_type) const;
	PoolStringArray _get_stylebox_list(const String &p_type) const;
	PoolStringArray _get_font_list(const String &p_type) const;
	PoolStringArray _get_color_list(const String &p_type) const;
	PoolStringArray _get_constant_list(const String &p_type) const;
	PoolStringArray _get_stylebox_types() const;
	PoolStringArray _get_type_list(const String &p_unused) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	bool has_icon(const StringName &p_name, const StringName &p_node_type) const;
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_node_type) const;
	void set_icon(const StringName &p_name, const StringName &p_node_type, const Ref<Texture> &p_icon);
	void clear_icon(const StringName &p_name, const StringName &p_node_type);
	void get_icon_list(const StringName &p_node_type, List<StringName> *p_list) const;

	bool has_stylebox(const StringName &p_name, const StringName &p_node_type) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_node_type) const;
	void set_stylebox(const StringName &p_name, const StringName &p_node_type, const Ref<StyleBox> &p_style);
	void clear_stylebox(const StringName &p_name, const StringName &p_node_type);
	void get_stylebox_list(const StringName &p_node_type, List<StringName> *p_list) const;
	void get_stylebox_types(List<StringName> *p_list) const;

	bool has_font(const StringName &p_name, const StringName &p_node_type) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_node_type) const;
	void set_font(const StringName &p_name, const StringName &p_node_type, const Ref<Font> &p_font);
	void clear_font(const StringName &p_name, const StringName &p_node_type);
	void get_font_list(const StringName &p_node_type, List<StringName> *p_list) const;

	bool has_color(const StringName &p_name, const StringName &p_node_type) const;
	Color get_color(const StringName &p_name, const StringName &p_node_type) const;
	void set_color(const StringName &p_name, const StringName &p_node_type, const Color &p_color);
	void clear_color(const StringName &p_name, const StringName &p_node_type);
	void get_color_list(const StringName &p_node_type, List<StringName> *p_list) const;

	bool has_constant(const StringName &p_name, const StringName &p_node_type) const;
	int get_constant(const StringName &p_name, const StringName &p_node_type) const;
	void set_constant(const StringName &p_name, const StringName &p_node_type, int p_constant);
	void clear_constant(const StringName &p_name, const StringName &p_node_type);
	void get_constant_list(const StringName &p_node_type, List<StringName> *p_list) const;

	// Every control type that has an inner map of any kind but shaders,
	// once each, in the order of the interned names' identities.
	void get_type_list(List<StringName> *p_list) const;

	void set_default_theme_font(const Ref<Font> &p_font);
	Ref<Font> get_default_theme_font() const { return default_theme_font; }

	// Empties every map (this theme's own default font stays).
	void clear();
	// Icons, style boxes and fonts are merged in (shared, not duplicated);
	// colours, constants and shaders are replaced. A null theme clears.
	void copy_theme(const Ref<Theme> &p_other);
	void copy_default_theme();

	void _emit_theme_changed();

	QV_RESOURCE_BASE_EXTENSION("theme")

	static const Ref<Theme> &get_default() { return default_theme; }
	static void set_default(const Ref<Theme> &p_theme);
	static const Ref<Theme> &get_project_default() { return project_default_theme; }
	static void set_project_default(const Ref<Theme> &p_theme);
	static const Ref<Texture> &get_default_icon() { return default_icon; }
	static void set_default_icon(const Ref<Texture> &p_icon);
	static const Ref<StyleBox> &get_default_style() { return default_style; }
	static void set_default_style(const Ref<StyleBox> &p_style);
	static const Ref<Font> &get_default_font() { return default_font; }
	static void set_default_font(const Ref<Font> &p_font);

	// Controls keep their lookups' answers while this number stands. Every
	// theme change raises it (items, a theme's default font, the themes and
	// fallbacks above, whether "changed" is emitted or not), and so does
	// every change a lookup reads on the control side: a control's theme,
	// owner, parent or overrides, and the end of a control.
	static uint64_t get_lookup_generation() { return lookup_generation.load(std::memory_order_relaxed); }
	static void note_lookups_changed() { lookup_generation.fetch_add(1, std::memory_order_relaxed); }

	~Theme() override;
};

#endif // QV_THEME_H
