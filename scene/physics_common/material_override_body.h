#ifndef QV_MATERIAL_OVERRIDE_BODY_H
#define QV_MATERIAL_OVERRIDE_BODY_H

// The base of the static and the rigid body of either dimension, between
// the body and its dimension's physics body: the physics material override
// it holds and sends, and the deprecated friction and bounce accessors.
// Each body class T_Self warns once per run and accessor, with its own
// flags; it is also the class the members here are bound in (see own).

#include "core/base/error_macros.h"
#include "scene/physics_common/bound_in.h"
#include "scene/resources/physics_material.h"

template <class T_Self, class T_Base>
class MaterialOverrideBody : public T_Base {
	static inline bool set_friction_warned = false;
	static inline bool get_friction_warned = false;
	static inline bool set_bounce_warned = false;
	static inline bool get_bounce_warned = false;

protected:
	Ref<PhysicsMaterial> physics_material_override; // connected to _reload_physics_characteristics while held

	using T_Base::T_Base;

	// The members from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

public:
	void set_friction(real_t p_friction) { this->_deprecated_set_friction(physics_material_override, p_friction, set_friction_warned, FUNCTION_STR); }
	real_t get_friction() const { return T_Base::_deprecated_get_friction(physics_material_override, get_friction_warned, FUNCTION_STR); }
	void set_bounce(real_t p_bounce) { this->_deprecated_set_bounce(physics_material_override, p_bounce, set_bounce_warned, FUNCTION_STR); }
	real_t get_bounce() const { return T_Base::_deprecated_get_bounce(physics_material_override, get_bounce_warned, FUNCTION_STR); }

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_material) { this->_set_material_override(physics_material_override, p_material); }
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }
	void _reload_physics_characteristics() { this->_send_material(physics_material_override); }
};

#endif // QV_MATERIAL_OVERRIDE_BODY_H
