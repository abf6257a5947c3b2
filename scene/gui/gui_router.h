#ifndef QV_GUI_ROUTER_H
#define QV_GUI_ROUTER_H

// GuiRouter: a viewport's GUI half. It routes the input events that no
// "_input" callback handled to the controls of the viewport: the pointer
// capture (mouse focus) and hover, keyboard focus and its moves, the modal
// stack and subwindows, drag and drop, and tooltips. Controls register and
// unregister themselves here (roots, subwindows, modal stack) and are
// forgotten when they leave the tree or hide, so no field or list holds a
// control outside the tree.
//
// Handlers may free controls while the router walks up a chain: every walk
// holds instance ids and stops when the control it is about to touch is
// gone.

#include "core/math/transform_2d.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "scene/main/viewport.h"

class CanvasItem;
class Control;
class InputEvent;
class TooltipLabel;

class GuiRouter : public ViewportGui {
	friend class Control;

	Viewport *viewport; // owner

	bool key_event_accepted = false; // set by accept_event during a delivery
	Control *mouse_focus = nullptr; // set exactly while mouse_focus_mask is not 0 (but see force_drag)
	Control *last_mouse_focus = nullptr;
	// The control that asked for the held buttons, until the queued hand-over
	// runs; named by id as well, since it may be freed meanwhile, and it may
	// leave the tree and come back.
	Control *mouse_click_grabber = nullptr;
	ObjectID mouse_click_grabber_id = 0;
	int mouse_focus_mask = 0; // bit b - 1 while button b is held for mouse_focus
	Control *key_focus = nullptr;
	Control *mouse_over = nullptr;
	Control *tooltip_control = nullptr;
	Control *tooltip_popup = nullptr;
	TooltipLabel *tooltip_label = nullptr; // inside a default popup only
	Vector2 tooltip_pos;
	Vector2 last_mouse_pos;
	Vector2 drag_accum;
	bool drag_attempted = false;
	Variant drag_data; // nil: no drag
	// Owned during the drag, but a child in the tree: freeing its parent (or
	// the tree's teardown) frees it too, so it is only used while its id
	// still names it (_preview).
	Control *drag_preview = nullptr;
	ObjectID drag_preview_id = 0;
	float tooltip_timer = -1; // < 0: not armed
	float tooltip_delay;
	List<Control *> modal_stack; // last: top
	Transform2D focus_inv_xform;
	bool subwindow_order_dirty = false;
	bool subwindow_visibility_dirty = false;
	List<Control *> subwindows; // visible ones, in stacking order
	List<Control *> all_known_subwindows;
	bool roots_order_dirty = false;
	List<Control *> roots;
	bool dragging = false;

	// Routing steps.
	void _mouse_button(const Ref<InputEvent> &p_event);
	void _mouse_motion(const Ref<InputEvent> &p_event);
	bool _touch_or_gesture(const Ref<InputEvent> &p_event);
	void _keys(const Ref<InputEvent> &p_event);
	void _focus_navigation(const Ref<InputEvent> &p_event);
	bool _modal_click_rule(const Vector2 &p_pos, int p_button);
	bool _outside_modal_top(Control *p_control) const;
	void _close_modal(Control *p_control);
	bool _menu_switch(Control *p_over);
	void _sort_modal_stack();
	void _arm_tooltip(Control *p_over, const Vector2 &p_pos);
	void _drag_start(const Ref<InputEvent> &p_event);
	void _end_drag(Control *p_target, const Vector2 &p_pos, bool p_preview_first);
	void _delete_preview();
	Control *_preview();
	void _set_cursor_shape(int p_shape);

public:
	void _gui_input_event(const Ref<InputEvent> &p_event);
	void _gui_call_input(Control *p_control, const Ref<InputEvent> &p_event);
	Control *_gui_find_control(const Point2 &p_pos);
	Control *_gui_find_control_at_pos(CanvasItem *p_item, const Point2 &p_pos, const Transform2D &p_xform, Transform2D &r_inv_xform);
	void _gui_call_notification(Control *p_control, int p_what);
	void _gui_dismiss_tooltip();
	String _gui_get_tooltip(Control *p_control, const Vector2 &p_pos, Control **r_which = nullptr);
	bool _gui_drop(Control *p_at, Point2 p_pos, bool p_just_check);
	void _gui_set_drag_preview(Control *p_base, Control *p_control);
	void _gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control);
	void _gui_control_grab_focus(Control *p_control);
	void _drop_mouse_focus();
	List<Control *>::Element *_gui_add_subwindow_control(Control *p_control);
	void _gui_forget_subwindow_control(List<Control *>::Element *p_element);
	void _gui_forget_control(Control *p_control);
	void _gui_control_hidden(Control *p_control);

	// What tests and controls read.
	Control *get_key_focus() const { return key_focus; }
	Control *get_mouse_focus() const { return mouse_focus; }
	Control *get_mouse_over() const { return mouse_over; }
	Control *get_tooltip_popup() const { return tooltip_popup; }
	float get_tooltip_timer() const { return tooltip_timer; }
	bool is_key_event_accepted() const { return key_event_accepted; }

	// ViewportGui.
	void input_event(const Ref<InputEvent> &p_event) override { _gui_input_event(p_event); }
	void process(float p_delta) override;
	void exit_tree() override { _gui_dismiss_tooltip(); }
	void drop_mouse_focus_if_held() override;
	void remove_focus() override;
	void post_grab_click_focus() override;
	void show_tooltip() override;
	void subwindow_visibility_changed() override { subwindow_visibility_dirty = true; }
	void input_text(const String &p_text) override;
	bool has_modal_stack() const override { return !modal_stack.empty(); }
	Object *get_modal_stack_top() const override;
	bool is_dragging() const override { return dragging; }
	Variant get_drag_data() const override { return drag_data; }

	static ViewportGui *create(Viewport *p_viewport);
	explicit GuiRouter(Viewport *p_viewport);
	~GuiRouter() override;
};

#endif // QV_GUI_ROUTER_H
