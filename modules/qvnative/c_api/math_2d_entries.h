/*
 * Declares the C-callable functions for 2D vectors, rectangles and transforms, so that the tables
 * and their implementation agree on signatures. Operands come in by pointer and results mostly go
 * out by value; constructors fill r_dest instead, and setters edit p_self in place. C linkage
 * gives each function one plain name, which is why variants of one operation, such as scaling by a
 * number or by a vector, are named apart.
 */
#ifndef QV_NATIVE_MATH_2D_ENTRIES_H
#define QV_NATIVE_MATH_2D_ENTRIES_H

// The 2D math families of the C tables: vectors, rectangles, transforms.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
// The caller owns the storage behind r_dest and must provide it before the call; its earlier
// contents are overwritten, not read.
void quoven_vector2_new(quoven_vector2 *r_dest, const quoven_real p_x, const quoven_real p_y);
quoven_string quoven_vector2_as_string(const quoven_vector2 *p_self);
quoven_vector2 quoven_vector2_normalized(const quoven_vector2 *p_self);
quoven_real quoven_vector2_length(const quoven_vector2 *p_self);
// Angles in this interface are in radians: (0, 1) gives about 1.571.
quoven_real quoven_vector2_angle(const quoven_vector2 *p_self);
quoven_real quoven_vector2_length_squared(const quoven_vector2 *p_self);
quoven_bool quoven_vector2_is_normalized(const quoven_vector2 *p_self);
quoven_vector2 quoven_vector2_tangent(const quoven_vector2 *p_self);
quoven_vector2 quoven_vector2_floor(const quoven_vector2 *p_self);
quoven_real quoven_vector2_aspect(const quoven_vector2 *p_self);
quoven_vector2 quoven_vector2_abs(const quoven_vector2 *p_self);
quoven_vector2 quoven_vector2_operator_neg(const quoven_vector2 *p_self);
quoven_real quoven_vector2_get_x(const quoven_vector2 *p_self);
quoven_real quoven_vector2_get_y(const quoven_vector2 *p_self);
quoven_real quoven_vector2_distance_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
// Enough for comparing distances, and it needs no square root: (1, 1) and (4, 5) give 25, where
// quoven_vector2_distance_to gives 5.
quoven_real quoven_vector2_distance_squared_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_real quoven_vector2_angle_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_real quoven_vector2_angle_to_point(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_snapped(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_real quoven_vector2_dot(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_slide(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_bounce(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_reflect(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_operator_add(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_operator_subtract(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_operator_multiply_vector(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_operator_divide_vector(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_bool quoven_vector2_operator_equal(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_bool quoven_vector2_operator_less(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
// A unit vector pointing from p_self to p_b, so the order of the operands sets the sign: (1, 1) to
// (4, 5) gives (0.6, 0.8).
quoven_vector2 quoven_vector2_direction_to(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
quoven_vector2 quoven_vector2_linear_interpolate(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_real p_t);
quoven_vector2 quoven_vector2_cubic_interpolate(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_vector2 *p_pre_a, const quoven_vector2 *p_post_b, const quoven_real p_t);
quoven_vector2 quoven_vector2_rotated(const quoven_vector2 *p_self, const quoven_real p_phi);
quoven_vector2 quoven_vector2_clamped(const quoven_vector2 *p_self, const quoven_real p_length);
// Scales both components by one number. C cannot overload on the parameter type, so the
// component-wise form has its own name with a vector operand.
quoven_vector2 quoven_vector2_operator_multiply_scalar(const quoven_vector2 *p_self, const quoven_real p_b);
quoven_vector2 quoven_vector2_operator_divide_scalar(const quoven_vector2 *p_self, const quoven_real p_b);
// Edits the caller's vector in place and leaves its other component alone; there is no return
// value to copy back.
void quoven_vector2_set_x(quoven_vector2 *p_self, const quoven_real p_x);
void quoven_vector2_set_y(quoven_vector2 *p_self, const quoven_real p_y);
quoven_vector2 quoven_vector2_move_toward(const quoven_vector2 *p_self, const quoven_vector2 *p_to, const quoven_real p_delta);
// The second vector is a size, not the opposite corner: position (1, 2) with size (3, 4) ends at
// (4, 6).
void quoven_rect2_new_with_position_and_size(quoven_rect2 *r_dest, const quoven_vector2 *p_pos, const quoven_vector2 *p_size);
void quoven_rect2_new(quoven_rect2 *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_width, const quoven_real p_height);
quoven_string quoven_rect2_as_string(const quoven_rect2 *p_self);
quoven_real quoven_rect2_get_area(const quoven_rect2 *p_self);
quoven_bool quoven_rect2_intersects(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
// Not symmetric: this asks whether p_self contains p_b, whereas swapping the operands of
// quoven_rect2_intersects keeps the answer.
quoven_bool quoven_rect2_encloses(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
quoven_bool quoven_rect2_has_no_area(const quoven_rect2 *p_self);
quoven_rect2 quoven_rect2_clip(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
quoven_rect2 quoven_rect2_merge(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
quoven_bool quoven_rect2_has_point(const quoven_rect2 *p_self, const quoven_vector2 *p_point);
quoven_rect2 quoven_rect2_grow(const quoven_rect2 *p_self, const quoven_real p_by);
// Returns a rectangle stretched just enough to reach the point: position (0, 0) size (4, 4) with
// point (6, 2) becomes size (6, 4), and a point already inside changes nothing.
quoven_rect2 quoven_rect2_expand(const quoven_rect2 *p_self, const quoven_vector2 *p_to);
quoven_bool quoven_rect2_operator_equal(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
quoven_vector2 quoven_rect2_get_position(const quoven_rect2 *p_self);
quoven_vector2 quoven_rect2_get_size(const quoven_rect2 *p_self);
void quoven_rect2_set_position(quoven_rect2 *p_self, const quoven_vector2 *p_pos);
void quoven_rect2_set_size(quoven_rect2 *p_self, const quoven_vector2 *p_size);
quoven_rect2 quoven_rect2_grow_individual(const quoven_rect2 *p_self, const quoven_real p_left, const quoven_real p_top, const quoven_real p_right, const quoven_real p_bottom);
// p_margin picks one side by number, 0 to 3. Any other number is accepted and gives back an equal
// rectangle, so a wrong one is not reported.
quoven_rect2 quoven_rect2_grow_margin(const quoven_rect2 *p_self, const quoven_int p_margin, const quoven_real p_by);
quoven_rect2 quoven_rect2_abs(const quoven_rect2 *p_self);
// Takes the rotation first and the position second, with no scale.
void quoven_transform2d_new(quoven_transform2d *r_dest, const quoven_real p_rot, const quoven_vector2 *p_pos);
// The two axes are where (1, 0) and (0, 1) land before the origin is added, so scale and skew can
// be given through them, unlike with the rotation form above.
void quoven_transform2d_new_axis_origin(quoven_transform2d *r_dest, const quoven_vector2 *p_x_axis, const quoven_vector2 *p_y_axis, const quoven_vector2 *p_origin);
quoven_string quoven_transform2d_as_string(const quoven_transform2d *p_self);
// Meant for transforms made of rotation and translation only; once scaling is involved,
// quoven_transform2d_affine_inverse is the one that undoes it.
quoven_transform2d quoven_transform2d_inverse(const quoven_transform2d *p_self);
quoven_transform2d quoven_transform2d_affine_inverse(const quoven_transform2d *p_self);
quoven_real quoven_transform2d_get_rotation(const quoven_transform2d *p_self);
quoven_vector2 quoven_transform2d_get_origin(const quoven_transform2d *p_self);
quoven_vector2 quoven_transform2d_get_scale(const quoven_transform2d *p_self);
quoven_transform2d quoven_transform2d_orthonormalized(const quoven_transform2d *p_self);
quoven_transform2d quoven_transform2d_rotated(const quoven_transform2d *p_self, const quoven_real p_phi);
quoven_transform2d quoven_transform2d_scaled(const quoven_transform2d *p_self, const quoven_vector2 *p_scale);
quoven_transform2d quoven_transform2d_translated(const quoven_transform2d *p_self, const quoven_vector2 *p_offset);
quoven_vector2 quoven_transform2d_xform_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
quoven_vector2 quoven_transform2d_xform_inv_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
quoven_vector2 quoven_transform2d_basis_xform_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
quoven_vector2 quoven_transform2d_basis_xform_inv_vector2(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
// p_c is the weight of p_m: 0 stays at p_self and 1 arrives at p_m.
quoven_transform2d quoven_transform2d_interpolate_with(const quoven_transform2d *p_self, const quoven_transform2d *p_m, const quoven_real p_c);
quoven_bool quoven_transform2d_operator_equal(const quoven_transform2d *p_self, const quoven_transform2d *p_b);
quoven_transform2d quoven_transform2d_operator_multiply(const quoven_transform2d *p_self, const quoven_transform2d *p_b);
// Gives axes (1, 0) and (0, 1) with origin (0, 0), a valid starting value for uninitialized
// storage.
void quoven_transform2d_new_identity(quoven_transform2d *r_dest);
quoven_rect2 quoven_transform2d_xform_rect2(const quoven_transform2d *p_self, const quoven_rect2 *p_rect);
quoven_rect2 quoven_transform2d_xform_inv_rect2(const quoven_transform2d *p_self, const quoven_rect2 *p_rect);
}

#endif // QV_NATIVE_MATH_2D_ENTRIES_H
