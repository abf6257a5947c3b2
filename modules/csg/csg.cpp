#include "modules/csg/csg.h"

#include "modules/csg/csg_mend.h"

#include "core/base/error_macros.h"
#include "core/math/geometry.h"
#include "core/templates/local_vector.h"
#include "core/templates/sort_array.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Plane membership, separation and the ray tests work to this distance.
const float CSG_EPSILON = 1e-5;
// A face's cut stops splitting past this many pieces (or vertices) per face
// of the other brush it has met. Ordinary input makes at most about two:
// crossing curved solids, a box flush with a cube mesh of 61 x 61 squares a
// side. Faces that cross each other within the face make far more, and more
// the more there are, since each crossing a new segment finds is collapsed
// onto the segment's ends and cut again: fins crossing fins, 20 a side make
// 17 pieces per fin, 40 a side 82 (6600 pieces).
const int64_t CSG_PIECES_PER_FACE_MET = 64;

Vector3 csg_face_normal(const Vector3 &p_0, const Vector3 &p_1, const Vector3 &p_2) {
	return (p_0 - p_2).cross(p_0 - p_1).normalized();
}

bool csg_is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

} // namespace

bool csg_brush_is_finite(const CSGBrush &p_brush) {
	for (int i = 0; i < p_brush.faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			if (!csg_is_finite(p_brush.faces[i].vertices[k])) {
				return false;
			}
		}
	}
	return true;
}

namespace {

// Texture coordinate of a point on the edge p_s–p_e, by its distance from p_s.
Vector2 csg_edge_uv(const Vector2 &p_point, const CSGBrushOperation::Build2DFaces::Vertex2D &p_s, const CSGBrushOperation::Build2DFaces::Vertex2D &p_e) {
	const float length = p_s.point.distance_to(p_e.point);
	if (length < CSG_EPSILON) {
		return p_s.uv;
	}
	return p_s.uv + (p_e.uv - p_s.uv) * (p_point.distance_to(p_s.point) / length);
}

float csg_area2(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_b - p_a).cross(p_c - p_a);
}

// The box of a point or a segment, grown by twice the snap distance. A piece
// wholly outside it is farther than the snap distance from the point or the
// segment, so none of the cut's tests can take it: its scans pass over it
// without the tests (most of a cut's time, a face cut into many pieces).
class CSGReach {
public:
	CSGReach(const Vector2 &p_a, const Vector2 &p_b, float p_snap_sq) {
		const float margin = 2 * std::sqrt(p_snap_sq);
		low = Vector2(MIN(p_a.x, p_b.x) - margin, MIN(p_a.y, p_b.y) - margin);
		high = Vector2(MAX(p_a.x, p_b.x) + margin, MAX(p_a.y, p_b.y) + margin);
	}
	QV_FORCE_INLINE bool meets(const CSGBrushOperation::Build2DFaces::Face2D &p_piece) const {
		return p_piece.high.x >= low.x && p_piece.low.x <= high.x && p_piece.high.y >= low.y && p_piece.low.y <= high.y;
	}

	// The first piece from p_from on within reach, or the piece count.
	int next(const Vector<CSGBrushOperation::Build2DFaces::Face2D> &p_pieces, int p_from) const {
		const CSGBrushOperation::Build2DFaces::Face2D *pieces = p_pieces.ptr();
		const int count = p_pieces.size();
		while (p_from < count && !meets(pieces[p_from])) {
			p_from++;
		}
		return p_from;
	}

private:
	Vector2 low;
	Vector2 high;
};

} // namespace

/* Brush */

void CSGBrush::_regen_face_aabbs() {
	Face *w = faces.ptrw();
	for (int i = 0; i < faces.size(); i++) {
		w[i].aabb = AABB(w[i].vertices[0], Vector3());
		w[i].aabb.expand_to(w[i].vertices[1]);
		w[i].aabb.expand_to(w[i].vertices[2]);
	}
}

void CSGBrush::build_from_faces(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials, const PoolVector<bool> &p_invert_faces) {
	faces.resize(0);
	const int vc = p_vertices.size();
	ERR_FAIL_COND((vc % 3) != 0);
	const int face_count = vc / 3;
	// A refused resize leaves no room: writing the faces would go through a
	// null array.
	if (faces.resize(face_count) != OK) {
		materials.resize(0);
		ERR_FAIL_MSG("The faces of a CSG brush cannot be allocated; the brush is left empty.");
	}

	PoolVector<Vector3>::Read rv = p_vertices.read();
	PoolVector<Vector2>::Read ruv = p_uvs.read();
	PoolVector<bool>::Read rs = p_smooth.read();
	PoolVector<Ref<Material>>::Read rm = p_materials.read();
	PoolVector<bool>::Read ri = p_invert_faces.read();
	const bool has_uvs = p_uvs.size() == vc;
	const bool has_smooth = p_smooth.size() == face_count;
	const bool has_materials = p_materials.size() == face_count;
	const bool has_invert = p_invert_faces.size() == face_count;

	Map<Ref<Material>, int> material_index;
	Face *w = faces.ptrw();
	for (int i = 0; i < face_count; i++) {
		Face &f = w[i];
		for (int k = 0; k < 3; k++) {
			f.vertices[k] = rv[i * 3 + k];
			f.uvs[k] = has_uvs ? ruv[i * 3 + k] : Vector2();
		}
		f.smooth = has_smooth && rs[i];
		f.invert = has_invert && ri[i];
		f.material = -1;
		if (has_materials && rm[i].is_valid()) {
			Map<Ref<Material>, int>::Element *e = material_index.find(rm[i]);
			if (!e) {
				const int index = material_index.size();
				e = material_index.insert(rm[i], index);
			}
			f.material = e->value();
		}
	}

	materials.resize(material_index.size());
	for (Map<Ref<Material>, int>::Element *e = material_index.front(); e; e = e->next()) {
		materials.write[e->value()] = e->key();
	}
	_regen_face_aabbs();
}

void CSGBrush::copy_from(const CSGBrush &p_brush, const Transform &p_xform) {
	// The faces are moved into an array of their own, sized and checked
	// here: writing through a shared copy would stop the process when its
	// private block is refused.
	const Vector<Face> source = p_brush.faces; // p_brush may be this brush
	materials = p_brush.materials;
	faces.resize(0);
	if (faces.resize(source.size()) != OK) {
		materials.resize(0);
		ERR_FAIL_MSG("The faces of a CSG brush cannot be copied; the brush is left empty.");
	}
	const Face *r = source.ptr();
	Face *w = faces.ptrw();
	for (int i = 0; i < faces.size(); i++) {
		w[i] = r[i];
		for (int k = 0; k < 3; k++) {
			w[i].vertices[k] = p_xform.xform(w[i].vertices[k]);
		}
	}
	_regen_face_aabbs();
}

/* Mesh merge: welding */

namespace {

bool csg_key_in_range(int64_t p_key) {
	return p_key >= std::numeric_limits<int32_t>::min() && p_key <= std::numeric_limits<int32_t>::max();
}

} // namespace

CSGBrushOperation::MeshMerge::VertexKey CSGBrushOperation::MeshMerge::snap_key(const Vector3 &p_point) const {
	// Truncation toward zero; a quotient beyond 32 bits (or NaN) is pinned so
	// the conversion stays defined.
	auto component = [this](float p_c) {
		const double q = (double(p_c) + double(snap) * 0.31234) / double(snap);
		if (!(q > -2147483648.0)) {
			return q != q ? int32_t(0) : std::numeric_limits<int32_t>::min();
		}
		if (q >= 2147483647.0) {
			return std::numeric_limits<int32_t>::max();
		}
		return int32_t(q);
	};
	VertexKey key;
	key.x = component(p_point.x);
	key.y = component(p_point.y);
	key.z = component(p_point.z);
	return key;
}

int CSGBrushOperation::MeshMerge::_find_near_point(const Vector3 &p_point, const VertexKey &p_key, bool p_cut) const {
	// The pieces on either side of a cut compute the corners they share each
	// on their own, in their own face's plane, and those can come out up to
	// the snap distance apart and straddle a cell border; left apart they
	// open a hole along the cut (two 8 x 9 latitude-longitude spheres, the
	// second at (0.3, 0.1, 0.05): a triangle about 1 mm wide in their union).
	// Corners given by the operands are exact, and welded by their cell only.
	const float snap_sq = snap * snap;
	int best = -1;
	float best_distance = snap_sq;
	for (int dx = -1; dx <= 1; dx++) {
		for (int dy = -1; dy <= 1; dy++) {
			for (int dz = -1; dz <= 1; dz++) {
				if (!dx && !dy && !dz) {
					continue;
				}
				// A key pinned at the end of the range has no cell beyond it.
				const int64_t nx = int64_t(p_key.x) + dx;
				const int64_t ny = int64_t(p_key.y) + dy;
				const int64_t nz = int64_t(p_key.z) + dz;
				if (!csg_key_in_range(nx) || !csg_key_in_range(ny) || !csg_key_in_range(nz)) {
					continue;
				}
				VertexKey near_key;
				near_key.x = int32_t(nx);
				near_key.y = int32_t(ny);
				near_key.z = int32_t(nz);
				int index;
				if (point_lookup.lookup(near_key, index) && (p_cut || cut_points[index])) {
					const float distance = points[index].distance_squared_to(p_point);
					if (distance < best_distance) {
						best_distance = distance;
						best = index;
					}
				}
			}
		}
	}
	return best;
}

void CSGBrushOperation::MeshMerge::add_face(const Vector3 p_points[3], const Vector2 p_uvs[3], bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b, bool p_cut) {
	int indices[3];
	for (int i = 0; i < 3; i++) {
		const VertexKey key = snap_key(p_points[i]);
		int index;
		if (!point_lookup.lookup(key, index)) {
			index = _find_near_point(p_points[i], key, p_cut);
			if (index < 0) {
				index = points.size();
				points.push_back(p_points[i]);
				cut_points.push_back(p_cut);
				point_lookup.set(key, index);
			}
		}
		indices[i] = index;
	}
	if (indices[0] == indices[1] || indices[0] == indices[2] || indices[1] == indices[2]) {
		return;
	}

	int material_index = -1;
	if (p_material.is_valid()) {
		Map<Ref<Material>, int>::Element *e = materials.find(p_material);
		if (!e) {
			const int next = materials.size();
			e = materials.insert(p_material, next);
		}
		material_index = e->value();
	}

	Face face;
	face.from_b = p_from_b;
	face.inside = false;
	face.smooth = p_smooth;
	face.invert = p_invert;
	face.material = material_index;
	for (int k = 0; k < 3; k++) {
		face.corners[k] = indices[k];
		face.uvs[k] = p_uvs[k];
	}
	faces.push_back(face);
}

/* Mesh merge: inside test */

namespace {

struct CSGFaceBVHCompareX {
	bool operator()(const CSGBrushOperation::MeshMerge::FaceBVH *p_a, const CSGBrushOperation::MeshMerge::FaceBVH *p_b) const { return p_a->center.x < p_b->center.x; }
};
struct CSGFaceBVHCompareY {
	bool operator()(const CSGBrushOperation::MeshMerge::FaceBVH *p_a, const CSGBrushOperation::MeshMerge::FaceBVH *p_b) const { return p_a->center.y < p_b->center.y; }
};
struct CSGFaceBVHCompareZ {
	bool operator()(const CSGBrushOperation::MeshMerge::FaceBVH *p_a, const CSGBrushOperation::MeshMerge::FaceBVH *p_b) const { return p_a->center.z < p_b->center.z; }
};

// Ray from p_from along p_dir against triangle p_q; the hit parameter goes to r_t.
bool csg_ray_hits_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 p_q[3], float &r_t) {
	const Vector3 e1 = p_q[1] - p_q[0];
	const Vector3 e2 = p_q[2] - p_q[0];
	const Vector3 h = p_dir.cross(e2);
	const float det = e1.dot(h);
	if (std::fabs(det) < CSG_EPSILON) {
		return false;
	}
	const float inv = 1.0f / det;
	const Vector3 s = p_from - p_q[0];
	const float u = inv * s.dot(h);
	if (u < -CSG_EPSILON || u > 1 + CSG_EPSILON) {
		return false;
	}
	const Vector3 q = s.cross(e1);
	const float v = inv * p_dir.dot(q);
	if (v < -CSG_EPSILON || u + v > 1 + CSG_EPSILON) {
		return false;
	}
	const float t = inv * e2.dot(q);
	if (t < CSG_EPSILON) {
		return false;
	}
	r_t = t;
	return true;
}

// The slab test of AABB::intersects_ray, the same arithmetic in the same
// order, kept here so the tree walk (most of the inside test) inlines it.
inline bool csg_ray_meets_box(const AABB &p_box, const Vector3 &p_from, const Vector3 &p_dir) {
	real_t near = -1e20;
	real_t far = 1e20;
	for (int i = 0; i < 3; i++) {
		if (p_dir[i] == 0) {
			if ((p_from[i] < p_box.position[i]) || (p_from[i] > p_box.position[i] + p_box.size[i])) {
				return false;
			}
		} else {
			real_t c1 = (p_box.position[i] - p_from[i]) / p_dir[i];
			real_t c2 = (p_box.position[i] + p_box.size[i] - p_from[i]) / p_dir[i];
			if (c1 > c2) {
				SWAP(c1, c2);
			}
			if (c1 > near) {
				near = c1;
			}
			if (c2 < far) {
				far = c2;
			}
			if ((near > far) || (far < 0)) {
				return false;
			}
		}
	}
	return true;
}

// Hit distances of one ray on one operand's faces. A ray meets few faces,
// so they live on the call stack; only a ray through many spills over.
class CSGHitList {
public:
	uint32_t size() const { return count; }
	// Hits at one distance on faces of one operand count once (a shared edge).
	void record(float p_distance) {
		for (uint32_t i = 0; i < count; i++) {
			const float e = at(i);
			if (e == p_distance || std::fabs(e - p_distance) < MAX(CSG_EPSILON, CSG_EPSILON * std::fabs(e))) {
				return;
			}
		}
		if (count < INLINE) {
			inline_hits[count] = p_distance;
		} else {
			spilled.push_back(p_distance);
		}
		count++;
	}

private:
	static const uint32_t INLINE = 32;
	float inline_hits[INLINE];
	LocalVector<float> spilled; // hits past the first INLINE, in order
	uint32_t count = 0;

	float at(uint32_t p_i) const { return p_i < INLINE ? inline_hits[p_i] : spilled[p_i - INLINE]; }
};

} // namespace

namespace {

struct CSGVector3d {
	double x, y, z;
	CSGVector3d(const Vector3 &p_v) :
			x(p_v.x), y(p_v.y), z(p_v.z) {}
	CSGVector3d(double p_x, double p_y, double p_z) :
			x(p_x), y(p_y), z(p_z) {}
	CSGVector3d cross(const CSGVector3d &p_b) const { return CSGVector3d(y * p_b.z - z * p_b.y, z * p_b.x - x * p_b.z, x * p_b.y - y * p_b.x); }
	double dot(const CSGVector3d &p_b) const { return x * p_b.x + y * p_b.y + z * p_b.z; }
};

bool csg_point_in_triangle(const CSGVector3d &p_point, const CSGVector3d p_corners[3], int p_shifted) {
	const double det = p_corners[0].dot(p_corners[1].cross(p_corners[2]));
	if (std::fabs(det) < CSG_EPSILON) {
		// The plane passes near the origin: move everything off it along an axis.
		if (p_shifted >= 3) {
			return false;
		}
		const CSGVector3d shift(p_shifted == 0, p_shifted == 1, p_shifted == 2);
		auto shifted = [&shift](const CSGVector3d &p_v) { return CSGVector3d(p_v.x + shift.x, p_v.y + shift.y, p_v.z + shift.z); };
		const CSGVector3d corners[3] = { shifted(p_corners[0]), shifted(p_corners[1]), shifted(p_corners[2]) };
		return csg_point_in_triangle(shifted(p_point), corners, p_shifted + 1);
	}
	const double a = p_point.dot(p_corners[1].cross(p_corners[2])) / det;
	const double b = p_point.dot(p_corners[2].cross(p_corners[0])) / det;
	const double c = p_point.dot(p_corners[0].cross(p_corners[1])) / det;
	const double sum = a + b + c;
	if (sum != 1 && std::fabs(sum - 1) >= MAX(double(CSG_EPSILON), CSG_EPSILON * std::fabs(sum))) {
		return false;
	}
	return a >= 0 && b >= 0 && c >= 0;
}

} // namespace

// Worked in double precision: in single precision the three coordinates of
// a point of a small face away from the origin lose their sum to rounding (a
// face 6 cm wide 1.4 units out summed its own centre to 1 + 1.5e-5), so a
// face did not hold the centre of the face lying on it, and the union of two
// flush solids kept both.
bool is_point_in_triangle(const Vector3 &p_point, const Vector3 p_corners[3], int p_shifted) {
	const CSGVector3d corners[3] = { p_corners[0], p_corners[1], p_corners[2] };
	return csg_point_in_triangle(p_point, corners, p_shifted);
}

int CSGBrushOperation::MeshMerge::_create_bvh(FaceBVH *r_nodes, FaceBVH **r_refs, int p_from, int p_count, int p_depth, int &r_max_depth, int &r_next_node) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_count == 0) {
		return -1;
	}
	if (p_count <= 8) {
		for (int i = 1; i < p_count; i++) {
			r_refs[p_from + i - 1]->next = int(r_refs[p_from + i] - r_nodes);
		}
		return int(r_refs[p_from] - r_nodes);
	}

	AABB box = r_refs[p_from]->aabb;
	for (int i = 1; i < p_count; i++) {
		box.merge_with(r_refs[p_from + i]->aabb);
	}
	int axis = 0;
	if (box.size.y > box.size[axis]) {
		axis = 1;
	}
	if (box.size.z > box.size[axis]) {
		axis = 2;
	}
	const int half = p_count / 2;
	FaceBVH **refs = r_refs + p_from;
	switch (axis) {
		case 0: {
			SortArray<FaceBVH *, CSGFaceBVHCompareX> sorter;
			sorter.nth_element(0, p_count, half, refs);
		} break;
		case 1: {
			SortArray<FaceBVH *, CSGFaceBVHCompareY> sorter;
			sorter.nth_element(0, p_count, half, refs);
		} break;
		default: {
			SortArray<FaceBVH *, CSGFaceBVHCompareZ> sorter;
			sorter.nth_element(0, p_count, half, refs);
		} break;
	}

	const int left = _create_bvh(r_nodes, r_refs, p_from, half, p_depth + 1, r_max_depth, r_next_node);
	const int right = _create_bvh(r_nodes, r_refs, p_from + half, p_count - half, p_depth + 1, r_max_depth, r_next_node);

	const int index = r_next_node++;
	FaceBVH &node = r_nodes[index];
	node.face = -1;
	node.left = left;
	node.right = right;
	node.next = -1;
	node.aabb = box;
	node.center = box.position + box.size * 0.5;
	return index;
}

bool CSGBrushOperation::MeshMerge::_bvh_inside(FaceBVH *p_nodes, int p_max_depth, int p_root, int p_face) const {
	const Face &face = faces[p_face];
	const Vector3 face_points[3] = { points[face.corners[0]], points[face.corners[1]], points[face.corners[2]] };
	const Vector3 origin = (face_points[0] + face_points[1] + face_points[2]) / 3.0;
	const Vector3 direction = csg_face_normal(face_points[0], face_points[1], face_points[2]);

	enum VisitState {
		TEST_AABB,
		VISIT_LEFT,
		VISIT_RIGHT,
		VISIT_DONE,
	};
	struct StackEntry {
		int node;
		VisitState state;
	};

	CSGHitList hits_a;
	CSGHitList hits_b;
	// The tree is balanced, so its depth stays far below the fixed stack;
	// only a depth beyond it takes the heap.
	StackEntry fixed_stack[64];
	LocalVector<StackEntry> deep_stack;
	StackEntry *stack = fixed_stack;
	if (p_max_depth > 64) {
		deep_stack.resize(p_max_depth);
		stack = deep_stack.ptr();
	}
	int level = 0;
	stack[0] = { p_root, TEST_AABB };

	auto test_face = [&](int p_other) {
		const Face &other = faces[p_other];
		const Vector3 q[3] = { points[other.corners[0]], points[other.corners[1]], points[other.corners[2]] };
		const Vector3 normal = csg_face_normal(q[0], q[1], q[2]);
		CSGHitList &hits = other.from_b ? hits_b : hits_a;
		if ((normal - direction).length_squared() < 1e-10 && is_point_in_triangle(origin, q, 0)) {
			// Coincident and equally oriented: only a face of A counts it.
			if (!face.from_b) {
				hits.record(0);
			}
			return;
		}
		float t;
		if (csg_ray_hits_triangle(origin, direction, q, t)) {
			hits.record((direction * t).length());
		}
	};

	while (true) {
		StackEntry &entry = stack[level];
		const FaceBVH &node = p_nodes[entry.node];
		switch (entry.state) {
			case TEST_AABB: {
				if (node.face >= 0) {
					for (int n = entry.node; n >= 0; n = p_nodes[n].next) {
						if (p_nodes[n].face != p_face && csg_ray_meets_box(p_nodes[n].aabb, origin, direction)) {
							test_face(p_nodes[n].face);
						}
					}
					entry.state = VISIT_DONE;
				} else {
					entry.state = csg_ray_meets_box(node.aabb, origin, direction) ? VISIT_LEFT : VISIT_DONE;
				}
			} break;
			case VISIT_LEFT: {
				entry.state = VISIT_RIGHT;
				if (node.left >= 0) {
					stack[++level] = { node.left, TEST_AABB };
				}
			} break;
			case VISIT_RIGHT: {
				entry.state = VISIT_DONE;
				if (node.right >= 0) {
					stack[++level] = { node.right, TEST_AABB };
				}
			} break;
			case VISIT_DONE: {
				if (level == 0) {
					return ((hits_a.size() + hits_b.size()) % 2) == 1;
				}
				level--;
			} break;
		}
	}
}

void CSGBrushOperation::MeshMerge::mark_inside() {
	const int face_count = faces.size();
	if (face_count == 0) {
		return;
	}
	LocalVector<FaceBVH> nodes;
	nodes.resize(face_count * 3);
	LocalVector<FaceBVH *> refs;
	refs.resize(face_count);

	AABB box_a;
	AABB box_b;
	bool first_a = true;
	bool first_b = true;
	for (int i = 0; i < face_count; i++) {
		FaceBVH &node = nodes[i];
		node.face = i;
		node.left = node.right = node.next = -1;
		node.aabb = AABB(points[faces[i].corners[0]], Vector3());
		node.aabb.expand_to(points[faces[i].corners[1]]);
		node.aabb.expand_to(points[faces[i].corners[2]]);
		node.center = node.aabb.position + node.aabb.size * 0.5;
		node.aabb.position -= Vector3(snap, snap, snap);
		node.aabb.size += Vector3(snap, snap, snap) * 2.0;
		AABB &operand = faces[i].from_b ? box_b : box_a;
		bool &first = faces[i].from_b ? first_b : first_a;
		if (first) {
			operand = node.aabb;
			first = false;
		} else {
			operand.merge_with(node.aabb);
		}
		refs[i] = &nodes[i];
	}

	const Vector3 end_a = box_a.position + box_a.size;
	const Vector3 end_b = box_b.position + box_b.size;
	for (int axis = 0; axis < 3; axis++) {
		if (end_a[axis] < box_b.position[axis] || end_b[axis] < box_a.position[axis]) {
			return;
		}
	}
	const AABB common = box_a.intersection(box_b);
	if (common.size == Vector3()) {
		return;
	}

	int max_depth = 0;
	int next_node = face_count;
	const int root = _create_bvh(nodes.ptr(), refs.ptr(), 0, face_count, 1, max_depth, next_node);

	for (int i = 0; i < face_count; i++) {
		if (nodes[i].aabb.intersects_inclusive(common) && _bvh_inside(nodes.ptr(), max_depth, root, i)) {
			faces.write[i].inside = true;
		}
	}
}

/* Face splitting in the face plane */

bool are_segements_parallel(const Vector2 p_segment1[2], const Vector2 p_segment2[2], float p_tolerance) {
	const Vector2 d1 = p_segment1[1] - p_segment1[0];
	const Vector2 d2 = p_segment2[1] - p_segment2[0];
	const float l1 = d1.length_squared();
	const float l2 = d2.length_squared();
	if (l1 < p_tolerance || l2 < p_tolerance) {
		return true;
	}
	const float dot = d1.dot(d2);
	const float r = l1 > l2 ? l2 - dot * dot / l1 : l1 - dot * dot / l2;
	return r < p_tolerance;
}

CSGBrushOperation::Build2DFaces::Build2DFaces(const CSGBrush &p_brush, int p_face, float p_snap) {
	snap_sq = p_snap * p_snap;
	const CSGBrush::Face &face = p_brush.faces[p_face];
	const Vector3 &f0 = face.vertices[0];
	const Vector3 &f1 = face.vertices[1];
	const Vector3 &f2 = face.vertices[2];
	plane.normal = csg_face_normal(f0, f1, f2);
	plane.d = plane.normal.dot(f0);

	const Vector3 x = (f1 - f2).normalized();
	const Vector3 y = x.cross(plane.normal).normalized();
	to_3d.basis.set_axis(0, x);
	to_3d.basis.set_axis(1, y);
	to_3d.basis.set_axis(2, plane.normal);
	to_3d.origin = f0;
	to_2d.basis = to_3d.basis.inverse();
	to_2d.origin = -(to_2d.basis.xform(f0));

	for (int k = 0; k < 3; k++) {
		Vertex2D v;
		const Vector3 p = to_2d.xform(face.vertices[k]);
		v.point = Vector2(p.x, p.y);
		v.uv = face.uvs[k];
		vertices.push_back(v);
	}
	const Face2D first = _piece(0, 1, 2);
	faces.push_back(first);
}

CSGBrushOperation::Build2DFaces::Face2D CSGBrushOperation::Build2DFaces::_piece(int p_a, int p_b, int p_c) const {
	Face2D piece;
	piece.corners[0] = p_a;
	piece.corners[1] = p_b;
	piece.corners[2] = p_c;
	const Vector2 &a = vertices[p_a].point;
	const Vector2 &b = vertices[p_b].point;
	const Vector2 &c = vertices[p_c].point;
	piece.low = Vector2(MIN(a.x, MIN(b.x, c.x)), MIN(a.y, MIN(b.y, c.y)));
	piece.high = Vector2(MAX(a.x, MAX(b.x, c.x)), MAX(a.y, MAX(b.y, c.y)));
	return piece;
}

int CSGBrushOperation::Build2DFaces::_get_point_idx(const Vector2 &p_point) const {
	for (int i = 0; i < vertices.size(); i++) {
		if (vertices[i].point.distance_squared_to(p_point) < snap_sq) {
			return i;
		}
	}
	return -1;
}

int CSGBrushOperation::Build2DFaces::_add_vertex(const Vertex2D &p_vertex) {
	vertices.push_back(p_vertex);
	return vertices.size() - 1;
}

int CSGBrushOperation::Build2DFaces::_find_or_add(const Vector2 &p_point, const Vector2 &p_uv) {
	const int found = _get_point_idx(p_point);
	if (found >= 0) {
		return found;
	}
	Vertex2D v;
	v.point = p_point;
	v.uv = p_uv;
	return _add_vertex(v);
}

void CSGBrushOperation::Build2DFaces::_add_vertex_idx_sorted(Vector<int> &r_indices, int p_new_vertex_index) {
	if (p_new_vertex_index < 0 || r_indices.find(p_new_vertex_index) != -1) {
		return;
	}
	ERR_FAIL_COND(p_new_vertex_index >= vertices.size());
	if (r_indices.size() == 0) {
		r_indices.push_back(p_new_vertex_index);
		return;
	}
	const Vector2 &added = vertices[p_new_vertex_index].point;
	if (r_indices.size() == 1) {
		const Vector2 &first = vertices[r_indices[0]].point;
		const int axis = std::fabs(added.x - first.x) >= std::fabs(added.y - first.y) ? 0 : 1;
		if (added[axis] < first[axis]) {
			r_indices.insert(0, p_new_vertex_index);
		} else {
			r_indices.push_back(p_new_vertex_index);
		}
		return;
	}
	const Vector2 &first = vertices[r_indices[0]].point;
	const Vector2 &last = vertices[r_indices[r_indices.size() - 1]].point;
	const int axis = std::fabs(last.x - first.x) < std::fabs(last.y - first.y) ? 1 : 0;
	for (int i = 0; i < r_indices.size(); i++) {
		if (vertices[r_indices[i]].point[axis] > added[axis]) {
			r_indices.insert(i, p_new_vertex_index);
			return;
		}
	}
	r_indices.push_back(p_new_vertex_index);
}

void CSGBrushOperation::Build2DFaces::_merge_faces(const Vector<int> &p_indices) {
	const int n = p_indices.size() - 1;
	if (n < 2) {
		return;
	}
	const int half = n / 2;
	for (int s = 1; s < n; s++) {
		const int merged = s <= half ? p_indices[s] : p_indices[half + n - s];
		const int outer = s <= half ? p_indices[0] : p_indices[n];

		// Triangles around the collapsing vertex, and where it sits in each.
		LocalVector<int> around;
		LocalVector<int> around_corner;
		for (int j = 0; j < faces.size(); j++) {
			for (int c = 0; c < 3; c++) {
				if (faces[j].corners[c] == merged) {
					around.push_back(j);
					around_corner.push_back(c);
					break;
				}
			}
		}

		// Fanned out from the outer end, a triangle whose far edge faces away
		// from that end turns over; a finely divided face lying on this one
		// leaves such triangles round the vertex. The turned piece and the
		// pieces it lies on cover that part of the face twice, the inside test
		// passes them all, and a union with a solid flush beside this one
		// keeps faces inside it, on the plane they share. A vertex whose
		// collapse would turn a triangle over stays where it is: its
		// triangles already follow the cut.
		// The far corners of triangle t round the vertex, and whether its
		// edges to the outer end lie on one line; false for one holding that end.
		const auto far_corners = [&](uint32_t t, int &r_q1, int &r_q2, bool &r_parallel) {
			const Face2D &f = faces[around[t]];
			r_q1 = f.corners[(around_corner[t] + 1) % 3];
			r_q2 = f.corners[(around_corner[t] + 2) % 3];
			if (r_q1 == outer || r_q2 == outer) {
				return false;
			}
			const Vector2 seg1[2] = { vertices[r_q1].point, vertices[outer].point };
			const Vector2 seg2[2] = { vertices[r_q2].point, vertices[outer].point };
			r_parallel = are_segements_parallel(seg1, seg2, snap_sq);
			return true;
		};
		bool turns = false;
		for (uint32_t t = 0; t < around.size() && !turns; t++) {
			int q1, q2;
			bool parallel;
			if (far_corners(t, q1, q2, parallel)) {
				turns = !parallel && csg_area2(vertices[outer].point, vertices[q1].point, vertices[q2].point) < 0;
			}
		}
		if (turns) {
			continue;
		}

		LocalVector<int> recorded;
		for (uint32_t t = 0; t < around.size(); t++) {
			int q1, q2;
			bool parallel;
			if (!far_corners(t, q1, q2, parallel)) {
				continue;
			}
			if (!parallel) {
				const Face2D replacement = _piece(outer, q1, q2);
				faces.push_back(replacement);
			} else {
				if (recorded.find(q1) < 0) {
					recorded.push_back(q1);
				}
				if (recorded.find(q2) < 0) {
					recorded.push_back(q2);
				}
			}
		}
		for (int t = int(around.size()) - 1; t >= 0; t--) {
			faces.remove(around[t]);
		}

		if (recorded.size() == 0) {
			continue;
		}
		// A dropped sliver leaves its far corners hanging on neighbours'
		// edges: split those edges there. One point acts on a triangle, and
		// testing goes on past the two new ones. Testing them again lets the
		// points split each other's new triangles over and over: the pieces
		// then overlap, covering the face many times, until the piece limit
		// stops the cut.
		int j = 0;
		while (j < faces.size() && !_too_many_pieces()) {
			bool removed = false;
			bool split = false;
			for (uint32_t r = 0; r < recorded.size() && !removed && !split; r++) {
				const int v = recorded[r];
				const Vector2 &pv = vertices[v].point;
				const Face2D f = faces[j];
				bool near_corner = false;
				for (int c = 0; c < 3; c++) {
					if (vertices[f.corners[c]].point.distance_squared_to(pv) < snap_sq) {
						near_corner = true;
					}
				}
				if (near_corner) {
					continue;
				}
				for (int k = 0; k < 3; k++) {
					const int s_idx = f.corners[k];
					const int e_idx = f.corners[(k + 1) % 3];
					const int o_idx = f.corners[(k + 2) % 3];
					const Vector2 edge[2] = { vertices[s_idx].point, vertices[e_idx].point };
					if (pv.distance_squared_to(Geometry::get_closest_point_to_segment_2d(pv, edge)) >= snap_sq) {
						continue;
					}
					if (v == o_idx) {
						faces.remove(j);
						removed = true;
					} else {
						const Face2D a = _piece(v, e_idx, o_idx);
						const Face2D b = _piece(o_idx, s_idx, v);
						faces.write[j] = a;
						faces.insert(j + 1, b);
						split = true;
					}
					break;
				}
			}
			if (split) {
				j += 2;
			} else if (!removed) {
				j++;
			}
		}
	}
}

void CSGBrushOperation::Build2DFaces::_find_edge_intersections(const Vector2 p_segment[2], Vector<int> &r_indices) {
	const float segment_length_sq = p_segment[0].distance_squared_to(p_segment[1]);
	const CSGReach reach(p_segment[0], p_segment[1], snap_sq);
	int j = 0;
	while (j < faces.size() && !_too_many_pieces()) {
		j = reach.next(faces, j);
		if (j == faces.size()) {
			break;
		}
		bool cut = false;
		const Face2D f = faces[j];
		for (int k = 0; k < 3 && !cut; k++) {
			const int e0_idx = f.corners[k];
			const int e1_idx = f.corners[(k + 1) % 3];
			const int o_idx = f.corners[(k + 2) % 3];
			const Vector2 edge[2] = { vertices[e0_idx].point, vertices[e1_idx].point };

			Vector2 x;
			const Vector2 c0 = Geometry::get_closest_point_to_segment_2d(p_segment[0], edge);
			const Vector2 c1 = Geometry::get_closest_point_to_segment_2d(p_segment[1], edge);
			if (c0.distance_squared_to(p_segment[0]) < snap_sq) {
				x = c0;
			} else if (c1.distance_squared_to(p_segment[1]) < snap_sq) {
				x = c1;
			} else if (!Geometry::segment_intersects_segment_2d(p_segment[0], p_segment[1], edge[0], edge[1], &x)) {
				continue;
			}

			if (x.distance_squared_to(edge[0]) < snap_sq || x.distance_squared_to(edge[1]) < snap_sq) {
				continue;
			}
			if (segment_length_sq < snap_sq || edge[0].distance_squared_to(edge[1]) < snap_sq) {
				continue;
			}
			if (are_segements_parallel(p_segment, edge, snap_sq)) {
				continue;
			}

			const int idx = _find_or_add(x, csg_edge_uv(x, vertices[e0_idx], vertices[e1_idx]));
			_add_vertex_idx_sorted(r_indices, idx);
			if (o_idx == idx) {
				faces.remove(j);
			} else {
				const Vector2 &po = vertices[o_idx].point;
				if (po.distance_squared_to(Geometry::get_closest_point_to_segment_2d(po, p_segment)) < snap_sq) {
					_add_vertex_idx_sorted(r_indices, o_idx);
				}
				const Face2D a = _piece(idx, e1_idx, o_idx);
				const Face2D b = _piece(o_idx, e0_idx, idx);
				faces.write[j] = a;
				faces.insert(j + 1, b);
			}
			cut = true;
		}
		if (!cut) {
			j++;
		}
	}
}

int CSGBrushOperation::Build2DFaces::_insert_point(const Vector2 &p_point) {
	int idx = -1;
	// Pieces whose edge the point lies beside, outside them: S, E, O and
	// the point's vertex.
	struct Beside {
		int corners[3];
		int point;
	};
	LocalVector<Beside> beside;
	const CSGReach reach(p_point, p_point, snap_sq);
	int j = 0;
	while (j < faces.size() && !_too_many_pieces()) {
		j = reach.next(faces, j);
		if (j == faces.size()) {
			break;
		}
		const Face2D f = faces[j];
		const int a = f.corners[0];
		const int b = f.corners[1];
		const int c = f.corners[2];
		const Vector2 pa = vertices[a].point;
		const Vector2 pb = vertices[b].point;
		const Vector2 pc = vertices[c].point;
		if (csg_area2(pa, pb, pc) < snap_sq) {
			j++;
			continue;
		}
		if (p_point.distance_squared_to(pa) < snap_sq) {
			idx = a;
			break;
		}
		if (p_point.distance_squared_to(pb) < snap_sq) {
			idx = b;
			break;
		}
		if (p_point.distance_squared_to(pc) < snap_sq) {
			idx = c;
			break;
		}

		// On an edge: split the triangle there, and keep scanning, since the
		// edge may be shared with a later triangle.
		bool on_edge = false;
		for (int k = 0; k < 3; k++) {
			const int s_idx = f.corners[k];
			const int e_idx = f.corners[(k + 1) % 3];
			const int o_idx = f.corners[(k + 2) % 3];
			const Vector2 edge[2] = { vertices[s_idx].point, vertices[e_idx].point };
			if (p_point.distance_squared_to(Geometry::get_closest_point_to_segment_2d(p_point, edge)) >= snap_sq) {
				continue;
			}
			on_edge = true;
			idx = _find_or_add(p_point, csg_edge_uv(p_point, vertices[s_idx], vertices[e_idx]));
			const Vector2 np = vertices[idx].point;
			const Vector2 ns[2] = { np, vertices[s_idx].point };
			const Vector2 no[2] = { np, vertices[o_idx].point };
			const Vector2 ne[2] = { np, vertices[e_idx].point };
			if (o_idx == idx) {
				faces.remove(j);
			} else if (are_segements_parallel(ns, no, snap_sq) && are_segements_parallel(ne, no, snap_sq)) {
				j++;
			} else if ((vertices[e_idx].point - vertices[s_idx].point).cross(np - vertices[s_idx].point) < 0) {
				beside.push_back({ { s_idx, e_idx, o_idx }, idx });
				j++;
			} else {
				const Face2D first = _piece(idx, e_idx, o_idx);
				const Face2D second = _piece(o_idx, s_idx, idx);
				faces.write[j] = first;
				faces.insert(j + 1, second);
				j += 2;
			}
			break;
		}
		if (on_edge) {
			continue;
		}

		const float d0 = (pa - p_point).cross(pb - p_point);
		const float d1 = (pb - p_point).cross(pc - p_point);
		const float d2 = (pc - p_point).cross(pa - p_point);
		if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) {
			Vector2 uv;
			const Vector2 &uva = vertices[a].uv;
			const Vector2 &uvb = vertices[b].uv;
			const Vector2 &uvc = vertices[c].uv;
			if (p_point.distance_squared_to(pa) < 1e-10) {
				uv = uva;
			} else if (p_point.distance_squared_to(pb) < 1e-10) {
				uv = uvb;
			} else if (p_point.distance_squared_to(pc) < 1e-10) {
				uv = uvc;
			} else {
				const Vector2 e0 = pb - pa;
				const Vector2 e1 = pc - pa;
				const Vector2 e2 = p_point - pa;
				const float d00 = e0.dot(e0);
				const float d01 = e0.dot(e1);
				const float d11 = e1.dot(e1);
				const float d20 = e2.dot(e0);
				const float d21 = e2.dot(e1);
				const float denominator = d00 * d11 - d01 * d01;
				if (denominator == 0) {
					uv = uva;
				} else {
					const float v = (d11 * d20 - d01 * d21) / denominator;
					const float w = (d00 * d21 - d01 * d20) / denominator;
					const float u = 1.0f - v - w;
					uv = uva * u + uvb * v + uvc * w;
				}
			}
			idx = _find_or_add(p_point, uv);
			const Vector2 np = vertices[idx].point;
			const int fan[3][2] = { { a, b }, { b, c }, { c, a } };
			for (int t = 0; t < 3; t++) {
				if (csg_area2(vertices[fan[t][0]].point, vertices[fan[t][1]].point, np) >= snap_sq) {
					const Face2D piece = _piece(fan[t][0], fan[t][1], idx);
					faces.push_back(piece);
				}
			}
			faces.remove(j);
			break;
		}
		j++;
	}
	// A point outside a piece, beside its edge, lies in the piece across that
	// edge. Both split on the edge keep it matched; but the piece across may
	// have taken the point on another of its edges, near a thin piece's tip,
	// and kept this edge whole: splitting this piece then covers the sliver
	// between the edge and the point twice. So it is split only when no piece
	// kept the edge.
	for (uint32_t b = 0; b < beside.size(); b++) {
		const int s_idx = beside[b].corners[0];
		const int e_idx = beside[b].corners[1];
		const int o_idx = beside[b].corners[2];
		int at = -1;
		bool kept = false;
		for (int i = 0; i < faces.size(); i++) {
			const int *c = faces[i].corners;
			for (int k = 0; k < 3; k++) {
				if (c[k] == s_idx && c[(k + 1) % 3] == e_idx && c[(k + 2) % 3] == o_idx) {
					at = i;
				}
				kept = kept || (c[k] == e_idx && c[(k + 1) % 3] == s_idx);
			}
		}
		if (at < 0 || kept) {
			continue;
		}
		const Face2D first = _piece(beside[b].point, e_idx, o_idx);
		const Face2D second = _piece(o_idx, s_idx, beside[b].point);
		faces.write[at] = first;
		faces.insert(at + 1, second);
	}
	return idx;
}

void CSGBrushOperation::Build2DFaces::insert(const CSGBrush &p_brush, int p_face) {
	piece_limit = CSG_PIECES_PER_FACE_MET * (int64_t(++inserted) + 1);
	const CSGBrush::Face &face = p_brush.faces[p_face];
	Vector2 points[3];
	int point_count = 0;
	for (int i = 0; i < 3; i++) {
		const Vector3 &p = face.vertices[i];
		const float distance = plane.distance_to(p);
		if (std::fabs(distance) <= CSG_EPSILON) {
			const Vector3 in_plane = to_2d.xform(p - plane.normal * distance);
			points[point_count++] = Vector2(in_plane.x, in_plane.y);
			continue;
		}
		const Vector3 &q = face.vertices[(i + 1) % 3];
		if (std::fabs(plane.distance_to(q)) <= CSG_EPSILON) {
			continue; // taken on its own turn
		}
		if ((plane.normal.dot(p) > plane.d) == (plane.normal.dot(q) > plane.d)) {
			continue;
		}
		Vector3 crossing;
		if (plane.intersects_segment(p, q, &crossing)) {
			const Vector3 in_plane = to_2d.xform(crossing);
			points[point_count++] = Vector2(in_plane.x, in_plane.y);
		}
	}

	int indices[3] = { -1, -1, -1 };
	for (int i = 0; i < point_count; i++) {
		indices[i] = _insert_point(points[i]);
	}

	auto cut_segment = [&](int p_from, int p_to) {
		const Vector2 segment[2] = { points[p_from], points[p_to] };
		Vector<int> segment_indices;
		_find_edge_intersections(segment, segment_indices);
		_add_vertex_idx_sorted(segment_indices, indices[p_from]);
		_add_vertex_idx_sorted(segment_indices, indices[p_to]);
		_merge_faces(segment_indices);
	};
	if (point_count == 2) {
		cut_segment(0, 1);
	} else if (point_count == 3) {
		cut_segment(0, 1);
		cut_segment(1, 2);
		cut_segment(2, 0);
	}
}

void CSGBrushOperation::Build2DFaces::addFacesToMesh(MeshMerge &r_mesh_merge, bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b) const {
	for (int i = 0; i < faces.size(); i++) {
		Vector3 points[3];
		Vector2 uvs[3];
		for (int k = 0; k < 3; k++) {
			const Vertex2D &v = vertices[faces[i].corners[k]];
			points[k] = to_3d.xform(Vector3(v.point.x, v.point.y, 0));
			uvs[k] = v.uv;
		}
		r_mesh_merge.add_face(points, uvs, p_smooth, p_invert, p_material, p_from_b, true);
	}
}

/* Boolean merge */

void CSGBrushOperation::update_faces(const CSGBrush &p_brush_a, int p_face_a, const CSGBrush &p_brush_b, int p_face_b, Build2DFaceCollection &r_collection, float p_snap) {
	const Vector3 *va = p_brush_a.faces[p_face_a].vertices;
	const Vector3 *vb = p_brush_b.faces[p_face_b].vertices;
	const float snap_sq = p_snap * p_snap;

	auto degenerate = [snap_sq](const Vector3 *p_v) {
		return p_v[0].distance_squared_to(p_v[1]) < snap_sq || p_v[1].distance_squared_to(p_v[2]) < snap_sq || p_v[2].distance_squared_to(p_v[0]) < snap_sq;
	};
	const bool degenerate_a = degenerate(va);
	const bool degenerate_b = degenerate(vb);
	if (degenerate_a) {
		r_collection.splits_a[p_face_a] = Build2DFaces();
	}
	if (degenerate_b) {
		r_collection.splits_b[p_face_b] = Build2DFaces();
	}
	if (degenerate_a || degenerate_b) {
		return;
	}

	// All corners of one face strictly on one side of the other's plane: apart.
	auto one_side = [](const Plane &p_plane, const Vector3 *p_v) {
		int over = 0;
		int under = 0;
		for (int i = 0; i < 3; i++) {
			const float distance = p_plane.normal.dot(p_v[i]) - p_plane.d;
			if (std::fabs(distance) <= CSG_EPSILON) {
				continue;
			}
			if (p_plane.normal.dot(p_v[i]) > p_plane.d) {
				over++;
			} else {
				under++;
			}
		}
		return over == 3 || under == 3;
	};

	Plane plane_a(csg_face_normal(va[0], va[1], va[2]), 0);
	plane_a.d = plane_a.normal.dot(va[0]);
	ERR_FAIL_COND(plane_a.normal == Vector3());
	if (one_side(plane_a, vb)) {
		return;
	}
	Plane plane_b(csg_face_normal(vb[0], vb[1], vb[2]), 0);
	plane_b.d = plane_b.normal.dot(vb[0]);
	ERR_FAIL_COND(plane_b.normal == Vector3());
	if (one_side(plane_b, va)) {
		return;
	}

	// Separating axes across the edge pairs.
	Vector3 edges_a[3] = { (va[0] - va[1]).normalized(), (va[1] - va[2]).normalized(), (va[2] - va[0]).normalized() };
	Vector3 edges_b[3] = { (vb[0] - vb[1]).normalized(), (vb[1] - vb[2]).normalized(), (vb[2] - vb[0]).normalized() };
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			Vector3 axis = edges_a[i].cross(edges_b[j]);
			if (axis == Vector3()) {
				continue;
			}
			axis.normalize();
			float min_a = 1e20, max_a = -1e20, min_b = 1e20, max_b = -1e20;
			for (int k = 0; k < 3; k++) {
				const float da = axis.dot(va[k]);
				const float db = axis.dot(vb[k]);
				min_a = MIN(min_a, da);
				max_a = MAX(max_a, da);
				min_b = MIN(min_b, db);
				max_b = MAX(max_b, db);
			}
			const float half = (max_a - min_a) * 0.5f;
			const float middle = (min_a + max_a) * 0.5f;
			if (min_b - half - middle > CSG_EPSILON || max_b + half - middle < -CSG_EPSILON) {
				return;
			}
		}
	}

	if (!r_collection.splits_a.has(p_face_a)) {
		r_collection.splits_a[p_face_a] = Build2DFaces(p_brush_a, p_face_a, p_snap);
	}
	r_collection.splits_a[p_face_a].insert(p_brush_b, p_face_b);
	if (!r_collection.splits_b.has(p_face_b)) {
		r_collection.splits_b[p_face_b] = Build2DFaces(p_brush_b, p_face_b, p_snap);
	}
	r_collection.splits_b[p_face_b].insert(p_brush_a, p_face_a);
}

namespace {

bool csg_boxes_apart(const AABB &p_a, const AABB &p_b) {
	for (int axis = 0; axis < 3; axis++) {
		if (p_a.position[axis] > p_b.position[axis] + p_b.size[axis] || p_b.position[axis] > p_a.position[axis] + p_a.size[axis]) {
			return true;
		}
	}
	return false;
}

// The faces of one brush by the cells of a uniform grid their boxes cover,
// cells about the size of a face. A box can only meet boxes of the cells it
// covers itself, and two boxes that touch share the cell of the touching
// plane, since both map the same coordinate to the same cell.
class CSGFaceGrid {
public:
	explicit CSGFaceGrid(const CSGBrush &p_brush) {
		const int count = p_brush.faces.size();
		if (count == 0) {
			return;
		}
		bounds = p_brush.faces[0].aabb;
		Vector3 mean;
		for (int j = 0; j < count; j++) {
			bounds.merge_with(p_brush.faces[j].aabb);
			mean += p_brush.faces[j].aabb.size / float(count);
		}
		int cells = 1;
		for (int a = 0; a < 3; a++) {
			const double extent = double(bounds.size[a]);
			cell[a] = MAX(double(mean[a]), extent / MAX_CELLS_PER_AXIS);
			// Finite corners far apart give a box of infinite size: one cell.
			const double span = extent / cell[a];
			dims[a] = span > 0 && std::isfinite(span) ? int(CLAMP(std::ceil(span), 1.0, double(MAX_CELLS_PER_AXIS))) : 1;
			if (!(cell[a] > 0) || !std::isfinite(cell[a])) {
				cell[a] = 1;
			}
			cells *= dims[a];
		}
		// Counted, then filled: one array of face indices, cell by cell.
		starts.resize(cells + 1);
		for (int c = 0; c <= cells; c++) {
			starts[c] = 0;
		}
		for (int j = 0; j < count; j++) {
			each_cell(p_brush.faces[j].aabb, [&](int p_cell) { starts[p_cell + 1]++; });
		}
		for (int c = 0; c < cells; c++) {
			starts[c + 1] += starts[c];
		}
		faces.resize(starts[cells]);
		LocalVector<int> fill;
		fill.resize(cells);
		for (int c = 0; c < cells; c++) {
			fill[c] = starts[c];
		}
		for (int j = 0; j < count; j++) {
			each_cell(p_brush.faces[j].aabb, [&](int p_cell) { faces[fill[p_cell]++] = j; });
		}
	}

	// Calls p_visit for each face of the cells p_box covers; a face can come
	// more than once.
	template <typename F>
	void query(const AABB &p_box, F p_visit) const {
		if (faces.size() == 0 || csg_boxes_apart(p_box, bounds)) {
			return;
		}
		each_cell(p_box, [&](int p_cell) {
			for (int k = starts[p_cell]; k < starts[p_cell + 1]; k++) {
				p_visit(faces[k]);
			}
		});
	}

private:
	static const int MAX_CELLS_PER_AXIS = 32;
	AABB bounds;
	double cell[3] = { 1, 1, 1 };
	int dims[3] = { 1, 1, 1 };
	LocalVector<int> starts; // cell c holds faces[starts[c]] up to faces[starts[c + 1]]
	LocalVector<int> faces;

	int cell_of(float p_value, int p_axis) const {
		const double q = std::floor((double(p_value) - double(bounds.position[p_axis])) / cell[p_axis]);
		return q == q ? int(CLAMP(q, 0.0, double(dims[p_axis] - 1))) : 0;
	}

	template <typename F>
	void each_cell(const AABB &p_box, F p_visit) const {
		int from[3];
		int to[3];
		for (int a = 0; a < 3; a++) {
			from[a] = cell_of(p_box.position[a], a);
			to[a] = cell_of(p_box.position[a] + p_box.size[a], a);
		}
		for (int x = from[0]; x <= to[0]; x++) {
			for (int y = from[1]; y <= to[1]; y++) {
				for (int z = from[2]; z <= to[2]; z++) {
					p_visit((x * dims[1] + y) * dims[2] + z);
				}
			}
		}
	}
};

void csg_add_operand(CSGBrushOperation::MeshMerge &r_merge, const CSGBrush &p_brush, Map<int, CSGBrushOperation::Build2DFaces> &p_splits, bool p_from_b) {
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const CSGBrush::Face &face = p_brush.faces[i];
		Ref<Material> material;
		if (face.material >= 0 && face.material < p_brush.materials.size()) {
			material = p_brush.materials[face.material];
		}
		Map<int, CSGBrushOperation::Build2DFaces>::Element *split = p_splits.find(i);
		if (split) {
			split->value().addFacesToMesh(r_merge, face.smooth, face.invert, material, p_from_b);
		} else {
			r_merge.add_face(face.vertices, face.uvs, face.smooth, face.invert, material, p_from_b);
		}
	}
}

bool csg_keeps(CSGBrushOperation::Operation p_operation, const CSGBrushOperation::MeshMerge::Face &p_face, bool &r_flip) {
	r_flip = false;
	switch (p_operation) {
		case CSGBrushOperation::OPERATION_INTERSECTION:
			return p_face.inside;
		case CSGBrushOperation::OPERATION_SUBTRACTION:
			if (p_face.from_b) {
				r_flip = true;
				return p_face.inside;
			}
			return !p_face.inside;
		default:
			return !p_face.inside;
	}
}

} // namespace

void CSGBrushOperation::merge_brushes(Operation p_operation, const CSGBrush &p_brush_a, const CSGBrush &p_brush_b, CSGBrush &r_merged_brush, float p_snap) {
	// The weld divides by the snap distance: one it cannot divide by (0, a
	// negative one, NaN or infinity) is taken as the smallest the nodes offer.
	const float snap = p_snap > 0 && std::isfinite(p_snap) ? p_snap : 0.0001f;

	// A NaN or infinite corner (a script's size or transform) cannot be cut,
	// welded or ray-tested: merged as it is, it comes out in the result (NaN
	// corners in the mesh and the collision faces) and the faces around it
	// are cut and classified wrongly, leaving a result with holes even where
	// only one corner of one face was bad. Such an operand takes part as an
	// empty one.
	static const CSGBrush empty_brush;
	const bool finite_a = csg_brush_is_finite(p_brush_a);
	const bool finite_b = csg_brush_is_finite(p_brush_b);
	if (!finite_a || !finite_b) {
		ERR_PRINT("CSG operand with a non-finite vertex left out of the merge.");
	}
	const CSGBrush &brush_a = finite_a ? p_brush_a : empty_brush;
	const CSGBrush &brush_b = finite_b ? p_brush_b : empty_brush;

	// Each face of A meets only the faces of B that share a grid cell with
	// it, taken in ascending order, so the cuts come out as a test of every
	// pair would make them.
	const CSGFaceGrid grid(brush_b);
	Build2DFaceCollection collection;
	LocalVector<int> partners;
	LocalVector<int> seen; // per face of B: the last face of A that met it
	seen.resize(brush_b.faces.size());
	for (uint32_t j = 0; j < seen.size(); j++) {
		seen[j] = -1;
	}
	for (int i = 0; i < brush_a.faces.size(); i++) {
		const AABB &box = brush_a.faces[i].aabb;
		partners.clear();
		grid.query(box, [&](int p_j) {
			if (seen[p_j] != i) {
				seen[p_j] = i;
				if (!csg_boxes_apart(box, brush_b.faces[p_j].aabb)) {
					partners.push_back(p_j);
				}
			}
		});
		std::sort(partners.ptr(), partners.ptr() + partners.size());
		for (uint32_t k = 0; k < partners.size(); k++) {
			update_faces(brush_a, i, brush_b, partners[k], collection, snap);
		}
	}

	bool overflowed = false;
	for (Map<int, Build2DFaces>::Element *e = collection.splits_a.front(); e; e = e->next()) {
		overflowed = overflowed || e->value().overflowed;
	}
	for (Map<int, Build2DFaces>::Element *e = collection.splits_b.front(); e; e = e->next()) {
		overflowed = overflowed || e->value().overflowed;
	}
	if (overflowed) {
		ERR_PRINT("CSG face cut stopped at its piece limit; the result may have gaps.");
	}

	MeshMerge mesh_merge(snap);
	csg_add_operand(mesh_merge, brush_a, collection.splits_a, false);
	csg_add_operand(mesh_merge, brush_b, collection.splits_b, true);
	mesh_merge.mark_inside();

	LocalVector<MeshMerge::Face> kept;
	LocalVector<MeshMerge::Face> left_out; // each as it would be kept
	for (int i = 0; i < mesh_merge.faces.size(); i++) {
		MeshMerge::Face face = mesh_merge.faces[i];
		bool flip;
		const bool keep = csg_keeps(p_operation, face, flip);
		if (!keep) {
			face.inside = !face.inside;
			csg_keeps(p_operation, face, flip);
			face.inside = !face.inside;
		}
		if (flip) {
			std::swap(face.corners[1], face.corners[2]);
			std::swap(face.uvs[1], face.uvs[2]);
		}
		(keep ? kept : left_out).push_back(face);
	}
	if (!csg_faces_closed(kept) && csg_operand_closed(brush_a, snap) && csg_operand_closed(brush_b, snap)) {
		csg_mend_cut(mesh_merge.points, snap, kept, left_out);
	}

	r_merged_brush.faces.resize(0);
	r_merged_brush.faces.resize(int(kept.size()));
	CSGBrush::Face *out = r_merged_brush.faces.ptrw();
	for (uint32_t i = 0; i < kept.size(); i++) {
		const MeshMerge::Face &face = kept[i];
		CSGBrush::Face &f = out[i];
		for (int k = 0; k < 3; k++) {
			f.vertices[k] = mesh_merge.points[face.corners[k]];
			f.uvs[k] = face.uvs[k];
		}
		f.smooth = face.smooth;
		f.invert = face.invert;
		f.material = face.material;
	}
	r_merged_brush._regen_face_aabbs();

	r_merged_brush.materials.resize(mesh_merge.materials.size());
	for (Map<Ref<Material>, int>::Element *e = mesh_merge.materials.front(); e; e = e->next()) {
		r_merged_brush.materials.write[e->value()] = e->key();
	}
}
