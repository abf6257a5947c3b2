#ifndef QV_CONTROL_H
#define QV_CONTROL_H

// Control: the least of a GUI control that the viewport's routing needs,
// until the GUI classes exist: a rectangle (position, size, scale), the
// mouse filter, the focus mode, input clipping, a tooltip text, a cursor
// shape, the "_gui_input" method with its "gui_input" signal, the drag
// and drop hooks, modal showing, and the registration of roots, subwindows
// (top-level controls) and the modal stack with its viewport's GUI half.
// Also, as a stand-in: anchors with margins (a control placed by
// set_anchor_and_margin follows its parent's size), and the theme lookups
// (own theme, theme owners handed down the tree, then the project's and
// the built-in default theme); no per-control overrides yet.
//
// The hooks (_gui_input, get_drag_data, can_drop_data, drop_data,
// get_tooltip, make_custom_tooltip, get_cursor_shape) are virtual; by
// default they ask the script methods of the same names, if any.

#include "core/templates/list.h"
#include "scene/2d/canvas_item.h"
#include "scene/resources/theme.h"

class GuiRouter;

class Control : public CanvasItem {
	QVCLASS(Control, CanvasItem);

public:
	enum MouseFilter {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE
	};

	enum FocusMode {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL
	};

	enum CursorShape {
		CURSOR_ARROW = 0,
		CURSOR_CAN_DROP = 7,
		CURSOR_FORBIDDEN = 8,
	};

	enum {
		NOTIFICATION_RESIZED = 40,
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45,
		NOTIFICATION_MODAL_CLOSE = 46,
	};

private:
	friend class GuiRouter;
	friend class Container; // its placing ends anchoring

	Point2 position;
	Size2 size;
	Vector2 scale = Vector2(1, 1);
	Size2 minimum_size;
	MouseFilter mouse_filter = MOUSE_FILTER_STOP;
	FocusMode focus_mode = FOCUS_NONE;
	CursorShape default_cursor = CURSOR_ARROW;
	bool clip_input = false;
	String tooltip;
	NodePath focus_neighbour[4]; // by Margin; relative to this control, resolved when navigating
	NodePath focus_next; // explicit next in tree-order navigation; empty: none
	NodePath focus_prev; // explicit previous; empty: none
	float anchor[4] = { 0, 0, 0, 0 }; // by Margin: fractions of the parent's size
	float margin[4] = { 0, 0, 0, 0 }; // by Margin: offsets from the anchors
	bool anchored = false; // set by set_anchor_and_margin: the rect follows the parent's size

	Ref<Theme> theme; // the control's own theme; may be null
	// The nearest control whose theme applies here (this one when it has a
	// theme); none: the default themes only. Held by id: an owner can be
	// freed while a control that was under it lives on elsewhere (moved out
	// under a node that is not a control), and then reads as none.
	ObjectID theme_owner = 0;

	// The GUI half's entries for this control; null when not listed.
	GuiRouter *router = nullptr; // the router of the viewport it registered with
	List<Control *>::Element *root_element = nullptr; // in roots
	List<Control *>::Element *subwindow_element = nullptr; // in all_known_subwindows
	List<Control *>::Element *modal_element = nullptr; // in the modal stack
	bool modal_exclusive = false;
	uint64_t modal_frame = 0; // frames drawn when it was shown modal
	bool pass_on_modal_close_click = true;

	GuiRouter *_router() const;
	// The control an explicit focus path names, when it may take the focus;
	// r_stop is set when the path names no control (the search ends).
	Control *_focus_path_target(const NodePath &p_path, bool &r_stop) const;
	Node *_focus_window() const;
	void _enter_canvas_lists();
	void _exit_canvas_lists();
	Size2 _parent_size() const;
	void _apply_anchors();
	void _inherit_theme_owner();
	template <class T>
	T _theme_item(bool (Theme::*p_has)(const StringName &, const StringName &) const, T (Theme::*p_get)(const StringName &, const StringName &) const, const StringName &p_name, const StringName &p_type) const;
	const Theme *_owner_theme_with(bool (Theme::*p_has)(const StringName &, const StringName &) const, const StringName &p_name, const StringName &p_type, StringName &r_class, Ref<Font> *r_default_font = nullptr) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	// Rectangle.
	void set_position(const Point2 &p_position);
	Point2 get_position() const { return position; }
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const { return scale; }
	void set_global_position(const Point2 &p_position);
	void set_custom_minimum_size(const Size2 &p_size) { minimum_size = p_size; }
	Size2 get_custom_minimum_size() const { return minimum_size; }
	// The size the control needs: the custom minimum size here; kinds that
	// hold content take the larger of it and their content.
	virtual Size2 get_minimum_size() const { return minimum_size; }
	// Places one edge at p_anchor of the parent's size plus p_offset; from
	// then on the control follows its parent's size.
	void set_anchor_and_margin(Margin p_margin, float p_anchor, float p_offset);
	float get_anchor(Margin p_margin) const { return anchor[p_margin]; }
	float get_margin(Margin p_margin) const { return margin[p_margin]; }
	Transform2D get_transform() const override;
	virtual bool has_point(const Point2 &p_point) const;
	Control *get_parent_control() const;

	// Input.
	void set_mouse_filter(MouseFilter p_filter) { mouse_filter = p_filter; }
	MouseFilter get_mouse_filter() const { return mouse_filter; }
	void set_clip_input(bool p_clip) { clip_input = p_clip; }
	bool clips_input() const { return clip_input; }
	void set_default_cursor_shape(CursorShape p_shape) { default_cursor = p_shape; }
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const;
	virtual void _gui_input(const Ref<InputEvent> &p_event);
	void accept_event();

	// Focus.
	void set_focus_mode(FocusMode p_mode);
	FocusMode get_focus_mode() const { return focus_mode; }
	void grab_focus();
	void release_focus();
	bool has_focus() const;
	Control *get_focus_owner() const;
	void grab_click_focus();

	// Focus navigation (control_focus.cpp): explicit paths win over the
	// searches; the searches never leave the control's window (the root or
	// subwindow control at the top of its chain).
	void set_focus_neighbour(Margin p_margin, const NodePath &p_path);
	NodePath get_focus_neighbour(Margin p_margin) const;
	void set_focus_next(const NodePath &p_path) { focus_next = p_path; }
	NodePath get_focus_next() const { return focus_next; }
	void set_focus_previous(const NodePath &p_path) { focus_prev = p_path; }
	NodePath get_focus_previous() const { return focus_prev; }
	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0);
	void _window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, real_t p_min, real_t &r_closest_dist, Control **r_closest);

	// Modal.
	void show_modal(bool p_exclusive = false);
	void set_pass_on_modal_close_click(bool p_pass) { pass_on_modal_close_click = p_pass; }
	void _modal_stack_remove();

	// Drag and drop.
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);
	void set_drag_preview(Control *p_control);
	void force_drag(const Variant &p_data, Control *p_control);

	// Tooltips.
	void set_tooltip(const String &p_tooltip) { tooltip = p_tooltip; }
	virtual String get_tooltip(const Point2 &p_pos) const;
	virtual Control *make_custom_tooltip(const String &p_text) const;

	// Theme (control_theme.cpp). An empty p_type is the control's class
	// name; the owners' themes are searched along the type's class chain.
	void set_theme(const Ref<Theme> &p_theme);
	Ref<Theme> get_theme() const { return theme; }
	Control *get_theme_owner() const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	// Hands p_owner (p_assign) down from p_at to every control under it
	// that has no theme of its own, children first, and tells each.
	static void _propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign);
	void _theme_changed();
};

#endif // QV_CONTROL_H
