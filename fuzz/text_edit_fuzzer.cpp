// Text a player types or pastes into a multi-line editor, with syntax
// colouring, folding, wrapping and the minimap on or off: colouring every
// line, drawing, folding, searching and a run of edits never crash or hang,
// every colour entry lies inside its line, and undoing every edit gives the
// text back exactly, as redoing them gives the edited text.
//
// Byte 0 chooses the settings (bit 0 wrap, 1 folding, 2 colouring, 3 the
// minimap), byte 1 how many edits the last bytes make (4 each: kind, line,
// column, length; at most 63, so the history keeps them all); the rest,
// units 0..255, is the text. Colour regions are a quote, /* */ and # to the
// line's end; "if" and "for" are keywords.

#include "fuzz/fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/text_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static void check_colors(TextEdit *p_te) {
	for (int i = 0; i < p_te->get_line_count(); i++) {
		const Map<int, TextEdit::HighlighterInfo> map = p_te->_get_line_syntax_highlighting(i);
		for (const Map<int, TextEdit::HighlighterInfo>::Element *e = map.front(); e; e = e->next()) {
			if (e->key() < 0 || e->key() >= p_te->get_line(i).length()) {
				abort();
			}
		}
	}
}

static void edit(TextEdit *p_te, const uint8_t *p_op) {
	const int lines = p_te->get_line_count();
	const int line = p_op[1] % lines;
	const int column = p_op[2] % (p_te->get_line(line).length() + 1);
	switch (p_op[0] % 6) {
		case 0:
			p_te->_insert_text(line, column, String::chr(p_op[3]) + (p_op[3] & 1 ? "\n" : ""));
			break;
		case 1: {
			// A range from the position over up to p_op[3] characters.
			int to_line = line;
			int to_column = column;
			for (int n = p_op[3] % 40; n > 0; n--) {
				if (to_column < p_te->get_line(to_line).length()) {
					to_column++;
				} else if (to_line + 1 < lines) {
					to_line++;
					to_column = 0;
				}
			}
			p_te->_remove_text(line, column, to_line, to_column);
		} break;
		case 2:
			p_te->cursor_set_line(line);
			p_te->cursor_set_column(column);
			p_te->select(line, column, (line + p_op[3]) % lines, p_op[3]);
			p_te->insert_text_at_cursor("x\ty");
			break;
		case 3:
			p_te->cursor_set_line(line);
			p_te->select(line, 0, (line + p_op[3] % 3) % lines, column);
			if (p_op[3] & 1) {
				p_te->indent_left();
			} else {
				p_te->indent_right();
			}
			break;
		case 4:
			p_te->cursor_set_line(line);
			p_te->cursor_set_column(column);
			p_te->cut();
			break;
		case 5:
			p_te->cursor_set_line(line);
			p_te->cursor_set_column(column);
			p_te->deselect();
			p_te->paste();
			break;
	}
}

static void run(const uint8_t *data, size_t size) {
	if (size < 2 || size > (1 << 15)) {
		return;
	}
	const uint8_t flags = data[0];
	const size_t op_bytes = MIN(size_t(data[1] % 64) * 4, size - 2);
	const String text = fuzz_units_of(data + 2, size - 2 - op_bytes);
	const uint8_t *ops = data + size - op_bytes;

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	TextEdit *te = memnew(TextEdit);
	tree->get_root()->add_child(te);
	te->set_size(Size2(200, 120));
	te->set_wrap_enabled(flags & 1);
	te->set_hiding_enabled(flags & 2);
	te->set_syntax_coloring(flags & 4);
	te->set_draw_minimap(flags & 8);
	te->set_show_line_numbers(true);
	te->set_highlight_all_occurrences(true);
	te->set_highlight_current_line(true);
	te->add_color_region("\"", "\"", Color(1, 0, 0));
	te->add_color_region("/*", "*/", Color(0, 1, 0));
	te->add_color_region("#", "", Color(0, 0, 1));
	te->add_keyword_color("if", Color(1, 1, 0));
	te->add_keyword_color("for", Color(0, 1, 1));
	te->set_text(text);
	te->clear_undo_history();
	te->_update_wrap_at();
	check_colors(te);
	tree->idle(0.0f); // a draw
	te->fold_all_lines();
	te->set_v_scroll(te->get_line_count() / 2);
	tree->idle(0.0f);
	te->unhide_all_lines();
	(void)te->_search_bind(text.substr(0, 3), TextEdit::SEARCH_WHOLE_WORDS, 0, 0);
	(void)te->_search_bind(text.substr(1, 2), TextEdit::SEARCH_BACKWARDS | TextEdit::SEARCH_MATCH_CASE, te->get_line_count() - 1, 0);

	const String before = te->get_text();
	OS::get_singleton()->set_clipboard(text.substr(0, 64));
	for (size_t i = 0; i + 4 <= op_bytes; i += 4) {
		edit(te, ops + i);
		te->_push_current_op(); // each edit a step of its own, as after a pause
	}
	check_colors(te);
	te->select_all();
	tree->idle(0.0f);
	const String after = te->get_text();
	for (size_t i = 0; i <= op_bytes; i++) {
		te->undo();
	}
	if (te->get_text() != before) {
		abort();
	}
	for (size_t i = 0; i <= op_bytes; i++) {
		te->redo();
	}
	if (te->get_text() != after) {
		abort();
	}
	tree->idle(0.0f);
	tree->finish();
	memdelete(tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
