/*
 * Implements the decomposer as a loop over pieces of triangles. Compute drops unusable triangles,
 * joins the rest into connected pieces, then takes pieces from a stack: each gets a hull from
 * QuickHull, and one that is too concave is split in two and pushed back, while a finished one is
 * stored in hulls. GetConvexHull hands out pointers into that storage, so they hold until the next
 * Compute, Clean or Release. The input arrays are borrowed, not copied, and are read only while
 * Compute runs.
 */
#include "modules/vhacd/vhacd_kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

#include "core/math/aabb.h"
#include "core/math/quick_hull.h"

namespace {

// Flat storage in the layout ConvexHull exposes: three doubles per point, three point indices per
// triangle.
struct VhacdHull {
	std::vector<double> points;
	std::vector<uint32_t> triangles;
};

struct VhacdPiece {
	std::vector<uint32_t> triangles; // indices into the input triangles
	int depth = 0;
};

// At most p_max of the points: the first, then each time the one farthest
// from all taken so far.
std::vector<Vector3> vhacd_sample(const std::vector<Vector3> &p_points, uint32_t p_max) {
	// A limit of 0 returns the points unchanged, as does a limit that is not exceeded.
	if (p_points.size() <= p_max || p_max == 0) {
		return p_points;
	}
	std::vector<Vector3> taken;
	std::vector<float> nearest(p_points.size(), 1e30f);
	size_t next = 0;
	while (taken.size() < p_max) {
		taken.push_back(p_points[next]);
		float best = -1;
		for (size_t i = 0; i < p_points.size(); i++) {
			// nearest holds squared distances to the closest taken point, so one comparison with
			// the newest point keeps it current. For points 0, 1 and 10 on a line with a limit of
			// 2, the first pass leaves 0, 1, 100 and picks the point at 10.
			nearest[i] = std::min(nearest[i], p_points[i].distance_squared_to(taken.back()));
			if (nearest[i] > best) {
				best = nearest[i];
				next = i;
			}
		}
		// The farthest remaining point coincides with a taken one, so further rounds would add
		// duplicates.
		if (best <= 0) {
			break;
		}
	}
	return taken;
}

class VhacdDecomposer : public VHACD::IVHACD {
	std::vector<VhacdHull> hulls;

	const float *points = nullptr;
	const uint32_t *triangles = nullptr;

	Vector3 _point(uint32_t p_index) const {
		return Vector3(points[p_index * 3], points[p_index * 3 + 1], points[p_index * 3 + 2]);
	}
	std::vector<Vector3> _piece_points(const VhacdPiece &p_piece) const;
	bool _hull(const std::vector<Vector3> &p_points, Geometry::MeshData &r_mesh) const;
	float _concavity(const std::vector<Vector3> &p_points, const Geometry::MeshData &p_mesh) const;
	bool _split(const VhacdPiece &p_piece, VhacdPiece &r_a, VhacdPiece &r_b) const;
	void _emit(const std::vector<Vector3> &p_points, const Geometry::MeshData *p_mesh, uint32_t p_max_vertices);
	void _emit_flat(const VhacdPiece &p_piece);

public:
	bool Compute(const float *p_points, uint32_t p_count_points, const uint32_t *p_triangles, uint32_t p_count_triangles, const Parameters &p_params) override;
	uint32_t GetNConvexHulls() const override { return (uint32_t)hulls.size(); }
	void GetConvexHull(uint32_t p_index, ConvexHull &r_hull) const override;
	void Clean() override { hulls.clear(); }
	void Release() override { delete this; }
};

std::vector<Vector3> VhacdDecomposer::_piece_points(const VhacdPiece &p_piece) const {
	std::map<std::tuple<float, float, float>, bool> seen;
	std::vector<Vector3> result;
	for (uint32_t t : p_piece.triangles) {
		for (int k = 0; k < 3; k++) {
			const Vector3 v = _point(triangles[t * 3 + k]);
			// Points count as equal on exact coordinates; first-seen order is kept, so the result
			// does not follow the map's order.
			if (seen.emplace(std::make_tuple(v.x, v.y, v.z), true).second) {
				result.push_back(v);
			}
		}
	}
	return result;
}

// False means that QuickHull reported an error for these points; Compute then treats the piece as
// flat.
bool VhacdDecomposer::_hull(const std::vector<Vector3> &p_points, Geometry::MeshData &r_mesh) const {
	Vector<Vector3> pts;
	pts.resize(p_points.size());
	for (size_t i = 0; i < p_points.size(); i++) {
		pts.write[i] = p_points[i];
	}
	return QuickHull::build(pts, r_mesh) == OK;
}

// How deep the piece's vertices lie inside its hull, relative to its size:
// 0 for a convex piece.
float VhacdDecomposer::_concavity(const std::vector<Vector3> &p_points, const Geometry::MeshData &p_mesh) const {
	AABB box;
	for (size_t i = 0; i < p_points.size(); i++) {
		if (i == 0) {
			box = AABB(p_points[i], Vector3());
		} else {
			box.expand_to(p_points[i]);
		}
	}
	const float size = box.size.length();
	if (size <= 0) {
		return 0;
	}
	float deepest = 0;
	for (const Vector3 &v : p_points) {
		float inside = 1e30f;
		for (int f = 0; f < p_mesh.faces.size(); f++) {
			// Plane distances are negative inside the hull, so the minimum is the depth below the
			// nearest face, and deepest is the largest such depth. A depth of 0.5 in a piece with
			// a box diagonal of 10 gives 0.05.
			inside = std::min(inside, -p_mesh.faces[f].plane.distance_to(v));
		}
		deepest = std::max(deepest, inside);
	}
	return deepest / size;
}

// Cut at the median triangle centre along the longest side of the piece.
bool VhacdDecomposer::_split(const VhacdPiece &p_piece, VhacdPiece &r_a, VhacdPiece &r_b) const {
	std::vector<Vector3> centres;
	AABB box;
	for (size_t i = 0; i < p_piece.triangles.size(); i++) {
		const uint32_t t = p_piece.triangles[i];
		const Vector3 c = (_point(triangles[t * 3]) + _point(triangles[t * 3 + 1]) + _point(triangles[t * 3 + 2])) / 3.0f;
		centres.push_back(c);
		if (i == 0) {
			box = AABB(c, Vector3());
		} else {
			box.expand_to(c);
		}
	}
	const int axis = box.get_longest_axis_index();
	std::vector<size_t> order(centres.size());
	std::iota(order.begin(), order.end(), 0);
	std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centres[a][axis] < centres[b][axis]; });
	// Centres 0, 1, 1, 5 give the cut 1: the first goes to r_a and the other three to r_b. With 1,
	// 1, 1, 5 the cut is also 1, r_a stays empty and the split reports failure, which makes
	// Compute keep the piece whole.
	const float cut = centres[order[order.size() / 2]][axis];
	for (size_t i = 0; i < centres.size(); i++) {
		(centres[i][axis] < cut ? r_a : r_b).triangles.push_back(p_piece.triangles[i]);
	}
	r_a.depth = r_b.depth = p_piece.depth + 1;
	return !r_a.triangles.empty() && !r_b.triangles.empty();
}

void VhacdDecomposer::_emit(const std::vector<Vector3> &p_points, const Geometry::MeshData *p_mesh, uint32_t p_max_vertices) {
	VhacdHull hull;
	Geometry::MeshData reduced;
	const Geometry::MeshData *mesh = p_mesh;
	if (mesh && (uint32_t)mesh->vertices.size() > p_max_vertices) {
		// Hull vertices are the piece's points; count only those in use.
		std::vector<bool> used(mesh->vertices.size(), false);
		uint32_t in_use = 0;
		for (int f = 0; f < mesh->faces.size(); f++) {
			for (int i = 0; i < mesh->faces[f].indices.size(); i++) {
				if (!used[mesh->faces[f].indices[i]]) {
					used[mesh->faces[f].indices[i]] = true;
					in_use++;
				}
			}
		}
		if (in_use > p_max_vertices) {
			mesh = _hull(vhacd_sample(p_points, p_max_vertices), reduced) ? &reduced : nullptr;
		}
	}
	if (mesh) {
		// Renumbers vertices in order of first use, so vertices that no face refers to are left
		// out.
		std::vector<int> remap(mesh->vertices.size(), -1);
		for (int f = 0; f < mesh->faces.size(); f++) {
			const Vector<int> &idx = mesh->faces[f].indices;
			for (int i = 0; i < idx.size(); i++) {
				if (remap[idx[i]] < 0) {
					remap[idx[i]] = (int)(hull.points.size() / 3);
					const Vector3 &v = mesh->vertices[idx[i]];
					hull.points.push_back(v.x);
					hull.points.push_back(v.y);
					hull.points.push_back(v.z);
				}
			}
			// Fans the face from its first corner: corners 0, 1, 2, 3 give 0 1 2 and 0 2 3, so a
			// face of n corners gives n - 2 triangles.
			for (int i = 1; i + 1 < idx.size(); i++) {
				hull.triangles.push_back(remap[idx[0]]);
				hull.triangles.push_back(remap[idx[i]]);
				hull.triangles.push_back(remap[idx[i + 1]]);
			}
		}
	}
	hulls.push_back(hull);
}

// A piece without volume (flat, or one triangle) is its own hull.
void VhacdDecomposer::_emit_flat(const VhacdPiece &p_piece) {
	VhacdHull hull;
	std::map<std::tuple<float, float, float>, uint32_t> ids;
	for (uint32_t t : p_piece.triangles) {
		for (int k = 0; k < 3; k++) {
			const Vector3 v = _point(triangles[t * 3 + k]);
			auto it = ids.emplace(std::make_tuple(v.x, v.y, v.z), (uint32_t)(hull.points.size() / 3));
			if (it.second) {
				hull.points.push_back(v.x);
				hull.points.push_back(v.y);
				hull.points.push_back(v.z);
			}
			hull.triangles.push_back(it.first->second);
		}
	}
	hulls.push_back(hull);
}

bool VhacdDecomposer::Compute(const float *p_points, uint32_t p_count_points, const uint32_t *p_triangles, uint32_t p_count_triangles, const Parameters &p_params) {
	hulls.clear();
	points = p_points;
	triangles = p_triangles;

	// Connected pieces: triangles sharing a vertex position.
	std::map<std::tuple<float, float, float>, uint32_t> ids;
	std::vector<uint32_t> parent;
	// Union-find lookup that shortens the path as it walks, by pointing entries at their
	// grandparents.
	auto find = [&](uint32_t p_id) {
		while (parent[p_id] != p_id) {
			parent[p_id] = parent[parent[p_id]];
			p_id = parent[p_id];
		}
		return p_id;
	};
	std::vector<uint32_t> valid;
	std::vector<uint32_t> tri_vertex;
	for (uint32_t t = 0; t < p_count_triangles; t++) {
		bool ok = true;
		for (int k = 0; k < 3 && ok; k++) {
			const uint32_t p = p_triangles[t * 3 + k];
			// The index test comes first because it guards the reads after it.
			ok = p < p_count_points && std::isfinite(p_points[p * 3]) && std::isfinite(p_points[p * 3 + 1]) && std::isfinite(p_points[p * 3 + 2]);
		}
		if (!ok) {
			continue;
		}
		uint32_t corner[3];
		for (int k = 0; k < 3; k++) {
			const Vector3 v = _point(p_triangles[t * 3 + k]);
			auto it = ids.emplace(std::make_tuple(v.x, v.y, v.z), (uint32_t)parent.size());
			if (it.second) {
				parent.push_back((uint32_t)parent.size());
			}
			corner[k] = it.first->second;
		}
		parent[find(corner[1])] = find(corner[0]);
		parent[find(corner[2])] = find(corner[0]);
		valid.push_back(t);
		// One corner is enough to find the piece, since all three were just joined.
		tri_vertex.push_back(corner[0]);
	}
	std::map<uint32_t, VhacdPiece> by_root;
	for (size_t i = 0; i < valid.size(); i++) {
		by_root[find(tri_vertex[i])].triangles.push_back(valid[i]);
	}

	std::vector<VhacdPiece> pending;
	for (auto &entry : by_root) {
		pending.push_back(entry.second);
	}
	const uint32_t budget = p_params.m_maxConvexHulls ? p_params.m_maxConvexHulls : 1;
	const int max_depth = 8;
	while (!pending.empty()) {
		const VhacdPiece piece = pending.back();
		pending.pop_back();
		const std::vector<Vector3> pts = _piece_points(piece);
		Geometry::MeshData mesh;
		const bool solid = _hull(pts, mesh);
		// The piece is already popped, so a cut adds two to what is stored and waiting: with a
		// budget of 4, one hull and one waiting piece still leave room. The budget limits cuts;
		// separate connected pieces are not merged to meet it.
		const bool room = hulls.size() + pending.size() + 2 <= budget;
		VhacdPiece a, b;
		// The split is tested last because it fills a and b. The checks before it are also what
		// ends the loop, with the depth capping one connected piece at 2^8 = 256 hulls.
		if (solid && room && piece.depth < max_depth && piece.triangles.size() > 1 && _concavity(pts, mesh) > p_params.m_concavity && _split(piece, a, b)) {
			pending.push_back(b);
			pending.push_back(a);
			continue;
		}
		if (solid) {
			_emit(pts, &mesh, p_params.m_maxNumVerticesPerCH);
		} else {
			_emit_flat(piece);
		}
	}
	return true;
}

void VhacdDecomposer::GetConvexHull(uint32_t p_index, ConvexHull &r_hull) const {
	// An index past the end gives an empty hull with null pointers.
	if (p_index >= hulls.size()) {
		r_hull = ConvexHull();
		return;
	}
	const VhacdHull &h = hulls[p_index];
	r_hull.m_points = const_cast<double *>(h.points.data());
	r_hull.m_triangles = const_cast<uint32_t *>(h.triangles.data());
	r_hull.m_nPoints = (uint32_t)(h.points.size() / 3);
	r_hull.m_nTriangles = (uint32_t)(h.triangles.size() / 3);
}

} // namespace

VHACD::IVHACD *VHACD::CreateVHACD() {
	return new VhacdDecomposer;
}
