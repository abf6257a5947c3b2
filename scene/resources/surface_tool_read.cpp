// SurfaceTool's reading of existing surfaces: one surface or one blend
// shape in place of the tool's content, or a transformed copy appended to it.

#include "scene/resources/surface_tool.h"

#include "core/base/error_macros.h"
#include "servers/redoru_rezize.h"

// Appends one vertex per position to r_vertex, and copies the indices as they are. r_format is
// written only at the end, so an empty position array leaves it unchanged; the callers hand in a
// format of 0 for that reason.
void SurfaceTool::_create_list_from_arrays(Array arr, List<Vertex> *r_vertex, List<int> *r_index, uint32_t &r_format) {
	const PoolVector<Vector3> varr = arr[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> narr = arr[Mesh::ARRAY_NORMAL];
	const PoolVector<float> tarr = arr[Mesh::ARRAY_TANGENT];
	const PoolVector<Color> carr = arr[Mesh::ARRAY_COLOR];
	const PoolVector<Vector2> uvarr = arr[Mesh::ARRAY_TEX_UV];
	const PoolVector<Vector2> uv2arr = arr[Mesh::ARRAY_TEX_UV2];
	const PoolVector<int> barr = arr[Mesh::ARRAY_BONES];
	const PoolVector<float> warr = arr[Mesh::ARRAY_WEIGHTS];

	const int vc = varr.size();
	if (vc == 0) {
		return;
	}
	// Arrays from files may be short: an attribute that does not cover every
	// vertex is left out instead of read past its end.
	struct Slot {
		int size;
		int per_vertex;
		uint32_t bit;
	};
	const Slot slots[] = {
		{ narr.size(), 1, Mesh::ARRAY_FORMAT_NORMAL },
		{ tarr.size(), 4, Mesh::ARRAY_FORMAT_TANGENT },
		{ carr.size(), 1, Mesh::ARRAY_FORMAT_COLOR },
		{ uvarr.size(), 1, Mesh::ARRAY_FORMAT_TEX_UV },
		{ uv2arr.size(), 1, Mesh::ARRAY_FORMAT_TEX_UV2 },
		{ barr.size(), 4, Mesh::ARRAY_FORMAT_BONES },
		{ warr.size(), 4, Mesh::ARRAY_FORMAT_WEIGHTS },
	};
	uint32_t lformat = Mesh::ARRAY_FORMAT_VERTEX;
	for (const Slot &s : slots) {
		// Size 0 means the surface does not carry the attribute, which is no error.
		if (s.size == 0) {
			continue;
		}
		// Three vertices need 12 tangent floats; with 8 the tangents are skipped and the other
		// attributes still load. A longer array passes, and its surplus is not read.
		ERR_CONTINUE_MSG(s.size < vc * s.per_vertex, "A surface array is shorter than its vertex array; it is left out.");
		lformat |= s.bit;
	}

	PoolVector<Vector3>::Read rv = varr.read();
	PoolVector<Vector3>::Read rn = narr.read();
	PoolVector<float>::Read rt = tarr.read();
	PoolVector<Color>::Read rc = carr.read();
	PoolVector<Vector2>::Read ruv = uvarr.read();
	PoolVector<Vector2>::Read ruv2 = uv2arr.read();
	PoolVector<int>::Read rb = barr.read();
	PoolVector<float>::Read rw = warr.read();
	for (int i = 0; i < vc; i++) {
		Vertex v;
		v.vertex = rv[i];
		// The loop tests the checked format and not the array sizes, so a slot rejected above is
		// not read here. The vertex then keeps its default value for that attribute.
		if (lformat & Mesh::ARRAY_FORMAT_NORMAL) {
			v.normal = rn[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TANGENT) {
			// The fourth float lands in the plane's d and gives the binormal its sign, as in
			// add_vertex, so a later commit can write the sign out again. The normal must already
			// be set, because the cross product uses it.
			const Plane p(rt[i * 4 + 0], rt[i * 4 + 1], rt[i * 4 + 2], rt[i * 4 + 3]);
			v.tangent = p.normal;
			v.binormal = v.normal.cross(v.tangent).normalized() * p.d;
		}
		if (lformat & Mesh::ARRAY_FORMAT_COLOR) {
			v.color = rc[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TEX_UV) {
			v.uv = ruv[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TEX_UV2) {
			v.uv2 = ruv2[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_BONES) {
			// Always four entries, the length commit_to_arrays expects of every vertex.
			v.bones.resize(4);
			for (int j = 0; j < 4; j++) {
				v.bones.write[j] = rb[i * 4 + j];
			}
		}
		if (lformat & Mesh::ARRAY_FORMAT_WEIGHTS) {
			v.weights.resize(4);
			for (int j = 0; j < 4; j++) {
				v.weights.write[j] = rw[i * 4 + j];
			}
		}
		r_vertex->push_back(v);
	}

	const PoolVector<int> idx = arr[Mesh::ARRAY_INDEX];
	if (idx.size()) {
		lformat |= Mesh::ARRAY_FORMAT_INDEX;
		PoolVector<int>::Read ri = idx.read();
		for (int i = 0; i < idx.size(); i++) {
			r_index->push_back(ri[i]);
		}
	}
	r_format = lformat;
}

void SurfaceTool::_create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, uint32_t &r_format) {
	const Array arr = p_existing->surface_get_arrays(p_surface);
	// The reader addresses fixed slots, so an array set of another size is refused before any slot
	// is touched. The lists and the format then stay as the caller passed them.
	ERR_FAIL_COND(arr.size() != RedoruRezize::ARRAY_MAX);
	_create_list_from_arrays(arr, r_vertex, r_index, r_format);
}

// The null check comes before clear, so a missing mesh does not cost the tool its content. clear
// also resets begun, so add_vertex and the other adders refuse until begin is called, and begin
// empties the tool again.
void SurfaceTool::create_from(const Ref<Mesh> &p_existing, int p_surface) {
	ERR_FAIL_COND_MSG(p_existing.is_null(), "No mesh to read the surface from.");
	clear();
	primitive = p_existing->surface_get_primitive_type(p_surface);
	_create_list(p_existing, p_surface, &vertex_array, &index_array, format);
	material = p_existing->surface_get_material(p_surface);
}

// Finds the shape by name and uses its position to pick the array set; the first match wins. The
// content is cleared before the search, so an unknown name leaves an empty surface with the mesh's
// primitive type. No material is taken over.
void SurfaceTool::create_from_blend_shape(const Ref<Mesh> &p_existing, int p_surface, const String &p_blend_shape_name) {
	ERR_FAIL_COND_MSG(p_existing.is_null(), "No mesh to read the blend shape from.");
	clear();
	primitive = p_existing->surface_get_primitive_type(p_surface);
	const Array arr = p_existing->surface_get_blend_shape_arrays(p_surface);
	int shape_idx = -1;
	for (int i = 0; i < p_existing->get_blend_shape_count(); i++) {
		if (String(p_existing->get_blend_shape_name(i)) == p_blend_shape_name) {
			shape_idx = i;
			break;
		}
	}
	ERR_FAIL_COND(shape_idx == -1);
	// Names and array sets come from separate calls, so the position found among the names is
	// checked against the sets as well.
	ERR_FAIL_COND(shape_idx >= arr.size());
	const Array mesh = arr[shape_idx];
	ERR_FAIL_COND(mesh.size() != RedoruRezize::ARRAY_MAX);
	_create_list_from_arrays(mesh, &vertex_array, &index_array, format);
}

void SurfaceTool::append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform) {
	ERR_FAIL_COND_MSG(p_existing.is_null(), "No mesh to append the surface of.");
	// An empty tool takes over the primitive type of the appended surface; one that already holds
	// vertices keeps its own.
	if (vertex_array.size() == 0) {
		primitive = p_existing->surface_get_primitive_type(p_surface);
		format = 0;
	}
	// The surface is read into separate lists first, because its vertices still need the transform
	// and its indices an offset. If the read fails, the lists are empty and nothing is appended.
	uint32_t nformat = 0;
	List<Vertex> nvertices;
	List<int> nindices;
	_create_list(p_existing, p_surface, &nvertices, &nindices, nformat);
	format |= nformat;

	// Appended indices count from 0 within their own surface, so they move up by the vertices
	// already present: with 4 in the tool, index 2 becomes 6. The count must be taken before the
	// loop adds to the list.
	const int vfrom = vertex_array.size();
	for (List<Vertex>::Element *E = nvertices.front(); E; E = E->next()) {
		Vertex v = E->get();
		v.vertex = p_xform.xform(v.vertex);
		// Directions use the basis alone, since moving a surface must not turn its normals or
		// tangents. The result is not renormalised, so a scale in the basis changes their lengths.
		if (nformat & Mesh::ARRAY_FORMAT_NORMAL) {
			v.normal = p_xform.basis.xform(v.normal);
		}
		if (nformat & Mesh::ARRAY_FORMAT_TANGENT) {
			v.tangent = p_xform.basis.xform(v.tangent);
			v.binormal = p_xform.basis.xform(v.binormal);
		}
		vertex_array.push_back(v);
	}
	for (List<int>::Element *E = nindices.front(); E; E = E->next()) {
		index_array.push_back(E->get() + vfrom);
	}
	// This only warns; the indices remain in place.
	if (index_array.size() % 3) {
		WARN_PRINT("SurfaceTool: Index array not a multiple of 3.");
	}
}
