#ifndef QV_NAVIGATION_POLYGON_H
#define QV_NAVIGATION_POLYGON_H

// NavigationPolygon: a walkable 2D area as one shared vertex array and
// convex polygons given as index lists into it. The polygons are set
// directly or cut from outlines (closed loops, sorted into boundaries and
// holes by how many other outlines surround them). Nothing ties the indices
// to the vertex count: whoever reads the polygons checks them.

#include "core/object/resource.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"

class NavigationPolygon : public Resource {
	QVCLASS(NavigationPolygon, Resource);

public:
	struct Polygon {
		Vector<int> indices; // positions in vertices, in corner order; unchecked
	};

private:
	PoolVector<Vector2> vertices;
	Vector<Polygon> polygons;
	Vector<PoolVector<Vector2>> outlines; // closed: the last point joins the first

protected:
	static void _bind_methods();

	// The stored forms of "polygons" and "outlines": one array per entry.
	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;
	void _set_outlines(const Array &p_array);
	Array _get_outlines() const;

public:
	void set_vertices(const PoolVector<Vector2> &p_vertices) { vertices = p_vertices; }
	PoolVector<Vector2> get_vertices() const { return vertices; }

	void add_polygon(const Vector<int> &p_polygon);
	int get_polygon_count() const { return polygons.size(); }
	Vector<int> get_polygon(int p_idx);
	void clear_polygons() { polygons.resize(0); }

	void add_outline(const PoolVector<Vector2> &p_outline) { outlines.push_back(p_outline); }
	void add_outline_at_index(const PoolVector<Vector2> &p_outline, int p_index) { outlines.insert(p_index, p_outline); }
	int get_outline_count() const { return outlines.size(); }
	void set_outline(int p_idx, const PoolVector<Vector2> &p_outline);
	PoolVector<Vector2> get_outline(int p_idx) const;
	void remove_outline(int p_idx);
	void clear_outlines() { outlines.resize(0); }

	// Rebuilds vertices and polygons from the outlines and emits "changed";
	// a failed partition reports and keeps both as they were.
	void make_polygons_from_outlines();
};

DECLARE_RELOCATABLE(NavigationPolygon::Polygon);

#endif // QV_NAVIGATION_POLYGON_H
