#ifndef QV_CAMERA_2D_H
#define QV_CAMERA_2D_H

// Camera2D: picks the part of the 2D world its viewport shows. On every scroll
// the current camera of a viewport computes a canvas transform from its own
// global transform, the viewport's visible size and its settings (anchor,
// zoom, limits, drag margins, smoothing) and tells the parallax backgrounds of
// that viewport where it looks, through the group "__cameras_<viewport id>".

#include "scene/2d/node_2d.h"

class Viewport;

class Camera2D : public Node2D {
	QVCLASS(Camera2D, Node2D);

public:
	enum AnchorMode : int {
		ANCHOR_MODE_FIXED_TOP_LEFT,
		ANCHOR_MODE_DRAG_CENTER,
	};
	enum Camera2DProcessMode : int {
		CAMERA2D_PROCESS_PHYSICS,
		CAMERA2D_PROCESS_IDLE,
	};

private:
	Vector2 camera_position; // followed position before smoothing
	Vector2 smoothed_position; // followed position after smoothing
	bool first_update = true; // the next computation snaps to the camera's origin
	ObjectID custom_viewport_id = 0; // instance id of custom_viewport, to see it was freed
	Viewport *custom_viewport = nullptr; // not owned
	Viewport *active_viewport = nullptr; // set only while in the tree
	StringName viewport_group; // "__cameras_<viewport rid id>" while in the tree
	StringName canvas_group; // "__cameras_c<canvas rid id>" while in the tree
	RID canvas_rid; // captured on entering the tree
	Vector2 offset; // world units, added after the limits
	Vector2 zoom = Vector2(1, 1); // world units per screen pixel
	AnchorMode anchor_mode = ANCHOR_MODE_DRAG_CENTER;
	bool rotating = false;
	bool current = false;
	float smoothing_speed = 5.0;
	bool smoothing_enabled = false;
	int limit[4] = { -10000000, -10000000, 10000000, 10000000 }; // indexed by Margin
	bool limit_smoothed = false;
	float drag_margin[4] = { 0.2f, 0.2f, 0.2f, 0.2f }; // fractions of half the screen
	bool drag_margin_h_enabled = false;
	bool drag_margin_v_enabled = false;
	float offset_h = 0; // -1..1 between the drag margins
	float offset_v = 0;
	bool offset_h_changed = false; // set since the last view computation
	bool offset_v_changed = false;
	Vector2 camera_screen_center;
	bool editor_draw_screen = true; // stored only
	bool editor_draw_limits = false;
	bool editor_draw_drag_margin = false;
	Camera2DProcessMode process_mode = CAMERA2D_PROCESS_IDLE;

	bool _custom_viewport_freed() const;
	void _build_groups();
	void _leave_groups();
	void _pair_process_mode();
	void _update_scroll_keeping_smoothing();
	Vector2 _offset_placement(const Vector2 &p_target, const Vector2 &p_screen) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	virtual Transform2D get_camera_transform();

	void _update_scroll();
	void _make_current(Object *p_which);
	void _set_current(bool p_current);
	void _set_old_smoothing(float p_speed);

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }
	void set_anchor_mode(AnchorMode p_mode);
	AnchorMode get_anchor_mode() const { return anchor_mode; }
	void set_rotating(bool p_rotating);
	bool is_rotating() const { return rotating; }
	void set_process_mode(Camera2DProcessMode p_mode);
	Camera2DProcessMode get_process_mode() const { return process_mode; }
	void set_limit(Margin p_margin, int p_limit);
	int get_limit(Margin p_margin) const;
	void set_limit_smoothing_enabled(bool p_enabled);
	bool is_limit_smoothing_enabled() const { return limit_smoothed; }
	void set_h_drag_enabled(bool p_enabled) { drag_margin_h_enabled = p_enabled; }
	bool is_h_drag_enabled() const { return drag_margin_h_enabled; }
	void set_v_drag_enabled(bool p_enabled) { drag_margin_v_enabled = p_enabled; }
	bool is_v_drag_enabled() const { return drag_margin_v_enabled; }
	void set_h_offset(float p_offset);
	float get_h_offset() const { return offset_h; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return offset_v; }
	void set_drag_margin(Margin p_margin, float p_margin_size);
	float get_drag_margin(Margin p_margin) const;
	void set_zoom(const Vector2 &p_zoom);
	Vector2 get_zoom() const { return zoom; }
	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;
	void set_follow_smoothing(float p_speed);
	float get_follow_smoothing() const { return smoothing_speed; }
	void set_enable_follow_smoothing(bool p_enabled) { smoothing_enabled = p_enabled; }
	bool is_follow_smoothing_enabled() const { return smoothing_enabled; }
	void set_screen_drawing_enabled(bool p_enabled);
	bool is_screen_drawing_enabled() const { return editor_draw_screen; }
	void set_limit_drawing_enabled(bool p_enabled);
	bool is_limit_drawing_enabled() const { return editor_draw_limits; }
	void set_margin_drawing_enabled(bool p_enabled);
	bool is_margin_drawing_enabled() const { return editor_draw_drag_margin; }

	void make_current();
	void clear_current();
	bool is_current() const { return current; }
	void force_update_scroll() { _update_scroll(); }
	void reset_smoothing();
	void align();
	Vector2 get_camera_position() const { return camera_position; }
	Vector2 get_camera_screen_center() const { return camera_screen_center; }

	Camera2D();
};

#endif // QV_CAMERA_2D_H
