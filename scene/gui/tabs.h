#ifndef QV_TABS_H
#define QV_TABS_H

// Tabs: one row of tabs, each with a title, an optional icon, a disabled
// flag and, by policy, a close button. The row scrolls by whole tabs when
// it is wider than the control; two arrows at the right end show then.
// What a tab stands for, and what closing one does, is up to the owner:
// the control only reports. It reacts to the mouse alone and never marks
// an event as handled.
//
// Sources: tabs.cpp (the tabs, widths, the layout pass, scrolling, the
// minimum size), tabs_draw.cpp (drawing, hover, mouse input, drag to
// rearrange), tabs_bind.cpp (the script interface).

#include "scene/gui/control.h"

class InputEventMouseButton;

class Tabs : public Control {
	QVCLASS(Tabs, Control);

public:
	enum TabAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_MAX
	};

	enum CloseButtonDisplayPolicy : int {
		CLOSE_BUTTON_SHOW_NEVER,
		CLOSE_BUTTON_SHOW_ACTIVE_ONLY,
		CLOSE_BUTTON_SHOW_ALWAYS,
		CLOSE_BUTTON_MAX
	};

	struct Tab {
		String title; // as the caller gave it
		String display_title; // tr(title): measured, drawn and shown when dragged
		Ref<Texture> icon;
		int x = 0; // left edge, control coordinates, as the last layout or draw wrote it
		bool disabled = false;
		int width = 0; // from the width rule, at the last layout
		int title_width = 0; // ceiling of the display title's width; also its clip
		Rect2 close_rect; // the close button the last draw drew; empty when none
	};

private:
	int tab_offset = 0; // first tab drawn; those before it are scrolled out
	int arrow_hover = -1; // -1 none, 0 the left arrow, 1 the right one
	bool offset_buttons_visible = false; // the last draw showed the arrows
	bool more_tabs_right = false; // the last draw stopped before a tab that did not fit
	Vector<Tab> tabs;
	int current_tab = 0; // -1 only once the last tab was removed
	int previous_tab = 0;
	TabAlign tab_align = ALIGN_CENTER;
	bool select_with_rmb = false;
	int close_hover = -1; // tab whose close button is under the pointer
	bool close_pressing = false; // until the next left release
	CloseButtonDisplayPolicy tab_close_display_policy = CLOSE_BUTTON_SHOW_NEVER;
	int hovered_tab = -1;
	bool scrolling_enabled = true;
	bool drag_to_rearrange_enabled = false;
	int tabs_rearrange_group = -1; // -1: drops only from this control

	bool _shows_close_button(int p_idx) const;
	int _scroll_limit() const;
	int _get_tab_at(const Point2 &p_pos) const;
	Tabs *_rearrange_peer(const NodePath &p_path) const;

	// Drawing and input (tabs_draw.cpp).
	void _draw();
	void _draw_tab(int p_idx, int64_t &r_w, int p_h);
	void _draw_arrows(int p_limit);
	void _mouse_button(const InputEventMouseButton *p_mb);
	void _drop_from(Tabs *p_from, int p_from_idx, int p_to);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_tab(const String &p_title = String(), const Ref<Texture> &p_icon = Ref<Texture>());
	void remove_tab(int p_idx);
	void move_tab(int from, int to);
	int get_tab_count() const { return tabs.size(); }
	void set_current_tab(int p_current);
	int get_current_tab() const { return current_tab; }
	int get_previous_tab() const { return previous_tab; }

	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
	void set_tab_disabled(int p_tab, bool p_disabled);
	bool get_tab_disabled(int p_tab) const;
	// The tab's record as the last layout or draw left it (tests); p_idx must be valid.
	const Tab &get_tab_record(int p_idx) const { return tabs[p_idx]; }

	void set_tab_align(TabAlign p_align);
	TabAlign get_tab_align() const { return tab_align; }
	void set_tab_close_display_policy(CloseButtonDisplayPolicy p_policy);
	CloseButtonDisplayPolicy get_tab_close_display_policy() const { return tab_close_display_policy; }
	int get_tab_offset() const { return tab_offset; }
	bool get_offset_buttons_visible() const { return offset_buttons_visible; }
	void set_scrolling_enabled(bool p_enabled) { scrolling_enabled = p_enabled; }
	bool get_scrolling_enabled() const { return scrolling_enabled; }
	void set_drag_to_rearrange_enabled(bool p_enabled) { drag_to_rearrange_enabled = p_enabled; }
	bool get_drag_to_rearrange_enabled() const { return drag_to_rearrange_enabled; }
	void set_tabs_rearrange_group(int p_group) { tabs_rearrange_group = p_group; }
	int get_tabs_rearrange_group() const { return tabs_rearrange_group; }
	void set_select_with_rmb(bool p_enabled) { select_with_rmb = p_enabled; }
	bool get_select_with_rmb() const { return select_with_rmb; }

	void ensure_tab_visible(int p_idx);
	Rect2 get_tab_rect(int p_tab) const;
	int get_tab_width(int p_idx) const;
	Size2 get_minimum_size() const override;
	void _update_cache();
	void _ensure_no_over_offset();

	// Drawing, hover, input, drag and drop (tabs_draw.cpp).
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _update_hover();
	void _on_mouse_exited();
	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;

	Tabs();
};

// References, strings and plain values: all move by memcpy.
template <>
struct is_relocatable<Tabs::Tab> : std::true_type {};

#endif // QV_TABS_H
