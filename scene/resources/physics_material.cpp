/*
 * Stores the surface settings of a physics material, announces each write through emit_changed(),
 * and registers the accessors and properties by name with ClassDB.
 */
#include "scene/resources/physics_material.h"

#include "core/object/class_db.h"

void PhysicsMaterial::set_friction(real_t p_val) {
	// Stored before the signal goes out, so a listener that reads signed_friction() back gets the
	// new value. The signal is sent even if the value is the same as before.
	friction = p_val;
	emit_changed();
}

void PhysicsMaterial::set_rough(bool p_val) {
	rough = p_val;
	emit_changed();
}

void PhysicsMaterial::set_bounce(real_t p_val) {
	bounce = p_val;
	emit_changed();
}

void PhysicsMaterial::set_absorbent(bool p_val) {
	absorbent = p_val;
	emit_changed();
}

void PhysicsMaterial::_bind_methods() {
	ClassDB::bind_method("set_friction", &PhysicsMaterial::set_friction);
	ClassDB::bind_method("get_friction", &PhysicsMaterial::get_friction);
	ClassDB::bind_method("set_rough", &PhysicsMaterial::set_rough);
	ClassDB::bind_method("is_rough", &PhysicsMaterial::is_rough);
	ClassDB::bind_method("set_bounce", &PhysicsMaterial::set_bounce);
	ClassDB::bind_method("get_bounce", &PhysicsMaterial::get_bounce);
	ClassDB::bind_method("set_absorbent", &PhysicsMaterial::set_absorbent);
	ClassDB::bind_method("is_absorbent", &PhysicsMaterial::is_absorbent);
	// The range is a hint for the editor; set_friction() does not clamp, so 1.5 set from code
	// stays 1.5.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rough"), "set_rough", "is_rough");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "absorbent"), "set_absorbent", "is_absorbent");
}
