/*
 * Keeps a 2D node's placement in two forms: the matrix _mat, and a position, angle and scale. A
 * component setter first refreshes stale components from the matrix, changes one, rebuilds the
 * matrix and sends it to the server. set_transform() works the other way: it stores a matrix and
 * leaves the components stale until one is read or set. The global setters convert into the parent
 * item's space and then use the local ones.
 */
#include "scene/2d/node_2d.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// The smallest scale a setter leaves: an exact 0 would make the transform
// singular, and every inverse below would then give non-finite values.
static const float MIN_SCALE = 0.00001f;

// Replaces an exact zero on either axis, negative zero included, since it compares equal to 0.
// Negative and tiny non-zero scales pass unchanged.
static Size2 _nonzero_scale(Size2 p_scale) {
	if (p_scale.x == 0) {
		p_scale.x = MIN_SCALE;
	}
	if (p_scale.y == 0) {
		p_scale.y = MIN_SCALE;
	}
	return p_scale;
}

// Splits the matrix into components. It is const because the getters call it on demand, so it may
// change nothing but the cached values and their flag.
void Node2D::_update_xform_values() const {
	pos = _mat.elements[2];
	angle = _mat.get_rotation();
	_scale = _mat.get_scale();
	_xform_dirty = false;
}

void Node2D::_update_transform() {
	// The cosine of either zero is 1 and its sine the zero itself, so an
	// unturned node (most sprites, moved every frame) skips the trigonometry.
	const float c = angle == 0 ? 1.0f : Math::cos(angle);
	const float s = angle == 0 ? angle : Math::sin(angle);
	// The second axis is built at a right angle to the first, so a skew given to set_transform()
	// is lost once a component setter runs. An angle of 90 degrees with scale (2,3) gives about
	// (0,2) and (-3,0).
	_mat.elements[0] = Vector2(c * _scale.x, s * _scale.x);
	_mat.elements[1] = Vector2(-s * _scale.y, c * _scale.y);
	_mat.elements[2] = pos;
	_rs()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

void Node2D::set_position(const Point2 &p_pos) {
	// The refresh must come before the store: afterwards it would overwrite the new position, and
	// without it the rebuild would use an outdated angle and scale.
	if (_xform_dirty) {
		_update_xform_values();
	}
	pos = p_pos;
	_update_transform();
}

void Node2D::set_rotation(float p_radians) {
	if (_xform_dirty) {
		_update_xform_values();
	}
	// The angle is kept as given, not wrapped to one turn, so repeated rotate() calls can add up
	// past a full turn.
	angle = p_radians;
	_update_transform();
}

void Node2D::set_rotation_degrees(float p_degrees) {
	set_rotation(float(double(p_degrees) * Math_PI / 180.0));
}

void Node2D::set_scale(const Size2 &p_scale) {
	if (_xform_dirty) {
		_update_xform_values();
	}
	_scale = _nonzero_scale(p_scale);
	_update_transform();
}

Point2 Node2D::get_position() const {
	if (_xform_dirty) {
		_update_xform_values();
	}
	return pos;
}

float Node2D::get_rotation() const {
	if (_xform_dirty) {
		_update_xform_values();
	}
	return angle;
}

float Node2D::get_rotation_degrees() const {
	return float(double(get_rotation()) * 180.0 / Math_PI);
}

Size2 Node2D::get_scale() const {
	if (_xform_dirty) {
		_update_xform_values();
	}
	return _scale;
}

void Node2D::rotate(float p_radians) {
	set_rotation(get_rotation() + p_radians);
}

void Node2D::translate(const Vector2 &p_amount) {
	set_position(get_position() + p_amount);
}

void Node2D::global_translate(const Vector2 &p_amount) {
	set_global_position(get_global_position() + p_amount);
}

void Node2D::apply_scale(const Size2 &p_amount) {
	// Goes through set_scale(), so a factor of 0 leaves the smallest scale rather than 0.
	set_scale(get_scale() * p_amount);
}

void Node2D::move_x(float p_delta, bool p_scaled) {
	const Transform2D t = get_transform();
	Vector2 m = t[0];
	// The node's x axis in the parent's space carries its scale. Turned by 90 degrees at scale 2
	// it is about (0,2), so a delta of 5 moves by (0,5), or by (0,10) when scaled.
	if (!p_scaled) {
		m.normalize();
	}
	set_position(t[2] + m * p_delta);
}

void Node2D::move_y(float p_delta, bool p_scaled) {
	const Transform2D t = get_transform();
	Vector2 m = t[1];
	if (!p_scaled) {
		m.normalize();
	}
	set_position(t[2] + m * p_delta);
}

Point2 Node2D::get_global_position() const {
	return get_global_transform().get_origin();
}

void Node2D::set_global_position(const Point2 &p_pos) {
	const CanvasItem *pi = get_parent_item();
	// The parent's inverse takes the point into the space positions are stored in: under a parent
	// at (100,0) with scale 2, global (110,0) becomes (5,0). Without a parent item the two spaces
	// are the same.
	set_position(pi ? pi->get_global_transform().affine_inverse().xform(p_pos) : p_pos);
}

float Node2D::get_global_rotation() const {
	return get_global_transform().get_rotation();
}

void Node2D::set_global_rotation(float p_radians) {
	const CanvasItem *pi = get_parent_item();
	// Subtracts the parent's rotation: 90 degrees under a parent turned by 30 stores 60.
	set_rotation(pi ? p_radians - pi->get_global_transform().get_rotation() : p_radians);
}

float Node2D::get_global_rotation_degrees() const {
	return float(double(get_global_rotation()) * 180.0 / Math_PI);
}

void Node2D::set_global_rotation_degrees(float p_degrees) {
	set_global_rotation(float(double(p_degrees) * Math_PI / 180.0));
}

Size2 Node2D::get_global_scale() const {
	return get_global_transform().get_scale();
}

void Node2D::set_global_scale(const Size2 &p_scale) {
	const CanvasItem *pi = get_parent_item();
	// Divides per axis, so a global scale of 6 under a parent at 2 stores 3; set_scale() then
	// replaces a zero result.
	set_scale(pi ? p_scale / pi->get_global_transform().get_scale() : p_scale);
}

// Keeps the matrix exactly as given and only marks the components stale, so a transform set often
// costs no decomposition until a component is needed.
void Node2D::set_transform(const Transform2D &p_transform) {
	_mat = p_transform;
	_xform_dirty = true;
	_rs()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

void Node2D::set_global_transform(const Transform2D &p_transform) {
	const CanvasItem *pi = get_parent_item();
	// Solves parent * local = global for local, so the inverse has to stand on the left.
	set_transform(pi ? pi->get_global_transform().affine_inverse() * p_transform : p_transform);
}

void Node2D::set_z_index(int p_z) {
	// Both limits are themselves allowed; a value outside them is reported and the old index
	// stays.
	ERR_FAIL_COND(p_z < RedoruRezize::CANVAS_ITEM_Z_MIN);
	ERR_FAIL_COND(p_z > RedoruRezize::CANVAS_ITEM_Z_MAX);
	z_index = p_z;
	_rs()->canvas_item_set_z_index(get_canvas_item(), z_index);
}

void Node2D::set_z_as_relative(bool p_enabled) {
	if (z_relative == p_enabled) {
		return;
	}
	z_relative = p_enabled;
	_rs()->canvas_item_set_z_as_relative_to_parent(get_canvas_item(), p_enabled);
}

void Node2D::look_at(const Vector2 &p_pos) {
	// The angle is relative to the current rotation, so adding it turns the node's x axis towards
	// the point.
	rotate(get_angle_to(p_pos));
}

float Node2D::get_angle_to(const Vector2 &p_pos) const {
	const Size2 s = get_scale(); // decomposes a stale transform
	const Vector2 l = to_local(p_pos);
	// to_local() divides the node's scale out, which would bend the direction, so it is multiplied
	// back in. With scale (2,1), no turn and a target at offset (2,1), the local point (1,1) would
	// give 45 degrees; the scaled one gives about 26.6.
	return Math::atan2(l.y * s.y, l.x * s.x);
}

Point2 Node2D::to_local(Point2 p_global) const {
	return get_global_transform().affine_inverse().xform(p_global);
}

Point2 Node2D::to_global(Point2 p_local) const {
	return get_global_transform().xform(p_local);
}

Transform2D Node2D::get_relative_transform_to_parent(const Node *p_parent) const {
	if (p_parent == this) {
		return Transform2D();
	}
	const Node2D *parent_2d = Object::cast_to<Node2D>(get_parent());
	// The walk climbs one parent per call and needs a Node2D at each link up to p_parent. A
	// different parent, or none, is reported and counts as the identity at that level.
	ERR_FAIL_COND_V(!parent_2d, Transform2D());
	if (p_parent == parent_2d) {
		return get_transform();
	}
	// The parent's part goes on the left because the node's own transform applies first.
	return parent_2d->get_relative_transform_to_parent(p_parent) * get_transform();
}

void Node2D::_bind_methods() {
	ClassDB::bind_method("set_position", &Node2D::set_position);
	ClassDB::bind_method("set_rotation", &Node2D::set_rotation);
	ClassDB::bind_method("set_rotation_degrees", &Node2D::set_rotation_degrees);
	ClassDB::bind_method("set_scale", &Node2D::set_scale);
	ClassDB::bind_method("get_position", &Node2D::get_position);
	ClassDB::bind_method("get_rotation", &Node2D::get_rotation);
	ClassDB::bind_method("get_rotation_degrees", &Node2D::get_rotation_degrees);
	ClassDB::bind_method("get_scale", &Node2D::get_scale);
	ClassDB::bind_method("rotate", &Node2D::rotate);
	// Scripts see these two under other names than the C++ methods, with p_scaled defaulting to
	// false.
	ClassDB::bind_method("move_local_x", &Node2D::move_x, false);
	ClassDB::bind_method("move_local_y", &Node2D::move_y, false);
	ClassDB::bind_method("translate", &Node2D::translate);
	ClassDB::bind_method("global_translate", &Node2D::global_translate);
	ClassDB::bind_method("apply_scale", &Node2D::apply_scale);
	ClassDB::bind_method("set_global_position", &Node2D::set_global_position);
	ClassDB::bind_method("get_global_position", &Node2D::get_global_position);
	ClassDB::bind_method("set_global_rotation", &Node2D::set_global_rotation);
	ClassDB::bind_method("get_global_rotation", &Node2D::get_global_rotation);
	ClassDB::bind_method("set_global_rotation_degrees", &Node2D::set_global_rotation_degrees);
	ClassDB::bind_method("get_global_rotation_degrees", &Node2D::get_global_rotation_degrees);
	ClassDB::bind_method("set_global_scale", &Node2D::set_global_scale);
	ClassDB::bind_method("get_global_scale", &Node2D::get_global_scale);
	ClassDB::bind_method("set_transform", &Node2D::set_transform);
	ClassDB::bind_method("set_global_transform", &Node2D::set_global_transform);
	ClassDB::bind_method("look_at", &Node2D::look_at);
	ClassDB::bind_method("get_angle_to", &Node2D::get_angle_to);
	ClassDB::bind_method("to_local", &Node2D::to_local);
	ClassDB::bind_method("to_global", &Node2D::to_global);
	ClassDB::bind_method("set_z_index", &Node2D::set_z_index);
	ClassDB::bind_method("get_z_index", &Node2D::get_z_index);
	ClassDB::bind_method("set_z_as_relative", &Node2D::set_z_as_relative);
	ClassDB::bind_method("is_z_relative", &Node2D::is_z_relative);
	ClassDB::bind_method("get_relative_transform_to_parent", &Node2D::get_relative_transform_to_parent);

	ADD_GROUP("Transform", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	// Rotation is exposed twice over one stored angle: radians outside the editor, degrees inside
	// it.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-360,360,0.1,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	// Usage 0 leaves this and the global properties to scripts; they are derived from the same
	// state as position, rotation and scale.
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform", PROPERTY_HINT_NONE, "", 0), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_position", PROPERTY_HINT_NONE, "", 0), "set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation", PROPERTY_HINT_NONE, "", 0), "set_global_rotation", "get_global_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation_degrees", PROPERTY_HINT_NONE, "", 0), "set_global_rotation_degrees", "get_global_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_scale", PROPERTY_HINT_NONE, "", 0), "set_global_scale", "get_global_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_transform", PROPERTY_HINT_NONE, "", 0), "set_global_transform", "get_global_transform");
	ADD_GROUP("Z Index", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "z_index", PROPERTY_HINT_RANGE, itos(RedoruRezize::CANVAS_ITEM_Z_MIN) + "," + itos(RedoruRezize::CANVAS_ITEM_Z_MAX) + ",1"), "set_z_index", "get_z_index");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "z_as_relative"), "set_z_as_relative", "is_z_relative");
}
