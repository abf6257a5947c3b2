/*
 * Runs the engine's 2D vector, rectangle and transform math for C callers that hold plain C
 * structs. An entry views the caller's struct as the engine type through one of the macros below,
 * calls the engine's method or operator, and turns an engine-typed result back into a C struct
 * with qvn_image. Numbers and truth values are returned directly. Entries with r_dest construct a
 * value in storage the caller provides, while the setters change the caller's own struct through
 * p_self. The macros dereference at once, so a pointer must refer to a value of the matching kind.
 * Nothing is remembered between calls.
 */
#include "modules/qvnative/c_api/math_2d_entries.h"

#include "modules/qvnative/c_api/c_images.h"

// The engine values behind the caller's images.
#define QV2(m_image) (*qvn_value<Vector2>(m_image))
// Expands to the same text as QV2. The separate name marks the places where the caller's struct is
// written, and those entries take a non-const pointer.
#define QV2W(m_image) (*qvn_value<Vector2>(m_image))
#define QR2(m_image) (*qvn_value<Rect2>(m_image))
#define QR2W(m_image) (*qvn_value<Rect2>(m_image))
// Transforms have no writing twin: entries here either construct one in r_dest or return a changed
// copy, and leave p_self as it was.
#define QT2(m_image) (*qvn_value<Transform2D>(m_image))

extern "C" {

void quoven_vector2_new(quoven_vector2 *r_dest, const quoven_real p_x, const quoven_real p_y) {
	// Placement construction starts a new value in the caller's storage without reading what was
	// there, so r_dest may be uninitialized but must be large enough and suitably aligned for a
	// Vector2.
	memnew_placement(r_dest, Vector2(p_x, p_y));
}

quoven_string quoven_vector2_as_string(const quoven_vector2 *p_self) {
	// The conversion is spelled out so that qvn_image receives a String; passing the vector itself
	// would hand it a Vector2 to present as a string.
	return qvn_image<quoven_string>(QV2(p_self).operator String());
}

quoven_vector2 quoven_vector2_normalized(const quoven_vector2 *p_self) {
	// Returns a scaled copy, so (3, 4) gives (0.6, 0.8) and the caller's vector keeps its length
	// of 5.
	return qvn_image<quoven_vector2>(QV2(p_self).normalized());
}

quoven_real quoven_vector2_length(const quoven_vector2 *p_self) {
	return QV2(p_self).length();
}

quoven_real quoven_vector2_angle(const quoven_vector2 *p_self) {
	return QV2(p_self).angle();
}

quoven_real quoven_vector2_length_squared(const quoven_vector2 *p_self) {
	return QV2(p_self).length_squared();
}

quoven_bool quoven_vector2_is_normalized(const quoven_vector2 *p_self) {
	return QV2(p_self).is_normalized();
}

quoven_vector2 quoven_vector2_tangent(const quoven_vector2 *p_self) {
	return qvn_image<quoven_vector2>(QV2(p_self).tangent());
}

quoven_vector2 quoven_vector2_floor(const quoven_vector2 *p_self) {
	return qvn_image<quoven_vector2>(QV2(p_self).floor());
}

quoven_real quoven_vector2_aspect(const quoven_vector2 *p_self) {
	return QV2(p_self).aspect();
}

quoven_vector2 quoven_vector2_abs(const quoven_vector2 *p_self) {
	return qvn_image<quoven_vector2>(QV2(p_self).abs());
}

quoven_vector2 quoven_vector2_operator_neg(const quoven_vector2 *p_self) {
	return qvn_image<quoven_vector2>(-QV2(p_self));
}

quoven_real quoven_vector2_get_x(const quoven_vector2 *p_self) {
	return QV2(p_self).x;
}

quoven_real quoven_vector2_get_y(const quoven_vector2 *p_self) {
	return QV2(p_self).y;
}

quoven_real quoven_vector2_distance_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self).distance_to(QV2(p_b));
}

quoven_real quoven_vector2_distance_squared_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self).distance_squared_to(QV2(p_b));
}

quoven_real quoven_vector2_angle_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self).angle_to(QV2(p_b));
}

quoven_real quoven_vector2_angle_to_point(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self).angle_to_point(QV2(p_b));
}

quoven_vector2 quoven_vector2_snapped(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	// The second vector is a step for each axis, not a target: (7, 12) with step (5, 5) gives (5,
	// 10).
	return qvn_image<quoven_vector2>(QV2(p_self).snapped(QV2(p_b)));
}

quoven_real quoven_vector2_dot(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self).dot(QV2(p_b));
}

quoven_vector2 quoven_vector2_slide(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	// Slide, bounce and reflect take a surface normal of unit length. With (3, -4) and normal (0,
	// 1), slide drops the part along the normal and gives (3, 0).
	return qvn_image<quoven_vector2>(QV2(p_self).slide(QV2(p_b)));
}

quoven_vector2 quoven_vector2_bounce(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	// Turns round only the part along the normal: (3, -4) with normal (0, 1) gives (3, 4).
	return qvn_image<quoven_vector2>(QV2(p_self).bounce(QV2(p_b)));
}

quoven_vector2 quoven_vector2_reflect(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	// Mirrors about the line of the normal, which is the negated bounce: (3, -4) with normal (0,
	// 1) gives (-3, -4). Swapping the two calls flips the sign of the result.
	return qvn_image<quoven_vector2>(QV2(p_self).reflect(QV2(p_b)));
}

quoven_vector2 quoven_vector2_operator_add(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self) + QV2(p_b));
}

quoven_vector2 quoven_vector2_operator_subtract(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self) - QV2(p_b));
}

quoven_vector2 quoven_vector2_operator_multiply_vector(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	// Multiplies component by component, so (2, 3) and (4, 5) give (8, 15); the single number 23
	// comes from quoven_vector2_dot.
	return qvn_image<quoven_vector2>(QV2(p_self) * QV2(p_b));
}

quoven_vector2 quoven_vector2_operator_divide_vector(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self) / QV2(p_b));
}

quoven_bool quoven_vector2_operator_equal(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self) == QV2(p_b);
}

quoven_bool quoven_vector2_operator_less(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return QV2(p_self) < QV2(p_b);
}

quoven_vector2 quoven_vector2_direction_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self).direction_to(QV2(p_b)));
}

quoven_vector2 quoven_vector2_linear_interpolate(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_real p_t) {
	// A weight of 0 gives p_self and 1 gives p_b; from (0, 0) to (10, 20), a weight of 0.25 gives
	// (2.5, 5). The weight is passed on without clamping here.
	return qvn_image<quoven_vector2>(QV2(p_self).linear_interpolate(QV2(p_b), p_t));
}

quoven_vector2 quoven_vector2_cubic_interpolate(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_vector2 *p_pre_a, const quoven_vector2 *p_post_b, const quoven_real p_t) {
	// Along the curve the points run p_pre_a, p_self, p_b, p_post_b, but the engine takes p_b
	// first. The arguments share one type, so a swapped pair would still compile.
	return qvn_image<quoven_vector2>(QV2(p_self).cubic_interpolate(QV2(p_b), QV2(p_pre_a), QV2(p_post_b), p_t));
}

quoven_vector2 quoven_vector2_rotated(const quoven_vector2 *p_self, const quoven_real p_phi) {
	return qvn_image<quoven_vector2>(QV2(p_self).rotated(p_phi));
}

quoven_vector2 quoven_vector2_clamped(const quoven_vector2 *p_self, const quoven_real p_length) {
	// Limits the length and keeps the direction: (3, 4) limited to 2.5 gives (1.5, 2), while a
	// vector already shorter is returned unchanged.
	return qvn_image<quoven_vector2>(QV2(p_self).clamped(p_length));
}

quoven_vector2 quoven_vector2_operator_multiply_scalar(const quoven_vector2 *p_self, const quoven_real p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self) * p_b);
}

quoven_vector2 quoven_vector2_operator_divide_scalar(const quoven_vector2 *p_self, const quoven_real p_b) {
	return qvn_image<quoven_vector2>(QV2(p_self) / p_b);
}

void quoven_vector2_set_x(quoven_vector2 *p_self, const quoven_real p_x) {
	QV2W(p_self).x = p_x;
}

void quoven_vector2_set_y(quoven_vector2 *p_self, const quoven_real p_y) {
	QV2W(p_self).y = p_y;
}

quoven_vector2 quoven_vector2_move_toward(const quoven_vector2 *p_self, const quoven_vector2 *p_to, const quoven_real p_delta) {
	// The last argument is a distance, not a weight: from (0, 0) towards (10, 0), 3 gives (3, 0)
	// and 20 stops at (10, 0) instead of overshooting.
	return qvn_image<quoven_vector2>(QV2(p_self).move_toward(QV2(p_to), p_delta));
}

void quoven_rect2_new_with_position_and_size(quoven_rect2 *r_dest, const quoven_vector2 *p_pos, const quoven_vector2 *p_size) {
	memnew_placement(r_dest, Rect2(QV2(p_pos), QV2(p_size)));
}

void quoven_rect2_new(quoven_rect2 *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_width, const quoven_real p_height) {
	memnew_placement(r_dest, Rect2(p_x, p_y, p_width, p_height));
}

quoven_string quoven_rect2_as_string(const quoven_rect2 *p_self) {
	return qvn_image<quoven_string>(QR2(p_self).operator String());
}

quoven_real quoven_rect2_get_area(const quoven_rect2 *p_self) {
	return QR2(p_self).get_area();
}

quoven_bool quoven_rect2_intersects(const quoven_rect2 *p_self, const quoven_rect2 *p_b) {
	return QR2(p_self).intersects(QR2(p_b));
}

quoven_bool quoven_rect2_encloses(const quoven_rect2 *p_self, const quoven_rect2 *p_b) {
	return QR2(p_self).encloses(QR2(p_b));
}

quoven_bool quoven_rect2_has_no_area(const quoven_rect2 *p_self) {
	return QR2(p_self).has_no_area();
}

quoven_rect2 quoven_rect2_clip(const quoven_rect2 *p_self, const quoven_rect2 *p_b) {
	// The shared part of both rectangles: position (0, 0) size (4, 4) with position (2, 2) size
	// (4, 4) gives position (2, 2) size (2, 2).
	return qvn_image<quoven_rect2>(QR2(p_self).clip(QR2(p_b)));
}

quoven_rect2 quoven_rect2_merge(const quoven_rect2 *p_self, const quoven_rect2 *p_b) {
	// The smallest rectangle round both, including any gap between them; the pair used for clip
	// gives position (0, 0) size (6, 6).
	return qvn_image<quoven_rect2>(QR2(p_self).merge(QR2(p_b)));
}

quoven_bool quoven_rect2_has_point(const quoven_rect2 *p_self, const quoven_vector2 *p_point) {
	return QR2(p_self).has_point(QV2(p_point));
}

quoven_rect2 quoven_rect2_grow(const quoven_rect2 *p_self, const quoven_real p_by) {
	// Moves each side outwards by p_by, so the size grows by twice that: position (2, 3) size (4,
	// 5) grown by 1 becomes position (1, 2) size (6, 7).
	return qvn_image<quoven_rect2>(QR2(p_self).grow(p_by));
}

quoven_rect2 quoven_rect2_expand(const quoven_rect2 *p_self, const quoven_vector2 *p_to) {
	return qvn_image<quoven_rect2>(QR2(p_self).expand(QV2(p_to)));
}

quoven_bool quoven_rect2_operator_equal(const quoven_rect2 *p_self, const quoven_rect2 *p_b) {
	return QR2(p_self) == QR2(p_b);
}

quoven_vector2 quoven_rect2_get_position(const quoven_rect2 *p_self) {
	return qvn_image<quoven_vector2>(QR2(p_self).position);
}

quoven_vector2 quoven_rect2_get_size(const quoven_rect2 *p_self) {
	return qvn_image<quoven_vector2>(QR2(p_self).size);
}

void quoven_rect2_set_position(quoven_rect2 *p_self, const quoven_vector2 *p_pos) {
	// Only the position changes, so the whole rectangle moves: with size (3, 4), going from (1, 2)
	// to (10, 20) takes the far corner from (4, 6) to (13, 24).
	QR2W(p_self).position = QV2(p_pos);
}

void quoven_rect2_set_size(quoven_rect2 *p_self, const quoven_vector2 *p_size) {
	QR2W(p_self).size = QV2(p_size);
}

quoven_rect2 quoven_rect2_grow_individual(const quoven_rect2 *p_self, const quoven_real p_left, const quoven_real p_top, const quoven_real p_right, const quoven_real p_bottom) {
	// Sides are passed in the order left, top, right, bottom. Position (10, 10) size (20, 20)
	// grown by 1, 2, 3, 4 becomes position (9, 8) size (24, 26).
	return qvn_image<quoven_rect2>(QR2(p_self).grow_individual(p_left, p_top, p_right, p_bottom));
}

quoven_rect2 quoven_rect2_grow_margin(const quoven_rect2 *p_self, const quoven_int p_margin, const quoven_real p_by) {
	// Only the four margins grow: another number (unchecked in the engine
	// type) leaves the rectangle as it is.
	if (p_margin < 0 || p_margin > 3) {
		// The caller's struct is copied straight back, without passing through the engine type; 4
		// or -1 ends here, while 0 and 3 go on.
		return *p_self;
	}
	// The cast is reached only for 0 to 3, so the range test has to stay ahead of it.
	return qvn_image<quoven_rect2>(QR2(p_self).grow_margin((Margin)p_margin, p_by));
}

quoven_rect2 quoven_rect2_abs(const quoven_rect2 *p_self) {
	// Turns a negative size positive without moving the covered area: position (5, 5) size (-3,
	// -2) becomes position (2, 3) size (3, 2).
	return qvn_image<quoven_rect2>(QR2(p_self).abs());
}

void quoven_transform2d_new(quoven_transform2d *r_dest, const quoven_real p_rot, const quoven_vector2 *p_pos) {
	memnew_placement(r_dest, Transform2D(p_rot, QV2(p_pos)));
}

void quoven_transform2d_new_axis_origin(quoven_transform2d *r_dest, const quoven_vector2 *p_x_axis, const quoven_vector2 *p_y_axis, const quoven_vector2 *p_origin) {
	// The storage is constructed first, because the assignments below need a live object; together
	// they replace all three of its vectors.
	Transform2D *t = memnew_placement(r_dest, Transform2D);
	t->elements[0] = QV2(p_x_axis);
	t->elements[1] = QV2(p_y_axis);
	t->elements[2] = QV2(p_origin);
}

// The six numbers in a row, axes first, like the other math texts; a variant
// prints a transform bracketed by axis instead.
quoven_string quoven_transform2d_as_string(const quoven_transform2d *p_self) {
	// Elements 0 and 1 are the axes and 2 is the origin, the order in which
	// quoven_transform2d_new_axis_origin fills them.
	const Transform2D &t = QT2(p_self);
	return qvn_image<quoven_string>(String(t.elements[0]) + ", " + String(t.elements[1]) + ", " + String(t.elements[2]));
}

quoven_transform2d quoven_transform2d_inverse(const quoven_transform2d *p_self) {
	return qvn_image<quoven_transform2d>(QT2(p_self).inverse());
}

quoven_transform2d quoven_transform2d_affine_inverse(const quoven_transform2d *p_self) {
	return qvn_image<quoven_transform2d>(QT2(p_self).affine_inverse());
}

quoven_real quoven_transform2d_get_rotation(const quoven_transform2d *p_self) {
	return QT2(p_self).get_rotation();
}

quoven_vector2 quoven_transform2d_get_origin(const quoven_transform2d *p_self) {
	return qvn_image<quoven_vector2>(QT2(p_self).get_origin());
}

quoven_vector2 quoven_transform2d_get_scale(const quoven_transform2d *p_self) {
	return qvn_image<quoven_vector2>(QT2(p_self).get_scale());
}

quoven_transform2d quoven_transform2d_orthonormalized(const quoven_transform2d *p_self) {
	return qvn_image<quoven_transform2d>(QT2(p_self).orthonormalized());
}

quoven_transform2d quoven_transform2d_rotated(const quoven_transform2d *p_self, const quoven_real p_phi) {
	return qvn_image<quoven_transform2d>(QT2(p_self).rotated(p_phi));
}

quoven_transform2d quoven_transform2d_scaled(const quoven_transform2d *p_self, const quoven_vector2 *p_scale) {
	return qvn_image<quoven_transform2d>(QT2(p_self).scaled(QV2(p_scale)));
}

quoven_transform2d quoven_transform2d_translated(const quoven_transform2d *p_self, const quoven_vector2 *p_offset) {
	return qvn_image<quoven_transform2d>(QT2(p_self).translated(QV2(p_offset)));
}

quoven_vector2 quoven_transform2d_xform_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v) {
	return qvn_image<quoven_vector2>(QT2(p_self).xform(QV2(p_v)));
}

quoven_vector2 quoven_transform2d_xform_inv_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v) {
	return qvn_image<quoven_vector2>(QT2(p_self).xform_inv(QV2(p_v)));
}

quoven_vector2 quoven_transform2d_basis_xform_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v) {
	// Leaves the origin out, which suits directions. With unscaled, unrotated axes and origin (10,
	// 0), (1, 2) stays (1, 2) here, while quoven_transform2d_xform_vector2 gives (11, 2).
	return qvn_image<quoven_vector2>(QT2(p_self).basis_xform(QV2(p_v)));
}

quoven_vector2 quoven_transform2d_basis_xform_inv_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v) {
	return qvn_image<quoven_vector2>(QT2(p_self).basis_xform_inv(QV2(p_v)));
}

quoven_transform2d quoven_transform2d_interpolate_with(const quoven_transform2d *p_self, const quoven_transform2d *p_m, const quoven_real p_c) {
	return qvn_image<quoven_transform2d>(QT2(p_self).interpolate_with(QT2(p_m), p_c));
}

quoven_bool quoven_transform2d_operator_equal(const quoven_transform2d *p_self, const quoven_transform2d *p_b) {
	return QT2(p_self) == QT2(p_b);
}

quoven_transform2d quoven_transform2d_operator_multiply(const quoven_transform2d *p_self, const quoven_transform2d *p_b) {
	// Order matters: the product applies p_b first. If p_self moves by (10, 0) and p_b doubles,
	// (1, 1) becomes (2, 2) and then (12, 2); the other order gives (22, 2).
	return qvn_image<quoven_transform2d>(QT2(p_self) * QT2(p_b));
}

void quoven_transform2d_new_identity(quoven_transform2d *r_dest) {
	memnew_placement(r_dest, Transform2D);
}

quoven_rect2 quoven_transform2d_xform_rect2(const quoven_transform2d *p_self, const quoven_rect2 *p_rect) {
	// A Rect2 has no rotation, so the result is the upright box round the transformed corners; a
	// unit square turned by 45 degrees yields sides of about 1.414.
	return qvn_image<quoven_rect2>(QT2(p_self).xform(QR2(p_rect)));
}

quoven_rect2 quoven_transform2d_xform_inv_rect2(const quoven_transform2d *p_self, const quoven_rect2 *p_rect) {
	return qvn_image<quoven_rect2>(QT2(p_self).xform_inv(QR2(p_rect)));
}
}

#undef QV2
#undef QV2W
#undef QR2
#undef QR2W
#undef QT2
