#ifndef QV_POLYGON_PARTITION_H
#define QV_POLYGON_PARTITION_H

// The polygon partition component of the geometry library: TriangulatorPoly,
// a polygon with an optional hole flag, and TriangulatorPartition, which joins
// holes into their outer polygons and splits a polygon into convex parts
// (Hertel-Mehlhorn over an ear-clipping triangulation). Convex decomposition of
// collision polygons and tile shapes and the navigation polygons build on it.
//
// Stateless: every operation works on the caller's lists, so calls may run on
// any thread at once. Positions are compared exactly and no tolerance is used:
// points on a triangle's edges count as inside it.

#include "core/math/vector2.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"

// Orientation codes of TriangulatorPoly::GetOrientation / SetOrientation.
enum {
	TRIANGULATOR_CW = -1, // negative signed area
	TRIANGULATOR_CCW = 1, // positive signed area
};

class TriangulatorPoly {
	Vector<Vector2> points; // the outline in order; copying a polygon copies it (shared until written)
	bool is_hole = false; // a hole outline; only hole removal reads it

public:
	// Drops the points and the hole flag.
	void Clear();
	// Clears, then holds p_count zero points; false (left empty) when out of memory.
	bool Init(int64_t p_count);

	int64_t GetNumPoints() const { return points.size(); }
	bool IsHole() const { return is_hole; }
	void SetHole(bool p_hole) { is_hole = p_hole; }

	// Point by index (a bad index is fatal).
	const Vector2 &GetPoint(int64_t p_index) const { return points[int(p_index)]; }
	Vector2 &GetPoint(int64_t p_index) { return points.write[int(p_index)]; }
	const Vector2 &operator[](int64_t p_index) const { return points[int(p_index)]; }
	Vector2 &operator[](int64_t p_index) { return points.write[int(p_index)]; }
	// The whole outline.
	const Vector<Vector2> &get_points() const { return points; }

	// TRIANGULATOR_CCW, TRIANGULATOR_CW, or 0 for a zero (or empty) area.
	int GetOrientation() const;
	// Reverses the points when the orientation is known and not p_orientation;
	// a degenerate outline is never reversed.
	void SetOrientation(int p_orientation);
	// Reverses the point order.
	void Invert() { points.invert(); }
};

class TriangulatorPartition {
public:
	// One vertex of the ear-clipping triangulation.
	struct PartitionVertex {
		bool is_active = true; // false once clipped off as an ear tip
		bool is_convex = false;
		bool is_ear = false;
		Vector2 position;
		real_t angle = 0; // cosine of the corner angle: larger is sharper
		PartitionVertex *previous = nullptr; // neighbours in the remaining polygon
		PartitionVertex *next = nullptr;
	};

	// Appends p_inpolys to p_outpolys with every hole cut open to a visible
	// outer vertex; 0 (p_outpolys untouched) when some hole sees none, else 1.
	static int RemoveHoles(const List<TriangulatorPoly> *p_inpolys, List<TriangulatorPoly> *p_outpolys);

	// Appends the convex parts of the counter-clockwise polygon to p_parts;
	// 0 when the ear search finds no ear (parts of earlier calls stay), else 1.
	static int ConvexPartition_HM(const TriangulatorPoly *p_poly, List<TriangulatorPoly> *p_parts);

	// Recomputes the convex flag, angle and ear flag of p_v against all p_count vertices.
	static void UpdateVertex(PartitionVertex *p_v, PartitionVertex *p_vertices, int64_t p_count);
};

#endif // QV_POLYGON_PARTITION_H
