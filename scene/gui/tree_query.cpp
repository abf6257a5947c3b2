// Tree: from a point to a row, a column and a drop section; the tooltip of
// a point; the text search of the type-ahead and the cursor keys; the drop
// mode flags and the scroll position.

#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"
#include "scene/resources/style_box.h"

namespace {

// The section of a row p_h high at the row-relative height p_y.
int tree_drop_section(int p_flags, int p_h, float p_y) {
	if (p_flags == Tree::DROP_MODE_ON_ITEM) {
		return 0;
	}
	if (p_flags == Tree::DROP_MODE_INBETWEEN) {
		return p_y >= p_h / 2 ? 1 : -1;
	}
	if (p_y < p_h / 4) {
		return -1;
	}
	return p_y >= (3 * p_h) / 4 ? 1 : 0;
}

// A local point in content coordinates; false above the rows.
bool tree_content_point(const Tree *p_tree, const Point2 &p_local, const Point2 &p_bg_offset, Point2 &r_pos) {
	r_pos = p_local - p_bg_offset;
	r_pos.y -= p_tree->_get_title_button_height();
	if (r_pos.y < 0) {
		return false;
	}
	r_pos += p_tree->get_scroll();
	return true;
}

} // namespace

TreeItem *Tree::_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height, int &r_section) const {
	Point2 pos = p_pos;
	if (p_item != root || !hide_root) {
		r_height = compute_item_height(p_item) + cache.vseparation;
		if (pos.y < r_height) {
			r_section = tree_drop_section(drop_mode_flags, r_height, pos.y);
			for (int i = 0; i < columns.size(); i++) {
				const int w = get_column_width(i);
				if (pos.x < w) {
					r_column = i;
					return p_item;
				}
				pos.x -= w;
			}
			return nullptr;
		}
		pos.y -= r_height;
	} else {
		r_height = 0;
	}
	if (p_item->collapsed) {
		return nullptr;
	}
	for (TreeItem *c = p_item->children; c; c = c->next) {
		int h = 0;
		TreeItem *found = _find_item_at_pos(c, pos, r_column, h, r_section);
		pos.y -= h;
		r_height += h;
		if (found) {
			return found;
		}
	}
	return nullptr;
}

TreeItem *Tree::get_item_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, _bg_offset(), pos)) {
		return nullptr;
	}
	int col = -1;
	int h = 0;
	int section = 0;
	return _find_item_at_pos(root, pos, col, h, section);
}

int Tree::get_column_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, _bg_offset(), pos)) {
		return -1;
	}
	int col = -1;
	int h = 0;
	int section = 0;
	return _find_item_at_pos(root, pos, col, h, section) ? col : -1;
}

int Tree::get_drop_section_at_position(const Point2 &p_pos) const {
	Point2 pos;
	if (!root || !tree_content_point(this, p_pos, _bg_offset(), pos)) {
		return -100;
	}
	int col = -1;
	int h = 0;
	int section = 0;
	return _find_item_at_pos(root, pos, col, h, section) ? section : -100;
}

String Tree::get_tooltip(const Point2 &p_pos) const {
	Point2 pos;
	if (root && tree_content_point(this, p_pos, _bg_offset(), pos)) {
		int col = -1;
		int h = 0;
		int section = 0;
		if (TreeItem *it = _find_item_at_pos(root, pos, col, h, section)) {
			const TreeItem::Cell &c = it->cells[col];
			for (int i = 0; i < col; i++) {
				pos.x -= get_column_width(i);
			}
			int col_width = get_column_width(col);
			const float pad_w = cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size().width : 0;
			for (int j = c.buttons.size() - 1; j >= 0; j--) {
				const float w = c.buttons[j].texture->get_size().width + pad_w;
				if (pos.x > col_width - w && !c.buttons[j].tooltip.empty()) {
					return c.buttons[j].tooltip;
				}
				col_width -= w;
			}
			return c.tooltip.empty() ? c.text : c.tooltip;
		}
	}
	return Control::get_tooltip(p_pos);
}

TreeItem *Tree::_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards) {
	TreeItem *from = p_at;
	TreeItem *loop = nullptr; // the item the first step reached
	// From a row hidden under a collapsed one the wrapped walk never comes
	// back to its start: a round takes at most as many steps as there are rows.
	int rows = 0;
	for (TreeItem *it = root; it;) {
		rows++;
		if (it->children) {
			it = it->children;
			continue;
		}
		while (it && !it->next) {
			it = it->parent;
		}
		it = it ? it->next : nullptr;
	}
	int steps = 0;
	TreeItem *at = p_at;
	while (at) {
		for (int i = 0; i < columns.size(); i++) {
			if (at->get_text(i).findn(p_find) == 0 && (!p_selectable || at->is_selectable(i))) {
				if (r_col) {
					*r_col = i;
				}
				return at;
			}
		}
		at = p_backwards ? at->get_prev_visible(true) : at->get_next_visible(true);
		if (at == from || ++steps > rows) {
			return nullptr;
		}
		if (!loop) {
			loop = at;
		} else if (at == loop) {
			return nullptr;
		}
	}
	return nullptr;
}

void Tree::set_drop_mode_flags(int p_flags) {
	if (drop_mode_flags == p_flags) {
		return;
	}
	drop_mode_flags = p_flags;
	if (drop_mode_flags == 0) {
		drop_mode_over = nullptr;
	}
	update();
}

Vector2 Tree::get_scroll() const {
	Vector2 ofs;
	if (h_scroll->is_visible_in_tree()) {
		ofs.x = h_scroll->get_value();
	}
	if (v_scroll->is_visible_in_tree()) {
		ofs.y = v_scroll->get_value();
	}
	return ofs;
}
