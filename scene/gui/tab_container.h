#ifndef QV_TAB_CONTAINER_H
#define QV_TAB_CONTAINER_H

// TabContainer: a container whose child controls are pages, one shown at a
// time below a header row of tabs and inside the "panel" style box. A
// page's title, icon and disabled and hidden flags are metadata on the
// page itself ("_tab_name", "_tab_icon", "_tab_disabled", "_tab_hidden"),
// so they travel with it. Tabs that do not fit scroll behind two arrows;
// an optional menu button at the far right opens a popup the owner gives.
// It reacts to the mouse only and never marks an event as handled.
//
// Sources: tab_container.cpp (the pages, the current tab, the layout, the
// minimum size, the header and drawing), tab_container_input.cpp (presses,
// hover, the popup, drag to rearrange), tab_container_bind.cpp (the
// script interface).

#include "scene/gui/container.h"

class Popup;

class TabContainer : public Container {
	QVCLASS(TabContainer, Container);

public:
	enum TabAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

private:
	int first_shown_tab = 0; // scroll position; back to 0 whenever a draw shows no arrows
	int tab_row_offset = 0; // left edge of the first drawn tab, from the last draw
	int last_shown_tab = 0; // from the last draw
	int current_tab = 0;
	int previous_tab = 0;
	bool tabs_visible = true;
	bool arrows_shown = false; // the last draw found the tabs overflowing
	bool menu_button_hovered = false;
	int hovered_arrow = -1; // -1 none, 0 the left arrow, 1 the right one
	TabAlign tab_align = ALIGN_CENTER;
	mutable ObjectID popup_id = 0; // 0: none; forgotten by the lookup once the popup is gone
	bool drag_to_rearrange_enabled = false;
	bool use_hidden_tabs_for_min_size = false;
	int tabs_rearrange_group = -1; // -1: drops only from this container

	// What the header looks like for one draw: its place, and the tabs it
	// shows with their widths, in order.
	struct Header {
		int x = 0;
		int width = 0;
		int height = 0;
		Vector<int> shown; // tab indexes
		Vector<int> widths;
	};

	Vector<Control *> _get_tabs() const;
	Ref<Texture> _tab_icon_of(const Control *p_control) const;
	String _tab_text_of(const Control *p_control, bool p_translate_name) const;
	void _place_page(Control *p_control);
	void _compute_header(Header &r_header);
	void _draw();
	void _draw_tab(const Control *p_control, int p_index, int p_x, int p_width, int p_height);
	void _draw_buttons(int p_header_height);
	void _on_resized();

	// Input (tab_container_input.cpp).
	void _press(const Point2 &p_pos);
	void _open_popup();
	void _motion(const Point2 &p_pos);
	TabContainer *_rearrange_peer(const NodePath &p_path) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	int get_tab_count() const;
	Control *get_tab_control(int p_idx) const;
	Control *get_current_tab_control() const;

	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
	void set_tab_disabled(int p_tab, bool p_disabled);
	bool get_tab_disabled(int p_tab) const;
	bool get_tab_hidden(int p_tab) const;
	void get_translatable_strings(List<String> *p_strings) const override;

	void set_current_tab(int p_current);
	int get_current_tab() const { return current_tab; }
	int get_previous_tab() const { return previous_tab; }
	void _update_current_tab();

	void set_tab_align(TabAlign p_align);
	TabAlign get_tab_align() const { return tab_align; }
	void set_tabs_visible(bool p_visible);
	bool are_tabs_visible() const { return tabs_visible; }
	void set_use_hidden_tabs_for_min_size(bool p_use) { use_hidden_tabs_for_min_size = p_use; }
	bool get_use_hidden_tabs_for_min_size() const { return use_hidden_tabs_for_min_size; }
	int get_first_shown_tab() const { return first_shown_tab; }
	int get_tab_row_offset() const { return tab_row_offset; }
	bool are_arrows_shown() const { return arrows_shown; }

	int _get_top_margin() const;
	int _get_tab_width(int p_index) const;
	void _repaint();
	Size2 get_minimum_size() const override;
	void _child_renamed_callback();
	void _on_theme_changed();

	// Input, popup, drag and drop (tab_container_input.cpp).
	void set_popup(Node *p_popup);
	Popup *get_popup() const;
	void _gui_input(const Ref<InputEvent> &p_event) override;
	int get_tab_idx_at_point(const Point2 &p_point) const;
	void _on_mouse_exited();
	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;
	void set_drag_to_rearrange_enabled(bool p_enabled) { drag_to_rearrange_enabled = p_enabled; }
	bool get_drag_to_rearrange_enabled() const { return drag_to_rearrange_enabled; }
	void set_tabs_rearrange_group(int p_group) { tabs_rearrange_group = p_group; }
	int get_tabs_rearrange_group() const { return tabs_rearrange_group; }

	TabContainer();
};

#endif // QV_TAB_CONTAINER_H
