#ifndef QV_SURFACE_TOOL_H
#define QV_SURFACE_TOOL_H

// SurfaceTool: builds one mesh surface vertex by vertex, the way immediate
// drawing builds a primitive: the attribute setters give the values the
// next add_vertex copies; an attribute joins the surface only when given
// before its first vertex. It also reads existing surfaces back (create_from,
// append_from), indexes and de-indexes them, generates normals and tangents,
// and commits the result to an ArrayMesh or a bare array set.

#include "core/math/plane.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "scene/resources/mesh.h"

class SurfaceTool : public Reference {
	QVCLASS(SurfaceTool, Reference);

public:
	struct Vertex {
		Vector3 vertex;
		Color color = Color(0, 0, 0, 1);
		Vector3 normal;
		Vector3 binormal; // carries the handedness of the tangent space
		Vector3 tangent;
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights; // parallel to bones

		// Exact comparison of everything but the tangent.
		bool operator==(const Vertex &p_vertex) const;
	};
	// djb2 over the vertex's bytes, the tangent included.
	struct VertexHasher {
		static uint32_t hash(const Vertex &p_vertex);
	};
	// Orders influences heaviest first; equal weights keep their given order.
	struct WeightSort {
		int index = 0;
		float weight = 0;
		int order = 0; // position in the vertex's list
		bool operator<(const WeightSort &p_right) const {
			return weight != p_right.weight ? weight > p_right.weight : order < p_right.order;
		}
	};

private:
	bool begun = false;
	bool first = false; // no vertex yet since begin: new attributes still join
	Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_LINES;
	uint32_t format = 0; // the array format bits of the slots the surface carries
	Ref<Material> material;
	List<Vertex> vertex_array;
	List<int> index_array; // empty: not indexed
	Map<int, bool> smooth_groups; // keyed by the vertex or index count when set

	Color current_color = Color(0, 0, 0, 1);
	Vector3 current_normal;
	Vector2 current_uv;
	Vector2 current_uv2;
	Vector<int> current_bones;
	Vector<float> current_weights;
	Plane current_tangent; // normal: the direction; d: the handedness sign

	void _create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, uint32_t &r_format);
	void _create_list_from_arrays(Array arr, List<Vertex> *r_vertex, List<int> *r_index, uint32_t &r_format);

	// The tangent generator's callbacks (see surface_tool_tangents.cpp).
	static int mikktGetNumFaces(const void *pContext);
	static int mikktGetNumVerticesOfFace(const void *pContext, int iFace);
	static void mikktGetPosition(const void *pContext, float fvPosOut[], int iFace, int iVert);
	static void mikktGetNormal(const void *pContext, float fvNormOut[], int iFace, int iVert);
	static void mikktGetTexCoord(const void *pContext, float fvTexcOut[], int iFace, int iVert);
	static void mikktSetTSpaceDefault(const void *pContext, const float fvTangent[], const float fvBiTangent[], float fMagS, float fMagT, bool bIsOrientationPreserving, int iFace, int iVert);

protected:
	static void _bind_methods();

public:
	void begin(Mesh::PrimitiveType p_primitive);

	void add_vertex(const Vector3 &p_vertex);
	void add_color(Color p_color);
	void add_normal(const Vector3 &p_normal);
	void add_tangent(const Plane &p_tangent);
	void add_uv(const Vector2 &p_uv);
	void add_uv2(const Vector2 &p_uv2);
	void add_bones(const Vector<int> &p_bones);
	void add_weights(const Vector<float> &p_weights);
	void add_smooth_group(bool p_smooth);
	void add_triangle_fan(const Vector<Vector3> &p_vertices, const Vector<Vector2> &p_uvs = Vector<Vector2>(), const Vector<Color> &p_colors = Vector<Color>(), const Vector<Vector2> &p_uv2s = Vector<Vector2>(), const Vector<Vector3> &p_normals = Vector<Vector3>(), const Vector<Plane> &p_tangents = Vector<Plane>());
	void add_index(int p_index);

	void index();
	void deindex();
	void generate_normals(bool p_flip = false);
	void generate_tangents();

	void set_material(const Ref<Material> &p_material) { material = p_material; }
	void clear();

	List<Vertex> &get_vertex_array() { return vertex_array; }
	const List<int> &get_index_array() const { return index_array; }
	uint32_t get_format() const { return format; }
	Mesh::PrimitiveType get_primitive() const { return primitive; }

	void create_from(const Ref<Mesh> &p_existing, int p_surface);
	void create_from_blend_shape(const Ref<Mesh> &p_existing, int p_surface, const String &p_blend_shape_name);
	void append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform);

	Array commit_to_arrays();
	Ref<ArrayMesh> commit(const Ref<ArrayMesh> &p_existing = Ref<ArrayMesh>(), uint32_t p_flags = Mesh::ARRAY_COMPRESS_DEFAULT);
};

// Values and two shared arrays: movable by memcpy.
DECLARE_RELOCATABLE(SurfaceTool::Vertex)

#endif // QV_SURFACE_TOOL_H
