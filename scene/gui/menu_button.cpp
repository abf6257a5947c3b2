#include "scene/gui/menu_button.h"

#include "core/object/class_db.h"

MenuButton::MenuButton() {
	popup = memnew(PopupMenu);
	add_child(popup);
}

void MenuButton::pressed() {
	popup->set_global_position(get_global_transform().xform(Vector2(0, get_size().y)));
	popup->show_modal();
}

void MenuButton::_bind_methods() {
	ClassDB::bind_method("get_popup", &MenuButton::get_popup);
	ClassDB::bind_method("set_switch_on_hover", &MenuButton::set_switch_on_hover);
	ClassDB::bind_method("is_switch_on_hover", &MenuButton::is_switch_on_hover);
	ClassDB::bind_method("pressed", &MenuButton::pressed);
}
