#include "scene/gui/button_group.h"

#include "core/object/class_db.h"
#include "scene/gui/base_button.h"

ButtonGroup::ButtonGroup() {
	// Each instance of a scene that stores the group gets its own, so the
	// radio buttons of two instances do not release each other.
	set_local_to_scene(true);
}

BaseButton *ButtonGroup::get_pressed_button() {
	for (Set<BaseButton *>::Element *E = members.front(); E; E = E->next()) {
		if (E->get()->is_pressed()) {
			return E->get();
		}
	}
	return nullptr;
}

void ButtonGroup::get_buttons(List<BaseButton *> *r_buttons) const {
	for (const Set<BaseButton *>::Element *E = members.front(); E; E = E->next()) {
		r_buttons->push_back(E->get());
	}
}

Array ButtonGroup::_get_buttons() {
	Array buttons;
	for (Set<BaseButton *>::Element *E = members.front(); E; E = E->next()) {
		buttons.push_back(E->get());
	}
	return buttons;
}

void ButtonGroup::_bind_methods() {
	ClassDB::bind_method("get_pressed_button", &ButtonGroup::get_pressed_button);
	ClassDB::bind_method("get_buttons", &ButtonGroup::_get_buttons);
}
