#ifndef QV_CONSTRAINT_2D_SW_H
#define QV_CONSTRAINT_2D_SW_H

// Constraint2DSW: what the island step solves: contact pairs, area pairs
// and joints. setup runs once per step (false: nothing to solve this
// step), solve once per iteration. Constraints link the bodies they act on
// into islands. They are ordered by creation, never by address: the order
// decides the solver's, and by address a scene's result would depend on
// what was made and freed before it (a freed pair's block goes to the next
// one made, so a scene built again gets its pairs in another address
// order and settles differently).

#include "core/base/typedefs.h"

class Body2DSW;

class Constraint2DSW {
	Body2DSW **_body_ptr; // the constraint's bodies (some may be null for joints)
	int _body_count;
	uint64_t island_step = 0; // the step that last put it in an island
	Constraint2DSW *island_next = nullptr;
	Constraint2DSW *island_list_next = nullptr;
	bool disabled_collisions_between_bodies = true;
	// Creation order. 64 bits never wrap: after 2^32 pairs a 32-bit serial
	// would give a new pair that of a long-lived joint, and the ordered
	// maps would take the two for one.
	uint64_t serial;

protected:
	static uint64_t last_serial; // the serial of the newest constraint

	Constraint2DSW(Body2DSW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr), _body_count(p_body_count), serial(++last_serial) {}

public:
	QV_FORCE_INLINE uint64_t get_serial() const { return serial; }
	QV_FORCE_INLINE void set_island_next(Constraint2DSW *p_next) { island_next = p_next; }
	QV_FORCE_INLINE Constraint2DSW *get_island_next() const { return island_next; }
	QV_FORCE_INLINE void set_island_list_next(Constraint2DSW *p_next) { island_list_next = p_next; }
	QV_FORCE_INLINE Constraint2DSW *get_island_list_next() const { return island_list_next; }
	QV_FORCE_INLINE uint64_t get_island_step() const { return island_step; }
	QV_FORCE_INLINE void set_island_step(uint64_t p_step) { island_step = p_step; }

	QV_FORCE_INLINE Body2DSW **get_body_ptr() const { return _body_ptr; }
	QV_FORCE_INLINE int get_body_count() const { return _body_count; }

	QV_FORCE_INLINE void disable_collisions_between_bodies(const bool p_disabled) { disabled_collisions_between_bodies = p_disabled; }
	QV_FORCE_INLINE bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }

	// A body going away or leaving its space: joints let go of it (and
	// answer true); pairs are removed by the broadphase instead.
	virtual bool detach_body(Body2DSW *p_body) { return false; }

	virtual bool setup(real_t p_step) = 0;
	virtual void solve(real_t p_step) = 0;
	// A body the step does not reach (a static one, or one asleep) changed
	// its place or its shapes: the constraint asks to be set up at the next
	// step all the same. Only area pairs need to: a contact or joint with
	// such a body is carried by the awake partner the change wakes.
	virtual void recheck_at_next_step() {}

	virtual ~Constraint2DSW() {}
};

struct ConstraintOrder {
	bool operator()(const Constraint2DSW *p_a, const Constraint2DSW *p_b) const { return p_a->get_serial() < p_b->get_serial(); }
};

#endif // QV_CONSTRAINT_2D_SW_H
