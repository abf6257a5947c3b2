#ifndef QV_BULLET_TYPES_CONVERTER_H
#define QV_BULLET_TYPES_CONVERTER_H

// Conversions between the engine's math values and Bullet's, element by
// element in both directions. Bullet never sees a scaled basis, so
// UNSCALE_BT_BASIS takes the scale out of a converted transform in place.

#include "core/math/transform.h"

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

inline void G_TO_B(const Vector3 &p_in, btVector3 &r_out) {
	r_out.setValue(p_in.x, p_in.y, p_in.z);
}
inline btVector3 G_TO_B(const Vector3 &p_in) {
	return btVector3(p_in.x, p_in.y, p_in.z);
}
inline void G_TO_B(const Basis &p_in, btMatrix3x3 &r_out) {
	r_out.setValue(p_in.elements[0][0], p_in.elements[0][1], p_in.elements[0][2],
			p_in.elements[1][0], p_in.elements[1][1], p_in.elements[1][2],
			p_in.elements[2][0], p_in.elements[2][1], p_in.elements[2][2]);
}
inline void G_TO_B(const Transform &p_in, btTransform &r_out) {
	G_TO_B(p_in.basis, r_out.getBasis());
	G_TO_B(p_in.origin, r_out.getOrigin());
}
inline btTransform G_TO_B(const Transform &p_in) {
	btTransform out;
	G_TO_B(p_in, out);
	return out;
}

inline Vector3 B_TO_G(const btVector3 &p_in) {
	return Vector3(p_in.x(), p_in.y(), p_in.z());
}
inline Basis B_TO_G(const btMatrix3x3 &p_in) {
	Basis out;
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			out.elements[r][c] = p_in[r][c];
		}
	}
	return out;
}
inline Transform B_TO_G(const btTransform &p_in) {
	return Transform(B_TO_G(p_in.getBasis()), B_TO_G(p_in.getOrigin()));
}

// Takes the scale out of a basis: zero columns (squared length below the
// float epsilon squared) are rebuilt from the others so the result is
// always a rotation, then every column is normalised.
inline void UNSCALE_BT_BASIS(btTransform &r_transform) {
	btMatrix3x3 &basis = r_transform.getBasis();
	btVector3 c0 = basis.getColumn(0);
	btVector3 c1 = basis.getColumn(1);
	btVector3 c2 = basis.getColumn(2);
	const btScalar eps = 1.4210855e-14f;
	const bool z0 = c0.length2() < eps;
	const bool z1 = c1.length2() < eps;
	const bool z2 = c2.length2() < eps;
	if (z0 && z1 && z2) {
		basis.setIdentity();
		return;
	}
	if (z0 && z1) {
		c1 = btVector3(0, c2.z(), -c2.y());
		c0 = c1.cross(c2);
	} else if (z0 && z2) {
		c0 = btVector3(c1.y(), -c1.x(), 0);
		c2 = c0.cross(c1);
	} else if (z1 && z2) {
		c2 = btVector3(-c0.z(), 0, c0.x());
		c1 = c2.cross(c0);
	} else if (z0) {
		c0 = c1.cross(c2);
	} else if (z1) {
		c1 = c2.cross(c0);
	} else if (z2) {
		c2 = c0.cross(c1);
	}
	const btVector3 columns[3] = { c0.normalized(), c1.normalized(), c2.normalized() };
	for (int c = 0; c < 3; c++) {
		basis[0][c] = columns[c].x();
		basis[1][c] = columns[c].y();
		basis[2][c] = columns[c].z();
	}
}

// The lengths of the basis columns: the scale a transform carries.
inline Vector3 basis_column_lengths(const Basis &p_basis) {
	return Vector3(p_basis.get_axis(0).length(), p_basis.get_axis(1).length(), p_basis.get_axis(2).length());
}

#endif // QV_BULLET_TYPES_CONVERTER_H
