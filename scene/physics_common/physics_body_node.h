#ifndef QV_PHYSICS_BODY_NODE_H
#define QV_PHYSICS_BODY_NODE_H

// The base of the 2D and the 3D physics body, between the body and its
// dimension's collision object: the collision layer and mask it mirrors
// into the server body at every change, and the material override the
// static and the rigid body send through it, the layer and mask bits and
// the collision exceptions the server keeps. The body T_Self keeps what
// differs per dimension: how its server body is made and which nodes it
// takes exceptions with; it is also the class the members here are bound
// in (see own).

#include "core/base/error_macros.h"
#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "scene/physics_common/bound_in.h"
#include "scene/physics_common/body_material.h"

template <class T_Self, class T_Base, class T_Server>
class PhysicsBodyNode : public T_Base {
protected:
	uint32_t collision_layer = 1; // equals the server body's layer
	uint32_t collision_mask = 1; // equals the server body's mask

	explicit PhysicsBodyNode(RID p_body) :
			T_Base(p_body, false) {}

	// A bit index counts by its low five bits, so that every index names a
	// bit of the word and none shifts out of it.
	static uint32_t _bit(int p_bit) { return 1u << (uint32_t(p_bit) & 31u); }
	static uint32_t _with_bit(uint32_t p_bits, int p_bit, bool p_value) { return p_value ? (p_bits | _bit(p_bit)) : (p_bits & ~_bit(p_bit)); }

	// The accessors from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

	void _set_layers(uint32_t p_mask) {
		set_collision_layer(p_mask);
		set_collision_mask(p_mask);
	}
	uint32_t _get_layers() const { return collision_layer; }

	// The material override and its deprecated accessors, shared by the
	// static and the rigid body; each class passes its own once-per-run
	// warning flags.
	void _set_material_override(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material) {
		BodyMaterial<T_Server>::set_override(T_Server::get_singleton(), this, this->get_rid(), r_held, p_material);
	}
	void _send_material(const Ref<PhysicsMaterial> &p_held) {
		BodyMaterial<T_Server>::send(T_Server::get_singleton(), this->get_rid(), p_held.ptr());
	}
	void _deprecated_set_friction(Ref<PhysicsMaterial> &r_held, real_t p_friction, bool &r_warned, const char *p_function) {
		BodyMaterial<T_Server>::_deprecated_set_friction(T_Server::get_singleton(), this, this->get_rid(), r_held, p_friction, r_warned, p_function);
	}
	void _deprecated_set_bounce(Ref<PhysicsMaterial> &r_held, real_t p_bounce, bool &r_warned, const char *p_function) {
		BodyMaterial<T_Server>::_deprecated_set_bounce(T_Server::get_singleton(), this, this->get_rid(), r_held, p_bounce, r_warned, p_function);
	}
	static real_t _deprecated_get_friction(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function) {
		return BodyMaterial<T_Server>::_deprecated_get_friction(p_held, r_warned, p_function);
	}
	static real_t _deprecated_get_bounce(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function) {
		return BodyMaterial<T_Server>::_deprecated_get_bounce(p_held, r_warned, p_function);
	}

public:
	void set_collision_layer(uint32_t p_layer) {
		collision_layer = p_layer;
		T_Server::get_singleton()->body_set_collision_layer(this->get_rid(), p_layer);
	}
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask) {
		collision_mask = p_mask;
		T_Server::get_singleton()->body_set_collision_mask(this->get_rid(), p_mask);
	}
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value) {
		set_collision_layer(_with_bit(collision_layer, p_bit, p_value));
	}
	bool get_collision_layer_bit(int p_bit) const {
		return collision_layer & _bit(p_bit);
	}
	void set_collision_mask_bit(int p_bit, bool p_value) {
		set_collision_mask(_with_bit(collision_mask, p_bit, p_value));
	}
	bool get_collision_mask_bit(int p_bit) const {
		return collision_mask & _bit(p_bit);
	}

	// One entry per exception the server keeps: a freed body (or, in 3D,
	// an area) reads as null.
	Array get_collision_exceptions() {
		List<RID> exceptions;
		T_Server::get_singleton()->body_get_collision_exceptions(this->get_rid(), &exceptions);
		Array ret;
		for (List<RID>::Element *E = exceptions.front(); E; E = E->next()) {
			const ObjectID id = T_Server::get_singleton()->body_get_object_instance_id(E->get());
			ret.push_back(Object::cast_to<T_Self>(ObjectDB::get_instance(id)));
		}
		return ret;
	}
};

#endif // QV_PHYSICS_BODY_NODE_H
