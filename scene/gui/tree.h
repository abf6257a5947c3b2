#ifndef QV_TREE_H
#define QV_TREE_H

// Tree: a control showing a hierarchy of TreeItem rows in one or more
// columns, with an optional title row, fold arrows, two scroll bars and
// in-place editors of its own (a line edit, a value slider under it and an
// option menu). Nothing of the layout is stored per row: heights, widths and
// offsets are computed from the items and the theme cache on demand.
//
// Selection: one cell (single), one row (row) or any set of cells (multi);
// every change goes through one pre-order walk over the whole tree, which
// emits the selection signals in tree order. Signals are emitted in the
// middle of input handling, and a handler may change or free items: walks
// run over a list of the items taken before they start, a freed item is
// skipped, and every field that points at an item is cleared when it goes.
//
// Sources: tree.cpp (construction, columns, layout, structure), tree_draw.cpp
// (notifications and painting), tree_select.cpp (selection and keys),
// tree_mouse.cpp (pointer input and cell buttons), tree_query.cpp (hit
// tests, tooltips, search, drop state), tree_edit.cpp (in-place editing),
// tree_bind.cpp (the script interface).

#include "core/templates/local_vector.h"
#include "scene/gui/control.h"
#include "scene/gui/tree_item.h"

class HScrollBar;
class HSlider;
class InputEventKey;
class InputEventMouseButton;
class InputEventMouseMotion;
class InputEventWithModifiers;
class LineEdit;
class PopupMenu;
class Timer;
class VScrollBar;

class Tree : public Control {
	QVCLASS(Tree, Control);

public:
	enum SelectMode : int {
		SELECT_SINGLE,
		SELECT_ROW,
		SELECT_MULTI,
	};

	enum DropModeFlags : int {
		DROP_MODE_DISABLED = 0,
		DROP_MODE_ON_ITEM = 1,
		DROP_MODE_INBETWEEN = 2,
	};

	struct ColumnInfo {
		int min_width = 1; // the width when fixed, the weight when expanding; at least 1
		bool expand = true;
		String title;
	};

	struct Cache {
		enum ClickType {
			CLICK_NONE,
			CLICK_TITLE,
			CLICK_BUTTON,
		};

		Ref<Font> font;
		Ref<Font> title_button_font;
		Ref<StyleBox> bg;
		Ref<StyleBox> selected;
		Ref<StyleBox> selected_focus;
		Ref<StyleBox> cursor;
		Ref<StyleBox> cursor_unfocused;
		Ref<StyleBox> button_pressed;
		Ref<StyleBox> title_button;
		Ref<StyleBox> title_button_hover;
		Ref<StyleBox> title_button_pressed;
		Ref<StyleBox> custom_button;
		Ref<StyleBox> custom_button_hover;
		Ref<StyleBox> custom_button_pressed;
		Color title_button_color;
		Ref<Texture> checked;
		Ref<Texture> unchecked;
		Ref<Texture> arrow_collapsed;
		Ref<Texture> arrow;
		Ref<Texture> select_arrow;
		Ref<Texture> updown;
		Color font_color;
		Color font_color_selected;
		Color guide_color;
		Color drop_position_color;
		Color relationship_line_color;
		Color custom_button_font_highlight;
		// Constants read as 0 until the first refresh.
		int hseparation = 0;
		int vseparation = 0;
		int item_margin = 0;
		int button_margin = 0;
		Point2 offset; // the scroll offset, taken from the bars at every draw
		int draw_relationship_lines = 0;
		int draw_guides = 0;
		int scroll_border = 0;
		int scroll_speed = 0;

		ClickType click_type = CLICK_NONE; // what the press in progress hit
		ClickType hover_type = CLICK_NONE;
		int click_index = -1; // title column or button index pressed
		int click_id = -1; // id of the pressed cell button
		TreeItem *click_item = nullptr; // item of the pressed cell button
		int click_column = 0;
		int hover_index = -1; // title column under the pointer
		Point2 click_pos;
		TreeItem *hover_item = nullptr;
		int hover_cell = -1;
		Point2i text_editor_position; // where the text editor was last placed
	};

private:
	friend class TreeItem;

	TreeItem *root = nullptr;
	TreeItem *popup_edited_item = nullptr; // the open editor or option menu edits its cell
	TreeItem *selected_item = nullptr; // the cursor
	TreeItem *edited_item = nullptr; // the item last reported edited
	TreeItem *drop_mode_over = nullptr;
	int drop_mode_section = 0; // -1 above, 0 on, 1 below drop_mode_over
	TreeItem *single_select_defer = nullptr; // a multi-mode click applied on release
	int single_select_defer_column = 0;
	int pressed_button = -1;
	bool pressing_for_editor = false; // a left press armed the editor; the release decides
	Vector2 pressing_pos;
	float range_drag_base = 0;
	bool range_drag_enabled = false; // a number is dragged with the pointer captured
	Vector2 range_drag_capture_pos;
	bool propagate_mouse_activated = false;
	Rect2 custom_popup_rect;
	int edited_col = -1;
	int selected_col = -1; // the cursor column
	int popup_edited_item_col = -1; // only ever a valid column when set
	bool hide_root = false;
	SelectMode select_mode = SELECT_SINGLE;
	int blocked = 0; // above 0 while a press walks the rows: no item creation, clearing or column change
	int drop_mode_flags = 0;
	bool column_titles_visible = false;
	LineEdit *text_editor; // child, top level; never null
	HSlider *value_editor; // child, top level; never null
	bool updating_value_editor = false;
	uint64_t focus_in_id = 0; // the scene tree's event count when focus came in
	PopupMenu *popup_menu; // child, top level; never null
	Vector<ColumnInfo> columns; // at least one
	Timer *range_click_timer; // child; never null
	TreeItem *range_item_last = nullptr; // item whose number arrows are held
	bool range_up_last = false;
	Cache cache;
	HScrollBar *h_scroll; // child; never null
	VScrollBar *v_scroll; // child; never null
	uint64_t last_keypress = 0; // msec of the last typed character; 0: no search running
	String incr_search;
	float drag_speed = 0;
	float drag_from = 0;
	float drag_accum = 0;
	bool drag_touching = false;
	bool drag_touching_deaccel = false;
	bool click_handled = false;
	bool allow_rmb_select = false;
	bool scrolling = false; // a drag and drop runs: the edges scroll
	bool allow_reselect = false;
	bool hide_folding = false;
	// Items freed so far: a walk over a list taken earlier checks its
	// entries again only when this moved.
	uint64_t items_freed = 0;
	// Items taken out of the hierarchy by remove_child: the tree frees the
	// ones still alive with itself.
	Vector<ObjectID> detached_items;
	uint64_t draw_freed_mark = 0; // items_freed when the draw began
	// The row appended last: while it is still its parent's last child, the
	// next append to that parent goes after it without walking the siblings.
	TreeItem *last_appended = nullptr;

	// An item that is alive and belongs to this tree, from an id.
	TreeItem *_live_item(ObjectID p_id) const;
	// Whether the object of p_id (this tree, after a signal) still exists: a
	// handler may free the tree itself, and then nothing of it is touched.
	static bool _alive(ObjectID p_id) { return ObjectDB::get_instance(p_id) != nullptr; }
	void _item_freed(TreeItem *p_item);

	// Layout helpers (tree.cpp).
	int _bg_left() const;
	int _bg_top() const;
	Point2 _bg_offset() const;
	Size2 _bg_minimum_size() const;

	// Painting (tree_draw.cpp).
	void _draw();
	bool _draw_interrupted();
	void _draw_row(const Point2i &p_pos, const Point2 &p_draw_ofs, int p_label_h, TreeItem *p_item);
	void _draw_cell_buttons(TreeItem *p_item, int p_column, const Point2i &p_pos, const Point2 &p_draw_ofs, int p_label_h, int p_ofs, int &r_w, int &r_bw);
	void _draw_cell_content(TreeItem *p_item, int p_column, Rect2i p_item_rect, int p_label_h, int p_ascent, Color p_col);
	void _draw_drop_marks(TreeItem *p_item, const Rect2i &p_cell_rect);
	void _draw_title_row(int p_tbh);
	void _physics_step();
	void _editors_follow();

	// Selection and keys (tree_select.cpp).
	bool _select_walk(TreeItem *p_current, TreeItem *p_selected, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect);
	void _select_cell(TreeItem *p_item, TreeItem *p_selected, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect);
	bool _key_actions(const Ref<InputEvent> &p_event, const InputEventKey *p_key, bool p_command);
	bool _move_right(const InputEventKey *p_key);
	bool _move_left(const InputEventKey *p_key);
	void _fold_walk(bool p_collapse);
	bool _page(bool p_down);
	bool _accept_action();
	bool _select_action();
	void _go_up();
	void _go_down();
	void _cursor_to(TreeItem *p_candidate, bool p_down);
	void _type_ahead(uint32_t p_unicode);
	void _move_column(int p_column);

	// Pointer input (tree_mouse.cpp).
	void _mouse_motion(const InputEventMouseMotion *p_mm);
	void _mouse_button(const Ref<InputEvent> &p_event);
	void _button_press(const Ref<InputEventMouseButton> &p_mb);
	void _button_release(const InputEventMouseButton *p_mb);
	int _title_column_at(float p_x) const;
	void _pan(const Ref<InputEvent> &p_event);
	int _row_hit(const Point2i &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod, int p_item_h);
	bool _hit_selection(TreeItem *p_item, int p_col, int p_button, bool p_doubleclick, const Ref<InputEventWithModifiers> &p_mod);
	int _hit_editing(TreeItem *p_item, int p_col, const Point2i &p_pos, int p_x, int p_col_width, int p_col_ofs, int p_y_ofs, int p_item_h, int p_button, bool p_already_selected, bool p_already_cursor);

	// Editing (tree_edit.cpp).
	void _fill_option_menu(const TreeItem::Cell &p_cell);
	void _open_text_editor(TreeItem::Cell &p_cell, const Rect2 &p_rect);

	// Script forms.
	TreeItem *_create_item_bind(Object *p_parent, int p_idx) { return create_item(Object::cast_to<TreeItem>(p_parent), p_idx); }
	TreeItem *_get_next_selected_bind(Object *p_from) { return get_next_selected(Object::cast_to<TreeItem>(p_from)); }
	Rect2 _get_item_rect_bind(Object *p_item, int p_column) const { return _get_item_rect(p_item, p_column); }
	void _scroll_moved(float p_value) { update(); }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Structure (tree.cpp).
	TreeItem *create_item(TreeItem *p_parent = nullptr, int p_idx = -1);
	TreeItem *get_root() const { return root; }
	void clear();
	void set_columns(int p_columns);
	int get_columns() const { return columns.size(); }
	void _grow_detached_cells(TreeItem *p_item);
	void propagate_set_columns(TreeItem *p_item);
	void set_column_min_width(int p_column, int p_min_width);
	void set_column_expand(int p_column, bool p_expand);
	void set_column_title(int p_column, const String &p_title);
	String get_column_title(int p_column) const;
	void set_hide_root(bool p_enabled);
	bool is_root_hidden() const { return hide_root; }
	void set_column_titles_visible(bool p_show);
	bool are_column_titles_visible() const { return column_titles_visible; }
	void set_hide_folding(bool p_hide);
	bool is_folding_hidden() const { return hide_folding; }

	// Layout (tree.cpp).
	int compute_item_height(TreeItem *p_item) const;
	int get_item_height(TreeItem *p_item) const;
	int get_item_offset(TreeItem *p_item) const;
	int get_column_width(int p_column) const;
	int _get_title_button_height() const;
	Rect2 _get_item_rect(Object *p_object, int p_column = -1) const;
	Size2 get_internal_min_size() const;
	void update_scrollbars();
	void update_cache();
	Size2 get_minimum_size() const override { return Size2(1, 1); }

	// Painting (tree_draw.cpp).
	int draw_item(const Point2i &p_pos, const Point2 &p_draw_ofs, const Size2 &p_draw_size, TreeItem *p_item);
	void draw_item_rect(TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color, const Color &p_icon_color);

	// Selection and keys (tree_select.cpp).
	void select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev = nullptr, bool *r_in_range = nullptr, bool p_force_deselect = false);
	TreeItem *get_selected() const { return selected_item; }
	int get_selected_column() const { return selected_col; }
	void set_select_mode(SelectMode p_mode) { select_mode = p_mode; }
	SelectMode get_select_mode() const { return select_mode; }
	void set_allow_reselect(bool p_allow) { allow_reselect = p_allow; }
	bool get_allow_reselect() const { return allow_reselect; }
	TreeItem *get_next_selected(TreeItem *p_item);
	int _count_selected_items(TreeItem *p_from) const;
	void deselect_all();
	void ensure_cursor_is_visible();
	void _gui_input(const Ref<InputEvent> &p_event) override;

	// Pointer input (tree_mouse.cpp).
	int propagate_mouse_event(const Point2i &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod);
	void _range_click_timeout();
	int get_pressed_button() const { return pressed_button; }
	Rect2 get_custom_popup_rect() const { return custom_popup_rect; }
	void set_allow_rmb_select(bool p_allow) { allow_rmb_select = p_allow; }
	bool get_allow_rmb_select() const { return allow_rmb_select; }

	// Hit tests, tooltips, search, drop state (tree_query.cpp).
	TreeItem *_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height, int &r_section) const;
	TreeItem *get_item_at_position(const Point2 &p_pos) const;
	int get_column_at_position(const Point2 &p_pos) const;
	int get_drop_section_at_position(const Point2 &p_pos) const;
	String get_tooltip(const Point2 &p_pos) const override;
	TreeItem *_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards = false);
	void set_drop_mode_flags(int p_flags);
	int get_drop_mode_flags() const { return drop_mode_flags; }
	Vector2 get_scroll() const;

	// In-place editing (tree_edit.cpp).
	bool edit_selected();
	void item_edited(int p_column, TreeItem *p_item, bool p_lmb = true);
	TreeItem *get_edited() const { return edited_item; }
	int get_edited_column() const { return edited_col; }
	void text_editor_enter(const String &p_text);
	void _text_editor_modal_close();
	void value_editor_changed(double p_value);
	void popup_select(int p_option);

	// The child controls, for the tests of their placement.
	LineEdit *get_text_editor() const { return text_editor; }
	HSlider *get_value_editor() const { return value_editor; }
	PopupMenu *get_popup_menu() const { return popup_menu; }
	HScrollBar *get_h_scroll() const { return h_scroll; }
	VScrollBar *get_v_scroll() const { return v_scroll; }
	const Cache &get_cache() const { return cache; }

	Tree();
	~Tree() override;
};

DECLARE_RELOCATABLE(Tree::ColumnInfo)

#endif // QV_TREE_H
