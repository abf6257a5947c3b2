// LineEdit: construction and the script interface.

#include "core/object/class_db.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/resources/texture.h"

// Records the empty text as the first snapshot, so the history has an entry from the start and the
// first edit can be undone: typing "a" leaves the empty text and "a", and undo goes back to the
// former.
LineEdit::LineEdit() {
	_create_undo_state();
	deselect();
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_mouse_filter(MOUSE_FILTER_STOP);

	caret_blink_timer = memnew(Timer);
	// As children, the timer and the menu are freed together with this node, which is why the
	// destructor has nothing to delete.
	add_child(caret_blink_timer);
	cursor_set_blink_speed(0.65);
	// Connected by name, so _toggle_draw_caret has to stay registered in _bind_methods; the same
	// goes for menu_option below.
	caret_blink_timer->connect("timeout", this, "_toggle_draw_caret");
	cursor_set_blink_enabled(false);

	menu = memnew(PopupMenu);
	add_child(menu);
	// The field starts as false so that this call gets past the early return in set_editable and
	// builds the context menu. It must therefore come after the menu has been created.
	set_editable(true);
	menu->connect("id_pressed", this, "menu_option");
}

LineEdit::~LineEdit() {
}

namespace {

// The script-facing forms of what scripts cannot pass as C++ types.
struct LineEditBindings : LineEdit {
	Object *_get_menu_bind() const { return get_menu(); }
	// Accepts any integer; set_align refuses values outside 0 to 3.
	void _set_align_bind(int p_align) { set_align(Align(p_align)); }
	int _get_align_bind() const { return get_align(); }
	// The cast yields null for a null object or one that is not a Texture, so passing either
	// removes the icon.
	void _set_right_icon_bind(Object *p_icon) { set_right_icon(Ref<Texture>(Object::cast_to<Texture>(p_icon))); }
	Object *_get_right_icon_bind() const { return get_right_icon().ptr(); }
};

} // namespace

// Registers the methods first, then signals, constants and properties; the properties name their
// setters and getters by the strings bound here, so renaming a binding means changing both places.
// Where a C++ signature does not suit scripts, a LineEditBindings helper is bound instead, cast to
// a member of LineEdit. These helpers only forward to public methods and add no fields, since the
// object they run on is a LineEdit.
void LineEdit::_bind_methods() {
	using B = LineEditBindings;
	// Bound although internal: the message queue calls _text_changed by name, and the blink
	// timer's signal does the same with _toggle_draw_caret.
	ClassDB::bind_method("_text_changed", &LineEdit::_text_changed);
	ClassDB::bind_method("_toggle_draw_caret", &LineEdit::_toggle_draw_caret);
	ClassDB::bind_method("_editor_settings_changed", &LineEdit::_editor_settings_changed);
	ClassDB::bind_method("set_align", static_cast<void (LineEdit::*)(int)>(&B::_set_align_bind));
	ClassDB::bind_method("get_align", static_cast<int (LineEdit::*)() const>(&B::_get_align_bind));
	ClassDB::bind_method("_gui_input", &LineEdit::_gui_input);
	ClassDB::bind_method("clear", &LineEdit::clear);
	// The defaults repeat those in the header, so select() without arguments covers the whole text
	// for scripts too.
	ClassDB::bind_method("select", &LineEdit::select, 0, -1);
	ClassDB::bind_method("select_all", &LineEdit::select_all);
	ClassDB::bind_method("deselect", &LineEdit::deselect);
	ClassDB::bind_method("set_text", &LineEdit::set_text);
	ClassDB::bind_method("get_text", &LineEdit::get_text);
	ClassDB::bind_method("set_placeholder", &LineEdit::set_placeholder);
	ClassDB::bind_method("get_placeholder", &LineEdit::get_placeholder);
	ClassDB::bind_method("set_placeholder_alpha", &LineEdit::set_placeholder_alpha);
	ClassDB::bind_method("get_placeholder_alpha", &LineEdit::get_placeholder_alpha);
	ClassDB::bind_method("set_cursor_position", &LineEdit::set_cursor_position);
	ClassDB::bind_method("get_cursor_position", &LineEdit::get_cursor_position);
	ClassDB::bind_method("set_expand_to_text_length", &LineEdit::set_expand_to_text_length);
	ClassDB::bind_method("get_expand_to_text_length", &LineEdit::get_expand_to_text_length);
	ClassDB::bind_method("cursor_set_blink_enabled", &LineEdit::cursor_set_blink_enabled);
	ClassDB::bind_method("cursor_get_blink_enabled", &LineEdit::cursor_get_blink_enabled);
	ClassDB::bind_method("cursor_set_blink_speed", &LineEdit::cursor_set_blink_speed);
	ClassDB::bind_method("cursor_get_blink_speed", &LineEdit::cursor_get_blink_speed);
	ClassDB::bind_method("set_max_length", &LineEdit::set_max_length);
	ClassDB::bind_method("get_max_length", &LineEdit::get_max_length);
	ClassDB::bind_method("append_at_cursor", &LineEdit::append_at_cursor);
	// The script name differs from the C++ one; the character removed is the one before the caret.
	ClassDB::bind_method("delete_char_at_cursor", &LineEdit::delete_char);
	ClassDB::bind_method("delete_text", &LineEdit::delete_text);
	ClassDB::bind_method("set_editable", &LineEdit::set_editable);
	ClassDB::bind_method("is_editable", &LineEdit::is_editable);
	ClassDB::bind_method("set_secret", &LineEdit::set_secret);
	ClassDB::bind_method("is_secret", &LineEdit::is_secret);
	ClassDB::bind_method("set_secret_character", &LineEdit::set_secret_character);
	ClassDB::bind_method("get_secret_character", &LineEdit::get_secret_character);
	ClassDB::bind_method("menu_option", &LineEdit::menu_option);
	ClassDB::bind_method("get_menu", static_cast<Object *(LineEdit::*)() const>(&B::_get_menu_bind));
	ClassDB::bind_method("set_context_menu_enabled", &LineEdit::set_context_menu_enabled);
	ClassDB::bind_method("is_context_menu_enabled", &LineEdit::is_context_menu_enabled);
	ClassDB::bind_method("set_virtual_keyboard_enabled", &LineEdit::set_virtual_keyboard_enabled);
	ClassDB::bind_method("is_virtual_keyboard_enabled", &LineEdit::is_virtual_keyboard_enabled);
	ClassDB::bind_method("set_clear_button_enabled", &LineEdit::set_clear_button_enabled);
	ClassDB::bind_method("is_clear_button_enabled", &LineEdit::is_clear_button_enabled);
	ClassDB::bind_method("set_shortcut_keys_enabled", &LineEdit::set_shortcut_keys_enabled);
	ClassDB::bind_method("is_shortcut_keys_enabled", &LineEdit::is_shortcut_keys_enabled);
	ClassDB::bind_method("set_selecting_enabled", &LineEdit::set_selecting_enabled);
	ClassDB::bind_method("is_selecting_enabled", &LineEdit::is_selecting_enabled);
	ClassDB::bind_method("set_right_icon", static_cast<void (LineEdit::*)(Object *)>(&B::_set_right_icon_bind));
	ClassDB::bind_method("get_right_icon", static_cast<Object *(LineEdit::*)() const>(&B::_get_right_icon_bind));

	// Carries the whole text after the change. It comes from user edits, clear, undo and redo, but
	// not from set_text.
	ADD_SIGNAL(MethodInfo("text_changed", PropertyInfo(Variant::STRING, "new_text")));
	// Emitted by append_at_cursor when an insertion would exceed max_length; nothing of it is
	// inserted.
	ADD_SIGNAL(MethodInfo("text_change_rejected"));
	ADD_SIGNAL(MethodInfo("text_entered", PropertyInfo(Variant::STRING, "new_text")));

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
	BIND_CONSTANT(ALIGN_FILL);
	BIND_CONSTANT(MENU_CUT);
	BIND_CONSTANT(MENU_COPY);
	BIND_CONSTANT(MENU_PASTE);
	BIND_CONSTANT(MENU_CLEAR);
	BIND_CONSTANT(MENU_SELECT_ALL);
	BIND_CONSTANT(MENU_UNDO);
	BIND_CONSTANT(MENU_REDO);
	BIND_CONSTANT(MENU_MAX);

	// Assigning this property goes through set_text, so it also replaces the undo history, drops
	// the selection and returns the caret to 0.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	// The names stand in the order of the Align values, which the editor stores by position:
	// "Right" is third and gives 2, ALIGN_RIGHT. A new value needs its name at the same place.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_length"), "set_max_length", "get_max_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "secret"), "set_secret", "is_secret");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "secret_character"), "set_secret_character", "get_secret_character");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand_to_text_length"), "set_expand_to_text_length", "get_expand_to_text_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "context_menu_enabled"), "set_context_menu_enabled", "is_context_menu_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "virtual_keyboard_enabled"), "set_virtual_keyboard_enabled", "is_virtual_keyboard_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clear_button_enabled"), "set_clear_button_enabled", "is_clear_button_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shortcut_keys_enabled"), "set_shortcut_keys_enabled", "is_shortcut_keys_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selecting_enabled"), "set_selecting_enabled", "is_selecting_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "right_icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_right_icon", "get_right_icon");
	// Groups the properties that begin with this prefix, so the names below must keep it even
	// though their methods lack the _text ending.
	ADD_GROUP("Placeholder", "placeholder_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "placeholder_text"), "set_placeholder", "get_placeholder");
	// The range only guides the editor; set_placeholder_alpha stores what it is given without
	// clamping.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "placeholder_alpha", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_placeholder_alpha", "get_placeholder_alpha");
	ADD_GROUP("Caret", "caret_");
	// The properties say caret where the bound methods say cursor; both mean the same thing.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01"), "cursor_set_blink_speed", "cursor_get_blink_speed");
	// Listed after text, because set_text puts the caret back to 0: applied in this order, a
	// stored position survives. It is clamped to the length of the text present at that moment.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "caret_position"), "set_cursor_position", "get_cursor_position");
}
