#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "core/math/geometry.h"
#include "core/templates/sort_array.h"
#include "servers/physics_2d/shape_2d_sw.h"

// Per call: where contacts go, whether the shapes were swapped to put the
// lower type first, and the pair's remembered axis.
struct _CollectorCallback2D {
	ContactPairCallback callback = nullptr;
	void *userdata = nullptr;
	bool swap = false; // report (B, A) as (A, B)
	bool collided = false;
	Vector2 normal; // least-depth axis, from B toward A
	Vector2 *sep_axis = nullptr; // the caller's remembered axis, or null

	QV_FORCE_INLINE void report_pair(const Vector2 &p_point_A, const Vector2 &p_point_B) {
		if (swap) {
			callback(p_point_B, p_point_A, userdata);
		} else {
			callback(p_point_A, p_point_B, userdata);
		}
	}
};

typedef void (*GenerateContactsFunc)(const Vector2 *, int, const Vector2 *, int, _CollectorCallback2D *);

static void _generate_contacts_point_point(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	p_collector->report_pair(*p_points_A, *p_points_B);
}

static void _generate_contacts_point_edge(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	const Vector2 closest_B = Geometry::get_closest_point_to_segment_2d(*p_points_A, p_points_B);
	p_collector->report_pair(*p_points_A, closest_B);
}

struct _generate_contacts_Pair {
	bool a; // from shape A
	int idx;
	real_t d; // position along the edges' tangent
	QV_FORCE_INLINE bool operator<(const _generate_contacts_Pair &l) const { return d < l.d; }
};

// Two edges: the overlap of both along their common tangent; each of its
// ends makes a pair with its projection on the other edge.
static void _generate_contacts_edge_edge(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	const Vector2 n = p_collector->normal;
	const Vector2 t = n.tangent();
	const real_t dA = n.dot(p_points_A[0]);
	const real_t dB = n.dot(p_points_B[0]);

	_generate_contacts_Pair dvec[4];
	dvec[0] = { true, 0, t.dot(p_points_A[0]) };
	dvec[1] = { true, 1, t.dot(p_points_A[1]) };
	dvec[2] = { false, 0, t.dot(p_points_B[0]) };
	dvec[3] = { false, 1, t.dot(p_points_B[1]) };
	SortArray<_generate_contacts_Pair> sort;
	sort.sort(dvec, 4);

	for (int i = 1; i <= 2; i++) {
		if (dvec[i].a) {
			const Vector2 a = p_points_A[dvec[i].idx];
			const Vector2 b = n.plane_project(dB, a);
			if (n.dot(a) > n.dot(b) - CMP_EPSILON) {
				continue;
			}
			p_collector->report_pair(a, b);
		} else {
			const Vector2 b = p_points_B[dvec[i].idx];
			const Vector2 a = n.plane_project(dA, b);
			if (n.dot(a) > n.dot(b) - CMP_EPSILON) {
				continue;
			}
			p_collector->report_pair(a, b);
		}
	}
}

static void _generate_contacts_from_supports(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	ERR_FAIL_COND(p_point_count_A < 1);
	ERR_FAIL_COND(p_point_count_B < 1);

	// Point-edge with the edge on A: run it the other way round.
	if (p_point_count_A > p_point_count_B) {
		SWAP(p_points_A, p_points_B);
		SWAP(p_point_count_A, p_point_count_B);
		p_collector->swap = !p_collector->swap;
		p_collector->normal = -p_collector->normal;
		static const GenerateContactsFunc generate_by_count[2][2] = {
			{ _generate_contacts_point_point, _generate_contacts_point_edge },
			{ nullptr, _generate_contacts_edge_edge },
		};
		generate_by_count[p_point_count_A - 1][p_point_count_B - 1](p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_collector);
		p_collector->swap = !p_collector->swap;
		p_collector->normal = -p_collector->normal;
		return;
	}
	static const GenerateContactsFunc generate_by_count[2][2] = {
		{ _generate_contacts_point_point, _generate_contacts_point_edge },
		{ nullptr, _generate_contacts_edge_edge },
	};
	generate_by_count[p_point_count_A - 1][p_point_count_B - 1](p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_collector);
}

// One shape as the test sees it: placed, moving, grown by its margin, with
// the axes of its faces, its corners and its round centres.
struct SatShape2D {
	const Shape2DSW *shape;
	Physics2DServer::ShapeType type;
	Transform2D xform;
	Vector2 motion;
	real_t margin;
	bool cast; // the motion is not zero

	int face_axis_count() const {
		switch (type) {
			case Physics2DServer::SHAPE_SEGMENT:
				return 1;
			case Physics2DServer::SHAPE_RECTANGLE:
				return 2;
			case Physics2DServer::SHAPE_CAPSULE:
				return 1;
			case Physics2DServer::SHAPE_CONVEX_POLYGON:
				return static_cast<const ConvexPolygonShape2DSW *>(shape)->get_point_count();
			default:
				return 0;
		}
	}
	Vector2 face_axis(int p_idx) const {
		switch (type) {
			case Physics2DServer::SHAPE_SEGMENT:
				return static_cast<const SegmentShape2DSW *>(shape)->get_xformed_normal(xform);
			case Physics2DServer::SHAPE_RECTANGLE:
			case Physics2DServer::SHAPE_CAPSULE:
				return xform.elements[p_idx].normalized();
			case Physics2DServer::SHAPE_CONVEX_POLYGON:
				return static_cast<const ConvexPolygonShape2DSW *>(shape)->get_xformed_segment_normal(xform, p_idx);
			default:
				return Vector2();
		}
	}
	// Corners: a round centre of the other shape against them gives an axis.
	int vertex_count() const {
		switch (type) {
			case Physics2DServer::SHAPE_SEGMENT:
				return 2;
			case Physics2DServer::SHAPE_RECTANGLE:
				return 4;
			case Physics2DServer::SHAPE_CONVEX_POLYGON:
				return static_cast<const ConvexPolygonShape2DSW *>(shape)->get_point_count();
			default:
				return 0;
		}
	}
	Vector2 vertex(int p_idx) const {
		switch (type) {
			case Physics2DServer::SHAPE_SEGMENT: {
				const SegmentShape2DSW *s = static_cast<const SegmentShape2DSW *>(shape);
				return xform.xform(p_idx == 0 ? s->get_a() : s->get_b());
			}
			case Physics2DServer::SHAPE_RECTANGLE: {
				const Vector2 he = static_cast<const RectangleShape2DSW *>(shape)->get_half_extents();
				return xform.xform(Vector2((p_idx & 1) ? he.x : -he.x, (p_idx & 2) ? he.y : -he.y));
			}
			case Physics2DServer::SHAPE_CONVEX_POLYGON:
				return xform.xform(static_cast<const ConvexPolygonShape2DSW *>(shape)->get_point(p_idx));
			default:
				return Vector2();
		}
	}
	int round_count() const {
		return type == Physics2DServer::SHAPE_CIRCLE ? 1 : (type == Physics2DServer::SHAPE_CAPSULE ? 2 : 0);
	}
	Vector2 round_center(int p_idx) const {
		if (type == Physics2DServer::SHAPE_CIRCLE) {
			return xform.get_origin();
		}
		const real_t h = static_cast<const CapsuleShape2DSW *>(shape)->get_height() * 0.5f;
		return xform.xform(Vector2(0, p_idx == 0 ? -h : h));
	}
	void project(const Vector2 &p_axis, real_t &r_min, real_t &r_max) const {
		if (cast) {
			shape->project_range_castv(motion, p_axis, xform, r_min, r_max);
		} else {
			shape->project_rangev(p_axis, xform, r_min, r_max);
		}
		r_min -= margin;
		r_max += margin;
	}
	// The support points along a world direction, in world coordinates;
	// a moving shape gives those at the end of its motion that leads.
	int supports(const Vector2 &p_dir, Vector2 *r_points) const {
		int count = 0;
		shape->get_supports(xform.basis_xform_inv(p_dir).normalized(), r_points, count);
		const bool moved = cast && p_dir.dot(motion) > 0;
		for (int i = 0; i < count; i++) {
			r_points[i] = xform.xform(r_points[i]) + p_dir * margin;
			if (moved) {
				r_points[i] += motion;
			}
		}
		return count;
	}
};

// The separating-axis test of one pair. The least-depth axis ends up
// pointing from B toward A.
class SatPairTest2D {
	const SatShape2D &A;
	const SatShape2D &B;
	_CollectorCallback2D *callback;
	real_t best_depth = 1e15;
	Vector2 best_axis;

public:
	SatPairTest2D(const SatShape2D &p_A, const SatShape2D &p_B, _CollectorCallback2D *p_callback) :
			A(p_A), B(p_B), callback(p_callback) {}

	// The remembered axis first: a pair that stays apart ends here.
	bool try_previous_axis() {
		if (callback && callback->sep_axis && *callback->sep_axis != Vector2()) {
			return try_axis(*callback->sep_axis);
		}
		return true;
	}

	bool try_motion_axes() {
		if (A.cast && !try_axis(A.motion.normalized().tangent())) {
			return false;
		}
		if (B.cast && !try_axis(B.motion.normalized().tangent())) {
			return false;
		}
		return true;
	}

	// False when the axis separates the shapes (and it is remembered).
	// Callers hand in unit axes (or zero).
	bool try_axis(const Vector2 &p_axis) {
		if (p_axis == Vector2()) {
			return true; // a degenerate axis proves nothing
		}
		real_t min_A, max_A, min_B, max_B;
		A.project(p_axis, min_A, max_A);
		B.project(p_axis, min_B, max_B);

		const real_t d1 = max_A - min_B; // A pushed back along -axis
		const real_t d2 = max_B - min_A; // A pushed along +axis
		if (d1 < 0 || d2 < 0) {
			if (callback && callback->sep_axis) {
				*callback->sep_axis = p_axis;
			}
			return false;
		}
		if (d1 < d2) {
			if (d1 < best_depth) {
				best_depth = d1;
				best_axis = -p_axis;
			}
		} else if (d2 < best_depth) {
			best_depth = d2;
			best_axis = p_axis;
		}
		return true;
	}

	bool try_shape_axes(const SatShape2D &p_of) {
		const int count = p_of.face_axis_count();
		for (int i = 0; i < count; i++) {
			if (!try_axis(p_of.face_axis(i))) {
				return false;
			}
		}
		return true;
	}

	// Axes from round centres to the other's corners and round centres, at
	// both ends of the round shape's motion.
	bool try_round_axes(const SatShape2D &p_round, const SatShape2D &p_other) {
		const int rounds = p_round.round_count();
		for (int r = 0; r < rounds; r++) {
			for (int end = 0; end < (p_round.cast ? 2 : 1); end++) {
				const Vector2 c = p_round.round_center(r) + (end ? p_round.motion : Vector2());
				const int verts = p_other.vertex_count();
				for (int i = 0; i < verts; i++) {
					if (!try_axis((c - p_other.vertex(i)).normalized())) {
						return false;
					}
					if (p_other.cast && !try_axis((c - p_other.vertex(i) - p_other.motion).normalized())) {
						return false;
					}
				}
				const int other_rounds = p_other.round_count();
				for (int i = 0; i < other_rounds; i++) {
					if (!try_axis((c - p_other.round_center(i)).normalized())) {
						return false;
					}
					if (p_other.cast && !try_axis((c - p_other.round_center(i) - p_other.motion).normalized())) {
						return false;
					}
				}
			}
		}
		return true;
	}

	void emit_contacts() {
		if (!callback) {
			return;
		}
		callback->collided = true;
		if (!callback->callback) {
			return;
		}
		const Vector2 axis = best_axis; // from B toward A
		Vector2 supports_A[2], supports_B[2];
		const int count_A = A.supports(-axis, supports_A);
		const int count_B = B.supports(axis, supports_B);
		if (count_A == 0 || count_B == 0) {
			return;
		}
		callback->normal = axis;
		_generate_contacts_from_supports(supports_A, count_A, supports_B, count_B, callback);
	}
};

static bool _sat_classic(const SatShape2D &A, const SatShape2D &B, _CollectorCallback2D *p_collector) {
	SatPairTest2D separator(A, B, p_collector);
	if (!separator.try_previous_axis()) {
		return false;
	}
	if (!separator.try_motion_axes()) {
		return false;
	}
	if (!separator.try_shape_axes(A) || !separator.try_shape_axes(B)) {
		return false;
	}
	if (!separator.try_round_axes(A, B) || !separator.try_round_axes(B, A)) {
		return false;
	}
	separator.emit_contacts();
	return true;
}

// The corner of the rectangle's quadrant that holds p_point, as a direction
// from the point (zero on the corner). p_inv is the rectangle's inverse
// transform; a local coordinate of 0 or NaN takes the positive side.
static Vector2 _get_corner_axis(const SatShape2D &p_rect, const Transform2D &p_inv, const Vector2 &p_point) {
	const Vector2 he = static_cast<const RectangleShape2DSW *>(p_rect.shape)->get_half_extents();
	const Vector2 local = p_inv.xform(p_point);
	const Vector2 corner(local.x < 0 ? -he.x : he.x, local.y < 0 ? -he.y : he.y);
	return (p_rect.xform.xform(corner) - p_point).normalized();
}

// A circle against a rectangle needs the two face axes and, from the
// circle's centre, only the corner of the quadrant it lies in: the nearest
// corner, the only one whose axis can separate them. A moving rectangle is
// expressed by moving the centre the opposite way against the rectangle's
// start.
static bool _sat_circle_rectangle(const SatShape2D &A, const SatShape2D &B, _CollectorCallback2D *p_collector) {
	SatPairTest2D separator(A, B, p_collector);
	if (!separator.try_previous_axis()) {
		return false;
	}
	if ((A.cast || B.cast) && !separator.try_motion_axes()) {
		return false;
	}
	if (!separator.try_axis(B.xform.elements[0].normalized()) || !separator.try_axis(B.xform.elements[1].normalized())) {
		return false;
	}
	const Transform2D inv = B.xform.affine_inverse();
	const Vector2 c = A.xform.get_origin();
	if (!separator.try_axis(_get_corner_axis(B, inv, c))) {
		return false;
	}
	if (A.cast && !separator.try_axis(_get_corner_axis(B, inv, c + A.motion))) {
		return false;
	}
	if (B.cast && !separator.try_axis(_get_corner_axis(B, inv, c - B.motion))) {
		return false;
	}
	if (A.cast && B.cast && !separator.try_axis(_get_corner_axis(B, inv, (c - B.motion) + A.motion))) {
		return false;
	}
	separator.emit_contacts();
	return true;
}

static bool _is_sat_type(Physics2DServer::ShapeType p_type) {
	return p_type >= Physics2DServer::SHAPE_SEGMENT && p_type <= Physics2DServer::SHAPE_CONVEX_POLYGON;
}

bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A,
		const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B,
		ContactPairCallback p_result_callback, void *p_userdata, bool p_swap, Vector2 *sep_axis, real_t p_margin_A, real_t p_margin_B) {
	ERR_FAIL_COND_V(!p_shape_A || !p_shape_B, false);
	const Physics2DServer::ShapeType type_A = p_shape_A->get_type();
	const Physics2DServer::ShapeType type_B = p_shape_B->get_type();
	ERR_FAIL_COND_V(!_is_sat_type(type_A), false);
	ERR_FAIL_COND_V(!_is_sat_type(type_B), false);

	_CollectorCallback2D callback;
	callback.callback = p_result_callback;
	callback.swap = p_swap;
	callback.userdata = p_userdata;
	callback.collided = false;
	callback.sep_axis = sep_axis;

	SatShape2D A{ p_shape_A, type_A, p_transform_A, p_motion_A, p_margin_A, p_motion_A != Vector2() };
	SatShape2D B{ p_shape_B, type_B, p_transform_B, p_motion_B, p_margin_B, p_motion_B != Vector2() };
	// The lower type first, as every pair is tested one way only.
	if (type_A > type_B) {
		SWAP(A, B);
		callback.swap = !callback.swap;
	}
	if (A.type == Physics2DServer::SHAPE_CIRCLE && B.type == Physics2DServer::SHAPE_RECTANGLE) {
		_sat_circle_rectangle(A, B, &callback);
	} else {
		_sat_classic(A, B, &callback);
	}
	return callback.collided;
}
