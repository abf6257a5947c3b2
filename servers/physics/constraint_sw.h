#ifndef QV_CONSTRAINT_SW_H
#define QV_CONSTRAINT_SW_H

// ConstraintSW: what the island step of a 3D space solves: contact pairs,
// area pairs and joints. setup runs once per step, before any solve; solve
// once per iteration of every priority pass the constraint takes part in
// (a constraint of priority p takes part in the first p passes). The
// constraint's bodies link them into islands; area pairs have none.
// Constraints are ordered by creation, never by address, so islands and
// their sweeps come out the same in every run.

#include "core/base/typedefs.h"
#include "core/templates/rid.h"

#include <atomic>

class BodySW;

class ConstraintSW : public RID_Data {
	BodySW **_body_ptr; // the constraint's bodies; storage owned by the subclass
	int _body_count;
	uint64_t island_stamp = 0; // the step count of the island walk that last took it
	ConstraintSW *island_next = nullptr; // next constraint of its island
	ConstraintSW *island_list_next = nullptr; // first constraint of the next island
	int priority = 1; // priority passes it takes part in; any value is stored
	bool disabled_collisions_between_bodies = true;
	RID self; // joints only
	// Creation order. 64 bits never wrap: after 2^32 contact pairs a 32-bit
	// serial would give a new pair that of a long-lived joint, and the
	// ordered maps would take the two for one.
	uint64_t serial;

protected:
	static std::atomic<uint64_t> last_serial; // the serial of the newest constraint

	ConstraintSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr), _body_count(p_body_count), serial(++last_serial) {}

public:
	QV_FORCE_INLINE uint64_t get_serial() const { return serial; }
	QV_FORCE_INLINE void set_self(const RID &p_self) { self = p_self; }
	QV_FORCE_INLINE RID get_self() const { return self; }

	QV_FORCE_INLINE uint64_t get_island_stamp() const { return island_stamp; }
	QV_FORCE_INLINE void set_island_stamp(uint64_t p_stamp) { island_stamp = p_stamp; }
	QV_FORCE_INLINE ConstraintSW *get_island_next() const { return island_next; }
	QV_FORCE_INLINE void set_island_next(ConstraintSW *p_next) { island_next = p_next; }
	QV_FORCE_INLINE ConstraintSW *get_island_list_next() const { return island_list_next; }
	QV_FORCE_INLINE void set_island_list_next(ConstraintSW *p_next) { island_list_next = p_next; }

	QV_FORCE_INLINE BodySW **get_body_ptr() const { return _body_ptr; }
	QV_FORCE_INLINE int get_body_count() const { return _body_count; }

	QV_FORCE_INLINE void set_priority(int p_priority) { priority = p_priority; }
	QV_FORCE_INLINE int get_priority() const { return priority; }

	QV_FORCE_INLINE void disable_collisions_between_bodies(bool p_disabled) { disabled_collisions_between_bodies = p_disabled; }
	QV_FORCE_INLINE bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }

	// Prepares the step; false only when solve would change nothing this
	// step: the step then leaves the constraint out of its sweeps.
	virtual bool setup(real_t p_step) = 0;
	// One solver iteration.
	virtual void solve(real_t p_step) = 0;
	// A body the step does not reach (a static one, or one asleep) changed
	// its place or its shapes: the constraint asks to be set up at the next
	// step all the same. Only area pairs need to: a contact or joint with
	// such a body is carried by the awake partner the change wakes.
	virtual void recheck_at_next_step() {}

	~ConstraintSW() override {}
};

struct ConstraintSWOrder {
	bool operator()(const ConstraintSW *p_a, const ConstraintSW *p_b) const { return p_a->get_serial() < p_b->get_serial(); }
};

#endif // QV_CONSTRAINT_SW_H
