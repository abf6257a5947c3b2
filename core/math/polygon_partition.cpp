#include "core/math/polygon_partition.h"

// (a - o) x (b - o), the two products first: positive when o -> a -> b turns
// counter-clockwise.
static QV_FORCE_INLINE real_t _cross(const Vector2 &p_o, const Vector2 &p_a, const Vector2 &p_b) {
	return (p_a.x - p_o.x) * (p_b.y - p_o.y) - (p_a.y - p_o.y) * (p_b.x - p_o.x);
}

static QV_FORCE_INLINE bool _is_convex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return _cross(p_a, p_b, p_c) > 0;
}

void TriangulatorPoly::Clear() {
	points = Vector<Vector2>();
	is_hole = false;
}

bool TriangulatorPoly::Init(int64_t p_count) {
	Clear();
	ERR_FAIL_COND_V(p_count < 0 || p_count > INT32_MAX, false);
	return points.resize(int(p_count)) == OK;
}

int TriangulatorPoly::GetOrientation() const {
	const int n = points.size();
	if (n == 0) {
		return 0;
	}
	const Vector2 *p = points.ptr();
	real_t area = 0;
	for (int i = 0; i < n - 1; i++) {
		area += p[i].x * p[i + 1].y - p[i].y * p[i + 1].x;
	}
	area += p[n - 1].x * p[0].y - p[n - 1].y * p[0].x;
	if (area > 0) {
		return TRIANGULATOR_CCW;
	}
	if (area < 0) {
		return TRIANGULATOR_CW;
	}
	return 0;
}

void TriangulatorPoly::SetOrientation(int p_orientation) {
	const int orientation = GetOrientation();
	if (orientation && orientation != p_orientation) {
		Invert();
	}
}

/* Hole removal */

// Whether p lies in the cone at p2 between the edges to p1 and p3.
static bool _in_cone(const Vector2 &p_p1, const Vector2 &p_p2, const Vector2 &p_p3, const Vector2 &p_p) {
	if (_is_convex(p_p1, p_p2, p_p3)) {
		return _is_convex(p_p1, p_p2, p_p) && _is_convex(p_p2, p_p3, p_p);
	}
	return _is_convex(p_p1, p_p2, p_p) || _is_convex(p_p2, p_p3, p_p);
}

// Whether two segments cross. Segments sharing an end never do; otherwise they
// do unless one lies strictly on one side of the other's line.
static bool _segments_cross(const Vector2 &p_a1, const Vector2 &p_a2, const Vector2 &p_b1, const Vector2 &p_b2) {
	if (p_a1 == p_b1 || p_a1 == p_b2 || p_a2 == p_b1 || p_a2 == p_b2) {
		return false;
	}
	const Vector2 a_normal(p_a2.y - p_a1.y, p_a1.x - p_a2.x);
	const Vector2 b_normal(p_b2.y - p_b1.y, p_b1.x - p_b2.x);

	const real_t b1_side = (p_b1 - p_a1).dot(a_normal);
	const real_t b2_side = (p_b2 - p_a1).dot(a_normal);
	const real_t a1_side = (p_a1 - p_b1).dot(b_normal);
	const real_t a2_side = (p_a2 - p_b1).dot(b_normal);

	if (a1_side * a2_side > 0) {
		return false;
	}
	if (b1_side * b2_side > 0) {
		return false;
	}
	return true;
}

// Whether the segment from p_from to p_to crosses an edge of an outer polygon.
static bool _crosses_outer_edge(const List<TriangulatorPoly> &p_polys, const Vector2 &p_from, const Vector2 &p_to) {
	for (const List<TriangulatorPoly>::Element *E = p_polys.front(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		if (poly.IsHole()) {
			continue;
		}
		const int64_t n = poly.GetNumPoints();
		for (int64_t i = 0; i < n; i++) {
			if (_segments_cross(p_from, p_to, poly[i], poly[(i + 1) % n])) {
				return true;
			}
		}
	}
	return false;
}

// Cuts the hole with the rightmost point open to an outer vertex it sees.
// False when there is no hole left (r_done set) or the hole sees no vertex.
static bool _join_one_hole(List<TriangulatorPoly> &p_polys, bool &r_done) {
	List<TriangulatorPoly>::Element *hole = nullptr;
	int64_t hole_index = 0;
	for (List<TriangulatorPoly>::Element *E = p_polys.front(); E; E = E->next()) {
		if (!E->get().IsHole()) {
			continue;
		}
		if (!hole) {
			hole = E;
			hole_index = 0;
		}
		for (int64_t i = 0; i < E->get().GetNumPoints(); i++) {
			if (E->get()[i].x > hole->get()[hole_index].x) {
				hole = E;
				hole_index = i;
			}
		}
	}
	r_done = hole == nullptr;
	if (r_done) {
		return false;
	}
	const Vector2 hole_point = hole->get()[hole_index];

	List<TriangulatorPoly>::Element *outer = nullptr;
	int64_t outer_index = 0;
	Vector2 best;
	for (List<TriangulatorPoly>::Element *E = p_polys.front(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		if (poly.IsHole()) {
			continue;
		}
		const int64_t n = poly.GetNumPoints();
		for (int64_t i = 0; i < n; i++) {
			const Vector2 &candidate = poly[i];
			if (candidate.x <= hole_point.x) {
				continue;
			}
			if (!_in_cone(poly[(i + n - 1) % n], candidate, poly[(i + 1) % n], hole_point)) {
				continue;
			}
			if (outer) {
				const Vector2 to_candidate = (candidate - hole_point).normalized();
				const Vector2 to_best = (best - hole_point).normalized();
				if (to_best.x > to_candidate.x) {
					continue;
				}
			}
			if (!_crosses_outer_edge(p_polys, hole_point, candidate)) {
				outer = E;
				outer_index = i;
				best = candidate;
			}
		}
	}
	if (!outer) {
		return false;
	}

	// Outer points 0..b, once round the hole from its point back to it, outer points b..m-1.
	const TriangulatorPoly &o = outer->get();
	const TriangulatorPoly &h = hole->get();
	const int64_t m = o.GetNumPoints();
	const int64_t k = h.GetNumPoints();
	TriangulatorPoly joined;
	if (!joined.Init(m + k + 2)) {
		return false;
	}
	int64_t at = 0;
	for (int64_t i = 0; i <= outer_index; i++) {
		joined[at++] = o[i];
	}
	for (int64_t i = 0; i <= k; i++) {
		joined[at++] = h[(i + hole_index) % k];
	}
	for (int64_t i = outer_index; i < m; i++) {
		joined[at++] = o[i];
	}

	p_polys.erase(hole);
	p_polys.erase(outer);
	p_polys.push_back(joined);
	return true;
}

int TriangulatorPartition::RemoveHoles(const List<TriangulatorPoly> *p_inpolys, List<TriangulatorPoly> *p_outpolys) {
	List<TriangulatorPoly> polys;
	for (const List<TriangulatorPoly>::Element *E = p_inpolys->front(); E; E = E->next()) {
		if (E->get().IsHole() && E->get().GetNumPoints() == 0) {
			continue; // an empty hole takes nothing away and has no point to cut from
		}
		polys.push_back(E->get());
	}
	bool done = false;
	while (!done) {
		if (!_join_one_hole(polys, done) && !done) {
			return 0;
		}
	}
	for (const List<TriangulatorPoly>::Element *E = polys.front(); E; E = E->next()) {
		p_outpolys->push_back(E->get());
	}
	return 1;
}

/* Convex partition */

void TriangulatorPartition::UpdateVertex(PartitionVertex *p_v, PartitionVertex *p_vertices, int64_t p_count) {
	const Vector2 &a = p_v->previous->position;
	const Vector2 &v = p_v->position;
	const Vector2 &b = p_v->next->position;

	p_v->is_convex = _is_convex(a, v, b);

	const Vector2 to_a = (a - v).normalized();
	const Vector2 to_b = (b - v).normalized();
	p_v->angle = to_a.x * to_b.x + to_a.y * to_b.y;

	p_v->is_ear = p_v->is_convex;
	if (!p_v->is_ear) {
		return;
	}
	for (int64_t i = 0; i < p_count; i++) {
		const Vector2 &q = p_vertices[i].position;
		if (q == v || q == a || q == b) {
			continue;
		}
		// Inside or on an edge of the triangle a, v, b.
		if (!_is_convex(a, q, v) && !_is_convex(v, q, b) && !_is_convex(b, q, a)) {
			p_v->is_ear = false;
			return;
		}
	}
}

static TriangulatorPoly _triangle(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	TriangulatorPoly t;
	if (t.Init(3)) {
		t[0] = p_a;
		t[1] = p_b;
		t[2] = p_c;
	}
	return t;
}

// Ear clipping that always takes the sharpest ear; false when no ear is left.
static bool _triangulate_ears(const TriangulatorPoly &p_poly, List<TriangulatorPoly> &r_triangles) {
	const int64_t n = p_poly.GetNumPoints();
	if (n == 3) {
		r_triangles.push_back(p_poly);
		return true;
	}
	Vector<TriangulatorPartition::PartitionVertex> storage;
	if (storage.resize(int(n)) != OK) {
		return false;
	}
	TriangulatorPartition::PartitionVertex *vertices = storage.ptrw();
	for (int64_t i = 0; i < n; i++) {
		vertices[i].position = p_poly[i];
		vertices[i].previous = &vertices[(i + n - 1) % n];
		vertices[i].next = &vertices[(i + 1) % n];
	}
	for (int64_t i = 0; i < n; i++) {
		TriangulatorPartition::UpdateVertex(&vertices[i], vertices, n);
	}

	for (int64_t i = 0; i < n - 3; i++) {
		TriangulatorPartition::PartitionVertex *ear = nullptr;
		for (int64_t j = 0; j < n; j++) {
			TriangulatorPartition::PartitionVertex &c = vertices[j];
			if (c.is_active && c.is_ear && (!ear || c.angle > ear->angle)) {
				ear = &c;
			}
		}
		if (!ear) {
			return false;
		}
		r_triangles.push_back(_triangle(ear->previous->position, ear->position, ear->next->position));
		ear->is_active = false;
		ear->previous->next = ear->next;
		ear->next->previous = ear->previous;
		if (i == n - 4) {
			break;
		}
		TriangulatorPartition::UpdateVertex(ear->previous, vertices, n);
		TriangulatorPartition::UpdateVertex(ear->next, vertices, n);
	}
	for (int64_t i = 0; i < n; i++) {
		if (vertices[i].is_active) {
			r_triangles.push_back(_triangle(vertices[i].previous->position, vertices[i].position, vertices[i].next->position));
			break;
		}
	}
	return true;
}

// Finds the edge p_to -> p_from (the reverse of an edge of the current part)
// in the parts after p_after; r_index is where p_to stands in the match.
static List<TriangulatorPoly>::Element *_find_reverse_edge(List<TriangulatorPoly>::Element *p_after, const Vector2 &p_from, const Vector2 &p_to, int64_t &r_index) {
	for (List<TriangulatorPoly>::Element *E = p_after->next(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		const int64_t n = poly.GetNumPoints();
		for (int64_t i = 0; i < n; i++) {
			if (poly[i] == p_to && poly[(i + 1) % n] == p_from) {
				r_index = i;
				return E;
			}
		}
	}
	return nullptr;
}

// Drops diagonals between convex parts while both merged corners stay convex.
static bool _merge_convex(List<TriangulatorPoly> &p_parts) {
	for (List<TriangulatorPoly>::Element *E1 = p_parts.front(); E1; E1 = E1->next()) {
		for (int64_t i11 = 0; i11 < E1->get().GetNumPoints(); i11++) {
			const TriangulatorPoly &p1 = E1->get();
			const int64_t n1 = p1.GetNumPoints();
			const int64_t i12 = (i11 + 1) % n1;
			int64_t i21 = 0;
			List<TriangulatorPoly>::Element *E2 = _find_reverse_edge(E1, p1[i11], p1[i12], i21);
			if (!E2) {
				continue;
			}
			const TriangulatorPoly &p2 = E2->get();
			const int64_t n2 = p2.GetNumPoints();
			const int64_t i22 = (i21 + 1) % n2;

			if (!_is_convex(p1[(i11 + n1 - 1) % n1], p1[i11], p2[(i22 + 1) % n2])) {
				continue;
			}
			if (!_is_convex(p2[(i21 + n2 - 1) % n2], p1[i12], p1[(i12 + 1) % n1])) {
				continue;
			}

			TriangulatorPoly merged;
			if (!merged.Init(n1 + n2 - 2)) {
				return false;
			}
			int64_t at = 0;
			for (int64_t j = i12; j != i11; j = (j + 1) % n1) {
				merged[at++] = p1[j];
			}
			for (int64_t j = i22; j != i21; j = (j + 1) % n2) {
				merged[at++] = p2[j];
			}
			p_parts.erase(E2);
			E1->get() = merged;
			i11 = -1; // rescan the merged part
		}
	}
	return true;
}

int TriangulatorPartition::ConvexPartition_HM(const TriangulatorPoly *p_poly, List<TriangulatorPoly> *p_parts) {
	const int64_t n = p_poly->GetNumPoints();
	bool has_reflex = false;
	for (int64_t i = 0; i < n && !has_reflex; i++) {
		has_reflex = _cross((*p_poly)[(i + n - 1) % n], (*p_poly)[i], (*p_poly)[(i + 1) % n]) < 0;
	}
	if (!has_reflex) {
		p_parts->push_back(*p_poly);
		return 1;
	}

	List<TriangulatorPoly> working;
	if (!_triangulate_ears(*p_poly, working) || !_merge_convex(working)) {
		return 0;
	}
	for (const List<TriangulatorPoly>::Element *E = working.front(); E; E = E->next()) {
		p_parts->push_back(E->get());
	}
	return 1;
}
