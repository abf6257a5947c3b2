// TextEdit's undo history: typing merges into one pending operation while
// each insertion starts where the last ended (and each removal ends where
// the last began); complex operations chain entries so one undo applies
// them all. Undo and redo go through the base operations, so markers,
// caches and signals follow exactly as for edits, but record nothing.

#include "scene/gui/text_edit.h"

void TextEdit::_erase_undo_entry(List<TextOperation>::Element *p_entry) {
	if (undo_stack_pos == p_entry) {
		undo_stack_pos = p_entry->next();
	}
	undo_stack.erase(p_entry);
}

void TextEdit::_clear_redo() {
	if (!undo_stack_pos) {
		return;
	}
	_push_current_op();
	while (undo_stack_pos) {
		_erase_undo_entry(undo_stack_pos);
	}
}

// A change that does not continue the pending operation closes it and
// becomes the new pending one.
void TextEdit::_record_new_op(TextOperation::Type p_type, int p_from_line, int p_from_column, int p_to_line, int p_to_column, const String &p_text) {
	TextOperation op;
	op.type = p_type;
	op.from_line = p_from_line;
	op.from_column = p_from_column;
	op.to_line = p_to_line;
	op.to_column = p_to_column;
	op.text = p_text;
	op.op_version = version;
	op.prior_version = current_op.op_version;
	_push_current_op();
	current_op = op;
}

void TextEdit::_record_insert(int p_line, int p_char, const String &p_text, int p_end_line, int p_end_column) {
	version++;
	if (current_op.type == TextOperation::TYPE_INSERT && current_op.to_line == p_line && current_op.to_column == p_char) {
		current_op.text += p_text;
		current_op.to_line = p_end_line;
		current_op.to_column = p_end_column;
		current_op.op_version = version;
		return;
	}
	_record_new_op(TextOperation::TYPE_INSERT, p_line, p_char, p_end_line, p_end_column, p_text);
}

void TextEdit::_record_remove(int p_from_line, int p_from_column, int p_to_line, int p_to_column, const String &p_removed) {
	version++;
	if (current_op.type == TextOperation::TYPE_REMOVE && current_op.from_line == p_to_line && current_op.from_column == p_to_column) {
		current_op.text = p_removed + current_op.text;
		current_op.from_line = p_from_line;
		current_op.from_column = p_from_column;
		return;
	}
	_record_new_op(TextOperation::TYPE_REMOVE, p_from_line, p_from_column, p_to_line, p_to_column, p_removed);
}

void TextEdit::_push_current_op() {
	if (current_op.type == TextOperation::TYPE_NONE) {
		return;
	}
	if (next_operation_is_complex) {
		current_op.opens_chain = true;
		next_operation_is_complex = false;
	}
	undo_stack.push_back(current_op);
	current_op.type = TextOperation::TYPE_NONE;
	current_op.text = String();
	current_op.opens_chain = false;
	// One oldest entry per push keeps the history at the bound.
	if (undo_stack.size() > undo_stack_max_size) {
		_erase_undo_entry(undo_stack.front());
	}
}

void TextEdit::begin_complex_operation() {
	_push_current_op();
	next_operation_is_complex = true;
}

void TextEdit::end_complex_operation() {
	_push_current_op();
	ERR_FAIL_COND(undo_stack.size() == 0);
	TextOperation &newest = undo_stack.back()->get();
	if (newest.opens_chain) {
		newest.opens_chain = false;
	} else {
		newest.closes_chain = true;
	}
}

void TextEdit::_do_text_op(const TextOperation &p_op, bool p_reverse) {
	ERR_FAIL_COND(p_op.type == TextOperation::TYPE_NONE);
	const bool insert = (p_op.type == TextOperation::TYPE_INSERT) != p_reverse;
	if (!insert) {
		_base_remove_text(p_op.from_line, p_op.from_column, p_op.to_line, p_op.to_column);
		return;
	}
	int check_line = p_op.from_line;
	int check_column = p_op.from_column;
	_base_insert_text(p_op.from_line, p_op.from_column, p_op.text, check_line, check_column);
	ERR_FAIL_COND(check_line != p_op.to_line);
	ERR_FAIL_COND(check_column != p_op.to_column);
}

void TextEdit::undo() {
	_push_current_op();
	if (!undo_stack_pos) {
		if (undo_stack.size() == 0) {
			return;
		}
		undo_stack_pos = undo_stack.back();
	} else if (undo_stack_pos == undo_stack.front()) {
		return;
	} else {
		undo_stack_pos = undo_stack_pos->prev();
	}
	deselect();
	const TextOperation &op = undo_stack_pos->get();
	_do_text_op(op, true);
	if (op.type == TextOperation::TYPE_REMOVE && (op.from_line != op.to_line || op.to_column != op.from_column + 1)) {
		select(op.from_line, op.from_column, op.to_line, op.to_column);
	}
	current_op.op_version = op.prior_version;
	if (undo_stack_pos->get().closes_chain) {
		while (true) {
			ERR_BREAK(!undo_stack_pos->prev());
			undo_stack_pos = undo_stack_pos->prev();
			_do_text_op(undo_stack_pos->get(), true);
			current_op.op_version = undo_stack_pos->get().prior_version;
			if (undo_stack_pos->get().opens_chain) {
				break;
			}
		}
	}
	_update_scrollbars();
	const TextOperation &last = undo_stack_pos->get();
	if (last.type == TextOperation::TYPE_REMOVE) {
		cursor_set_line(last.to_line);
		cursor_set_column(last.to_column);
	} else {
		cursor_set_line(last.from_line);
		cursor_set_column(last.from_column);
	}
	update();
}

void TextEdit::redo() {
	_push_current_op();
	if (!undo_stack_pos) {
		return;
	}
	deselect();
	_do_text_op(undo_stack_pos->get(), false);
	current_op.op_version = undo_stack_pos->get().op_version;
	if (undo_stack_pos->get().opens_chain) {
		while (true) {
			ERR_BREAK(!undo_stack_pos->next());
			undo_stack_pos = undo_stack_pos->next();
			_do_text_op(undo_stack_pos->get(), false);
			current_op.op_version = undo_stack_pos->get().op_version;
			if (undo_stack_pos->get().closes_chain) {
				break;
			}
		}
	}
	_update_scrollbars();
	// The end of the last entry redone, for a removal too: the caret setters
	// keep it on a line and column that still exist.
	cursor_set_line(undo_stack_pos->get().to_line);
	cursor_set_column(undo_stack_pos->get().to_column);
	undo_stack_pos = undo_stack_pos->next();
	update();
}

void TextEdit::clear_undo_history() {
	saved_version = 0;
	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_pos = nullptr;
	undo_stack.clear();
}
