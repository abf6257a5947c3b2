// SurfaceTool's processing of what it holds: vertex identity, indexing and
// de-indexing, and face normals, flat or smoothed per smooth group.

#include "scene/resources/surface_tool.h"

#include "core/base/error_macros.h"
#include "core/templates/hash_map.h"
#include "core/templates/oa_hash_map.h"

#include <cstring>

// Decides which vertices index merges and which ones generate_normals smooths together. A
// difference in texture coordinates, colour or skin therefore keeps two vertices at the same
// position apart. The lengths are compared before the loops, so neither loop reads past the other
// vertex's lists.
bool SurfaceTool::Vertex::operator==(const Vertex &p_vertex) const {
	if (vertex != p_vertex.vertex || uv != p_vertex.uv || uv2 != p_vertex.uv2) {
		return false;
	}
	if (normal != p_vertex.normal || binormal != p_vertex.binormal || color != p_vertex.color) {
		return false;
	}
	if (bones.size() != p_vertex.bones.size() || weights.size() != p_vertex.weights.size()) {
		return false;
	}
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i] != p_vertex.bones[i]) {
			return false;
		}
	}
	for (int i = 0; i < weights.size(); i++) {
		if (weights[i] != p_vertex.weights[i]) {
			return false;
		}
	}
	return true;
}

namespace {

// Continues from p_hash, so several blocks can be chained into one hash. From 5381, a byte of 1
// gives 5381 * 33 + 1 = 177574; larger values wrap modulo 2^32. A length of 0 returns p_hash and
// does not touch the pointer, which covers vertices without bones or weights.
inline uint32_t djb2_bytes(const void *p_data, size_t p_len, uint32_t p_hash) {
	const uint8_t *bytes = static_cast<const uint8_t *>(p_data);
	for (size_t i = 0; i < p_len; i++) {
		p_hash = p_hash * 33 + bytes[i];
	}
	return p_hash;
}

} // namespace

uint32_t SurfaceTool::VertexHasher::hash(const Vertex &p_vtx) {
	// The fields' 32-bit values, least significant byte first (this host's order).
	const float floats[20] = {
		p_vtx.vertex.x, p_vtx.vertex.y, p_vtx.vertex.z,
		p_vtx.normal.x, p_vtx.normal.y, p_vtx.normal.z,
		p_vtx.binormal.x, p_vtx.binormal.y, p_vtx.binormal.z,
		p_vtx.tangent.x, p_vtx.tangent.y, p_vtx.tangent.z,
		p_vtx.uv.x, p_vtx.uv.y, p_vtx.uv2.x, p_vtx.uv2.y,
		p_vtx.color.r, p_vtx.color.g, p_vtx.color.b, p_vtx.color.a
	};
	uint32_t h = djb2_bytes(floats, sizeof(floats), 5381);
	h = djb2_bytes(p_vtx.bones.ptr(), p_vtx.bones.size() * sizeof(int), h);
	h = djb2_bytes(p_vtx.weights.ptr(), p_vtx.weights.size() * sizeof(float), h);
	return h;
}

// index() keys its map by the vertices in place, which stay put meanwhile:
// no vertex is copied for a look-up, and the table is sized once.
struct SurfaceToolVertexRefHasher {
	// Hashes the vertex pointed to, not its address, so equal vertices at different places in the
	// list meet in the same entry.
	static uint32_t hash(const SurfaceTool::Vertex *p_vertex) { return SurfaceTool::VertexHasher::hash(*p_vertex); }
};
struct SurfaceToolVertexRefComparator {
	static bool compare(const SurfaceTool::Vertex *p_a, const SurfaceTool::Vertex *p_b) { return *p_a == *p_b; }
};
typedef OAHashMap<const SurfaceTool::Vertex *, int, SurfaceToolVertexRefHasher, SurfaceToolVertexRefComparator> SurfaceToolIndexMap;
// The keys here are copies, unlike in the index map, because generate_normals rewrites normals in
// the list while this map is still being read.
typedef HashMap<SurfaceTool::Vertex, Vector3, SurfaceTool::VertexHasher> SurfaceToolSmoothMap;

// Keeps the first of each set of equal vertices and numbers them in order of appearance. Corners A
// B C A C D become vertices A B C D with indices 0 1 2 0 2 3.
void SurfaceTool::index() {
	if (index_array.size()) {
		return; // already indexed
	}
	// Room for every vertex being distinct plus an eighth: 80 vertices give 90 entries, and small
	// surfaces get at least 8.
	SurfaceToolIndexMap indices(MAX(8, vertex_array.size() + vertex_array.size() / 8));
	List<Vertex> new_vertices;
	int distinct = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		int idx;
		if (!indices.lookup(&E->get(), idx)) {
			idx = distinct++;
			new_vertices.push_back(E->get());
			indices.insert(&E->get(), idx);
		}
		index_array.push_back(idx);
	}
	// The map's keys point into this list, so it may be emptied only after the last look-up.
	vertex_array.clear();
	vertex_array = new_vertices;
	format |= Mesh::ARRAY_FORMAT_INDEX;
}

// Gives each index its own copy of the vertex it names, in index order: indices 0 1 2 0 2 3 over
// four vertices give six. The vertices go through an array first because a list has no direct
// access by position.
void SurfaceTool::deindex() {
	if (index_array.size() == 0) {
		return; // not indexed
	}
	Vector<Vertex> varr;
	// A table the allocator refuses (reported there) leaves the tool indexed
	// as it was; the vertices were written past the table the refusal left
	// empty.
	if (varr.resize(vertex_array.size()) != OK) {
		return;
	}
	Vertex *w = varr.ptrw();
	int idx = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		w[idx++] = E->get();
	}
	vertex_array.clear();
	for (List<int>::Element *E = index_array.front(); E; E = E->next()) {
		ERR_FAIL_INDEX(E->get(), varr.size());
		vertex_array.push_back(varr[E->get()]);
	}
	format &= ~uint32_t(Mesh::ARRAY_FORMAT_INDEX);
	index_array.clear();
}

void SurfaceTool::generate_normals(bool p_flip) {
	ERR_FAIL_COND(primitive != Mesh::PRIMITIVE_TRIANGLES);

	const bool was_indexed = index_array.size();
	// Working on separate corners lets neighbouring triangles give the same point different
	// normals. Corner k of the index list becomes vertex k, so smoothing keys taken from the index
	// count still match.
	deindex();

	SurfaceToolSmoothMap vertex_hash;
	int count = 0;
	bool smooth = false;
	if (smooth_groups.has(0)) {
		smooth = smooth_groups[0];
	}

	List<Vertex>::Element *B = vertex_array.front();
	for (List<Vertex>::Element *E = B; E;) {
		List<Vertex>::Element *v[3];
		v[0] = E;
		v[1] = v[0]->next();
		ERR_FAIL_COND(!v[1]);
		v[2] = v[1]->next();
		ERR_FAIL_COND(!v[2]);
		E = v[2]->next();

		Vector3 normal;
		// For the points (0,0,0), (1,0,0), (0,1,0) this gives (0,0,-1), and (0,0,1) when flipped.
		if (!p_flip) {
			normal = (v[0]->get().vertex - v[2]->get().vertex).cross(v[0]->get().vertex - v[1]->get().vertex).normalized();
		} else {
			normal = (v[2]->get().vertex - v[0]->get().vertex).cross(v[2]->get().vertex - v[1]->get().vertex).normalized();
		}

		if (smooth) {
			for (int i = 0; i < 3; i++) {
				// Sums the unit normals of the faces that meet in equal vertices, so a face's area
				// has no influence. The old normal is part of the key, so the list's normals must
				// stay untouched until the whole group has been summed.
				Vector3 *lv = vertex_hash.find_value(v[i]->get());
				if (!lv) {
					vertex_hash.put(v[i]->get(), normal);
				} else {
					(*lv) += normal;
				}
			}
		} else {
			for (int i = 0; i < 3; i++) {
				v[i]->get().normal = normal;
			}
		}
		count += 3;

		if (smooth_groups.has(count) || !E) {
			if (vertex_hash.size()) {
				while (B != E) {
					// The look-up has to precede the write, since the new normal changes the key.
					// B trails at the start of the group and ends at E, the start of the next.
					Vector3 *lv = vertex_hash.find_value(B->get());
					if (lv) {
						B->get().normal = lv->normalized();
					}
					B = B->next();
				}
			} else {
				B = E;
			}
			vertex_hash.clear();
			if (E) {
				smooth = smooth_groups[count];
			}
		}
	}

	format |= Mesh::ARRAY_FORMAT_NORMAL;
	if (was_indexed) {
		// Indexing again compares the new normals too, so there may be more vertices than before.
		// The smoothing keys counted corners of the old layout and are dropped.
		index();
		smooth_groups.clear();
	}
}
