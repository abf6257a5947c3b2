/*
 * Ties a scene node to a rendering-server viewport that lives exactly as long as the node. Setters
 * store a value in a field and pass it on to the server; those that return early on an unchanged
 * value rely on the field matching what the server holds. Entering the tree attaches the canvas
 * and the 3D scenario and activates the server viewport, and leaving it undoes this. Size and
 * override changes meet in _update_stretch_transform, whose result is multiplied with the global
 * canvas transform before it is sent. Internal idle passes drive the GUI half, physics passes the
 * picking.
 */
#include "scene/main/viewport.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"
#include "servers/redoru_rezize.h"

ViewportGui *(*Viewport::gui_factory)(Viewport *p_viewport) = nullptr;

// The server viewport is created before anything that needs its RID: the texture lookup and the
// shadow atlas setters below. From here on, settings can be forwarded without the node being in a
// tree.
Viewport::Viewport() {
	world_2d = Ref<World2D>(memnew(World2D));
	viewport = _rs()->viewport_create();
	texture_rid = _rs()->viewport_get_texture(viewport);
	default_texture.instance();
	default_texture->_bind_default(this);
	canvas_layers.insert(nullptr);
	// Filled with an impossible value first, so that each setter below
	// reaches the server: a new viewport's atlas matches the fields.
	for (int i = 0; i < 4; i++) {
		shadow_atlas_quadrant_subdiv[i] = SHADOW_ATLAS_QUADRANT_SUBDIV_MAX;
	}
	set_shadow_atlas_quadrant_subdiv(0, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(1, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(2, SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	set_shadow_atlas_quadrant_subdiv(3, SHADOW_ATLAS_QUADRANT_SUBDIV_64);
	// The instance id keeps the three group names apart from those of other viewports, so a call
	// to a group reaches this viewport's nodes alone. Id 1234 gives "_vp_input1234".
	const String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
	// Read once: a later change of the project setting does not reach a viewport that already
	// exists.
	tooltip_delay = GLOBAL_DEF("gui/timers/tooltip_delay_sec", 0.5);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/timers/tooltip_delay_sec", PropertyInfo(Variant::REAL, "gui/timers/tooltip_delay_sec", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
}

Viewport::~Viewport() {
	// The textures outlive nothing of ours: each forgets this viewport
	// before its rendering-server viewport goes.
	for (Set<ViewportTexture *>::Element *E = viewport_textures.front(); E; E = E->next()) {
		E->get()->_unbind_by_viewport();
	}
	// The set holds plain pointers and owns none of them. The reference in default_texture is
	// released only after this body has run, when the members are destroyed.
	viewport_textures.clear();
	_rs()->free(viewport);
	if (gui) {
		memdelete(gui);
	}
}

RID Viewport::get_canvas() const {
	return world_2d->get_canvas();
}

RID Viewport::_own_canvas() const {
	return world_2d->get_canvas();
}

void Viewport::_set_scenario() {
	// A tree without any 3D world above gets no scenario rather than a
	// lookup through a null world.
	const Ref<World> w = find_world();
	_rs()->viewport_set_scenario(viewport, w.is_valid() ? w->get_scenario() : RID());
}

// The parent link comes first because the 3D world that _set_scenario looks up may be the parent
// viewport's. Activation comes last, once scenario and canvas are attached. The tree's root has no
// parent node, so its parent stays null and no server link is made.
void Viewport::_enter_tree() {
	parent = get_parent() ? get_parent()->get_viewport() : nullptr;
	if (parent) {
		_rs()->viewport_set_parent_viewport(viewport, parent->get_viewport_rid());
	}
	// Kept in a field so that _exit_tree detaches the very canvas that was attached here.
	current_canvas = find_world_2d()->get_canvas();
	_set_scenario();
	_rs()->viewport_attach_canvas(viewport, current_canvas);
	// The visible area starts empty; update_worlds publishes the real one later.
	find_world_2d()->_register_viewport(this, Rect2());
	add_to_group(SceneStringNames::get_singleton()->_viewports);
	_rs()->viewport_set_active(viewport, true);
}

// Takes back what _enter_tree attached but keeps the server viewport, merely inactive, so the node
// can enter a tree again with its settings intact.
void Viewport::_exit_tree() {
	if (gui) {
		gui->exit_tree();
	}
	world_2d->_remove_viewport(this);
	_rs()->viewport_set_scenario(viewport, RID());
	_rs()->viewport_remove_canvas(viewport, current_canvas);
	remove_from_group(SceneStringNames::get_singleton()->_viewports);
	_rs()->viewport_set_active(viewport, false);
}

// The candidate that comes first in tree order.
static Node *_first_in_tree_order(const Set<Node *> &p_set) {
	// The set is ordered by address, which says nothing about tree position, so every entry is
	// compared. An empty set gives null, which is why _ready tests for emptiness before using the
	// result.
	Node *first = nullptr;
	for (Set<Node *>::Element *E = p_set.front(); E; E = E->next()) {
		if (!first || first->is_greater_than(E->get())) {
			first = E->get();
		}
	}
	return first;
}

void Viewport::_ready() {
	// A listener or camera that is already current is left alone; otherwise the registered one
	// highest in the tree takes over.
	if (!listeners.empty() && !listener) {
		_listener_side(_first_in_tree_order(listeners))->make_current();
	}
	if (!cameras.empty() && !camera) {
		_camera_side(_first_in_tree_order(cameras))->make_current();
	}
	// These switches bring the two internal notifications. Without them neither the tooltip
	// countdown nor the queued pick events would advance.
	set_process_internal(true);
	set_physics_process_internal(true);
}

void Viewport::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_ENTER_TREE:
			_enter_tree();
			break;
		case NOTIFICATION_READY:
			_ready();
			break;
		case NOTIFICATION_EXIT_TREE:
			_exit_tree();
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			if (gui) {
				gui->process(get_process_delta_time());
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_process_picking();
			break;
		// After either notice there may be no further motion to show that the pointer has left, so
		// hovered objects get their mouse-exit now.
		case NOTIFICATION_WM_MOUSE_EXIT:
		case NOTIFICATION_WM_FOCUS_OUT:
			_drop_physics_mouseover();
			if (gui) {
				gui->drop_mouse_focus_if_held();
			}
			break;
		default:
			break;
	}
}

String Viewport::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	if (size.x == 0 || size.y == 0) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		// The viewport's own text is empty: only the separator shows.
	}
	return warning;
}

void Viewport::_validate_property(PropertyInfo &p_property) const {
	if (_rs()->is_low_end() && p_property.name == "hdr") {
		// Stored, not shown: bit 20 marks an entry the editor keeps to itself.
		p_property.usage = PROPERTY_USAGE_NOEDITOR | (1u << 20);
	}
}

// Forwarded as given: the server refuses a kind it does not count.
int Viewport::get_render_info(RenderInfo p_info) {
	return _rs()->viewport_get_render_info(viewport, RedoruRezize::ViewportRenderInfo(p_info));
}

Ref<ViewportTexture> Viewport::get_texture() const {
	return default_texture;
}

// ---- Size and transforms -----------------------------------------------------

void Viewport::set_size(const Size2 &p_size) {
	// Sizes are compared after flooring: going from 640.2 to 640.9 changes nothing, so it neither
	// resizes the render target nor emits size_changed.
	const Size2 s(Math::floor(p_size.x), Math::floor(p_size.y));
	if (s == size) {
		return;
	}
	size = s;
	// Only the server misses a size set while held; the field, the stretch transform and the
	// signal carry on as usual.
	if (!server_size_held) {
		_rs()->viewport_set_size(viewport, int(size.x), int(size.y));
	}
	// Recomputed before the signal, so handlers already see a transform that fits the new size.
	_update_stretch_transform();
	emit_signal(SceneStringNames::get_singleton()->size_changed, nullptr, 0);
}

// Only the step from held to released sends a size. After several set_size calls under the hold,
// the server gets the last one alone.
void Viewport::hold_server_size(bool p_hold) {
	if (server_size_held && !p_hold) {
		_rs()->viewport_set_size(viewport, int(size.x), int(size.y));
	}
	server_size_held = p_hold;
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	if (size_override == p_enable && p_size == size_override_size) {
		return;
	}
	size_override = p_enable;
	// The default argument (-1, -1) fails both tests and keeps the stored size, so the override
	// can be switched without repeating it. A zero size passes and is stored.
	if (p_size.x >= 0 || p_size.y >= 0) {
		size_override_size = p_size;
	}
	size_override_margin = p_margin;
	_update_stretch_transform();
	emit_signal(SceneStringNames::get_singleton()->size_changed, nullptr, 0);
}

void Viewport::set_size_override_stretch(bool p_enable) {
	if (p_enable == size_override_stretch) {
		return;
	}
	size_override_stretch = p_enable;
	// No size_changed here: get_visible_rect depends on the override itself and not on this
	// switch.
	_update_stretch_transform();
}

// An overridden area of zero width or height (with its margins) has no
// scale in that axis that maps it onto the real size: that axis is shown
// unscaled and unmoved rather than with an infinite or undefined transform;
// the other axis keeps its scale.
void Viewport::_update_stretch_transform() {
	stretch_transform = Transform2D();
	if (size_override_stretch && size_override) {
		// The margin counts on both sides. With a real size of 1000x600, an override of 480x300
		// and a margin of (10, 0), the area is 500x300, the scale (2, 2) and the origin (20, 0):
		// contents span x 20 to 980, leaving 20 pixels free at each side.
		const Size2 area = size_override_size + size_override_margin * 2;
		Size2 scale(1, 1);
		Vector2 origin;
		if (area.x != 0) {
			scale.x = size.x / area.x;
			origin.x = size_override_margin.x * scale.x;
		}
		if (area.y != 0) {
			scale.y = size.y / area.y;
			origin.y = size_override_margin.y * scale.y;
		}
		stretch_transform.scale(scale);
		// The origin is already in real pixels, so it is written directly, after the scaling.
		stretch_transform.elements[2] = origin;
	}
	// The global canvas transform applies first and the stretch second.
	// set_global_canvas_transform and get_final_transform use the same product; the three must
	// stay alike.
	_rs()->viewport_set_global_canvas_transform(viewport, stretch_transform * global_canvas_transform);
}

// An override wins over the real size, and a size of 0x0 falls back to the window's. A real size
// of 1920x1080 overridden by 960x540 gives 960x540 at the origin.
Rect2 Viewport::get_visible_rect() const {
	Size2 s = size;
	if (s == Size2()) {
		s = OS::get_singleton()->get_window_size();
	}
	if (size_override) {
		s = size_override_size;
	}
	return Rect2(Point2(), s);
}

void Viewport::set_canvas_transform(const Transform2D &p_transform) {
	canvas_transform = p_transform;
	// While the override is on, the transform is only stored; enable_canvas_transform_override
	// sends it when the override is switched off.
	if (!override_canvas_transform) {
		_rs()->viewport_set_canvas_transform(viewport, find_world_2d()->get_canvas(), canvas_transform);
	}
}

void Viewport::set_global_canvas_transform(const Transform2D &p_transform) {
	global_canvas_transform = p_transform;
	_rs()->viewport_set_global_canvas_transform(viewport, stretch_transform * global_canvas_transform);
}

void Viewport::set_canvas_transform_override(const Transform2D &p_transform) {
	if (canvas_transform_override == p_transform) {
		return;
	}
	canvas_transform_override = p_transform;
	if (override_canvas_transform) {
		_rs()->viewport_set_canvas_transform(viewport, find_world_2d()->get_canvas(), canvas_transform_override);
	}
}

void Viewport::enable_canvas_transform_override(bool p_enable) {
	if (override_canvas_transform == p_enable) {
		return;
	}
	override_canvas_transform = p_enable;
	// Both transforms are kept in their own fields, so switching back and forth loses neither.
	_rs()->viewport_set_canvas_transform(viewport, find_world_2d()->get_canvas(), p_enable ? canvas_transform_override : canvas_transform);
}

void Viewport::set_attach_to_screen_rect(const Rect2 &p_rect) {
	_rs()->viewport_attach_to_screen(viewport, p_rect, 0);
	to_screen_rect = p_rect;
}

void Viewport::_update_canvas_items(Node *p_node) {
	// The starting viewport is exempt from the nested-viewport test, which would otherwise end the
	// walk at once.
	if (p_node != this) {
		if (Object::cast_to<Viewport>(p_node)) {
			return; // a nested viewport redraws its own items
		}
		// Canvas items live in an area above this one; they are reached by
		// their registered redraw method, called as the engine's own: a
		// script function named "update" on the item must not take the
		// redraw's place.
		MethodBind *const redraw = ClassDB::get_method("CanvasItem", "update");
		if (redraw && p_node->is_class("CanvasItem")) {
			Variant::CallError err;
			redraw->call(p_node, nullptr, 0, err);
		}
	}
	// Children are visited below nodes of any class, since canvas items may sit under plain nodes.
	const int count = p_node->get_child_count();
	for (int i = 0; i < count; i++) {
		_update_canvas_items(p_node->get_child(i));
	}
}

// ---- Rendering settings ---------------------------------------------------------

void Viewport::set_transparent_background(bool p_enable) {
	// Sent even when unchanged, unlike in the setters that compare with their field first.
	transparent_bg = p_enable;
	_rs()->viewport_set_transparent_background(viewport, p_enable);
}

void Viewport::set_vflip(bool p_enable) {
	vflip = p_enable;
	_rs()->viewport_set_vflip(viewport, p_enable);
}

void Viewport::set_use_arvr(bool p_use_arvr) {
	arvr = p_use_arvr;
	_rs()->viewport_set_use_arvr(viewport, p_use_arvr);
}

void Viewport::set_disable_3d(bool p_disable) {
	disable_3d = p_disable;
	_rs()->viewport_set_disable_3d(viewport, p_disable);
}

void Viewport::set_keep_3d_linear(bool p_keep) {
	keep_3d_linear = p_keep;
	_rs()->viewport_set_keep_3d_linear(viewport, p_keep);
}

void Viewport::set_use_render_direct_to_screen(bool p_enable) {
	if (render_direct_to_screen == p_enable) {
		return;
	}
	render_direct_to_screen = p_enable;
	_rs()->viewport_set_render_direct_to_screen(viewport, p_enable);
}

void Viewport::set_use_fxaa(bool p_fxaa) {
	use_fxaa = p_fxaa;
	_rs()->viewport_set_use_fxaa(viewport, p_fxaa);
}

void Viewport::set_hdr(bool p_hdr) {
	if (hdr == p_hdr) {
		return;
	}
	hdr = p_hdr;
	_rs()->viewport_set_hdr(viewport, p_hdr);
}

void Viewport::set_msaa(MSAA p_msaa) {
	// Values 0 to 6 pass; others raise an error and leave both field and server untouched.
	ERR_FAIL_INDEX(p_msaa, 7);
	if (msaa == p_msaa) {
		return;
	}
	msaa = p_msaa;
	_rs()->viewport_set_msaa(viewport, RedoruRezize::ViewportMSAA(p_msaa));
}

// The setters below store and forward any number unchecked, one outside
// the enumeration too, and get_render_info forwards any: the rendering
// server's viewport enumerations are based on int, so every number converts.
void Viewport::set_usage(Usage p_usage) {
	usage = p_usage;
	_rs()->viewport_set_usage(viewport, RedoruRezize::ViewportUsage(p_usage));
}

void Viewport::set_update_mode(UpdateMode p_mode) {
	update_mode = p_mode;
	_rs()->viewport_set_update_mode(viewport, RedoruRezize::ViewportUpdateMode(p_mode));
}

void Viewport::set_clear_mode(ClearMode p_mode) {
	clear_mode = p_mode;
	_rs()->viewport_set_clear_mode(viewport, RedoruRezize::ViewportClearMode(p_mode));
}

void Viewport::set_debug_draw(DebugDraw p_debug_draw) {
	debug_draw = p_debug_draw;
	_rs()->viewport_set_debug_draw(viewport, RedoruRezize::ViewportDebugDraw(p_debug_draw));
}

void Viewport::set_shadow_atlas_size(int p_size) {
	// The field starts at 0 and construction sends no atlas size, so setting 0 on a new viewport
	// sends nothing.
	if (shadow_atlas_size == p_size) {
		return;
	}
	shadow_atlas_size = p_size;
	_rs()->viewport_set_shadow_atlas_size(viewport, p_size);
}

void Viewport::set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv) {
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdiv, SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	if (shadow_atlas_quadrant_subdiv[p_quadrant] == p_subdiv) {
		return;
	}
	shadow_atlas_quadrant_subdiv[p_quadrant] = p_subdiv;
	// Indexed by the enumeration, so the entries must keep its order:
	// SHADOW_ATLAS_QUADRANT_SUBDIV_16 has the value 3 and sends 16, the disabled entry sends 0.
	static const int subdiv[SHADOW_ATLAS_QUADRANT_SUBDIV_MAX] = { 0, 1, 4, 16, 64, 256, 1024 };
	_rs()->viewport_set_shadow_atlas_quadrant_subdivision(viewport, p_quadrant, subdiv[p_subdiv]);
}

Viewport::ShadowAtlasQuadrantSubdiv Viewport::get_shadow_atlas_quadrant_subdiv(int p_quadrant) const {
	// A quadrant outside 0 to 3 raises an error and reads as disabled, the same value a quadrant
	// that is really disabled returns.
	ERR_FAIL_INDEX_V(p_quadrant, 4, SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	return shadow_atlas_quadrant_subdiv[p_quadrant];
}
