// Tree: the notification handler and the painting of the background, the
// rows and their cells in every mode, cell buttons, fold arrows, guides,
// relationship lines and the title row; the scrolling while a drag passes
// the edges or a touch drag coasts; the editor popups kept over their cell.
//
// Rows are painted depth first from the root; a row whose top lies below
// the visible area stops the whole walk, and rows above it are skipped
// (their subtrees are still walked). Content coordinates are shifted by the
// scroll offset and the background's content offset, each truncated.

#include "core/math/math_funcs.h"
#include "core/os/input.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "servers/redoru_rezize.h"

namespace {

// Turns notifications into painting, scroll steps and editor placement. A draw refreshes the theme
// cache and the scroll bars, then draw_item recurses through the items and hands visible rows to
// _draw_row, which layers buttons, backgrounds, content and cursor. These methods share
// cache.offset, the click and hover fields, and draw_freed_mark, which reveals that a script
// callback freed items. Painting also leaves data behind: _draw_row stores a rect on the item, and
// _editors_follow reads it later. Edge scrolling and touch coasting share one internal physics
// switch.
const Color tree_white(1, 1, 1, 1);

// The cell's icon size in whole pixels, scaled down to a positive maximum width.
Size2i tree_icon_size(const TreeItem::Cell &p_cell) {
	const Size2 s = p_cell.get_icon_size();
	int w = int(s.width);
	int h = int(s.height);
	if (p_cell.icon_max_width > 0 && w > p_cell.icon_max_width) {
		// The height is scaled before the width is overwritten, as it needs the old width. A 64x32
		// icon with a maximum of 16 becomes 32 * 16 / 64 = 8 high and 16 wide.
		h = h * p_cell.icon_max_width / w;
		w = p_cell.icon_max_width;
	}
	return Size2i(w, h);
}

// Whether a cell may be painted over by the cell to its left that expands right.
bool tree_cell_is_empty(const TreeItem::Cell &p_cell) {
	return !p_cell.editable && p_cell.mode == TreeItem::CELL_MODE_STRING && p_cell.text.empty() && p_cell.icon.is_null();
}

// The label of the option whose id is p_value, else the translated "(Other)".
String tree_option_label(const String &p_options, double p_value) {
	String label = RTR("(Other)");
	const Vector<String> options = p_options.split(",");
	for (int j = 0; j < options.size(); j++) {
		// An option without an explicit id takes its position in the list. In "Low:5,High,Max:9"
		// the ids are 5, 1 and 9, so value 1 gives "High" and value 7 keeps the fallback. With
		// duplicate ids the first one wins.
		int id = j;
		const String id_text = options[j].get_slicec(':', 1);
		if (!id_text.empty()) {
			id = id_text.to_int();
		}
		if (id == int(p_value)) {
			label = options[j].get_slicec(':', 0);
			break;
		}
	}
	return label;
}

} // namespace

void Tree::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			update_cache();
			break;
		case NOTIFICATION_DRAG_BEGIN:
			// A click waiting for its release is dropped once it turns into a drag, so the release
			// no longer changes the selection.
			single_select_defer = nullptr;
			if (cache.scroll_speed > 0) {
				scrolling = true;
				set_physics_process_internal(true);
			}
			break;
		case NOTIFICATION_DRAG_END:
			// The drop flags last for one drag only: whoever wants drop marks has to set them
			// again for the next one.
			drop_mode_flags = 0;
			scrolling = false;
			set_physics_process_internal(false);
			update();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_physics_step();
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Hiding or showing the control ends a touch coast, because _physics_step moves the
			// bar for it only while drag_touching is set.
			drag_touching = false;
			break;
		case NOTIFICATION_RESIZED:
		case NOTIFICATION_TRANSFORM_CHANGED:
			// The editors are top level and do not move along with the tree, so they are placed
			// again whenever it is resized or moved.
			_editors_follow();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			if (cache.hover_type != Cache::CLICK_NONE) {
				cache.hover_type = Cache::CLICK_NONE;
				update();
			}
			break;
		case NOTIFICATION_FOCUS_ENTER:
			focus_in_id = get_tree() ? get_tree()->get_event_count() : 0;
			break;
		default:
			break;
	}
}

void Tree::_draw() {
	// Comes first because the layout below is computed from the cached theme values, and the bars
	// have to be settled before any row is placed.
	update_cache();
	update_scrollbars();
	const RID ci = get_canvas_item();
	const Ref<StyleBox> bg_focus = get_stylebox("bg_focus");
	Point2 draw_ofs = _bg_offset();
	Size2 draw_size = get_size() - _bg_minimum_size();
	const Rect2 whole(Point2(), get_size());
	if (cache.bg.is_valid()) {
		cache.bg->draw(ci, whole);
	}
	if (has_focus() && bg_focus.is_valid()) {
		// The focus frame may reach outside the clipped area.
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(ci, true);
		bg_focus->draw(ci, whole);
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(ci, false);
	}
	const int tbh = _get_title_button_height();
	// Taken before the first row is painted, so that any item freed from here on is noticed by
	// _draw_interrupted.
	draw_freed_mark = items_freed;
	// The rows give up the height of the title row: with 24 pixels of titles in a 200 pixel area
	// they start 24 lower and have 176 left.
	draw_ofs.y += tbh;
	draw_size.y -= tbh;
	if (root) {
		draw_item(Point2i(), draw_ofs, draw_size, root);
	}
	if (column_titles_visible) {
		// Painted after the rows, so the titles cover any row that is scrolled partly beneath
		// them.
		_draw_title_row(tbh);
	}
}

// A custom draw callback that frees rows ends the painting: the walk may
// stand on one of them. The next draw shows the rows that are left.
bool Tree::_draw_interrupted() {
	if (items_freed == draw_freed_mark) {
		return false;
	}
	update();
	return true;
}

// Returns the height taken by the item and its unfolded descendants, or -1 to tell the callers
// that nothing further down needs painting. p_pos is in content coordinates; the scroll offset is
// subtracted only when something is compared or drawn.
int Tree::draw_item(const Point2i &p_pos, const Point2 &p_draw_ofs, const Size2 &p_draw_size, TreeItem *p_item) {
	// A row at 500 with a scroll of 200 lies at 300, so in an area 250 high it ends the walk.
	if (p_pos.y - cache.offset.y > p_draw_size.height) {
		return -1;
	}
	// A font's height may make a row as tall as int goes: sums of rows
	// and positions are taken in 64 bits and saturated where kept.
	const int label_h = font_pixels(double(int64_t(compute_item_height(p_item)) + cache.vseparation));
	int64_t htotal = 0;
	Point2 children_pos = p_pos;
	// A hidden root adds neither height nor indentation, so its children start at its own
	// position.
	if (p_item != root || !hide_root) {
		// Only a row whose bottom edge is below the top is painted: a 20 pixel row at 40 gives 0
		// with a scroll of 60 and is skipped, but gives 1 with a scroll of 59 and is painted.
		if (int64_t(p_pos.y) + label_h - cache.offset.y > 0) {
			ERR_FAIL_COND_V(cache.font.is_null(), -1);
			_draw_row(p_pos, p_draw_ofs, label_h, p_item);
			if (_draw_interrupted()) {
				return -1;
			}
		}
		htotal = label_h;
		children_pos = Point2(p_pos.x + cache.item_margin, int64_t(p_pos.y) + label_h);
	}
	if (p_item->collapsed) {
		return font_pixels(double(htotal));
	}

	const RID ci = get_canvas_item();
	const int ox = int(cache.offset.x);
	const int oy = int(cache.offset.y);
	const int dx = int(p_draw_ofs.x);
	const int dy = int(p_draw_ofs.y);
	const int arrow_w = cache.arrow.is_valid() ? cache.arrow->get_width() : 0;
	// Screen height where the next vertical connector begins, at first the top of the first child.
	// With 20 pixel rows and children at 20 and 40, the segments run from 30 to 20 and then from
	// 50 to 30, forming one unbroken line.
	int prev = int(children_pos.y - cache.offset.y + p_draw_ofs.y);
	for (TreeItem *c = p_item->children; c; c = c->next) {
		const bool lines = cache.draw_relationship_lines > 0 && !(hide_root && c->parent == root);
		if (lines) {
			const int m = (p_item->disable_folding || hide_folding) ? cache.hseparation : cache.item_margin;
			// The horizontal connector stops short by the arrow's width when the child has a fold
			// arrow. With both margins 16, an arrow of 12 and the parent at 0, it runs from 10 to
			// 20 for such a child and from 10 to 32 for a leaf.
			const int root_x = int(children_pos.x + m) - ox + dx - (c->children ? arrow_w : 0);
			const int root_y = font_pixels(double(int64_t(font_pixels(children_pos.y + label_h / 2)) - oy + dy));
			const int parent_x = p_pos.x + m - arrow_w / 2 - ox + dx;
			if (root_y + 1 >= 0) {
				RedoruRezize::get_singleton()->canvas_item_add_line(ci, Point2(root_x, root_y), Point2(parent_x, root_y), cache.relationship_line_color, 1, false);
				RedoruRezize::get_singleton()->canvas_item_add_line(ci, Point2(parent_x, root_y), Point2(parent_x, prev), cache.relationship_line_color, 1, false);
			}
			// An earlier sibling already lay below the area. The connector just drawn carries the
			// vertical line out through the bottom edge, and nothing more is needed.
			if (htotal < 0) {
				return -1;
			}
			prev = root_y;
		} else if (htotal < 0) {
			continue;
		}
		const int child_h = draw_item(Point2i(int(children_pos.x), font_pixels(children_pos.y)), p_draw_ofs, p_draw_size, c);
		// Has to come before child_h or c->next is used, since the callback may have freed c or
		// p_item. Every level of the recursion makes the same check and unwinds.
		if (_draw_interrupted()) {
			return -1;
		}
		if (child_h < 0) {
			if (cache.draw_relationship_lines == 0) {
				return -1;
			}
			// With relationship lines on, the loop goes on for one more sibling to draw its
			// connector. Placing it at the bottom of the area keeps that line short however far
			// away the sibling really is.
			htotal = -1;
			children_pos.y = cache.offset.y + p_draw_size.height;
		} else {
			htotal += child_h;
			children_pos.y += child_h;
		}
	}
	return font_pixels(double(htotal));
}

// Paints one row from left to right in layers: selection, custom background, drop marks, content,
// cursor. ofs is the content x of the current cell, and w is the width still free in it.
void Tree::_draw_row(const Point2i &p_pos, const Point2 &p_draw_ofs, int p_label_h, TreeItem *p_item) {
	const RID ci = get_canvas_item();
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const int ascent = font_pixels(cache.font->get_ascent());
	const int ox = int(cache.offset.x);
	const int oy = int(cache.offset.y);
	const int dx = int(p_draw_ofs.x);
	const int dy = int(p_draw_ofs.y);
	const bool folding = !p_item->disable_folding && !hide_folding;
	const bool focused = has_focus();
	int ofs = p_pos.x + (folding ? cache.item_margin : cache.hseparation);
	int skip = 0;
	for (int i = 0; i < columns.size(); i++) {
		if (skip > 0) {
			skip--;
			continue;
		}
		int w = get_column_width(i);
		// Indentation comes out of column 0 alone, so the later columns stay aligned in every row.
		// With a column of 100 and ofs at 44 the cell keeps 56; once the indentation uses up the
		// column, the cell is left out and the next one starts at 100.
		if (i == 0) {
			w -= ofs;
			if (w <= 0) {
				ofs = get_column_width(0);
				continue;
			}
		} else {
			ofs += cache.hseparation;
			w -= cache.hseparation;
		}
		const TreeItem::Cell &cell = p_item->cells[i];
		int taken = 0;
		// Takes over empty cells to the right up to the first one with content. A cell of 56
		// followed by an empty column of 80 and then a filled one grows to 136, and one column is
		// skipped afterwards.
		if (cell.expand_right) {
			while (i + taken + 1 < columns.size() && tree_cell_is_empty(p_item->cells[i + taken + 1])) {
				taken++;
				w += get_column_width(i + taken);
			}
		}
		int bw = 0;
		// Runs before the rects are built, because it takes the buttons' space out of w and
		// reports it in bw.
		_draw_cell_buttons(p_item, i, p_pos, p_draw_ofs, p_label_h, ofs, w, bw);

		const Rect2i item_rect(ofs - ox + dx, font_pixels(double(int64_t(p_pos.y) - oy + dy)), w, p_label_h);
		Rect2i cell_rect = item_rect;
		// Later columns take the separation on their left into the cell rect, so guides and
		// selection boxes leave no gap between columns, while the content still starts after it.
		if (i != 0) {
			cell_rect.position.x -= cache.hseparation;
			cell_rect.size.x += cache.hseparation;
		}
		if (cache.draw_guides) {
			const int bottom = cell_rect.position.y + cell_rect.size.y;
			rs->canvas_item_add_line(ci, Point2(cell_rect.position.x, bottom), Point2(cell_rect.position.x + cell_rect.size.x, bottom), cache.guide_color, 1, false);
		}
		const Ref<StyleBox> &selected_box = focused ? cache.selected_focus : cache.selected;
		if (i == 0 && cell.selected && select_mode == SELECT_ROW && selected_box.is_valid()) {
			// The band spans the whole row and does not scroll sideways.
			const Rect2 band(_bg_left(), item_rect.position.y, int(get_size().width - _bg_minimum_size().width), item_rect.size.y);
			selected_box->draw(ci, band);
		}
		if (cell.selected || (select_mode == SELECT_ROW && p_item == selected_item)) {
			Rect2i r = cell_rect;
			if (!cell.text.empty()) {
				const int iw = cell.icon_max_width > 0 ? cell.icon_max_width : int(cell.get_icon_size().width);
				r.position.x += iw;
				r.size.x -= iw;
			}
			// _editors_follow places the open editors from this rect, which is relative to the
			// tree and as fresh as the last paint. It is stored for the cursor row in row mode
			// even when the cell is not selected.
			p_item->set_meta("__focus_rect", Rect2(r.position.x, r.position.y, r.size.x, r.size.y));
			if (cell.selected && selected_box.is_valid()) {
				selected_box->draw(ci, Rect2(r.position.x, r.position.y, r.size.x, r.size.y));
			}
		}
		// Painted after the selection box, so a filled custom background covers it. In column 0 it
		// starts at the left edge of the content area and includes the indentation.
		if (cell.custom_bg_color) {
			Rect2 r;
			if (i == 0) {
				r = Rect2(p_draw_ofs.x, cell_rect.position.y, ofs + w, cell_rect.size.y);
			} else {
				r = Rect2(cell_rect.position.x - cache.hseparation, cell_rect.position.y, cell_rect.size.x + cache.hseparation, cell_rect.size.y);
			}
			if (cell.custom_bg_outline) {
				rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y, r.size.x, 1), cell.bg_color);
				rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y + r.size.y - 1, r.size.x, 1), cell.bg_color);
				rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y, 1, r.size.y), cell.bg_color);
				rs->canvas_item_add_rect(ci, Rect2(r.position.x + r.size.x - 1, r.position.y, 1, r.size.y), cell.bg_color);
			} else {
				rs->canvas_item_add_rect(ci, r, cell.bg_color);
			}
		}
		if (drop_mode_flags && drop_mode_over == p_item) {
			_draw_drop_marks(p_item, cell_rect);
		}
		Color col;
		// A custom colour wins over the selected font colour, so such a cell keeps its text colour
		// when selected.
		if (cell.custom_color) {
			col = cell.color;
		} else {
			col = get_color(cell.selected ? "font_color_selected" : "font_color");
		}
		_draw_cell_content(p_item, i, item_rect, p_label_h, ascent, col);
		// p_item may be gone after a custom draw callback, so nothing of it is read before this
		// check.
		if (_draw_interrupted()) {
			return;
		}

		// The next column starts where this cell ends: for column 0 that is
		// its own width whatever the row's indentation, plus the columns it
		// took over. Going back to column 0's width would draw the columns
		// after a span one column to the left, over the span and away from
		// where they are clicked and titled.
		ofs += w + bw;
		// The cursor belongs to a single cell in multi mode and is painted over the content; the
		// other modes show none.
		if (select_mode == SELECT_MULTI && p_item == selected_item && i == selected_col) {
			const Ref<StyleBox> &box = focused ? cache.cursor : cache.cursor_unfocused;
			if (box.is_valid()) {
				box->draw(ci, Rect2(cell_rect.position.x, cell_rect.position.y, cell_rect.size.x, cell_rect.size.y));
			}
		}
		skip = taken;
	}

	if (folding && p_item->children) {
		const Ref<Texture> &arrow = p_item->collapsed ? cache.arrow_collapsed : cache.arrow;
		if (arrow.is_valid()) {
			arrow->draw(ci, Point2(p_pos.x + dx - ox, int64_t(p_pos.y) + dy - oy + (int64_t(p_label_h) - arrow->get_height()) / 2), tree_white);
		}
	}
}

// Places the buttons from the last to the first against the right edge, moving used width from r_w
// to r_bw so that their sum stays the same. With r_w at 100 and two buttons 20 wide with a margin
// of 2, they land at 80 and 58, leaving r_w at 56 and r_bw at 44.
void Tree::_draw_cell_buttons(TreeItem *p_item, int p_column, const Point2i &p_pos, const Point2 &p_draw_ofs, int p_label_h, int p_ofs, int &r_w, int &r_bw) {
	const RID ci = get_canvas_item();
	const Vector<TreeItem::Cell::Button> &buttons = p_item->cells[p_column].buttons;
	const Size2 pad = cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size() : Size2();
	const Point2 pad_ofs = cache.button_pressed.is_valid() ? cache.button_pressed->get_offset() : Point2();
	for (int j = buttons.size() - 1; j >= 0; j--) {
		const TreeItem::Cell::Button &b = buttons[j];
		const Size2 s = b.texture->get_size() + pad;
		const float bh = MAX(float(p_label_h), s.height);
		const int ox = int(p_ofs + r_w - s.width) - int(cache.offset.x) + int(p_draw_ofs.x);
		const int64_t oy = int64_t(p_pos.y) - int(cache.offset.y) + int(p_draw_ofs.y);
		// The pressed look needs item, column and index to match the press in progress; a disabled
		// button never shows it.
		if (cache.click_type == Cache::CLICK_BUTTON && cache.click_item == p_item && cache.click_column == p_column && cache.click_index == j && !b.disabled && cache.button_pressed.is_valid()) {
			cache.button_pressed->draw(ci, Rect2(ox, oy, s.width, bh));
		}
		// A button taller than the row is centred on it; a shorter one sits at its top.
		const Point2 at(ox + int(pad_ofs.x), int64_t(font_pixels(oy + (p_label_h - bh) / 2)) + int(pad_ofs.y));
		b.texture->draw(ci, at, b.disabled ? Color(1, 1, 1, 0.5) : b.color);
		const int used = int(s.width + cache.button_margin);
		r_w -= used;
		r_bw += used;
	}
}

// Called for each painted cell, so the marks join up along the row. Section 0 frames the cell on
// all four sides, -1 marks the top edge, and 1 on an item without children marks the bottom edge.
void Tree::_draw_drop_marks(TreeItem *p_item, const Rect2i &p_cell_rect) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID ci = get_canvas_item();
	const Rect2i &r = p_cell_rect;
	const Color &c = cache.drop_position_color;
	if (drop_mode_section == -1 || drop_mode_section == 0 || p_item->children) {
		rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y, r.size.x, 1), c);
	}
	if (drop_mode_section == 0) {
		rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y, 1, r.size.y), c);
		rs->canvas_item_add_rect(ci, Rect2(r.position.x + r.size.x - 1, r.position.y, 1, r.size.y), c);
	}
	// The bottom edge lies just below the cell.
	if (drop_mode_section == 0 || (drop_mode_section == 1 && !p_item->children)) {
		rs->canvas_item_add_rect(ci, Rect2(r.position.x, r.position.y + r.size.y, r.size.x, 1), c);
	}
}

// Paints the content according to the cell's mode. The rect and the colour are taken by value
// because the check and custom modes change them before passing them on.
void Tree::_draw_cell_content(TreeItem *p_item, int p_column, Rect2i p_item_rect, int p_label_h, int p_ascent, Color p_col) {
	const RID ci = get_canvas_item();
	TreeItem::Cell &cell = p_item->cells.write[p_column];
	const Color icon_col = cell.icon_modulate;
	const float font_h = cache.font->get_height(); // a fraction of it counts, as for string cells
	auto centred = [&](const Ref<Texture> &p_icon) {
		// Rounds down even when the icon is taller than the row: 20 - 25 gives -2.5 and then -3,
		// where integer division would give -2.
		return font_pixels(p_item_rect.position.y + Math::floor((p_label_h - p_icon->get_height()) / 2.0));
	};
	switch (cell.mode) {
		case TreeItem::CELL_MODE_STRING:
			draw_item_rect(cell, p_item_rect, p_col, icon_col);
			break;
		case TreeItem::CELL_MODE_CHECK: {
			const Ref<Texture> &mark = cell.checked ? cache.checked : cache.unchecked;
			if (mark.is_valid() && cache.checked.is_valid()) {
				// Both states use the height and width of the checked texture, so toggling does
				// not move the mark or the text behind it.
				mark->draw(ci, Point2(p_item_rect.position.x, centred(cache.checked)), tree_white);
				const int taken = cache.checked->get_width() + cache.hseparation;
				p_item_rect.position.x += taken;
				p_item_rect.size.x -= taken;
			}
			draw_item_rect(cell, p_item_rect, p_col, icon_col);
		} break;
		case TreeItem::CELL_MODE_RANGE: {
			String s;
			Ref<Texture> arrow;
			// In this mode the text is an option list. An empty one means a plain number, shown
			// with as many decimals as its step calls for.
			if (cell.text.empty()) {
				s = String::num(cell.value, Math::range_step_decimals(cell.step));
				arrow = cache.updown;
			} else if (cell.editable) {
				s = tree_option_label(cell.text, cell.value);
				arrow = cache.select_arrow;
			} else {
				break; // an option list shows nothing until it may be edited
			}
			if (!cell.suffix.empty()) {
				s += " " + cell.suffix;
			}
			const int text_y = font_pixels(p_ascent + Math::floor((p_label_h - font_h) / 2.0) + p_item_rect.position.y);
			const int arrow_w = arrow.is_valid() ? arrow->get_width() : 0;
			// The arrow's width is kept free even when the cell is not editable and no arrow is
			// drawn, so the text is cut at the same place either way.
			cache.font->draw(ci, Point2(p_item_rect.position.x, text_y), s, p_col, p_item_rect.size.x - arrow_w);
			if (arrow.is_valid() && cell.editable) {
				arrow->draw(ci, Point2(p_item_rect.position.x + p_item_rect.size.x - arrow_w, centred(arrow)), tree_white);
			}
		} break;
		case TreeItem::CELL_MODE_ICON: {
			if (cell.icon.is_null()) {
				break;
			}
			const Size2i s = tree_icon_size(cell);
			const Rect2 dst(p_item_rect.position.x + (p_item_rect.size.x - s.x) / 2, p_item_rect.position.y + (p_label_h - s.y) / 2, s.x, s.y);
			draw_texture_rect(cell.icon, dst, false, icon_col);
		} break;
		case TreeItem::CELL_MODE_CUSTOM: {
			// The target is kept as an id and looked up at every paint, so a callback object that
			// has been freed is skipped and the cell still shows its text and icon.
			if (Object *target = ObjectDB::get_instance(cell.custom_draw_object_id)) {
				target->call(cell.custom_draw_callback, p_item, Rect2(p_item_rect.position.x, p_item_rect.position.y, p_item_rect.size.x, p_item_rect.size.y), Variant(), Variant(), Variant());
				if (_draw_interrupted()) {
					return;
				}
			}
			// Fetched again because the callback may have changed the item's cells, and the
			// earlier reference could then point to replaced storage.
			TreeItem::Cell &c = p_item->cells.write[p_column];
			if (!c.editable) {
				draw_item_rect(c, p_item_rect, p_col, icon_col);
				break;
			}
			const int arrow_w = cache.select_arrow.is_valid() ? cache.select_arrow->get_width() : 0;
			Rect2i ir = p_item_rect;
			ir.size.x -= arrow_w;
			if (c.custom_button && cache.custom_button.is_valid()) {
				Ref<StyleBox> box = cache.custom_button;
				if (cache.hover_item == p_item && cache.hover_cell == p_column) {
					if (Input::get_singleton() && Input::get_singleton()->is_mouse_button_pressed(BUTTON_LEFT)) {
						box = cache.custom_button_pressed;
					} else {
						box = cache.custom_button_hover;
						p_col = cache.custom_button_font_highlight;
					}
				}
				draw_style_box(box, Rect2(ir.position.x, ir.position.y, ir.size.x, ir.size.y));
				// The normal box's margins are used in all three states, so the content does not
				// shift when the button is hovered or pressed.
				const Size2 min = cache.custom_button->get_minimum_size();
				const Point2 off = cache.custom_button->get_offset();
				ir.size.x -= int(min.width);
				ir.size.y -= int(min.height);
				ir.position.x += int(off.x);
				ir.position.y += int(off.y);
			}
			draw_item_rect(c, ir, p_col, icon_col);
			if (cache.select_arrow.is_valid()) {
				cache.select_arrow->draw(ci, Point2(p_item_rect.position.x + p_item_rect.size.x - arrow_w, centred(cache.select_arrow)), tree_white);
			}
		} break;
	}
}

// Paints icon and text as one block. The block's full width is measured first, because alignment
// shifts icon and text together.
void Tree::draw_item_rect(TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color, const Color &p_icon_color) {
	ERR_FAIL_COND(cache.font.is_null());
	const RID ci = get_canvas_item();
	Rect2i rect = p_rect;
	String text = p_cell.text;
	if (!p_cell.suffix.empty()) {
		text += " " + p_cell.suffix;
	}
	int width = 0;
	if (p_cell.icon.is_valid()) {
		const int iw = int(p_cell.get_icon_size().width);
		width = (p_cell.icon_max_width > 0 ? MIN(iw, p_cell.icon_max_width) : iw) + cache.hseparation;
	}
	width += font_pixels(cache.font->get_string_size(text).width);
	if (p_cell.text_align == TreeItem::ALIGN_CENTER) {
		// A block of 60 in a rect of 100 moves by 20 when centred and by 40 when right aligned. A
		// block that is too wide stays at the left and is cut at its right end. As a shift happens
		// only when the block fits, the clip width need not shrink with it.
		rect.position.x += MAX(0, (rect.size.x - width) / 2);
	} else if (p_cell.text_align == TreeItem::ALIGN_RIGHT) {
		rect.position.x += MAX(0, rect.size.x - width);
	}
	if (p_cell.icon.is_valid()) {
		Size2i s = tree_icon_size(p_cell);
		const Point2 at(rect.position.x, rect.position.y + Math::floor((rect.size.y - s.y) / 2.0));
		const Size2 drawn = s == Size2i() ? p_cell.icon->get_size() : Size2(s.x, s.y);
		// An empty region stands for the whole texture.
		const Rect2 source = p_cell.icon_region == Rect2i() ? Rect2(Point2(), p_cell.icon->get_size()) : Rect2(p_cell.icon_region.position.x, p_cell.icon_region.position.y, p_cell.icon_region.size.x, p_cell.icon_region.size.y);
		p_cell.icon->draw_rect_region(ci, Rect2(at, drawn), source, p_icon_color, false, Ref<Texture>(), true);
		rect.position.x += s.x + cache.hseparation;
		rect.size.x -= s.x + cache.hseparation;
	}
	// The font draws from the baseline, so the ascent is added to the centred top: a rect 20 high,
	// a font 15 high and an ascent of 12 give 2 + 12 = 14.
	const Point2 baseline(rect.position.x, font_pixels(rect.position.y + Math::floor((rect.size.y - cache.font->get_height()) / 2.0) + cache.font->get_ascent()));
	cache.font->draw(ci, baseline, text, p_color, rect.size.x);
}

void Tree::_draw_title_row(int p_tbh) {
	const RID ci = get_canvas_item();
	if (cache.title_button_font.is_null()) {
		return;
	}
	const float title_h = cache.title_button_font->get_height();
	const float title_ascent = cache.title_button_font->get_ascent();
	int x = _bg_left();
	for (int i = 0; i < columns.size(); i++) {
		Ref<StyleBox> sb = cache.title_button;
		// The pressed look wins over the hover look when both apply to the same title.
		if (cache.click_type == Cache::CLICK_TITLE && cache.click_index == i) {
			sb = cache.title_button_pressed;
		} else if (cache.hover_type == Cache::CLICK_TITLE && cache.hover_index == i) {
			sb = cache.title_button_hover;
		}
		if (sb.is_null()) {
			continue;
		}
		// Titles follow the horizontal scroll to stay over their columns, but ignore the vertical
		// one.
		const Rect2 rect(x - cache.offset.x, _bg_top(), get_column_width(i), p_tbh);
		sb->draw(ci, rect);
		x = int(x + rect.size.width);
		const int clip = int(rect.size.width - sb->get_minimum_size().width);
		const Point2 at(rect.position.x + int(sb->get_offset().x), rect.position.y + int((p_tbh - title_h) * 0.5 + title_ascent));
		cache.title_button_font->draw_halign(ci, at, HALIGN_CENTER, clip, columns[i].title, cache.title_button_color);
	}
}

void Tree::_physics_step() {
	const float delta = get_physics_process_delta_time();
	if (drag_touching && drag_touching_deaccel) {
		// Coasting moves the bar by speed times delta and loses 1000 units of speed per second. At
		// 300 with a delta of 0.02 the bar moves by 6 and the speed drops to 280. Reaching either
		// end, or running out of speed, stops it.
		float pos = v_scroll->get_value() + drag_speed * delta;
		bool stop = false;
		if (pos < 0) {
			pos = 0;
			stop = true;
			set_physics_process_internal(false);
			drag_touching = false;
			drag_touching_deaccel = false;
		}
		const float end = v_scroll->get_max() - v_scroll->get_page();
		if (pos > end) {
			pos = end;
			stop = true;
		}
		v_scroll->set_value(pos);
		const float sign = drag_speed < 0 ? -1 : 1;
		const float magnitude = Math::abs(drag_speed) - 1000 * delta;
		if (magnitude < 0) {
			stop = true;
		}
		drag_speed = sign * magnitude;
		if (stop) {
			set_physics_process_internal(false);
			drag_touching = false;
			drag_touching_deaccel = false;
		}
	}
	if (!scrolling || !get_viewport()) {
		return;
	}
	const Point2 m = get_viewport()->get_mouse_position() - get_global_position();
	const Size2 size = get_size();
	const float b = cache.scroll_border;
	// The pointer may be up to the border's width outside the control and still scroll; farther
	// out nothing moves.
	if (!Rect2(-b, -b, size.width + 2 * b, size.height + 2 * b).has_point(m)) {
		return;
	}
	// Gives the signed depth of the pointer in the band along an edge, 0 outside both bands. With
	// a border of 4 and an extent of 100, a pointer at 1 gives -3 and one at 98 gives 2, so
	// scrolling speeds up towards and past the edge. In a narrow control the nearer edge counts.
	auto band = [b](float p_at, float p_extent) -> float {
		if (Math::abs(p_at) < Math::abs(p_at - p_extent) && Math::abs(p_at) < b) {
			return p_at - b;
		}
		if (Math::abs(p_at - p_extent) < b) {
			return p_at - (p_extent - b);
		}
		return 0;
	};
	Point2 point(band(m.x, size.width), band(m.y, size.height));
	// Multiplying by delta makes the speed independent of the step rate; the current scroll is
	// added only afterwards, so that it is not scaled too.
	point *= cache.scroll_speed * delta;
	point += get_scroll();
	h_scroll->set_value(point.x);
	v_scroll->set_value(point.y);
}

void Tree::_editors_follow() {
	if (!popup_edited_item) {
		return;
	}
	const Rect2 r = popup_edited_item->has_meta("__focus_rect") ? Rect2(popup_edited_item->get_meta("__focus_rect")) : Rect2();
	// Centres the text editor on the cell: 30 high over a cell of 20 gives 5, so it starts 5
	// pixels above the cell.
	const float dy = (text_editor->get_size().height - r.size.height) * 0.5f;
	const Point2 g = get_global_position();
	const Point2i p(int(g.x + r.position.x), int(g.y + r.position.y - dy));
	// Position changes that leave the editors where they are end here. The value slider depends on
	// the same point, so one comparison covers both.
	if (p == cache.text_editor_position) {
		return;
	}
	cache.text_editor_position = p;
	text_editor->set_position(Point2(p.x, p.y));
	value_editor->set_position(Point2(p.x, p.y + int(text_editor->get_size().height)));
}
