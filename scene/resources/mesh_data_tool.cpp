/*
 * Turns one triangle surface of an ArrayMesh into editable vertex, edge and face records that
 * refer to each other by index, and writes them back as a new surface. create_from_surface fills
 * the records and works out which faces share an edge; the accessors then read and change them;
 * commit_to_surface packs them into surface arrays again. The format bits link these steps: they
 * start as the source surface's, setters of optional attributes add to them, and the commit writes
 * just the attributes whose bits are set. The links between records are built only on loading, so
 * moving a vertex leaves them unchanged.
 */
#include "scene/resources/mesh_data_tool.h"

#include "core/base/error_macros.h"
#include "core/templates/map.h"

MeshDataTool::MeshDataTool() {
	clear();
}

// Besides being callable on its own, this is the way out for create_from_surface when it fails
// halfway, so it must reset everything that method fills. Metadata disappears along with the
// records that hold it.
void MeshDataTool::clear() {
	vertices.resize(0);
	edges.resize(0);
	faces.resize(0);
	material.unref();
	format = 0;
}

namespace {

// An attribute slot of p_arrays that covers p_count vertices at p_per_vertex
// values each; an incomplete one (possible only in arrays from files) is
// left out with a report instead of read past its end.
template <class T>
T attribute_slot(const Array &p_arrays, int p_slot, int p_count, int p_per_vertex, bool *r_present) {
	*r_present = p_arrays[p_slot].get_type() != Variant::NIL;
	T values = p_arrays[p_slot];
	// For 10 vertices a tangent slot needs 10 * 4 = 40 values: 39 are reported and left out, while
	// 44 pass and the last 4 are never read. The short array is still returned, so callers must go
	// by r_present and not by the array.
	if (*r_present && values.size() < p_count * p_per_vertex) {
		ERR_PRINT("A surface array is shorter than its vertex array; it is left out.");
		*r_present = false;
	}
	return values;
}

} // namespace

// The input is checked in full before the old contents are dropped, so a rejected surface leaves
// the tool as it was. A failure after clear() leaves it empty instead. Both answer
// ERR_INVALID_PARAMETER, so the code alone does not tell them apart.
Error MeshDataTool::create_from_surface(const Ref<ArrayMesh> &p_mesh, int p_surface) {
	ERR_FAIL_COND_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_mesh->surface_get_primitive_type(p_surface) != Mesh::PRIMITIVE_TRIANGLES, ERR_INVALID_PARAMETER);

	const Array arrays = p_mesh->surface_get_arrays(p_surface);
	ERR_FAIL_COND_V(arrays.empty(), ERR_INVALID_PARAMETER);

	const PoolVector<Vector3> varray = arrays[Mesh::ARRAY_VERTEX];
	const int vcount = varray.size();
	ERR_FAIL_COND_V(vcount == 0, ERR_INVALID_PARAMETER);

	PoolVector<int> indices;
	// A surface without indices gets the plain sequence 0, 1, 2 and so on, making a triangle of
	// every three consecutive vertices. Such triangles share no vertex index, so they share no
	// edge either, even where their positions coincide.
	if (arrays[Mesh::ARRAY_INDEX].get_type() != Variant::NIL) {
		indices = arrays[Mesh::ARRAY_INDEX];
	} else {
		if (indices.resize(vcount) != OK) {
			return ERR_INVALID_PARAMETER; // refused, and reported, by the array: the tool stays as it was
		}
		PoolVector<int>::Write iw = indices.write();
		for (int i = 0; i < vcount; i++) {
			iw[i] = i;
		}
	}
	// Whole triangles only; every index must name a vertex.
	const int icount = indices.size() - indices.size() % 3;
	{
		// With 8 indices icount is 8 - 2 = 6, so the last two are neither checked nor used. The
		// check has to happen here because the loop that builds the faces uses these values as
		// vertex positions without testing them again.
		PoolVector<int>::Read ir = indices.read();
		for (int i = 0; i < icount; i++) {
			ERR_FAIL_INDEX_V_MSG(ir[i], vcount, ERR_INVALID_PARAMETER, "A surface index names no vertex.");
		}
	}

	clear();
	// Must follow clear(), which would wipe both the format and the material.
	format = p_mesh->surface_get_format(p_surface);
	material = p_mesh->surface_get_material(p_surface);

	bool has_normal, has_tangent, has_color, has_uv, has_uv2, has_bones, has_weights;
	// Normals, colors and both UV sets hold one element per vertex; tangents, bones and weights
	// are flat lists with four numbers per vertex.
	const PoolVector<Vector3> narray = attribute_slot<PoolVector<Vector3>>(arrays, Mesh::ARRAY_NORMAL, vcount, 1, &has_normal);
	const PoolVector<real_t> tarray = attribute_slot<PoolVector<real_t>>(arrays, Mesh::ARRAY_TANGENT, vcount, 4, &has_tangent);
	const PoolVector<Color> carray = attribute_slot<PoolVector<Color>>(arrays, Mesh::ARRAY_COLOR, vcount, 1, &has_color);
	const PoolVector<Vector2> uvarray = attribute_slot<PoolVector<Vector2>>(arrays, Mesh::ARRAY_TEX_UV, vcount, 1, &has_uv);
	const PoolVector<Vector2> uv2array = attribute_slot<PoolVector<Vector2>>(arrays, Mesh::ARRAY_TEX_UV2, vcount, 1, &has_uv2);
	const PoolVector<int> barray = attribute_slot<PoolVector<int>>(arrays, Mesh::ARRAY_BONES, vcount, 4, &has_bones);
	const PoolVector<real_t> warray = attribute_slot<PoolVector<real_t>>(arrays, Mesh::ARRAY_WEIGHTS, vcount, 4, &has_weights);

	// Records the allocator refuses room for (reported there) leave the tool
	// empty, with the only failure the call gives; they were written past
	// the list the refusal left empty, as were the faces and edges below.
	if (vertices.resize(vcount) != OK) {
		clear();
		return ERR_INVALID_PARAMETER;
	}
	PoolVector<Vector3>::Read vr = varray.read();
	for (int i = 0; i < vcount; i++) {
		// A new record for each vertex, so attributes the surface lacks keep the defaults of the
		// record type.
		Vertex v;
		v.vertex = vr[i];
		if (has_normal) {
			v.normal = narray[i];
		}
		if (has_tangent) {
			// Vertex 2 reads values 8 to 11: three for the direction and the fourth as the plane's
			// d. commit_to_surface writes them back in the same layout.
			v.tangent = Plane(tarray[i * 4 + 0], tarray[i * 4 + 1], tarray[i * 4 + 2], tarray[i * 4 + 3]);
		}
		if (has_color) {
			v.color = carray[i];
		}
		if (has_uv) {
			v.uv = uvarray[i];
		}
		if (has_uv2) {
			v.uv2 = uv2array[i];
		}
		if (has_weights) {
			for (int j = 0; j < 4; j++) {
				v.weights.push_back(warray[i * 4 + j]);
			}
		}
		if (has_bones) {
			for (int j = 0; j < 4; j++) {
				v.bones.push_back(barray[i * 4 + j]);
			}
		}
		// Each record keeps its position from the vertex array, so the surface's indices can be
		// used directly on this list.
		vertices.write[i] = v;
	}

	// Edges by ordered vertex-index pair, numbered in order of first use.
	Map<Point2i, int> edge_indices;
	PoolVector<int>::Read ir = indices.read();
	for (int t = 0; t < icount; t += 3) {
		// The index this face will have, taken before it is appended at the end of the loop so
		// that edges and vertices can already refer to it.
		const int f = faces.size();
		Face face;
		for (int j = 0; j < 3; j++) {
			const int a = ir[t + j];
			// The remainder wraps the last corner to the first, giving the sides 0-1, 1-2 and 2-0.
			// Side j therefore starts at corner j.
			const int b = ir[t + (j + 1) % 3];
			face.vertex[j] = a;
			// Putting the smaller index first makes both directions of a side one key. Triangles
			// (0, 1, 2) and (2, 1, 3) walk their common side as 1 to 2 and as 2 to 1, yet both
			// look up (1, 2), so together they make 5 edges and not 6.
			const Point2i key(MIN(a, b), MAX(a, b));
			int edge;
			if (const Map<Point2i, int>::Element *E = edge_indices.find(key)) {
				edge = E->value();
			} else {
				// The map and the edge list grow together, so the map's size before the insertion
				// is the position the new edge takes in the list.
				edge = edge_indices.size();
				edge_indices[key] = edge;
				Edge e;
				e.vertex[0] = key.x;
				e.vertex[1] = key.y;
				// The edge is entered at its two end vertices only when it is first met; later
				// faces that reuse it just add themselves below. push_back answers true on
				// failure, and the chain stops at the first one.
				if (edges.push_back(e) || vertices.write[a].edges.push_back(edge) || vertices.write[b].edges.push_back(edge)) {
					clear();
					return ERR_INVALID_PARAMETER;
				}
			}
			face.edges[j] = edge;
			// Done for new and reused edges alike, so an edge shared by two triangles ends up
			// listing both faces, and one on the border lists a single face.
			if (edges.write[edge].faces.push_back(f) || vertices.write[a].faces.push_back(f)) {
				clear();
				return ERR_INVALID_PARAMETER;
			}
		}
		if (faces.push_back(face)) {
			clear();
			return ERR_INVALID_PARAMETER;
		}
	}
	return OK;
}

// Appends a surface to p_mesh and replaces none, so writing back to the source mesh leaves the old
// surface there too. The tool keeps its contents and can be committed again. Metadata and blend
// shapes are not carried over.
Error MeshDataTool::commit_to_surface(const Ref<ArrayMesh> &p_mesh) {
	ERR_FAIL_COND_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	Array arr;
	arr.resize(Mesh::ARRAY_MAX);

	const int vcount = vertices.size();
	PoolVector<Vector3> v, n;
	PoolVector<Color> c;
	PoolVector<Vector2> u, u2;
	PoolVector<real_t> t, w;
	PoolVector<int> b;
	v.resize(vcount);
	// Each optional array gets its size only if its format bit is set. The others stay empty, and
	// the size tests further down rely on that to skip them.
	if (format & Mesh::ARRAY_FORMAT_NORMAL) {
		n.resize(vcount);
	}
	if (format & Mesh::ARRAY_FORMAT_TANGENT) {
		t.resize(vcount * 4);
	}
	if (format & Mesh::ARRAY_FORMAT_TEX_UV) {
		u.resize(vcount);
	}
	if (format & Mesh::ARRAY_FORMAT_TEX_UV2) {
		u2.resize(vcount);
	}
	if (format & Mesh::ARRAY_FORMAT_COLOR) {
		c.resize(vcount);
	}
	if (format & Mesh::ARRAY_FORMAT_BONES) {
		b.resize(vcount * 4);
	}
	if (format & Mesh::ARRAY_FORMAT_WEIGHTS) {
		w.resize(vcount * 4);
	}
	{
		// Accessors are taken for the empty arrays as well, but each optional one is indexed only
		// behind its size test. They all end with this block, before the arrays are placed in the
		// result.
		PoolVector<Vector3>::Write vw = v.write(), nw = n.write();
		PoolVector<real_t>::Write tw = t.write(), ww = w.write();
		PoolVector<Vector2>::Write uw = u.write(), u2w = u2.write();
		PoolVector<Color>::Write cw = c.write();
		PoolVector<int>::Write bw = b.write();
		for (int i = 0; i < vcount; i++) {
			const Vertex &vtx = vertices[i];
			vw[i] = vtx.vertex;
			if (n.size()) {
				nw[i] = vtx.normal;
			}
			if (t.size()) {
				tw[i * 4 + 0] = vtx.tangent.normal.x;
				tw[i * 4 + 1] = vtx.tangent.normal.y;
				tw[i * 4 + 2] = vtx.tangent.normal.z;
				tw[i * 4 + 3] = vtx.tangent.d;
			}
			if (u.size()) {
				uw[i] = vtx.uv;
			}
			if (u2.size()) {
				u2w[i] = vtx.uv2;
			}
			if (c.size()) {
				cw[i] = vtx.color;
			}
			// Missing influences (a vertex given fewer, or none) commit as 0.
			for (int k = 0; k < 4; k++) {
				if (w.size()) {
					// A vertex with the weights 0.5 and 0.5 commits 0.5, 0.5, 0, 0; entries past
					// the fourth are ignored. This is what lets the setters accept lists of any
					// length.
					ww[i * 4 + k] = k < vtx.weights.size() ? vtx.weights[k] : 0;
				}
				if (b.size()) {
					bw[i * 4 + k] = k < vtx.bones.size() ? vtx.bones[k] : 0;
				}
			}
		}
	}

	PoolVector<int> index;
	// The result is always indexed, even when the source surface was not. Face 2 fills positions 6
	// to 8, and its corner order, and so its winding, is kept.
	index.resize(faces.size() * 3);
	{
		PoolVector<int>::Write iw = index.write();
		for (int i = 0; i < faces.size(); i++) {
			for (int j = 0; j < 3; j++) {
				iw[i * 3 + j] = faces[i].vertex[j];
			}
		}
	}

	arr[Mesh::ARRAY_VERTEX] = v;
	arr[Mesh::ARRAY_INDEX] = index;
	// An absent attribute leaves its slot nil, which is also how create_from_surface recognizes
	// one that is missing.
	if (n.size()) {
		arr[Mesh::ARRAY_NORMAL] = n;
	}
	if (c.size()) {
		arr[Mesh::ARRAY_COLOR] = c;
	}
	if (u.size()) {
		arr[Mesh::ARRAY_TEX_UV] = u;
	}
	if (u2.size()) {
		arr[Mesh::ARRAY_TEX_UV2] = u2;
	}
	if (t.size()) {
		arr[Mesh::ARRAY_TANGENT] = t;
	}
	if (b.size()) {
		arr[Mesh::ARRAY_BONES] = b;
	}
	if (w.size()) {
		arr[Mesh::ARRAY_WEIGHTS] = w;
	}

	// The count before the addition is the index the new surface will get. It serves both to
	// detect a refusal and to attach the material.
	const int surface = p_mesh->get_surface_count();
	// The default compression is used whatever compression bits the source surface had in its
	// format; the bits held here only choose the attributes.
	p_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arr, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	// The mesh reports why it refused; the caller learns that it did:
	// answering OK here would report a failed commit as a success.
	ERR_FAIL_COND_V_MSG(p_mesh->get_surface_count() != surface + 1, ERR_INVALID_PARAMETER, "The mesh refused the committed surface.");
	p_mesh->surface_set_material(surface, material);
	return OK;
}

// ---- per-element access ----

#define QV_VERTEX_SET(m_name, m_type, m_field, m_bit)           \
	void MeshDataTool::m_name(int p_idx, m_type p_value) {      \
		ERR_FAIL_INDEX(p_idx, vertices.size());                 \
		vertices.write[p_idx].m_field = p_value;                \
		format |= m_bit;                                        \
	}
// Getters return the stored value, or the given fallback after reporting an index out of range.
// They do not consult the format, so an attribute the surface never had reads as the record's
// default.
#define QV_VERTEX_GET(m_name, m_type, m_field, m_fallback)      \
	m_type MeshDataTool::m_name(int p_idx) const {              \
		ERR_FAIL_INDEX_V(p_idx, vertices.size(), m_fallback);   \
		return vertices[p_idx].m_field;                         \
	}

// A setter's bit applies to the whole surface: giving a color to vertex 3 of 10 makes the commit
// write 10 colors, the untouched ones at their defaults. Position and metadata pass 0, the first
// because positions are committed regardless, the second because metadata is never committed.
// Edges and faces have getters only, since loading alone decides them.
QV_VERTEX_SET(set_vertex, const Vector3 &, vertex, 0)
QV_VERTEX_GET(get_vertex, Vector3, vertex, Vector3())
QV_VERTEX_SET(set_vertex_normal, const Vector3 &, normal, Mesh::ARRAY_FORMAT_NORMAL)
QV_VERTEX_GET(get_vertex_normal, Vector3, normal, Vector3())
QV_VERTEX_SET(set_vertex_tangent, const Plane &, tangent, Mesh::ARRAY_FORMAT_TANGENT)
QV_VERTEX_GET(get_vertex_tangent, Plane, tangent, Plane())
QV_VERTEX_SET(set_vertex_uv, const Vector2 &, uv, Mesh::ARRAY_FORMAT_TEX_UV)
QV_VERTEX_GET(get_vertex_uv, Vector2, uv, Vector2())
QV_VERTEX_SET(set_vertex_uv2, const Vector2 &, uv2, Mesh::ARRAY_FORMAT_TEX_UV2)
QV_VERTEX_GET(get_vertex_uv2, Vector2, uv2, Vector2())
QV_VERTEX_SET(set_vertex_color, const Color &, color, Mesh::ARRAY_FORMAT_COLOR)
QV_VERTEX_GET(get_vertex_color, Color, color, Color(0, 0, 0, 1))
QV_VERTEX_SET(set_vertex_bones, const Vector<int> &, bones, Mesh::ARRAY_FORMAT_BONES)
QV_VERTEX_GET(get_vertex_bones, Vector<int>, bones, Vector<int>())
QV_VERTEX_SET(set_vertex_weights, const Vector<float> &, weights, Mesh::ARRAY_FORMAT_WEIGHTS)
QV_VERTEX_GET(get_vertex_weights, Vector<float>, weights, Vector<float>())
QV_VERTEX_SET(set_vertex_meta, const Variant &, meta, 0)
QV_VERTEX_GET(get_vertex_meta, Variant, meta, Variant())
QV_VERTEX_GET(get_vertex_edges, Vector<int>, edges, Vector<int>())
QV_VERTEX_GET(get_vertex_faces, Vector<int>, faces, Vector<int>())

#undef QV_VERTEX_SET
#undef QV_VERTEX_GET

int MeshDataTool::get_edge_vertex(int p_edge, int p_vertex) const {
	// End 0 holds the smaller vertex index and end 1 the larger, whichever way the faces run along
	// the edge.
	ERR_FAIL_INDEX_V(p_edge, edges.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 2, -1);
	return edges[p_edge].vertex[p_vertex];
}

// One face means a border edge and two an ordinary shared one; more are possible where several
// triangles meet along the same pair of vertices.
Vector<int> MeshDataTool::get_edge_faces(int p_edge) const {
	ERR_FAIL_INDEX_V(p_edge, edges.size(), Vector<int>());
	return edges[p_edge].faces;
}

// Edge numbers are handed out anew on each load, so metadata belongs to the surface currently held
// and is lost when another is loaded.
void MeshDataTool::set_edge_meta(int p_idx, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_idx, edges.size());
	edges.write[p_idx].meta = p_meta;
}

Variant MeshDataTool::get_edge_meta(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, edges.size(), Variant());
	return edges[p_idx].meta;
}

// Corners come in the order of the surface's indices, which is what gives the face its winding.
int MeshDataTool::get_face_vertex(int p_face, int p_vertex) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].vertex[p_vertex];
}

// Edge p_vertex runs from that corner to the next one, so edge 2 joins corners 2 and 0.
int MeshDataTool::get_face_edge(int p_face, int p_vertex) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].edges[p_vertex];
}

void MeshDataTool::set_face_meta(int p_face, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_face, faces.size());
	faces.write[p_face].meta = p_meta;
}

Variant MeshDataTool::get_face_meta(int p_face) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), Variant());
	return faces[p_face].meta;
}

// Computed from the current positions on each call, so it follows set_vertex; the stored vertex
// normals are neither read nor changed.
Vector3 MeshDataTool::get_face_normal(int p_face) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), Vector3());
	const Vector3 a = vertices[faces[p_face].vertex[0]].vertex;
	const Vector3 b = vertices[faces[p_face].vertex[1]].vertex;
	const Vector3 c = vertices[faces[p_face].vertex[2]].vertex;
	// The operand order sets the side the normal points to. For a = (0, 0, 0), b = (1, 0, 0) and c
	// = (0, 1, 0) the product is (0, -1, 0) x (-1, 0, 0) = (0, 0, -1), so the corners run
	// clockwise when seen from the side the normal points to. Swapping the operands would flip
	// every result.
	const Vector3 n = (a - c).cross(a - b);
	// This test also keeps the division below from being 0 / 0, which would give NaN components.
	if (n.length_squared() == 0) {
		return Vector3(); // a face of no area: (0, 0, 0), not the product's -0
	}
	return n / n.length();
}

// The strings are the names scripts call these methods by, so changing one breaks existing scripts
// even though the C++ code still compiles.
void MeshDataTool::_bind_methods() {
	ClassDB::bind_method("clear", &MeshDataTool::clear);
	ClassDB::bind_method("create_from_surface", &MeshDataTool::create_from_surface);
	ClassDB::bind_method("commit_to_surface", &MeshDataTool::commit_to_surface);
	ClassDB::bind_method("get_format", &MeshDataTool::get_format);
	ClassDB::bind_method("get_vertex_count", &MeshDataTool::get_vertex_count);
	ClassDB::bind_method("get_edge_count", &MeshDataTool::get_edge_count);
	ClassDB::bind_method("get_face_count", &MeshDataTool::get_face_count);
	ClassDB::bind_method("set_vertex", &MeshDataTool::set_vertex);
	ClassDB::bind_method("get_vertex", &MeshDataTool::get_vertex);
	ClassDB::bind_method("set_vertex_normal", &MeshDataTool::set_vertex_normal);
	ClassDB::bind_method("get_vertex_normal", &MeshDataTool::get_vertex_normal);
	ClassDB::bind_method("set_vertex_tangent", &MeshDataTool::set_vertex_tangent);
	ClassDB::bind_method("get_vertex_tangent", &MeshDataTool::get_vertex_tangent);
	ClassDB::bind_method("set_vertex_uv", &MeshDataTool::set_vertex_uv);
	ClassDB::bind_method("get_vertex_uv", &MeshDataTool::get_vertex_uv);
	ClassDB::bind_method("set_vertex_uv2", &MeshDataTool::set_vertex_uv2);
	ClassDB::bind_method("get_vertex_uv2", &MeshDataTool::get_vertex_uv2);
	ClassDB::bind_method("set_vertex_color", &MeshDataTool::set_vertex_color);
	ClassDB::bind_method("get_vertex_color", &MeshDataTool::get_vertex_color);
	ClassDB::bind_method("set_vertex_bones", &MeshDataTool::set_vertex_bones);
	ClassDB::bind_method("get_vertex_bones", &MeshDataTool::get_vertex_bones);
	ClassDB::bind_method("set_vertex_weights", &MeshDataTool::set_vertex_weights);
	ClassDB::bind_method("get_vertex_weights", &MeshDataTool::get_vertex_weights);
	ClassDB::bind_method("set_vertex_meta", &MeshDataTool::set_vertex_meta);
	ClassDB::bind_method("get_vertex_meta", &MeshDataTool::get_vertex_meta);
	ClassDB::bind_method("get_vertex_edges", &MeshDataTool::get_vertex_edges);
	ClassDB::bind_method("get_vertex_faces", &MeshDataTool::get_vertex_faces);
	ClassDB::bind_method("get_edge_vertex", &MeshDataTool::get_edge_vertex);
	ClassDB::bind_method("get_edge_faces", &MeshDataTool::get_edge_faces);
	ClassDB::bind_method("set_edge_meta", &MeshDataTool::set_edge_meta);
	ClassDB::bind_method("get_edge_meta", &MeshDataTool::get_edge_meta);
	ClassDB::bind_method("get_face_vertex", &MeshDataTool::get_face_vertex);
	ClassDB::bind_method("get_face_edge", &MeshDataTool::get_face_edge);
	ClassDB::bind_method("set_face_meta", &MeshDataTool::set_face_meta);
	ClassDB::bind_method("get_face_meta", &MeshDataTool::get_face_meta);
	ClassDB::bind_method("get_face_normal", &MeshDataTool::get_face_normal);
	ClassDB::bind_method("set_material", &MeshDataTool::set_material);
	ClassDB::bind_method("get_material", &MeshDataTool::get_material);
}
