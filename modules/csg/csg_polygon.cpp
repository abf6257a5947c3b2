/*
 * Builds a brush from a 2D outline in one of three modes, with shared steps before and after.
 * _build_brush refuses degenerate outlines, turns the rest clockwise, triangulates them for the
 * caps, counts the faces the mode will make, allocates that many and then emits walls and caps.
 * The setters just store a value and mark the shape dirty. A Path node is looked up and its
 * signals connected during a MODE_PATH build, so tracking starts with a build and not with
 * set_path_node. The connection ends when this node leaves the tree or another path is resolved.
 */
#include "modules/csg/csg_polygon.h"

#include "core/math/geometry.h"
#include "core/math/triangulate.h"
#include "core/object/class_db.h"
#include "modules/csg/csg_face_arrays.h"
#include "scene/3d/path.h"

#include <cfloat>
#include <cmath>

namespace {

// The outline's bounding box, used to spread cap UVs over 0 to 1. Both sizes must be nonzero,
// which holds because _build_brush turns away outlines lying on one line before it fills this in.
struct CSGPolygonBounds {
	Vector2 min;
	Vector2 size;

	Vector2 uv(const Vector2 &p_point, bool p_mirrored) const {
		const Vector2 uv((p_point.x - min.x) / size.x, (p_point.y - min.y) / size.y);
		// Mirroring flips U alone: a point a quarter of the way across gets 0.25 on one cap and
		// 0.75 on the opposite one.
		return p_mirrored ? Vector2(1 - uv.x, uv.y) : uv;
	}
};

// Turns the point about the Y axis, from +X towards -Z: (1, 0) at 90 degrees lands on (0, 0, -1).
// A point with x = 0 stays where it is at every angle.
Vector3 csg_spin(const Vector2 &p_point, float p_degrees) {
	const float radians = float(double(p_degrees) * 3.141592653589793 / 180.0);
	return Vector3(p_point.x * std::cos(radians), p_point.y, -p_point.x * std::sin(radians));
}

Vector3 csg_lift(const Transform &p_xform, const Vector2 &p_point) {
	return p_xform.xform(Vector3(p_point.x, p_point.y, 0));
}

// Whether every point lies on one line, or all at one point. The
// triangulator still returns a triangle for such an outline, and its caps and
// sides would enclose nothing. "On the line" allows what the float
// coordinates' own rounding can make of points written on one (0.1, 0.3 and
// 0.2, 0.6 are not exactly in line as floats): the cross product
// (b - a) x (c - a), taken in double, is judged against the error one unit
// of float rounding in each coordinate can give it. That bound follows the
// cross product's own terms, not the points' distance from each other, so a
// long thin outline (1000 by 0.0004) is a real cross-section and is built.
bool csg_on_one_line(const Vector<Vector2> &p_points) {
	// Needs at least one point; the caller has already checked for three. Repeats of the first
	// point are stepped over, since a line needs two different points.
	const Vector2 a = p_points[0];
	int other = 1;
	while (other < p_points.size() && p_points[other] == a) {
		other++;
	}
	if (other == p_points.size()) {
		return true; // all at one point
	}
	const Vector2 b = p_points[other];
	const double unit = std::ldexp(1.0, -24); // a float's relative rounding
	for (int i = other + 1; i < p_points.size(); i++) {
		const Vector2 c = p_points[i];
		const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
		const double vx = double(c.x) - a.x, vy = double(c.y) - a.y;
		const double cross = ux * vy - uy * vx;
		const double sx = MAX(MAX(std::fabs(double(a.x)), std::fabs(double(b.x))), std::fabs(double(c.x)));
		const double sy = MAX(MAX(std::fabs(double(a.y)), std::fabs(double(b.y))), std::fabs(double(c.y)));
		// Each difference is weighed by the size of the coordinates it is multiplied with. For (0,
		// 0), (1000, 0), (1000, 0.0004) the cross product is 0.4 and the bound about 1.4e-7, so
		// the outline passes as a real area.
		const double bound = 2 * unit * (sx * (std::fabs(uy) + std::fabs(vy)) + sy * (std::fabs(ux) + std::fabs(vx)));
		// A coordinate off the finite plane gives no cross product to judge
		// by; the other points decide.
		if (std::isfinite(cross) && std::isfinite(bound) && std::fabs(cross) > bound) {
			return false;
		}
	}
	return true;
}

} // namespace

/* Path tracking */

Path *CSGPolygon::_tracked() const {
	// Id 0 means no path. The id is looked up anew on each call, so a path freed in the meantime
	// comes back as null instead of a dangling pointer.
	return tracked_path ? Object::cast_to<Path>(ObjectDB::get_instance(tracked_path)) : nullptr;
}

void CSGPolygon::_untrack() {
	// A path that no longer exists has no connections left to undo; the id is cleared either way.
	Path *path = _tracked();
	if (path) {
		path->disconnect("tree_exited", this, "_path_exited");
		path->disconnect("curve_changed", this, "_path_changed");
	}
	tracked_path = 0;
}

Path *CSGPolygon::_resolve_path() {
	// Asked first with the quiet lookup, so that an unset or missing node ends the build without
	// the error get_node would report.
	if (!get_node_or_null(path_node)) {
		return nullptr;
	}
	Path *path = Object::cast_to<Path>(get_node(path_node));
	if (!path) {
		return nullptr;
	}
	// Connects only when the path differs from the tracked one, so repeated builds do not connect
	// again. The old path is released before its id is overwritten, as _untrack finds it through
	// that id.
	if (path->get_instance_id() != tracked_path) {
		_untrack();
		tracked_path = path->get_instance_id();
		// A path that left the tree and came back still has both connections:
		// the signals refuse them again with a report, and they stay as they were.
		path->connect("tree_exited", this, "_path_exited");
		path->connect("curve_changed", this, "_path_changed");
	}
	return path;
}

void CSGPolygon::_path_exited() {
	// Only the id is forgotten. The next build that resolves this path then takes it as a new one.
	tracked_path = 0;
}

void CSGPolygon::_path_changed() {
	_make_dirty();
}

void CSGPolygon::_notification(int p_what) {
	// After the node comes back into the tree, tracking resumes with the next MODE_PATH build.
	if (p_what == NOTIFICATION_EXIT_TREE && tracked_path) {
		_untrack();
	}
}

/* Build */

CSGBrush *CSGPolygon::_build_brush() {
	// Outlines and paths that can give no solid build null; a refused allocation further down
	// gives an empty brush instead.
	if (polygon.size() < 3) {
		return nullptr;
	}
	if (csg_on_one_line(polygon)) {
		return nullptr; // nothing to fill
	}
	Vector<Vector2> shape = polygon;
	// The order of wall corners below relies on one winding, whichever way the outline was drawn.
	// A positive area means counter-clockwise; the default square has area -1 and is left as it
	// is.
	if (Triangulate::get_area(shape) > 0) {
		shape.invert(); // clockwise from here on
	}
	// Indices into shape, three per triangle. Fewer than three means the outline could not be
	// triangulated.
	const Vector<int> triangles = Geometry::triangulate_polygon(shape);
	if (triangles.size() < 3) {
		return nullptr;
	}
	const int point_count = shape.size();
	CSGPolygonBounds bounds;
	bounds.min = shape[0];
	Vector2 max = shape[0];
	for (int i = 1; i < point_count; i++) {
		bounds.min.x = MIN(bounds.min.x, shape[i].x);
		bounds.min.y = MIN(bounds.min.y, shape[i].y);
		max.x = MAX(max.x, shape[i].x);
		max.y = MAX(max.y, shape[i].y);
	}
	bounds.size = max - bounds.min;

	Path *path = nullptr;
	Ref<Curve3D> curve;
	float length = 0;
	// Resolved before anything is allocated. A curve of zero length has no direction to sweep
	// along and builds nothing.
	if (mode == MODE_PATH) {
		path = _resolve_path();
		if (!path) {
			return nullptr;
		}
		curve = path->get_curve();
		if (curve.is_null()) {
			return nullptr;
		}
		length = curve->get_baked_length();
		if (length <= 0) {
			return nullptr;
		}
	}

	// The counts must match the face calls further down, since the arrays are allocated from them.
	// They are 64 bit so that large outlines with many sides do not overflow the products.
	int64_t sections = 0;
	int64_t face_count = 0;
	switch (mode) {
		case MODE_DEPTH:
			// Each outline edge gives two wall triangles, and triangles.size() / 3 is one cap. The
			// default square has 6 indices: 4 cap faces + 8 wall faces = 12.
			face_count = (int64_t(triangles.size()) * 2) / 3 + 2 * int64_t(point_count);
			break;
		case MODE_SPIN:
			// A full turn closes on itself and has no caps. The square with 8 sides gives 2 * 4 *
			// 8 = 64 faces at 360 degrees and 68 at 180.
			face_count = 2 * int64_t(point_count) * spin_sides + (spin_degrees < 360 ? (int64_t(triangles.size()) * 2) / 3 : 0);
			break;
		case MODE_PATH: {
			// Rounded up so that the remainder at the end of the curve gets a section of its own:
			// length 2.5 at interval 1 gives 3 sections.
			const float steps = std::ceil(length / path_interval);
			// Past 2^31 sections the count is refused anyway: pinned there
			// so the conversion and the products below stay defined.
			sections = MAX(int64_t(2), steps < 2147483648.0f ? int64_t(steps) : int64_t(INT32_MAX));
			face_count = 2 * int64_t(point_count) * sections + (path_joined ? 0 : (int64_t(triangles.size()) * 2) / 3);
		} break;
		default:
			break;
	}

	const bool invert = is_inverting_faces();
	const Ref<Material> mat = material;
	CSGFaceArrays arrays;
	if (!arrays.allocate(face_count)) {
		return memnew(CSGBrush);
	}
	// Walls follow smooth_faces, while caps are always flat and take their UVs from the outline's
	// bounding box.
	auto side = [&](const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_ua, const Vector2 &p_ub, const Vector2 &p_uc) {
		arrays.face(p_a, p_b, p_c, p_ua, p_ub, p_uc, smooth_faces, mat, invert);
	};
	auto cap = [&](const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, int p_ia, int p_ib, int p_ic, bool p_mirrored) {
		arrays.face(p_a, p_b, p_c, bounds.uv(shape[p_ia], p_mirrored), bounds.uv(shape[p_ib], p_mirrored), bounds.uv(shape[p_ic], p_mirrored), false, mat, invert);
	};

	// The cap at -depth uses the triangles in their own order. The one at z = 0 swaps b and c, so
	// the two face opposite ways.
	if (mode == MODE_DEPTH) {
		for (int t = 0; t < triangles.size(); t += 3) {
			const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
			cap(Vector3(shape[a].x, shape[a].y, -depth), Vector3(shape[b].x, shape[b].y, -depth), Vector3(shape[c].x, shape[c].y, -depth), a, b, c, true);
		}
		for (int t = 0; t < triangles.size(); t += 3) {
			const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
			cap(Vector3(shape[a].x, shape[a].y, 0), Vector3(shape[c].x, shape[c].y, 0), Vector3(shape[b].x, shape[b].y, 0), a, c, b, false);
		}
		for (int j = 0; j < point_count; j++) {
			// The last point is joined to the first, which closes the wall: with four points, 3 is
			// followed by 0.
			const int jn = (j + 1) % point_count;
			const Vector3 bj(shape[j].x, shape[j].y, -depth), bjn(shape[jn].x, shape[jn].y, -depth);
			const Vector3 fj(shape[j].x, shape[j].y, 0), fjn(shape[jn].x, shape[jn].y, 0);
			// U runs from 0 at the back to 1 at the front, and V from 0 to 1 along each edge. The
			// two triangles share the diagonal bj to fjn, walked in opposite directions.
			side(bj, bjn, fjn, Vector2(0, 0), Vector2(0, 1), Vector2(1, 1));
			side(fjn, fj, bj, Vector2(1, 1), Vector2(1, 0), Vector2(0, 0));
		}
	} else if (mode == MODE_SPIN) {
		for (int i = 0; i < spin_sides; i++) {
			// The end of one step and the start of the next come from the same expression with the
			// same i, so both steps compute identical points. Example: 8 sides over 360 degrees
			// run 0 to 45, 45 to 90 and so on.
			const float from = float(i) / float(spin_sides) * spin_degrees;
			const float to = float(i + 1) / float(spin_sides) * spin_degrees;
			for (int j = 0; j < point_count; j++) {
				const int jn = (j + 1) % point_count;
				side(csg_spin(shape[j], from), csg_spin(shape[jn], to), csg_spin(shape[jn], from), Vector2(0, 0), Vector2(1, 1), Vector2(0, 1));
				side(csg_spin(shape[jn], to), csg_spin(shape[j], from), csg_spin(shape[j], to), Vector2(1, 1), Vector2(0, 0), Vector2(1, 0));
			}
			// An open turn is closed at angle 0, where the outline still lies in the XY plane, and
			// after the last step at its end angle, with the corner order reversed.
			if (i == 0 && spin_degrees < 360) {
				for (int t = 0; t < triangles.size(); t += 3) {
					const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
					cap(Vector3(shape[a].x, shape[a].y, 0), Vector3(shape[c].x, shape[c].y, 0), Vector3(shape[b].x, shape[b].y, 0), a, c, b, false);
				}
			}
			if (i == spin_sides - 1 && spin_degrees < 360) {
				for (int t = 0; t < triangles.size(); t += 3) {
					const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
					cap(csg_spin(shape[a], to), csg_spin(shape[b], to), csg_spin(shape[c], to), a, b, c, true);
				}
			}
		}
	} else if (mode == MODE_PATH) {
		// Without continuous U every section spans 0 to 1. With it, u2 starts at 0 and grows by
		// the distance between ring origins: a straight curve of 2.5 at interval 1 gives 0 to 1, 1
		// to 2 and 2 to 2.5.
		float u1 = 0;
		float u2 = path_continuous_u ? 0 : 1;
		// Curve points are in the Path's space. They are taken to world space and from there into
		// this node's space; with path_local the transform stays identity and they are used as if
		// they were this node's own.
		Transform path_to_node;
		if (!path_local) {
			path_to_node = get_global_transform();
			path_to_node.affine_invert();
			path_to_node *= path->get_global_transform();
		}
		Vector3 fixed_direction;
		if (path_rotation == PATH_ROTATION_POLYGON) {
			Transform placement = path->get_global_transform();
			placement.affine_invert();
			placement *= get_global_transform();
			fixed_direction = placement.xform(Vector3(0, 0, -1));
		} else {
			// The heading over the first 0.1 units of the curve. PATH keeps it for the whole
			// sweep, and PATH_FOLLOW uses it wherever the offset is 0, as nothing lies before that
			// point.
			fixed_direction = (curve->interpolate_baked(0.1f) - curve->interpolate_baked(0)).normalized();
		}

		Transform previous;
		// Runs one past the last section, since n sections need n + 1 rings. Each ring after the
		// first is joined to the one before it.
		for (int64_t i = 0; i <= sections; i++) {
			// Held to the curve's end: length 2.5 at interval 1 puts the rings at 0, 1, 2 and 2.5.
			float offset = MIN(length, float(i) * path_interval);
			if (i == sections && path_joined) {
				// The closing ring of a joined path takes offset 0, and with it the origin,
				// direction and tilt of the first ring, so the two coincide.
				offset = 0;
			}
			const Vector3 origin = curve->interpolate_baked(offset);
			Vector3 direction = fixed_direction;
			if (path_rotation == PATH_ROTATION_PATH_FOLLOW && offset > 0) {
				// Looks back along the last 0.1 units rather than ahead, which also works at the
				// end of the curve.
				direction = (curve->interpolate_baked(offset) - curve->interpolate_baked(float(double(offset) - 0.1))).normalized();
			}
			Transform look;
			look.set_look_at(origin, origin + direction, Vector3(0, 1, 0));
			Transform tilt;
			tilt.basis.set_axis_angle(Vector3(0, 0, 1), curve->interpolate_baked_tilt(offset));
			// Read from right to left: the outline is rolled by the curve's tilt in its own plane,
			// then turned along the direction and moved to the curve, then brought into node
			// space.
			const Transform current = path_to_node * (look * tilt);

			if (i > 0) {
				if (path_continuous_u) {
					u1 = u2;
					u2 += previous.origin.distance_to(current.origin);
				}
				for (int j = 0; j < point_count; j++) {
					const int jn = (j + 1) % point_count;
					side(csg_lift(previous, shape[j]), csg_lift(previous, shape[jn]), csg_lift(current, shape[jn]), Vector2(u1, 1), Vector2(u1, 0), Vector2(u2, 0));
					side(csg_lift(current, shape[jn]), csg_lift(current, shape[j]), csg_lift(previous, shape[j]), Vector2(u2, 0), Vector2(u2, 1), Vector2(u1, 1));
				}
			}
			if (i == 0 && !path_joined) {
				for (int t = 0; t < triangles.size(); t += 3) {
					const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
					cap(csg_lift(current, shape[a]), csg_lift(current, shape[b]), csg_lift(current, shape[c]), a, b, c, false);
				}
			}
			if (i == sections && !path_joined) {
				for (int t = 0; t < triangles.size(); t += 3) {
					const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
					cap(csg_lift(current, shape[a]), csg_lift(current, shape[c]), csg_lift(current, shape[b]), a, c, b, true);
				}
			}
			// Set last, because the walls and the continuous U of this round still need the ring
			// before.
			previous = current;
		}
	}
	return arrays.finish(true);
}

/* Properties */

void CSGPolygon::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	_make_dirty();
}

void CSGPolygon::set_mode(int p_mode) {
	mode = p_mode;
	_make_dirty();
}

void CSGPolygon::set_depth(float p_depth) {
	// A refused value leaves the old one in place and starts no rebuild; the other checked setters
	// here do the same.
	ERR_FAIL_COND(p_depth < 0.001);
	depth = p_depth;
	_make_dirty();
}

void CSGPolygon::set_spin_degrees(float p_spin_degrees) {
	ERR_FAIL_COND(p_spin_degrees < 0.01 || p_spin_degrees > 360);
	spin_degrees = p_spin_degrees;
	_make_dirty();
}

void CSGPolygon::set_spin_sides(int p_spin_sides) {
	// The side count divides the angle in the build, and fewer than three sides cannot enclose a
	// full turn.
	ERR_FAIL_COND(p_spin_sides < 3);
	spin_sides = p_spin_sides;
	_make_dirty();
}

void CSGPolygon::set_path_node(const NodePath &p_path) {
	// The signals of the former path are not touched here; _resolve_path swaps them in the next
	// MODE_PATH build.
	path_node = p_path;
	_make_dirty();
}

void CSGPolygon::set_path_interval(float p_interval) {
	// The build divides the curve length by this, so zero must not get in.
	ERR_FAIL_COND(p_interval < 0.001);
	path_interval = p_interval;
	_make_dirty();
}

void CSGPolygon::set_path_rotation(int p_rotation) {
	path_rotation = p_rotation;
	_make_dirty();
}

void CSGPolygon::set_path_local(bool p_local) {
	path_local = p_local;
	_make_dirty();
}

void CSGPolygon::set_path_continuous_u(bool p_enable) {
	path_continuous_u = p_enable;
	_make_dirty();
}

void CSGPolygon::set_path_joined(bool p_enable) {
	path_joined = p_enable;
	_make_dirty();
}

void CSGPolygon::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGPolygon::set_smooth_faces(bool p_smooth) {
	smooth_faces = p_smooth;
	_make_dirty();
}

void CSGPolygon::_validate_property(PropertyInfo &p_property) const {
	// Properties of the other modes get no usage flags, which takes them out of the inspector and
	// out of saved scenes. Matching goes by name prefix, so a new property starting with "spin" or
	// "path" falls under the same rule.
	if (p_property.name.begins_with("spin") && mode != MODE_SPIN) {
		p_property.usage = 0;
	}
	if (p_property.name.begins_with("path") && mode != MODE_PATH) {
		p_property.usage = 0;
	}
	if (p_property.name == "depth" && mode != MODE_DEPTH) {
		p_property.usage = 0;
	}
	CSGShape::_validate_property(p_property);
}

void CSGPolygon::_bind_methods() {
	ClassDB::bind_method("set_polygon", &CSGPolygon::set_polygon);
	ClassDB::bind_method("get_polygon", &CSGPolygon::get_polygon);
	ClassDB::bind_method("set_mode", &CSGPolygon::set_mode);
	ClassDB::bind_method("get_mode", &CSGPolygon::get_mode);
	ClassDB::bind_method("set_depth", &CSGPolygon::set_depth);
	ClassDB::bind_method("get_depth", &CSGPolygon::get_depth);
	ClassDB::bind_method("set_spin_degrees", &CSGPolygon::set_spin_degrees);
	ClassDB::bind_method("get_spin_degrees", &CSGPolygon::get_spin_degrees);
	ClassDB::bind_method("set_spin_sides", &CSGPolygon::set_spin_sides);
	ClassDB::bind_method("get_spin_sides", &CSGPolygon::get_spin_sides);
	ClassDB::bind_method("set_path_node", &CSGPolygon::set_path_node);
	ClassDB::bind_method("get_path_node", &CSGPolygon::get_path_node);
	ClassDB::bind_method("set_path_interval", &CSGPolygon::set_path_interval);
	ClassDB::bind_method("get_path_interval", &CSGPolygon::get_path_interval);
	ClassDB::bind_method("set_path_rotation", &CSGPolygon::set_path_rotation);
	ClassDB::bind_method("get_path_rotation", &CSGPolygon::get_path_rotation);
	ClassDB::bind_method("set_path_local", &CSGPolygon::set_path_local);
	ClassDB::bind_method("is_path_local", &CSGPolygon::is_path_local);
	ClassDB::bind_method("set_path_continuous_u", &CSGPolygon::set_path_continuous_u);
	ClassDB::bind_method("is_path_continuous_u", &CSGPolygon::is_path_continuous_u);
	ClassDB::bind_method("set_path_joined", &CSGPolygon::set_path_joined);
	ClassDB::bind_method("is_path_joined", &CSGPolygon::is_path_joined);
	ClassDB::bind_method("set_material", &CSGPolygon::set_material);
	ClassDB::bind_method("get_material", &CSGPolygon::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGPolygon::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGPolygon::get_smooth_faces);
	ClassDB::bind_method("_is_editable_3d_polygon", &CSGPolygon::_is_editable_3d_polygon);
	ClassDB::bind_method("_has_editable_3d_polygon_no_depth", &CSGPolygon::_has_editable_3d_polygon_no_depth);
	// The two signal handlers are bound because connect and disconnect refer to them by name.
	ClassDB::bind_method("_path_exited", &CSGPolygon::_path_exited);
	ClassDB::bind_method("_path_changed", &CSGPolygon::_path_changed);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	// The names stand in the order of the Mode enum, as the position in the list is the stored
	// value; path_rotation follows its enum in the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Depth,Spin,Path"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_depth", "get_depth");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spin_degrees", PROPERTY_HINT_RANGE, "1,360,0.1"), "set_spin_degrees", "get_spin_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "spin_sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_spin_sides", "get_spin_sides");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "path_node", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Path"), "set_path_node", "get_path_node");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "path_interval", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_path_interval", "get_path_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "path_rotation", PROPERTY_HINT_ENUM, "Polygon,Path,PathFollow"), "set_path_rotation", "get_path_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_local"), "set_path_local", "is_path_local");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_continuous_u"), "set_path_continuous_u", "is_path_continuous_u");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_joined"), "set_path_joined", "is_path_joined");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");

	BIND_CONSTANT(MODE_DEPTH);
	BIND_CONSTANT(MODE_SPIN);
	BIND_CONSTANT(MODE_PATH);
	BIND_CONSTANT(PATH_ROTATION_POLYGON);
	BIND_CONSTANT(PATH_ROTATION_PATH);
	BIND_CONSTANT(PATH_ROTATION_PATH_FOLLOW);
}

CSGPolygon::CSGPolygon() {
	// A unit square, already clockwise. With the default depth of 1 it builds a unit cube.
	polygon.push_back(Vector2(0, 0));
	polygon.push_back(Vector2(0, 1));
	polygon.push_back(Vector2(1, 1));
	polygon.push_back(Vector2(1, 0));
}
