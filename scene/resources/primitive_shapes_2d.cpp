#include "scene/resources/primitive_shapes_2d.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"
#include "core/variant/dictionary.h"
#include "servers/redoru_rezize.h"

#include <cmath>

static Physics2DServer *_ps2d() {
	return Physics2DServer::get_singleton();
}

static void _draw_filled(const RID &p_item, const Vector<Vector2> &p_points, const Color &p_color) {
	Vector<Color> colors;
	colors.push_back(p_color);
	RedoruRezize::get_singleton()->canvas_item_add_polygon(p_item, p_points, colors, Vector<Point2>(), RID(), RID(), false);
}

// Distance from a point to a segment, against a tolerance: strictly closer.
static bool _near_segment(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b, double p_tolerance) {
	const Vector2 seg[2] = { p_a, p_b };
	const float distance = p_point.distance_to(Geometry::get_closest_point_to_segment_2d(p_point, seg));
	return double(distance) < p_tolerance;
}

// Point i of 24 around a circle of the given radius (angle and trigonometry wide).
static Vector2 _circle_point(int p_i, real_t p_radius) {
	const double angle = p_i * Math_PI * 2.0 / 24.0;
	return Vector2(float(std::cos(angle)), float(std::sin(angle))) * p_radius;
}

// line

void LineShape2D::_update_shape() {
	Array arr;
	arr.push_back(normal);
	arr.push_back(d);
	_ps2d()->shape_set_data(get_rid(), arr);
	emit_changed();
}

void LineShape2D::set_normal(const Vector2 &p_normal) {
	normal = p_normal;
	_update_shape();
}

void LineShape2D::set_d(real_t p_d) {
	d = p_d;
	_update_shape();
}

Rect2 LineShape2D::get_rect() const {
	const Vector2 point = get_d() * get_normal();
	const Vector2 l1[2] = { point - get_normal().tangent() * 100, point + get_normal().tangent() * 100 };
	Rect2 rect(l1[0], Vector2());
	rect.expand_to(l1[1]);
	rect.expand_to(point + get_normal() * 30);
	return rect;
}

void LineShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	const Vector2 point = d * normal;
	const Vector2 tangent = normal.tangent() * 100;
	RedoruRezize::get_singleton()->canvas_item_add_line(p_to_rid, point - tangent, point + tangent, p_color, 3, false);
	RedoruRezize::get_singleton()->canvas_item_add_line(p_to_rid, point, point + normal * 30, p_color, 3, false);
}

bool LineShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	const Vector2 point = d * normal;
	const Vector2 tangent = normal.tangent() * 100;
	return _near_segment(p_point, point - tangent, point + tangent, p_tolerance) || _near_segment(p_point, point, point + normal * 30, p_tolerance);
}

void LineShape2D::_bind_methods() {
	ClassDB::bind_method("set_normal", &LineShape2D::set_normal);
	ClassDB::bind_method("get_normal", &LineShape2D::get_normal);
	ClassDB::bind_method("set_d", &LineShape2D::set_d);
	ClassDB::bind_method("get_d", &LineShape2D::get_d);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "normal"), "set_normal", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "d"), "set_d", "get_d");
}

LineShape2D::LineShape2D() :
		Shape2D(_ps2d()->line_shape_create()) {
	_update_shape();
}

// ray

void RayShape2D::_update_shape() {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	_ps2d()->shape_set_data(get_rid(), d);
	emit_changed();
}

void RayShape2D::set_length(real_t p_length) {
	length = p_length;
	_update_shape();
}

void RayShape2D::set_slips_on_slope(bool p_active) {
	slips_on_slope = p_active;
	_update_shape();
}

Rect2 RayShape2D::get_rect() const {
	Rect2 rect;
	rect.position = Vector2();
	rect.expand_to(Vector2(0, length));
	return rect.grow(Math_SQRT12 * 4);
}

void RayShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	const Vector2 tip(0, length);
	RedoruRezize::get_singleton()->canvas_item_add_line(p_to_rid, Vector2(), tip, p_color, 3, false);
	const float tsize = 4;
	Vector<Vector2> pts;
	pts.push_back(tip + Vector2(0, tsize));
	pts.push_back(tip + Vector2(Math_SQRT12 * tsize, 0));
	pts.push_back(tip + Vector2(-Math_SQRT12 * tsize, 0));
	Vector<Color> cols;
	for (int i = 0; i < 3; i++) {
		cols.push_back(p_color);
	}
	RedoruRezize::get_singleton()->canvas_item_add_primitive(p_to_rid, pts, cols, Vector<Point2>(), RID(), 1, RID());
}

void RayShape2D::_bind_methods() {
	ClassDB::bind_method("set_length", &RayShape2D::set_length);
	ClassDB::bind_method("get_length", &RayShape2D::get_length);
	ClassDB::bind_method("set_slips_on_slope", &RayShape2D::set_slips_on_slope);
	ClassDB::bind_method("get_slips_on_slope", &RayShape2D::get_slips_on_slope);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "slips_on_slope"), "set_slips_on_slope", "get_slips_on_slope");
}

RayShape2D::RayShape2D() :
		Shape2D(_ps2d()->ray_shape_create()) {
	_update_shape();
}

// segment

void SegmentShape2D::_update_shape() {
	Rect2 r;
	r.position = a;
	r.size = b;
	_ps2d()->shape_set_data(get_rid(), r);
	emit_changed();
}

void SegmentShape2D::set_a(const Vector2 &p_a) {
	a = p_a;
	_update_shape();
}

void SegmentShape2D::set_b(const Vector2 &p_b) {
	b = p_b;
	_update_shape();
}

Rect2 SegmentShape2D::get_rect() const {
	Rect2 rect;
	rect.position = a;
	rect.expand_to(b);
	return rect;
}

void SegmentShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	RedoruRezize::get_singleton()->canvas_item_add_line(p_to_rid, a, b, p_color, 3, false);
}

bool SegmentShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return _near_segment(p_point, a, b, p_tolerance);
}

void SegmentShape2D::_bind_methods() {
	ClassDB::bind_method("set_a", &SegmentShape2D::set_a);
	ClassDB::bind_method("get_a", &SegmentShape2D::get_a);
	ClassDB::bind_method("set_b", &SegmentShape2D::set_b);
	ClassDB::bind_method("get_b", &SegmentShape2D::get_b);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "a"), "set_a", "get_a");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "b"), "set_b", "get_b");
}

SegmentShape2D::SegmentShape2D() :
		Shape2D(_ps2d()->segment_shape_create()) {
	_update_shape();
}

// circle

void CircleShape2D::_update_shape() {
	_ps2d()->shape_set_data(get_rid(), radius);
	emit_changed();
}

void CircleShape2D::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
}

Rect2 CircleShape2D::get_rect() const {
	Rect2 rect;
	rect.position = -Point2(get_radius(), get_radius());
	rect.size = Point2(get_radius(), get_radius()) * 2.0;
	return rect;
}

void CircleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	Vector<Vector2> points;
	for (int i = 0; i < 24; i++) {
		points.push_back(_circle_point(i, radius));
	}
	_draw_filled(p_to_rid, points, p_color);
}

bool CircleShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return double(p_point.length()) < double(radius) + p_tolerance;
}

void CircleShape2D::_bind_methods() {
	ClassDB::bind_method("set_radius", &CircleShape2D::set_radius);
	ClassDB::bind_method("get_radius", &CircleShape2D::get_radius);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,16384,0.5"), "set_radius", "get_radius");
}

CircleShape2D::CircleShape2D() :
		Shape2D(_ps2d()->circle_shape_create()) {
	_update_shape();
}

// rectangle

void RectangleShape2D::_update_shape() {
	_ps2d()->shape_set_data(get_rid(), extents);
	emit_changed();
}

void RectangleShape2D::set_extents(const Vector2 &p_extents) {
	extents = p_extents;
	_update_shape();
}

Rect2 RectangleShape2D::get_rect() const {
	return Rect2(-extents, extents * 2.0);
}

void RectangleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	RedoruRezize::get_singleton()->canvas_item_add_rect(p_to_rid, Rect2(-extents, extents * 2.0), p_color);
}

void RectangleShape2D::_bind_methods() {
	ClassDB::bind_method("set_extents", &RectangleShape2D::set_extents);
	ClassDB::bind_method("get_extents", &RectangleShape2D::get_extents);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "extents"), "set_extents", "get_extents");
}

RectangleShape2D::RectangleShape2D() :
		Shape2D(_ps2d()->rectangle_shape_create()) {
	_update_shape();
}

// capsule

void CapsuleShape2D::_update_shape() {
	_ps2d()->shape_set_data(get_rid(), Vector2(radius, height));
	emit_changed();
}

void CapsuleShape2D::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
}

void CapsuleShape2D::set_height(real_t p_height) {
	height = MAX(p_height, 0);
	_update_shape();
}

// The outline: 24 points around, the upper half circle shifted up by half
// the height and the lower one down, with the two points where the
// straight sides meet the circles doubled.
Vector<Vector2> CapsuleShape2D::_get_points() const {
	Vector<Vector2> points;
	for (int i = 0; i < 24; i++) {
		const double angle = i * Math_PI * 2.0 / 24.0;
		const Vector2 around(float(std::sin(angle)), float(std::cos(angle)));
		const float ofs = float((i > 6 && i <= 18) ? -height * 0.5 : height * 0.5);
		points.push_back(around * radius + Vector2(0, ofs));
		if (i == 6 || i == 18) {
			points.push_back(around * radius - Vector2(0, ofs));
		}
	}
	return points;
}

void CapsuleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	_draw_filled(p_to_rid, _get_points(), p_color);
}

bool CapsuleShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return _is_point_in_outline(p_point, _get_points());
}

Rect2 CapsuleShape2D::get_rect() const {
	const Vector2 he = Point2(get_radius(), get_radius() + get_height() * 0.5);
	return Rect2(-he, he * 2);
}

void CapsuleShape2D::_bind_methods() {
	ClassDB::bind_method("set_radius", &CapsuleShape2D::set_radius);
	ClassDB::bind_method("get_radius", &CapsuleShape2D::get_radius);
	ClassDB::bind_method("set_height", &CapsuleShape2D::set_height);
	ClassDB::bind_method("get_height", &CapsuleShape2D::get_height);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height"), "set_height", "get_height");
}

CapsuleShape2D::CapsuleShape2D() :
		Shape2D(_ps2d()->capsule_shape_create()) {
	_update_shape();
}
