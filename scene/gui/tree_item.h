#ifndef QV_TREE_ITEM_H
#define QV_TREE_ITEM_H

// TreeItem: one row of a Tree. It holds one cell per tree column (text,
// check box, number or option list, icon or custom drawing, with buttons at
// the cell's right end), its links in the item hierarchy (parent, next
// sibling, first child; no back link), its fold state and a minimum height.
// Items are made only by Tree::create_item; the tree owns them and frees a
// whole subtree with its top item, and a script may free one itself.
//
// Every setter that changes what is seen asks the tree to redraw. Freeing
// an item clears every field of its tree that points at it.
//
// Sources: tree_item.cpp (cells, buttons, selection, hierarchy, life
// cycle), tree_item_bind.cpp (the script interface).

#include "core/math/rect2.h"
#include "core/object/object.h"
#include "core/templates/vector.h"
#include "scene/resources/texture.h"

class Tree;

class TreeItem : public Object {
	QVCLASS(TreeItem, Object);

public:
	// Neither enumeration is checked: any int is stored.
	enum TreeCellMode : int {
		CELL_MODE_STRING,
		CELL_MODE_CHECK,
		CELL_MODE_RANGE,
		CELL_MODE_ICON,
		CELL_MODE_CUSTOM,
	};

	enum TextAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
	};

	struct Cell {
		struct Button {
			int id = 0; // reported by "button_pressed"
			bool disabled = false;
			Ref<Texture> texture; // never null once added
			Color color = Color(1, 1, 1, 1);
			String tooltip;
		};

		TreeCellMode mode = CELL_MODE_STRING;
		Ref<Texture> icon;
		Rect2i icon_region; // all zero: the whole texture
		String text; // in range mode also the option list "label[:id],..."
		String suffix;
		double min = 0;
		double max = 100;
		double step = 1; // 0 or less: values are not snapped
		double value = 0;
		int icon_max_width = 0; // 0 or less: no limit
		bool expr = false;
		bool checked = false;
		bool editable = false;
		bool selected = false;
		bool selectable = true;
		bool custom_color = false;
		Color color;
		bool custom_bg_color = false;
		bool custom_bg_outline = false; // read only while custom_bg_color is set
		Color bg_color;
		bool custom_button = false;
		bool expand_right = false;
		Color icon_modulate = Color(1, 1, 1, 1);
		TextAlign text_align = ALIGN_LEFT;
		Variant metadata;
		String tooltip;
		ObjectID custom_draw_object_id = 0;
		StringName custom_draw_callback;
		Vector<Button> buttons;

		// The size the icon is laid out at: (0, 0) without one.
		Size2 get_icon_size() const;
	};

private:
	friend class Tree;

	Vector<Cell> cells; // one per tree column, always
	bool collapsed = false;
	bool disable_folding = false;
	int custom_minimum_height = 0;
	TreeItem *parent = nullptr; // null for the root and a detached item
	TreeItem *next = nullptr; // next sibling
	TreeItem *children = nullptr; // first child
	Tree *tree = nullptr; // the creating tree; never null for a created item

	void _changed_notify();
	// Takes p_item out of the child list; false when it is not a child.
	bool _unlink_child(TreeItem *p_item);
	// This item and its subtree in pre-order, collapsed branches included.

	// Script forms.
	void _remove_child_bind(Object *p_child);
	void _set_custom_draw_bind(int p_column, Object *p_object, const String &p_callback) { set_custom_draw(p_column, p_object, p_callback); }
	Variant _call_recursive_bind(const Variant **p_args, int p_argcount, VariantCallError &r_error);

protected:
	static void _bind_methods();

public:
	// Cells (the column is checked against the cells first).
	void set_cell_mode(int p_column, TreeCellMode p_mode);
	TreeCellMode get_cell_mode(int p_column) const;
	void set_checked(int p_column, bool p_checked);
	bool is_checked(int p_column) const;
	void set_text(int p_column, const String &p_text);
	String get_text(int p_column) const;
	void set_suffix(int p_column, const String &p_suffix);
	String get_suffix(int p_column) const;
	void set_icon(int p_column, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(int p_column) const;
	void set_icon_region(int p_column, const Rect2 &p_region);
	Rect2 get_icon_region(int p_column) const;
	void set_icon_max_width(int p_column, int p_max);
	int get_icon_max_width(int p_column) const;
	void set_icon_modulate(int p_column, const Color &p_modulate);
	Color get_icon_modulate(int p_column) const;
	void set_range(int p_column, double p_value);
	double get_range(int p_column) const;
	void set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp = false);
	Dictionary get_range_config(int p_column) const;
	void set_metadata(int p_column, const Variant &p_meta);
	Variant get_metadata(int p_column) const;
	void set_custom_draw(int p_column, Object *p_object, const StringName &p_callback);
	void set_editable(int p_column, bool p_editable);
	bool is_editable(int p_column) const;
	void set_selectable(int p_column, bool p_selectable);
	bool is_selectable(int p_column) const;
	bool is_selected(int p_column) const;
	void set_custom_color(int p_column, const Color &p_color);
	void clear_custom_color(int p_column);
	Color get_custom_color(int p_column) const;
	void set_custom_bg_color(int p_column, const Color &p_color, bool p_bg_outline = false);
	void clear_custom_bg_color(int p_column);
	Color get_custom_bg_color(int p_column) const;
	void set_custom_as_button(int p_column, bool p_button);
	bool is_custom_set_as_button(int p_column) const;
	void set_expand_right(int p_column, bool p_enable);
	bool get_expand_right(int p_column) const;
	void set_tooltip(int p_column, const String &p_tooltip);
	String get_tooltip(int p_column) const;
	void set_text_align(int p_column, TextAlign p_align);
	TextAlign get_text_align(int p_column) const;

	// Buttons of a cell.
	void add_button(int p_column, const Ref<Texture> &p_button, int p_id = -1, bool p_disabled = false, const String &p_tooltip = "");
	int get_button_count(int p_column) const;
	Ref<Texture> get_button(int p_column, int p_idx) const;
	String get_button_tooltip(int p_column, int p_idx) const;
	void set_button(int p_column, int p_idx, const Ref<Texture> &p_button);
	void erase_button(int p_column, int p_idx);
	void set_button_disabled(int p_column, int p_idx, bool p_disabled);
	bool is_button_disabled(int p_column, int p_idx) const;

	// Selection through the tree.
	void select(int p_column);
	void deselect(int p_column);

	// Hierarchy.
	TreeItem *get_parent() const { return parent; }
	TreeItem *get_next() const { return next; }
	TreeItem *get_children() const { return children; }
	TreeItem *get_prev();
	TreeItem *get_next_visible(bool p_wrap = false);
	TreeItem *get_prev_visible(bool p_wrap = false);
	Tree *get_tree() const { return tree; }
	void remove_child(TreeItem *p_item);
	void move_to_top();
	void move_to_bottom();
	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }
	void set_disable_folding(bool p_disable);
	bool is_folding_disabled() const { return disable_folding; }
	void set_custom_minimum_height(int p_height);
	int get_custom_minimum_height() const { return custom_minimum_height; }
	// Calls p_method on this item and its subtree, an item before its children.
	void call_recursive(const StringName &p_method, const Variant **p_args, int p_argcount, VariantCallError &r_error);

	const Cell &get_cell(int p_column) const { return cells[p_column]; } // p_column must be valid

	explicit TreeItem(Tree *p_tree = nullptr);
	~TreeItem() override;
};

DECLARE_RELOCATABLE(TreeItem::Cell::Button)
DECLARE_RELOCATABLE(TreeItem::Cell)

#endif // QV_TREE_ITEM_H
