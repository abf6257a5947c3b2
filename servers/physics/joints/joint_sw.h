#ifndef QV_JOINT_SW_H
#define QV_JOINT_SW_H

// JointSW: the base of the five joints of the built-in 3D server. A joint
// always has two bodies: A at index 0 and B at index 1 of its body array
// (the space's static anchor stands in when only one was given). When one
// of its bodies is freed the server detaches the joint: it then names that
// body no more, is solved no more, and only keeps its parameters until it
// is freed itself.

#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/joints/jacobian_entry_sw.h"

class JointSW : public ConstraintSW {
protected:
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	// Every joint row corrects its error over the step: a step of no length
	// leaves a joint nothing to solve, and the rows' divisions by it would
	// give infinite or NaN impulses.
	static bool _solvable_step(real_t p_step) { return p_step != 0; }

	// The three point rows of the hinge and the cone twist at the world
	// pivots: the first along the pivots' separation (x when they meet),
	// the other two completing it.
	void _build_point_rows(JacobianEntrySW *r_jac, const Vector3 &p_pivot_A, const Vector3 &p_pivot_B) const {
		const Vector3 rel_pos = p_pivot_B - p_pivot_A;
		Vector3 normal[3];
		if (rel_pos.length_squared() < CMP_EPSILON) {
			normal[0] = Vector3(real_t(1.0), 0, 0);
		} else {
			normal[0] = rel_pos.normalized();
		}
		plane_space(normal[0], normal[1], normal[2]);
		for (int i = 0; i < 3; i++) {
			r_jac[i] = JacobianEntrySW(A->get_principal_inertia_axes().transposed(), B->get_principal_inertia_axes().transposed(),
					p_pivot_A - A->get_transform().origin - A->get_center_of_mass(),
					p_pivot_B - B->get_transform().origin - B->get_center_of_mass(),
					normal[i], A->get_inv_inertia(), A->get_inv_mass(), B->get_inv_inertia(), B->get_inv_mass());
		}
	}

public:
	virtual PhysicsServer::JointType get_type() const = 0;

	QV_FORCE_INLINE BodySW *get_body_a() const { return A; }
	QV_FORCE_INLINE BodySW *get_body_b() const { return B; }
	// Forgets p_body (it is being freed); true when the joint named it.
	bool detach_body(BodySW *p_body) {
		bool found = false;
		for (int i = 0; i < 2; i++) {
			if (_arr[i] == p_body) {
				_arr[i] = nullptr;
				found = true;
			}
		}
		return found;
	}
	QV_FORCE_INLINE bool is_detached() const { return !A || !B; }

	JointSW(BodySW *p_body_a, BodySW *p_body_b) :
			ConstraintSW(_arr, 2) {
		A = p_body_a;
		B = p_body_b;
	}
	~JointSW() override {}
};

#endif // QV_JOINT_SW_H
