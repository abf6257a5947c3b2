/*
 * Turns the node's global position into the canvas transform of a viewport. Notifications and
 * setters lead to _update_scroll, which asks get_camera_transform for the view, hands it to the
 * active viewport and tells the viewport's group. The computation moves camera_position after the
 * target, lets smoothed_position follow, clamps the view to the limits and inverts it. Both
 * positions persist between calls, so each computation is also a step of the motion. The groups,
 * named after viewport and canvas ids, let the cameras of one viewport agree on which is current.
 */
#include "scene/2d/camera_2d.h"

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <algorithm>
#include <cmath>

Camera2D::Camera2D() {
	// The TRANSFORM_CHANGED case in _notification depends on this request.
	set_notify_transform(true);
}

// custom_viewport is a raw pointer that may outlive its object, so its stored id is looked up
// instead of following the pointer. With no custom viewport set the answer is false.
bool Camera2D::_custom_viewport_freed() const {
	return custom_viewport && !ObjectDB::get_instance(custom_viewport_id);
}

// The drag-centre placement by offset_h/offset_v; the zoom takes no part.
// Evaluated in double precision so the result matches what dragging yields.
Vector2 Camera2D::_offset_placement(const Vector2 &p_target, const Vector2 &p_screen) const {
	// A positive offset uses the left or top margin, a negative one the right or bottom. With
	// target x 100, screen width 800, left margin 0.2 and offset_h 0.5 the result is 100 + 400 *
	// 0.2 * 0.5 = 140. At zoom 1, offsets of 1 and -1 land on the two ends of the drag range in
	// get_camera_transform.
	const double mh = offset_h < 0 ? drag_margin[MARGIN_RIGHT] : drag_margin[MARGIN_LEFT];
	const double mv = offset_v < 0 ? drag_margin[MARGIN_BOTTOM] : drag_margin[MARGIN_TOP];
	return Vector2(float(double(p_target.x) + double(p_screen.x) * 0.5 * mh * offset_h),
			float(double(p_target.y) + double(p_screen.y) * 0.5 * mv * offset_v));
}

// Not a plain getter: it moves camera_position and smoothed_position, uses up first_update and the
// offset flags, and sets camera_screen_center. An extra call within a frame advances the smoothing
// once more. Without a tree, a live custom viewport or an active viewport it returns the identity
// and changes nothing.
Transform2D Camera2D::get_camera_transform() {
	if (!get_tree()) {
		return Transform2D();
	}
	// Has to come before active_viewport is used, which may be the same pointer as the custom
	// viewport.
	ERR_FAIL_COND_V(custom_viewport && !ObjectDB::get_instance(custom_viewport_id), Transform2D());
	if (!active_viewport) {
		return Transform2D();
	}
	const Size2 screen = active_viewport->get_visible_rect().size;
	const Transform2D global = get_global_transform();
	const Vector2 target = global.get_origin();
	const bool drag_center = anchor_mode == ANCHOR_MODE_DRAG_CENTER;
	Vector2 follow;

	// The first computation starts right on the target, without drag margins or smoothing, so the
	// view does not glide in from an old position. The final limit clamp still applies.
	if (first_update) {
		camera_position = smoothed_position = follow = target;
		first_update = false;
	} else {
		if (drag_center) {
			const Vector2 placed = _offset_placement(target, screen);
			// Dragging keeps the camera within a range around the target and moves it only when
			// the target leaves that range. With screen width 800, zoom 1 and both margins 0.2 the
			// range is 80 to each side: a camera at 100 stays there for a target at 150 (70 to
			// 230) and moves to 120 for a target at 200 (120 to 280).
			if (drag_margin_h_enabled && !offset_h_changed) {
				const double half = double(screen.x) * 0.5 * zoom.x;
				camera_position.x = float(std::min<double>(camera_position.x, target.x + half * drag_margin[MARGIN_LEFT]));
				camera_position.x = float(std::max<double>(camera_position.x, target.x - half * drag_margin[MARGIN_RIGHT]));
			} else {
				// Used when dragging is off, or once after set_h_offset. Clearing the flag lets
				// dragging resume on the next call, starting from the placed position.
				camera_position.x = placed.x;
				offset_h_changed = false;
			}
			if (drag_margin_v_enabled && !offset_v_changed) {
				const double half = double(screen.y) * 0.5 * zoom.y;
				camera_position.y = float(std::min<double>(camera_position.y, target.y + half * drag_margin[MARGIN_TOP]));
				camera_position.y = float(std::max<double>(camera_position.y, target.y - half * drag_margin[MARGIN_BOTTOM]));
			} else {
				camera_position.y = placed.y;
				offset_v_changed = false;
			}
		} else if (anchor_mode == ANCHOR_MODE_FIXED_TOP_LEFT) {
			camera_position = target;
		}

		if (limit_smoothed) {
			// Pull the followed position inside the limits so smoothing eases
			// into them; both corrections of an axis add up when the screen
			// is larger than the limit range.
			const Vector2 pos = camera_position - (drag_center ? screen * 0.5 * zoom : Vector2());
			const Vector2 size = screen * zoom;
			// With a left limit of 0, a screen width of 800 at zoom 1 and a centred camera at x
			// 300, the left edge is at -100, so the camera moves to 400. The tests use the edges
			// measured before any correction. The result is stored in camera_position, so later
			// dragging starts from there.
			if (pos.x < limit[MARGIN_LEFT]) {
				camera_position.x -= pos.x - limit[MARGIN_LEFT];
			}
			if (pos.x + size.x > limit[MARGIN_RIGHT]) {
				camera_position.x -= pos.x + size.x - limit[MARGIN_RIGHT];
			}
			if (pos.y + size.y > limit[MARGIN_BOTTOM]) {
				camera_position.y -= pos.y + size.y - limit[MARGIN_BOTTOM];
			}
			if (pos.y < limit[MARGIN_TOP]) {
				camera_position.y -= pos.y - limit[MARGIN_TOP];
			}
		}

		if (smoothing_enabled) {
			// Not clamped: a factor above 1 overshoots.
			const float delta = process_mode == CAMERA2D_PROCESS_PHYSICS ? get_physics_process_delta_time() : get_process_delta_time();
			// Covers the fraction speed * delta of the remaining gap. With speed 5 and a delta of
			// 0.02 that is a tenth: towards 100 the position goes from 0 to 10, then 19. The delta
			// has to belong to the callback chosen by process_mode.
			smoothed_position = (camera_position - smoothed_position) * (smoothing_speed * delta) + smoothed_position;
		} else {
			// Kept equal even when smoothing is off, so that turning it on later starts from the
			// current view.
			smoothed_position = camera_position;
		}
		follow = smoothed_position;
	}

	Vector2 screen_offset = drag_center ? screen * 0.5 * zoom : Vector2();
	const float angle = std::atan2(global.elements[0].y, global.elements[0].x);
	// Turns the vector from the view's corner to its centre by the node's angle, keeping its
	// length. An offset of (400, 300) turned by 90 degrees becomes (-300, 400). For the fixed
	// top-left anchor the vector is zero and stays zero.
	if (rotating) {
		const float theta = std::atan2(screen_offset.y, screen_offset.x);
		const float length = screen_offset.length();
		screen_offset = Vector2(std::cos(theta + angle) * length, std::sin(theta + angle) * length);
	}

	// The limits clamp the unrotated rectangle: the right limit wins over the
	// left, the top over the bottom.
	const Vector2 size = screen * zoom;
	Vector2 corner = follow - screen_offset;
	// Only the corner is clamped; the stored positions may remain outside the limits. Limits 0 to
	// 1000 with a view 1200 wide give x = 1000 - 1200 = -200, whereas the same numbers vertically
	// end at y = 0, because there the top is applied last.
	corner.x = std::max<float>(limit[MARGIN_LEFT], corner.x);
	if (corner.x + size.x > limit[MARGIN_RIGHT]) {
		corner.x = limit[MARGIN_RIGHT] - size.x;
	}
	if (corner.y + size.y > limit[MARGIN_BOTTOM]) {
		corner.y = limit[MARGIN_BOTTOM] - size.y;
	}
	corner.y = std::max<float>(limit[MARGIN_TOP], corner.y);
	// Added after the clamp and the smoothing, so the offset acts at once and can carry the view
	// beyond the limits.
	corner += offset;
	camera_screen_center = corner + size * 0.5;

	// The view maps screen to world; its inverse is what the canvas needs. With zoom 2 and the
	// corner at x 100, world x 300 lands at screen x (300 - 100) / 2 = 100, so a larger zoom shows
	// more of the world.
	Transform2D view;
	if (rotating) {
		view.set_rotation(angle);
	}
	view.scale_basis(zoom);
	view.set_origin(corner);
	return view.affine_inverse();
}

// Does nothing unless this camera is current, in the tree and has a viewport, so setters may call
// it at any time.
void Camera2D::_update_scroll() {
	if (!is_inside_tree() || !active_viewport || !current) {
		return;
	}
	ERR_FAIL_COND(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));
	const Transform2D xform = get_camera_transform();
	active_viewport->set_canvas_transform(xform);
	// Half the screen without zoom, unlike the offset of the same name in get_camera_transform.
	const Vector2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? active_viewport->get_visible_rect().size * 0.5 : Vector2();
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, viewport_group, "_camera_moved", xform, screen_offset);
}

// A setter's scroll shows the new setting at once without advancing smoothing.
void Camera2D::_update_scroll_keeping_smoothing() {
	// Only smoothed_position is put back; what the scroll did to camera_position and the offset
	// flags remains.
	const Vector2 kept = smoothed_position;
	_update_scroll();
	smoothed_position = kept;
}

// active_viewport and canvas_rid must be set first, as the names are made from their ids. The
// names are kept in fields because _leave_groups needs the same ones again.
void Camera2D::_build_groups() {
	const RID viewport_rid = active_viewport ? active_viewport->get_viewport_rid() : RID();
	viewport_group = "__cameras_" + itos(viewport_rid.get_id());
	canvas_group = "__cameras_c" + itos(canvas_rid.get_id());
	add_to_group(viewport_group);
	add_to_group(canvas_group);
}

void Camera2D::_leave_groups() {
	remove_from_group(viewport_group);
	remove_from_group(canvas_group);
}

// Turns one callback on and the other off; any mode other than idle counts as physics.
void Camera2D::_pair_process_mode() {
	const bool idle = process_mode == CAMERA2D_PROCESS_IDLE;
	set_process_internal(idle);
	set_physics_process_internal(!idle);
}

void Camera2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// A custom viewport freed while the camera was outside the tree is passed over in
			// favour of the enclosing one.
			active_viewport = custom_viewport && ObjectDB::get_instance(custom_viewport_id) ? custom_viewport : get_viewport();
			canvas_rid = get_canvas();
			_build_groups();
			_pair_process_mode();
			_update_scroll();
			// Set after the scroll, which has just used the flag up: the next computation starts
			// on the target again instead of smoothing from the position at entry.
			first_update = true;
		} break;
		case NOTIFICATION_INTERNAL_PROCESS:
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_update_scroll();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// While a process callback runs, it does the scrolling, and reacting to moves as well
			// would advance the smoothing twice. In idle mode a smoothing speed of 0 set through
			// set_follow_smoothing stops the callback, and moves then scroll directly.
			if (!is_processing_internal() && !is_physics_processing_internal()) {
				_update_scroll();
			}
			break;
		case NOTIFICATION_EXIT_TREE: {
			// Gives the viewport its untransformed canvas back, but only if this camera was
			// controlling it and the viewport pointer is still alive.
			if (current && active_viewport && !_custom_viewport_freed()) {
				active_viewport->set_canvas_transform(Transform2D());
			}
			_leave_groups();
			active_viewport = nullptr;
		} break;
	}
}

// Outside the tree there is no group to tell, so the flag is only noted and takes effect in the
// scroll on entry. Inside, each camera of the group compares itself with the one passed, which
// sets this one and clears the rest. That has to be done before the scroll, which returns early
// for a camera that is not current.
void Camera2D::make_current() {
	if (!is_inside_tree()) {
		current = true;
	} else {
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, viewport_group, "_make_current", this);
	}
	_update_scroll();
}

// Null matches no camera, so the whole group ends up without a current one. The viewport keeps its
// last canvas transform.
void Camera2D::clear_current() {
	current = false;
	if (is_inside_tree()) {
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, viewport_group, "_make_current", (Object *)nullptr);
	}
}

void Camera2D::_make_current(Object *p_which) {
	current = p_which == this;
}

// Setting false clears only this camera's flag, without the group call clear_current makes.
void Camera2D::_set_current(bool p_current) {
	if (p_current) {
		make_current();
	}
	current = p_current;
	update();
}

// A speed above 0 also switches smoothing on; zero or less leaves both settings as they are.
void Camera2D::_set_old_smoothing(float p_speed) {
	if (p_speed > 0) {
		smoothing_enabled = true;
		set_follow_smoothing(p_speed);
	}
}

void Camera2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	_update_scroll_keeping_smoothing();
}

void Camera2D::set_zoom(const Vector2 &p_zoom) {
	zoom = p_zoom;
	_update_scroll_keeping_smoothing();
}

void Camera2D::set_rotating(bool p_rotating) {
	rotating = p_rotating;
	_update_scroll_keeping_smoothing();
}

// The flag must be set before the scroll: with dragging on, the camera would otherwise only be
// held in the drag range and the new offset would not show. If the scroll returns early, the flag
// waits for a later computation.
void Camera2D::set_h_offset(float p_offset) {
	offset_h_changed = true;
	offset_h = p_offset;
	_update_scroll_keeping_smoothing();
}

void Camera2D::set_v_offset(float p_offset) {
	offset_v_changed = true;
	offset_v = p_offset;
	_update_scroll_keeping_smoothing();
}

// Scrolls without restoring smoothed_position, so with smoothing on this counts as a step.
void Camera2D::set_anchor_mode(AnchorMode p_mode) {
	anchor_mode = p_mode;
	_update_scroll();
}

void Camera2D::set_limit_smoothing_enabled(bool p_enabled) {
	limit_smoothed = p_enabled;
	_update_scroll();
}

// Does not scroll; the new limit shows with the next one. A margin outside 0 to 3 is rejected and
// changes nothing.
void Camera2D::set_limit(Margin p_margin, int p_limit) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	limit[p_margin] = p_limit;
	update();
}

int Camera2D::get_limit(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return limit[p_margin];
}

void Camera2D::set_drag_margin(Margin p_margin, float p_margin_size) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	drag_margin[p_margin] = p_margin_size;
	update();
}

float Camera2D::get_drag_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return drag_margin[p_margin];
}

void Camera2D::set_screen_drawing_enabled(bool p_enabled) {
	editor_draw_screen = p_enabled;
	update();
}

void Camera2D::set_limit_drawing_enabled(bool p_enabled) {
	editor_draw_limits = p_enabled;
	update();
}

void Camera2D::set_margin_drawing_enabled(bool p_enabled) {
	editor_draw_drag_margin = p_enabled;
	update();
}

void Camera2D::set_follow_smoothing(float p_speed) {
	smoothing_speed = p_speed;
	set_process_internal(smoothing_speed > 0);
}

void Camera2D::set_process_mode(Camera2DProcessMode p_mode) {
	if (process_mode == p_mode) {
		return;
	}
	process_mode = p_mode;
	_pair_process_mode();
}

// Null is refused. A node that is not a Viewport clears the custom viewport, and the camera
// returns to the enclosing one. The old groups have to be left before _build_groups overwrites
// their names. Outside the tree the choice is only stored and is applied on entry.
void Camera2D::set_custom_viewport(Node *p_viewport) {
	ERR_FAIL_NULL(p_viewport);
	if (is_inside_tree()) {
		_leave_groups();
	}
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = custom_viewport ? custom_viewport->get_instance_id() : 0;
	if (is_inside_tree()) {
		active_viewport = custom_viewport ? custom_viewport : get_viewport();
		_build_groups();
	}
}

Node *Camera2D::get_custom_viewport() const {
	return _custom_viewport_freed() ? nullptr : custom_viewport;
}

// Closes the gap to camera_position at once; the scroll may then move camera_position and smooth
// from there.
void Camera2D::reset_smoothing() {
	smoothed_position = camera_position;
	_update_scroll();
}

// Places the camera by the anchor mode, ignoring where dragging had left it. smoothed_position is
// not touched, so with smoothing on the view still eases towards the new place.
void Camera2D::align() {
	ERR_FAIL_COND(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));
	if (!active_viewport) {
		return;
	}
	const Vector2 target = get_global_transform().get_origin();
	if (anchor_mode == ANCHOR_MODE_DRAG_CENTER) {
		camera_position = _offset_placement(target, active_viewport->get_visible_rect().size);
	} else if (anchor_mode == ANCHOR_MODE_FIXED_TOP_LEFT) {
		camera_position = target;
	}
	_update_scroll();
}

void Camera2D::_bind_methods() {
	ClassDB::bind_method("set_offset", &Camera2D::set_offset);
	ClassDB::bind_method("get_offset", &Camera2D::get_offset);
	ClassDB::bind_method("set_anchor_mode", &Camera2D::set_anchor_mode);
	ClassDB::bind_method("get_anchor_mode", &Camera2D::get_anchor_mode);
	ClassDB::bind_method("set_rotating", &Camera2D::set_rotating);
	ClassDB::bind_method("is_rotating", &Camera2D::is_rotating);
	ClassDB::bind_method("make_current", &Camera2D::make_current);
	ClassDB::bind_method("clear_current", &Camera2D::clear_current);
	// Bound because call_group_flags reaches it by this name.
	ClassDB::bind_method("_make_current", &Camera2D::_make_current);
	ClassDB::bind_method("_update_scroll", &Camera2D::_update_scroll);
	ClassDB::bind_method("set_process_mode", &Camera2D::set_process_mode);
	ClassDB::bind_method("get_process_mode", &Camera2D::get_process_mode);
	ClassDB::bind_method("_set_current", &Camera2D::_set_current);
	ClassDB::bind_method("is_current", &Camera2D::is_current);
	ClassDB::bind_method("set_limit", &Camera2D::set_limit);
	ClassDB::bind_method("get_limit", &Camera2D::get_limit);
	ClassDB::bind_method("set_limit_smoothing_enabled", &Camera2D::set_limit_smoothing_enabled);
	ClassDB::bind_method("is_limit_smoothing_enabled", &Camera2D::is_limit_smoothing_enabled);
	ClassDB::bind_method("set_v_drag_enabled", &Camera2D::set_v_drag_enabled);
	ClassDB::bind_method("is_v_drag_enabled", &Camera2D::is_v_drag_enabled);
	ClassDB::bind_method("set_h_drag_enabled", &Camera2D::set_h_drag_enabled);
	ClassDB::bind_method("is_h_drag_enabled", &Camera2D::is_h_drag_enabled);
	ClassDB::bind_method("set_v_offset", &Camera2D::set_v_offset);
	ClassDB::bind_method("get_v_offset", &Camera2D::get_v_offset);
	ClassDB::bind_method("set_h_offset", &Camera2D::set_h_offset);
	ClassDB::bind_method("get_h_offset", &Camera2D::get_h_offset);
	ClassDB::bind_method("set_drag_margin", &Camera2D::set_drag_margin);
	ClassDB::bind_method("get_drag_margin", &Camera2D::get_drag_margin);
	ClassDB::bind_method("get_camera_position", &Camera2D::get_camera_position);
	ClassDB::bind_method("get_camera_screen_center", &Camera2D::get_camera_screen_center);
	ClassDB::bind_method("set_zoom", &Camera2D::set_zoom);
	ClassDB::bind_method("get_zoom", &Camera2D::get_zoom);
	ClassDB::bind_method("set_custom_viewport", &Camera2D::set_custom_viewport);
	ClassDB::bind_method("get_custom_viewport", &Camera2D::get_custom_viewport);
	ClassDB::bind_method("set_follow_smoothing", &Camera2D::set_follow_smoothing);
	ClassDB::bind_method("get_follow_smoothing", &Camera2D::get_follow_smoothing);
	ClassDB::bind_method("set_enable_follow_smoothing", &Camera2D::set_enable_follow_smoothing);
	ClassDB::bind_method("is_follow_smoothing_enabled", &Camera2D::is_follow_smoothing_enabled);
	ClassDB::bind_method("force_update_scroll", &Camera2D::force_update_scroll);
	ClassDB::bind_method("reset_smoothing", &Camera2D::reset_smoothing);
	ClassDB::bind_method("align", &Camera2D::align);
	ClassDB::bind_method("_set_old_smoothing", &Camera2D::_set_old_smoothing);
	ClassDB::bind_method("set_screen_drawing_enabled", &Camera2D::set_screen_drawing_enabled);
	ClassDB::bind_method("is_screen_drawing_enabled", &Camera2D::is_screen_drawing_enabled);
	ClassDB::bind_method("set_limit_drawing_enabled", &Camera2D::set_limit_drawing_enabled);
	ClassDB::bind_method("is_limit_drawing_enabled", &Camera2D::is_limit_drawing_enabled);
	ClassDB::bind_method("set_margin_drawing_enabled", &Camera2D::set_margin_drawing_enabled);
	ClassDB::bind_method("is_margin_drawing_enabled", &Camera2D::is_margin_drawing_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anchor_mode", PROPERTY_HINT_ENUM, "Fixed TopLeft,Drag Center"), "set_anchor_mode", "get_anchor_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rotating"), "set_rotating", "is_rotating");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "_set_current", "is_current");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "zoom"), "set_zoom", "get_zoom");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_process_mode", "get_process_mode");

	ADD_GROUP("Limit", "limit_");
	// The four limits share one setter and getter; the margin given last is passed to them as the
	// first argument. The drag margins below work the same way.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_left"), "set_limit", "get_limit", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_top"), "set_limit", "get_limit", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_right"), "set_limit", "get_limit", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_bottom"), "set_limit", "get_limit", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "limit_smoothed"), "set_limit_smoothing_enabled", "is_limit_smoothing_enabled");

	ADD_GROUP("Draw Margin", "draw_margin_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_h_enabled"), "set_h_drag_enabled", "is_h_drag_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_v_enabled"), "set_v_drag_enabled", "is_v_drag_enabled");

	ADD_GROUP("Smoothing", "smoothing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smoothing_enabled"), "set_enable_follow_smoothing", "is_follow_smoothing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "smoothing_speed"), "set_follow_smoothing", "get_follow_smoothing");

	ADD_GROUP("Offset", "offset_");
	// The range is only a hint for editing: the setters store values beyond it unclamped.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_h", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_v", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_v_offset", "get_v_offset");

	ADD_GROUP("Drag Margin", "drag_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_left", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_top", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_right", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_BOTTOM);

	ADD_GROUP("Editor", "editor_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_screen"), "set_screen_drawing_enabled", "is_screen_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_limits"), "set_limit_drawing_enabled", "is_limit_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_drag_margin"), "set_margin_drawing_enabled", "is_margin_drawing_enabled");

	BIND_CONSTANT(ANCHOR_MODE_FIXED_TOP_LEFT);
	BIND_CONSTANT(ANCHOR_MODE_DRAG_CENTER);
	BIND_CONSTANT(CAMERA2D_PROCESS_PHYSICS);
	BIND_CONSTANT(CAMERA2D_PROCESS_IDLE);
}
