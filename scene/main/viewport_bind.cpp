// Viewport's script interface: everything scripts, saved scenes, signal
// connections, deferred and group calls reach by name. Several entries are
// callbacks other code calls by name (_vp_input, update_worlds,
// _gui_remove_focus, _post_gui_grab_click_focus, the two change handlers).

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"

// Registers the viewport's methods, then its properties, signals and constants with ClassDB. The
// order counts: a property names its setter and getter as strings, which are looked up among the
// methods already bound. The macro makes a method's C++ identifier its script name as well, so
// renaming a method also changes the name that scripts, connections and deferred calls must use.
// Enum properties hold plain integers, and the constants bound at the end give scripts names for
// such numbers.
#define QV_BIND(m_name) ClassDB::bind_method(#m_name, &Viewport::m_name)

void Viewport::_bind_methods() {
	QV_BIND(set_use_arvr);
	QV_BIND(use_arvr);
	QV_BIND(set_size);
	QV_BIND(get_size);
	QV_BIND(set_world_2d);
	QV_BIND(get_world_2d);
	QV_BIND(find_world_2d);
	QV_BIND(set_world);
	QV_BIND(get_world);
	QV_BIND(find_world);
	QV_BIND(set_canvas_transform);
	QV_BIND(get_canvas_transform);
	QV_BIND(set_global_canvas_transform);
	QV_BIND(get_global_canvas_transform);
	QV_BIND(get_final_transform);
	QV_BIND(get_visible_rect);
	QV_BIND(set_transparent_background);
	QV_BIND(has_transparent_background);
	// Takes an event in window coordinates, converts it with _make_input_local and passes the copy
	// to input. It does nothing while input is disabled or the screen rectangle is all zero.
	QV_BIND(_vp_input);
	QV_BIND(_vp_input_text);
	QV_BIND(_vp_unhandled_input);
	// Written out because the macro has no place for default arguments. The two values stand for
	// the last two parameters when a script leaves them off.
	ClassDB::bind_method("set_size_override", &Viewport::set_size_override, Size2(-1, -1), Vector2());
	QV_BIND(get_size_override);
	QV_BIND(is_size_override_enabled);
	QV_BIND(set_size_override_stretch);
	QV_BIND(is_size_override_stretch_enabled);
	QV_BIND(set_vflip);
	QV_BIND(get_vflip);
	QV_BIND(set_clear_mode);
	QV_BIND(get_clear_mode);
	QV_BIND(set_update_mode);
	QV_BIND(get_update_mode);
	QV_BIND(set_msaa);
	QV_BIND(get_msaa);
	QV_BIND(set_use_fxaa);
	QV_BIND(get_use_fxaa);
	QV_BIND(set_hdr);
	QV_BIND(get_hdr);
	QV_BIND(set_usage);
	QV_BIND(get_usage);
	QV_BIND(set_debug_draw);
	QV_BIND(get_debug_draw);
	QV_BIND(get_render_info);
	QV_BIND(get_texture);
	QV_BIND(set_physics_object_picking);
	QV_BIND(get_physics_object_picking);
	QV_BIND(get_viewport_rid);
	// Expects an event already in viewport coordinates. Unlike _vp_input it tests neither the
	// disabled flag nor the screen rectangle, but it fails outside the tree.
	QV_BIND(input);
	QV_BIND(unhandled_input);
	QV_BIND(update_worlds);
	QV_BIND(set_use_own_world);
	QV_BIND(is_using_own_world);
	QV_BIND(get_camera);
	QV_BIND(set_as_audio_listener);
	QV_BIND(is_audio_listener);
	QV_BIND(set_as_audio_listener_2d);
	QV_BIND(is_audio_listener_2d);
	QV_BIND(set_attach_to_screen_rect);
	QV_BIND(set_use_render_direct_to_screen);
	QV_BIND(is_using_render_direct_to_screen);
	QV_BIND(get_mouse_position);
	QV_BIND(warp_mouse);
	QV_BIND(gui_has_modal_stack);
	QV_BIND(gui_get_drag_data);
	QV_BIND(gui_is_dragging);
	QV_BIND(get_modal_stack_top);
	QV_BIND(set_disable_input);
	QV_BIND(is_input_disabled);
	QV_BIND(set_disable_3d);
	QV_BIND(is_3d_disabled);
	QV_BIND(set_keep_3d_linear);
	QV_BIND(get_keep_3d_linear);
	QV_BIND(_gui_show_tooltip);
	QV_BIND(_gui_remove_focus);
	QV_BIND(_post_gui_grab_click_focus);
	QV_BIND(set_shadow_atlas_size);
	QV_BIND(get_shadow_atlas_size);
	QV_BIND(set_snap_controls_to_pixels);
	QV_BIND(is_snap_controls_to_pixels_enabled);
	QV_BIND(set_shadow_atlas_quadrant_subdiv);
	QV_BIND(get_shadow_atlas_quadrant_subdiv);
	// Does more than set a flag: it first ends the physics hover, so hovered objects get their
	// mouse-exit during this call, and one of those handlers may free the viewport.
	QV_BIND(set_input_as_handled);
	QV_BIND(is_input_handled);
	QV_BIND(set_handle_input_locally);
	QV_BIND(is_handling_input_locally);
	QV_BIND(_subwindow_visibility_changed);
	QV_BIND(_own_world_changed);

	// The accessor names are strings, so the compiler does not notice a misspelled one.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "arvr"), "set_use_arvr", "use_arvr");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "size_override_stretch"), "set_size_override_stretch", "is_size_override_stretch_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "own_world"), "set_use_own_world", "is_using_own_world");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "world", PROPERTY_HINT_RESOURCE_TYPE, "World"), "set_world", "get_world");
	// The final 0 is the usage: scripts can read and set the property, but it is neither saved
	// with the scene nor shown in the inspector. The world property above keeps the default usage
	// and has both.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "world_2d", PROPERTY_HINT_RESOURCE_TYPE, "World2D", 0), "set_world_2d", "get_world_2d");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "transparent_bg"), "set_transparent_background", "has_transparent_background");
	// When on, the handled flag is the viewport's own, which input clears at the start of each
	// event. When off, the tree's flag is read and set instead, which requires being inside the
	// tree.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "handle_input_locally"), "set_handle_input_locally", "is_handling_input_locally");
	// The empty prefix leaves the property names below as they are; the group runs until the next
	// ADD_GROUP.
	ADD_GROUP("Rendering", "");
	// An enum hint without explicit numbers counts from 0, so choosing "4x" stores 2. Reordering
	// the entries would change what the inspector stores for the same label.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x,AndroidVR 2x,AndroidVR 4x"), "set_msaa", "get_msaa");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fxaa"), "set_use_fxaa", "get_use_fxaa");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hdr"), "set_hdr", "get_hdr");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_3d"), "set_disable_3d", "is_3d_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "keep_3d_linear"), "set_keep_3d_linear", "get_keep_3d_linear");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "usage", PROPERTY_HINT_ENUM, "2D,2D No-Sampling,3D,3D No-Effects"), "set_usage", "get_usage");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_direct_to_screen"), "set_use_render_direct_to_screen", "is_using_render_direct_to_screen");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "debug_draw", PROPERTY_HINT_ENUM, "Disabled,Unshaded,Overdraw,Wireframe"), "set_debug_draw", "get_debug_draw");
	// The inspector strips this prefix from the labels, while scripts and saved scenes use the
	// full name, such as render_target_v_flip.
	ADD_GROUP("Render Target", "render_target_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_target_v_flip"), "set_vflip", "get_vflip");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_clear_mode", PROPERTY_HINT_ENUM, "Always,Never,Next Frame"), "set_clear_mode", "get_clear_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_update_mode", PROPERTY_HINT_ENUM, "Disabled,Once,When Visible,Always"), "set_update_mode", "get_update_mode");
	ADD_GROUP("Audio Listener", "audio_listener_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_2d"), "set_as_audio_listener_2d", "is_audio_listener_2d");
	// The 3D pair has no suffix, unlike the 2D pair above. Both take a bool, so swapped names
	// would still compile.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_3d"), "set_as_audio_listener", "is_audio_listener");
	ADD_GROUP("Physics", "physics_");
	// While this is off no events are queued for picking, and turning it off discards those
	// already waiting.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "physics_object_picking"), "set_physics_object_picking", "get_physics_object_picking");
	ADD_GROUP("GUI", "gui_");
	// Reaches beyond the GUI: it also stops the "_input" and unhandled passes started by _vp_input
	// and _vp_unhandled_input. Text from _vp_input_text still arrives.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_disable_input"), "set_disable_input", "is_input_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_snap_controls_to_pixels"), "set_snap_controls_to_pixels", "is_snap_controls_to_pixels_enabled");
	ADD_GROUP("Shadow Atlas", "shadow_atlas_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_atlas_size"), "set_shadow_atlas_size", "get_shadow_atlas_size");
	static const char *const quadrant_hint = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";
	for (int i = 0; i < 4; i++) {
		// The four properties share one setter and getter, which receive i as their first
		// argument: setting shadow_atlas_quad_2 to "16 Shadows" calls the setter with 2 and 3.
		// Saved scenes store these generated names.
		ADD_PROPERTYI(PropertyInfo(Variant::INT, "shadow_atlas_quad_" + itos(i), PROPERTY_HINT_ENUM, quadrant_hint), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", i);
	}
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_canvas_transform", "get_canvas_transform");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_global_canvas_transform", "get_global_canvas_transform");

	ADD_SIGNAL(MethodInfo("size_changed"));
	ADD_SIGNAL(MethodInfo("gui_focus_changed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Control")));

	// The constants in this list and the entries of the matching enum hints must agree in number,
	// since a property stores only the integer.
	BIND_CONSTANT(UPDATE_DISABLED);
	BIND_CONSTANT(UPDATE_ONCE);
	BIND_CONSTANT(UPDATE_WHEN_VISIBLE);
	BIND_CONSTANT(UPDATE_ALWAYS);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_64);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1024);
	// A count, not a setting: the quadrant hint has no entry for it.
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	BIND_CONSTANT(RENDER_INFO_OBJECTS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_VERTICES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_MATERIAL_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_SHADER_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_SURFACE_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_2D_ITEMS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_2D_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_MAX);
	BIND_CONSTANT(DEBUG_DRAW_DISABLED);
	BIND_CONSTANT(DEBUG_DRAW_UNSHADED);
	BIND_CONSTANT(DEBUG_DRAW_OVERDRAW);
	BIND_CONSTANT(DEBUG_DRAW_WIREFRAME);
	BIND_CONSTANT(MSAA_DISABLED);
	BIND_CONSTANT(MSAA_2X);
	BIND_CONSTANT(MSAA_4X);
	BIND_CONSTANT(MSAA_8X);
	BIND_CONSTANT(MSAA_16X);
	BIND_CONSTANT(USAGE_2D);
	BIND_CONSTANT(USAGE_2D_NO_SAMPLING);
	BIND_CONSTANT(USAGE_3D);
	BIND_CONSTANT(USAGE_3D_NO_EFFECTS);
	BIND_CONSTANT(CLEAR_MODE_ALWAYS);
	BIND_CONSTANT(CLEAR_MODE_NEVER);
	BIND_CONSTANT(CLEAR_MODE_ONLY_NEXT_FRAME);
}

#undef QV_BIND
