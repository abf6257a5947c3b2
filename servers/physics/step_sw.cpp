#include "servers/physics/step_sw.h"

#include "core/os/os.h"
#include "servers/physics/body_pair_sw.h"

namespace {

uint64_t step_ticks_3d() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

// The constraints of an island lie anywhere in memory and a sweep meets
// each once, so the next one is fetched while this one is set up or solved:
// as much of it as a contact pair takes with its contacts, as pairs are
// most of what a step solves. A fetch past the end of a smaller constraint
// brings in a line it does not need and changes nothing.
QV_FORCE_INLINE void prefetch_constraint_3d(const ConstraintSW *p_constraint) {
	if (!p_constraint) {
		return;
	}
	const char *bytes = reinterpret_cast<const char *>(p_constraint);
	for (size_t offset = 0; offset < sizeof(BodyPairSW); offset += 64) {
		__builtin_prefetch(bytes + offset);
	}
}

// Only rigid and character bodies carry an island on to other bodies.
bool joins_islands_3d(const BodySW *p_body) {
	return p_body->get_mode() == PhysicsServer::BODY_MODE_RIGID || p_body->get_mode() == PhysicsServer::BODY_MODE_CHARACTER;
}

// A chain of constraints built at its tail through one of their links, so
// it keeps the order they are appended in.
template <void (ConstraintSW::*set_next)(ConstraintSW *)>
struct ConstraintChain {
	ConstraintSW *first = nullptr;
	ConstraintSW *last = nullptr;

	void append(ConstraintSW *p_constraint) {
		if (last) {
			(last->*set_next)(p_constraint);
		} else {
			first = p_constraint;
		}
		last = p_constraint;
	}
	// Ends the chain at its last constraint and gives its first.
	ConstraintSW *close() {
		if (last) {
			(last->*set_next)(nullptr);
		}
		return first;
	}
};

} // namespace

void StepSW::_visit(BodySW *p_body, BodySW **p_island) {
	p_body->set_island_step(step_count);
	p_body->set_island_next(*p_island);
	*p_island = p_body;
	WalkFrame frame;
	frame.body = p_body;
	frame.constraint = p_body->get_constraint_map().front();
	frame.next_body = -1;
	walk_stack.push_back(frame);
}

// Depth first, as a recursion would go: both chains are built by pushing at
// the front, so they stand in the reverse order of discovery, which is the
// order the solver sweeps them in.
void StepSW::_populate_island(BodySW *p_body, BodySW **p_island, ConstraintSW **p_constraint_island) {
	walk_stack.clear();
	_visit(p_body, p_island);
	while (walk_stack.size()) {
		const uint32_t top = walk_stack.size() - 1;
		const BodySW::ConstraintMap::Element *E = walk_stack[top].constraint;
		if (!E) {
			walk_stack.resize(top);
			continue;
		}
		ConstraintSW *c = E->key();
		if (walk_stack[top].next_body == -1) {
			if (c->get_island_stamp() == step_count) {
				walk_stack[top].constraint = E->next();
				continue; // already in an island
			}
			c->set_island_stamp(step_count);
			c->set_island_next(*p_constraint_island);
			*p_constraint_island = c;
			walk_stack[top].next_body = 0;
		}
		BodySW *found = nullptr;
		while (walk_stack[top].next_body < c->get_body_count()) {
			const int j = walk_stack[top].next_body++;
			if (j == E->value()) {
				continue;
			}
			BodySW *other = c->get_body_ptr()[j];
			if (other && other->get_island_step() != step_count && joins_islands_3d(other)) {
				found = other;
				break;
			}
		}
		if (found) {
			_visit(found, p_island); // the frame above is resumed afterwards
		} else {
			walk_stack[top].constraint = E->next();
			walk_stack[top].next_body = -1;
		}
	}
}

ConstraintSW *StepSW::_setup_island(ConstraintSW *p_island, real_t p_delta) {
	// Most contact pairs of a pile are boxes that overlap without touching;
	// sweeping them in every iteration only costs a cache miss each.
	ConstraintChain<&ConstraintSW::set_island_next> kept;
	for (ConstraintSW *ci = p_island; ci;) {
		ConstraintSW *next = ci->get_island_next();
		prefetch_constraint_3d(next);
		if (ci->setup(p_delta)) {
			kept.append(ci);
		}
		ci = next;
	}
	return kept.close();
}

void StepSW::_solve_island(ConstraintSW *p_island, int p_iterations, real_t p_delta) {
	// Passes of p_iterations sweeps; after pass k the constraints of a
	// priority below k + 1 drop out, keeping the order of the others.
	int current_priority = 1;
	ConstraintSW *constraint_island = p_island;
	while (constraint_island) {
		for (int i = 0; i < p_iterations; i++) {
			for (ConstraintSW *ci = constraint_island; ci; ci = ci->get_island_next()) {
				prefetch_constraint_3d(ci->get_island_next());
				ci->solve(p_delta);
			}
		}
		current_priority++;
		ConstraintSW *prev = nullptr;
		for (ConstraintSW *ci = constraint_island; ci; ci = ci->get_island_next()) {
			if (ci->get_priority() < current_priority) {
				if (prev) {
					prev->set_island_next(ci->get_island_next());
				} else {
					constraint_island = ci->get_island_next();
				}
			} else {
				prev = ci;
			}
		}
	}
}

void StepSW::_check_suspend(BodySW *p_island, real_t p_delta) {
	bool can_sleep = true;
	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		switch (b->get_mode()) {
			case PhysicsServer::BODY_MODE_STATIC:
			case PhysicsServer::BODY_MODE_KINEMATIC:
				break;
			case PhysicsServer::BODY_MODE_CHARACTER:
				// Never falls asleep by itself; an awake one keeps the island awake.
				if (b->is_active()) {
					can_sleep = false;
				}
				break;
			case PhysicsServer::BODY_MODE_RIGID: {
				if (!b->can_sleep_now()) {
					can_sleep = false;
					break;
				}
				const SpaceSW *space = b->get_space();
				const real_t linear_threshold = space->get_body_linear_velocity_sleep_threshold();
				if (space->get_body_angular_velocity_sleep_threshold() > b->get_angular_velocity().length() && linear_threshold * linear_threshold > b->get_linear_velocity().length_squared()) {
					b->set_still_time(b->get_still_time() + p_delta);
					if (!(b->get_still_time() > space->get_body_time_to_sleep())) {
						can_sleep = false;
					}
				} else {
					b->set_still_time(0);
					can_sleep = false;
				}
			} break;
		}
	}
	// The whole island sleeps or wakes together.
	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() != PhysicsServer::BODY_MODE_RIGID && b->get_mode() != PhysicsServer::BODY_MODE_CHARACTER) {
			continue;
		}
		if (b->is_active() == can_sleep) {
			b->set_active(!can_sleep);
		}
	}
}

void StepSW::step(SpaceSW *p_space, real_t p_delta, int p_iterations) {
	p_space->lock(); // queries refuse it until the end of the step
	p_space->reset_debug_contact_count();

	SelfList<BodySW>::List &inertia_list = p_space->get_inertia_update_list();
	while (inertia_list.first()) {
		inertia_list.first()->self()->update_inertias();
		inertia_list.remove(inertia_list.first());
	}

	uint64_t profile_begtime = step_ticks_3d();
	uint64_t profile_endtime = 0;

	// Integrate forces.
	SelfList<BodySW>::List &body_list = p_space->get_active_body_list();
	int active_count = 0;
	for (SelfList<BodySW> *b = body_list.first(); b; b = b->next()) {
		b->self()->integrate_forces(p_delta);
		active_count++;
	}
	p_space->set_active_objects(active_count);

	profile_endtime = step_ticks_3d();
	p_space->set_elapsed_time(SpaceSW::ELAPSED_TIME_INTEGRATE_FORCES, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Islands of the awake bodies.
	BodySW *island_list = nullptr;
	ConstraintSW *constraint_island_list = nullptr;
	int island_count = 0;
	for (SelfList<BodySW> *b = body_list.first(); b; b = b->next()) {
		BodySW *body = b->self();
		if (body->get_island_step() == step_count) {
			continue;
		}
		BodySW *island = nullptr;
		ConstraintSW *constraint_island = nullptr;
		_populate_island(body, &island, &constraint_island);
		island->set_island_list_next(island_list);
		island_list = island;
		if (constraint_island) {
			constraint_island->set_island_list_next(constraint_island_list);
			constraint_island_list = constraint_island;
			island_count++;
		}
	}
	p_space->set_island_count(island_count);

	// Each pair of a moved area is an island of its own, awake bodies or not.
	SelfList<AreaSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		const AreaSW::ConstraintSet &constraints = aml.first()->self()->get_constraints();
		for (const AreaSW::ConstraintSet::Element *E = constraints.front(); E; E = E->next()) {
			ConstraintSW *c = E->get();
			if (c->get_island_stamp() == step_count) {
				continue;
			}
			c->set_island_stamp(step_count);
			c->set_island_next(nullptr);
			c->set_island_list_next(constraint_island_list);
			constraint_island_list = c;
		}
		aml.remove(aml.first());
	}

	profile_endtime = step_ticks_3d();
	p_space->set_elapsed_time(SpaceSW::ELAPSED_TIME_GENERATE_ISLANDS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// The islands left with something to solve, in the same order.
	ConstraintChain<&ConstraintSW::set_island_list_next> to_solve;
	for (ConstraintSW *ci = constraint_island_list; ci;) {
		ConstraintSW *next_island = ci->get_island_list_next();
		ConstraintSW *island = _setup_island(ci, p_delta);
		if (island) {
			to_solve.append(island);
		}
		ci = next_island;
	}
	ConstraintSW *solve_list = to_solve.close();

	profile_endtime = step_ticks_3d();
	p_space->set_elapsed_time(SpaceSW::ELAPSED_TIME_SETUP_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	for (ConstraintSW *ci = solve_list; ci; ci = ci->get_island_list_next()) {
		_solve_island(ci, p_iterations, p_delta);
	}

	profile_endtime = step_ticks_3d();
	p_space->set_elapsed_time(SpaceSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Integrate velocities; a kinematic body at rest may leave the list.
	SelfList<BodySW> *b = body_list.first();
	while (b) {
		SelfList<BodySW> *n = b->next();
		b->self()->integrate_velocities(p_delta);
		b = n;
	}

	for (BodySW *bi = island_list; bi; bi = bi->get_island_list_next()) {
		_check_suspend(bi, p_delta);
	}

	profile_endtime = step_ticks_3d();
	p_space->set_elapsed_time(SpaceSW::ELAPSED_TIME_INTEGRATE_VELOCITIES, profile_endtime - profile_begtime);

	p_space->get_broadphase()->update();
	p_space->unlock();
	step_count++;
}
