#ifndef QV_STEP_SW_H
#define QV_STEP_SW_H

// StepSW: one step of one 3D space: mass updates, force integration of the
// awake bodies, islands (bodies linked through constraints, never through
// static or kinematic ones), the set-up of every constraint, the priority
// passes of the solver island by island, velocity integration, and the
// sleep test, which puts a whole island to sleep or wakes it. The step
// count stamps what the island walk has visited, so nothing is cleared
// between steps; the walk keeps its own stack (a pile of thousands of
// bodies must not recurse), and allocates only while that stack grows.

#include "core/templates/local_vector.h"
#include "servers/physics/space_sw.h"

class StepSW {
	uint64_t step_count = 1; // advances after every space step

	// One body of the island walk: where it is in its constraint map.
	struct WalkFrame {
		BodySW *body;
		const BodySW::ConstraintMap::Element *constraint; // null when done
		int next_body; // next index in that constraint; -1 before it is taken
	};
	LocalVector<WalkFrame> walk_stack; // kept between steps for its storage

	void _visit(BodySW *p_body, BodySW **p_island);
	void _populate_island(BodySW *p_body, BodySW **p_island, ConstraintSW **p_constraint_island);
	// Sets up every constraint of the island and unlinks those with nothing
	// to solve this step; returns the island's new first constraint, null
	// when none is left.
	ConstraintSW *_setup_island(ConstraintSW *p_island, real_t p_delta);
	void _solve_island(ConstraintSW *p_island, int p_iterations, real_t p_delta);
	void _check_suspend(BodySW *p_island, real_t p_delta);

public:
	uint64_t get_step_count() const { return step_count; }
	void step(SpaceSW *p_space, real_t p_delta, int p_iterations);
};

#endif // QV_STEP_SW_H
