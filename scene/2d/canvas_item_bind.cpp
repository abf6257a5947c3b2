// What CanvasItem shows scripts, the scene loader and the property system.

#include "scene/2d/canvas_item.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/world_2d.h"
#include "scene/resources/font.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// Registers the methods, properties, signals and constants of CanvasItem with ClassDB under string
// names, which is how scripts and the property system reach them. Methods come first, with the
// drawing commands split off into a second function, because the properties after them name their
// setters and getters by string and those strings have to match bound methods. Nothing here holds
// state or runs per item. A renamed method therefore still compiles with its old string, and
// script code and stored property names depend on the strings staying as they are.
void CanvasItem::_bind_methods() {
	ClassDB::bind_method("_toplevel_raise_self", &CanvasItem::_toplevel_raise_self);
	// Bound although it is private: the redraw can be queued as a call by name, and such a call
	// finds the method only through this string. The string and any code that queues it have to
	// change together.
	ClassDB::bind_method("_update_callback", &CanvasItem::_update_callback);
	ClassDB::bind_method("get_canvas_item", &CanvasItem::get_canvas_item);
	ClassDB::bind_method("set_visible", &CanvasItem::set_visible);
	ClassDB::bind_method("is_visible", &CanvasItem::is_visible);
	ClassDB::bind_method("is_visible_in_tree", &CanvasItem::is_visible_in_tree);
	ClassDB::bind_method("show", &CanvasItem::show);
	ClassDB::bind_method("hide", &CanvasItem::hide);
	ClassDB::bind_method("update", &CanvasItem::update);
	ClassDB::bind_method("set_as_toplevel", &CanvasItem::set_as_toplevel);
	ClassDB::bind_method("is_set_as_toplevel", &CanvasItem::is_set_as_toplevel);
	ClassDB::bind_method("set_light_mask", &CanvasItem::set_light_mask);
	ClassDB::bind_method("get_light_mask", &CanvasItem::get_light_mask);
	ClassDB::bind_method("set_modulate", &CanvasItem::set_modulate);
	ClassDB::bind_method("get_modulate", &CanvasItem::get_modulate);
	ClassDB::bind_method("set_self_modulate", &CanvasItem::set_self_modulate);
	ClassDB::bind_method("get_self_modulate", &CanvasItem::get_self_modulate);
	ClassDB::bind_method("set_draw_behind_parent", &CanvasItem::set_draw_behind_parent);
	ClassDB::bind_method("is_draw_behind_parent_enabled", &CanvasItem::is_draw_behind_parent_enabled);
	ClassDB::bind_method("_set_on_top", &CanvasItem::_set_on_top);
	ClassDB::bind_method("_is_on_top", &CanvasItem::_is_on_top);
	_bind_draw_methods();
	// Pure virtual in this class. The bound member pointer dispatches virtually, so a script call
	// lands in the override of the object's real class, and a subclass need not bind the name
	// again for that.
	ClassDB::bind_method("get_transform", &CanvasItem::get_transform);
	ClassDB::bind_method("get_global_transform", &CanvasItem::get_global_transform);
	ClassDB::bind_method("get_global_transform_with_canvas", &CanvasItem::get_global_transform_with_canvas);
	ClassDB::bind_method("get_viewport_transform", &CanvasItem::get_viewport_transform);
	ClassDB::bind_method("get_viewport_rect", &CanvasItem::get_viewport_rect);
	ClassDB::bind_method("get_canvas_transform", &CanvasItem::get_canvas_transform);
	ClassDB::bind_method("get_local_mouse_position", &CanvasItem::get_local_mouse_position);
	ClassDB::bind_method("get_global_mouse_position", &CanvasItem::get_global_mouse_position);
	ClassDB::bind_method("get_canvas", &CanvasItem::get_canvas);
	ClassDB::bind_method("get_world_2d", &CanvasItem::get_world_2d);
	ClassDB::bind_method("set_material", &CanvasItem::set_material);
	ClassDB::bind_method("get_material", &CanvasItem::get_material);
	ClassDB::bind_method("set_use_parent_material", &CanvasItem::set_use_parent_material);
	ClassDB::bind_method("get_use_parent_material", &CanvasItem::get_use_parent_material);
	ClassDB::bind_method("set_notify_local_transform", &CanvasItem::set_notify_local_transform);
	ClassDB::bind_method("is_local_transform_notification_enabled", &CanvasItem::is_local_transform_notification_enabled);
	ClassDB::bind_method("set_notify_transform", &CanvasItem::set_notify_transform);
	ClassDB::bind_method("is_transform_notification_enabled", &CanvasItem::is_transform_notification_enabled);
	ClassDB::bind_method("force_update_transform", &CanvasItem::force_update_transform);
	ClassDB::bind_method("make_canvas_position_local", &CanvasItem::make_canvas_position_local);
	// The public name leads to the private forwarding form, so scripts call make_input_local and
	// never see the underscore name.
	ClassDB::bind_method("make_input_local", &CanvasItem::_make_input_local_bind);

	// A group takes in the properties registered after it until the next ADD_GROUP, so the order
	// of these lines decides where a property is listed.
	ADD_GROUP("Visibility", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "self_modulate"), "set_self_modulate", "get_self_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_behind_parent"), "set_draw_behind_parent", "is_draw_behind_parent_enabled");
	// The inverse view of show_behind_parent, with no state of its own: setting show_on_top to
	// true calls set_draw_behind_parent(false). Its usage flags are 0, so it is neither saved nor
	// listed in the inspector, and the one flag is not stored twice under opposite names.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_on_top", PROPERTY_HINT_NONE, "", 0), "_set_on_top", "_is_on_top");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_light_mask", "get_light_mask");
	ADD_GROUP("Material", "");
	// The hint string is a comma-separated list of class names that narrows what the editor
	// offers. It does not restrict the setter, which takes any Material.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,CanvasItemMaterial"), "set_material", "get_material");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_parent_material"), "set_use_parent_material", "get_use_parent_material");

	ADD_SIGNAL(MethodInfo("draw"));
	ADD_SIGNAL(MethodInfo("visibility_changed"));
	// Shares its name with the hide method bound above. Signals and methods are registered
	// separately, so emitting this one does not call the method.
	ADD_SIGNAL(MethodInfo("hide"));
	ADD_SIGNAL(MethodInfo("item_rect_changed"));

	// Scripts see these as plain integers. The blend modes have no explicit values and count from
	// 0 in declaration order, MIX being 0 and DISABLED 5, so a mode inserted in the middle would
	// shift the numbers after it.
	BIND_CONSTANT(BLEND_MODE_MIX);
	BIND_CONSTANT(BLEND_MODE_ADD);
	BIND_CONSTANT(BLEND_MODE_SUB);
	BIND_CONSTANT(BLEND_MODE_MUL);
	BIND_CONSTANT(BLEND_MODE_PREMULT_ALPHA);
	BIND_CONSTANT(BLEND_MODE_DISABLED);
	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_DRAW);
	BIND_CONSTANT(NOTIFICATION_VISIBILITY_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_CANVAS);
	BIND_CONSTANT(NOTIFICATION_EXIT_CANVAS);
}

// Called from _bind_methods. C++ default arguments do not travel through a member pointer, so the
// defaults are given again here and have to be kept in step with the header by hand. They fill the
// last parameters: draw_line has five, and 1.0 and false stand for its width and antialiasing.
void CanvasItem::_bind_draw_methods() {
	const Color white(1, 1, 1, 1);
	const Variant none; // a null texture
	ClassDB::bind_method("draw_line", &CanvasItem::draw_line, 1.0, false);
	// Commands that take arrays are bound to their underscore forms, which accept the pooled
	// arrays scripts hold; the public forms take Vector.
	ClassDB::bind_method("draw_polyline", &CanvasItem::_draw_polyline, 1.0, false);
	ClassDB::bind_method("draw_polyline_colors", &CanvasItem::_draw_polyline_colors, 1.0, false);
	ClassDB::bind_method("draw_arc", &CanvasItem::draw_arc, 1.0, false);
	ClassDB::bind_method("draw_multiline", &CanvasItem::_draw_multiline, 1.0, false);
	ClassDB::bind_method("draw_multiline_colors", &CanvasItem::_draw_multiline_colors, 1.0, false);
	ClassDB::bind_method("draw_rect", &CanvasItem::draw_rect, true, 1.0, false);
	ClassDB::bind_method("draw_circle", &CanvasItem::draw_circle);
	ClassDB::bind_method("draw_texture", &CanvasItem::draw_texture, white, none);
	// Three defaults for six parameters cover modulate, transpose and the normal map. Scripts must
	// therefore pass p_tile, which C++ callers may leave out.
	ClassDB::bind_method("draw_texture_rect", &CanvasItem::draw_texture_rect, white, false, none);
	ClassDB::bind_method("draw_texture_rect_region", &CanvasItem::draw_texture_rect_region, white, false, none, true);
	ClassDB::bind_method("draw_style_box", &CanvasItem::draw_style_box);
	ClassDB::bind_method("draw_string", &CanvasItem::draw_string, white, -1);
	// The one default is the modulate colour, so scripts have to pass p_next and give an empty
	// string when no character follows.
	ClassDB::bind_method("draw_char", &CanvasItem::draw_char, white);
	// The defaults are texture, width and normal map, in that order. The UV array has none here,
	// while the two polygon commands below default it to an empty array.
	ClassDB::bind_method("draw_primitive", &CanvasItem::_draw_primitive, none, 1.0, none);
	ClassDB::bind_method("draw_polygon", &CanvasItem::_draw_polygon, PoolVector<Vector2>(), none, none, false);
	ClassDB::bind_method("draw_colored_polygon", &CanvasItem::_draw_colored_polygon, PoolVector<Vector2>(), none, none, false);
	ClassDB::bind_method("draw_mesh", &CanvasItem::draw_mesh, none, Transform2D(), white);
	ClassDB::bind_method("draw_multimesh", &CanvasItem::draw_multimesh, none);
	ClassDB::bind_method("draw_set_transform", &CanvasItem::draw_set_transform);
	ClassDB::bind_method("draw_set_transform_matrix", &CanvasItem::draw_set_transform_matrix);
}

Ref<InputEvent> CanvasItem::_make_input_local_bind(const Ref<InputEvent> &p_event) const {
	return make_input_local(p_event);
}
