/*
 * Compares incoming events with the stored one and names it as text, treating an empty shortcut as
 * valid: it matches nothing and reads "None".
 */
#include "scene/gui/shortcut.h"

#include "core/object/class_db.h"

void ShortCut::set_shortcut(const Ref<InputEvent> &p_shortcut) {
	shortcut = p_shortcut;
	emit_changed();
}

bool ShortCut::is_shortcut(const Ref<InputEvent> &p_event) const {
	// Both references are tested before the stored event is called, so a null on either side gives
	// false.
	return shortcut.is_valid() && p_event.is_valid() && shortcut->shortcut_match(p_event);
}

String ShortCut::get_as_text() const {
	return shortcut.is_valid() ? shortcut->as_text() : String("None");
}

void ShortCut::_bind_methods() {
	ClassDB::bind_method("set_shortcut", &ShortCut::set_shortcut);
	ClassDB::bind_method("get_shortcut", &ShortCut::get_shortcut);
	ClassDB::bind_method("is_valid", &ShortCut::is_valid);
	ClassDB::bind_method("is_shortcut", &ShortCut::is_shortcut);
	ClassDB::bind_method("get_as_text", &ShortCut::get_as_text);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), "set_shortcut", "get_shortcut");
}
