#ifndef QV_BODY_PAIR_SW_H
#define QV_BODY_PAIR_SW_H

// BodyPairSW: the contact constraint between one shape of each of two
// bodies of a space, made by the broadphase when their boxes start to
// overlap and freed when they stop. setup runs the narrow phase, keeps up
// to four contacts from step to step (a point found again within the
// space's recycle radius keeps its accumulated impulses, which warm-start
// the solver), reports contacts to the bodies that record them, and for a
// fast body with continuous collision detection that touches nothing
// shortens its velocity before it passes through a static or kinematic one.
// solve is one pass of sequential impulses: position correction on the bias
// velocities, the normal impulse with restitution, and friction within the
// cone. Nothing here allocates.

#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"

class SpaceSW;

class BodyPairSW : public ConstraintSW {
	enum {
		MAX_CONTACTS = 4
	};

	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	int shape_A;
	int shape_B;

public:
	// One kept contact point.
	struct Contact {
		Vector3 normal; // from the point on B towards the point on A; zero when they coincided
		Vector3 local_A, local_B; // in each body's frame, without translation
		real_t acc_normal_impulse = 0; // never negative
		real_t acc_bias_impulse = 0; // this step's position correction
		real_t acc_bias_impulse_center_of_mass = 0; // this step's linear-only correction
		Vector3 acc_tangent_impulse; // within friction x the normal impulse
		real_t mass_normal = 0;
		real_t bias = 0;
		real_t bounce = 0;
		real_t depth = 0; // positive when overlapping
		bool active = false;
		Vector3 rA, rB; // from each centre of mass to the contact, world orientation
	};

private:
	Vector3 offset_B; // B's origin minus A's, at the last setup
	Vector3 sep_axis; // the narrow phase's cache
	Contact contacts[MAX_CONTACTS];
	int contact_count = 0;
	bool collided = false;

	SpaceSW *space; // A's space when the pair was made

	void contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B);

	void validate_contacts();
	bool _test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B);

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	// The narrow phase's report of one contact, both points in the pair's
	// frame; p_userdata is the pair. Tests hand it points of their own.
	static void _contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

	// For tests: the stored contacts.
	int get_contact_count() const { return contact_count; }
	const Contact &get_contact(int p_index) const { return contacts[p_index]; }
	bool is_colliding() const { return collided; }

	BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B);
	~BodyPairSW() override;
};

#endif // QV_BODY_PAIR_SW_H
