/*
 * Moves a follower along its parent path's baked curve. PathFollow2D caches the parent on entering
 * the tree, and set_offset wraps or clamps the distance before _update_transform samples the curve
 * and sets position and, if rotating, rotation. A change to the curve does not move followers;
 * they pick it up at their next placement. Without a parent path, a curve or any length, the
 * follower stays where it is.
 */
#include "scene/2d/path_2d.h"

#include "core/object/class_db.h"
#include "scene/resources/resource_watch.h"

#include <cmath>

Path2D::Path2D() {
	set_curve(Ref<Curve2D>(memnew(Curve2D)));
	// The tint a path's tools show it in; a script that draws on a path
	// sets its own self modulate.
	set_self_modulate(Color(0.5, 0.6, 1.0, 0.7));
}

void Path2D::set_curve(const Ref<Curve2D> &p_curve) {
	static const StringName method = "_curve_changed";
	// Swaps the held curve together with its "changed" connection, so assigning the member
	// directly would leave the old curve connected. A null curve is allowed for: the followers
	// test for it.
	hold_watched_resource(curve, p_curve, this, method);
	_curve_changed();
}

void Path2D::_bind_methods() {
	ClassDB::bind_method("set_curve", &Path2D::set_curve);
	ClassDB::bind_method("get_curve", &Path2D::get_curve);
	ClassDB::bind_method("_curve_changed", &Path2D::_curve_changed);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve2D"), "set_curve", "get_curve");
}

float PathFollow2D::_path_length() const {
	if (!parent_path || parent_path->get_curve().is_null()) {
		return 0;
	}
	return parent_path->get_curve()->get_baked_length();
}

void PathFollow2D::_update_transform() {
	const float length = _path_length();
	// Also guards the lines below: a length other than 0 proves that both parent_path and its
	// curve exist.
	if (length == 0) {
		return;
	}
	const Ref<Curve2D> curve = parent_path->get_curve();
	Vector2 pos = curve->interpolate_baked(offset, cubic_interp);
	// Only the position is written here, so turning rotate off leaves the last rotation in place.
	if (!rotate) {
		set_position(pos + Vector2(h_offset, v_offset));
		return;
	}
	float ahead = offset + lookahead;
	const int count = curve->get_point_count();
	// Wraps only when the first and last points are exactly equal. On a closed path of length 100,
	// offset 98 with lookahead 4 looks at 102, which becomes 2.
	if (loop && ahead >= length && count > 0 && curve->get_point_position(0) == curve->get_point_position(count - 1)) {
		ahead = std::fmod(ahead, length); // closed path: look across the join
	}
	const Vector2 ahead_pos = curve->interpolate_baked(ahead, cubic_interp);
	// At the end of an open path the sample ahead is clamped onto pos: look behind.
	const Vector2 t = ahead_pos == pos ? (pos - curve->interpolate_baked(offset - lookahead, cubic_interp)).normalized() : (ahead_pos - pos).normalized();
	// The direction turned a quarter turn: a path heading along +x has t = (1, 0) and n = (0, 1),
	// so a v_offset of 5 shifts the follower by 5 in +y.
	const Vector2 n(-t.y, t.x);
	pos += t * h_offset + n * v_offset;
	set_rotation(std::atan2(t.y, t.x));
	set_position(pos);
}

void PathFollow2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		parent_path = Object::cast_to<Path2D>(get_parent());
		if (parent_path) {
			_update_transform();
		}
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		// Makes the setters return early outside the tree instead of using a parent that may be
		// gone.
		parent_path = nullptr;
	}
}

void PathFollow2D::set_offset(float p_offset) {
	offset = p_offset;
	// With no path to measure, the distance is kept as given, neither wrapped nor clamped.
	if (!parent_path) {
		return;
	}
	if (parent_path->get_curve().is_valid()) {
		const float length = parent_path->get_curve()->get_baked_length();
		if (!loop) {
			offset = CLAMP(offset, 0, length);
		} else if (length != 0) {
			// A whole number of laps lands at the end of the path, not its start.
			float r = std::fmod(offset, length);
			// fmod keeps the sign of the offset, so negative distances are brought back from the
			// end: -30 on a length of 100 gives -30, then 70.
			if ((r < 0 && length > 0) || (r > 0 && length < 0)) {
				r += length;
			}
			// The first test tells a real 0 from a full lap: on a length of 100, offset 0 stays 0,
			// while 200 leaves a remainder of 0 and becomes 100.
			if (std::fabs(offset) >= 0.00001f && std::fabs(r) < 0.00001f) {
				r = length;
			}
			offset = r;
		}
	}
	_update_transform();
}

void PathFollow2D::set_h_offset(float p_offset) {
	h_offset = p_offset;
	if (parent_path) {
		_update_transform();
	}
}

void PathFollow2D::set_v_offset(float p_offset) {
	v_offset = p_offset;
	if (parent_path) {
		_update_transform();
	}
}

// Goes through set_offset, so looping and clamping apply: 0.25 of a length of 400 is 100, and 1
// reads back as 1 even when looping. With no length the fraction cannot be converted and is
// dropped.
void PathFollow2D::set_unit_offset(float p_unit_offset) {
	const float length = _path_length();
	if (length != 0) {
		set_offset(p_unit_offset * length);
	}
}

float PathFollow2D::get_unit_offset() const {
	const float length = _path_length();
	return length != 0 ? offset / length : 0;
}

void PathFollow2D::set_rotate(bool p_rotate) {
	rotate = p_rotate;
	_update_transform();
}

void PathFollow2D::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "offset") {
		// Fits the editor's range to the path, such as 0 to 250 for a length of 250; or_lesser and
		// or_greater still let values outside it through.
		const float max = parent_path && parent_path->get_curve().is_valid() ? _path_length() : 10000;
		p_property.hint_string = "0," + String::num(max) + ",0.01,or_lesser,or_greater";
	}
}

String PathFollow2D::get_configuration_warning() const {
	if (!is_inside_tree() || !is_visible_in_tree()) {
		return String();
	}
	String warning = Node2D::get_configuration_warning();
	if (!Object::cast_to<Path2D>(get_parent()) && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void PathFollow2D::_bind_methods() {
	ClassDB::bind_method("set_offset", &PathFollow2D::set_offset);
	ClassDB::bind_method("get_offset", &PathFollow2D::get_offset);
	ClassDB::bind_method("set_h_offset", &PathFollow2D::set_h_offset);
	ClassDB::bind_method("get_h_offset", &PathFollow2D::get_h_offset);
	ClassDB::bind_method("set_v_offset", &PathFollow2D::set_v_offset);
	ClassDB::bind_method("get_v_offset", &PathFollow2D::get_v_offset);
	ClassDB::bind_method("set_unit_offset", &PathFollow2D::set_unit_offset);
	ClassDB::bind_method("get_unit_offset", &PathFollow2D::get_unit_offset);
	ClassDB::bind_method("set_rotate", &PathFollow2D::set_rotate);
	ClassDB::bind_method("is_rotating", &PathFollow2D::is_rotating);
	// The cubic, loop and lookahead setters just store their value; it takes effect at the next
	// placement or set_offset.
	ClassDB::bind_method("set_cubic_interpolation", &PathFollow2D::set_cubic_interpolation);
	ClassDB::bind_method("get_cubic_interpolation", &PathFollow2D::get_cubic_interpolation);
	ClassDB::bind_method("set_loop", &PathFollow2D::set_loop);
	ClassDB::bind_method("has_loop", &PathFollow2D::has_loop);
	ClassDB::bind_method("set_lookahead", &PathFollow2D::set_lookahead);
	ClassDB::bind_method("get_lookahead", &PathFollow2D::get_lookahead);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0,10000,0.01,or_lesser,or_greater"), "set_offset", "get_offset");
	// Editor usage alone keeps this out of saved scenes; offset is the value that is stored.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_unit_offset", "get_unit_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rotate"), "set_rotate", "is_rotating");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cubic_interp"), "set_cubic_interpolation", "get_cubic_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lookahead", PROPERTY_HINT_RANGE, "0.001,1024.0,0.001"), "set_lookahead", "get_lookahead");
}
