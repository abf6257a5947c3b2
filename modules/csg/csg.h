#ifndef QV_CSG_H
#define QV_CSG_H

// The triangle brush of constructive solid geometry and its boolean engine.
// A brush is a plain triangle soup; merge_brushes cuts the faces of two
// brushes against each other in each face's plane, welds the pieces on a
// snap grid and keeps, drops or flips each piece by a ray parity test.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/oa_hash_map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "scene/resources/material.h"

struct CSGBrush {
	struct Face {
		Vector3 vertices[3]; // winding order decides the outside
		Vector2 uvs[3];
		AABB aabb; // box of the three corners, kept up to date
		bool smooth = false;
		bool invert = false;
		int material = -1; // index into materials, -1 for none
	};

	Vector<Face> faces;
	// No null entry, no material twice; indices by first use.
	Vector<Ref<Material>> materials;

	void _regen_face_aabbs();
	// Faces that cannot be allocated leave the brush empty (reported).
	void build_from_faces(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials, const PoolVector<bool> &p_invert_faces);
	// Faces that cannot be allocated leave the brush empty (reported).
	void copy_from(const CSGBrush &p_brush, const Transform &p_xform);
};

struct CSGBrushOperation {
	enum Operation {
		OPERATION_UNION,
		OPERATION_INTERSECTION,
		OPERATION_SUBTRACTION,
	};

	struct MeshMerge {
		struct Face {
			bool from_b = false;
			bool inside = false;
			int corners[3] = { 0, 0, 0 }; // indices into points
			Vector2 uvs[3];
			bool smooth = false;
			bool invert = false;
			int material = -1;
		};

		struct FaceBVH {
			int face = -1; // -1 for an inner node
			int left = -1;
			int right = -1;
			int next = -1; // next face entry of the same leaf chain
			Vector3 center;
			AABB aabb;
		};

		struct VertexKey {
			int32_t x = 0;
			int32_t y = 0;
			int32_t z = 0;
			bool operator==(const VertexKey &p_other) const { return x == p_other.x && y == p_other.y && z == p_other.z; }
		};

		struct VertexKeyHash {
			static uint32_t hash(const VertexKey &p_key) {
				uint32_t h = 5381;
				h = h * 33 + uint32_t(p_key.x);
				h = h * 33 + uint32_t(p_key.y);
				h = h * 33 + uint32_t(p_key.z);
				return h;
			}
		};

		Vector<Vector3> points; // each the first corner added to its snap cell
		LocalVector<bool> cut_points; // per point: it came from a piece of a cut face
		Vector<Face> faces;
		Map<Ref<Material>, int> materials; // index by first addition
		OAHashMap<VertexKey, int, VertexKeyHash> point_lookup;
		float snap = 0.001;

		VertexKey snap_key(const Vector3 &p_point) const;
		// A point of a neighbouring cell within the snap distance, or -1;
		// only where p_cut or the point found came from a cut piece.
		int _find_near_point(const Vector3 &p_point, const VertexKey &p_key, bool p_cut) const;
		// p_cut: the face is a piece of a cut face (its corners were computed).
		void add_face(const Vector3 p_points[3], const Vector2 p_uvs[3], bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b, bool p_cut = false);
		int _create_bvh(FaceBVH *r_nodes, FaceBVH **r_refs, int p_from, int p_count, int p_depth, int &r_max_depth, int &r_next_node);
		bool _bvh_inside(FaceBVH *p_nodes, int p_max_depth, int p_root, int p_face) const;
		void mark_inside();

		explicit MeshMerge(float p_snap = 0.001) :
				snap(p_snap) {}
	};

	struct Build2DFaces {
		struct Vertex2D {
			Vector2 point;
			Vector2 uv;
		};

		struct Face2D {
			int corners[3] = { 0, 0, 0 };
			Vector2 low; // box of the corners' points, made with them (_piece)
			Vector2 high;
		};

		Vector<Vertex2D> vertices; // never shrinks, so indices stay valid
		Vector<Face2D> faces;
		Plane plane;
		Transform to_2d;
		Transform to_3d;
		float snap_sq = 0;
		// Set once a cut had to stop at the piece limit (reported once per merge).
		bool overflowed = false;
		int inserted = 0; // faces of the other brush inserted so far
		int64_t piece_limit = 0; // pieces (and vertices) allowed so far

		Build2DFaces() {}
		Build2DFaces(const CSGBrush &p_brush, int p_face, float p_snap);

		void insert(const CSGBrush &p_brush, int p_face);
		void addFacesToMesh(MeshMerge &r_mesh_merge, bool p_smooth, bool p_invert, const Ref<Material> &p_material, bool p_from_b) const;

		int _get_point_idx(const Vector2 &p_point) const;
		int _add_vertex(const Vertex2D &p_vertex);
		int _find_or_add(const Vector2 &p_point, const Vector2 &p_uv);
		int _insert_point(const Vector2 &p_point);
		void _find_edge_intersections(const Vector2 p_segment[2], Vector<int> &r_indices);
		void _add_vertex_idx_sorted(Vector<int> &r_indices, int p_new_vertex_index);
		void _merge_faces(const Vector<int> &p_indices);
		Face2D _piece(int p_a, int p_b, int p_c) const;
		// Checked by every scan as it goes; sets overflowed.
		bool _too_many_pieces() {
			if (faces.size() <= piece_limit && vertices.size() <= piece_limit) {
				return false;
			}
			overflowed = true;
			return true;
		}
	};

	struct Build2DFaceCollection {
		Map<int, Build2DFaces> splits_a;
		Map<int, Build2DFaces> splits_b;
	};

	void update_faces(const CSGBrush &p_brush_a, int p_face_a, const CSGBrush &p_brush_b, int p_face_b, Build2DFaceCollection &r_collection, float p_snap);
	void merge_brushes(Operation p_operation, const CSGBrush &p_brush_a, const CSGBrush &p_brush_b, CSGBrush &r_merged_brush, float p_snap);
};

// False when a corner is NaN or infinite (a script can set such sizes).
bool csg_brush_is_finite(const CSGBrush &p_brush);
bool is_point_in_triangle(const Vector3 &p_point, const Vector3 p_corners[3], int p_shifted = 0);
bool are_segements_parallel(const Vector2 p_segment1[2], const Vector2 p_segment2[2], float p_tolerance);

#endif // QV_CSG_H
