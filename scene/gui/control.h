#ifndef QV_CONTROL_H
#define QV_CONTROL_H

// Control: the base of every GUI node. Its rectangle is never stored as
// such: four anchors (fractions of the parent's anchorable rect) and four
// margins (pixel offsets from them) give the edges, and the layout turns
// them into rect_position and rect_size at once, in every setter, never
// smaller than the combined minimum size. Minimum-size changes travel up
// the control chain deferred, one update per control per flush.
//
// On entering its canvas a control registers with its viewport's GUI half
// (GuiRouter) as a root control, a subwindow control (top level, or under
// a top-level item before any control) or the child of a parent control;
// the viewport routes input, focus, tooltips, drag and drop and the modal
// stack through those registrations.
//
// The look comes from themes: a control's own overrides, then the themes of
// the theme owners up the tree along the type's class chain, then the
// project's theme, then the built-in default theme.
//
// The sources: control.cpp (life cycle, notifications, transform),
// control_layout.cpp (anchors, margins, presets, minimum size),
// control_focus.cpp (focus and its navigation), control_modal.cpp (modal
// stack, tooltips, drag and drop, input settings), control_theme.cpp
// (lookups and owners), control_overrides.cpp (per-control overrides and
// their properties), control_bind.cpp (the script interface).

#include <cmath>

#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "scene/2d/canvas_item.h"
#include "scene/resources/theme.h"

class GuiRouter;
class Shader;

class Control : public CanvasItem {
	QVCLASS(Control, CanvasItem);

public:
	// The enumerations are ints underneath: scripts and scenes may hand in
	// any number, which the setters then check against the set.
	enum Anchor : int {
		ANCHOR_BEGIN = 0,
		ANCHOR_END = 1
	};

	enum GrowDirection : int {
		GROW_DIRECTION_BEGIN,
		GROW_DIRECTION_END,
		GROW_DIRECTION_BOTH
	};

	enum FocusMode : int {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL
	};

	enum SizeFlags : int {
		SIZE_FILL = 1,
		SIZE_EXPAND = 2,
		SIZE_EXPAND_FILL = SIZE_EXPAND | SIZE_FILL,
		SIZE_SHRINK_CENTER = 4,
		SIZE_SHRINK_END = 8
	};

	enum MouseFilter : int {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE
	};

	enum CursorShape : int {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	enum LayoutPreset : int {
		PRESET_TOP_LEFT,
		PRESET_TOP_RIGHT,
		PRESET_BOTTOM_LEFT,
		PRESET_BOTTOM_RIGHT,
		PRESET_CENTER_LEFT,
		PRESET_CENTER_TOP,
		PRESET_CENTER_RIGHT,
		PRESET_CENTER_BOTTOM,
		PRESET_CENTER,
		PRESET_LEFT_WIDE,
		PRESET_TOP_WIDE,
		PRESET_RIGHT_WIDE,
		PRESET_BOTTOM_WIDE,
		PRESET_VCENTER_WIDE,
		PRESET_HCENTER_WIDE,
		PRESET_WIDE
	};

	enum LayoutPresetMode : int {
		PRESET_MODE_MINSIZE,
		PRESET_MODE_KEEP_WIDTH,
		PRESET_MODE_KEEP_HEIGHT,
		PRESET_MODE_KEEP_SIZE
	};

	enum {
		NOTIFICATION_RESIZED = 40,
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45,
		NOTIFICATION_MODAL_CLOSE = 46,
		NOTIFICATION_SCROLL_BEGIN = 47,
		NOTIFICATION_SCROLL_END = 48,
	};

	// Stacking order of the viewport's lists: lower canvas layer first; on
	// one layer, tree order. The last element is the topmost.
	struct CComparator {
		bool operator()(const Control *p_a, const Control *p_b) const;
	};

private:
	friend class GuiRouter;

	// Read by every fit, sort and redraw: kept together, ahead of the rest,
	// so that a walk over many controls touches few cache lines of each.
	Point2 rect_position; // the layout's last result, in the parent's frame
	Size2 rect_size; // the layout's last result; never below the combined minimum once laid out
	mutable Size2 cached_minimum_size; // max(get_minimum_size(), rect_min_size) when valid
	float margin[4] = { 0, 0, 0, 0 }; // by Margin: pixel offsets of the edges from their anchors
	float anchor[4] = { ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN }; // by Margin: fractions of the parent size
	float rotation = 0; // radians, about rect_pivot_offset
	Vector2 rect_scale = Vector2(1, 1); // no component is ever 0
	Vector2 rect_pivot_offset;
	GrowDirection grow_horizontal = GROW_DIRECTION_END;
	GrowDirection grow_vertical = GROW_DIRECTION_END;
	int size_flags_horizontal = SIZE_FILL; // any bits are kept; containers read them
	int size_flags_vertical = SIZE_FILL;
	float size_flags_stretch_ratio = 1.0;
	Control *parent_control = nullptr; // the parent node if a Control; set only inside the canvas
	CanvasItem *layout_parent_item = nullptr; // whose anchorable rect the anchors refer to; null: the viewport's
	// The theme lookups' answers, kept while Theme::get_lookup_generation
	// stands (control_theme.cpp); made by the first lookup, owned.
	struct ThemeCache;
	mutable ThemeCache *theme_cache = nullptr;
	mutable bool cached_minimum_size_valid = false;
	bool minimum_size_update_queued = false; // a deferred _update_minimum_size is pending
	bool rect_clip_content = false;
	bool minimum_size_propagation_blocked = false; // minimum_size_changed does nothing while set
	bool visibility_clip_disabled = false; // the server gets no culling rect

protected:
	bool is_container = false; // set once by Container: this control is one

private:
	Size2 reported_minimum_size; // the value "minimum_size_changed" last announced
	Size2 rect_min_size; // the user's custom minimum size
	FocusMode focus_mode = FOCUS_NONE;
	MouseFilter mouse_filter = MOUSE_FILTER_STOP;
	bool modal_close_click_passes = true; // an outside click that closes it goes on beneath
	bool modal_is_exclusive = false; // outside clicks and "ui_cancel" leave it open
	ObjectID drag_forward_target_id = 0; // answers this control's drag and drop; 0: none
	uint64_t modal_shown_frame = 0; // frames drawn when show_modal ran
	Ref<Theme> theme; // the control's own theme; may be null
	// The nearest control whose theme applies here (this one with a theme
	// of its own); 0: the default themes only. Held by id: an owner can be
	// freed while a control that was under it lives on elsewhere.
	ObjectID theme_owner = 0;
	String hint_tooltip;
	CursorShape mouse_default_cursor_shape = CURSOR_ARROW;

	// The viewport GUI half's list elements; set only inside the canvas.
	// At most one of subwindow_entry and root_entry is set.
	GuiRouter *router = nullptr; // the GUI half the control registered with
	List<Control *>::Element *modal_stack_entry = nullptr;
	List<Control *>::Element *subwindow_entry = nullptr;
	List<Control *>::Element *root_entry = nullptr;
	ObjectID focus_before_modal_id = 0; // the focus owner when it became modal

	NodePath focus_neighbour[4]; // by Margin; resolved relative to this control when navigating
	NodePath focus_next;
	NodePath focus_prev;

	// Per-control theme items; the resource tables never hold null.
	HashMap<StringName, Ref<Texture>> icon_overrides;
	HashMap<StringName, Ref<Shader>> shader_overrides;
	HashMap<StringName, Ref<StyleBox>> style_overrides;
	HashMap<StringName, Ref<Font>> font_overrides;
	HashMap<StringName, Color> color_overrides;
	HashMap<StringName, int> constant_overrides;
	ThemeCache &_theme_cache() const;
	void _free_theme_cache();
	Ref<StyleBox> _lookup_stylebox(const StringName &p_name, const StringName &p_type) const;
	Ref<Font> _lookup_font(const StringName &p_name, const StringName &p_type) const;
	bool _has_cached(int p_kind, bool p_overridden, bool (Theme::*p_has)(const StringName &, const StringName &) const, const StringName &p_name, const StringName &p_type) const;

	// Life cycle (control.cpp).
	GuiRouter *_router() const;
	void _enter_canvas_registration();
	void _exit_canvas_registration();
	void _forget_in_viewport();
	void _hidden_in_viewport();
	void _update_canvas_item_transform();

	// Layout (control_layout.cpp).
	Rect2 _get_parent_anchorable_rect() const;
	// The edges' margins that put p_rect at p_anchors in a parent area of p_parent.
	static void _margins_for(const Rect2 &p_rect, const Size2 &p_parent, const float p_anchors[4], float r_margins[4]);
	void _compute_margins(const Rect2 &p_rect, const float p_anchors[4], float r_margins[4]) const;
	// Takes the rect and, in the tree, tells of a change; whether it told.
	bool _take_rect(const Point2 &p_pos, const Size2 &p_size);
	void _compute_anchors(const Rect2 &p_rect, const float p_margins[4], float r_anchors[4]) const;
	void _set_rect_keeping(const Rect2 &p_rect, bool p_keep_margins);
	static void _run_queued_minimum_size(Object *p_control);

	// Focus (control_focus.cpp). The control an explicit path names when it
	// may take the focus; r_stop is set when the search must end with null.
	// Reported as p_function, the search it serves.
	Control *_focus_path_target(const NodePath &p_path, bool &r_stop, const char *p_function) const;
	Node *_focus_window() const;

	// Theme (control_theme.cpp, control_overrides.cpp).
	bool _overrides_apply(const StringName &p_type) const;
	void _inherit_theme_owner_on_canvas_entry();
	template <class T>
	void _set_resource_override(HashMap<StringName, Ref<T>> &p_table, const StringName &p_name, const Ref<T> &p_value);
	template <class T>
	void _clear_resource_override(HashMap<StringName, Ref<T>> &p_table, const StringName &p_name);

	// Script forms.
	void _set_global_position(const Point2 &p_point) { set_global_position(p_point, false); }
	void _set_position(const Point2 &p_point) { set_position(p_point, false); }
	void _set_size(const Size2 &p_size) { set_size(p_size, false); }
	void _set_drag_forwarding_bind(Object *p_target);
	void _force_drag_bind(const Variant &p_data, Object *p_preview);
	void _set_drag_preview_bind(Object *p_control);
	Object *_get_focus_owner_bind() const { return get_focus_owner(); }
	Object *_get_parent_control_bind() const { return get_parent_control(); }
	void _add_icon_override_bind(const StringName &p_name, Object *p_icon);
	void _add_shader_override_bind(const StringName &p_name, Object *p_shader);
	void _add_style_override_bind(const StringName &p_name, Object *p_style);
	void _add_font_override_bind(const StringName &p_name, Object *p_font);
	void _set_theme_bind(Object *p_theme);

protected:
	void _notification(int p_what);
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	String get_configuration_warning() const override;
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// Overridable behaviour; the defaults ask the script by name.
	virtual Size2 get_minimum_size() const;
	virtual Size2 get_combined_minimum_size() const;
	virtual bool has_point(const Point2 &p_point) const;
	virtual bool clips_input() const;
	virtual void set_drag_forwarding(Control *p_target);
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);
	virtual String get_tooltip(const Point2 &p_pos) const;
	virtual Control *make_custom_tooltip(const String &p_text) const;
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const;
	virtual bool is_text_field() const { return false; }
	// A C++ handler for subclasses; the viewport calls "_gui_input" by name,
	// so a subclass binds the name to its own handler to be reached.
	virtual void _gui_input(const Ref<InputEvent> &p_event) {}

	// Transform: rotation and scale about the pivot, then the position.
	Transform2D get_transform() const override;
	Transform2D _get_internal_transform() const;
	Rect2 get_anchorable_rect() const override { return Rect2(Point2(), rect_size); }
	Control *get_parent_control() const { return parent_control; }

	// Layout (control_layout.cpp).
	void _size_changed();
	// A container's fit of this control, in the tree with every anchor at
	// the begin edges, into p_rect: what a layout, set_position and set_size
	// in turn would do.
	void _fit_at_begin_anchors(const Rect2 &p_rect);
	// -0.0 compares equal to the begin edge, but the fit stores +0 there.
	bool _anchored_at_begin() const {
		for (int i = 0; i < 4; i++) {
			if (anchor[i] != ANCHOR_BEGIN || std::signbit(anchor[i])) {
				return false;
			}
		}
		return true;
	}
	// What set_rotation(0) and then set_scale(Vector2(1, 1)) do, which
	// every fit ends with.
	void _fit_reset_rotation_and_scale() {
		rotation = 0;
		update();
		_notify_transform();
		rect_scale = Vector2(1, 1);
		update();
		_notify_transform();
	}
	void set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin = false, bool p_push_opposite_anchor = true);
	void _set_anchor(Margin p_margin, float p_anchor);
	float get_anchor(Margin p_margin) const;
	void set_margin(Margin p_margin, float p_value);
	float get_margin(Margin p_margin) const;
	void set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor = false);
	void set_begin(const Point2 &p_point);
	void set_end(const Point2 &p_point);
	Point2 get_begin() const { return Point2(margin[MARGIN_LEFT], margin[MARGIN_TOP]); }
	Point2 get_end() const { return Point2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]); }
	void set_position(const Point2 &p_point, bool p_keep_margins = false);
	Point2 get_position() const { return rect_position; }
	void set_size(const Size2 &p_size, bool p_keep_margins = false);
	Size2 get_size() const { return rect_size; }
	void set_global_position(const Point2 &p_point, bool p_keep_margins = false);
	Point2 get_global_position() const { return get_global_transform().get_origin(); }
	Rect2 get_rect() const { return Rect2(rect_position, rect_size); }
	Rect2 get_global_rect() const { return Rect2(get_global_position(), rect_size); }
	void set_h_grow_direction(GrowDirection p_direction);
	GrowDirection get_h_grow_direction() const { return grow_horizontal; }
	void set_v_grow_direction(GrowDirection p_direction);
	GrowDirection get_v_grow_direction() const { return grow_vertical; }
	void set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins = false);
	void set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);
	void set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);
	void set_rotation(float p_radians);
	void set_rotation_degrees(float p_degrees);
	float get_rotation() const { return rotation; }
	float get_rotation_degrees() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const { return rect_scale; }
	void set_pivot_offset(const Vector2 &p_pivot);
	Vector2 get_pivot_offset() const { return rect_pivot_offset; }
	Size2 get_parent_area_size() const;

	// Minimum size, size flags, stretch ratio (control_layout.cpp).
	void minimum_size_changed();
	void _update_minimum_size();
	void set_custom_minimum_size(const Size2 &p_size);
	Size2 get_custom_minimum_size() const { return rect_min_size; }
	void set_h_size_flags(int p_flags);
	int get_h_size_flags() const { return size_flags_horizontal; }
	void set_v_size_flags(int p_flags);
	int get_v_size_flags() const { return size_flags_vertical; }
	void set_stretch_ratio(float p_ratio);
	float get_stretch_ratio() const { return size_flags_stretch_ratio; }
	void set_block_minimum_size_adjust(bool p_block) { minimum_size_propagation_blocked = p_block; }
	bool is_minimum_size_adjust_blocked() const { return minimum_size_propagation_blocked; }
	void set_disable_visibility_clip(bool p_disable) { visibility_clip_disabled = p_disable; }
	bool is_visibility_clip_disabled() const { return visibility_clip_disabled; }

	// Focus (control_focus.cpp).
	void set_focus_mode(FocusMode p_focus_mode);
	FocusMode get_focus_mode() const { return focus_mode; }
	bool has_focus() const;
	void grab_focus();
	void release_focus();
	Control *get_focus_owner() const;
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

	// Modal stack, tooltips, drag and drop, input settings (control_modal.cpp).
	void show_modal(bool p_exclusive = false);
	void _modal_stack_remove();
	void set_pass_on_modal_close_click(bool p_pass) { modal_close_click_passes = p_pass; }
	bool get_pass_on_modal_close_click() const { return modal_close_click_passes; }
	void set_tooltip(const String &p_tooltip) { hint_tooltip = p_tooltip; }
	String _get_tooltip() const { return hint_tooltip; }
	void force_drag(const Variant &p_data, Control *p_preview);
	void set_drag_preview(Control *p_control);
	void grab_click_focus();
	void warp_mouse(const Point2 &p_to_pos);
	void accept_event();
	void set_mouse_filter(MouseFilter p_filter);
	MouseFilter get_mouse_filter() const { return mouse_filter; }
	void set_default_cursor_shape(CursorShape p_shape);
	CursorShape get_default_cursor_shape() const { return mouse_default_cursor_shape; }
	void set_clip_contents(bool p_clip);
	bool is_clipping_contents() const { return rect_clip_content; }

	// Theme lookups (control_theme.cpp). An empty p_type is the control's
	// class; the overrides answer only then or for the class name itself.
	void set_theme(const Ref<Theme> &p_theme);
	Ref<Theme> get_theme() const { return theme; }
	// The theme without a reference taken: the lookups ask it at every draw.
	const Ref<Theme> &get_theme_ref() const { return theme; }
	Control *get_theme_owner() const;
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	void _theme_changed();
	// Hands p_owner (when p_assign) down from p_at to every control under it
	// that has no theme of its own, children first, and tells each.
	static void _propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign);

	// Overrides (control_overrides.cpp).
	void add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon);
	void add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader);
	void add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style);
	void add_font_override(const StringName &p_name, const Ref<Font> &p_font);
	void add_color_override(const StringName &p_name, const Color &p_color);
	void add_constant_override(const StringName &p_name, int p_constant);
	bool has_icon_override(const StringName &p_name) const { return icon_overrides.has(p_name); }
	bool has_shader_override(const StringName &p_name) const { return shader_overrides.has(p_name); }
	bool has_stylebox_override(const StringName &p_name) const { return style_overrides.has(p_name); }
	bool has_font_override(const StringName &p_name) const { return font_overrides.has(p_name); }
	bool has_color_override(const StringName &p_name) const { return color_overrides.has(p_name); }
	bool has_constant_override(const StringName &p_name) const { return constant_overrides.has(p_name); }
	void _override_changed();

	Control();
	~Control() override;
};

#endif // QV_CONTROL_H
