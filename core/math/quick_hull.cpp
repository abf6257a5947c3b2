#include "core/math/quick_hull.h"

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/templates/map.h"
#include "core/templates/set.h"

#include <limits>

typedef Geometry::MeshData::Face RetFace;

// The plane through three points: normal (p0 - p2) x (p0 - p1), normalised (a
// zero normal stays zero), at the distance normal . p0.
static Plane _plane_of(const Vector3 &p_p0, const Vector3 &p_p1, const Vector3 &p_p2) {
	return Face3(p_p0, p_p1, p_p2).get_plane(CLOCKWISE);
}

// Face a, b, c turned so that p_inside is not over its plane.
static QuickHull::Face _oriented_face(const Vector3 *p_points, uint32_t p_a, uint32_t p_b, uint32_t p_c, const Vector3 &p_inside) {
	QuickHull::Face f;
	f.vertex_indices[0] = p_a;
	f.vertex_indices[1] = p_b;
	f.vertex_indices[2] = p_c;
	f.plane = _plane_of(p_points[p_a], p_points[p_b], p_points[p_c]);
	if (f.plane.is_point_over(p_inside)) {
		SWAP(f.vertex_indices[0], f.vertex_indices[1]);
		f.plane = -f.plane;
	}
	return f;
}

// Enters the three edges of a triangle into p_edges, the element as left or right.
template <class E, class C>
static void _connect_edges(Map<QuickHull::Edge, C> &p_edges, const uint32_t *p_indices, E *p_element) {
	for (int i = 0; i < 3; i++) {
		const uint32_t a = p_indices[i];
		const uint32_t b = p_indices[(i + 1) % 3];
		const QuickHull::Edge e(a, b);
		typename Map<QuickHull::Edge, C>::Element *F = p_edges.find(e);
		if (!F) {
			F = p_edges.insert(e, C());
		}
		if (e.vertices[0] == a) {
			F->value().left = p_element;
		} else {
			F->value().right = p_element;
		}
	}
}

// Marks the first of each group of points that snap to the same 0.0001 grid point.
static void _mark_distinct(const Vector3 *p_points, int p_count, uint8_t *r_valid) {
	Set<Vector3> seen;
	const real_t step = 0.0001f;
	for (int i = 0; i < p_count; i++) {
		const Vector3 snapped = p_points[i].snapped(Vector3(step, step, step));
		r_valid[i] = !seen.has(snapped);
		if (r_valid[i]) {
			seen.insert(snapped);
		}
	}
}

// The index of the valid point with the largest score (the first on ties).
template <class F>
static int _best_point(const uint8_t *p_valid, int p_count, F p_score) {
	int best = -1;
	real_t best_score = 0;
	for (int i = 0; i < p_count; i++) {
		if (!p_valid[i]) {
			continue;
		}
		const real_t s = p_score(i);
		if (best == -1 || s > best_score) {
			best = i;
			best_score = s;
		}
	}
	return best;
}

// The four corners of the first simplex: the extremes on the longest axis, the
// point farthest from their line and the one farthest from the plane of the
// three. False when the points lie on one line or in one plane (within p_flat).
static bool _find_simplex(const Vector3 *p_points, const uint8_t *p_valid, int p_count, const AABB &p_box, real_t p_flat, int r_simplex[4]) {
	const int axis = p_box.get_longest_axis_index();
	r_simplex[0] = _best_point(p_valid, p_count, [&](int i) { return -p_points[i][axis]; });
	r_simplex[1] = _best_point(p_valid, p_count, [&](int i) { return p_points[i][axis]; });

	const Vector3 &s0 = p_points[r_simplex[0]];
	const Vector3 u = s0 - p_points[r_simplex[1]];
	auto line_distance = [&](int i) {
		const Vector3 n = u.cross(s0 - p_points[i]).cross(u).normalized();
		return Math::abs(n.dot(s0) - n.dot(p_points[i]));
	};
	r_simplex[2] = _best_point(p_valid, p_count, line_distance);

	const Plane base = _plane_of(s0, p_points[r_simplex[1]], p_points[r_simplex[2]]);
	auto plane_distance = [&](int i) { return Math::abs(base.distance_to(p_points[i])); };
	r_simplex[3] = _best_point(p_valid, p_count, plane_distance);

	return line_distance(r_simplex[2]) > p_flat && plane_distance(r_simplex[3]) > p_flat;
}

// Grows the hull by its farthest outside point until no face has points left.
// A face is lit by the apex only when the apex stands more than p_lit above
// it: points of a grid lie exactly in the planes of many faces, and rounding
// would light such a face by chance, making a new face over a horizon edge
// that runs through the apex (a zero normal) and a hull that no longer holds
// the points. The apex's own face is lit whatever: it was put there for
// standing more than p_tolerance above it, and a pass that lit nothing would
// leave the same face at the back with the same points for every pass of
// the loop, then hand out the unfinished hull as OK.
static Error _expand(List<QuickHull::Face> &p_faces, const Vector3 *p_points, const Vector3 &p_centroid, real_t p_tolerance, real_t p_lit) {
	QV_REPORTS_AS("build"); // a stage of build
	uint32_t passes_left = 0xFFFFFFFF;
	while (p_faces.back() && p_faces.back()->get().outside_points.size() && passes_left-- > 0) {
		const QuickHull::Face &f = p_faces.back()->get();

		int next = -1;
		real_t next_d = 0;
		for (int i = 0; i < f.outside_points.size(); i++) {
			const real_t d = f.plane.distance_to(p_points[f.outside_points[i]]);
			if (d > next_d) {
				next_d = d;
				next = i;
			}
		}
		ERR_FAIL_COND_V(next == -1, ERR_BUG);
		const int apex = f.outside_points[next];
		const Vector3 &v = p_points[apex];

		// The faces the apex sees, and the edges of them.
		List<List<QuickHull::Face>::Element *> lit_faces;
		Map<QuickHull::Edge, QuickHull::FaceConnect> lit_edges;
		for (List<QuickHull::Face>::Element *E = p_faces.front(); E; E = E->next()) {
			if (E == p_faces.back() || E->get().plane.distance_to(v) > p_lit) {
				lit_faces.push_back(E);
				_connect_edges(lit_edges, E->get().vertex_indices, E);
			}
		}

		// A new face from the apex over every horizon edge (an edge of one lit face).
		List<List<QuickHull::Face>::Element *> new_faces;
		for (Map<QuickHull::Edge, QuickHull::FaceConnect>::Element *E = lit_edges.front(); E; E = E->next()) {
			const QuickHull::FaceConnect &fc = E->value();
			if (fc.left && fc.right) {
				continue;
			}
			const QuickHull::Edge &e = E->key();
			new_faces.push_back(p_faces.push_back(_oriented_face(p_points, apex, e.vertices[0], e.vertices[1], p_centroid)));
		}

		// The lit faces' points go to the first new face they are over; the rest are inside.
		for (List<List<QuickHull::Face>::Element *>::Element *L = lit_faces.front(); L; L = L->next()) {
			const Vector<int> &outside = L->get()->get().outside_points;
			for (int i = 0; i < outside.size(); i++) {
				if (outside[i] == apex) {
					continue;
				}
				for (List<List<QuickHull::Face>::Element *>::Element *N = new_faces.front(); N; N = N->next()) {
					QuickHull::Face &nf = N->get()->get();
					if (nf.plane.distance_to(p_points[outside[i]]) > p_tolerance) {
						nf.outside_points.push_back(outside[i]);
						break;
					}
				}
			}
		}

		for (List<List<QuickHull::Face>::Element *>::Element *L = lit_faces.front(); L; L = L->next()) {
			p_faces.erase(L->get());
		}
		// Finished faces go to the front: the back is where the work is.
		for (List<List<QuickHull::Face>::Element *>::Element *N = new_faces.front(); N; N = N->next()) {
			if (N->get()->get().outside_points.size() == 0) {
				p_faces.move_to_front(N->get());
			}
		}
	}
	// Every face lit at once (only rounding of non-numbers gets here): an
	// empty face list would be handed out as a hull, a failure as success.
	ERR_FAIL_COND_V(p_faces.empty(), ERR_BUG);
	return OK;
}

typedef List<RetFace>::Element RetFaceElement;
typedef Map<QuickHull::Edge, QuickHull::RetFaceConnect> RetEdgeMap;

// The face across the edge p_a - p_b from p_e: null when the edge is not in
// p_edges, p_e is on both sides of it or on its only side, with the broken
// case reported when p_report.
static RetFaceElement *_neighbour(RetFaceElement *p_e, uint32_t p_a, uint32_t p_b, RetEdgeMap &p_edges, bool p_report) {
	QV_REPORTS_AS("build"); // a stage of build
	// Runs once: each check leaves it with its report.
	do {
		RetEdgeMap::Element *F = p_edges.find(QuickHull::Edge(p_a, p_b));
		if (!p_report) {
			return F && F->value().left != F->value().right ? (F->value().left == p_e ? F->value().right : F->value().left) : nullptr;
		}
		ERR_CONTINUE(!F);
		RetFaceElement *const E = p_e; // the name the reports give
		RetFaceElement *O = F->value().left == E ? F->value().right : F->value().left;
		ERR_CONTINUE(O == E);
		ERR_CONTINUE(O == NULL);
		return O;
	} while (false);
	return nullptr;
}

// Merges into each face, in list order, every face that reaches it across
// edges through faces whose planes approximately equal its own; the merged
// polygon is the outline of them all, starting where the face's own indices
// do and going on in their winding.
//
// The outline is taken whole, not grown one neighbour at a time by splicing
// the neighbour's vertices in beside the shared edge: points of a grid lying
// in the plane of a side become vertices inside that side when taken as
// apexes before the side was reached, and the triangles round such a vertex
// share two edges with the grown face, or touch it at a vertex. Spliced in,
// those gave a polygon passing a vertex twice or running along an edge both
// ways, an edge with the face on both sides (reported as a face joined to
// itself), faces wound the wrong way and an edge list that no longer matched
// the faces. Inner vertices are not part of the outline, and an edge between
// two merged faces leaves the edge map. A group whose outline is not one
// loop passing each vertex once stays as the triangles it was.
static void _join_coplanar(List<RetFace> &p_faces, RetEdgeMap &p_edges) {
	Set<RetFaceElement *> done; // the faces before E: each has had its turn
	for (RetFaceElement *E = p_faces.front(); E; E = E->next()) {
		done.insert(E);
		const Plane plane = E->get().plane;

		// The group, gathered across edges from E.
		Vector<RetFaceElement *> group;
		Set<RetFaceElement *> in_group;
		group.push_back(E);
		in_group.insert(E);
		for (int g = 0; g < group.size(); g++) {
			const Vector<int> &idx = group[g]->get().indices;
			for (int k = 0; k < idx.size(); k++) {
				RetFaceElement *O = _neighbour(group[g], idx[k], idx[(k + 1) % idx.size()], p_edges, true);
				if (!O || in_group.has(O) || done.has(O) || !O->get().plane.is_equal_approx(plane)) {
					continue;
				}
				group.push_back(O);
				in_group.insert(O);
			}
		}
		if (group.size() == 1) {
			continue;
		}

		// Its outline: every edge of its faces whose other side is outside it,
		// from each vertex to the next.
		Map<int, int> outline;
		bool one_loop = true;
		for (int g = 0; g < group.size() && one_loop; g++) {
			const Vector<int> &idx = group[g]->get().indices;
			for (int k = 0; k < idx.size(); k++) {
				const int u = idx[k], v = idx[(k + 1) % idx.size()];
				RetFaceElement *O = _neighbour(group[g], u, v, p_edges, false);
				if (O && in_group.has(O)) {
					continue;
				}
				if (outline.has(u)) {
					one_loop = false; // the outline passes u twice
					break;
				}
				outline.insert(u, v);
			}
		}
		int start = -1;
		const Vector<int> &own = E->get().indices;
		for (int k = 0; k < own.size() && start == -1; k++) {
			if (outline.has(own[k])) {
				start = own[k];
			}
		}
		if (start == -1 && outline.size()) {
			start = outline.front()->key();
		}
		Vector<int> loop;
		for (int u = start; one_loop && u != -1;) {
			loop.push_back(u);
			Map<int, int>::Element *N = outline.find(u);
			u = N ? N->value() : -1;
			if (u == start) {
				break;
			}
			if (u == -1 || loop.size() > outline.size()) {
				one_loop = false;
			}
		}
		if (!one_loop || loop.size() != outline.size() || loop.size() < 3) {
			continue;
		}

		// The edges inside the group go; those round it now border E.
		for (int g = 0; g < group.size(); g++) {
			const Vector<int> &idx = group[g]->get().indices;
			for (int k = 0; k < idx.size(); k++) {
				RetEdgeMap::Element *F = p_edges.find(QuickHull::Edge(idx[k], idx[(k + 1) % idx.size()]));
				if (!F) {
					continue;
				}
				QuickHull::RetFaceConnect &fc = F->value();
				if (fc.left && fc.right && in_group.has(fc.left) && in_group.has(fc.right)) {
					p_edges.erase(F);
					continue;
				}
				if (fc.left && in_group.has(fc.left)) {
					fc.left = E;
				}
				if (fc.right && in_group.has(fc.right)) {
					fc.right = E;
				}
			}
		}
		E->get().indices = loop;
		for (int g = 1; g < group.size(); g++) {
			p_faces.erase(group[g]);
		}
	}
}

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	const int n = p_points.size();
	const Vector3 *points = p_points.ptr();

	AABB box;
	for (int i = 0; i < n; i++) {
		if (i == 0) {
			box.position = points[i];
		} else {
			box.expand_to(points[i]);
		}
	}
	if (box.size == Vector3()) {
		return ERR_CANT_CREATE; // no points, or all the same
	}

	Vector<uint8_t> valid;
	// Arrays the allocator refuses would be written through null, here and below.
	ERR_FAIL_COND_V(valid.resize(n) != OK, ERR_OUT_OF_MEMORY);
	_mark_distinct(points, n, valid.ptrw());

	// The hull is worked out on the points taken from the box's corner. From
	// the origin, a distance between points near 1e5 carries rounding of a
	// hundredth, more than the tolerance below: a point put over a face for
	// standing out by more than the tolerance did not light it, and a solid
	// unit cube near 1e6 was refused as flat. From the corner the coordinates
	// are no larger than the box, and the difference of two close floats is
	// exact, so the points stay where they are.
	Vector<Vector3> local_points;
	// A copy the allocator refuses would be written through an empty buffer.
	ERR_FAIL_COND_V(local_points.resize(n) != OK, ERR_OUT_OF_MEMORY);
	Vector3 *local = local_points.ptrw();
	for (int i = 0; i < n; i++) {
		local[i] = points[i] - box.position;
	}

	const real_t size_sum = box.size.x + box.size.y + box.size.z;
	const real_t tolerance = (real_t)((double)size_sum * 0.003);

	// Distances worked out from those coordinates are rounded by a few units
	// in the last place of the box's largest side: within that, a point lies
	// in a plane. Any more would refuse thin solids, a slab 0.00001 high over
	// a unit square.
	const real_t epsilon = std::numeric_limits<real_t>::epsilon();
	const real_t rounding = MAX(box.size.x, MAX(box.size.y, box.size.z)) * 8 * epsilon;
	// A face is lit within the rounding, never within more than the
	// tolerance: a point outside a face by the tolerance lights it.
	const real_t lit = MIN(rounding, tolerance);
	// Points meant to lie in one plane or on one line stand off it by up to
	// the float spacing where they are (at most their magnitude times
	// epsilon), so input is flat within a couple of those spacings as well.
	real_t magnitude = 0;
	for (int i = 0; i < 3; i++) {
		magnitude = MAX(magnitude, MAX(Math::abs(box.position[i]), Math::abs(box.position[i] + box.size[i])));
	}
	const real_t flat = rounding + magnitude * 2 * epsilon;

	int simplex[4];
	if (!_find_simplex(local, valid.ptr(), n, box, flat, simplex)) {
		// On one line or in one plane, to within rounding. Built on, such a
		// simplex (its fourth corner may repeat the first) has faces
		// of no area and zero normals that the join then reports as broken,
		// and the points beside its one real triangle are dropped (a
		// square's hull would be a triangle): a wrong hull returned as OK.
		// A simplex barely off flat orients its faces by rounding noise.
		return ERR_CANT_CREATE;
	}
	Vector3 centroid;
	for (int i = 0; i < 4; i++) {
		centroid += local[simplex[i]];
	}
	centroid *= 0.25f;

	static const int simplex_faces[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
	List<Face> faces;
	for (int i = 0; i < 4; i++) {
		const int *row = simplex_faces[i];
		faces.push_back(_oriented_face(local, simplex[row[0]], simplex[row[1]], simplex[row[2]], centroid));
	}

	// Each point to the first face it is over by more than the tolerance; the rest are inside.
	for (int i = 0; i < n; i++) {
		if (!valid[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3]) {
			continue;
		}
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(local[i]) > tolerance) {
				E->get().outside_points.push_back(i);
				break;
			}
		}
	}
	faces.sort();

	const Error err = _expand(faces, local, centroid, tolerance, lit);
	if (err != OK) {
		return err;
	}

	List<RetFace> ret_faces;
	Map<Edge, RetFaceConnect> ret_edges;
	for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
		RetFace f;
		// The plane back where the caller's points are, summed in double so
		// that the one rounding is that of the result.
		const Plane &p = E->get().plane;
		f.plane = Plane(p.normal, (real_t)((double)p.d + (double)p.normal.x * box.position.x + (double)p.normal.y * box.position.y + (double)p.normal.z * box.position.z));
		for (int i = 0; i < 3; i++) {
			f.indices.push_back(E->get().vertex_indices[i]);
		}
		_connect_edges(ret_edges, E->get().vertex_indices, ret_faces.push_back(f));
	}
	_join_coplanar(ret_faces, ret_edges);

	Geometry::MeshData mesh;
	ERR_FAIL_COND_V(mesh.faces.resize(ret_faces.size()) != OK || mesh.edges.resize(ret_edges.size()) != OK, ERR_OUT_OF_MEMORY);
	RetFace *out_faces = mesh.faces.ptrw();
	for (List<RetFace>::Element *E = ret_faces.front(); E; E = E->next()) {
		*out_faces++ = E->get();
	}
	Geometry::MeshData::Edge *out_edges = mesh.edges.ptrw();
	for (Map<Edge, RetFaceConnect>::Element *E = ret_edges.front(); E; E = E->next()) {
		out_edges->a = E->key().vertices[0];
		out_edges->b = E->key().vertices[1];
		out_edges++;
	}
	mesh.vertices = p_points;
	r_mesh = mesh;
	return OK;
}
