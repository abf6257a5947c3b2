#ifndef QV_MESH_DATA_TOOL_H
#define QV_MESH_DATA_TOOL_H

// MeshDataTool: one triangle surface of an ArrayMesh as lists of vertices,
// edges and faces with their adjacency, for scripts to read, change per
// vertex and annotate; committed back as a new indexed triangle surface.
// The topology never changes: the lists are only rebuilt or emptied.

#include "core/math/plane.h"
#include "scene/resources/mesh.h"

class MeshDataTool : public Reference {
	QVCLASS(MeshDataTool, Reference);

public:
	struct Vertex {
		Vector3 vertex;
		Color color = Color(0, 0, 0, 1);
		Vector3 normal;
		Plane tangent; // x, y, z in the normal, the binormal sign in d
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights;
		Vector<int> edges; // edges ending here, in order of creation
		Vector<int> faces; // one entry per corner that uses this vertex
		Variant meta;
	};
	struct Edge {
		int vertex[2] = { 0, 0 }; // lower index first
		Vector<int> faces; // one entry per side of a face
		Variant meta;
	};
	struct Face {
		int vertex[3] = { 0, 0, 0 }; // in the winding of the index array
		int edges[3] = { 0, 0, 0 }; // edge j joins corner j and corner (j + 1) % 3
		Variant meta;
	};

private:
	int format = 0; // the source surface's whole format word, plus the bits setters add
	Vector<Vertex> vertices;
	Vector<Edge> edges;
	Vector<Face> faces;
	Ref<Material> material;

protected:
	static void _bind_methods();

public:
	void clear();
	Error create_from_surface(const Ref<ArrayMesh> &p_mesh, int p_surface);
	Error commit_to_surface(const Ref<ArrayMesh> &p_mesh);

	int get_format() const { return format; }
	int get_vertex_count() const { return vertices.size(); }
	int get_edge_count() const { return edges.size(); }
	int get_face_count() const { return faces.size(); }

	void set_vertex(int p_idx, const Vector3 &p_vertex);
	Vector3 get_vertex(int p_idx) const;
	void set_vertex_normal(int p_idx, const Vector3 &p_normal);
	Vector3 get_vertex_normal(int p_idx) const;
	void set_vertex_tangent(int p_idx, const Plane &p_tangent);
	Plane get_vertex_tangent(int p_idx) const;
	void set_vertex_uv(int p_idx, const Vector2 &p_uv);
	Vector2 get_vertex_uv(int p_idx) const;
	void set_vertex_uv2(int p_idx, const Vector2 &p_uv2);
	Vector2 get_vertex_uv2(int p_idx) const;
	void set_vertex_color(int p_idx, const Color &p_color);
	Color get_vertex_color(int p_idx) const;
	void set_vertex_bones(int p_idx, const Vector<int> &p_bones);
	Vector<int> get_vertex_bones(int p_idx) const;
	void set_vertex_weights(int p_idx, const Vector<float> &p_weights);
	Vector<float> get_vertex_weights(int p_idx) const;
	void set_vertex_meta(int p_idx, const Variant &p_meta);
	Variant get_vertex_meta(int p_idx) const;
	Vector<int> get_vertex_edges(int p_idx) const;
	Vector<int> get_vertex_faces(int p_idx) const;

	int get_edge_vertex(int p_edge, int p_vertex) const;
	Vector<int> get_edge_faces(int p_edge) const;
	void set_edge_meta(int p_idx, const Variant &p_meta);
	Variant get_edge_meta(int p_idx) const;

	int get_face_vertex(int p_face, int p_vertex) const;
	int get_face_edge(int p_face, int p_vertex) const;
	void set_face_meta(int p_face, const Variant &p_meta);
	Variant get_face_meta(int p_face) const;
	Vector3 get_face_normal(int p_face) const;

	void set_material(const Ref<Material> &p_material) { material = p_material; }
	Ref<Material> get_material() const { return material; }

	MeshDataTool();
};

// Values, shared arrays and a Variant: movable by memcpy.
DECLARE_RELOCATABLE(MeshDataTool::Vertex)
DECLARE_RELOCATABLE(MeshDataTool::Edge)
DECLARE_RELOCATABLE(MeshDataTool::Face)

#endif // QV_MESH_DATA_TOOL_H
