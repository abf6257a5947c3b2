// The built-in methods of Vector2, Vector3, Rect2 and AABB values. Each
// forwards to the math type's operation of the same name, which follows the
// numeric rules of the scripting interface (approximate equality with a
// relative tolerance, rounding halves away from zero, snapping, positive
// modulo, sign of zero as +1).

#include "core/variant/variant_call.h"

namespace {

// Runs the script methods of the vector and box types. An accessor gives the native object inside
// the receiver by reference; a thunk calls one operation on it, with the arguments converted by
// Variant's operators, and wraps the answer as a Variant in r_ret. The thunks share no state and
// need no order of calls, and a moved, rounded or grown value comes back as the result.
// grow_margin alone tests an argument, and get_support alone calls an operation of another name.
QV_FORCE_INLINE Vector2 &v2(Variant &p_self) {
	return _VariantCall::self<Vector2>(p_self);
}
QV_FORCE_INLINE Vector3 &v3(Variant &p_self) {
	return _VariantCall::self<Vector3>(p_self);
}
QV_FORCE_INLINE Rect2 &rect(Variant &p_self) {
	return _VariantCall::self<Rect2>(p_self);
}
// An AABB value holds a pointer to a boxed object, while vectors and Rect2 sit in the value
// itself; self hides that, so the thunks read alike.
QV_FORCE_INLINE AABB &box(Variant &p_self) {
	return _VariantCall::self<AABB>(p_self);
}

} // namespace

// Vector2

QV_THUNK(Vector2, angle) { r_ret = v2(p_self).angle(); }
// The argument passes through operator Vector2: a Vector3 arrives without its z, and a type with
// no vector form as Vector2().
QV_THUNK(Vector2, angle_to) { r_ret = v2(p_self).angle_to(*p_args[0]); }
QV_THUNK(Vector2, angle_to_point) { r_ret = v2(p_self).angle_to_point(*p_args[0]); }
QV_THUNK(Vector2, direction_to) { r_ret = v2(p_self).direction_to(*p_args[0]); }
QV_THUNK(Vector2, distance_to) { r_ret = v2(p_self).distance_to(*p_args[0]); }
// The square of distance_to, enough for comparing distances: from (0, 0) to (3, 4) it is 25, where
// distance_to gives 5.
QV_THUNK(Vector2, distance_squared_to) { r_ret = v2(p_self).distance_squared_to(*p_args[0]); }
QV_THUNK(Vector2, length) { r_ret = v2(p_self).length(); }
QV_THUNK(Vector2, length_squared) { r_ret = v2(p_self).length_squared(); }
QV_THUNK(Vector2, normalized) { r_ret = v2(p_self).normalized(); }
QV_THUNK(Vector2, is_normalized) { r_ret = v2(p_self).is_normalized(); }
QV_THUNK(Vector2, is_equal_approx) { r_ret = v2(p_self).is_equal_approx(*p_args[0]); }
// One divisor for both axes, with results that do not go negative for a positive divisor: (-1, 4)
// by 3 gives (2, 1).
QV_THUNK(Vector2, posmod) { r_ret = v2(p_self).posmod(*p_args[0]); }
// One divisor per axis: (-1, 4) by (3, 5) gives (2, 4).
QV_THUNK(Vector2, posmodv) { r_ret = v2(p_self).posmodv(*p_args[0]); }
QV_THUNK(Vector2, project) { r_ret = v2(p_self).project(*p_args[0]); }
QV_THUNK(Vector2, linear_interpolate) { r_ret = v2(p_self).linear_interpolate(*p_args[0], *p_args[1]); }
QV_THUNK(Vector2, slerp) { r_ret = v2(p_self).slerp(*p_args[0], *p_args[1]); }
// The four arguments are converted and passed by position, so swapping two of the same type would
// go unnoticed.
QV_THUNK(Vector2, cubic_interpolate) { r_ret = v2(p_self).cubic_interpolate(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
QV_THUNK(Vector2, move_toward) { r_ret = v2(p_self).move_toward(*p_args[0], *p_args[1]); }
QV_THUNK(Vector2, rotated) { r_ret = v2(p_self).rotated(*p_args[0]); }
QV_THUNK(Vector2, tangent) { r_ret = v2(p_self).tangent(); }
QV_THUNK(Vector2, floor) { r_ret = v2(p_self).floor(); }
QV_THUNK(Vector2, ceil) { r_ret = v2(p_self).ceil(); }
// Halves go away from zero, so (2.5, -2.5) gives (3, -3), where rounding to even would give (2,
// -2).
QV_THUNK(Vector2, round) { r_ret = v2(p_self).round(); }
QV_THUNK(Vector2, snapped) { r_ret = v2(p_self).snapped(*p_args[0]); }
QV_THUNK(Vector2, aspect) { r_ret = v2(p_self).aspect(); }
QV_THUNK(Vector2, dot) { r_ret = v2(p_self).dot(*p_args[0]); }
QV_THUNK(Vector2, slide) { r_ret = v2(p_self).slide(*p_args[0]); }
QV_THUNK(Vector2, bounce) { r_ret = v2(p_self).bounce(*p_args[0]); }
QV_THUNK(Vector2, reflect) { r_ret = v2(p_self).reflect(*p_args[0]); }
QV_THUNK(Vector2, cross) { r_ret = v2(p_self).cross(*p_args[0]); }
QV_THUNK(Vector2, abs) { r_ret = v2(p_self).abs(); }
QV_THUNK(Vector2, clamped) { r_ret = v2(p_self).clamped(*p_args[0]); }
// No component comes out as 0: (-2, 0) gives (-1, 1), so the result cannot serve as a test for
// zero.
QV_THUNK(Vector2, sign) { r_ret = v2(p_self).sign(); }

// Vector3

QV_THUNK(Vector3, min_axis) { r_ret = v3(p_self).min_axis(); }
QV_THUNK(Vector3, max_axis) { r_ret = v3(p_self).max_axis(); }
QV_THUNK(Vector3, angle_to) { r_ret = v3(p_self).angle_to(*p_args[0]); }
QV_THUNK(Vector3, direction_to) { r_ret = v3(p_self).direction_to(*p_args[0]); }
QV_THUNK(Vector3, distance_to) { r_ret = v3(p_self).distance_to(*p_args[0]); }
QV_THUNK(Vector3, distance_squared_to) { r_ret = v3(p_self).distance_squared_to(*p_args[0]); }
QV_THUNK(Vector3, length) { r_ret = v3(p_self).length(); }
QV_THUNK(Vector3, length_squared) { r_ret = v3(p_self).length_squared(); }
QV_THUNK(Vector3, normalized) { r_ret = v3(p_self).normalized(); }
QV_THUNK(Vector3, is_normalized) { r_ret = v3(p_self).is_normalized(); }
// The tolerance grows with the values compared, so a difference accepted between large vectors can
// be refused between small ones.
QV_THUNK(Vector3, is_equal_approx) { r_ret = v3(p_self).is_equal_approx(*p_args[0]); }
QV_THUNK(Vector3, inverse) { r_ret = v3(p_self).inverse(); }
QV_THUNK(Vector3, snapped) { r_ret = v3(p_self).snapped(*p_args[0]); }
QV_THUNK(Vector3, rotated) { r_ret = v3(p_self).rotated(*p_args[0], *p_args[1]); }
QV_THUNK(Vector3, linear_interpolate) { r_ret = v3(p_self).linear_interpolate(*p_args[0], *p_args[1]); }
QV_THUNK(Vector3, slerp) { r_ret = v3(p_self).slerp(*p_args[0], *p_args[1]); }
QV_THUNK(Vector3, cubic_interpolate) { r_ret = v3(p_self).cubic_interpolate(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
QV_THUNK(Vector3, move_toward) { r_ret = v3(p_self).move_toward(*p_args[0], *p_args[1]); }
QV_THUNK(Vector3, dot) { r_ret = v3(p_self).dot(*p_args[0]); }
// The order of the two vectors matters: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1), and swapping them
// flips the sign.
QV_THUNK(Vector3, cross) { r_ret = v3(p_self).cross(*p_args[0]); }
// Pairs every component of the receiver with every component of the argument, nine products in
// all, hence a matrix and not a vector.
QV_THUNK(Vector3, outer) { r_ret = v3(p_self).outer(*p_args[0]); }
QV_THUNK(Vector3, to_diagonal_matrix) { r_ret = v3(p_self).to_diagonal_matrix(); }
QV_THUNK(Vector3, abs) { r_ret = v3(p_self).abs(); }
QV_THUNK(Vector3, floor) { r_ret = v3(p_self).floor(); }
QV_THUNK(Vector3, ceil) { r_ret = v3(p_self).ceil(); }
QV_THUNK(Vector3, round) { r_ret = v3(p_self).round(); }
QV_THUNK(Vector3, posmod) { r_ret = v3(p_self).posmod(*p_args[0]); }
QV_THUNK(Vector3, posmodv) { r_ret = v3(p_self).posmodv(*p_args[0]); }
QV_THUNK(Vector3, project) { r_ret = v3(p_self).project(*p_args[0]); }
QV_THUNK(Vector3, slide) { r_ret = v3(p_self).slide(*p_args[0]); }
QV_THUNK(Vector3, bounce) { r_ret = v3(p_self).bounce(*p_args[0]); }
QV_THUNK(Vector3, reflect) { r_ret = v3(p_self).reflect(*p_args[0]); }
QV_THUNK(Vector3, sign) { r_ret = v3(p_self).sign(); }

// Rect2

QV_THUNK(Rect2, get_area) { r_ret = rect(p_self).get_area(); }
QV_THUNK(Rect2, has_no_area) { r_ret = rect(p_self).has_no_area(); }
QV_THUNK(Rect2, has_point) { r_ret = rect(p_self).has_point(*p_args[0]); }
QV_THUNK(Rect2, is_equal_approx) { r_ret = rect(p_self).is_equal_approx(*p_args[0]); }
// The second argument goes on to the Rect2 operation; the AABB thunk of this name passes the other
// box alone.
QV_THUNK(Rect2, intersects) { r_ret = rect(p_self).intersects(*p_args[0], *p_args[1]); }
QV_THUNK(Rect2, encloses) { r_ret = rect(p_self).encloses(*p_args[0]); }
QV_THUNK(Rect2, clip) { r_ret = rect(p_self).clip(*p_args[0]); }
QV_THUNK(Rect2, merge) { r_ret = rect(p_self).merge(*p_args[0]); }
QV_THUNK(Rect2, expand) { r_ret = rect(p_self).expand(*p_args[0]); }
QV_THUNK(Rect2, grow) { r_ret = rect(p_self).grow(*p_args[0]); }
QV_THUNK(Rect2, grow_margin) {
	// A margin other than the four sides leaves the rectangle as it is.
	const int margin = *p_args[0];
	// The range is tested before the cast to Margin, so a value outside the four sides never
	// reaches grow_margin, and on that path p_args[1] is not read either. The test relies on
	// MARGIN_LEFT and MARGIN_BOTTOM being the lowest and highest side.
	r_ret = (margin < MARGIN_LEFT || margin > MARGIN_BOTTOM) ? rect(p_self) : rect(p_self).grow_margin(Margin(margin), *p_args[1]);
}
QV_THUNK(Rect2, grow_individual) { r_ret = rect(p_self).grow_individual(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
QV_THUNK(Rect2, abs) { r_ret = rect(p_self).abs(); }

// AABB

QV_THUNK(AABB, abs) { r_ret = box(p_self).abs(); }
QV_THUNK(AABB, get_area) { r_ret = box(p_self).get_area(); }
QV_THUNK(AABB, has_no_area) { r_ret = box(p_self).has_no_area(); }
QV_THUNK(AABB, has_no_surface) { r_ret = box(p_self).has_no_surface(); }
QV_THUNK(AABB, has_point) { r_ret = box(p_self).has_point(*p_args[0]); }
QV_THUNK(AABB, is_equal_approx) { r_ret = box(p_self).is_equal_approx(*p_args[0]); }
QV_THUNK(AABB, intersects) { r_ret = box(p_self).intersects(*p_args[0]); }
QV_THUNK(AABB, encloses) { r_ret = box(p_self).encloses(*p_args[0]); }
QV_THUNK(AABB, intersects_plane) { r_ret = box(p_self).intersects_plane(*p_args[0]); }
// Answers with what the operation returns and passes no pointer for a hit point, unlike the Plane
// thunk of this name, which gives the point or Nil.
QV_THUNK(AABB, intersects_segment) { r_ret = box(p_self).intersects_segment(*p_args[0], *p_args[1]); }
QV_THUNK(AABB, intersection) { r_ret = box(p_self).intersection(*p_args[0]); }
QV_THUNK(AABB, merge) { r_ret = box(p_self).merge(*p_args[0]); }
QV_THUNK(AABB, expand) { r_ret = box(p_self).expand(*p_args[0]); }
QV_THUNK(AABB, grow) { r_ret = box(p_self).grow(*p_args[0]); }
// Not the engine's support query (the corner farthest along dir) but the
// corner facing away from dir: scripts written for this API rely on that
// order, and the native interface gives the same one.
QV_THUNK(AABB, get_support) { r_ret = box(p_self).get_corner_facing_away(*p_args[0]); }
// The axis, its index and its size are three separate calls on the box as it is at that moment; a
// script that changes the box between them can get answers for different axes.
QV_THUNK(AABB, get_longest_axis) { r_ret = box(p_self).get_longest_axis(); }
QV_THUNK(AABB, get_longest_axis_index) { r_ret = box(p_self).get_longest_axis_index(); }
QV_THUNK(AABB, get_longest_axis_size) { r_ret = box(p_self).get_longest_axis_size(); }
QV_THUNK(AABB, get_shortest_axis) { r_ret = box(p_self).get_shortest_axis(); }
QV_THUNK(AABB, get_shortest_axis_index) { r_ret = box(p_self).get_shortest_axis_index(); }
QV_THUNK(AABB, get_shortest_axis_size) { r_ret = box(p_self).get_shortest_axis_size(); }
QV_THUNK(AABB, get_endpoint) { r_ret = box(p_self).get_endpoint(*p_args[0]); }
