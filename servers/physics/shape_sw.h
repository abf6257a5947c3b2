#ifndef QV_SHAPE_SW_H
#define QV_SHAPE_SW_H

// The built-in 3D server's collision shapes: pure geometry in the shape's
// own frame, placed by whoever uses them. A shape knows the collision
// objects that use it (its owners, with their use counts), so that new data
// re-bounds every one of them at once. Derived data (the hull, the concave
// tree, the bounds) is computed once in set_data; queries are const and
// allocate nothing. Single-threaded, like the server.
//
// The face and motion shapes are never made by the server: a concave shape
// hands its triangles out as a face on the stack, and the motion queries
// wrap a shape in a motion shape to sweep it (that one only ever goes to the
// distance query, never to the contact routines).
//
// Data is stored as given, without a report: NaN and negative sizes too,
// and sizes of any magnitude (the broad phase's root holds a box too large
// for it to enclose, and bodies bound the moments of inertia that pass the
// float range). A box takes the size of each half extent, so its sign means
// nothing.

#include "core/math/aabb.h"
#include "core/math/geometry.h"
#include "core/math/transform.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "servers/physics_server.h"

class ShapeSW;

// A face is the support feature when its normal and the direction are this
// close; an edge when it runs this nearly across the direction. Both are
// compared in double precision.
static constexpr double FACE_SUPPORT_THRESHOLD = 0.9998;
static constexpr double EDGE_SUPPORT_THRESHOLD = 0.0002;

// Whatever uses shapes: collision objects.
class ShapeOwnerSW : public RID_Data {
	uint32_t owner_serial; // creation order: a stable order for the owner maps

	static uint32_t last_serial;

public:
	uint32_t get_owner_serial() const { return owner_serial; }
	// One of the owner's shapes changed its geometry.
	virtual void _shape_changed() = 0;
	// Drop every use of the shape.
	virtual void remove_shape(ShapeSW *p_shape) = 0;

	ShapeOwnerSW() :
			owner_serial(++last_serial) {}
	~ShapeOwnerSW() override {}
};

// Orders owners by creation, never by address, so notifications come in the
// same order in every run.
struct ShapeOwnerSWOrder {
	bool operator()(const ShapeOwnerSW *p_a, const ShapeOwnerSW *p_b) const { return p_a->get_owner_serial() < p_b->get_owner_serial(); }
};

class ShapeSW : public RID_Data {
	RID self;
	AABB aabb; // local bounds, set only by configure
	bool configured = false; // true once data was accepted
	real_t custom_bias = 0; // contact bias; 0 = the solver's own
	Map<ShapeOwnerSW *, int, ShapeOwnerSWOrder> owners; // owner -> entries holding this shape

protected:
	// Stores the bounds and tells every owner.
	void configure(const AABB &p_aabb);

public:
	// The volume (of the bounds, unless a kind knows better).
	virtual real_t get_area() const { return aabb.get_area(); }
	virtual PhysicsServer::ShapeType get_type() const = 0;
	virtual bool is_concave() const { return false; }
	// The extent of the shape placed by p_transform along the unit p_normal.
	virtual void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const = 0;
	virtual Vector3 get_support(const Vector3 &p_normal) const;
	// The feature farthest along p_normal: a vertex (1 point), an edge (2)
	// or a face (3 or more); r_supports has room for p_max points.
	virtual void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const = 0;
	virtual Vector3 get_closest_point_to(const Vector3 &p_point) const = 0;
	// On a miss both outputs are left as they were.
	virtual bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const = 0;
	virtual bool intersect_point(const Vector3 &p_point) const = 0;
	// Principal moments about the local axes for a shape of that mass.
	virtual Vector3 get_moment_of_inertia(real_t p_mass) const = 0;
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;

	AABB get_aabb() const { return aabb; }
	bool is_configured() const { return configured; }
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	void set_custom_bias(real_t p_bias) { custom_bias = p_bias; }
	real_t get_custom_bias() const { return custom_bias; }

	void add_owner(ShapeOwnerSW *p_owner);
	void remove_owner(ShapeOwnerSW *p_owner);
	bool is_owner(ShapeOwnerSW *p_owner) const { return owners.has(p_owner); }
	const Map<ShapeOwnerSW *, int, ShapeOwnerSWOrder> &get_owners() const { return owners; }

	~ShapeSW() override;
};

// Shapes made of triangles: they never meet anything as a whole, only
// through the triangles they hand out.
class ConcaveShapeSW : public ShapeSW {
public:
	typedef void (*Callback)(void *p_userdata, ShapeSW *p_convex);

	bool is_concave() const override { return true; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	// Calls p_callback once per triangle that may touch p_local_aabb (in
	// this shape's frame), with a face shape valid only during the call.
	virtual void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const = 0;
};

// The solid half-space below normal . p = d.
class PlaneShapeSW final : public ShapeSW {
	Plane plane; // as given: the normal is not normalised

public:
	const Plane &get_plane() const { return plane; }

	real_t get_area() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_PLANE; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		r_min = -1e7;
		r_max = 1e7;
	}
	Vector3 get_support(const Vector3 &p_normal) const override { return p_normal * 1e15; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return plane.distance_to(p_point) < 0; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return plane; }
};

// A probe from the origin to (0, 0, length), tested against the other
// shape's surface by the narrow phase.
class RayShapeSW final : public ShapeSW {
	real_t length = 1; // stored as given, a negative one too
	bool slips_on_slope = false; // push out along the hit normal, not the ray

public:
	real_t get_length() const { return length; }
	bool get_slips_on_slope() const { return slips_on_slope; }

	real_t get_area() const override { return 0; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_RAY; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		r_min = 0;
		r_max = 1;
	}
	Vector3 get_support(const Vector3 &p_normal) const override { return p_normal.z > 0 ? Vector3(0, 0, length) : Vector3(); }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

class SphereShapeSW final : public ShapeSW {
	real_t radius = 0; // stored as given, a negative one too

public:
	real_t get_radius() const { return radius; }

	real_t get_area() const override { return real_t(4.1887902047863905 * radius * radius * radius); }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_SPHERE; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		// The normal through the basis: a scaled placement scales the radius.
		const real_t d = p_normal.dot(p_transform.origin);
		const real_t s = p_transform.basis.xform_inv(p_normal).length();
		r_min = d - radius * s;
		r_max = d + radius * s;
	}
	Vector3 get_support(const Vector3 &p_normal) const override { return p_normal * radius; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override {
		r_supports[0] = p_normal * radius;
		r_amount = 1;
	}
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return p_point.length() < radius; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return radius; }
};

class BoxShapeSW final : public ShapeSW {
	Vector3 half_extents; // never negative

public:
	const Vector3 &get_half_extents() const { return half_extents; }

	real_t get_area() const override { return 8 * half_extents.x * half_extents.y * half_extents.z; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_BOX; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		const real_t d = p_normal.dot(p_transform.origin);
		const real_t e = half_extents.x * Math::abs(p_normal.dot(p_transform.basis.get_axis(0))) +
				half_extents.y * Math::abs(p_normal.dot(p_transform.basis.get_axis(1))) +
				half_extents.z * Math::abs(p_normal.dot(p_transform.basis.get_axis(2)));
		r_min = d - e;
		r_max = d + e;
	}
	Vector3 get_support(const Vector3 &p_normal) const override {
		return Vector3(p_normal.x < 0 ? -half_extents.x : half_extents.x,
				p_normal.y < 0 ? -half_extents.y : half_extents.y,
				p_normal.z < 0 ? -half_extents.z : half_extents.z);
	}
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return half_extents; }
};

// A segment along local Z from -height/2 to +height/2, grown by the radius.
class CapsuleShapeSW final : public ShapeSW {
	real_t height = 0; // between the cap centres; stored as given
	real_t radius = 0; // stored as given, a negative one too

public:
	real_t get_height() const { return height; }
	real_t get_radius() const { return radius; }

	real_t get_area() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CAPSULE; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		const Vector3 n = p_transform.basis.xform_inv(p_normal).normalized();
		Vector3 s = n * radius;
		s.z += n.z > 0 ? height * 0.5f : height * -0.5f;
		r_max = p_normal.dot(p_transform.xform(s));
		r_min = p_normal.dot(p_transform.xform(-s));
	}
	Vector3 get_support(const Vector3 &p_normal) const override {
		return Vector3(p_normal.x * radius, p_normal.y * radius,
				real_t(double(p_normal.z) * radius + (p_normal.z > 0 ? height : -height) * 0.5));
	}
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// The convex hull of a point cloud, built once per set_data.
class ConvexPolygonShapeSW final : public ShapeSW {
	Geometry::MeshData mesh; // the hull; only vertices that some face uses

	void _setup(const Vector<Vector3> &p_vertices);

public:
	const Geometry::MeshData &get_mesh() const { return mesh; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	// Inlined into the pair tests, which call it for every axis.
	QV_FORCE_INLINE void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		const int vertex_count = mesh.vertices.size();
		if (vertex_count == 0) {
			// No hull: a point at the placement's origin.
			r_min = r_max = p_normal.dot(p_transform.origin);
			return;
		}
		// n . (B v + o) = (B^T n) . v + n . o: the normal goes into the
		// shape's frame once, not every vertex into the world.
		const Vector3 local_normal = p_transform.basis.xform_inv(p_normal);
		const Vector3 *vrts = mesh.vertices.ptr();
		real_t lo = local_normal.dot(vrts[0]);
		real_t hi = lo;
		for (int i = 1; i < vertex_count; i++) {
			const real_t d = local_normal.dot(vrts[i]);
			if (d > hi) {
				hi = d;
			}
			if (d < lo) {
				lo = d;
			}
		}
		const real_t offset = p_normal.dot(p_transform.origin);
		r_min = lo + offset;
		r_max = hi + offset;
	}
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// One triangle of a concave shape, in that shape's frame, loaded by its
// cull for the length of one callback.
class FaceShapeSW final : public ShapeSW {
public:
	Vector3 normal; // decides which side is the front
	Vector3 vertex[3]; // corners, in the concave shape's order

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		r_min = r_max = p_normal.dot(p_transform.xform(vertex[0]));
		for (int i = 1; i < 3; i++) {
			const real_t d = p_normal.dot(p_transform.xform(vertex[i]));
			if (d > r_max) {
				r_max = d;
			}
			if (d < r_min) {
				r_min = d;
			}
		}
	}
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	FaceShapeSW();
};

// Another shape swept along a motion given in that shape's frame. Answers
// only what the distance query asks: a support point and a projection.
class MotionShapeSW final : public ShapeSW {
public:
	const ShapeSW *shape = nullptr; // the swept shape; not owned
	Vector3 motion;

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		Transform end = p_transform;
		end.origin += p_transform.basis.xform(motion);
		real_t min_a, max_a, min_b, max_b;
		shape->project_range(p_normal, p_transform, min_a, max_a);
		shape->project_range(p_normal, end, min_b, max_b);
		r_min = MIN(min_a, min_b);
		r_max = MAX(max_a, max_b);
	}
	Vector3 get_support(const Vector3 &p_normal) const override {
		const Vector3 s = shape->get_support(p_normal);
		return p_normal.dot(motion) > 0 ? s + motion : s;
	}
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return p_point; }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	MotionShapeSW();
};

// Static level geometry: triangles that share no vertices, under a
// bounding-volume tree kept as one flat array.
class ConcavePolygonShapeSW final : public ConcaveShapeSW {
public:
	struct Face {
		Vector3 normal; // unit; zero for a triangle without area
		int indices[3]; // into the vertex array: 3i, 3i + 1, 3i + 2
	};

	struct BVH {
		AABB aabb;
		int left; // child node, -1 in a leaf
		int right; // child node, -1 in a leaf
		int face_index; // the leaf's triangle, -1 in an inner node
	};

private:
	Vector<Face> faces;
	Vector<Vector3> vertices;
	Vector<BVH> bvh; // pre-order: a node, its left subtree, its right subtree

	struct _CullParams;
	struct _SegmentCullParams;
	void _cull(int p_idx, _CullParams *p_params) const;
	void _cull_segment(int p_idx, _SegmentCullParams *p_params) const;
	void _setup(const Vector<Vector3> &p_faces);
	// Empties the shape, with a report, when its arrays are refused: the
	// tree build wrote through the null arrays, and a refused copy of new
	// corners kept the old triangles.
	void _clear_refused();

public:
	int get_face_count() const { return faces.size(); }
	const Vector<BVH> &get_bvh() const { return bvh; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return Vector3(); }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override;
};

// A grid of heights in the local x-z plane, from the origin towards +x and
// +z. Only its data and its bounds take part: it hands out no triangles and
// stops no segment.
class HeightMapShapeSW final : public ConcaveShapeSW {
	Vector<real_t> heights; // width * depth, row after row
	int width = 0; // samples per row, along x
	int depth = 0; // rows, along z
	real_t cell_size = 0; // spacing on x and z

public:
	int get_width() const { return width; }
	int get_depth() const { return depth; }
	real_t get_cell_size() const { return cell_size; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_HEIGHTMAP; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return Vector3(); }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override {}
};

#endif // QV_SHAPE_SW_H
