/*
 * Gives every constructed Object a numeric id and a place in a shared id-to-pointer map, and sends
 * the notifications that follow construction and precede destruction. The constructor registers
 * the object and the destructor removes it, so an id stops resolving once its object is gone. One
 * mutex guards both the map and the id counter.
 */
#include "core/object.h"

#include "core/variant.h"
#include "core/variant_standins.h"

#include <mutex>
#include <unordered_map>

namespace {
// Built on first use, as is the map below, so an Object constructed during static initialisation
// of another source file finds both ready.
std::mutex &objectdb_mutex() {
	static std::mutex m;
	return m;
}
std::unordered_map<ObjectID, Object *> &objectdb_map() {
	static std::unordered_map<ObjectID, Object *> m;
	return m;
}
ObjectID objectdb_last_id = 0;
} // namespace

ObjectID ObjectDB::add_instance(Object *p_object) {
	std::lock_guard<std::mutex> lock(objectdb_mutex());
	// Incremented before use: the first object gets 1, and 0 is never handed out.
	ObjectID id = ++objectdb_last_id;
	objectdb_map()[id] = p_object;
	return id;
}

void ObjectDB::remove_instance(ObjectID p_id) {
	std::lock_guard<std::mutex> lock(objectdb_mutex());
	objectdb_map().erase(p_id);
}

Object *ObjectDB::get_instance(ObjectID p_id) {
	std::lock_guard<std::mutex> lock(objectdb_mutex());
	auto it = objectdb_map().find(p_id);
	return it == objectdb_map().end() ? nullptr : it->second;
}

int ObjectDB::get_object_count() {
	std::lock_guard<std::mutex> lock(objectdb_mutex());
	return (int)objectdb_map().size();
}

String Object::to_string() {
	return "[" + get_class() + ":" + standin::itos((int64_t)_instance_id) + "]";
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	(void)p_name;
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	(void)p_key;
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::notification(int p_notification, bool p_reversed) {
	_notificationv(p_notification, p_reversed);
}

void Object::_postinitialize() {
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	// Set before sending, so a refusal from an earlier attempt does not carry over and silence
	// from the receivers means consent.
	_predelete_ok = true;
	notification(NOTIFICATION_PREDELETE, true);
	return _predelete_ok;
}

Object::Object() {
	_instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	ObjectDB::remove_instance(_instance_id);
}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}
