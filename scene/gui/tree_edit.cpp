// Tree: in-place editing of the cursor cell. A check toggles at once, a
// custom cell reports "custom_popup_edited", an option list opens the option
// menu, text and number cells open the line edit over the cell (with the
// value slider under it for numbers); the editors' results come back into
// the cell and every committed edit is reported through item_edited.

#include "core/math/math_funcs.h"
#include "core/os/input.h"
#include "core/os/keyboard.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/slider.h"
#include "scene/gui/tree.h"

void Tree::_fill_option_menu(const TreeItem::Cell &p_cell) {
	popup_menu->clear();
	const Vector<String> options = p_cell.text.split(",");
	for (int i = 0; i < options.size(); i++) {
		const String id_text = options[i].get_slicec(':', 1);
		popup_menu->add_item(options[i].get_slicec(':', 0), id_text.empty() ? i : id_text.to_int());
	}
}

bool Tree::edit_selected() {
	TreeItem *s = get_selected();
	ERR_FAIL_COND_V(!s, false);
	ensure_cursor_is_visible();
	const int col = get_selected_column();
	ERR_FAIL_INDEX_V(col, columns.size(), false);
	if (!s->cells[col].editable) {
		return false;
	}
	const Rect2 rect = s->get_meta("__focus_rect");
	popup_edited_item = s;
	popup_edited_item_col = col;
	TreeItem::Cell &c = s->cells.write[col];
	switch (c.mode) {
		case TreeItem::CELL_MODE_CHECK:
			s->set_checked(col, !c.checked);
			item_edited(col, s);
			return true;
		case TreeItem::CELL_MODE_CUSTOM: {
			edited_item = s;
			edited_col = col;
			const Point2 g = get_global_position() + rect.position;
			custom_popup_rect = Rect2(int(g.x), int(g.y), int(rect.size.x), int(rect.size.y));
			const ObjectID self = get_instance_id();
			const ObjectID id = s->get_instance_id();
			emit_signal("custom_popup_edited", false);
			if (_alive(self) && _live_item(id)) {
				item_edited(col, s);
			}
			return true;
		}
		case TreeItem::CELL_MODE_RANGE:
			if (!c.text.empty()) {
				_fill_option_menu(c);
				popup_menu->set_size(Size2(rect.size.width, 0));
				popup_menu->set_position(get_global_position() + rect.position + Point2(0, rect.size.height));
				popup_menu->popup();
				return true;
			}
			_open_text_editor(c, rect);
			return true;
		case TreeItem::CELL_MODE_STRING:
			_open_text_editor(c, rect);
			return true;
		default:
			return false;
	}
}

void Tree::_open_text_editor(TreeItem::Cell &p_cell, const Rect2 &p_rect) {
	const float ofs = (text_editor->get_size().height - p_rect.size.height) * 0.5f;
	const Point2 g = get_global_position();
	const Point2i at(int(g.x + p_rect.position.x), int(g.y + p_rect.position.y - ofs));
	cache.text_editor_position = at;
	text_editor->set_position(Point2(at.x, at.y));
	text_editor->set_size(p_rect.size);
	text_editor->clear();
	const bool number = p_cell.mode == TreeItem::CELL_MODE_RANGE;
	text_editor->set_text(number ? String::num(p_cell.value, Math::range_step_decimals(p_cell.step)) : p_cell.text);
	text_editor->select_all();
	if (number) {
		value_editor->set_position(Point2(at.x, at.y + int(text_editor->get_size().height)));
		value_editor->set_size(Size2(p_rect.size.width, 1));
		value_editor->show_modal();
		updating_value_editor = true;
		value_editor->set_min(p_cell.min);
		value_editor->set_max(p_cell.max);
		value_editor->set_step(p_cell.step);
		value_editor->set_value(p_cell.value);
		value_editor->set_exp_ratio(p_cell.expr);
		updating_value_editor = false;
	}
	text_editor->show_modal();
	text_editor->grab_focus();
}

void Tree::item_edited(int p_column, TreeItem *p_item, bool p_lmb) {
	edited_item = p_item;
	edited_col = p_column;
	emit_signal(p_lmb ? "item_edited" : "item_rmb_edited");
}

void Tree::text_editor_enter(const String &p_text) {
	const ObjectID self = get_instance_id();
	text_editor->hide();
	value_editor->hide();
	if (!_alive(self) || !popup_edited_item) {
		return;
	}
	const int col = popup_edited_item_col;
	if (col < 0 || col >= columns.size() || col >= popup_edited_item->cells.size()) {
		return;
	}
	TreeItem::Cell &c = popup_edited_item->cells.write[col];
	switch (c.mode) {
		case TreeItem::CELL_MODE_STRING:
			c.text = p_text;
			break;
		case TreeItem::CELL_MODE_RANGE:
			c.value = p_text.to_double();
			if (c.step > 0) {
				c.value = Math::floor(c.value / c.step + 0.5) * c.step;
			}
			if (c.value < c.min) {
				c.value = c.min;
			} else if (c.value > c.max) {
				c.value = c.max;
			}
			break;
		default:
			ERR_FAIL();
	}
	update(); // before the signal, whose handler may free the tree
	item_edited(col, popup_edited_item);
}

void Tree::_text_editor_modal_close() {
	Input *input = Input::get_singleton();
	if (input && (input->is_key_pressed(KEY_ESCAPE) || input->is_key_pressed(KEY_KP_ENTER) || input->is_key_pressed(KEY_ENTER))) {
		return; // Escape cancels; Enter has committed through "text_entered"
	}
	// A click on the value slider keeps the edit going. Only a shown one:
	// the hidden slider keeps its place under an earlier number's editor,
	// and a click there would close a text cell's editor and drop what was
	// typed into it.
	if (value_editor->is_visible() && value_editor->has_point(value_editor->get_local_mouse_position())) {
		return;
	}
	text_editor_enter(text_editor->get_text());
}

void Tree::value_editor_changed(double p_value) {
	if (updating_value_editor || !popup_edited_item) {
		return;
	}
	const int col = popup_edited_item_col;
	if (col < 0 || col >= popup_edited_item->cells.size()) {
		return;
	}
	popup_edited_item->cells.write[col].value = p_value;
	update(); // before the signal, whose handler may free the tree
	item_edited(col, popup_edited_item);
}

void Tree::popup_select(int p_option) {
	if (!popup_edited_item) {
		return;
	}
	const int col = popup_edited_item_col;
	if (col < 0 || col >= columns.size() || col >= popup_edited_item->cells.size()) {
		return;
	}
	popup_edited_item->cells.write[col].value = p_option;
	update();
	item_edited(col, popup_edited_item);
}
