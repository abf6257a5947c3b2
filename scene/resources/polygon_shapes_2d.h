#ifndef QV_POLYGON_SHAPES_2D_H
#define QV_POLYGON_SHAPES_2D_H

// The polygon 2D shape resources: a convex polygon (its points as given, or
// the hull of a point cloud) and a set of segments (pairs of end points).

#include "core/templates/pool_vector.h"
#include "scene/resources/shape_2d.h"

class ConvexPolygonShape2D : public Shape2D {
	QVCLASS(ConvexPolygonShape2D, Shape2D);

	Vector<Vector2> points;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_point_cloud(const Vector<Vector2> &p_points);
	void set_points(const Vector<Vector2> &p_points);
	Vector<Vector2> get_points() const { return points; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	ConvexPolygonShape2D();
};

class ConcavePolygonShape2D : public Shape2D {
	QVCLASS(ConcavePolygonShape2D, Shape2D);

protected:
	static void _bind_methods();

public:
	void set_segments(const PoolVector<Vector2> &p_segments);
	PoolVector<Vector2> get_segments() const;
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	ConcavePolygonShape2D();
};

#endif // QV_POLYGON_SHAPES_2D_H
