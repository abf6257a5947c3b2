#ifndef QV_SCROLL_CONTAINER_H
#define QV_SCROLL_CONTAINER_H

// ScrollContainer: shows its content control through a window of its own
// size, moved by a horizontal and a vertical scroll bar (its own children,
// kept above the content): by the bars, the wheel, pan gestures, touch-style
// dragging with a dead zone and inertia, script, and, when asked, by
// following the keyboard focus. Scrolling only changes the content's
// position in the ordinary sort; the children are clipped to the rect.
// The bars show only while the content is larger than the window on their
// axis; each bar's value is the scroll position on its axis.

#include "scene/gui/container.h"

class HScrollBar;
class VScrollBar;

class ScrollContainer : public Container {
	QVCLASS(ScrollContainer, Container);

	// The bars, created with the container and owned by the tree as its
	// children "_h_scroll" and "_v_scroll"; held by id, so that a script
	// freeing one leaves the container working without it.
	ObjectID h_scroll_id;
	ObjectID v_scroll_id;

	Size2 content_min_size; // per axis the largest content child's combined minimum, from the last sort
	Vector2 scroll_position; // the bar values as floats; the content sits at minus this

	Vector2 drag_velocity; // pixels per second, for inertia
	Vector2 drag_travel; // pointer travel of the drag, with the sign of the scroll change
	Vector2 drag_start_scroll; // the bar values when the drag began
	Vector2 drag_travel_sample; // drag_travel at the last velocity sample
	float time_since_drag_motion = 0;
	bool dragging = false; // pressed or coasting; internal physics processing is on exactly then
	bool coasting = false; // released with a speed, inertia running
	bool past_deadzone = false; // "scroll_started" was emitted for this drag

	bool h_scroll_enabled = true;
	bool v_scroll_enabled = true;
	int deadzone = 0; // drag distance to exceed before a drag scrolls
	bool follow_focus = false;

	bool _is_content(Node *p_child) const;
	void _layout_content();
	void _update_bars();
	void _physics_tick();
	void _cancel_drag();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	HScrollBar *get_h_scrollbar() const;
	VScrollBar *get_v_scrollbar() const;

	void _scroll_moved(float p_ignored);
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _update_scrollbar_position();
	void _ensure_focused_visible(Control *p_control);

	void set_enable_h_scroll(bool p_enable);
	bool is_h_scroll_enabled() const { return h_scroll_enabled; }
	void set_enable_v_scroll(bool p_enable);
	bool is_v_scroll_enabled() const { return v_scroll_enabled; }
	void set_h_scroll(int p_pos);
	int get_h_scroll() const;
	void set_v_scroll(int p_pos);
	int get_v_scroll() const;
	void set_deadzone(int p_deadzone) { deadzone = p_deadzone; }
	int get_deadzone() const { return deadzone; }
	void set_follow_focus(bool p_follow) { follow_focus = p_follow; }
	bool is_following_focus() const { return follow_focus; }

	Size2 get_minimum_size() const override;
	bool clips_input() const override { return true; }
	String get_configuration_warning() const override;

	ScrollContainer();
};

#endif // QV_SCROLL_CONTAINER_H
