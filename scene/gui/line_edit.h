#ifndef QV_LINE_EDIT_H
#define QV_LINE_EDIT_H

// LineEdit: the single-line text field. Its text model and editing
// operations live in line_edit.cpp, drawing and sizing in
// line_edit_draw.cpp, user input, drag and drop and the context menu in
// line_edit_input.cpp, the construction and script interface in
// line_edit_bind.cpp.

#include "core/templates/list.h"
#include "scene/gui/control.h"

class InputEventKey;
class InputEventMouseButton;
class InputEventMouseMotion;

class PopupMenu;
class Timer;

class LineEdit : public Control {
	QVCLASS(LineEdit, Control);

public:
	enum Align : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL // laid out as ALIGN_LEFT
	};

	enum MenuItems : int {
		MENU_CUT,
		MENU_COPY,
		MENU_PASTE,
		MENU_CLEAR,
		MENU_SELECT_ALL,
		MENU_UNDO,
		MENU_REDO,
		MENU_MAX
	};

	// The history keeps every snapshot while they hold at most this many
	// characters between them (past it the oldest go first, the newest always
	// stays): each snapshot holds the whole text, so a long run of large
	// pastes would otherwise grow memory by the square of the text's length,
	// until later pastes are refused and lost for want of it.
	static constexpr int64_t UNDO_TEXT_BUDGET = int64_t(1) << 24;

	struct Selection {
		int begin = 0; // first selected column
		int end = 0; // one past the last
		int anchor = 0; // where a keyboard or mouse selection started
		bool enabled = false; // when set by select/select_all: 0 <= begin < end <= length
		bool creating = false; // the mouse is extending it
		bool double_click = false;
		bool drag_attempt = false; // a press inside it may start a drag
	};

	struct TextOperation {
		int caret_position = 0;
		int first_visible_column = 0;
		int cached_width = 0;
		String text;
	};

	// One entry of the context menu as it was last built.
	struct MenuEntry {
		String label; // empty for a separator
		int id = -1; // -1 for a separator
		int accel = 0; // key code with modifier masks; 0: none
	};

private:
	Align align = ALIGN_LEFT;
	bool editable = false; // set true by the constructor through set_editable
	bool secret = false;
	bool text_changed_pending = false; // a queued _text_changed is owed

	String text;
	String placeholder_text;
	String placeholder_translated; // placeholder_text through tr(); drawn and measured
	String secret_character = "*"; // always one character
	float placeholder_alpha = 0.6;
	String ime_text;
	Vector2 ime_selection; // x: first column, y: length

	bool selecting_enabled = true;
	bool context_menu_enabled = true;
	PopupMenu *menu = nullptr; // owned child, never replaced
	Vector<MenuEntry> menu_entries; // the items _generate_context_menu put in menu

	int caret_position = 0; // 0..length
	int first_visible_column = 0; // horizontal scroll
	int max_length = 0; // 0: unlimited; never negative
	int cached_width = 0; // truncated sum of the character widths of text
	int cached_placeholder_width = 0;

	bool clear_button_enabled = false;
	bool shortcut_keys_enabled = true;
	bool virtual_keyboard_enabled = true;
	Ref<Texture> right_icon;

	Selection selection;
	List<TextOperation> undo_stack; // oldest first; never empty after construction
	List<TextOperation>::Element *undo_position = nullptr; // null: the newest is shown
	int64_t undo_text_total = 0; // the characters of every snapshot's text

	bool clear_press_started = false;
	bool clear_press_inside = false;

	Timer *caret_blink_timer = nullptr; // owned child
	bool expand_to_text_length = false;
	bool caret_blink = false;
	bool draw_caret = true;
	bool window_has_focus = true;

	// Model helpers (line_edit.cpp).
	float _char_width(CharType p_char, CharType p_next, const Ref<Font> &p_font) const;
	bool _is_clear_button_shown() const;
	Ref<Texture> _right_side_icon() const;
	void _queue_text_changed();
	void _restore_undo_state(const TextOperation &p_op);
	void _drop_undo_state(List<TextOperation>::Element *p_op);
	int _start_offset_for_caret_walk() const;
	void _copy_selection_to_clipboard() const;

	// Input helpers (line_edit_input.cpp).
	bool _mouse_button(const InputEventMouseButton *p_mb);
	void _mouse_motion(const InputEventMouseMotion *p_mm);
	void _key(const InputEventKey *p_key);
	bool _shortcut(const InputEventKey *p_key);
	int _key_table(const InputEventKey *p_key); // 1 handled, 0 not handled, -1 not in the table
	void _restart_blink();
	void _show_virtual_keyboard();
	void _open_menu_at(const Point2 &p_local, bool p_focus_menu);
	int _word_start(int p_column) const;
	int _word_end(int p_column) const;

	// Drawing helpers (line_edit_draw.cpp).
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Text model and editing.
	void set_cursor_position(int p_pos);
	int get_cursor_position() const { return caret_position; }
	void set_cursor_at_pixel_pos(int p_x);
	void append_at_cursor(String p_text);
	void delete_char();
	void delete_text(int p_from_column, int p_to_column);
	void selection_delete();
	void select(int p_from = 0, int p_to = -1);
	void select_all();
	void deselect();
	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	void cut_text();
	void paste_text();
	void clear();
	void clear_internal();
	void set_text(String p_text);
	String get_text() const { return text; }
	void set_max_length(int p_max_length);
	int get_max_length() const { return max_length; }
	void undo();
	void redo();
	void _record_undo_step();
	void _text_changed();
	void _emit_text_change();
	void _create_undo_state();
	void update_cached_width();
	void update_placeholder_width();

	void set_placeholder(String p_text);
	String get_placeholder() const { return placeholder_text; }
	void set_placeholder_alpha(float p_alpha);
	float get_placeholder_alpha() const { return placeholder_alpha; }
	void set_secret(bool p_secret);
	bool is_secret() const { return secret; }
	void set_secret_character(const String &p_string);
	String get_secret_character() const { return secret_character; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }
	void set_selecting_enabled(bool p_enabled);
	bool is_selecting_enabled() const { return selecting_enabled; }
	void set_expand_to_text_length(bool p_enabled);
	bool get_expand_to_text_length() const { return expand_to_text_length; }
	void set_clear_button_enabled(bool p_enabled);
	bool is_clear_button_enabled() const { return clear_button_enabled; }
	void set_right_icon(const Ref<Texture> &p_icon);
	Ref<Texture> get_right_icon() const { return right_icon; }
	void set_context_menu_enabled(bool p_enabled) { context_menu_enabled = p_enabled; }
	bool is_context_menu_enabled() const { return context_menu_enabled; }
	void set_virtual_keyboard_enabled(bool p_enabled) { virtual_keyboard_enabled = p_enabled; }
	bool is_virtual_keyboard_enabled() const { return virtual_keyboard_enabled; }
	void set_shortcut_keys_enabled(bool p_enabled);
	bool is_shortcut_keys_enabled() const { return shortcut_keys_enabled; }

	// Read-only views for the owner and the tests.
	const Selection &get_selection() const { return selection; }
	int get_first_visible_column() const { return first_visible_column; }
	int get_cached_width() const { return cached_width; }
	int get_undo_stack_size() const { return undo_stack.size(); }
	bool is_drawing_caret() const { return draw_caret; }

	// Drawing and sizing.
	Size2 get_minimum_size() const override;
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	bool _is_over_clear_button(const Point2 &p_pos) const;
	void cursor_set_blink_enabled(bool p_enabled);
	bool cursor_get_blink_enabled() const { return caret_blink; }
	void cursor_set_blink_speed(float p_speed);
	float cursor_get_blink_speed() const;
	void _toggle_draw_caret();

	// Input, drag and drop, context menu.
	void _gui_input(const Ref<InputEvent> &p_event) override;
	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;
	void _generate_context_menu();
	void menu_option(int p_option);
	PopupMenu *get_menu() const { return menu; }
	const Vector<MenuEntry> &get_menu_entries() const { return menu_entries; }
	bool is_text_field() const override { return true; }

	void _editor_settings_changed() {}

	LineEdit();
	~LineEdit();
};

template <>
struct is_relocatable<LineEdit::MenuEntry> : std::true_type {}; // a String and two ints

#endif // QV_LINE_EDIT_H
