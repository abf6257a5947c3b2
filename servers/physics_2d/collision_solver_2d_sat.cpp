#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "core/templates/sort_array.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <cmath>

// Every pair of convex shape types has its own list of axes, tried in a
// fixed order: the order decides both where a separated pair stops and which
// axis wins among equal depths, so contacts (and the axis a body pair
// remembers) come out the same on every run and every build. Each pair test
// exists once per combination of (A moves, B moves, margins), so no instance
// carries a run-time test of those switches.

static const char *const SAT_FILE = "servers/physics_2d/collision_solver_2d_sat";

// Per call: where contacts go and the pair's remembered axis.
struct _CollectorCallback2D {
	ContactPairCallback on_contact = nullptr; // may be null: decide only
	void *on_contact_data = nullptr; // handed back untouched
	bool swap_points = false; // report (B, A) instead of (A, B)
	bool collided = false;
	Vector2 normal; // least-depth axis, from B toward A
	Vector2 *separating_axis = nullptr; // the caller's remembered axis, or null

	QV_FORCE_INLINE void report_pair(const Vector2 &p_point_A, const Vector2 &p_point_B) {
		// Shape data is stored as given and a motion may be huge: negative
		// extents or a sweep past the float range can make a support or a
		// projection NaN from finite input. Such a point is no contact (fed
		// to a body pair or a motion test it would make positions NaN); the
		// pair still counts as touching.
		if (!std::isfinite(p_point_A.x) || !std::isfinite(p_point_A.y) || !std::isfinite(p_point_B.x) || !std::isfinite(p_point_B.y)) {
			return;
		}
		if (swap_points) {
			on_contact(p_point_B, p_point_A, on_contact_data);
		} else {
			on_contact(p_point_A, p_point_B, on_contact_data);
		}
	}
};

typedef void (*GenerateContactsFunc)(const Vector2 *, int, const Vector2 *, int, _CollectorCallback2D *);

static void _generate_contacts_point_point(const Vector2 *p_points_A, int, const Vector2 *p_points_B, int, _CollectorCallback2D *p_collector) {
	p_collector->report_pair(p_points_A[0], p_points_B[0]);
}

// The point against the line of the edge: the foot is not held to the
// edge's ends, so a corner just past an edge still pushes straight out.
static void _generate_contacts_point_edge(const Vector2 *p_points_A, int, const Vector2 *p_points_B, int, _CollectorCallback2D *p_collector) {
	const Vector2 p = p_points_A[0];
	const Vector2 b0 = p_points_B[0];
	const Vector2 e = p_points_B[1] - b0;
	const real_t l = e.x * e.x + e.y * e.y;
	Vector2 q = b0;
	if (!(double(l) < 1e-20)) {
		const real_t t = ((p.x - b0.x) * e.x + (p.y - b0.y) * e.y) / l;
		q = b0 + e * t;
	}
	p_collector->report_pair(p, q);
}

struct _generate_contacts_Pair {
	bool from_A;
	int point_index; // 0 or 1 in its shape's array
	real_t tangent_position;
	QV_FORCE_INLINE bool operator<(const _generate_contacts_Pair &p_other) const { return tangent_position < p_other.tangent_position; }
};

// Two edges: the two inner ends of their overlap along the tangent, each
// paired with its projection on the other edge's line; a pair that is not
// at least 1e-5 deep is only touching and gives no contact.
static void _generate_contacts_edge_edge(const Vector2 *p_points_A, int, const Vector2 *p_points_B, int, _CollectorCallback2D *p_collector) {
	const Vector2 n = p_collector->normal;
	const auto position = [&](const Vector2 &p) { return p.x * n.y + p.y * (-n.x); };
	_generate_contacts_Pair entries[4] = {
		{ true, 0, position(p_points_A[0]) },
		{ true, 1, position(p_points_A[1]) },
		{ false, 0, position(p_points_B[0]) },
		{ false, 1, position(p_points_B[1]) },
	};
	SortArray<_generate_contacts_Pair> sorter;
	sorter.sort(entries, 4);

	const real_t dA = SatMath::dot(n, p_points_A[0]);
	const real_t dB = SatMath::dot(n, p_points_B[0]);
	for (int i = 1; i <= 2; i++) {
		Vector2 a, b;
		if (entries[i].from_A) {
			a = p_points_A[entries[i].point_index];
			b = a - n * (SatMath::dot(n, a) - dB);
		} else {
			b = p_points_B[entries[i].point_index];
			a = b - n * (SatMath::dot(n, b) - dA);
		}
		if (double(SatMath::dot(n, a)) > double(SatMath::dot(n, b)) - 1e-5) {
			continue;
		}
		p_collector->report_pair(a, b);
	}
}

static void _generate_contacts_from_supports(const Vector2 *p_points_A, int p_count_A, const Vector2 *p_points_B, int p_count_B, _CollectorCallback2D *p_collector) {
	if (p_count_A > p_count_B) {
		SWAP(p_points_A, p_points_B);
		SWAP(p_count_A, p_count_B);
		p_collector->swap_points = !p_collector->swap_points;
		p_collector->normal = -p_collector->normal;
	}
	static const GenerateContactsFunc generate_contacts_func_table[2][2] = {
		{ _generate_contacts_point_point, _generate_contacts_point_edge },
		{ nullptr, _generate_contacts_edge_edge },
	};
	// A shape without support points has no cell: no contact, as for the
	// empty one.
	const GenerateContactsFunc contacts_func = (p_count_A < 1 || p_count_B < 1) ? nullptr : generate_contacts_func_table[MIN(p_count_A, 2) - 1][MIN(p_count_B, 2) - 1];
	if (!contacts_func) {
		_err_print_error("_generate_contacts_from_supports", SAT_FILE, 179, "Condition \"!contacts_func\" is true.");
		return;
	}
	contacts_func(p_points_A, p_count_A, p_points_B, p_count_B, p_collector);
}

// Below 2e-5 (widened) a motion counts as running across the contact
// direction: the leading point then sweeps an edge.
static const double CAST_ACROSS_THRESHOLD = 2.0000000000020002e-05;

// The support points of a moving shape: what its sweep presents along p_dir.
static void _cast_supports(Vector2 *r_points, int &r_count, const Vector2 &p_motion, const Vector2 &p_dir) {
	const bool across = double(Math::abs(SatMath::dot(p_dir, SatMath::normalized(p_motion)))) < CAST_ACROSS_THRESHOLD;
	const bool ahead = SatMath::dot(p_motion, p_dir) > 0;
	if (r_count == 1) {
		if (across) {
			r_count = 2;
			r_points[1] = r_points[0] + p_motion;
		} else if (ahead) {
			r_points[0] += p_motion;
		}
	} else if (r_count == 2) {
		if (across) {
			if (SatMath::dot(r_points[1] - r_points[0], p_motion) > 0) {
				r_points[1] += p_motion;
			} else {
				r_points[0] += p_motion;
			}
		} else if (ahead) {
			r_points[0] += p_motion;
			r_points[1] += p_motion;
		}
	}
}

// One separating-axis test of two concrete shape classes. A pair test tries
// its axes in its own order and stops at the first that separates; the
// least-depth axis (pointing from B toward A) becomes the contact normal.
template <class ShapeA, class ShapeB, bool castA, bool castB, bool withMargin>
class SatPairTest2D {
	const ShapeA *shape_A;
	const ShapeB *shape_B;
	const Transform2D *transform_A;
	const Transform2D *transform_B;
	real_t min_depth = 1e15; // only decreases
	Vector2 min_depth_axis; // from B toward A; zero until an axis overlapped
	Vector2 motion_A;
	Vector2 motion_B;
	real_t margin_A;
	real_t margin_B;
	_CollectorCallback2D *collector; // may be null: decide only

	QV_FORCE_INLINE void _project_A(const Vector2 &p_axis, real_t &r_min, real_t &r_max) const {
		if (castA) {
			shape_A->project_range_cast(motion_A, p_axis, *transform_A, r_min, r_max);
		} else {
			shape_A->project_range(p_axis, *transform_A, r_min, r_max);
		}
		if (withMargin) {
			r_min -= margin_A;
			r_max += margin_A;
		}
	}
	QV_FORCE_INLINE void _project_B(const Vector2 &p_axis, real_t &r_min, real_t &r_max) const {
		if (castB) {
			shape_B->project_range_cast(motion_B, p_axis, *transform_B, r_min, r_max);
		} else {
			shape_B->project_range(p_axis, *transform_B, r_min, r_max);
		}
		if (withMargin) {
			r_min -= margin_B;
			r_max += margin_B;
		}
	}

	// World support points of one side toward p_dir, swept and grown.
	template <class S>
	static int _supports(const S *p_shape, const Transform2D &p_xform, bool p_cast, const Vector2 &p_motion, real_t p_margin, const Vector2 &p_dir, Vector2 *r_points) {
		int count = 0;
		p_shape->get_supports(SatMath::normalized(p_xform.basis_xform_inv(p_dir)), r_points, count);
		for (int i = 0; i < count; i++) {
			r_points[i] = p_xform.xform(r_points[i]);
		}
		if (p_cast) {
			_cast_supports(r_points, count, p_motion, p_dir);
		}
		if (withMargin) {
			for (int i = 0; i < count; i++) {
				r_points[i] += p_dir * p_margin;
			}
		}
		return count;
	}

public:
	SatPairTest2D(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B,
			_CollectorCallback2D *p_collector, const Vector2 &p_motion_A, const Vector2 &p_motion_B, real_t p_margin_A, real_t p_margin_B) :
			shape_A(static_cast<const ShapeA *>(p_shape_A)),
			shape_B(static_cast<const ShapeB *>(p_shape_B)),
			transform_A(&p_transform_A),
			transform_B(&p_transform_B),
			motion_A(p_motion_A),
			motion_B(p_motion_B),
			margin_A(p_margin_A),
			margin_B(p_margin_B),
			collector(p_collector) {}

	const ShapeA *get_shape_A() const { return shape_A; }
	const ShapeB *get_shape_B() const { return shape_B; }

	// False when the axis separates the shapes; the axis is then remembered.
	bool try_axis(Vector2 p_axis) {
		if (Math::abs(double(p_axis.x)) < 1e-5 && Math::abs(double(p_axis.y)) < 1e-5) {
			p_axis = Vector2(0, 1); // a degenerate axis still gets tried
		}
		real_t min_A, max_A, min_B, max_B;
		_project_A(p_axis, min_A, max_A);
		_project_B(p_axis, min_B, max_B);

		// B's interval relative to A's: its ends become max_B - min_A and
		// min_B - max_A.
		const double half = double(max_A - min_A) * 0.5;
		const double centre = double(max_A + min_A) * 0.5;
		min_B = real_t(double(min_B) - half);
		max_B = real_t(double(max_B) + half);
		min_B = real_t(double(min_B) - centre);
		max_B = real_t(double(max_B) - centre);

		if (min_B > 0 || max_B < 0) {
			if (collector && collector->separating_axis) {
				*collector->separating_axis = p_axis;
			}
			return false;
		}
		min_B = Math::abs(min_B);
		if (max_B < min_B) {
			if (max_B < min_depth) {
				min_depth = max_B;
				min_depth_axis = p_axis;
			}
		} else if (min_B < min_depth) {
			min_depth = min_B;
			min_depth_axis = -p_axis;
		}
		return true;
	}

	// The remembered axis first: a pair that stays apart ends here.
	bool try_previous_axis() {
		if (!collector || !collector->separating_axis) {
			return true;
		}
		const Vector2 axis = *collector->separating_axis;
		if (axis.x == 0 && axis.y == 0) {
			return true;
		}
		return try_axis(axis);
	}

	bool try_motion_axes() {
		if (castA) {
			const Vector2 n = SatMath::normalized(motion_A);
			if (!try_axis(n) || !try_axis(n.tangent())) {
				return false;
			}
		}
		if (castB) {
			const Vector2 n = SatMath::normalized(motion_B);
			if (!try_axis(n) || !try_axis(n.tangent())) {
				return false;
			}
		}
		return true;
	}

	// The axis from a point of B toward a point of A, at rest and at the
	// ends of the motions that are on.
	bool try_point_pair(const Vector2 &p_a, const Vector2 &p_b) {
		if (!try_axis(SatMath::normalized(p_a - p_b))) {
			return false;
		}
		if (castA && !try_axis(SatMath::normalized((p_a + motion_A) - p_b))) {
			return false;
		}
		if (castB && !try_axis(SatMath::normalized(p_a - (p_b + motion_B)))) {
			return false;
		}
		if (castA && castB && !try_axis(SatMath::normalized((p_a + motion_A) - (p_b + motion_B)))) {
			return false;
		}
		return true;
	}

	// A point of B against rectangle A: the axis toward A's corner nearest
	// the point, with the motions expressed as moving the point against A at
	// rest (the corner is chosen anew for each point).
	bool try_rectangle_corner(const Transform2D &p_inv_A, const Vector2 &p_point) {
		const ShapeA *rect = shape_A; // only instantiated for a rectangle A
		if (!try_axis(rect->get_corner_axis(*transform_A, p_inv_A, p_point))) {
			return false;
		}
		if (castA && !try_axis(rect->get_corner_axis(*transform_A, p_inv_A, p_point - motion_A))) {
			return false;
		}
		if (castB && !try_axis(rect->get_corner_axis(*transform_A, p_inv_A, p_point + motion_B))) {
			return false;
		}
		if (castA && castB && !try_axis(rect->get_corner_axis(*transform_A, p_inv_A, (p_point - motion_A) + motion_B))) {
			return false;
		}
		return true;
	}

	// A point of A against rectangle B, the mirror of the above.
	bool try_corner_of_B(const Transform2D &p_inv_B, const Vector2 &p_point) {
		const ShapeB *rect = shape_B; // only instantiated for a rectangle B
		if (!try_axis(rect->get_corner_axis(*transform_B, p_inv_B, p_point))) {
			return false;
		}
		if (castA && !try_axis(rect->get_corner_axis(*transform_B, p_inv_B, p_point + motion_A))) {
			return false;
		}
		if (castB && !try_axis(rect->get_corner_axis(*transform_B, p_inv_B, p_point - motion_B))) {
			return false;
		}
		if (castA && castB && !try_axis(rect->get_corner_axis(*transform_B, p_inv_B, (p_point - motion_B) + motion_A))) {
			return false;
		}
		return true;
	}

	void emit_contacts() {
		if (min_depth_axis.x == 0 && min_depth_axis.y == 0) {
			return; // no axis overlapped measurably
		}
		if (!collector) {
			return;
		}
		collector->collided = true;
		if (!collector->on_contact) {
			return;
		}
		Vector2 supports_A[2], supports_B[2];
		const int count_A = _supports(shape_A, *transform_A, castA, motion_A, margin_A, -min_depth_axis, supports_A);
		const int count_B = _supports(shape_B, *transform_B, castB, motion_B, margin_B, min_depth_axis, supports_B);
		collector->normal = min_depth_axis;
		_generate_contacts_from_supports(supports_A, count_A, supports_B, count_B, collector);
		if (collector->separating_axis && *collector->separating_axis != Vector2()) {
			*collector->separating_axis = Vector2(); // in contact: nothing to remember
		}
	}
};

// World features the pair tests build their axes from.

static QV_FORCE_INLINE Vector2 _segment_normal(const Vector2 &p_a, const Vector2 &p_b) {
	return SatMath::normalized(p_b - p_a).tangent();
}

// The centres of a capsule's end circles; the column is not normalised, so
// a scaled transform moves them.
static QV_FORCE_INLINE Vector2 _capsule_end(const Transform2D &p_xform, real_t p_height, real_t p_sign) {
	return ((p_xform.elements[1] * p_height) * p_sign) + p_xform.elements[2];
}

#define QV_PAIR_TEST_ARGS const Shape2DSW *p_a, const Transform2D &p_xform_a, const Shape2DSW *p_b, const Transform2D &p_xform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_a, real_t p_margin_b
#define QV_PAIR_TEST_BEGIN(m_A, m_B)                                                                                                                       \
	SatPairTest2D<m_A, m_B, castA, castB, withMargin> sat(p_a, p_xform_a, p_b, p_xform_b, p_collector, p_motion_a, p_motion_b, p_margin_a, p_margin_b); \
	if (!sat.try_previous_axis() || !sat.try_motion_axes()) {                                                                                         \
		return;                                                                                                                                        \
	}

// Segment normals, then (with margins) the end-point pairs.
template <bool castA, bool castB, bool withMargin>
static void _collision_segment_segment(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(SegmentShape2DSW, SegmentShape2DSW)
	const Vector2 A1 = p_xform_a.xform(sat.get_shape_A()->get_a());
	const Vector2 A2 = p_xform_a.xform(sat.get_shape_A()->get_b());
	const Vector2 B1 = p_xform_b.xform(sat.get_shape_B()->get_a());
	const Vector2 B2 = p_xform_b.xform(sat.get_shape_B()->get_b());
	if (!sat.try_axis(_segment_normal(A1, A2)) || !sat.try_axis(_segment_normal(B1, B2))) {
		return;
	}
	if (withMargin) {
		if (!sat.try_point_pair(A1, B1) || !sat.try_point_pair(A1, B2) || !sat.try_point_pair(A2, B1) || !sat.try_point_pair(A2, B2)) {
			return;
		}
	}
	sat.emit_contacts();
}

// Segment normal, then each end point against the circle's centre.
template <bool castA, bool castB, bool withMargin>
static void _collision_segment_circle(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(SegmentShape2DSW, CircleShape2DSW)
	const Vector2 PA = p_xform_a.xform(sat.get_shape_A()->get_a());
	const Vector2 PB = p_xform_a.xform(sat.get_shape_A()->get_b());
	const Vector2 C = p_xform_b.get_origin();
	if (!sat.try_axis(_segment_normal(PA, PB)) || !sat.try_point_pair(PA, C) || !sat.try_point_pair(PB, C)) {
		return;
	}
	sat.emit_contacts();
}

// Segment normal, the rectangle's faces, then (with margins) the corners
// nearest each end point; the rectangle's own motion is expressed by moving
// the end points the other way.
template <bool castA, bool castB, bool withMargin>
static void _collision_segment_rectangle(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(SegmentShape2DSW, RectangleShape2DSW)
	const Vector2 a = p_xform_a.xform(sat.get_shape_A()->get_a());
	const Vector2 b = p_xform_a.xform(sat.get_shape_A()->get_b());
	if (!sat.try_axis(_segment_normal(a, b)) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[1]))) {
		return;
	}
	if (withMargin) {
		const RectangleShape2DSW *rect = sat.get_shape_B();
		const Transform2D inv = p_xform_b.affine_inverse();
		const Vector2 points[8] = { a, b, a + p_motion_a, b + p_motion_a, a - p_motion_b, b - p_motion_b, (a - p_motion_b) + p_motion_a, (b - p_motion_b) + p_motion_a };
		const bool tried[4] = { true, castA, castB, castA && castB };
		for (int i = 0; i < 8; i++) {
			if (tried[i / 2] && !sat.try_axis(rect->get_corner_axis(p_xform_b, inv, points[i]))) {
				return;
			}
		}
	}
	sat.emit_contacts();
}

// Segment normal, the capsule's side, then each end point against each end
// circle.
template <bool castA, bool castB, bool withMargin>
static void _collision_segment_capsule(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(SegmentShape2DSW, CapsuleShape2DSW)
	const Vector2 PA = p_xform_a.xform(sat.get_shape_A()->get_a());
	const Vector2 PB = p_xform_a.xform(sat.get_shape_A()->get_b());
	const real_t h = sat.get_shape_B()->get_height();
	const Vector2 e_plus = _capsule_end(p_xform_b, h, 0.5f);
	const Vector2 e_minus = _capsule_end(p_xform_b, h, -0.5f);
	if (!sat.try_axis(_segment_normal(PA, PB)) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[0]))) {
		return;
	}
	if (!sat.try_point_pair(PA, e_plus) || !sat.try_point_pair(PA, e_minus) || !sat.try_point_pair(PB, e_plus) || !sat.try_point_pair(PB, e_minus)) {
		return;
	}
	sat.emit_contacts();
}

// Segment normal, then per polygon point: its edge's normal and (with
// margins) the axes from that point to both end points.
template <bool castA, bool castB, bool withMargin>
static void _collision_segment_convex_polygon(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(SegmentShape2DSW, ConvexPolygonShape2DSW)
	const ConvexPolygonShape2DSW *poly = sat.get_shape_B();
	const Vector2 a = p_xform_a.xform(sat.get_shape_A()->get_a());
	const Vector2 b = p_xform_a.xform(sat.get_shape_A()->get_b());
	if (!sat.try_axis(_segment_normal(a, b))) {
		return;
	}
	for (int i = 0; i < poly->get_point_count(); i++) {
		if (!sat.try_axis(poly->get_transformed_edge_normal(p_xform_b, i))) {
			return;
		}
		if (withMargin) {
			const Vector2 p = p_xform_b.xform(poly->get_point(i));
			if (!sat.try_point_pair(a, p) || !sat.try_point_pair(b, p)) {
				return;
			}
		}
	}
	sat.emit_contacts();
}

// The centres only.
template <bool castA, bool castB, bool withMargin>
static void _collision_circle_circle(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CircleShape2DSW, CircleShape2DSW)
	if (!sat.try_point_pair(p_xform_a.get_origin(), p_xform_b.get_origin())) {
		return;
	}
	sat.emit_contacts();
}

// The rectangle's faces, then the corner of the quadrant that holds the
// centre: the only corner whose axis can separate them.
template <bool castA, bool castB, bool withMargin>
static void _collision_circle_rectangle(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CircleShape2DSW, RectangleShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_b.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[1]))) {
		return;
	}
	const Transform2D inv = p_xform_b.affine_inverse();
	if (!sat.try_corner_of_B(inv, p_xform_a.get_origin())) {
		return;
	}
	sat.emit_contacts();
}

// The capsule's side, then the centre against each end circle (never the
// capsule's long axis).
template <bool castA, bool castB, bool withMargin>
static void _collision_circle_capsule(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CircleShape2DSW, CapsuleShape2DSW)
	const Vector2 c = p_xform_a.get_origin();
	const real_t h = sat.get_shape_B()->get_height();
	if (!sat.try_axis(SatMath::normalized(p_xform_b.elements[0]))) {
		return;
	}
	if (!sat.try_point_pair(c, _capsule_end(p_xform_b, h, 0.5f)) || !sat.try_point_pair(c, _capsule_end(p_xform_b, h, -0.5f))) {
		return;
	}
	sat.emit_contacts();
}

// Per polygon point: the centre against the point, then the point's edge.
template <bool castA, bool castB, bool withMargin>
static void _collision_circle_convex_polygon(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CircleShape2DSW, ConvexPolygonShape2DSW)
	const ConvexPolygonShape2DSW *poly = sat.get_shape_B();
	const Vector2 c = p_xform_a.get_origin();
	for (int i = 0; i < poly->get_point_count(); i++) {
		if (!sat.try_point_pair(c, p_xform_b.xform(poly->get_point(i))) || !sat.try_axis(poly->get_transformed_edge_normal(p_xform_b, i))) {
			return;
		}
	}
	sat.emit_contacts();
}

// A's faces, B's faces, then (with margins) the corner pairs at rest and
// moved; the inverses are made once each and only when needed.
template <bool castA, bool castB, bool withMargin>
static void _collision_rectangle_rectangle(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(RectangleShape2DSW, RectangleShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_a.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_a.elements[1])) ||
			!sat.try_axis(SatMath::normalized(p_xform_b.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[1]))) {
		return;
	}
	if (withMargin) {
		const RectangleShape2DSW *rect_A = sat.get_shape_A();
		const RectangleShape2DSW *rect_B = sat.get_shape_B();
		const Transform2D inv_A = p_xform_a.affine_inverse();
		const Transform2D inv_B = p_xform_b.affine_inverse();
		if (!sat.try_axis(rect_A->get_corner_pair_axis(p_xform_a, inv_A, rect_B, p_xform_b, inv_B))) {
			return;
		}
		Transform2D moved_A = p_xform_a, moved_B = p_xform_b;
		Transform2D inv_moved_A, inv_moved_B;
		if (castA) {
			moved_A.elements[2] += p_motion_a;
			inv_moved_A = moved_A.affine_inverse();
			if (!sat.try_axis(rect_A->get_corner_pair_axis(moved_A, inv_moved_A, rect_B, p_xform_b, inv_B))) {
				return;
			}
		}
		if (castB) {
			moved_B.elements[2] += p_motion_b;
			inv_moved_B = moved_B.affine_inverse();
			if (!sat.try_axis(rect_A->get_corner_pair_axis(p_xform_a, inv_A, rect_B, moved_B, inv_moved_B))) {
				return;
			}
		}
		if (castA && castB && !sat.try_axis(rect_A->get_corner_pair_axis(moved_A, inv_moved_A, rect_B, moved_B, inv_moved_B))) {
			return;
		}
	}
	sat.emit_contacts();
}

// A's faces, the capsule's side, then A's corners nearest each end circle
// (with or without margins).
template <bool castA, bool castB, bool withMargin>
static void _collision_rectangle_capsule(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(RectangleShape2DSW, CapsuleShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_a.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_a.elements[1])) || !sat.try_axis(SatMath::normalized(p_xform_b.elements[0]))) {
		return;
	}
	const Transform2D inv = p_xform_a.affine_inverse();
	const real_t h = sat.get_shape_B()->get_height();
	if (!sat.try_rectangle_corner(inv, _capsule_end(p_xform_b, h, 0.5f)) || !sat.try_rectangle_corner(inv, _capsule_end(p_xform_b, h, -0.5f))) {
		return;
	}
	sat.emit_contacts();
}

// A's faces, then per polygon point: its edge's normal and (with margins)
// A's corner nearest the point.
template <bool castA, bool castB, bool withMargin>
static void _collision_rectangle_convex_polygon(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(RectangleShape2DSW, ConvexPolygonShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_a.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_a.elements[1]))) {
		return;
	}
	const ConvexPolygonShape2DSW *poly = sat.get_shape_B();
	Transform2D inv;
	if (withMargin) {
		inv = p_xform_a.affine_inverse();
	}
	for (int i = 0; i < poly->get_point_count(); i++) {
		if (!sat.try_axis(poly->get_transformed_edge_normal(p_xform_b, i))) {
			return;
		}
		if (withMargin && !sat.try_rectangle_corner(inv, p_xform_b.xform(poly->get_point(i)))) {
			return;
		}
	}
	sat.emit_contacts();
}

// B's side, A's side, then the four pairs of end circles.
template <bool castA, bool castB, bool withMargin>
static void _collision_capsule_capsule(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CapsuleShape2DSW, CapsuleShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_b.elements[0])) || !sat.try_axis(SatMath::normalized(p_xform_a.elements[0]))) {
		return;
	}
	const real_t h_A = sat.get_shape_A()->get_height();
	const real_t h_B = sat.get_shape_B()->get_height();
	const Vector2 A1 = _capsule_end(p_xform_a, h_A, 0.5f);
	const Vector2 A2 = _capsule_end(p_xform_a, h_A, -0.5f);
	const Vector2 B1 = _capsule_end(p_xform_b, h_B, 0.5f);
	const Vector2 B2 = _capsule_end(p_xform_b, h_B, -0.5f);
	if (!sat.try_point_pair(A1, B1) || !sat.try_point_pair(A1, B2) || !sat.try_point_pair(A2, B1) || !sat.try_point_pair(A2, B2)) {
		return;
	}
	sat.emit_contacts();
}

// A's side, then per polygon point: both end circles against it, then its
// edge's normal.
template <bool castA, bool castB, bool withMargin>
static void _collision_capsule_convex_polygon(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(CapsuleShape2DSW, ConvexPolygonShape2DSW)
	if (!sat.try_axis(SatMath::normalized(p_xform_a.elements[0]))) {
		return;
	}
	const ConvexPolygonShape2DSW *poly = sat.get_shape_B();
	const real_t h = sat.get_shape_A()->get_height();
	const Vector2 e1 = _capsule_end(p_xform_a, h, 0.5f);
	const Vector2 e2 = _capsule_end(p_xform_a, h, -0.5f);
	for (int i = 0; i < poly->get_point_count(); i++) {
		const Vector2 p = p_xform_b.xform(poly->get_point(i));
		if (!sat.try_point_pair(e1, p) || !sat.try_point_pair(e2, p) || !sat.try_axis(poly->get_transformed_edge_normal(p_xform_b, i))) {
			return;
		}
	}
	sat.emit_contacts();
}

// A's edges, B's edges, then (with margins only) every vertex pair.
template <bool castA, bool castB, bool withMargin>
static void _collision_convex_polygon_convex_polygon(QV_PAIR_TEST_ARGS) {
	QV_PAIR_TEST_BEGIN(ConvexPolygonShape2DSW, ConvexPolygonShape2DSW)
	const ConvexPolygonShape2DSW *poly_A = sat.get_shape_A();
	const ConvexPolygonShape2DSW *poly_B = sat.get_shape_B();
	for (int i = 0; i < poly_A->get_point_count(); i++) {
		if (!sat.try_axis(poly_A->get_transformed_edge_normal(p_xform_a, i))) {
			return;
		}
	}
	for (int i = 0; i < poly_B->get_point_count(); i++) {
		if (!sat.try_axis(poly_B->get_transformed_edge_normal(p_xform_b, i))) {
			return;
		}
	}
	if (withMargin) {
		for (int i = 0; i < poly_A->get_point_count(); i++) {
			const Vector2 a = p_xform_a.xform(poly_A->get_point(i));
			for (int j = 0; j < poly_B->get_point_count(); j++) {
				if (!sat.try_point_pair(a, p_xform_b.xform(poly_B->get_point(j)))) {
					return;
				}
			}
		}
	}
	sat.emit_contacts();
}

#undef QV_PAIR_TEST_BEGIN
#undef QV_PAIR_TEST_ARGS

typedef void (*CollisionFunc)(const Shape2DSW *, const Transform2D &, const Shape2DSW *, const Transform2D &, _CollectorCallback2D *, const Vector2 &, const Vector2 &, real_t, real_t);

// One table per switch combination; rows by A's type, columns by B's, both
// from segment (2) to convex polygon (6). Below the diagonal stays empty:
// the entry puts the lower type first.
template <bool castA, bool castB, bool withMargin>
struct CollisionTable {
	static constexpr CollisionFunc cells[5][5] = {
		{ _collision_segment_segment<castA, castB, withMargin>, _collision_segment_circle<castA, castB, withMargin>, _collision_segment_rectangle<castA, castB, withMargin>,
				_collision_segment_capsule<castA, castB, withMargin>, _collision_segment_convex_polygon<castA, castB, withMargin> },
		{ nullptr, _collision_circle_circle<castA, castB, withMargin>, _collision_circle_rectangle<castA, castB, withMargin>, _collision_circle_capsule<castA, castB, withMargin>,
				_collision_circle_convex_polygon<castA, castB, withMargin> },
		{ nullptr, nullptr, _collision_rectangle_rectangle<castA, castB, withMargin>, _collision_rectangle_capsule<castA, castB, withMargin>,
				_collision_rectangle_convex_polygon<castA, castB, withMargin> },
		{ nullptr, nullptr, nullptr, _collision_capsule_capsule<castA, castB, withMargin>, _collision_capsule_convex_polygon<castA, castB, withMargin> },
		{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<castA, castB, withMargin> },
	};
};

// Indexed by castA + 2 castB + 4 margin.
static const CollisionFunc (*const collision_tables[8])[5] = {
	CollisionTable<false, false, false>::cells,
	CollisionTable<true, false, false>::cells,
	CollisionTable<false, true, false>::cells,
	CollisionTable<true, true, false>::cells,
	CollisionTable<false, false, true>::cells,
	CollisionTable<true, false, true>::cells,
	CollisionTable<false, true, true>::cells,
	CollisionTable<true, true, true>::cells,
};

bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A,
		const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B,
		ContactPairCallback p_result_callback, void *p_userdata, bool p_swap, Vector2 *sep_axis, real_t p_margin_A, real_t p_margin_B) {
	// Callers always pass two shapes; a missing one is refused, not read.
	ERR_FAIL_COND_V(!p_shape_A || !p_shape_B, false);
	const Physics2DServer::ShapeType type_A = p_shape_A->get_type();
	if (type_A == Physics2DServer::SHAPE_LINE) {
		_err_print_error("sat_2d_calculate_penetration", SAT_FILE, 1047, "Condition \"type_A == Physics2DServer::SHAPE_LINE\" is true. Returned: false");
		return false;
	}
	if (p_shape_A->is_concave()) {
		_err_print_error("sat_2d_calculate_penetration", SAT_FILE, 1049, "Condition \"p_shape_A->is_concave()\" is true. Returned: false");
		return false;
	}
	const Physics2DServer::ShapeType type_B = p_shape_B->get_type();
	if (type_B == Physics2DServer::SHAPE_LINE) {
		_err_print_error("sat_2d_calculate_penetration", SAT_FILE, 1053, "Condition \"type_B == Physics2DServer::SHAPE_LINE\" is true. Returned: false");
		return false;
	}
	if (p_shape_B->is_concave()) {
		_err_print_error("sat_2d_calculate_penetration", SAT_FILE, 1055, "Condition \"p_shape_B->is_concave()\" is true. Returned: false");
		return false;
	}

	_CollectorCallback2D collector;
	collector.on_contact = p_result_callback;
	collector.on_contact_data = p_userdata;
	collector.swap_points = p_swap;
	collector.separating_axis = sep_axis;

	const Shape2DSW *A = p_shape_A, *B = p_shape_B;
	const Transform2D *transform_A = &p_transform_A, *transform_B = &p_transform_B;
	const Vector2 *motion_A = &p_motion_A, *motion_B = &p_motion_B;
	real_t margin_A = p_margin_A, margin_B = p_margin_B;
	int row = int(type_A), column = int(type_B);
	if (row > column) {
		SWAP(A, B);
		SWAP(transform_A, transform_B);
		SWAP(motion_A, motion_B);
		SWAP(margin_A, margin_B);
		SWAP(row, column);
		collector.swap_points = !collector.swap_points;
	}

	// Not-a-number counts as moving / as a margin; -0.0 as neither.
	const bool castA = motion_A->x != 0 || motion_A->y != 0;
	const bool castB = motion_B->x != 0 || motion_B->y != 0;
	const bool with_margin = margin_A != 0 || margin_B != 0;

	CollisionFunc collision_func = nullptr;
	row -= Physics2DServer::SHAPE_SEGMENT;
	column -= Physics2DServer::SHAPE_SEGMENT;
	if (row >= 0 && row < 5 && column >= 0 && column < 5) {
		collision_func = collision_tables[int(castA) + 2 * int(castB) + 4 * int(with_margin)][row][column];
	}
	if (!collision_func) {
		_err_print_error("sat_2d_calculate_penetration", SAT_FILE, 1338, "Condition \"!collision_func\" is true. Returned: false");
		return false;
	}
	collision_func(A, *transform_A, B, *transform_B, &collector, *motion_A, *motion_B, margin_A, margin_B);
	return collector.collided;
}
