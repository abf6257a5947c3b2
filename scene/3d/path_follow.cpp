#include "scene/3d/path_follow.h"

#include "core/object/class_db.h"
#include "scene/3d/path.h"

#include <cmath>

namespace {

const float FOLLOW_EPSILON = 0.00001f;
const float FOLLOW_EPSILON_SQUARED = FOLLOW_EPSILON * FOLLOW_EPSILON;

// The remainder of p_value by p_length, taken into the length's sign.
float follow_wrap(float p_value, float p_length) {
	float r = std::fmod(p_value, p_length);
	if ((r < 0 && p_length > 0) || (r > 0 && p_length < 0)) {
		r += p_length;
	}
	return r;
}

// The turning axis kept by each incremental mode: yaw only, yaw and pitch,
// or all of it.
Vector3 follow_restrict_axis(Vector3 p_axis, int p_mode) {
	if (p_mode == PathFollow::ROTATION_Y) {
		p_axis.x = 0;
		p_axis.z = 0;
	} else if (p_mode == PathFollow::ROTATION_XY) {
		p_axis.z = 0;
	}
	return p_axis;
}

void follow_turn(Basis &r_basis, const Vector3 &p_axis, float p_angle) {
	if (p_axis.length() < FOLLOW_EPSILON) {
		return;
	}
	r_basis = Basis(p_axis.normalized(), p_angle) * r_basis;
}

} // namespace

float PathFollow::_path_length() const {
	if (!parent_path || parent_path->get_curve().is_null()) {
		return 0;
	}
	return parent_path->get_curve()->get_baked_length();
}

// Parallel transport: the basis turns by the bend between the step behind
// and the step ahead, and by the change of tilt, on top of where it already
// stands. Turning by the whole tilt on every update would roll a node on a
// constantly tilted curve further with each step, so its roll would count
// its updates instead of showing the tilt where it stands.
void PathFollow::_turn_along_curve(Transform &r_transform, const Vector3 &p_position, bool p_update_rotation) {
	const Ref<Curve3D> curve = parent_path->get_curve();
	r_transform.origin = p_position;
	if (p_update_rotation) {
		const Vector3 back = (p_position - curve->interpolate_baked(offset - offset_step, cubic_interp)).normalized();
		const Vector3 ahead = (curve->interpolate_baked(offset + offset_step, cubic_interp) - p_position).normalized();
		const Vector3 axis = back.cross(ahead);
		const float d = back.dot(ahead);
		const float angle = d < -1 ? (float)Math_PI : (d > 1 ? 0.0f : std::acos(d));
		if (std::fabs(angle) >= FOLLOW_EPSILON) {
			follow_turn(r_transform.basis, follow_restrict_axis(axis, rotation_mode), angle);
		}
		// The tilt turns about the curve's own direction, which is against
		// the step when the follower moves back.
		const float tilt = curve->interpolate_baked_tilt(offset);
		if (std::fabs(tilt - applied_tilt) >= FOLLOW_EPSILON) {
			const Vector3 forward = offset_step < 0 ? -ahead : ahead;
			follow_turn(r_transform.basis, follow_restrict_axis(forward, rotation_mode), tilt - applied_tilt);
			applied_tilt = tilt;
		}
	}
	r_transform.origin += r_transform.basis.get_axis(0) * h_offset + r_transform.basis.get_axis(1) * v_offset;
}

// An absolute frame: +Z along the travel, +Y the curve's up vector, the
// node's own scale kept.
void PathFollow::_orient_along_curve(Transform &r_transform, const Vector3 &p_position, float p_next) const {
	const Ref<Curve3D> curve = parent_path->get_curve();
	Vector3 forward = curve->interpolate_baked(p_next, cubic_interp) - p_position;
	forward = forward.length_squared() < FOLLOW_EPSILON_SQUARED ? Vector3(0, 0, 1) : forward.normalized();
	Vector3 up = curve->interpolate_baked_up_vector(offset, true);
	if (p_next < offset) {
		// Across a loop's seam: halfway toward the up vector past it.
		const Vector3 up1 = curve->interpolate_baked_up_vector(p_next, true);
		const Vector3 cross = up.cross(up1);
		const Vector3 axis = cross.length_squared() < FOLLOW_EPSILON_SQUARED ? forward : cross.normalized();
		const float angle = std::atan2(cross.length(), up.dot(up1));
		up = Basis(axis, angle * 0.5f).xform(up);
	}
	const Vector3 scale = r_transform.basis.get_scale();
	Vector3 sideways = up.cross(forward);
	if (sideways.length_squared() < FOLLOW_EPSILON_SQUARED) {
		// The up vector runs along the travel (a vertical stretch): keep the
		// node's own sideways axis, or any axis across the travel, rather
		// than build a flat basis.
		sideways = r_transform.basis.get_axis(0);
		sideways -= forward * sideways.dot(forward);
		if (sideways.length_squared() < FOLLOW_EPSILON_SQUARED) {
			const Vector3 across = std::fabs(forward.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
			sideways = across - forward * across.dot(forward);
		}
	}
	sideways.normalize();
	up = forward.cross(sideways).normalized();
	r_transform.basis.set_axis(0, sideways * scale.x);
	r_transform.basis.set_axis(1, up * scale.y);
	r_transform.basis.set_axis(2, forward * scale.z);
	r_transform.origin = p_position + sideways * h_offset + up * v_offset;
}

void PathFollow::_update_transform(bool p_update_rotation) {
	if (!parent_path || parent_path->get_curve().is_null() || offset_step == 0) {
		return;
	}
	const Ref<Curve3D> curve = parent_path->get_curve();
	const float length = curve->get_baked_length();
	if (length == 0) {
		return;
	}
	float next = offset + curve->get_bake_interval();
	if (loop) {
		next = follow_wrap(next, length);
	} else if (rotation_mode == ROTATION_ORIENTED && next >= length) {
		next = length;
	}
	const Vector3 position = curve->interpolate_baked(offset, cubic_interp);
	Transform t = get_transform();
	if (rotation_mode == ROTATION_NONE) {
		t.origin = position + Vector3(h_offset, v_offset, 0);
	} else if (rotation_mode == ROTATION_ORIENTED) {
		_orient_along_curve(t, position, next);
	} else {
		_turn_along_curve(t, position, p_update_rotation);
	}
	set_transform(t);
}

void PathFollow::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		parent_path = Object::cast_to<Path>(get_parent());
		if (parent_path) {
			_update_transform(false);
		}
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		parent_path = nullptr;
	}
}

void PathFollow::set_offset(float p_offset) {
	offset_step = p_offset - offset;
	offset = p_offset;
	if (!parent_path) {
		return;
	}
	if (parent_path->get_curve().is_valid()) {
		const float length = parent_path->get_curve()->get_baked_length();
		if (!loop) {
			offset = CLAMP(offset, 0.0f, length);
		} else if (length != 0) {
			// Wrapping by a length of 0 would store NaN; a whole number of
			// laps lands at the end of the path, not its start.
			const float r = follow_wrap(offset, length);
			offset = (std::fabs(p_offset) >= FOLLOW_EPSILON && std::fabs(r) < FOLLOW_EPSILON) ? length : r;
		}
	}
	_update_transform(true);
}

// The setters that do not move the offset reposition the node without
// turning it: turning again by the last step's bend would spin the node by
// that angle on every call, so its facing would count the calls.
void PathFollow::set_h_offset(float p_h_offset) {
	h_offset = p_h_offset;
	if (parent_path) {
		_update_transform(false);
	}
}

void PathFollow::set_v_offset(float p_v_offset) {
	v_offset = p_v_offset;
	if (parent_path) {
		_update_transform(false);
	}
}

void PathFollow::set_unit_offset(float p_unit_offset) {
	const float length = _path_length();
	if (length != 0) {
		set_offset(p_unit_offset * length);
	}
}

float PathFollow::get_unit_offset() const {
	const float length = _path_length();
	return length != 0 ? offset / length : 0;
}

void PathFollow::set_rotation_mode(int p_rotation_mode) {
	rotation_mode = p_rotation_mode;
	_update_transform(false); // no turn: see set_h_offset
}

void PathFollow::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "offset") {
		const float max = parent_path && parent_path->get_curve().is_valid() ? _path_length() : 10000;
		p_property.hint_string = "0," + String::num(max) + ",0.01,or_lesser,or_greater";
	}
}

// Both warnings carry no text in a shipped game: only their separator
// after an earlier warning shows.
String PathFollow::get_configuration_warning() const {
	if (!is_inside_tree() || !is_visible_in_tree()) {
		return String();
	}
	String warning = Spatial::get_configuration_warning();
	const Path *path = Object::cast_to<Path>(get_parent());
	const bool warn = !path || (path->get_curve().is_valid() && !path->get_curve()->is_up_vector_enabled() && rotation_mode == ROTATION_ORIENTED);
	if (warn && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void PathFollow::_bind_methods() {
	ClassDB::bind_method("set_offset", &PathFollow::set_offset);
	ClassDB::bind_method("get_offset", &PathFollow::get_offset);
	ClassDB::bind_method("set_h_offset", &PathFollow::set_h_offset);
	ClassDB::bind_method("get_h_offset", &PathFollow::get_h_offset);
	ClassDB::bind_method("set_v_offset", &PathFollow::set_v_offset);
	ClassDB::bind_method("get_v_offset", &PathFollow::get_v_offset);
	ClassDB::bind_method("set_unit_offset", &PathFollow::set_unit_offset);
	ClassDB::bind_method("get_unit_offset", &PathFollow::get_unit_offset);
	ClassDB::bind_method("set_rotation_mode", &PathFollow::set_rotation_mode);
	ClassDB::bind_method("get_rotation_mode", &PathFollow::get_rotation_mode);
	ClassDB::bind_method("set_cubic_interpolation", &PathFollow::set_cubic_interpolation);
	ClassDB::bind_method("get_cubic_interpolation", &PathFollow::get_cubic_interpolation);
	ClassDB::bind_method("set_loop", &PathFollow::set_loop);
	ClassDB::bind_method("has_loop", &PathFollow::has_loop);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0,10000,0.01,or_lesser,or_greater"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_unit_offset", "get_unit_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rotation_mode", PROPERTY_HINT_ENUM, "None,Y,XY,XYZ,Oriented"), "set_rotation_mode", "get_rotation_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cubic_interp"), "set_cubic_interpolation", "get_cubic_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");

	BIND_CONSTANT(ROTATION_NONE);
	BIND_CONSTANT(ROTATION_Y);
	BIND_CONSTANT(ROTATION_XY);
	BIND_CONSTANT(ROTATION_XYZ);
	BIND_CONSTANT(ROTATION_ORIENTED);
}
