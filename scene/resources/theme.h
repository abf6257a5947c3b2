#ifndef QV_THEME_H
#define QV_THEME_H

// Theme: the look of the GUI controls as named items grouped by control
// type (style boxes, fonts, colours, integer constants), and the
// process-wide themes and fallbacks every control lookup ends on: the
// project's theme, the built-in default theme, the default font and the
// fallback style box.
//
// STAND-IN until themes are built: only the item kinds the tooltip, the
// start-up's theme step and the controls' lookups use; no shaders, no copying or clearing
// of whole themes, no type lists; an item's own "changed" is not passed on
// (storing and removing items still emit the theme's "changed").
// Items are stored and read through the properties "Type/kind/name"
// (kind: styles, fonts, colors, constants), so text resources carry them.

#include "core/math/color.h"
#include "core/object/resource.h"
#include "core/templates/hash_map.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

class Theme : public Resource {
	QVCLASS(Theme, Resource);

	// control type -> item name -> value; an inner table stays (maybe
	// empty) once made; a resource entry may hold null, which counts as
	// absent for the lookups.
	template <class T>
	using ItemMap = HashMap<StringName, HashMap<StringName, T>>;
	ItemMap<Ref<Texture>> icon_map;
	ItemMap<Ref<StyleBox>> style_map;
	ItemMap<Ref<Font>> font_map;
	ItemMap<Color> color_map;
	ItemMap<int> constant_map;
	Ref<Font> default_theme_font; // this theme's answer for fonts it lacks; may be null

	// Process-wide, null until installed (start-up) and after clean-up.
	static Ref<Theme> default_theme; // the built-in default theme
	static Ref<Theme> project_default_theme; // the project's custom theme
	static Ref<Font> default_font; // get_font's last fallback
	static Ref<StyleBox> default_style; // get_stylebox's fallback
	static Ref<Texture> default_icon; // get_icon's fallback

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	bool has_icon(const StringName &p_name, const StringName &p_type) const;
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type) const;
	void set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon);

	bool has_stylebox(const StringName &p_name, const StringName &p_type) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type) const;
	void set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style);
	void clear_stylebox(const StringName &p_name, const StringName &p_type);

	bool has_font(const StringName &p_name, const StringName &p_type) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type) const;
	void set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font);
	void clear_font(const StringName &p_name, const StringName &p_type);

	bool has_color(const StringName &p_name, const StringName &p_type) const;
	Color get_color(const StringName &p_name, const StringName &p_type) const;
	void set_color(const StringName &p_name, const StringName &p_type, const Color &p_color);
	void clear_color(const StringName &p_name, const StringName &p_type);

	bool has_constant(const StringName &p_name, const StringName &p_type) const;
	int get_constant(const StringName &p_name, const StringName &p_type) const;
	void set_constant(const StringName &p_name, const StringName &p_type, int p_constant);
	void clear_constant(const StringName &p_name, const StringName &p_type);

	// The item names held for exactly p_type, in table order (nothing for
	// an absent type).
	void get_icon_list(const StringName &p_type, List<StringName> *r_list) const;
	void get_stylebox_list(const StringName &p_type, List<StringName> *r_list) const;
	void get_font_list(const StringName &p_type, List<StringName> *r_list) const;
	void get_color_list(const StringName &p_type, List<StringName> *r_list) const;
	void get_constant_list(const StringName &p_type, List<StringName> *r_list) const;

	void set_default_theme_font(const Ref<Font> &p_font);
	Ref<Font> get_default_theme_font() const { return default_theme_font; }

	static Ref<Theme> get_default() { return default_theme; }
	static void set_default(const Ref<Theme> &p_theme) { default_theme = p_theme; }
	static Ref<Theme> get_project_default() { return project_default_theme; }
	static void set_project_default(const Ref<Theme> &p_theme) { project_default_theme = p_theme; }
	static Ref<Font> get_default_font() { return default_font; }
	static void set_default_font(const Ref<Font> &p_font) { default_font = p_font; }
	static void set_default_style(const Ref<StyleBox> &p_style) { default_style = p_style; }
	static Ref<Texture> get_default_icon() { return default_icon; }
	static void set_default_icon(const Ref<Texture> &p_icon) { default_icon = p_icon; }
};

#endif // QV_THEME_H
