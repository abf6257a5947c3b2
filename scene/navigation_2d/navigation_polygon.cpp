/*
 * Keeps a 2D area in two forms: closed outlines as drawn, and the convex index polygons cut from
 * them. The accessors copy either form in or out and leave the other alone, so an edited outline
 * has no effect on the polygons until make_polygons_from_outlines runs. That rebuild sorts
 * outlines into boundaries and holes by counting ray crossings, joins the holes into their
 * boundaries, splits the result into convex pieces and merges the corners the pieces share.
 * Vertices and polygons are replaced only after every partition step has succeeded.
 */
#include "scene/navigation_2d/navigation_polygon.h"

#include "core/math/geometry.h"
#include "core/math/polygon_partition.h"
#include "core/object/class_db.h"
#include "core/templates/map.h"

#include <cstring>

namespace {

// Orders points by the bits of x, then of y: a float comparison would take
// -0 and +0 for one point (and NaN for every point).
struct _VertexBitsLess {
	// Packs x into the high 32 bits and y into the low ones, so y decides only when the x bits
	// match. The order is not numeric (negative values sort after positive ones), which is enough
	// for lookup but not for sorting by position.
	static uint64_t bits(const Vector2 &p_v) {
		uint32_t x, y;
		memcpy(&x, &p_v.x, sizeof(x));
		memcpy(&y, &p_v.y, sizeof(y));
		return (uint64_t(x) << 32) | y;
	}
	bool operator()(const Vector2 &p_a, const Vector2 &p_b) const { return bits(p_a) < bits(p_b); }
};

} // namespace

namespace {

// Stored, never offered for editing.
const uint32_t NAVPOLY_STORED_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

// A point far beyond every outline of at least three points, in both axes:
// the far end of the ray that counts how many outlines surround another.
Vector2 navpoly_outside_point(const Vector<PoolVector<Vector2>> &p_outlines) {
	// With outlines reaching at most x = 10 and y = 10, the result is (10.7239784, 10.819238).
	Vector2 largest(-1e10, -1e10);
	for (int i = 0; i < p_outlines.size(); i++) {
		const PoolVector<Vector2> &outline = p_outlines[i];
		if (outline.size() < 3) {
			continue;
		}
		PoolVector<Vector2>::Read r = outline.read();
		for (int j = 0; j < outline.size(); j++) {
			largest.x = MAX(largest.x, r[j].x);
			largest.y = MAX(largest.y, r[j].y);
		}
	}
	return largest + Vector2(0.7239784, 0.819238);
}

// How many edges of the other outlines the ray from outline p_which's first
// point to p_outside crosses: odd means the outline is a hole.
int navpoly_crossings(const Vector<PoolVector<Vector2>> &p_outlines, int p_which, const Vector2 &p_outside) {
	// Needs a non-empty outline p_which; the caller has already skipped those under three points.
	const Vector2 from = p_outlines[p_which][0];
	int count = 0;
	for (int j = 0; j < p_outlines.size(); j++) {
		const PoolVector<Vector2> &other = p_outlines[j];
		const int n = other.size();
		// An outline's own edges are left out because the ray starts on them.
		if (j == p_which || n < 3) {
			continue;
		}
		PoolVector<Vector2>::Read r = other.read();
		for (int k = 0; k < n; k++) {
			// The modulo adds the closing edge from the last point to the first.
			if (Geometry::segment_intersects_segment_2d(from, p_outside, r[k], r[(k + 1) % n], nullptr)) {
				count++;
			}
		}
	}
	return count;
}

} // namespace

void NavigationPolygon::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

Vector<int> NavigationPolygon::get_polygon(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

// Swaps in the new points without emitting "changed".
void NavigationPolygon::set_outline(int p_idx, const PoolVector<Vector2> &p_outline) {
	ERR_FAIL_INDEX(p_idx, outlines.size());
	outlines.write[p_idx] = p_outline;
}

PoolVector<Vector2> NavigationPolygon::get_outline(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, outlines.size(), PoolVector<Vector2>());
	return outlines[p_idx];
}

void NavigationPolygon::remove_outline(int p_idx) {
	ERR_FAIL_INDEX(p_idx, outlines.size());
	// Later outlines move down one place, so indices held by callers shift.
	outlines.remove(p_idx);
}

// Replaces the whole list. Indices are not compared with the vertices, so the two properties may
// be restored in either order.
void NavigationPolygon::_set_polygons(const Array &p_array) {
	polygons.resize(p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		polygons.write[i].indices = p_array[i];
	}
}

Array NavigationPolygon::_get_polygons() const {
	Array ret;
	ret.resize(polygons.size());
	for (int i = 0; i < polygons.size(); i++) {
		ret[i] = polygons[i].indices;
	}
	return ret;
}

void NavigationPolygon::_set_outlines(const Array &p_array) {
	outlines.resize(p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		outlines.write[i] = p_array[i];
	}
}

Array NavigationPolygon::_get_outlines() const {
	Array ret;
	ret.resize(outlines.size());
	for (int i = 0; i < outlines.size(); i++) {
		ret[i] = outlines[i];
	}
	return ret;
}

void NavigationPolygon::make_polygons_from_outlines() {
	const Vector2 outside = navpoly_outside_point(outlines);
	List<TriangulatorPoly> in_poly;
	for (int i = 0; i < outlines.size(); i++) {
		const PoolVector<Vector2> &outline = outlines[i];
		if (outline.size() < 3) {
			continue;
		}
		// For nested squares, the outermost gets 0 crossings and is a boundary, one inside it gets
		// 1 and is a hole, and an island within that hole gets 2 and is a boundary again.
		const bool hole = navpoly_crossings(outlines, i, outside) % 2 == 1;
		TriangulatorPoly tp;
		tp.Init(outline.size());
		PoolVector<Vector2>::Read r = outline.read();
		for (int j = 0; j < outline.size(); j++) {
			tp[j] = r[j];
		}
		// The partitioner tells the two kinds apart by winding as well as by flag: boundaries
		// counter-clockwise, holes clockwise. Setting it here lets outlines be drawn in either
		// direction.
		tp.SetOrientation(hole ? TRIANGULATOR_CW : TRIANGULATOR_CCW);
		tp.SetHole(hole);
		in_poly.push_back(tp);
	}

	List<TriangulatorPoly> out_poly;
	List<TriangulatorPoly> pieces;
	// The convex partition takes polygons without holes, so holes are merged into their boundaries
	// first. The loop stops at the first failure.
	bool ok = TriangulatorPartition::RemoveHoles(&in_poly, &out_poly) != 0;
	for (List<TriangulatorPoly>::Element *E = out_poly.front(); ok && E; E = E->next()) {
		ok = TriangulatorPartition::ConvexPartition_HM(&E->get(), &pieces) != 0;
	}
	if (!ok) {
		ERR_PRINT("NavigationPolygon: Convex partition failed!");
		return;
	}

	polygons.resize(0);
	vertices.resize(0);
	// Corners shared by pieces become one vertex; equal means bit-for-bit.
	Map<Vector2, int, _VertexBitsLess> index_of;
	for (List<TriangulatorPoly>::Element *E = pieces.front(); E; E = E->next()) {
		const TriangulatorPoly &piece = E->get();
		Polygon polygon;
		polygon.indices.resize(int(piece.GetNumPoints()));
		for (int64_t i = 0; i < piece.GetNumPoints(); i++) {
			const Vector2 p = piece.GetPoint(i);
			// If the first triangle stores corners 0, 1 and 2, a neighbour sharing two of them
			// reuses those indices and adds only vertex 3.
			const Map<Vector2, int, _VertexBitsLess>::Element *found = index_of.find(p);
			int index;
			if (found) {
				index = found->value();
			} else {
				// Read before the push, the size is the position the new vertex will take.
				index = vertices.size();
				index_of.insert(p, index);
				vertices.push_back(p);
			}
			polygon.indices.write[int(i)] = index;
		}
		polygons.push_back(polygon);
	}
	// Emitted last, so listeners see vertices and polygons that match.
	emit_changed();
}

// The underscored accessors are bound too, since the properties below refer to them by name.
void NavigationPolygon::_bind_methods() {
	ClassDB::bind_method("set_vertices", &NavigationPolygon::set_vertices);
	ClassDB::bind_method("get_vertices", &NavigationPolygon::get_vertices);
	ClassDB::bind_method("add_polygon", &NavigationPolygon::add_polygon);
	ClassDB::bind_method("get_polygon_count", &NavigationPolygon::get_polygon_count);
	ClassDB::bind_method("get_polygon", &NavigationPolygon::get_polygon);
	ClassDB::bind_method("clear_polygons", &NavigationPolygon::clear_polygons);
	ClassDB::bind_method("add_outline", &NavigationPolygon::add_outline);
	ClassDB::bind_method("add_outline_at_index", &NavigationPolygon::add_outline_at_index);
	ClassDB::bind_method("get_outline_count", &NavigationPolygon::get_outline_count);
	ClassDB::bind_method("set_outline", &NavigationPolygon::set_outline);
	ClassDB::bind_method("get_outline", &NavigationPolygon::get_outline);
	ClassDB::bind_method("remove_outline", &NavigationPolygon::remove_outline);
	ClassDB::bind_method("clear_outlines", &NavigationPolygon::clear_outlines);
	ClassDB::bind_method("make_polygons_from_outlines", &NavigationPolygon::make_polygons_from_outlines);
	ClassDB::bind_method("_set_polygons", &NavigationPolygon::_set_polygons);
	ClassDB::bind_method("_get_polygons", &NavigationPolygon::_get_polygons);
	ClassDB::bind_method("_set_outlines", &NavigationPolygon::_set_outlines);
	ClassDB::bind_method("_get_outlines", &NavigationPolygon::_get_outlines);

	// Vertices and polygons are stored beside the outlines, because restoring outlines does not
	// rebuild them.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "vertices", PROPERTY_HINT_NONE, "", NAVPOLY_STORED_USAGE), "set_vertices", "get_vertices");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", NAVPOLY_STORED_USAGE), "_set_polygons", "_get_polygons");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "outlines", PROPERTY_HINT_NONE, "", NAVPOLY_STORED_USAGE), "_set_outlines", "_get_outlines");
}
