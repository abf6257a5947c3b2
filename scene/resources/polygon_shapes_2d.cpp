/*
 * Backs two 2D collision shape resources that keep their data in different places. The convex one
 * holds its own points and sends the physics server a copy wound the way it needs, so its box,
 * drawing and click test read the stored list. The concave one holds nothing: its segments live in
 * the server shape and its queries fetch them again. In both, new data goes to the server before
 * emit_changed tells the listeners.
 */
#include "scene/resources/polygon_shapes_2d.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// convex

// The server takes the polygon counter-clockwise; the stored points keep
// the order they were given in, only the copy sent is turned round.
void ConvexPolygonShape2D::_update_shape() {
	PoolVector<Vector2> final_points;
	for (int i = 0; i < points.size(); i++) {
		final_points.push_back(points[i]);
	}
	const int n = final_points.size();
	if (n > 2) {
		PoolVector<Vector2>::Write w = final_points.write();
		// The sum is twice the signed area, above zero when the points run clockwise with y up.
		// For (0,0), (0,1), (1,1) the terms are 0, 2 and -1, so the sum is 1 and the copy becomes
		// (1,1), (0,1), (0,0). A repeated closing point adds only a zero term.
		float sum = 0;
		for (int i = 1; i <= n; i++) {
			const Vector2 &v1 = w[i - 1];
			const Vector2 &v2 = w[i % n];
			sum += (v2.x - v1.x) * (v2.y + v1.y);
		}
		if (sum > 0) {
			for (int i = 0; i < n / 2; i++) {
				SWAP(w[i], w[n - 1 - i]);
			}
		}
	}
	// Sent whatever it holds: an empty polygon is the server's to refuse,
	// and it then holds no points, as the resource does.
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), final_points);
	emit_changed();
}

void ConvexPolygonShape2D::set_point_cloud(const Vector<Vector2> &p_points) {
	// The hull comes closed, its first point again at its end.
	const Vector<Vector2> hull = Geometry::convex_hull_2d(p_points);
	// A cloud without a usable hull leaves the old points in place. Otherwise the closed hull is
	// stored, so get_points gives that and not the cloud.
	ERR_FAIL_COND(hull.size() < 3);
	set_points(hull);
}

void ConvexPolygonShape2D::set_points(const Vector<Vector2> &p_points) {
	points = p_points;
	_update_shape();
}

Rect2 ConvexPolygonShape2D::get_rect() const {
	Rect2 rect;
	for (int i = 0; i < points.size(); i++) {
		// Starting from the first point keeps the origin out of the box; with no points the result
		// is a default Rect2.
		if (i == 0) {
			rect.position = points[i];
		} else {
			rect.expand_to(points[i]);
		}
	}
	return rect;
}

void ConvexPolygonShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	Vector<Color> colors;
	colors.push_back(p_color);
	RedoruRezize::get_singleton()->canvas_item_add_polygon(p_to_rid, points, colors, Vector<Point2>(), RID(), RID(), false);
}

bool ConvexPolygonShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// Inside or not is the whole test; p_tolerance is not used, unlike for the segments below.
	return Geometry::is_point_in_polygon(p_point, points);
}

void ConvexPolygonShape2D::_bind_methods() {
	ClassDB::bind_method("set_point_cloud", &ConvexPolygonShape2D::set_point_cloud);
	ClassDB::bind_method("set_points", &ConvexPolygonShape2D::set_points);
	ClassDB::bind_method("get_points", &ConvexPolygonShape2D::get_points);
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "points"), "set_points", "get_points");
}

ConvexPolygonShape2D::ConvexPolygonShape2D() :
		Shape2D(Physics2DServer::get_singleton()->convex_polygon_shape_create()) {
}

// concave

void ConcavePolygonShape2D::set_segments(const PoolVector<Vector2> &p_segments) {
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), p_segments);
	emit_changed();
}

PoolVector<Vector2> ConcavePolygonShape2D::get_segments() const {
	return Physics2DServer::get_singleton()->shape_get_data(get_rid());
}

Rect2 ConcavePolygonShape2D::get_rect() const {
	const PoolVector<Vector2> s = get_segments();
	const int len = s.size();
	Rect2 rect;
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < len; i++) {
		if (i == 0) {
			rect.position = r[i];
		} else {
			rect.expand_to(r[i]);
		}
	}
	return rect;
}

void ConcavePolygonShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	const PoolVector<Vector2> s = get_segments();
	const int len = s.size();
	// End points come in pairs, so an odd list is not drawn at all; r[i + 1] then stays in range.
	if (len == 0 || (len % 2) == 1) {
		return;
	}
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < len; i += 2) {
		RedoruRezize::get_singleton()->canvas_item_add_line(p_to_rid, r[i], r[i + 1], p_color, 2, false);
	}
}

bool ConcavePolygonShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	const PoolVector<Vector2> s = get_segments();
	const int len = s.size();
	if (len == 0 || (len % 2) == 1) {
		return false;
	}
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < len; i += 2) {
		const Vector2 seg[2] = { r[i], r[i + 1] };
		const Vector2 closest = Geometry::get_closest_point_to_segment_2d(p_point, seg);
		// Strictly below the tolerance: a click 3 away passes at 4 but not at 3, and a tolerance
		// of 0 selects nothing.
		if (double(p_point.distance_to(closest)) < p_tolerance) {
			return true;
		}
	}
	return false;
}

void ConcavePolygonShape2D::_bind_methods() {
	ClassDB::bind_method("set_segments", &ConcavePolygonShape2D::set_segments);
	ClassDB::bind_method("get_segments", &ConcavePolygonShape2D::get_segments);
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "segments"), "set_segments", "get_segments");
}

ConcavePolygonShape2D::ConcavePolygonShape2D() :
		Shape2D(Physics2DServer::get_singleton()->concave_polygon_shape_create()) {
	// An empty set of segments configures the server shape.
	set_segments(PoolVector<Vector2>());
}
