#ifndef QV_TEXT_EDIT_H
#define QV_TEXT_EDIT_H

// TextEdit: the multi-line editor. Its text lives in a line store that
// caches each line's measured width, wrap count and colour-region key
// positions; every change goes through three base operations that keep
// markers and caches consistent, and through two recording wrappers that
// feed the undo history. "text_changed" and "cursor_changed" are deferred
// and coalesced: at most one of each per flush of the message queue. Each
// draw visits only the rows that can be seen, colouring them from per-line
// colour maps worked out once and kept until an edit reaches them.

#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "scene/gui/control.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

class HScrollBar;
class InputEventMouseButton;
class InputEventMouseMotion;
class PopupMenu;
class StyleBox;
class Timer;
class VScrollBar;

class TextEdit : public Control {
	QVCLASS(TextEdit, Control);

public:
	// One colour region: text between begin_key and end_key (or the end of
	// the line) shows in color.
	struct ColorRegion {
		Color color;
		String begin_key;
		String end_key; // may be empty
		bool line_only = false; // also set whenever end_key is empty
		bool keys_equal = false; // begin_key == end_key
	};

	// One entry of a line's colour map: the colour from its column on.
	struct HighlighterInfo {
		Color color;
	};

	// The line store: one record per line, never empty once the control
	// exists. It draws nothing, emits nothing and records no undo.
	class Text {
	public:
		struct ColorRegionInfo {
			int region = 0; // index into the control's color_regions
			bool end = false; // the key at this column is the end key
		};

		struct Line {
			int cached_width : 24; // pixels; -1 = not measured
			bool marked : 1; // display marker nothing sets
			bool breakpoint : 1;
			bool bookmark : 1; // display marker nothing sets
			bool hidden : 1; // hidden by folding
			bool safe : 1; // display marker nothing sets
			bool has_info_icon : 1; // info_icon and info are shown
			int cached_wrap_amount : 24; // extra rows with wrap on; -1 = not computed
			Map<int, ColorRegionInfo> color_region_info; // key column -> mark; valid while cached_width != -1
			Ref<Texture> info_icon;
			String info;
			String content; // without a line break

			Line() :
					cached_width(-1), marked(false), breakpoint(false), bookmark(false), hidden(false), safe(false), has_info_icon(false), cached_wrap_amount(-1) {}
		};

	private:
		const Vector<ColorRegion> *color_regions = nullptr; // the control's; never owned
		mutable Vector<Line> text; // at least one once built; measured lazily on reads
		Ref<Font> font;
		int indent_size = 4; // tab stop in spaces
		int breakpoints = 0; // lines whose breakpoint flag is set
		uint64_t stamp = 0; // one more for every change of content, line count, hidden flags or width cache

		// Advances of pairs of ASCII characters as the font gave them, -1
		// until asked: measuring long texts would otherwise ask the font for
		// every character. Kept while the font's advances version stays
		// ascii_advances_version (empty and 0 for a font that keeps none:
		// it is asked each time); that version is asked again only once the
		// fonts' clock has moved from ascii_advances_clock.
		mutable LocalVector<int16_t> ascii_advances;
		mutable uint64_t ascii_advances_version = 0;
		mutable uint64_t ascii_advances_clock = 0;

		void _update_line_cache(int p_line) const;
		int _tab_width() const;
		int _char_advance_asked(CharType p_char, CharType p_next) const;

	public:
		void set_font(const Ref<Font> &p_font) {
			font = p_font;
			ascii_advances.clear();
			ascii_advances_version = 0;
			ascii_advances_clock = 0;
		}
		const Ref<Font> &get_font() const { return font; }
		// The font's advance of p_char followed by p_next, truncated.
		int char_advance(CharType p_char, CharType p_next) const {
			if (uint32_t(p_char) < 128 && uint32_t(p_next) < 128 && ascii_advances_version != 0 && ascii_advances_clock == Font::get_advances_clock()) {
				const int16_t a = ascii_advances[uint32_t(p_char) * 128 + uint32_t(p_next)];
				if (a >= 0) {
					return a;
				}
			}
			return _char_advance_asked(p_char, p_next);
		}
		void set_indent_size(int p_size) { indent_size = p_size; }
		int get_indent_size() const { return indent_size; }
		void set_color_regions(const Vector<ColorRegion> *p_regions) { color_regions = p_regions; }

		int get_line_width(int p_line) const;
		int get_max_width(bool p_exclude_hidden = false) const;
		int get_line_wrap_amount(int p_line) const;
		void set_line_wrap_amount(int p_line, int p_amount);
		const Map<int, ColorRegionInfo> &get_color_region_info(int p_line) const;
		void clear_width_cache();
		void clear_wrap_cache();

		void set(int p_line, const String &p_text);
		void insert(int p_pos, const String &p_text);
		void remove(int p_at);
		// p_count lines at once, as many single inserts or removes would do
		// (the indices must be valid).
		void insert_lines(int p_at, const String *p_contents, int p_count);
		void remove_lines(int p_at, int p_count);
		void clear();
		int size() const { return text.size(); }
		const String &operator[](int p_line) const { return text[p_line].content; }

		bool is_marked(int p_line) const { return text[p_line].marked; }
		bool is_bookmark(int p_line) const { return text[p_line].bookmark; }
		bool is_safe(int p_line) const { return text[p_line].safe; }
		bool is_hidden(int p_line) const { return text[p_line].hidden; }
		bool is_breakpoint(int p_line) const { return text[p_line].breakpoint; }
		bool has_info_icon(int p_line) const { return text[p_line].has_info_icon; }
		void set_hidden(int p_line, bool p_hidden) {
			text.write[p_line].hidden = p_hidden;
			stamp++;
		}
		void set_breakpoint(int p_line, bool p_breakpoint);
		int breakpoint_count() const { return breakpoints; }
		uint64_t get_stamp() const { return stamp; }
		const Ref<Texture> &get_info_icon(int p_line) const { return text[p_line].info_icon; }
		const String &get_info(int p_line) const { return text[p_line].info; }
		void set_info_icon(int p_line, const Ref<Texture> &p_icon, const String &p_info);
	};

	// One recorded change of the undo history.
	struct TextOperation {
		enum Type {
			TYPE_NONE,
			TYPE_INSERT,
			TYPE_REMOVE
		};
		Type type = TYPE_NONE; // TYPE_NONE only for an empty pending operation
		int from_line = 0;
		int from_column = 0;
		int to_line = 0; // insert: end after inserting; remove: end before removing
		int to_column = 0;
		String text; // inserted or removed text
		uint32_t prior_version = 0; // text version before this change
		uint32_t op_version = 0; // version given to this change
		bool opens_chain = false; // first entry of a complex operation
		bool closes_chain = false; // last entry of a complex operation
	};

	enum MenuItems {
		MENU_CUT,
		MENU_COPY,
		MENU_PASTE,
		MENU_CLEAR,
		MENU_SELECT_ALL,
		MENU_UNDO,
		MENU_REDO,
		MENU_MAX
	};

	enum SearchFlags {
		SEARCH_MATCH_CASE = 1,
		SEARCH_WHOLE_WORDS = 2,
		SEARCH_BACKWARDS = 4
	};

	enum SearchResult {
		SEARCH_RESULT_COLUMN,
		SEARCH_RESULT_LINE
	};

	enum SelectionMode {
		MODE_NONE,
		MODE_SHIFT,
		MODE_POINTER,
		MODE_WORD,
		MODE_LINE
	};

private:
	// The caret, which also carries the scroll position.
	struct Cursor {
		int remembered_x = 0; // pixel x kept across vertical moves
		int line = 0;
		int column = 0; // 0 .. length of the caret line
		int h_offset = 0; // horizontal scroll in pixels
		int top_line = 0;
		int top_wrap = 0;
	} cursor;

	struct Selection {
		int mode = MODE_NONE;
		int anchor_line = 0; // fixed end while extending
		int anchor_column = 0;
		int word_begin = 0;
		int word_end = 0;
		int word_origin = 0;
		bool active = false; // while true, from precedes to
		int from_line = 0;
		int from_column = 0;
		int to_line = 0;
		int to_column = 0; // just after the selection
		bool forward = false; // the from end is the fixed one
	} selection;

	// Theme items and the gutter widths the last draw worked out.
	struct Cache {
		Ref<Texture> tab_icon;
		Ref<Texture> space_icon;
		Ref<Texture> fold_icon;
		Ref<Texture> folded_icon;
		Ref<Texture> folded_eol_icon;
		Ref<StyleBox> style_normal;
		Ref<StyleBox> style_focus;
		Ref<StyleBox> style_readonly;
		Ref<Font> font;
		Color caret_color = Color(0, 0, 0);
		Color caret_background_color = Color(0, 0, 0);
		Color line_number_color = Color(0, 0, 0);
		Color font_color = Color(0, 0, 0);
		Color font_color_selected = Color(0, 0, 0);
		Color font_color_readonly = Color(0, 0, 0);
		Color number_color = Color(0, 0, 0);
		Color function_color = Color(0, 0, 0);
		Color member_variable_color = Color(0, 0, 0);
		Color selection_color = Color(0, 0, 0);
		Color breakpoint_color = Color(0, 0, 0);
		Color code_folding_color = Color(0, 0, 0);
		Color current_line_color = Color(0, 0, 0);
		Color word_highlighted_color = Color(0, 0, 0);
		Color symbol_color = Color(0, 0, 0);
		Color background_color = Color(0, 0, 0);
		int row_height = 1; // line_spacing + font height, truncated
		int line_spacing = 0;
		int line_number_width = 0;
		int breakpoint_gutter_width = 0;
		int fold_gutter_width = 0;
		int info_gutter_width = 0;
		int minimap_width = 0;
	} cache;

	Text text;
	Vector<ColorRegion> color_regions; // the store points at this
	HashMap<String, Color> keywords; // exact, case-sensitive words
	Map<int, Map<int, HighlighterInfo>> syntax_highlighting_cache; // by line; trimmed after each change
	int syntax_highlighting_last = -1; // no key of syntax_highlighting_cache is above it
	Map<int, int> color_region_cache; // by line, consecutive from 0: the region open at its start, -1 none

	bool setting_text = false; // set_text (or the first clear) is running
	bool text_changed_pending = false; // "text_changed" queued or owed
	bool caret_changed_pending = false; // "cursor_changed" queued or owed
	bool setting_caret_line = false; // cursor_set_line re-entry guard
	Timer *caret_blink_timer = nullptr; // child; repeats while focused and blinking
	bool caret_blink_enabled = false;
	bool draw_caret = true; // true whenever blinking is off
	bool window_has_focus = true;
	bool caret_block_mode = false;
	bool right_click_moves_caret = true;
	Timer *click_select_held_timer = nullptr; // child; keeps a held drag selecting
	bool dragging_selection = false;
	bool selecting_enabled = true;
	bool hiding_enabled = false; // lines may be hidden by folding
	bool readonly = true; // false once the constructor has built the writable menu
	bool syntax_coloring = false;
	bool show_line_numbers = false;
	bool draw_tabs = false;
	bool draw_spaces = false;
	bool draw_breakpoint_gutter = false;
	bool draw_fold_gutter = false;
	bool highlight_all_occurrences = false;
	bool override_selected_font_color = false;
	bool highlight_current_line = false;
	bool draw_minimap = false;
	int minimap_width = 80; // not range checked
	const Point2 minimap_char_size = Point2(1, 2); // pixels of one character in the minimap
	const int minimap_line_spacing = 1; // pixels between minimap rows
	// The gutter widths the last draw worked out while each gutter was shown.
	int breakpoint_gutter_width = 0;
	int fold_gutter_width = 0;
	int info_gutter_width = 0; // no info gutter is ever drawn
	bool context_menu_enabled = true;
	bool shortcut_keys_enabled = true;
	bool virtual_keyboard_enabled = true;
	bool first_draw = true;
	String ime_text; // being composed by an input method; empty when none
	Point2 ime_selection; // x first character, y count, within ime_text
	PopupMenu *menu = nullptr; // child; rebuilt by _generate_context_menu
	String whole_line_clipboard; // the line the last whole-line copy or cut took

	HScrollBar *h_scroll = nullptr; // child; value in pixels
	VScrollBar *v_scroll = nullptr; // child; value in rows of the visible lines
	bool updating_scrolls = false; // _scroll_moved ignores the bars meanwhile
	bool smooth_scroll_enabled = false;
	float v_scroll_speed = 80; // rows per second of a smooth scroll
	bool scrolling = false; // a smooth scroll toward target_v_scroll is under way
	float target_v_scroll = 0;
	bool minimap_clicked = false; // a smooth scroll moves at 3000 rows per second
	bool wrap_enabled = false;
	int wrap_at = 0; // lines wider than this many pixels wrap
	int wrap_right_offset = 10; // pixels kept free right of wrapped text

	// The scroll bars' totals kept across edits: the base operations update
	// them for the lines they change; any other change of the store (its
	// stamp) or of the wrap and hiding settings has them counted again.
	struct ViewTotals {
		uint64_t rows_stamp = ~uint64_t(0); // the store's stamp `rows` counts
		bool rows_wrap = false; // wrap_enabled, hiding_enabled and wrap_at `rows` was counted for
		bool rows_hiding = false;
		int rows_wrap_at = 0;
		int rows = 0; // rows of the lines not hidden
		uint64_t width_stamp = ~uint64_t(0); // the store's stamp `max_width` was found for
		int max_width = 0; // the widest line not hidden
		int max_count = 0; // lines not hidden that are that wide
	} totals;
	// What a base operation keeps of the totals while it changes lines.
	struct TotalsChange {
		bool rows = false; // the row total is kept up to date
		bool width = false; // the widest width is
		int widest_left = 0; // lines of the widest width outside the change
	};
	bool _rows_total_current() const;
	int _visible_rows_of(int p_from, int p_to) const;
	TotalsChange _totals_before_change(int p_from, int p_to);
	void _totals_after_change(int p_from, int p_to, const TotalsChange &p_change);
	int _max_line_width() const;

	TextOperation current_op; // the pending operation; its op_version is the text version
	List<TextOperation> undo_stack; // oldest first
	List<TextOperation>::Element *undo_stack_pos = nullptr; // first redoable entry, or none
	int undo_stack_max_size = 1024; // entries kept; >= 0
	uint32_t version = 0; // one more per recorded change
	uint32_t saved_version = 0;
	bool next_operation_is_complex = false; // the next pushed entry opens a chain
	Timer *idle_detect_timer = nullptr; // child; closes the pending operation on a pause

	// Text changes (text_edit_changes.cpp).
	void _queue_changed(bool &r_pending, const StringName &p_emitter);
	void _text_changed_emit();
	void _cursor_changed_emit();
	void _line_edited_from(int p_line);

	// Undo history (text_edit_undo.cpp).
	void _clear_redo();
	void _record_insert(int p_line, int p_char, const String &p_text, int p_end_line, int p_end_column);
	void _record_remove(int p_from_line, int p_from_column, int p_to_line, int p_to_column, const String &p_removed);
	void _record_new_op(TextOperation::Type p_type, int p_from_line, int p_from_column, int p_to_line, int p_to_column, const String &p_text);
	void _do_text_op(const TextOperation &p_op, bool p_reverse);
	void _erase_undo_entry(List<TextOperation>::Element *p_entry);

	// Caret (text_edit_caret.cpp).
	void _queue_cursor_changed();
	int _row_height() const;
	int _wrap_indent(int p_line) const;
	int _char_width(const String &p_str, int p_index, int64_t p_x) const;

	// Keyboard (text_edit_keys.cpp). The key branch works on a copy of the
	// event's key and modifiers.
	struct TextKey {
		uint32_t code = 0;
		uint32_t unicode = 0;
		bool ctrl = false;
		bool shift = false;
		bool alt = false;
		bool meta = false;
	};
	enum KeyResult {
		KEY_GO_ON, // on to the key table
		KEY_ACCEPTED,
		KEY_IGNORED, // goes on to the parents
		KEY_TYPING // the typing rule decides
	};
	bool insert_mode = false; // typing overwrites the character under the caret
	KeyResult _selection_key(const TextKey &p_key);
	KeyResult _table_key(const TextKey &p_key);
	KeyResult _shortcut_key(const TextKey &p_key);
	KeyResult _type_key(const TextKey &p_key, bool p_had_selection);
	KeyResult _move_left_right(const TextKey &p_key, bool p_right);
	KeyResult _move_up_down(const TextKey &p_key, bool p_down);
	void _move_home_end(const TextKey &p_key, bool p_end);
	void _move_page(const TextKey &p_key, bool p_down);
	void _delete_selection();
	void _unindent_caret_line();
	void _delete_word_before();
	void _delete_word_after();
	void _new_line(const TextKey &p_key);
	void _open_menu_at_caret();

	// Pointer (text_edit_mouse.cpp).
	bool dragging_minimap = false; // the current press hit the minimap
	bool can_drag_minimap = false; // motion may continue a minimap grab
	double minimap_scroll_ratio = 0; // v_scroll's ratio when a minimap grab began
	double minimap_scroll_click_pos = 0; // local y of the press that began it
	uint32_t last_double_click_msec = 0; // 0 after the triple click that used it
	float _style_left() const;
	// True when the press ended the input call: a gutter click or a minimap
	// hit, which the scroll-bar rule of _gui_input does not accept.
	bool _mouse_button_input(const Ref<InputEventMouseButton> &p_mb);
	void _mouse_motion_input(const Ref<InputEventMouseMotion> &p_mm);
	void _wheel_input(const Ref<InputEventMouseButton> &p_mb);
	bool _gutter_click(float p_x, int p_row);
	void _text_click(const Ref<InputEventMouseButton> &p_mb, int p_row, int p_column);
	void _right_click(int p_row, int p_column);

	// Viewport (text_edit_view.cpp).
	int _get_control_height() const;
	int _total_rows() const;
	int _gutters_width() const;
	int _text_area_width() const;
	void _scroll_moved(double p_value);
	void _v_scroll_input();
	void _smooth_scroll_step(float p_delta);
	void _update_caches();

	// Syntax colouring (text_edit_colors.cpp).
	void _clear_syntax_highlighting_cache();
	int _color_region_after_line(int p_line, int p_state) const;
	int _color_region_at_line_start(int p_line);

	// Drawing (text_edit_draw.cpp, text_edit_minimap.cpp): the values one
	// pass works out at its start and shares with every row.
	struct DrawPass {
		RID ci;
		Size2 size;
		int row_height = 0; // line_spacing + font height, truncated
		int text_left = 0; // the gutters lie left of it
		int text_right = 0; // the minimap lies right of it
		float ascent = 0;
		int visible_rows = 0;
		Color text_color; // the running text colour
		String occurrence_text; // the selected text, empty without a selection
		bool occurrence_whitespace_only = false;
		int line_number_digits = 0;
		int caret_wrap_row = 0;
		int top_line = 0;
		int draw_amount = 0; // display rows the loop may fill
		Point2 caret_pos; // where the caret was drawn last
		int caret_insert_offset = 0;
		FontDrawer *drawer = nullptr; // every glyph of the text rows goes through it
	};
	// One display row of a line, as the row loop sets it up.
	struct DrawRow {
		int line = 0;
		int wrap_row = 0; // 0: the line's first row
		bool last_row = false; // the line's last row
		String text;
		int wrap_column_offset = 0; // column of the line where the row starts
		const Map<int, HighlighterInfo> *color_map = nullptr;
		Color line_color; // colour in force for syntax colouring, kept across a line's rows
		int indent = 0; // pixels a continuation row is shifted right
		int readonly_offset_x = 0;
		int char_margin = 0; // x where column 0 of the row would start
		int top = 0; // y of the row's top edge
		bool on_caret_row = false;
		int occurrence_column = -1;
	};
	void _draw();
	void _draw_gutter_widths(DrawPass &r_pass);
	void _draw_row_background(const DrawPass &p_pass, const DrawRow &p_row);
	void _draw_gutter_markers(const DrawPass &p_pass, const DrawRow &p_row);
	void _draw_row_characters(DrawPass &r_pass, DrawRow &r_row);
	void _draw_caret(DrawPass &r_pass, const DrawRow &p_row, int64_t &r_char_ofs, int64_t p_caret_w);
	void _draw_ime(DrawPass &r_pass, const DrawRow &p_row, int64_t &r_char_ofs);
	void _draw_minimap(const DrawPass &p_pass);
	// The first line the minimap strip shows and the top of its viewport
	// box, for the view whose top line is p_top_line.
	int _minimap_first_line(int p_top_line, int p_draw_amount, int &r_viewport_top) const;
	bool _minimap_press();
	void _minimap_drag();
	bool _is_line_blank(int p_line) const;
	void _focus_entered();
	void _focus_exited();
	void _generate_context_menu();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column);
	void _base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	String _base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const;
	// The recorded forms every editing command (typing, deletion, paste,
	// indentation) goes through; they move neither caret nor selection.
	void _insert_text(int p_line, int p_char, const String &p_text, int *r_end_line = nullptr, int *r_end_char = nullptr);
	void _remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void _insert_text_at_cursor(const String &p_text);
	void _clear();

	void insert_text_at_cursor(const String &p_text);
	void set_text(const String &p_text);
	String get_text() const;
	String get_line(int p_line) const;
	void set_line(int p_line, const String &p_new_text);
	int get_line_count() const { return text.size(); }
	const Text &get_line_store() const { return text; }
	Text &get_line_store() { return text; }

	void undo();
	void redo();
	void clear_undo_history();
	void _push_current_op();
	void begin_complex_operation();
	void end_complex_operation();

	bool line_wraps(int p_line) const;
	int times_line_wraps(int p_line) const;
	Vector<String> get_wrap_rows_text(int p_line) const;
	int get_line_wrap_index_at_col(int p_line, int p_column) const;
	void set_wrap_enabled(bool p_enabled) { wrap_enabled = p_enabled; }
	bool is_wrap_enabled() const { return wrap_enabled; }
	void _update_wrap_at();
	int get_visible_rows() const;
	double get_visible_rows_offset() const;
	double get_scroll_pos_for_line(int p_line, int p_wrap_index = 0) const;
	int num_lines_from_rows(int p_line_from, int p_wrap_index_from, int p_visible_amount, int &r_wrap_index) const;
	int get_last_visible_line() const;
	void set_v_scroll(double p_scroll);
	double get_v_scroll() const;
	void set_h_scroll(int p_scroll);
	int get_h_scroll() const;
	void set_smooth_scroll_enabled(bool p_enabled);
	bool is_smooth_scroll_enabled() const { return smooth_scroll_enabled; }
	void set_v_scroll_speed(float p_speed) { v_scroll_speed = p_speed; }
	float get_v_scroll_speed() const { return v_scroll_speed; }
	void _scroll_up(float p_delta);
	void _scroll_down(float p_delta);
	void _update_scrollbars();
	void adjust_viewport_to_cursor();
	void center_viewport_to_cursor();
	int get_indent_level(int p_line) const;
	bool is_line_hidden(int p_line) const;
	void set_hiding_enabled(bool p_enabled);
	bool is_hiding_enabled() const { return hiding_enabled; }
	int get_column_x_offset_for_line(int p_column, int p_line) const;
	int get_char_pos_for_line(int p_x, int p_line, int p_wrap_index = 0) const;
	void _get_mouse_pos(const Point2i &p_pos, int &r_line, int &r_column) const;

	void cursor_set_line(int p_line, bool p_adjust_viewport = true, bool p_can_be_hidden = true, int p_wrap_index = 0);
	void cursor_set_column(int p_column, bool p_adjust_viewport = true);
	int cursor_get_line() const { return cursor.line; }
	int cursor_get_column() const { return cursor.column; }
	int get_column_x_offset(int p_char, const String &p_str) const;
	int get_char_pos_for(int p_px, const String &p_str) const;

	void cursor_set_blink_enabled(bool p_enabled);
	bool cursor_get_blink_enabled() const { return caret_blink_enabled; }
	void cursor_set_blink_speed(float p_speed);
	float cursor_get_blink_speed() const;
	void cursor_set_block_mode(bool p_enabled);
	bool cursor_is_block_mode() const { return caret_block_mode; }
	void set_right_click_moves_caret(bool p_enabled) { right_click_moves_caret = p_enabled; }
	bool is_right_click_moving_caret() const { return right_click_moves_caret; }
	bool is_drawing_caret() const { return draw_caret; }
	bool is_insert_mode() const { return insert_mode; }
	const String &get_ime_text() const { return ime_text; }
	void _toggle_draw_caret();
	void _reset_caret_blink_timer();

	void _pre_shift_selection();
	void _post_shift_selection();
	void _update_selection_mode_pointer();
	void _update_selection_mode_word();
	void _update_selection_mode_line();
	void _click_selection_held();
	void _update_selection_mode(); // the drag update of the current mode
	// The mouse input starts a drag selection by its mode and anchor.
	void _begin_drag_selection(int p_mode, int p_anchor_line, int p_anchor_column);
	int get_selection_mode() const { return selection.mode; }

	void select(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void select_all();
	void deselect();
	bool is_selection_active() const { return selection.active; }
	int get_selection_from_line() const;
	int get_selection_from_column() const;
	int get_selection_to_line() const;
	int get_selection_to_column() const;
	String get_selection_text() const;
	void set_selecting_enabled(bool p_enabled);
	bool is_selecting_enabled() const { return selecting_enabled; }

	// Search (text_edit_search.cpp). An empty key finds nothing.
	bool search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const;
	PoolVector<int> _search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const;
	static int _get_column_pos_of_word(const String &p_key, const String &p_search, uint32_t p_search_flags, int p_from_column);

	// Editing commands (text_edit_commands.cpp).
	static int _find_first_non_whitespace_column_of_line(const String &p_line);
	void indent_right();
	void indent_left();
	void backspace_at_cursor();
	void cut();
	void copy();
	void paste();
	void menu_option(int p_option);

	// Hidden lines, folding and breakpoints (text_edit_fold.cpp).
	void set_line_as_hidden(int p_line, bool p_hidden);
	void set_line_as_breakpoint(int p_line, bool p_breakpoint);
	bool is_line_set_as_breakpoint(int p_line) const;
	void unhide_all_lines();
	bool is_line_comment(int p_line) const;
	bool is_folded(int p_line) const;
	bool can_fold(int p_line) const;
	void fold_line(int p_line);
	void unfold_line(int p_line);
	void toggle_fold_line(int p_line);
	void fold_all_lines();
	int num_lines_from(int p_line_from, int p_amount) const;
	int get_last_unhidden_line() const;
	void remove_breakpoints();
	Array get_breakpoints_array() const;

	void set_readonly(bool p_readonly);
	bool is_readonly() const { return readonly; }
	void set_syntax_coloring(bool p_enabled);
	bool is_syntax_coloring_enabled() const { return syntax_coloring; }
	void set_show_line_numbers(bool p_enabled);
	bool is_show_line_numbers_enabled() const { return show_line_numbers; }
	void set_draw_tabs(bool p_enabled);
	bool is_drawing_tabs() const { return draw_tabs; }
	void set_draw_spaces(bool p_enabled) { draw_spaces = p_enabled; }
	bool is_drawing_spaces() const { return draw_spaces; }
	void set_breakpoint_gutter_enabled(bool p_enabled);
	bool is_breakpoint_gutter_enabled() const { return draw_breakpoint_gutter; }
	void set_draw_fold_gutter(bool p_enabled);
	bool is_drawing_fold_gutter() const { return draw_fold_gutter; }
	void set_highlight_all_occurrences(bool p_enabled);
	bool is_highlight_all_occurrences_enabled() const { return highlight_all_occurrences; }
	void set_override_selected_font_color(bool p_enabled) { override_selected_font_color = p_enabled; }
	bool is_overriding_selected_font_color() const { return override_selected_font_color; }
	void set_highlight_current_line(bool p_enabled);
	bool is_highlight_current_line_enabled() const { return highlight_current_line; }
	void set_draw_minimap(bool p_enabled);
	bool is_drawing_minimap() const { return draw_minimap; }
	void set_minimap_width(int p_width);

	void add_keyword_color(const String &p_keyword, const Color &p_color);
	bool has_keyword_color(const String &p_keyword) const;
	Color get_keyword_color(const String &p_keyword) const;
	void add_color_region(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only = false);
	void clear_colors();
	Map<int, HighlighterInfo> _get_line_syntax_highlighting(int p_line);
	ColorRegion _get_color_region(int p_region) const;
	int get_minimap_width() const { return minimap_width; }
	void set_context_menu_enabled(bool p_enabled) { context_menu_enabled = p_enabled; }
	bool is_context_menu_enabled() const { return context_menu_enabled; }
	void set_shortcut_keys_enabled(bool p_enabled);
	bool is_shortcut_keys_enabled() const { return shortcut_keys_enabled; }
	void set_virtual_keyboard_enabled(bool p_enabled) { virtual_keyboard_enabled = p_enabled; }
	bool is_virtual_keyboard_enabled() const { return virtual_keyboard_enabled; }
	PopupMenu *get_menu() const { return menu; }
	int get_row_height() const { return cache.row_height; }
	Size2 get_minimum_size() const override;
	String get_word_under_cursor() const;
	String get_tooltip(const Point2 &p_pos) const override;
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	bool is_text_field() const override { return true; }

	TextEdit();
};

// Strings, maps and references are handles: a line moves by its bytes.
DECLARE_RELOCATABLE(TextEdit::Text::Line)
DECLARE_RELOCATABLE(TextEdit::ColorRegion)

#endif // QV_TEXT_EDIT_H
