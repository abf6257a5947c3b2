// Control's script interface: the methods, properties (in their groups),
// constants and signals scripts, scene files and animations address.

#include "core/object/class_db.h"
#include "scene/gui/control.h"
#include "scene/resources/shader.h"

// Object arguments arrive as plain objects; the wrong class counts as null.
void Control::_set_drag_forwarding_bind(Object *p_target) {
	// set_drag_forwarding is virtual, so a subclass's override receives the call. A null target is
	// a legal argument: the control keeps its target by id, with 0 standing for none.
	set_drag_forwarding(Object::cast_to<Control>(p_target));
}

void Control::_force_drag_bind(const Variant &p_data, Object *p_preview) {
	// Only the preview needs the cast. The data is a Variant already and goes through as it came,
	// whatever type the script chose.
	force_drag(p_data, Object::cast_to<Control>(p_preview));
}

void Control::_set_drag_preview_bind(Object *p_control) {
	set_drag_preview(Object::cast_to<Control>(p_control));
}

void Control::_add_icon_override_bind(const StringName &p_name, Object *p_icon) {
	// The cast gives a raw pointer, which Ref wraps so that the icon is reference counted from
	// here on. A failed cast makes an empty Ref, which must not end up as an entry, since the
	// override tables hold no null.
	add_icon_override(p_name, Ref<Texture>(Object::cast_to<Texture>(p_icon)));
}

void Control::_add_shader_override_bind(const StringName &p_name, Object *p_shader) {
	add_shader_override(p_name, Ref<Shader>(Object::cast_to<Shader>(p_shader)));
}

void Control::_add_style_override_bind(const StringName &p_name, Object *p_style) {
	// Scripts know this one as add_stylebox_override, while the C++ method behind it is
	// add_style_override; a search for either name alone finds only half of the path.
	add_style_override(p_name, Ref<StyleBox>(Object::cast_to<StyleBox>(p_style)));
}

void Control::_add_font_override_bind(const StringName &p_name, Object *p_font) {
	add_font_override(p_name, Ref<Font>(Object::cast_to<Font>(p_font)));
}

void Control::_set_theme_bind(Object *p_theme) {
	// An empty Ref is a valid theme here: it means that the control has none of its own, and its
	// look then comes from a theme owner further up or from the default themes.
	set_theme(Ref<Theme>(Object::cast_to<Theme>(p_theme)));
}

// Methods are bound first because the properties further down name their setters and getters by
// string. Renaming a bound method therefore means changing its string in the property list as
// well, and the compiler will not point out a mismatch.
void Control::_bind_methods() {
	using C = Control;
	// Serves as the default p_type of the theme lookups bound below, matching the StringName()
	// default in their declarations.
	const StringName none;
	// The leading underscore marks methods meant for the engine rather than for script authors;
	// they are bound so that they can be reached by name.
	ClassDB::bind_method("_size_changed", &C::_size_changed);
	ClassDB::bind_method("_update_minimum_size", &C::_update_minimum_size);
	ClassDB::bind_method("accept_event", &C::accept_event);
	// The pointer is to a virtual method, so a call through the binding still dispatches to the
	// subclass's override. The same goes for the other virtual methods bound here, such as
	// get_tooltip and get_cursor_shape.
	ClassDB::bind_method("get_minimum_size", &C::get_minimum_size);
	ClassDB::bind_method("get_combined_minimum_size", &C::get_combined_minimum_size);
	// Values after the method pointer are defaults for the last parameters. C++ default arguments
	// are not part of a member pointer, so each has to be repeated here and kept equal to the
	// declaration, or scripts and C++ callers would get different behaviour from the same short
	// call.
	ClassDB::bind_method("set_anchors_preset", &C::set_anchors_preset, false);
	ClassDB::bind_method("set_margins_preset", &C::set_margins_preset, PRESET_MODE_MINSIZE, 0);
	ClassDB::bind_method("set_anchors_and_margins_preset", &C::set_anchors_and_margins_preset, PRESET_MODE_MINSIZE, 0);
	// The two-argument form, edge and value, is the shape an indexed property setter needs; the
	// anchor_* properties use it in place of the four-argument set_anchor.
	ClassDB::bind_method("_set_anchor", &C::_set_anchor);
	// The defaults fill p_keep_margin and p_push_opposite_anchor in that order: a script's
	// set_anchor(MARGIN_LEFT, 0.5) runs as set_anchor(MARGIN_LEFT, 0.5, false, true).
	ClassDB::bind_method("set_anchor", &C::set_anchor, false, true);
	ClassDB::bind_method("get_anchor", &C::get_anchor);
	ClassDB::bind_method("set_margin", &C::set_margin);
	// The single default is p_push_opposite_anchor, and it is false here although set_anchor has
	// true for it. A left anchor moved past the right one is thus treated differently by the two
	// methods unless the script passes the flag itself.
	ClassDB::bind_method("set_anchor_and_margin", &C::set_anchor_and_margin, false);
	ClassDB::bind_method("set_begin", &C::set_begin);
	ClassDB::bind_method("set_end", &C::set_end);
	ClassDB::bind_method("set_position", &C::set_position, false);
	// One-argument forms like this one back the rect_* properties. They pass false for
	// p_keep_margins, so an assignment to rect_position acts as set_position(point) does.
	ClassDB::bind_method("_set_position", &C::_set_position);
	ClassDB::bind_method("set_size", &C::set_size, false);
	ClassDB::bind_method("_set_size", &C::_set_size);
	ClassDB::bind_method("set_custom_minimum_size", &C::set_custom_minimum_size);
	ClassDB::bind_method("set_global_position", &C::set_global_position, false);
	ClassDB::bind_method("_set_global_position", &C::_set_global_position);
	// Takes radians, the unit in which the angle is stored; set_rotation_degrees is the one behind
	// the rect_rotation property.
	ClassDB::bind_method("set_rotation", &C::set_rotation);
	ClassDB::bind_method("set_rotation_degrees", &C::set_rotation_degrees);
	ClassDB::bind_method("set_scale", &C::set_scale);
	ClassDB::bind_method("set_pivot_offset", &C::set_pivot_offset);
	ClassDB::bind_method("get_margin", &C::get_margin);
	ClassDB::bind_method("get_begin", &C::get_begin);
	ClassDB::bind_method("get_end", &C::get_end);
	ClassDB::bind_method("get_position", &C::get_position);
	ClassDB::bind_method("get_size", &C::get_size);
	ClassDB::bind_method("get_rotation", &C::get_rotation);
	ClassDB::bind_method("get_rotation_degrees", &C::get_rotation_degrees);
	ClassDB::bind_method("get_scale", &C::get_scale);
	ClassDB::bind_method("get_pivot_offset", &C::get_pivot_offset);
	ClassDB::bind_method("get_custom_minimum_size", &C::get_custom_minimum_size);
	ClassDB::bind_method("get_parent_area_size", &C::get_parent_area_size);
	ClassDB::bind_method("get_global_position", &C::get_global_position);
	ClassDB::bind_method("get_rect", &C::get_rect);
	// Joins the global position to the control's own rect_size, with no scale or rotation applied
	// to the size: a control of 100 by 20 drawn at scale 2 still reports 100 by 20.
	ClassDB::bind_method("get_global_rect", &C::get_global_rect);
	// The default false gives a modal that an outside click or "ui_cancel" can close; true makes
	// it exclusive.
	ClassDB::bind_method("show_modal", &C::show_modal, false);
	ClassDB::bind_method("set_focus_mode", &C::set_focus_mode);
	ClassDB::bind_method("get_focus_mode", &C::get_focus_mode);
	ClassDB::bind_method("has_focus", &C::has_focus);
	ClassDB::bind_method("grab_focus", &C::grab_focus);
	ClassDB::bind_method("release_focus", &C::release_focus);
	// Bound through a wrapper that returns a plain Object, the counterpart of the wrappers that
	// take one. get_parent_control below does the same, and gives null outside the canvas or when
	// the parent is not a Control.
	ClassDB::bind_method("get_focus_owner", &C::_get_focus_owner_bind);
	ClassDB::bind_method("set_h_size_flags", &C::set_h_size_flags);
	ClassDB::bind_method("get_h_size_flags", &C::get_h_size_flags);
	ClassDB::bind_method("set_stretch_ratio", &C::set_stretch_ratio);
	ClassDB::bind_method("get_stretch_ratio", &C::get_stretch_ratio);
	ClassDB::bind_method("set_v_size_flags", &C::set_v_size_flags);
	ClassDB::bind_method("get_v_size_flags", &C::get_v_size_flags);
	ClassDB::bind_method("set_theme", &C::_set_theme_bind);
	ClassDB::bind_method("get_theme", &C::get_theme);
	ClassDB::bind_method("add_icon_override", &C::_add_icon_override_bind);
	ClassDB::bind_method("add_shader_override", &C::_add_shader_override_bind);
	ClassDB::bind_method("add_stylebox_override", &C::_add_style_override_bind);
	ClassDB::bind_method("add_font_override", &C::_add_font_override_bind);
	// Colours and constants are plain values that need no cast, so these two bind the public
	// methods directly, unlike the four resource overrides above.
	ClassDB::bind_method("add_color_override", &C::add_color_override);
	ClassDB::bind_method("add_constant_override", &C::add_constant_override);
	ClassDB::bind_method("get_icon", &C::get_icon, none);
	ClassDB::bind_method("get_stylebox", &C::get_stylebox, none);
	ClassDB::bind_method("get_font", &C::get_font, none);
	ClassDB::bind_method("get_color", &C::get_color, none);
	ClassDB::bind_method("get_constant", &C::get_constant, none);
	// The has_*_override methods look only into this control's own tables and so take no type. The
	// has_* methods further down run the theme lookup, which can also find an item in a theme.
	ClassDB::bind_method("has_icon_override", &C::has_icon_override);
	ClassDB::bind_method("has_shader_override", &C::has_shader_override);
	ClassDB::bind_method("has_stylebox_override", &C::has_stylebox_override);
	ClassDB::bind_method("has_font_override", &C::has_font_override);
	ClassDB::bind_method("has_color_override", &C::has_color_override);
	ClassDB::bind_method("has_constant_override", &C::has_constant_override);
	ClassDB::bind_method("has_icon", &C::has_icon, none);
	ClassDB::bind_method("has_stylebox", &C::has_stylebox, none);
	ClassDB::bind_method("has_font", &C::has_font, none);
	ClassDB::bind_method("has_color", &C::has_color, none);
	ClassDB::bind_method("has_constant", &C::has_constant, none);
	ClassDB::bind_method("get_parent_control", &C::_get_parent_control_bind);
	ClassDB::bind_method("set_h_grow_direction", &C::set_h_grow_direction);
	ClassDB::bind_method("get_h_grow_direction", &C::get_h_grow_direction);
	ClassDB::bind_method("set_v_grow_direction", &C::set_v_grow_direction);
	ClassDB::bind_method("get_v_grow_direction", &C::get_v_grow_direction);
	ClassDB::bind_method("set_tooltip", &C::set_tooltip);
	ClassDB::bind_method("get_tooltip", &C::get_tooltip, Point2());
	// Returns the stored hint text, whereas get_tooltip is virtual and may answer by position. The
	// hint_tooltip property reads this one, so that a text computed by an override is not shown or
	// saved as the property's value.
	ClassDB::bind_method("_get_tooltip", &C::_get_tooltip);
	ClassDB::bind_method("set_default_cursor_shape", &C::set_default_cursor_shape);
	ClassDB::bind_method("get_default_cursor_shape", &C::get_default_cursor_shape);
	// Virtual and asked for a point, while get_default_cursor_shape returns the stored setting
	// that the property edits.
	ClassDB::bind_method("get_cursor_shape", &C::get_cursor_shape, Point2());
	ClassDB::bind_method("set_focus_neighbour", &C::set_focus_neighbour);
	ClassDB::bind_method("get_focus_neighbour", &C::get_focus_neighbour);
	ClassDB::bind_method("set_focus_next", &C::set_focus_next);
	ClassDB::bind_method("get_focus_next", &C::get_focus_next);
	ClassDB::bind_method("set_focus_previous", &C::set_focus_previous);
	ClassDB::bind_method("get_focus_previous", &C::get_focus_previous);
	ClassDB::bind_method("force_drag", &C::_force_drag_bind);
	ClassDB::bind_method("set_mouse_filter", &C::set_mouse_filter);
	ClassDB::bind_method("get_mouse_filter", &C::get_mouse_filter);
	ClassDB::bind_method("set_clip_contents", &C::set_clip_contents);
	ClassDB::bind_method("is_clipping_contents", &C::is_clipping_contents);
	ClassDB::bind_method("grab_click_focus", &C::grab_click_focus);
	ClassDB::bind_method("set_drag_forwarding", &C::_set_drag_forwarding_bind);
	ClassDB::bind_method("set_drag_preview", &C::_set_drag_preview_bind);
	ClassDB::bind_method("warp_mouse", &C::warp_mouse);
	// This is the request to re-evaluate the minimum size; the signal of the same name, declared
	// at the end, is the announcement. Calling the method does nothing while the adjustment is
	// blocked.
	ClassDB::bind_method("minimum_size_changed", &C::minimum_size_changed);
	ClassDB::bind_method("_theme_changed", &C::_theme_changed);
	ClassDB::bind_method("_override_changed", &C::_override_changed);

	// The 0 to 1 span covers the parent's area, and the last two words let the editor go beyond
	// it. An anchor of 1.25 in a parent 800 wide lies at 1000, outside the parent, and is allowed.
	const char *const anchor_range = "0,1,0.001,or_lesser,or_greater";
	const char *const margin_range = "-4096,4096";
	// A group takes in the properties registered after it whose names carry its prefix, so the
	// order of registration decides where the editor shows them.
	ADD_GROUP("Anchor", "anchor_");
	// The last argument is handed to the shared setter and getter as their first one, so a single
	// pair of methods serves all four edges. The index must match the edge in the property's name,
	// or the property would edit another side.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_left", PROPERTY_HINT_RANGE, anchor_range), "_set_anchor", "get_anchor", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_top", PROPERTY_HINT_RANGE, anchor_range), "_set_anchor", "get_anchor", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_right", PROPERTY_HINT_RANGE, anchor_range), "_set_anchor", "get_anchor", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_bottom", PROPERTY_HINT_RANGE, anchor_range), "_set_anchor", "get_anchor", MARGIN_BOTTOM);
	ADD_GROUP("Margin", "margin_");
	// Offsets count from the anchor, positive to the right and down. With a parent 800 wide,
	// anchor_right at 1 and margin_right at -10 put the right edge at 790.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_left", PROPERTY_HINT_RANGE, margin_range), "set_margin", "get_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_top", PROPERTY_HINT_RANGE, margin_range), "set_margin", "get_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_right", PROPERTY_HINT_RANGE, margin_range), "set_margin", "get_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_bottom", PROPERTY_HINT_RANGE, margin_range), "set_margin", "get_margin", MARGIN_BOTTOM);
	ADD_GROUP("Grow Direction", "grow_");
	// Labels map to values by position: Begin is 0, End 1 and Both 2. They must follow the order
	// of GrowDirection, as the other enum hints must follow theirs.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_horizontal", PROPERTY_HINT_ENUM, "Begin,End,Both"), "set_h_grow_direction", "get_h_grow_direction");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_vertical", PROPERTY_HINT_ENUM, "Begin,End,Both"), "set_v_grow_direction", "get_v_grow_direction");
	ADD_GROUP("Rect", "rect_");
	// Position and size are for the editor only and are not saved, because the saved anchors and
	// margins already determine them. The global position has no usage flags at all, which leaves
	// it to scripts.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_global_position", PROPERTY_HINT_NONE, "", 0), "_set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_min_size"), "set_custom_minimum_size", "get_custom_minimum_size");
	// Scenes hold this angle in degrees, though the field behind it is in radians.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rect_rotation", PROPERTY_HINT_RANGE, "-360,360,0.1,or_lesser,or_greater"), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_pivot_offset"), "set_pivot_offset", "get_pivot_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rect_clip_content"), "set_clip_contents", "is_clipping_contents");
	ADD_GROUP("Hint", "hint_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "hint_tooltip", PROPERTY_HINT_MULTILINE_TEXT), "set_tooltip", "_get_tooltip");
	ADD_GROUP("Focus", "focus_");
	// The type hint guides the editor's node picker and does not check the path. The path is
	// resolved relative to this control only when focus moves.
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_left", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_top", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_right", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_bottom", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_next", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_next", "get_focus_next");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_previous", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_previous", "get_focus_previous");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");
	ADD_GROUP("Mouse", "mouse_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_filter", PROPERTY_HINT_ENUM, "Stop,Pass,Ignore"), "set_mouse_filter", "get_mouse_filter");
	// Seventeen labels stand for CURSOR_ARROW (0) to CURSOR_HELP (16). A new shape needs its label
	// at the same position here and a BIND_CONSTANT line below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_default_cursor_shape", PROPERTY_HINT_ENUM, "Arrow,Ibeam,Pointing hand,Cross,Wait,Busy,Drag,Can drop,Forbidden,Vertical resize,Horizontal resize,Secondary diagonal resize,Main diagonal resize,Move,Vertical split,Horizontal split,Help"), "set_default_cursor_shape", "get_default_cursor_shape");
	ADD_GROUP("Size Flags", "size_flags_");
	// Each label is one bit, from the lowest up: 1, 2, 4 and 8. A value of 3 shows Fill and Expand
	// ticked, which is SIZE_EXPAND_FILL.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_horizontal", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_h_size_flags", "get_h_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_vertical", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_v_size_flags", "get_v_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size_flags_stretch_ratio", PROPERTY_HINT_RANGE, "0,20,0.01,or_greater"), "set_stretch_ratio", "get_stretch_ratio");
	ADD_GROUP("Theme", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "theme", PROPERTY_HINT_RESOURCE_TYPE, "Theme"), "set_theme", "get_theme");
	ADD_GROUP("", "");

	BIND_CONSTANT(FOCUS_NONE);
	BIND_CONSTANT(FOCUS_CLICK);
	BIND_CONSTANT(FOCUS_ALL);
	// The notification numbers are fixed explicitly in the enum, 40 to 48, and scripts compare
	// against them.
	BIND_CONSTANT(NOTIFICATION_RESIZED);
	BIND_CONSTANT(NOTIFICATION_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_FOCUS_ENTER);
	BIND_CONSTANT(NOTIFICATION_FOCUS_EXIT);
	BIND_CONSTANT(NOTIFICATION_THEME_CHANGED);
	BIND_CONSTANT(NOTIFICATION_MODAL_CLOSE);
	BIND_CONSTANT(NOTIFICATION_SCROLL_BEGIN);
	BIND_CONSTANT(NOTIFICATION_SCROLL_END);
	BIND_CONSTANT(CURSOR_ARROW);
	BIND_CONSTANT(CURSOR_IBEAM);
	BIND_CONSTANT(CURSOR_POINTING_HAND);
	BIND_CONSTANT(CURSOR_CROSS);
	BIND_CONSTANT(CURSOR_WAIT);
	BIND_CONSTANT(CURSOR_BUSY);
	BIND_CONSTANT(CURSOR_DRAG);
	BIND_CONSTANT(CURSOR_CAN_DROP);
	BIND_CONSTANT(CURSOR_FORBIDDEN);
	BIND_CONSTANT(CURSOR_VSIZE);
	BIND_CONSTANT(CURSOR_HSIZE);
	BIND_CONSTANT(CURSOR_BDIAGSIZE);
	BIND_CONSTANT(CURSOR_FDIAGSIZE);
	BIND_CONSTANT(CURSOR_MOVE);
	BIND_CONSTANT(CURSOR_VSPLIT);
	BIND_CONSTANT(CURSOR_HSPLIT);
	// CURSOR_MAX is left out on purpose of the list: it is the count of shapes, not a shape that
	// can be set.
	BIND_CONSTANT(CURSOR_HELP);
	BIND_CONSTANT(PRESET_TOP_LEFT);
	BIND_CONSTANT(PRESET_TOP_RIGHT);
	BIND_CONSTANT(PRESET_BOTTOM_LEFT);
	BIND_CONSTANT(PRESET_BOTTOM_RIGHT);
	BIND_CONSTANT(PRESET_CENTER_LEFT);
	BIND_CONSTANT(PRESET_CENTER_TOP);
	BIND_CONSTANT(PRESET_CENTER_RIGHT);
	BIND_CONSTANT(PRESET_CENTER_BOTTOM);
	BIND_CONSTANT(PRESET_CENTER);
	BIND_CONSTANT(PRESET_LEFT_WIDE);
	BIND_CONSTANT(PRESET_TOP_WIDE);
	BIND_CONSTANT(PRESET_RIGHT_WIDE);
	BIND_CONSTANT(PRESET_BOTTOM_WIDE);
	BIND_CONSTANT(PRESET_VCENTER_WIDE);
	BIND_CONSTANT(PRESET_HCENTER_WIDE);
	BIND_CONSTANT(PRESET_WIDE);
	BIND_CONSTANT(PRESET_MODE_MINSIZE);
	BIND_CONSTANT(PRESET_MODE_KEEP_WIDTH);
	BIND_CONSTANT(PRESET_MODE_KEEP_HEIGHT);
	BIND_CONSTANT(PRESET_MODE_KEEP_SIZE);
	// These are bits to be combined, unlike the presets and modes above, of which one is chosen at
	// a time.
	BIND_CONSTANT(SIZE_FILL);
	BIND_CONSTANT(SIZE_EXPAND);
	BIND_CONSTANT(SIZE_EXPAND_FILL);
	BIND_CONSTANT(SIZE_SHRINK_CENTER);
	BIND_CONSTANT(SIZE_SHRINK_END);
	BIND_CONSTANT(MOUSE_FILTER_STOP);
	BIND_CONSTANT(MOUSE_FILTER_PASS);
	BIND_CONSTANT(MOUSE_FILTER_IGNORE);
	BIND_CONSTANT(GROW_DIRECTION_BEGIN);
	BIND_CONSTANT(GROW_DIRECTION_END);
	BIND_CONSTANT(GROW_DIRECTION_BOTH);
	BIND_CONSTANT(ANCHOR_BEGIN);
	BIND_CONSTANT(ANCHOR_END);

	// Scripts and scene files connect to signals by these names, so renaming one breaks existing
	// connections.
	ADD_SIGNAL(MethodInfo("resized"));
	// The event travels as an object; the hint tells tools that its class is InputEvent.
	ADD_SIGNAL(MethodInfo("gui_input", PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
	ADD_SIGNAL(MethodInfo("focus_entered"));
	ADD_SIGNAL(MethodInfo("focus_exited"));
	ADD_SIGNAL(MethodInfo("size_flags_changed"));
	ADD_SIGNAL(MethodInfo("minimum_size_changed"));
	ADD_SIGNAL(MethodInfo("modal_closed"));
}
