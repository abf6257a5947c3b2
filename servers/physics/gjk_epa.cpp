#include "servers/physics/gjk_epa.h"

#include "servers/physics/shape_sw.h"

#include <cmath>

namespace GjkEpa2 {

// The iteration that brings the count here turns the search to failed.
static const int GJK_MAX_ITERATIONS = 128;
// A ray shorter than this means the origin is inside.
static const real_t GJK_MIN_DISTANCE = 0.0001f;
// A support point this close (squared) to one of the last four ends the search.
static const real_t GJK_DUPLICATED_EPS = 0.0001f;
// The relative stopping test of the distance bound.
static const real_t GJK_ACCURACY = 0.0001f;
static const real_t GJK_SIMPLEX2_EPS = 0;
static const real_t GJK_SIMPLEX4_EPS = 0;

// The vertex after each vertex of a triangle.
static const uint32_t imd3[] = { 1, 2, 0 };

// The pair as one shape: A's support along d minus B's along -d.
struct MinkowskiDiff {
	const ShapeSW *shapes[2];
	Transform transform_A;
	Transform transform_B;

	QV_FORCE_INLINE Vector3 support0(const Vector3 &p_d) const {
		return transform_A.xform(shapes[0]->get_support(transform_A.basis.xform_inv(p_d).normalized()));
	}
	QV_FORCE_INLINE Vector3 support1(const Vector3 &p_d) const {
		return transform_B.xform(shapes[1]->get_support(transform_B.basis.xform_inv(p_d).normalized()));
	}
	QV_FORCE_INLINE Vector3 support(const Vector3 &p_d) const {
		return support0(p_d) - support1(-p_d);
	}
};

struct sSV {
	Vector3 d; // unit search direction
	Vector3 w; // the difference's support along d
};

struct sSimplex {
	sSV *c[4];
	real_t p[4]; // barycentric weights
	uint32_t rank; // vertices in use
};

static QV_FORCE_INLINE real_t det(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	return p_a.dot(p_b.cross(p_c));
}

// The nearest point of the segment a-b to the origin; -1 when a == b.
static real_t projectorigin(const Vector3 &p_a, const Vector3 &p_b, real_t *r_w, uint32_t &r_m) {
	const Vector3 d = p_b - p_a;
	const real_t l = d.length_squared();
	if (!(l > GJK_SIMPLEX2_EPS)) {
		return -1;
	}
	const real_t t = -p_a.dot(d) / l;
	if (t >= 1) {
		r_w[0] = 0;
		r_w[1] = 1;
		r_m = 2;
		return p_b.length_squared();
	}
	if (t <= 0) {
		r_w[0] = 1;
		r_w[1] = 0;
		r_m = 1;
		return p_a.length_squared();
	}
	r_w[0] = 1 - t;
	r_w[1] = t;
	r_m = 3;
	return (p_a + d * t).length_squared();
}

// The nearest point of the tetrahedron a, b, c, d to the origin: 0 with
// all four weights when it holds the origin, else that of its nearest face.
static real_t projectorigin(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector3 &p_d, real_t *r_w, uint32_t &r_m) {
	const Vector3 *vt[] = { &p_a, &p_b, &p_c, &p_d };
	const Vector3 dl[] = { p_a - p_d, p_b - p_d, p_c - p_d };
	const real_t vl = det(dl[0], dl[1], dl[2]);
	const bool ng = (vl * p_a.dot((p_b - p_c).cross(p_a - p_b))) <= 0;
	if (!(ng && Math::abs(vl) > GJK_SIMPLEX4_EPS)) {
		return -1;
	}
	real_t mindist = -1;
	real_t subw[3] = { 0, 0, 0 };
	uint32_t subm = 0;
	for (uint32_t i = 0; i < 3; ++i) {
		const uint32_t j = imd3[i];
		const real_t s = vl * p_d.dot(dl[i].cross(dl[j]));
		if (s > 0) {
			const real_t subd = GJK::projectorigin(*vt[i], *vt[j], p_d, subw, subm);
			if (mindist < 0 || subd < mindist) {
				mindist = subd;
				r_m = ((subm & 1) ? 1 << i : 0) + ((subm & 2) ? 1 << j : 0) + ((subm & 4) ? 8 : 0);
				r_w[i] = subw[0];
				r_w[j] = subw[1];
				r_w[imd3[j]] = 0;
				r_w[3] = subw[2];
			}
		}
	}
	if (mindist < 0) {
		mindist = 0;
		r_m = 15;
		r_w[0] = det(p_c, p_b, p_d) / vl;
		r_w[1] = det(p_a, p_c, p_d) / vl;
		r_w[2] = det(p_b, p_a, p_d) / vl;
		r_w[3] = 1 - (r_w[0] + r_w[1] + r_w[2]);
	}
	return mindist;
}

// One search: four support vertices shared by two simplices used in turn.
struct GJKSolver {
	enum eStatus {
		Valid,
		Inside,
		Failed
	};

	MinkowskiDiff shape;
	Vector3 ray; // the point of the current simplex nearest the origin
	sSimplex simplices[2];
	sSV store[4];
	sSV *free_vertices[4];
	uint32_t nfree = 4;
	uint32_t current = 0;
	sSimplex *simplex = nullptr;
	eStatus status = Valid;

	void appendvertice(sSimplex &r_simplex, const Vector3 &p_v) {
		r_simplex.p[r_simplex.rank] = 0;
		r_simplex.c[r_simplex.rank] = free_vertices[--nfree];
		sSV &sv = *r_simplex.c[r_simplex.rank++];
		sv.d = p_v / p_v.length();
		sv.w = shape.support(sv.d);
	}
	void removevertice(sSimplex &r_simplex) {
		free_vertices[nfree++] = r_simplex.c[--r_simplex.rank];
	}

	eStatus evaluate(const Vector3 &p_guess) {
		for (int i = 0; i < 4; i++) {
			free_vertices[i] = &store[i];
		}
		nfree = 4;
		current = 0;
		status = Valid;
		simplices[0].rank = 0;
		ray = p_guess;
		const real_t sqrl = ray.length_squared();
		appendvertice(simplices[0], sqrl > 0 ? -ray : Vector3(1, 0, 0));
		simplices[0].p[0] = 1;
		ray = simplices[0].c[0]->w;
		Vector3 lastw[4] = { ray, ray, ray, ray };
		uint32_t clastw = 0;
		real_t alpha = 0;
		int iterations = 0;

		while (status == Valid) {
			const uint32_t next = 1 - current;
			sSimplex &cs = simplices[current];
			sSimplex &ns = simplices[next];
			const real_t rl = ray.length();
			if (rl < GJK_MIN_DISTANCE) {
				status = Inside;
				break;
			}
			appendvertice(cs, -ray);
			const Vector3 &w = cs.c[cs.rank - 1]->w;
			bool found = false;
			for (int i = 0; i < 4; ++i) {
				if ((w - lastw[i]).length_squared() < GJK_DUPLICATED_EPS) {
					found = true;
					break;
				}
			}
			if (found) {
				removevertice(cs);
				break;
			}
			clastw = (clastw + 1) & 3;
			lastw[clastw] = w;

			const real_t omega = ray.dot(w) / rl;
			alpha = MAX(omega, alpha);
			if (((rl - alpha) - (GJK_ACCURACY * rl)) <= 0) {
				removevertice(cs);
				break;
			}

			real_t weights[4] = { 0, 0, 0, 0 };
			uint32_t mask = 0;
			real_t sqdist = -1;
			switch (cs.rank) {
				case 2:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, weights, mask);
					break;
				case 3:
					sqdist = GJK::projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, weights, mask);
					break;
				case 4:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, cs.c[3]->w, weights, mask);
					break;
			}
			if (!(sqdist >= 0)) {
				removevertice(cs);
				break;
			}

			ns.rank = 0;
			ray = Vector3();
			current = next;
			for (uint32_t i = 0, ni = cs.rank; i < ni; ++i) {
				if (mask & (1 << i)) {
					ns.c[ns.rank] = cs.c[i];
					ns.p[ns.rank++] = weights[i];
					ray += cs.c[i]->w * weights[i];
				} else {
					free_vertices[nfree++] = cs.c[i];
				}
			}
			if (mask == 15) {
				status = Inside;
			}
			if (++iterations >= GJK_MAX_ITERATIONS) {
				status = Failed;
			}
		}
		simplex = &simplices[current];
		return status;
	}
};

bool Distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		const Vector3 &p_guess, sResults &r_results) {
	r_results.witnesses[0] = Vector3();
	r_results.witnesses[1] = Vector3();
	r_results.status = sResults::Separated;

	GJKSolver gjk;
	gjk.shape.shapes[0] = p_shape_A;
	gjk.shape.shapes[1] = p_shape_B;
	gjk.shape.transform_A = p_transform_A;
	gjk.shape.transform_B = p_transform_B;

	const GJKSolver::eStatus status = gjk.evaluate(p_guess);
	if (status == GJKSolver::Inside) {
		r_results.status = sResults::Penetrating;
		return false;
	}
	if (status == GJKSolver::Failed) {
		r_results.status = sResults::GJK_Failed;
		return false;
	}

	Vector3 w0, w1;
	for (uint32_t i = 0; i < gjk.simplex->rank; ++i) {
		const real_t p = gjk.simplex->p[i];
		w0 += gjk.shape.support0(gjk.simplex->c[i]->d) * p;
		w1 += gjk.shape.support1(-gjk.simplex->c[i]->d) * p;
	}
	// Huge or NaN placements poison the search without ending it early; an
	// answer that is not a number is no answer.
	if (!std::isfinite(w0.x) || !std::isfinite(w0.y) || !std::isfinite(w0.z) || !std::isfinite(w1.x) || !std::isfinite(w1.y) || !std::isfinite(w1.z)) {
		r_results.status = sResults::GJK_Failed;
		return false;
	}
	r_results.witnesses[0] = w0;
	r_results.witnesses[1] = w1;
	r_results.normal = w0 - w1;
	r_results.distance = r_results.normal.length();
	if (r_results.distance > GJK_MIN_DISTANCE) {
		r_results.normal /= r_results.distance;
	}
	return true;
}

namespace GJK {

real_t projectorigin(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, real_t *r_w, uint32_t &r_m) {
	const Vector3 *vt[] = { &p_a, &p_b, &p_c };
	const Vector3 dl[] = { p_a - p_b, p_b - p_c, p_c - p_a };
	const Vector3 n = dl[0].cross(dl[1]);
	const real_t l = n.length_squared();
	if (!(l > 0)) {
		return -1;
	}
	real_t mindist = -1;
	real_t subw[2] = { 0, 0 };
	uint32_t subm = 0;
	for (uint32_t i = 0; i < 3; ++i) {
		if (vt[i]->dot(dl[i].cross(n)) > 0) {
			const uint32_t j = imd3[i];
			const real_t subd = GjkEpa2::projectorigin(*vt[i], *vt[j], subw, subm);
			if (mindist < 0 || subd < mindist) {
				mindist = subd;
				r_m = ((subm & 1) ? 1 << i : 0) + ((subm & 2) ? 1 << j : 0);
				r_w[i] = subw[0];
				r_w[j] = subw[1];
				r_w[imd3[j]] = 0;
			}
		}
	}
	if (mindist < 0) {
		const real_t d = p_a.dot(n);
		const real_t s = Math::sqrt(l);
		const Vector3 p = n * (d / l);
		mindist = p.length_squared();
		r_m = 7;
		r_w[0] = (dl[1].cross(p_b - p)).length() / s;
		r_w[1] = (dl[2].cross(p_c - p)).length() / s;
		r_w[2] = 1 - (r_w[0] + r_w[1]);
	}
	return mindist;
}

} // namespace GJK

} // namespace GjkEpa2
