#include "scene/3d/listener.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"

void Listener::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			registered = get_viewport();
			if (registered) {
				registered->_listener_add(this);
				if (current) {
					registered->_listener_set(this);
				}
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (registered) {
				if (registered->get_listener() == this) {
					registered->_listener_make_next_current(this);
				}
				registered->_listener_remove(this);
				registered = nullptr;
			}
			break;
		default:
			break;
	}
}

void Listener::make_current() {
	current = true;
	if (registered) {
		registered->_listener_set(this);
	}
}

void Listener::clear_current() {
	current = false;
	if (registered && registered->get_listener() == this) {
		registered->_listener_make_next_current(this);
	}
}

bool Listener::is_current() const {
	return registered ? registered->get_listener() == this : current;
}

void Listener::_bind_methods() {
	ClassDB::bind_method("make_current", &Listener::make_current);
	ClassDB::bind_method("clear_current", &Listener::clear_current);
	ClassDB::bind_method("is_current", &Listener::is_current);
}
