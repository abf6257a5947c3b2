#ifndef QV_AREA_PAIR_2D_SW_H
#define QV_AREA_PAIR_2D_SW_H

// AreaPair2DSW (an area and a body shape) and Area2Pair2DSW (two areas):
// each setup tests the overlap and, when it changed, counts the entry or
// exit in the area's monitored map and adds or removes the area's effect on
// the body. A pair that reported an entry reports the exit when it is
// destroyed while still overlapping. Of two areas, a pair destroyed while
// they overlap also tells a receiver that a non-monitorable area left,
// although it never reported that one entering (the area node drops such
// an exit); a monitorable area it never reported entering gets no exit.

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class AreaPair2DSW : public Constraint2DSW {
	Body2DSW *body;
	Area2DSW *area;
	int body_shape;
	int area_shape;
	bool colliding = false;

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}
	// The area's moved pairs are all set up at the next step.
	void recheck_at_next_step() override { area->queue_moved(); }

	AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape);
	~AreaPair2DSW() override;
};

class Area2Pair2DSW : public Constraint2DSW {
	Area2DSW *area_a;
	Area2DSW *area_b;
	int shape_a;
	int shape_b;
	bool colliding = false;
	bool reported_a = false; // area_a was told area_b entered
	bool reported_b = false; // area_b was told area_a entered

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}

	Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b);
	~Area2Pair2DSW() override;
};

#endif // QV_AREA_PAIR_2D_SW_H
