#ifndef QV_SHAPE_2D_SW_H
#define QV_SHAPE_2D_SW_H

// The built-in server's collision shapes: pure geometry in local
// coordinates. A shape knows the collision objects that use it (its owners,
// with their use counts) so that new data re-bounds every one of them.
// Derived data (normals, bounds, the concave tree) is computed once in
// set_data; queries allocate nothing. Single-threaded, like the server.

#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "servers/physics_2d_server.h"

class Shape2DSW;

// The vector operations of the projections and axes, inline (Vector2's own
// are out of line and took a quarter of a pair test); the same arithmetic,
// so the same bits.
struct SatMath {
	static QV_FORCE_INLINE real_t dot(const Vector2 &p_a, const Vector2 &p_b) { return p_a.x * p_b.x + p_a.y * p_b.y; }
	static QV_FORCE_INLINE real_t length(const Vector2 &p_v) { return Math::sqrt(p_v.x * p_v.x + p_v.y * p_v.y); }
	// A zero vector stays zero.
	static QV_FORCE_INLINE Vector2 normalized(Vector2 p_v) {
		real_t l = p_v.x * p_v.x + p_v.y * p_v.y;
		if (l != 0) {
			l = Math::sqrt(l);
			p_v.x /= l;
			p_v.y /= l;
		}
		return p_v;
	}
};

// Whatever uses shapes: collision objects.
class ShapeOwner2DSW : public RID_Data {
	uint32_t owner_serial; // creation order: a stable order for the shapes' owner maps

	static uint32_t last_serial;

public:
	uint32_t get_owner_serial() const { return owner_serial; }
	virtual void _shape_changed() = 0;
	virtual void remove_shape(Shape2DSW *p_shape) = 0;

	ShapeOwner2DSW() :
			owner_serial(++last_serial) {}
	~ShapeOwner2DSW() override {}
};

// Orders owners by creation, never by address, so notifications are the
// same in every run.
struct ShapeOwnerOrder {
	bool operator()(const ShapeOwner2DSW *p_a, const ShapeOwner2DSW *p_b) const { return p_a->get_owner_serial() < p_b->get_owner_serial(); }
};

// Supports are edges when the direction is this close to a face normal.
#define QV_SUPPORT_EDGE_THRESHOLD 0.99998

class Shape2DSW : public RID_Data {
	RID self;
	Rect2 aabb; // local bounds as last configured
	bool configured = false; // set by the first accepted data
	real_t custom_bias = 0; // solver bias; 0 = the space's
	Map<ShapeOwner2DSW *, int, ShapeOwnerOrder> owners; // owner -> uses

protected:
	void configure(const Rect2 &p_aabb);

public:
	virtual Physics2DServer::ShapeType get_type() const = 0;
	virtual bool is_concave() const { return false; }
	virtual bool contains_point(const Vector2 &p_point) const = 0;
	virtual void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const = 0;
	virtual void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const = 0;
	virtual Vector2 get_support(const Vector2 &p_normal) const;
	virtual void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const = 0;
	virtual bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const = 0;
	virtual real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const = 0;
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	Rect2 get_aabb() const { return aabb; }
	bool is_configured() const { return configured; }
	void set_custom_bias(real_t p_bias) { custom_bias = p_bias; }
	real_t get_custom_bias() const { return custom_bias; }

	void add_owner(ShapeOwner2DSW *p_owner);
	void remove_owner(ShapeOwner2DSW *p_owner);
	bool is_owner(ShapeOwner2DSW *p_owner) const { return owners.has(p_owner); }
	const Map<ShapeOwner2DSW *, int, ShapeOwnerOrder> &get_owners() const { return owners; }

	~Shape2DSW() override;
};

// The cast form of a projection from the plain one: the union of both ends.
#define QV_DEFAULT_PROJECT_RANGE_CAST                                                                                                          \
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) \
			const override {                                                                                                                   \
		project_range_cast(p_cast, p_normal, p_transform, r_min, r_max);                                                                       \
	}                                                                                                                                          \
	QV_FORCE_INLINE void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min,      \
			real_t &r_max) const {                                                                                                             \
		real_t mina, maxa;                                                                                                                     \
		real_t minb, maxb;                                                                                                                     \
		Transform2D ofsb = p_transform;                                                                                                        \
		ofsb.elements[2] += p_cast;                                                                                                            \
		project_range(p_normal, p_transform, mina, maxa);                                                                                      \
		project_range(p_normal, ofsb, minb, maxb);                                                                                             \
		r_min = MIN(mina, minb);                                                                                                               \
		r_max = MAX(maxa, maxb);                                                                                                               \
	}

class LineShape2DSW : public Shape2DSW {
	Vector2 normal; // as given, not normalised
	real_t d = 0; // normal . p = d on the line; solid where less

public:
	Vector2 get_normal() const { return normal; }
	real_t get_d() const { return d; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_LINE; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override { r_amount = 0; }
	bool contains_point(const Vector2 &p_point) const override { return normal.dot(p_point) < d; }
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_min = -1e10;
		r_max = 1e10;
	}
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override {
		project_range_cast(p_cast, p_normal, p_transform, r_min, r_max);
	}
	QV_FORCE_INLINE void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range(p_normal, p_transform, r_min, r_max);
	}
};

class RayShape2DSW : public Shape2DSW {
	real_t length = 0; // from the origin along +y
	bool slips_on_slope = false; // separation follows the surface normal

public:
	real_t get_length() const { return length; }
	bool get_slips_on_slope() const { return slips_on_slope; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_RAY; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override { return false; }
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override { return false; }
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_max = SatMath::dot(p_normal, p_transform.get_origin());
		r_min = SatMath::dot(p_normal, p_transform.xform(Vector2(0, length)));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	QV_DEFAULT_PROJECT_RANGE_CAST
};

class SegmentShape2DSW : public Shape2DSW {
	Vector2 a, b; // end points
	Vector2 n; // unit normal of a -> b; zero when a == b

public:
	const Vector2 &get_a() const { return a; }
	const Vector2 &get_b() const { return b; }
	const Vector2 &get_normal() const { return n; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_SEGMENT; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override { return false; }
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_max = SatMath::dot(p_normal, p_transform.xform(a));
		r_min = SatMath::dot(p_normal, p_transform.xform(b));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	QV_DEFAULT_PROJECT_RANGE_CAST

	SegmentShape2DSW() {}
	// A free-standing segment (a concave polygon's piece handed to the solver).
	SegmentShape2DSW(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_n) :
			a(p_a), b(p_b), n(p_n) {}
};

class CircleShape2DSW : public Shape2DSW {
	real_t radius = 0;

public:
	real_t get_radius() const { return radius; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CIRCLE; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override { return p_point.length_squared() < radius * radius; }
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		// The axis through the basis keeps scaled circles right.
		const real_t d = SatMath::dot(p_normal, p_transform.get_origin());
		const Vector2 local_normal = p_transform.basis_xform_inv(p_normal);
		const real_t scale = SatMath::length(local_normal);
		r_min = d - radius * scale;
		r_max = d + radius * scale;
	}
	QV_DEFAULT_PROJECT_RANGE_CAST
};

class RectangleShape2DSW : public Shape2DSW {
	Vector2 half_extents;

public:
	const Vector2 &get_half_extents() const { return half_extents; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_RECTANGLE; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_max = -1e20;
		r_min = 1e20;
		for (int i = 0; i < 4; i++) {
			const real_t d = SatMath::dot(p_normal, p_transform.xform(Vector2(((i & 1) * 2 - 1) * half_extents.x, ((i >> 1) * 2 - 1) * half_extents.y)));
			if (d > r_max) {
				r_max = d;
			}
			if (d < r_min) {
				r_min = d;
			}
		}
	}
	// The direction from a world point toward the corner of the quadrant
	// that holds it (chosen in the rectangle's frame, so rotation and scale
	// count); a local coordinate of 0 or NaN takes the positive side.
	QV_FORCE_INLINE Vector2 get_corner_axis(const Transform2D &p_xform, const Transform2D &p_xform_inv, const Vector2 &p_circle) const {
		const Vector2 local_v = p_xform_inv.xform(p_circle);
		const Vector2 he(
				(local_v.x < 0) ? -half_extents.x : half_extents.x,
				(local_v.y < 0) ? -half_extents.y : half_extents.y);
		return SatMath::normalized(p_xform.xform(he) - p_circle);
	}
	// The axis through one corner of each of two rectangles, each corner on
	// the side of the other's centre: from the other's corner toward ours.
	QV_FORCE_INLINE Vector2 get_corner_pair_axis(const Transform2D &p_xform, const Transform2D &p_xform_inv, const RectangleShape2DSW *p_B, const Transform2D &p_B_xform, const Transform2D &p_B_xform_inv) const {
		const Vector2 a = p_xform.get_origin();
		const Vector2 b = p_B_xform.get_origin();
		const Vector2 local_v = p_xform_inv.xform(b);
		const Vector2 he(
				(local_v.x < 0) ? -half_extents.x : half_extents.x,
				(local_v.y < 0) ? -half_extents.y : half_extents.y);
		const Vector2 other_local = p_B_xform_inv.xform(a);
		const Vector2 other_he(
				(other_local.x < 0) ? -p_B->half_extents.x : p_B->half_extents.x,
				(other_local.y < 0) ? -p_B->half_extents.y : p_B->half_extents.y);
		return SatMath::normalized(p_xform.xform(he) - p_B_xform.xform(other_he));
	}
	QV_DEFAULT_PROJECT_RANGE_CAST
};

class CapsuleShape2DSW : public Shape2DSW {
	real_t radius = 0;
	real_t height = 0; // between the cap centres

public:
	real_t get_radius() const { return radius; }
	real_t get_height() const { return height; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CAPSULE; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		const Vector2 n = SatMath::normalized(p_transform.basis_xform_inv(p_normal));
		const real_t h = (n.y > 0) ? height * 0.5f : -height * 0.5f;
		// The product in single precision, only the sum in double.
		const Vector2 ofs(n.x * radius, real_t(double(n.y * radius) + h));
		r_max = SatMath::dot(p_normal, p_transform.xform(ofs));
		r_min = SatMath::dot(p_normal, p_transform.xform(-ofs));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	QV_DEFAULT_PROJECT_RANGE_CAST
};

class ConvexPolygonShape2DSW : public Shape2DSW {
	struct Point {
		Vector2 pos;
		Vector2 normal; // of the edge from this point to the next
	};

	Point *points = nullptr; // owned, point_count entries
	int point_count = 0;

	void _release_points();

public:
	int get_point_count() const { return point_count; }
	const Vector2 &get_point(int p_idx) const { return points[p_idx].pos; }
	const Vector2 &get_segment_normal(int p_idx) const { return points[p_idx].normal; }
	QV_FORCE_INLINE Vector2 get_transformed_edge_normal(const Transform2D &p_xform, int p_idx) const {
		const Vector2 a = points[p_idx].pos;
		p_idx++;
		const Vector2 b = points[p_idx == point_count ? 0 : p_idx].pos;
		return SatMath::normalized(p_xform.xform(b) - p_xform.xform(a)).tangent();
	}

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CONVEX_POLYGON; }
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	QV_FORCE_INLINE void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		if (!points || point_count <= 0) {
			r_min = r_max = 0;
			return;
		}
		r_min = r_max = SatMath::dot(p_normal, p_transform.xform(points[0].pos));
		for (int i = 1; i < point_count; i++) {
			const real_t d = SatMath::dot(p_normal, p_transform.xform(points[i].pos));
			if (d > r_max) {
				r_max = d;
			}
			if (d < r_min) {
				r_min = d;
			}
		}
	}
	QV_DEFAULT_PROJECT_RANGE_CAST

	~ConvexPolygonShape2DSW() override;
};

class ConcaveShape2DSW : public Shape2DSW {
public:
	typedef void (*Callback)(void *p_userdata, Shape2DSW *p_convex);

	bool is_concave() const override { return true; }
	// Calls p_callback with each piece whose bounds meet p_local_aabb.
	virtual void cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const = 0;
};

// Static level geometry: any set of segments, with shared end points and a
// bounding-rectangle tree walked with a stack of bvh_depth entries.
class ConcavePolygonShape2DSW : public ConcaveShape2DSW {
	struct Segment {
		int points[2];
	};

	struct BVH {
		Rect2 aabb;
		int left; // child index; -1 in a leaf
		int right; // child index; the segment in a leaf
	};

	Vector<Vector2> points; // distinct end points, in first-seen order
	Vector<Segment> segments;
	Vector<BVH> bvh; // pre-order, root first
	int bvh_depth = 0; // levels: the walk's stack size

	struct BVHBuild {
		Rect2 aabb;
		struct {
			double x, y;
		} center; // in double: centres a float would round together stay apart
		int index;
	};
	int _generate_bvh(BVHBuild *p_items, int p_len, int p_depth, BVH *r_nodes, int &r_next);

public:
	int get_segment_count() const { return segments.size(); }
	Vector2 get_segment_a(int p_idx) const { return points[segments[p_idx].points[0]]; }
	Vector2 get_segment_b(int p_idx) const { return points[segments[p_idx].points[1]]; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CONCAVE_POLYGON; }
	// The solver bounds the other shape and culls instead of projecting this
	// one; a caller that projects it anyway (a body's continuous collision
	// test does, with its interval uninitialised) reads (0, 0) rather than
	// whatever its stack held.
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override {
		r_min = 0;
		r_max = 0;
	}
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override {
		r_min = 0;
		r_max = 0;
	}
	// The extreme end point; never an edge.
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool contains_point(const Vector2 &p_point) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	void cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const override;
};

#undef QV_DEFAULT_PROJECT_RANGE_CAST

#endif // QV_SHAPE_2D_SW_H
