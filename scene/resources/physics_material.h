#ifndef QV_PHYSICS_MATERIAL_H
#define QV_PHYSICS_MATERIAL_H

// PhysicsMaterial: the surface of a body: friction and bounce, each with a
// flag (rough, absorbent) under which the value is handed on negated.

#include "core/object/resource.h"

class PhysicsMaterial : public Resource {
	QVCLASS(PhysicsMaterial, Resource);

	real_t friction = 1;
	bool rough = false;
	real_t bounce = 0;
	bool absorbent = false;

protected:
	static void _bind_methods();

public:
	void set_friction(real_t p_val);
	real_t get_friction() const { return friction; }
	void set_rough(bool p_val);
	bool is_rough() const { return rough; }
	// The friction as bodies take it: negative when rough.
	real_t signed_friction() const { return rough ? -friction : friction; }
	void set_bounce(real_t p_val);
	real_t get_bounce() const { return bounce; }
	void set_absorbent(bool p_val);
	bool is_absorbent() const { return absorbent; }
	// The bounce as bodies take it: negative when absorbent.
	real_t signed_bounce() const { return absorbent ? -bounce : bounce; }

	QV_RESOURCE_BASE_EXTENSION("phymat")
};

#endif // QV_PHYSICS_MATERIAL_H
