#ifndef QV_AREA_PAIR_SW_H
#define QV_AREA_PAIR_SW_H

// AreaPairSW and Area2PairSW: the overlap trackers of a body shape and an
// area shape, and of two area shapes, made by the broadphase for
// overlapping boxes and freed on unpairing. Their setup runs the narrow
// phase whenever the step picks them up (through an awake body, or an area
// that moved) and turns the edges of the overlap into the body's list of
// overriding areas and the areas' monitor counts. They exchange no
// impulses: setup always answers false and solve does nothing. A pair that
// goes away while overlapping counts out exactly what it counted in.

#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"

class AreaPairSW : public ConstraintSW {
	BodySW *body;
	AreaSW *area;
	int body_shape;
	int area_shape;
	bool colliding = false; // the overlap last acted on
	bool counted = false; // the body is in the area's monitor count
	bool overriding = false; // the body lists the area

	void _enter();
	void _leave();

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}
	// The area's moved pairs are all set up at the next step.
	void recheck_at_next_step() override { area->queue_moved(); }

	AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape);
	~AreaPairSW() override;
};

class Area2PairSW : public ConstraintSW {
	AreaSW *area_a;
	AreaSW *area_b;
	int shape_a;
	int shape_b;
	bool colliding = false;
	bool counted_in_a = false; // a counts b
	bool counted_in_b = false; // b counts a

	void _enter();
	void _leave();

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}

	Area2PairSW(AreaSW *p_area_a, int p_shape_a, AreaSW *p_area_b, int p_shape_b);
	~Area2PairSW() override;
};

#endif // QV_AREA_PAIR_SW_H
