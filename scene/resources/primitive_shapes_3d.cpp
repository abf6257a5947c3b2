#include "scene/resources/primitive_shapes_3d.h"

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/variant/dictionary.h"

#include <cmath>

static PhysicsServer *_ps3d() {
	return PhysicsServer::get_singleton();
}

// (sin, cos) of a whole number of degrees, times the radius, in single precision.
static Vector2 _around(int p_degrees, real_t p_radius) {
	const float angle = float(p_degrees * Math_PI / 180.0);
	return Vector2(std::sin(angle), std::cos(angle)) * p_radius;
}

static Dictionary _radius_height(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

// plane

void PlaneShape::_update_shape() {
	_ps3d()->shape_set_data(get_rid(), plane);
	Shape::_update_shape();
}

void PlaneShape::set_plane(const Plane &p_plane) {
	plane = p_plane;
	_update_shape();
	notify_change_to_owners();
}

// A 20 by 20 square of the plane around its point nearest the origin, and
// the normal from there.
Vector<Vector3> PlaneShape::get_debug_mesh_lines() {
	const Plane p = get_plane();
	const Vector3 n3 = p.normal * p.d;
	const Vector3 n1 = p.get_any_perpendicular_normal();
	const Vector3 n2 = p.normal.cross(n1).normalized();
	const Vector3 pface[4] = {
		n3 + n1 * 10.0 + n2 * 10.0,
		n3 + n1 * 10.0 + n2 * -10.0,
		n3 + n1 * -10.0 + n2 * -10.0,
		n3 + n1 * -10.0 + n2 * 10.0,
	};
	Vector<Vector3> points;
	for (int i = 0; i < 4; i++) {
		points.push_back(pface[i]);
		points.push_back(pface[(i + 1) % 4]);
	}
	points.push_back(n3);
	points.push_back(n3 + p.normal * 3);
	return points;
}

void PlaneShape::_bind_methods() {
	ClassDB::bind_method("set_plane", &PlaneShape::set_plane);
	ClassDB::bind_method("get_plane", &PlaneShape::get_plane);
	ADD_PROPERTY(PropertyInfo(Variant::PLANE, "plane"), "set_plane", "get_plane");
}

PlaneShape::PlaneShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_PLANE)) {
	_update_shape();
}

// ray

void RayShape::_update_shape() {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	_ps3d()->shape_set_data(get_rid(), d);
	Shape::_update_shape();
}

void RayShape::set_length(real_t p_length) {
	length = p_length;
	_update_shape();
	notify_change_to_owners();
}

void RayShape::set_slips_on_slope(bool p_active) {
	slips_on_slope = p_active;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> RayShape::get_debug_mesh_lines() {
	Vector<Vector3> points;
	points.push_back(Vector3());
	points.push_back(Vector3(0, 0, get_length()));
	return points;
}

void RayShape::_bind_methods() {
	ClassDB::bind_method("set_length", &RayShape::set_length);
	ClassDB::bind_method("get_length", &RayShape::get_length);
	ClassDB::bind_method("set_slips_on_slope", &RayShape::set_slips_on_slope);
	ClassDB::bind_method("get_slips_on_slope", &RayShape::get_slips_on_slope);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "slips_on_slope"), "set_slips_on_slope", "get_slips_on_slope");
}

RayShape::RayShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_RAY)) {
	_update_shape();
}

// sphere

void SphereShape::_update_shape() {
	_ps3d()->shape_set_data(get_rid(), radius);
	Shape::_update_shape();
}

void SphereShape::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
	notify_change_to_owners();
}

// Three great circles (XZ, YZ, XY); 361 steps, so the last retraces the first.
Vector<Vector3> SphereShape::get_debug_mesh_lines() {
	const real_t r = get_radius();
	Vector<Vector3> points;
	for (int i = 0; i <= 360; i++) {
		const Vector2 a = _around(i, r);
		const Vector2 b = _around(i + 1, r);
		points.push_back(Vector3(a.x, 0, a.y));
		points.push_back(Vector3(b.x, 0, b.y));
		points.push_back(Vector3(0, a.x, a.y));
		points.push_back(Vector3(0, b.x, b.y));
		points.push_back(Vector3(a.x, a.y, 0));
		points.push_back(Vector3(b.x, b.y, 0));
	}
	return points;
}

void SphereShape::_bind_methods() {
	ClassDB::bind_method("set_radius", &SphereShape::set_radius);
	ClassDB::bind_method("get_radius", &SphereShape::get_radius);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_radius", "get_radius");
}

SphereShape::SphereShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_SPHERE)) {
	_update_shape();
}

// box

void BoxShape::_update_shape() {
	_ps3d()->shape_set_data(get_rid(), extents);
	Shape::_update_shape();
}

void BoxShape::set_extents(const Vector3 &p_extents) {
	extents = p_extents;
	_update_shape();
	notify_change_to_owners();
}

// The twelve edges: bottom ring, top ring, then the four uprights.
Vector<Vector3> BoxShape::get_debug_mesh_lines() {
	static const int8_t edges[12][2][3] = {
		{ { 1, -1, -1 }, { -1, -1, -1 } },
		{ { 1, -1, 1 }, { 1, -1, -1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 } },
		{ { -1, -1, -1 }, { -1, -1, 1 } },
		{ { -1, 1, -1 }, { 1, 1, -1 } },
		{ { 1, 1, -1 }, { 1, 1, 1 } },
		{ { 1, 1, 1 }, { -1, 1, 1 } },
		{ { -1, 1, 1 }, { -1, 1, -1 } },
		{ { -1, -1, 1 }, { -1, 1, 1 } },
		{ { -1, -1, -1 }, { -1, 1, -1 } },
		{ { 1, -1, -1 }, { 1, 1, -1 } },
		{ { 1, -1, 1 }, { 1, 1, 1 } },
	};
	const Vector3 e = get_extents();
	Vector<Vector3> points;
	for (int i = 0; i < 12; i++) {
		for (int j = 0; j < 2; j++) {
			points.push_back(Vector3(e.x * edges[i][j][0], e.y * edges[i][j][1], e.z * edges[i][j][2]));
		}
	}
	return points;
}

void BoxShape::_bind_methods() {
	ClassDB::bind_method("set_extents", &BoxShape::set_extents);
	ClassDB::bind_method("get_extents", &BoxShape::get_extents);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
}

BoxShape::BoxShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_BOX)) {
	_update_shape();
}

// capsule

void CapsuleShape::_update_shape() {
	_ps3d()->shape_set_data(get_rid(), _radius_height(radius, height));
	Shape::_update_shape();
}

void CapsuleShape::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
	notify_change_to_owners();
}

void CapsuleShape::set_height(real_t p_height) {
	height = p_height;
	_update_shape();
	notify_change_to_owners();
}

// The end circles, four lines along the axis, and per end two half circles:
// the first half turn makes the cap at +Z, the second the cap at -Z.
Vector<Vector3> CapsuleShape::get_debug_mesh_lines() {
	const real_t r = get_radius();
	const real_t h = get_height() * 0.5;
	Vector<Vector3> points;
	for (int i = 0; i < 360; i++) {
		const Vector2 a = _around(i, r);
		const Vector2 b = _around(i + 1, r);
		points.push_back(Vector3(a.x, a.y, h));
		points.push_back(Vector3(b.x, b.y, h));
		points.push_back(Vector3(a.x, a.y, -h));
		points.push_back(Vector3(b.x, b.y, -h));
		if (i % 90 == 0) {
			points.push_back(Vector3(a.x, a.y, h));
			points.push_back(Vector3(a.x, a.y, -h));
		}
		const real_t dz = i < 180 ? h : -h;
		points.push_back(Vector3(0, a.y, a.x + dz));
		points.push_back(Vector3(0, b.y, b.x + dz));
		points.push_back(Vector3(a.y, 0, a.x + dz));
		points.push_back(Vector3(b.y, 0, b.x + dz));
	}
	return points;
}

void CapsuleShape::_bind_methods() {
	ClassDB::bind_method("set_radius", &CapsuleShape::set_radius);
	ClassDB::bind_method("get_radius", &CapsuleShape::get_radius);
	ClassDB::bind_method("set_height", &CapsuleShape::set_height);
	ClassDB::bind_method("get_height", &CapsuleShape::get_height);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_height", "get_height");
}

CapsuleShape::CapsuleShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_CAPSULE)) {
	_update_shape();
}

// cylinder

void CylinderShape::_update_shape() {
	_ps3d()->shape_set_data(get_rid(), _radius_height(radius, height));
	Shape::_update_shape();
}

void CylinderShape::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
	notify_change_to_owners();
}

void CylinderShape::set_height(real_t p_height) {
	height = p_height;
	_update_shape();
	notify_change_to_owners();
}

// The end circles and four lines along the axis.
Vector<Vector3> CylinderShape::get_debug_mesh_lines() {
	const real_t r = get_radius();
	const real_t h = get_height() * 0.5;
	Vector<Vector3> points;
	for (int i = 0; i < 360; i++) {
		const Vector2 a = _around(i, r);
		const Vector2 b = _around(i + 1, r);
		points.push_back(Vector3(a.x, h, a.y));
		points.push_back(Vector3(b.x, h, b.y));
		points.push_back(Vector3(a.x, -h, a.y));
		points.push_back(Vector3(b.x, -h, b.y));
		if (i % 90 == 0) {
			points.push_back(Vector3(a.x, h, a.y));
			points.push_back(Vector3(a.x, -h, a.y));
		}
	}
	return points;
}

void CylinderShape::_bind_methods() {
	ClassDB::bind_method("set_radius", &CylinderShape::set_radius);
	ClassDB::bind_method("get_radius", &CylinderShape::get_radius);
	ClassDB::bind_method("set_height", &CylinderShape::set_height);
	ClassDB::bind_method("get_height", &CylinderShape::get_height);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_height", "get_height");
}

CylinderShape::CylinderShape() :
		Shape(_ps3d()->shape_create(PhysicsServer::SHAPE_CYLINDER)) {
	_update_shape();
}
