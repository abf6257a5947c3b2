/*
 * Collects the vertices and indices of one surface and turns them into mesh arrays. The attribute
 * setters write the current values and set their bits in the format mask. Adding a vertex copies
 * the current values into the vertex list, so a value stays in force for later vertices until it
 * is replaced. The mask then decides which slots the commit fills, and the vertex list supplies
 * their contents. Adding data needs a prior begin, while committing works on whatever the lists
 * hold, including a surface read from a mesh.
 */
#include "scene/resources/surface_tool.h"

#include "core/base/error_macros.h"
#include "core/math/transform.h"
#include "core/templates/sort_array.h"

// Clearing comes first because clear resets begun and primitive, and would undo both if it ran
// after the assignments. Setting first opens the period in which a setter may bring a new
// attribute into the format; add_vertex closes it.
void SurfaceTool::begin(Mesh::PrimitiveType p_primitive) {
	clear();
	primitive = p_primitive;
	begun = true;
	first = true;
}

// Empties the surface and drops the tool's reference to the material. The current colour, normal,
// texture coordinates and tangent are kept, and the next vertices copy them, but with format at 0
// they are not committed until their setter is called again. The bone and weight lists are
// emptied.
void SurfaceTool::clear() {
	begun = false;
	primitive = Mesh::PRIMITIVE_LINES;
	format = 0;
	current_bones.resize(0);
	current_weights.resize(0);
	index_array.clear();
	vertex_array.clear();
	smooth_groups.clear();
	material.unref();
}

// Snapshots all current values, whether or not their format bit is set; commit_to_arrays picks by
// format later. The vertex joins the list only at the end, so an error on the way leaves the
// surface as it was.
void SurfaceTool::add_vertex(const Vector3 &p_vertex) {
	ERR_FAIL_COND(!begun);
	Vertex vtx;
	vtx.vertex = p_vertex;
	vtx.color = current_color;
	vtx.normal = current_normal;
	vtx.uv = current_uv;
	vtx.uv2 = current_uv2;
	vtx.weights = current_weights;
	vtx.bones = current_bones;
	vtx.tangent = current_tangent.normal;
	// The plane's d scales the cross product, so the handedness survives as the binormal's
	// direction. With d = -1 the binormal is the reverse of normal x tangent, and commit_to_arrays
	// reads the -1 back from that.
	vtx.binormal = current_normal.cross(current_tangent.normal).normalized() * current_tangent.d;

	const uint32_t bone_bits = Mesh::ARRAY_FORMAT_BONES | Mesh::ARRAY_FORMAT_WEIGHTS;
	// The bone and weight slots hold exactly four entries per vertex, so other lengths are fitted
	// here. Either bit is enough to require both lists: bones given without weights fail the
	// length comparison below and the vertex is refused.
	if ((format & bone_bits) && (vtx.weights.size() != 4 || vtx.bones.size() != 4)) {
		ERR_FAIL_COND(vtx.weights.size() != vtx.bones.size());
		// Short lists are padded with weight 0 on bone 0, which adds no influence: bones {5, 2}
		// with weights {0.7, 0.3} become {5, 2, 0, 0} and {0.7, 0.3, 0, 0}.
		if (vtx.weights.size() < 4) {
			while (vtx.weights.size() < 4) {
				vtx.weights.push_back(0.0f);
				vtx.bones.push_back(0);
			}
		} else {
			// More than four influences: the four heaviest stay, heaviest
			// first, renormalised. Keeping the lightest (the order of the sort
			// this replaces) dropped the bones that carry the vertex: a
			// plainly wrong skin.
			Vector<WeightSort> influences;
			for (int i = 0; i < vtx.weights.size(); i++) {
				WeightSort ws;
				ws.index = vtx.bones[i];
				ws.weight = vtx.weights[i];
				ws.order = i;
				influences.push_back(ws);
			}
			influences.sort();
			float total = 0;
			for (int i = 0; i < 4; i++) {
				total += influences[i].weight;
			}
			vtx.weights.resize(4);
			vtx.bones.resize(4);
			for (int i = 0; i < 4; i++) {
				// Dividing by the kept total makes the four weights sum to 1 again. Weights {0.1,
				// 0.4, 0.2, 0.1, 0.2} on bones 0 to 4 keep bones 1, 2, 4, 0 with a total of 0.9,
				// giving about 0.44, 0.22, 0.22, 0.11. A total of 0 gives zeros instead of a
				// division by zero.
				vtx.weights.write[i] = total > 0 ? influences[i].weight / total : 0;
				vtx.bones.write[i] = influences[i].index;
			}
		}
	}

	vertex_array.push_back(vtx);
	first = false;
	format |= Mesh::ARRAY_FORMAT_VERTEX;
}

// The shared guard of the attribute setters: begun, and the attribute
// either known already or given before the surface's first vertex.
#define QV_ATTRIBUTE_GUARD(m_bit)                       \
	ERR_FAIL_COND(!begun);                              \
	ERR_FAIL_COND(!first && !(format & Mesh::m_bit)); \
	format |= Mesh::m_bit

// The guard returns before the assignment, so a refused call leaves the earlier colour in force.
// The other attribute setters work the same way.
void SurfaceTool::add_color(Color p_color) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_COLOR);
	current_color = p_color;
}

void SurfaceTool::add_normal(const Vector3 &p_normal) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_NORMAL);
	current_normal = p_normal;
}

void SurfaceTool::add_tangent(const Plane &p_tangent) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_TANGENT);
	current_tangent = p_tangent;
}

void SurfaceTool::add_uv(const Vector2 &p_uv) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_TEX_UV);
	current_uv = p_uv;
}

void SurfaceTool::add_uv2(const Vector2 &p_uv2) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_TEX_UV2);
	current_uv2 = p_uv2;
}

// Takes a list of any length; add_vertex brings it to four entries, and needs a weight list of the
// same length to do so.
void SurfaceTool::add_bones(const Vector<int> &p_bones) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_BONES);
	current_bones = p_bones;
}

void SurfaceTool::add_weights(const Vector<float> &p_weights) {
	QV_ATTRIBUTE_GUARD(ARRAY_FORMAT_WEIGHTS);
	current_weights = p_weights;
}

#undef QV_ATTRIBUTE_GUARD

// Records the smoothing state that starts at the current position. Calling with true before any
// vertex and with false after six stores keys 0 and 6, so generate_normals smooths the first two
// triangles and leaves the rest flat. That method looks keys up in steps of three corners, so a
// change must fall between triangles. A second call at the same position replaces the first.
void SurfaceTool::add_smooth_group(bool p_smooth) {
	ERR_FAIL_COND(!begun);
	if (index_array.size()) {
		smooth_groups[index_array.size()] = p_smooth;
	} else {
		smooth_groups[vertex_array.size()] = p_smooth;
	}
}

// Writes the fan as separate triangles around point 0: five points give (0,1,2), (0,2,3) and
// (0,3,4). Optional lists may be shorter than the vertices; a point past a list's end keeps the
// value set last.
void SurfaceTool::add_triangle_fan(const Vector<Vector3> &p_vertices, const Vector<Vector2> &p_uvs, const Vector<Color> &p_colors, const Vector<Vector2> &p_uv2s, const Vector<Vector3> &p_normals, const Vector<Plane> &p_tangents) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(primitive != Mesh::PRIMITIVE_TRIANGLES);
	ERR_FAIL_COND(p_vertices.size() < 3);

	auto add_point = [&](int n) {
		if (p_colors.size() > n) {
			add_color(p_colors[n]);
		}
		if (p_uvs.size() > n) {
			add_uv(p_uvs[n]);
		}
		if (p_uv2s.size() > n) {
			add_uv2(p_uv2s[n]);
		}
		if (p_normals.size() > n) {
			add_normal(p_normals[n]);
		}
		if (p_tangents.size() > n) {
			add_tangent(p_tangents[n]);
		}
		add_vertex(p_vertices[n]);
	};
	for (int i = 0; i < p_vertices.size() - 2; i++) {
		// Point 0 comes first, so on an empty surface each list that isn't empty enters the format
		// before the first vertex is added.
		add_point(0);
		add_point(i + 1);
		add_point(i + 2);
	}
}

// The index is stored without a range check, so indices may be added before the vertices they
// name. deindex checks the range when it resolves them.
void SurfaceTool::add_index(int p_index) {
	ERR_FAIL_COND(!begun);
	format |= Mesh::ARRAY_FORMAT_INDEX;
	index_array.push_back(p_index);
}

Array SurfaceTool::commit_to_arrays() {
	const int varr_len = vertex_array.size();
	// An array the allocator refuses (reported there) gives the empty result:
	// the vertices were written through the null pointer the refusal gave.
	Array a;
	a.resize(Mesh::ARRAY_MAX);

	// Bit i of the format stands for slot i of the result. Slots whose bit is clear stay null, yet
	// the result has ARRAY_MAX entries even for a surface without vertices, which lets commit tell
	// it from the empty array of a failed allocation.
	for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
		if (!(format & (1u << i))) {
			continue;
		}
		switch (i) {
			case Mesh::ARRAY_VERTEX:
			case Mesh::ARRAY_NORMAL: {
				PoolVector<Vector3> array;
				if (array.resize(varr_len) != OK) {
					return Array();
				}
				PoolVector<Vector3>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = i == Mesh::ARRAY_VERTEX ? E->get().vertex : E->get().normal;
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TEX_UV:
			case Mesh::ARRAY_TEX_UV2: {
				PoolVector<Vector2> array;
				if (array.resize(varr_len) != OK) {
					return Array();
				}
				PoolVector<Vector2>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = i == Mesh::ARRAY_TEX_UV ? E->get().uv : E->get().uv2;
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TANGENT: {
				PoolVector<float> array;
				if (array.resize(varr_len * 4) != OK) {
					return Array();
				}
				PoolVector<float>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					w[idx + 0] = v.tangent.x;
					w[idx + 1] = v.tangent.y;
					w[idx + 2] = v.tangent.z;
					// Recovers the handedness as a sign from the stored binormal, so the
					// binormal's length does not matter. A zero product, as from a missing normal,
					// counts as +1.
					const float d = v.binormal.dot(v.normal.cross(v.tangent));
					w[idx + 3] = d < 0 ? -1 : 1;
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_COLOR: {
				PoolVector<Color> array;
				if (array.resize(varr_len) != OK) {
					return Array();
				}
				PoolVector<Color>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = E->get().color;
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_BONES: {
				PoolVector<int> array;
				if (array.resize(varr_len * 4) != OK) {
					return Array();
				}
				PoolVector<int>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					ERR_CONTINUE(v.bones.size() != 4);
					for (int j = 0; j < 4; j++) {
						w[idx + j] = v.bones[j];
					}
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_WEIGHTS: {
				PoolVector<float> array;
				if (array.resize(varr_len * 4) != OK) {
					return Array();
				}
				PoolVector<float>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					ERR_CONTINUE(v.weights.size() != 4);
					for (int j = 0; j < 4; j++) {
						w[idx + j] = v.weights[j];
					}
				}
				w.release();
				a[i] = array;
			} break;
			case Mesh::ARRAY_INDEX: {
				ERR_CONTINUE(index_array.size() == 0);
				PoolVector<int> array;
				if (array.resize(index_array.size()) != OK) {
					return Array();
				}
				PoolVector<int>::Write w = array.write();
				int idx = 0;
				for (const List<int>::Element *E = index_array.front(); E; E = E->next(), idx++) {
					w[idx] = E->get();
				}
				w.release();
				a[i] = array;
			} break;
		}
	}
	return a;
}

// Appends to the given mesh itself and returns it, or creates a mesh when none is given. A tool
// without vertices returns the mesh with no surface added.
Ref<ArrayMesh> SurfaceTool::commit(const Ref<ArrayMesh> &p_existing, uint32_t p_flags) {
	Ref<ArrayMesh> mesh = p_existing;
	if (mesh.is_null()) {
		mesh.instance();
	}
	if (vertex_array.size() == 0) {
		return mesh;
	}
	// Taken before the surface is added: the new surface goes to the end, so the old count is its
	// index. With two surfaces present, the material goes to surface 2.
	const int surface = mesh->get_surface_count();
	const Array arrays = commit_to_arrays();
	if (arrays.empty()) {
		return mesh; // refused by the allocator: no surface to add
	}
	mesh->add_surface_from_arrays(primitive, arrays, Array(), p_flags);
	if (material.is_valid()) {
		mesh->surface_set_material(surface, material);
	}
	return mesh;
}

void SurfaceTool::_bind_methods() {
	ClassDB::bind_method("begin", &SurfaceTool::begin);
	ClassDB::bind_method("add_vertex", &SurfaceTool::add_vertex);
	ClassDB::bind_method("add_color", &SurfaceTool::add_color);
	ClassDB::bind_method("add_normal", &SurfaceTool::add_normal);
	ClassDB::bind_method("add_tangent", &SurfaceTool::add_tangent);
	ClassDB::bind_method("add_uv", &SurfaceTool::add_uv);
	ClassDB::bind_method("add_uv2", &SurfaceTool::add_uv2);
	ClassDB::bind_method("add_bones", &SurfaceTool::add_bones);
	ClassDB::bind_method("add_weights", &SurfaceTool::add_weights);
	ClassDB::bind_method("add_smooth_group", &SurfaceTool::add_smooth_group);
	// The trailing values are defaults for the last five parameters, so a caller has to pass the
	// vertices only.
	ClassDB::bind_method("add_triangle_fan", &SurfaceTool::add_triangle_fan, PoolVector<Vector2>(), PoolVector<Color>(), PoolVector<Vector2>(), PoolVector<Vector3>(), Array());
	ClassDB::bind_method("add_index", &SurfaceTool::add_index);
	ClassDB::bind_method("index", &SurfaceTool::index);
	ClassDB::bind_method("deindex", &SurfaceTool::deindex);
	ClassDB::bind_method("generate_normals", &SurfaceTool::generate_normals, false);
	ClassDB::bind_method("generate_tangents", &SurfaceTool::generate_tangents);
	ClassDB::bind_method("set_material", &SurfaceTool::set_material);
	ClassDB::bind_method("clear", &SurfaceTool::clear);
	ClassDB::bind_method("create_from", &SurfaceTool::create_from);
	ClassDB::bind_method("create_from_blend_shape", &SurfaceTool::create_from_blend_shape);
	ClassDB::bind_method("append_from", &SurfaceTool::append_from);
	ClassDB::bind_method("commit", &SurfaceTool::commit, Variant(), int(Mesh::ARRAY_COMPRESS_DEFAULT));
	ClassDB::bind_method("commit_to_arrays", &SurfaceTool::commit_to_arrays);
}
