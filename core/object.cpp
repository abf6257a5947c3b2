#include "core/object.h"

void Object::notification(int p_notification, bool p_reversed) {
	_notificationv(p_notification, p_reversed);
}

void Object::_postinitialize() {
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	_predelete_ok = true;
	notification(NOTIFICATION_PREDELETE, true);
	return _predelete_ok;
}

Object::Object() {}

Object::~Object() {}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}
