#include "scene/gui/grid_container.h"

#include "core/object/class_db.h"
#include "core/templates/local_vector.h"

namespace {

// Lengths of the grid are summed in 64 bits: separations a script
// overrides near the int limits add up past what an int holds over a few
// lines. A float length is truncated toward zero into that range.
int64_t grid_trunc(float p_length) {
	const float limit = float(int64_t(1) << 62);
	if (!(p_length == p_length)) {
		return 0;
	}
	return p_length >= limit ? int64_t(1) << 62 : p_length <= -limit ? -(int64_t(1) << 62) : int64_t(p_length);
}

// Per column or row of one computation: the largest minimum of its
// children (truncated), whether it has one at all, and whether it expands.
struct Line {
	int minimum = 0;
	bool has_minimum = false;
	bool expanded = false;
};

struct Lines {
	LocalVector<Line> lines;
	// Expanding lines past the table, none with a child: the columns a
	// short grid leaves empty, counted rather than stored (a grid may
	// have far more columns than children).
	int empty_expanded = 0;

	Line &at(int p_index) {
		if ((int)lines.size() <= p_index) {
			lines.resize(p_index + 1);
		}
		return lines[p_index];
	}
	void raise(int p_index, int p_value) {
		Line &l = at(p_index);
		l.minimum = l.has_minimum ? MAX(l.minimum, p_value) : p_value;
		l.has_minimum = true;
	}
	int minimum(int p_index) const { // a line without a child counts as 0
		return p_index < (int)lines.size() ? lines[p_index].minimum : 0;
	}
	bool expanded(int p_index) const {
		return p_index < (int)lines.size() && lines[p_index].expanded;
	}
	int expanded_count() const {
		int n = empty_expanded;
		for (unsigned i = 0; i < lines.size(); i++) {
			n += lines[i].expanded;
		}
		return n;
	}
	// Takes out of the sharing every expanded line whose minimum would not
	// fit an equal share, widest first (the lower index among equals), and
	// gives back the length each remaining one gets.
	int64_t settle(float p_remaining) {
		for (;;) {
			const int count = expanded_count();
			if (count == 0) {
				return 0;
			}
			const float share = p_remaining / count;
			int candidate = -1;
			bool all_fit = true;
			for (unsigned i = 0; i < lines.size(); i++) {
				if (!lines[i].expanded) {
					continue;
				}
				if (candidate < 0 || lines[i].minimum > lines[candidate].minimum) {
					candidate = i;
				}
				if (all_fit && lines[i].minimum > share) {
					all_fit = false;
				}
			}
			if (empty_expanded > 0 && share < 0) {
				all_fit = false;
			}
			if (all_fit) {
				return grid_trunc(p_remaining / count);
			}
			if (candidate < 0) {
				// Only the empty lines are left and none fits a negative
				// share: they all drop out.
				return 0;
			}
			lines[candidate].expanded = false;
			p_remaining -= lines[candidate].minimum;
		}
	}
};

// Calls p_fn(control, row, column) for each child that takes a cell: a
// control visible in the tree, or by its own flag; top-level children take
// one like any other. Cells are numbered in child order, leaving no holes.
template <class F>
void each_cell(const Node *p_grid, int p_columns, bool p_visible_in_tree, F p_fn) {
	int k = 0;
	for (int i = 0; i < p_grid->get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(p_grid->get_child(i));
		if (!c || !(p_visible_in_tree ? c->is_visible_in_tree() : c->is_visible())) {
			continue;
		}
		p_fn(c, k / p_columns, k % p_columns);
		k++;
	}
}

} // namespace

GridContainer::GridContainer() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

void GridContainer::set_columns(int p_columns) {
	ERR_FAIL_COND(p_columns < 1);
	columns = p_columns;
	queue_sort();
	minimum_size_changed();
}

Size2 GridContainer::get_minimum_size() const {
	const int hsep = get_constant("hseparation");
	const int vsep = get_constant("vseparation");
	Lines cols;
	Lines rows;
	int max_col = 0;
	int max_row = 0;
	int k = 0;
	each_cell(this, columns, false, [&](Control *c, int row, int col) {
		const Size2 min = c->get_combined_minimum_size();
		cols.raise(col, int(min.x));
		rows.raise(row, int(min.y));
		max_col = MAX(max_col, col);
		max_row = MAX(max_row, row);
		k++;
	});
	if (k == 0) {
		return Size2();
	}
	int64_t w = int64_t(hsep) * max_col;
	int64_t h = int64_t(vsep) * max_row;
	for (unsigned i = 0; i < cols.lines.size(); i++) {
		w += cols.lines[i].minimum;
	}
	for (unsigned i = 0; i < rows.lines.size(); i++) {
		h += rows.lines[i].minimum;
	}
	return Size2(float(w), float(h));
}

void GridContainer::_resort() {
	const int hsep = get_constant("hseparation");
	const int vsep = get_constant("vseparation");
	// The separations count every child, of any kind and visibility.
	const int n = get_child_count();
	const int sep_cols = MIN(n, columns);
	const int sep_rows = int(Math::ceil(float(n) / float(columns)));

	Lines cols;
	Lines rows;
	int k = 0;
	each_cell(this, columns, true, [&](Control *c, int row, int col) {
		const Size2 min = c->get_combined_minimum_size();
		cols.raise(col, int(min.x));
		rows.raise(row, int(min.y));
		if (c->get_h_size_flags() & SIZE_EXPAND) {
			cols.at(col).expanded = true;
		}
		if (c->get_v_size_flags() & SIZE_EXPAND) {
			rows.at(row).expanded = true;
		}
		k++;
	});
	// Without a full row, the columns that hold nothing expand (and take
	// their share of the width, left empty).
	cols.empty_expanded = MAX(columns - k, 0);

	Size2 remaining = get_size();
	for (unsigned i = 0; i < cols.lines.size(); i++) {
		if (cols.lines[i].has_minimum && !cols.lines[i].expanded) {
			remaining.x -= cols.lines[i].minimum;
		}
	}
	for (unsigned i = 0; i < rows.lines.size(); i++) {
		if (rows.lines[i].has_minimum && !rows.lines[i].expanded) {
			remaining.y -= rows.lines[i].minimum;
		}
	}
	remaining.y -= float(int64_t(vsep) * (MAX(sep_rows, 1) - 1));
	remaining.x -= float(int64_t(hsep) * (MAX(sep_cols, 1) - 1));

	const int64_t col_expand = cols.settle(remaining.x);
	const int64_t row_expand = rows.settle(remaining.y);

	int64_t col_ofs = 0;
	int64_t row_ofs = 0;
	each_cell(this, columns, true, [&](Control *c, int row, int col) {
		int64_t x = col_ofs;
		if (col == 0) {
			x = 0;
			if (row > 0) {
				row_ofs += (rows.expanded(row - 1) ? row_expand : rows.minimum(row - 1)) + vsep;
			}
		}
		const int64_t w = cols.expanded(col) ? col_expand : cols.minimum(col);
		const int64_t h = rows.expanded(row) ? row_expand : rows.minimum(row);
		fit_child_in_rect(c, Rect2(float(x), float(row_ofs), float(w), float(h)));
		col_ofs = grid_trunc(float(x) + float(w) + float(hsep));
	});
}

void GridContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			break;
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		default:
			break;
	}
}

void GridContainer::_bind_methods() {
	ClassDB::bind_method("set_columns", &GridContainer::set_columns);
	ClassDB::bind_method("get_columns", &GridContainer::get_columns);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "columns", PROPERTY_HINT_RANGE, "1,1024,1"), "set_columns", "get_columns");
}
