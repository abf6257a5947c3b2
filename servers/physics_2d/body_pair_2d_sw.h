#ifndef QV_BODY_PAIR_2D_SW_H
#define QV_BODY_PAIR_2D_SW_H

// BodyPair2DSW: the contacts between one shape of each of two bodies,
// solved by sequential impulses with warm starting. Up to two contacts are
// kept; contacts found again near an old one keep its accumulated impulses.
// A fast body with continuous collision casts a ray from its leading point
// so it cannot pass through a thin shape in one step.

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class BodyPair2DSW : public Constraint2DSW {
	enum {
		MAX_CONTACTS = 2
	};
	union {
		struct {
			Body2DSW *A;
			Body2DSW *B;
		};
		Body2DSW *_arr[2];
	};
	int shape_A;
	int shape_B;

	Space2DSW *space;

public:
	struct Contact {
		Vector2 position;
		Vector2 normal;
		Vector2 local_A, local_B;
		real_t acc_normal_impulse = 0; // accumulated normal impulse (Pn)
		real_t acc_tangent_impulse = 0; // accumulated tangent impulse (Pt)
		real_t acc_bias_impulse = 0; // accumulated normal impulse for position bias (Pnb)
		real_t mass_normal = 0, mass_tangent = 0;
		real_t bias = 0;
		real_t depth = 0;
		bool active = false;
		Vector2 rA, rB;
		bool reused = false;
		real_t bounce = 0;
	};

private:
	Vector2 offset_B; // use this so the transforms are relative to A
	Vector2 sep_axis; // remembered separating axis
	Contact contacts[MAX_CONTACTS];
	int contact_count = 0;
	bool collided = false;
	bool oneway_disabled = false; // one-way rejection holds until the shapes part

	bool _test_ccd(real_t p_step, Body2DSW *p_A, int p_shape_A, const Transform2D &p_xform_A, Body2DSW *p_B, int p_shape_B, const Transform2D &p_xform_B, bool p_swap_result = false);
	void _validate_contacts();
	QV_FORCE_INLINE void _contact_added_callback(const Vector2 &p_point_A, const Vector2 &p_point_B);

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	// The narrow phase's report of one contact, both points in the pair's
	// frame (A's origin at zero); p_self is the pair. Tests hand it points
	// of their own.
	static void _add_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_self);

	// For tests: the stored contacts.
	int get_contact_count() const { return contact_count; }
	const Contact &get_contact(int p_index) const { return contacts[p_index]; }

	BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B);
	~BodyPair2DSW() override;
};

#endif // QV_BODY_PAIR_2D_SW_H
