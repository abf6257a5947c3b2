#ifndef QV_STEP_2D_SW_H
#define QV_STEP_2D_SW_H

// Step2DSW: one step of one space: integrate forces of the awake bodies,
// gather islands (bodies linked by constraints, walked depth first with
// an explicit stack), set up and solve each island's constraints, integrate
// velocities, and put islands whose every body is at rest to sleep.

#include "core/templates/local_vector.h"
#include "servers/physics_2d/space_2d_sw.h"

class Step2DSW {
	uint64_t _step = 1; // advances once per stepped space

	// Where the island walk stands in one body: the constraint it is at and
	// the next of that constraint's bodies to look at (-1: the constraint
	// itself is next).
	struct IslandFrame {
		Body2DSW *body;
		const Map<Constraint2DSW *, int, ConstraintOrder>::Element *constraint;
		int next_body;
	};
	LocalVector<IslandFrame> island_stack; // the island walk's stack, kept between steps

	void _populate_island(Body2DSW *p_body, Body2DSW **p_island, Constraint2DSW **p_constraint_island);
	Constraint2DSW *_setup_island(Constraint2DSW *p_island, real_t p_delta);
	void _solve_island(Constraint2DSW *p_island, int p_iterations, real_t p_delta);
	void _check_suspend(const Space2DSW *p_space, Body2DSW *p_island, real_t p_delta);

public:
	uint64_t get_step() const { return _step; }
	void step(Space2DSW *p_space, real_t p_delta, int p_iterations);
};

#endif // QV_STEP_2D_SW_H
