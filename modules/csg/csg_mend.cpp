#include "modules/csg/csg_mend.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Directed edge key of two welded point indices.
uint64_t csg_edge_key(int p_from, int p_to) {
	return (uint64_t(uint32_t(p_from)) << 32) | uint32_t(p_to);
}

// Splits the kept faces where corners of the other side lie on an open edge.
// Cuts along a curve leave corners a hair off the straight edge of the
// neighbouring piece; the sliver between them is too thin to survive the
// weld, so one side has the edge whole and the other in pieces, and the
// surface has a crack. Each segment with an open side is split at the same
// corners whichever face it belongs to, so both of its sides stay matched;
// segments with no open side are left alone, so a surface that is already
// closed comes out exactly as it went in.
class CSGEdgeMender {
public:
	CSGEdgeMender(const Vector<Vector3> &p_points, float p_snap) :
			points(p_points), snap_sq(p_snap * p_snap) {}

	// False when there was nothing to split.
	bool mend(LocalVector<CSGBrushOperation::MeshMerge::Face> &r_faces) {
		std::unordered_map<uint64_t, int> edges;
		edges.reserve(r_faces.size() * 3);
		for (uint32_t i = 0; i < r_faces.size(); i++) {
			for (int k = 0; k < 3; k++) {
				edges[csg_edge_key(r_faces[i].corners[k], r_faces[i].corners[(k + 1) % 3])]++;
			}
		}
		auto count = [&edges](int p_from, int p_to) {
			auto e = edges.find(csg_edge_key(p_from, p_to));
			return e == edges.end() ? 0 : e->second;
		};
		for (auto &e : edges) {
			const int from = int(e.first >> 32);
			const int to = int(uint32_t(e.first));
			if (count(to, from) != e.second) {
				open_segments.insert(csg_edge_key(MIN(from, to), MAX(from, to)));
				add_candidate(from);
				add_candidate(to);
			}
		}
		// The search is quadratic in the cracks' corners: a result that far
		// from closed is not a few misplaced corners, and stays as it is.
		if (open_segments.empty() || candidates.size() > MAX_CANDIDATES) {
			return false;
		}
		// Pieces replace their face in place; a face left with none is
		// removed, the order of the others kept.
		const uint32_t face_count = r_faces.size();
		bool changed = false;
		LocalVector<CSGBrushOperation::MeshMerge::Face> out;
		LocalVector<CSGBrushOperation::MeshMerge::Face> added;
		for (uint32_t i = 0; i < face_count; i++) {
			const CSGBrushOperation::MeshMerge::Face &face = r_faces[i];
			EdgePoints lists[3];
			bool touched = false;
			bool sliver = false;
			for (int k = 0; k < 3; k++) {
				const int s = face.corners[k];
				const int e = face.corners[(k + 1) % 3];
				if (open_segments.count(csg_edge_key(MIN(s, e), MAX(s, e)))) {
					points_on_segment(s, e, lists[k]);
					touched = touched || lists[k].size() > 0;
					sliver = sliver || lists[k].find(face.corners[(k + 2) % 3]) >= 0;
				}
			}
			if (!touched) {
				out.push_back(face);
				continue;
			}
			changed = true;
			if (sliver) {
				// Its third corner lies on the crack: it covers nothing, and
				// its neighbours meet the split edge's other side instead.
				continue;
			}
			pieces.clear();
			split(face, lists);
			for (uint32_t p = 0; p < pieces.size(); p++) {
				(p == 0 ? out : added).push_back(pieces[p]);
			}
		}
		for (uint32_t p = 0; p < added.size(); p++) {
			out.push_back(added[p]);
		}
		r_faces = out;
		return changed;
	}

private:
	typedef LocalVector<int> EdgePoints; // in order from the edge's start
	static const uint32_t MAX_CANDIDATES = 2048;
	const Vector<Vector3> &points;
	const float snap_sq;
	std::unordered_set<uint64_t> open_segments; // lower index first
	LocalVector<int> candidates; // corners of open edges, each once
	LocalVector<CSGBrushOperation::MeshMerge::Face> pieces;

	void add_candidate(int p_point) {
		if (candidates.find(p_point) < 0) {
			candidates.push_back(p_point);
		}
	}

	// The candidates strictly inside the segment and closer to it than the
	// snap distance, in order from p_from. Measured from the lower index, so
	// both sides of the segment find the same corners.
	void points_on_segment(int p_from, int p_to, EdgePoints &r_list) const {
		const int low = MIN(p_from, p_to);
		const int high = MAX(p_from, p_to);
		const Vector3 &a = points[low];
		const Vector3 d = points[high] - a;
		const float length_sq = d.length_squared();
		std::vector<std::pair<float, int>> found;
		for (uint32_t c = 0; c < candidates.size(); c++) {
			const int p = candidates[c];
			if (p == low || p == high) {
				continue;
			}
			const Vector3 ap = points[p] - a;
			const float t = ap.dot(d) / length_sq;
			if (t > 0 && t < 1 && (ap - d * t).length_squared() < snap_sq) {
				found.push_back({ t, p });
			}
		}
		std::sort(found.begin(), found.end());
		if (p_from != low) {
			std::reverse(found.begin(), found.end());
		}
		for (size_t f = 0; f < found.size(); f++) {
			r_list.push_back(found[f].second);
		}
	}

	static Vector2 uv_at(const CSGBrushOperation::MeshMerge::Face &p_face, int p_edge, const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_point) {
		const Vector3 d = p_to - p_from;
		const float t = CLAMP((p_point - p_from).dot(d) / d.length_squared(), 0.0f, 1.0f);
		return p_face.uvs[p_edge] + (p_face.uvs[(p_edge + 1) % 3] - p_face.uvs[p_edge]) * t;
	}

	// Fans the face from the corner opposite an edge with points; the first
	// and last piece keep the points of the other two edges.
	void split(const CSGBrushOperation::MeshMerge::Face &p_face, EdgePoints p_lists[3]) {
		int k = 0;
		while (k < 3 && p_lists[k].size() == 0) {
			k++;
		}
		if (k == 3) {
			const int *c = p_face.corners;
			if (c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) {
				pieces.push_back(p_face);
			}
			return;
		}
		const int next = (k + 1) % 3;
		const int o = (k + 2) % 3;
		const Vector3 &from = points[p_face.corners[k]];
		const Vector3 &to = points[p_face.corners[next]];
		const EdgePoints chain = p_lists[k];
		const uint32_t n = chain.size();
		for (uint32_t i = 0; i <= n; i++) {
			CSGBrushOperation::MeshMerge::Face piece = p_face;
			piece.corners[0] = i == 0 ? p_face.corners[k] : chain[i - 1];
			piece.corners[1] = i == n ? p_face.corners[next] : chain[i];
			piece.corners[2] = p_face.corners[o];
			piece.uvs[0] = i == 0 ? p_face.uvs[k] : uv_at(p_face, k, from, to, points[chain[i - 1]]);
			piece.uvs[1] = i == n ? p_face.uvs[next] : uv_at(p_face, k, from, to, points[chain[i]]);
			piece.uvs[2] = p_face.uvs[o];
			EdgePoints lists[3];
			if (i == n) {
				lists[1] = p_lists[next];
			}
			if (i == 0) {
				lists[2] = p_lists[o];
			}
			split(piece, lists);
		}
	}
};

// The ray test can misjudge a face right at the cut, where it grazes the
// other operand's edges: the result then has a hole the size of that face,
// or the face twice over. A face left out whose every edge closes an open
// edge of the result fills such a hole and is put back; a kept face whose
// every edge is one too many is taken out. A closed result has neither.
void csg_reclassify_enclosed(LocalVector<CSGBrushOperation::MeshMerge::Face> &r_kept, const LocalVector<CSGBrushOperation::MeshMerge::Face> &p_left_out) {
	std::unordered_map<uint64_t, int> edges;
	edges.reserve(r_kept.size() * 3);
	for (uint32_t i = 0; i < r_kept.size(); i++) {
		for (int k = 0; k < 3; k++) {
			edges[csg_edge_key(r_kept[i].corners[k], r_kept[i].corners[(k + 1) % 3])]++;
		}
	}
	auto count = [&edges](int p_from, int p_to) {
		auto e = edges.find(csg_edge_key(p_from, p_to));
		return e == edges.end() ? 0 : e->second;
	};
	// Surplus of an edge over its way back.
	auto surplus = [&count](const CSGBrushOperation::MeshMerge::Face &p_face, int p_edge) {
		const int from = p_face.corners[p_edge];
		const int to = p_face.corners[(p_edge + 1) % 3];
		return count(from, to) - count(to, from);
	};
	bool any_open = false;
	for (auto &e : edges) {
		if (count(int(uint32_t(e.first)), int(e.first >> 32)) != e.second) {
			any_open = true;
			break;
		}
	}
	if (!any_open) {
		return;
	}
	auto change = [&edges](const CSGBrushOperation::MeshMerge::Face &p_face, int p_by) {
		for (int k = 0; k < 3; k++) {
			edges[csg_edge_key(p_face.corners[k], p_face.corners[(k + 1) % 3])] += p_by;
		}
	};
	uint32_t kept = 0;
	for (uint32_t i = 0; i < r_kept.size(); i++) {
		const CSGBrushOperation::MeshMerge::Face &face = r_kept[i];
		if (surplus(face, 0) > 0 && surplus(face, 1) > 0 && surplus(face, 2) > 0) {
			change(face, -1);
			continue;
		}
		r_kept[kept++] = face;
	}
	r_kept.resize(kept);
	for (uint32_t i = 0; i < p_left_out.size(); i++) {
		const CSGBrushOperation::MeshMerge::Face &face = p_left_out[i];
		if (surplus(face, 0) < 0 && surplus(face, 1) < 0 && surplus(face, 2) < 0) {
			change(face, 1);
			r_kept.push_back(face);
		}
	}
}

// Closes the small holes still left along the cut: pieces too thin for the
// 2D cut to keep but too wide to count as lying on an edge. Each loop of open
// edges (one leaving each of its corners, at most a dozen) is covered by a
// fan from its first corner, with the flags and material of the face beside
// its first edge; the new faces have no texture coordinates of their own.
void csg_fill_cut_holes(LocalVector<CSGBrushOperation::MeshMerge::Face> &r_faces) {
	std::unordered_map<uint64_t, int> edges;
	edges.reserve(r_faces.size() * 3);
	for (uint32_t i = 0; i < r_faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			edges[csg_edge_key(r_faces[i].corners[k], r_faces[i].corners[(k + 1) % 3])]++;
		}
	}
	auto count = [&edges](int p_from, int p_to) {
		auto e = edges.find(csg_edge_key(p_from, p_to));
		return e == edges.end() ? 0 : e->second;
	};
	// The one open edge leaving each corner, with the face it belongs to;
	// a corner with more than one is left alone (-2).
	std::unordered_map<int, std::pair<int, int>> next;
	for (uint32_t i = 0; i < r_faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			const int from = r_faces[i].corners[k];
			const int to = r_faces[i].corners[(k + 1) % 3];
			const int extra = count(from, to) - count(to, from);
			if (extra <= 0) {
				continue;
			}
			auto found = next.find(from);
			if (found == next.end() && extra == 1) {
				next[from] = { to, int(i) };
			} else if (found != next.end()) {
				found->second.first = -2;
			} else {
				next[from] = { -2, int(i) };
			}
		}
	}
	const int MAX_LOOP = 12;
	std::unordered_set<int> used;
	for (auto &start : next) {
		if (start.second.first < 0 || used.count(start.first)) {
			continue;
		}
		int loop[MAX_LOOP];
		int length = 0;
		int at = start.first;
		bool closed = false;
		while (length < MAX_LOOP) {
			auto step = next.find(at);
			if (step == next.end() || step->second.first < 0 || used.count(at)) {
				break;
			}
			loop[length++] = at;
			at = step->second.first;
			if (at == start.first) {
				closed = true;
				break;
			}
		}
		if (!closed || length < 3) {
			continue;
		}
		for (int i = 0; i < length; i++) {
			used.insert(loop[i]);
		}
		CSGBrushOperation::MeshMerge::Face fill = r_faces[next[loop[0]].second];
		for (int k = 0; k < 3; k++) {
			fill.uvs[k] = Vector2();
		}
		for (int i = 1; i + 1 < length; i++) {
			fill.corners[0] = loop[0];
			fill.corners[1] = loop[i + 1];
			fill.corners[2] = loop[i];
			r_faces.push_back(fill);
		}
	}
}

} // namespace

bool csg_faces_closed(const LocalVector<CSGBrushOperation::MeshMerge::Face> &p_faces) {
	std::unordered_map<uint64_t, int> edges;
	edges.reserve(p_faces.size() * 3);
	for (uint32_t i = 0; i < p_faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			edges[csg_edge_key(p_faces[i].corners[k], p_faces[i].corners[(k + 1) % 3])]++;
		}
	}
	for (auto &e : edges) {
		auto back = edges.find(csg_edge_key(int(uint32_t(e.first)), int(e.first >> 32)));
		if (back == edges.end() || back->second != e.second) {
			return false;
		}
	}
	return true;
}

// The mends only hold a result to the closed surface its operands promise;
// the open edges of an open operand stay as they are.
bool csg_operand_closed(const CSGBrush &p_brush, float p_snap) {
	CSGBrushOperation::MeshMerge weld(p_snap);
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const CSGBrush::Face &face = p_brush.faces[i];
		weld.add_face(face.vertices, face.uvs, false, false, Ref<Material>(), false);
	}
	LocalVector<CSGBrushOperation::MeshMerge::Face> faces;
	for (int i = 0; i < weld.faces.size(); i++) {
		faces.push_back(weld.faces[i]);
	}
	return csg_faces_closed(faces);
}

void csg_mend_cut(const Vector<Vector3> &p_points, float p_snap, LocalVector<CSGBrushOperation::MeshMerge::Face> &r_kept, const LocalVector<CSGBrushOperation::MeshMerge::Face> &p_left_out) {
	csg_reclassify_enclosed(r_kept, p_left_out);
	// A split can expose the next corner of a crack; a few passes reach the
	// ones that close at all.
	for (int pass = 0; pass < 4 && CSGEdgeMender(p_points, p_snap).mend(r_kept); pass++) {
	}
	csg_fill_cut_holes(r_kept);
}
