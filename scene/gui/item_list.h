#ifndef QV_ITEM_LIST_H
#define QV_ITEM_LIST_H

// ItemList: a flat list of items, each with optional text and icon, laid
// out in rows of one or more columns under a vertical scroll bar. Changes
// never lay out at once: they request a redraw and, when the items'
// geometry may have changed, mark the layout dirty; the next draw lays
// everything out again. Hit tests and tooltips answer from the layout the
// last draw left.
//
// Sources: item_list.cpp (construction, items, selection, settings, the
// stored "items" array), item_list_draw.cpp (layout, drawing, hit tests,
// tooltips), item_list_input.cpp (mouse, keys, type-to-search and every
// signal), item_list_bind.cpp (the script interface).

#include "scene/gui/control.h"

class InputEventMouseButton;
class VScrollBar;

class ItemList : public Control {
	QVCLASS(ItemList, Control);

public:
	enum IconMode : int {
		ICON_MODE_TOP,
		ICON_MODE_LEFT
	};

	enum SelectMode : int {
		SELECT_SINGLE,
		SELECT_MULTI
	};

	struct Item {
		Ref<Texture> icon; // null: no icon
		bool icon_transposed = false;
		Rect2i icon_region; // texels; a size with a zero component means the whole texture
		Color icon_modulate = Color(1, 1, 1, 1);
		String text;
		bool selectable = true;
		bool selected = false;
		bool disabled = false;
		bool tooltip_enabled = true;
		Variant metadata;
		String tooltip;
		Color custom_fg = Color(0, 0, 0, 1); // opaque black stands for "none"
		Color custom_bg = Color(0, 0, 0, 0); // drawn when its alpha exceeds 0.001
		Rect2 layout_rect; // content coordinates, from the last layout
		Rect2 min_rect; // only its size is used: the item's own size from the last layout

		// The icon's size before scaling: the region's magnitude when set,
		// else the texture's; swapped when transposed.
		Size2 get_icon_size() const;
	};

private:
	int current = -1; // keyboard cursor; may lie past the end after removals
	bool layout_dirty = true;
	bool scroll_to_current = false; // consumed by the next draw
	bool same_column_width = false;
	bool auto_height = false;
	float content_height = 0; // kept by the layout while auto_height is on
	Vector<Item> items;
	Vector<int> row_guides; // content y of the line under each full row but the last
	SelectMode select_mode = SELECT_SINGLE;
	IconMode icon_mode = ICON_MODE_LEFT;
	VScrollBar *v_scroll_bar = nullptr; // child, made by the constructor
	uint64_t search_time = 0; // msec of the last typed character
	String search_text;
	int column_count = 1; // of the last layout: 1 to 2147483647
	int fixed_column_width = 0;
	int max_text_lines = 1; // at least 1
	int max_columns = 1; // 0: unbounded
	Size2 fixed_icon_size; // used when both components are above 0
	int pending_single_select = -1; // exclusive selection waiting for the left release
	bool allow_rmb_select = false;
	bool allow_reselect = false;
	float icon_scale = 1.0;

	void _changed(bool p_relayout);
	bool _uses_fixed_icon_size() const { return fixed_icon_size.x > 0 && fixed_icon_size.y > 0; }

	// Layout and drawing (item_list_draw.cpp).
	struct DrawContext;
	void _draw();
	void _layout(const Ref<StyleBox> &p_bg, int p_mw, const DrawContext &p_ctx);
	void _fit_columns(const Ref<StyleBox> &p_bg, int p_mw, float p_widest, const DrawContext &p_ctx);
	void _scroll_current_into_view();
	void _draw_guides(const DrawContext &p_ctx, const Ref<StyleBox> &p_bg, const Rect2 &p_clip);
	void _draw_item(DrawContext &p_ctx, int p_index, const Rect2 &p_rc);
	void _draw_icon(const DrawContext &p_ctx, const Item &p_item, Vector2 &r_text_ofs);
	void _draw_text(DrawContext &p_ctx, const Item &p_item, Vector2 p_text_ofs);

	// Input (item_list_input.cpp).
	bool _mouse_press(const InputEventMouseButton *p_mb);
	void _click_item(const InputEventMouseButton *p_mb, int p_index);
	bool _keys(const Ref<InputEvent> &p_event);
	void _move_to(int64_t p_target);
	void _search_step(bool p_up);
	void _type_to_search(uint32_t p_char);
	bool _row_search_active() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Items.
	void add_item(const String &p_text, const Ref<Texture> &p_icon = Ref<Texture>(), bool p_selectable = true);
	void add_icon_item(const Ref<Texture> &p_icon, bool p_selectable = true);
	int get_item_count() const { return items.size(); }
	void remove_item(int p_idx);
	void move_item(int p_from_idx, int p_to_idx);
	void clear();
	void sort_items_by_text();

	void set_item_text(int p_idx, const String &p_text);
	String get_item_text(int p_idx) const;
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	Ref<Texture> get_item_icon(int p_idx) const;
	void set_item_icon_transposed(int p_idx, bool p_transposed);
	bool is_item_icon_transposed(int p_idx) const;
	void set_item_icon_region(int p_idx, const Rect2 &p_region);
	Rect2 get_item_icon_region(int p_idx) const;
	void set_item_icon_modulate(int p_idx, const Color &p_modulate);
	Color get_item_icon_modulate(int p_idx) const;
	void set_item_selectable(int p_idx, bool p_selectable);
	bool is_item_selectable(int p_idx) const;
	void set_item_disabled(int p_idx, bool p_disabled);
	bool is_item_disabled(int p_idx) const;
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	Variant get_item_metadata(int p_idx) const;
	void set_item_custom_bg_color(int p_idx, const Color &p_color);
	Color get_item_custom_bg_color(int p_idx) const;
	void set_item_custom_fg_color(int p_idx, const Color &p_color);
	Color get_item_custom_fg_color(int p_idx) const;
	void set_item_tooltip_enabled(int p_idx, bool p_enabled);
	bool is_item_tooltip_enabled(int p_idx) const;
	void set_item_tooltip(int p_idx, const String &p_tooltip);
	String get_item_tooltip(int p_idx) const;
	// The item's record as the last layout left it (tests and drawing checks); p_idx must be valid.
	const Item &get_item_record(int p_idx) const { return items[p_idx]; }

	// Selection.
	void select(int p_idx, bool p_single = true);
	void unselect(int p_idx);
	void unselect_all();
	bool is_selected(int p_idx) const;
	void set_current(int p_current);
	int get_current() const { return current; }
	bool is_anything_selected() const;
	Vector<int> get_selected_items() const;

	// Settings.
	void set_fixed_column_width(int p_size);
	int get_fixed_column_width() const { return fixed_column_width; }
	void set_same_column_width(bool p_enable);
	bool is_same_column_width() const { return same_column_width; }
	void set_max_text_lines(int p_lines);
	int get_max_text_lines() const { return max_text_lines; }
	void set_max_columns(int p_amount);
	int get_max_columns() const { return max_columns; }
	void set_select_mode(SelectMode p_mode);
	SelectMode get_select_mode() const { return select_mode; }
	void set_icon_mode(IconMode p_mode);
	IconMode get_icon_mode() const { return icon_mode; }
	void set_fixed_icon_size(const Size2 &p_size);
	Size2 get_fixed_icon_size() const { return fixed_icon_size; }
	void set_icon_scale(float p_scale) { icon_scale = p_scale; }
	float get_icon_scale() const { return icon_scale; }
	void set_allow_rmb_select(bool p_allow) { allow_rmb_select = p_allow; }
	bool get_allow_rmb_select() const { return allow_rmb_select; }
	void set_allow_reselect(bool p_allow) { allow_reselect = p_allow; }
	bool get_allow_reselect() const { return allow_reselect; }
	void set_auto_height(bool p_enable);
	bool has_auto_height() const { return auto_height; }

	Array _get_items() const;
	void _set_items(const Array &p_items);

	// Layout, drawing and queries (item_list_draw.cpp).
	int get_item_at_position(const Point2 &p_pos, bool p_exact = false) const;
	String get_tooltip(const Point2 &p_pos) const override;
	Size2 get_minimum_size() const override;
	void ensure_current_is_visible();
	VScrollBar *get_v_scroll() { return v_scroll_bar; }
	int get_column_count() const { return column_count; }
	const Vector<int> &get_row_guides() const { return row_guides; }
	void _scroll_changed(double p_value);

	// Input (item_list_input.cpp).
	void _gui_input(const Ref<InputEvent> &p_event) override;

	ItemList();
	~ItemList() override;
};

// References, strings, a Variant and plain values: all move by memcpy.
template <>
struct is_relocatable<ItemList::Item> : std::true_type {};

#endif // QV_ITEM_LIST_H
