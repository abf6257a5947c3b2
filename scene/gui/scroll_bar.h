#ifndef QV_SCROLL_BAR_H
#define QV_SCROLL_BAR_H

// ScrollBar: a Range drawn as a decrement arrow, a track with a grabber
// whose position shows the value and whose length shows the page, and an
// increment arrow, along one axis (HScrollBar, VScrollBar). Its own input:
// wheel notches move a quarter page, the arrows a step, clicks on the track
// a page (smoothly when enabled), the grabber follows a drag, and the
// ui_* actions step. A drag node (normally the scrolled view) may scroll it
// by dragging its own content, with a fling on release, while the platform
// reports a touchscreen interface. Values are continuous (step 0).

#include "scene/gui/orientation.h"
#include "scene/gui/range.h"

class ScrollBar : public Range {
	QVCLASS(ScrollBar, Range);

	enum HighlightState {
		HIGHLIGHT_NONE,
		HIGHLIGHT_DECREMENT,
		HIGHLIGHT_TRACK,
		HIGHLIGHT_INCREMENT,
	};

	Orientation orientation; // fixed for the bar's life
	float custom_step = -1; // arrow and key step; negative: the Range step
	HighlightState highlight = HIGHLIGHT_NONE; // the part under the pointer

	bool drag_active = false; // the grabber is being dragged
	float drag_grab_offset = 0; // pointer along the axis at the press, from the end of the decrement arrow
	float drag_grab_ratio = 0; // the ratio at the press

	Control *drag_node = nullptr; // whose "gui_input" drags the value; not owned, connected while set
	NodePath drag_node_path; // relative to the bar
	bool drag_node_enabled = true;
	Vector2 fling_speed; // value units per second of a drag-node drag
	Vector2 drag_offset; // the negated pointer motion since the press
	Vector2 drag_start_value; // the value at the press, on the bar's axis component
	Vector2 last_sampled_offset; // drag_offset at the last speed sample
	float time_since_motion = 0; // seconds since the last drag-node motion
	bool touch_dragging = false; // a drag-node drag or its fling runs
	bool touch_decelerating = false; // the fling runs

	bool smooth_scroll_running = false; // a page click moves toward scroll_target
	double scroll_target = 0;
	bool smooth_scroll_enabled = false;

	// Geometry read afresh from the theme (scroll_bar_geometry in the source).
	double _arrow_length(const StringName &p_icon) const;

	void _connect_drag_node();
	void _disconnect_drag_node();
	bool _page_scroll(double p_base_delta, bool p_before);
	void _physics_tick();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _drag_node_input(const Ref<InputEvent> &p_event);
	void _drag_node_exit();

	double get_grabber_min_size() const;
	double get_grabber_size() const;
	double get_area_size() const;
	Size2 get_minimum_size() const override;

	void set_custom_step(float p_step) { custom_step = p_step; }
	float get_custom_step() const { return custom_step; }
	void set_drag_node(const NodePath &p_path);
	NodePath get_drag_node() const { return drag_node_path; }
	void set_drag_node_enabled(bool p_enable) { drag_node_enabled = p_enable; }
	void set_smooth_scroll_enabled(bool p_enable) { smooth_scroll_enabled = p_enable; }
	bool is_smooth_scroll_enabled() const { return smooth_scroll_enabled; }
	Orientation get_orientation() const { return orientation; }

	explicit ScrollBar(Orientation p_orientation = VERTICAL);
	~ScrollBar() override;
};

class HScrollBar : public ScrollBar {
	QVCLASS(HScrollBar, ScrollBar);

public:
	HScrollBar();
};

class VScrollBar : public ScrollBar {
	QVCLASS(VScrollBar, ScrollBar);

public:
	VScrollBar();
};

#endif // QV_SCROLL_BAR_H
