// AnimationNodeBlendSpace2D: points and triangles with their stored form,
// the coalesced automatic triangulation, and the interpolated and discrete
// blends.

#include "scene/animation/animation_blend_space_2d.h"

#include "core/math/delaunay_2d.h"
#include "core/math/geometry.h"
#include "core/templates/sort_array.h"
#include "scene/resources/bind_rows.h"

// Blends child nodes by a position in the plane, with weights from triangles or by playing the
// nearest point alone. In automatic mode, adding or moving a point marks the triangles as outdated
// and defers one rebuild; process and the triangle calls that need current data run it early
// through _update_triangles. Triangles refer to points by slot index, so inserting or removing a
// point renumbers them along with the slots. The constructor fixes the slot names, and later edits
// move nodes and positions but not names. What the discrete modes remember between passes lives in
// two parameters that process reads and writes back.
AnimationNodeBlendSpace2D::AnimationNodeBlendSpace2D() {
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		blend_points[i].name = itos(i);
	}
}

void AnimationNodeBlendSpace2D::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::VECTOR2, blend_position));
	// State that process carries from one pass to the next, kept as parameters rather than
	// members. Usage 0 gives them neither the storage nor the editor flag.
	r_list->push_back(PropertyInfo(Variant::INT, closest, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, length_internal, PROPERTY_HINT_NONE, "", 0));
}

Variant AnimationNodeBlendSpace2D::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == closest) {
		// No point has played yet: -1 differs from every real index, so the first discrete pass
		// that finds a nearest point takes the switching branch.
		return -1;
	}
	if (p_parameter == length_internal) {
		return 0;
	}
	return Vector2();
}

void AnimationNodeBlendSpace2D::get_child_nodes(List<ChildNode> *r_child_nodes) {
	for (int i = 0; i < blend_points_used; i++) {
		ChildNode child;
		child.name = blend_points[i].name;
		child.node = blend_points[i].node;
		r_child_nodes->push_back(child);
	}
}

// Turns a slot name back into its index, "3" giving slot 3. An index outside the slots in use
// reports an error and gives a null reference.
Ref<AnimationNode> AnimationNodeBlendSpace2D::get_child_by_name(const StringName &p_name) {
	return get_blend_point_node(String(p_name).to_int());
}

// Appends for -1 or the current count and inserts for a smaller index. A full table, a null node
// or an index beyond the count is refused before anything changes.
void AnimationNodeBlendSpace2D::add_blend_point(const Ref<AnimationRootNode> &p_node, const Vector2 &p_position, int p_at_index) {
	ERR_FAIL_COND(blend_points_used >= MAX_BLEND_POINTS);
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(p_at_index < -1 || p_at_index > blend_points_used);

	if (p_at_index == -1 || p_at_index == blend_points_used) {
		p_at_index = blend_points_used;
	} else {
		// Runs from the top down so that no slot is overwritten before it has been copied.
		for (int i = blend_points_used - 1; i >= p_at_index; i--) {
			blend_points[i + 1].node = blend_points[i].node;
			blend_points[i + 1].position = blend_points[i].position;
		}
		// Triangles must follow their points: an insertion at 1 turns the triangle 0, 1, 2 into 0,
		// 2, 3. Raising all indices from p_at_index up keeps the corners ascending, which the
		// duplicate check in add_triangle relies on.
		for (int i = 0; i < triangles.size(); i++) {
			for (int j = 0; j < 3; j++) {
				if (triangles[i].points[j] >= p_at_index) {
					triangles.write[i].points[j]++;
				}
			}
		}
	}
	blend_points[p_at_index].node = p_node;
	blend_points[p_at_index].position = p_position;
	// Counting lets one node sit in several slots: each slot adds a count and gives it back in
	// remove_blend_point or set_blend_point_node, so the signal stays connected until the last
	// slot lets go.
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	blend_points_used++;
	_queue_auto_triangles();
	_emit_tree_changed();
}

void AnimationNodeBlendSpace2D::set_blend_point_position(int p_point, const Vector2 &p_position) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	blend_points[p_point].position = p_position;
	// The indices in the triangles stay valid after a move, but the triangulation may no longer
	// suit the new positions.
	_queue_auto_triangles();
}

Vector2 AnimationNodeBlendSpace2D::get_blend_point_position(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, blend_points_used, Vector2());
	return blend_points[p_point].position;
}

void AnimationNodeBlendSpace2D::set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	ERR_FAIL_COND(p_node.is_null());
	// The old node gives up this slot's connection first; otherwise it would keep reporting its
	// changes here after leaving. Positions stay as they are, so no rebuild is queued.
	if (blend_points[p_point].node.is_valid()) {
		blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");
	}
	blend_points[p_point].node = p_node;
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	_emit_tree_changed();
}

Ref<AnimationRootNode> AnimationNodeBlendSpace2D::get_blend_point_node(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, blend_points_used, Ref<AnimationRootNode>());
	return blend_points[p_point].node;
}

void AnimationNodeBlendSpace2D::remove_blend_point(int p_point) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	ERR_FAIL_COND(blend_points[p_point].node.is_null());
	blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");

	// Drops the triangles that use the point and closes the gap in the others: removing 1 erases
	// 0, 1, 3 and turns 0, 2, 3 into 0, 1, 2.
	for (int i = 0; i < triangles.size(); i++) {
		bool erase = false;
		for (int j = 0; j < 3; j++) {
			if (triangles[i].points[j] == p_point) {
				erase = true;
				break;
			} else if (triangles[i].points[j] > p_point) {
				triangles.write[i].points[j]--;
			}
		}
		if (erase) {
			triangles.remove(i);
			// The next triangle has moved into this place, so the index steps back to visit it.
			i--;
		}
	}
	for (int i = p_point; i < blend_points_used - 1; i++) {
		blend_points[i].node = blend_points[i + 1].node;
		blend_points[i].position = blend_points[i + 1].position;
	}
	blend_points_used--;
	// After the shift the last slot still refers to its old node; clearing it keeps an unused slot
	// from holding a child alive.
	blend_points[blend_points_used].node = Ref<AnimationRootNode>();
	_emit_tree_changed();
}

// Setter behind the stored "node" properties. An index equal to the count appends, so slots
// restored in rising order grow the table one by one. A lower index replaces the node, and a
// higher one fails in set_blend_point_node. A new point sits at the origin until its "pos" is set.
void AnimationNodeBlendSpace2D::_add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node) {
	if (p_index == blend_points_used) {
		add_blend_point(p_node, Vector2(), -1);
	} else {
		set_blend_point_node(p_index, p_node);
	}
}

void AnimationNodeBlendSpace2D::add_triangle(int p_x, int p_y, int p_z, int p_at_index) {
	ERR_FAIL_INDEX(p_x, blend_points_used);
	ERR_FAIL_INDEX(p_y, blend_points_used);
	ERR_FAIL_INDEX(p_z, blend_points_used);
	// A pending rebuild empties the list, so it has to run first; run later, it would wipe out the
	// triangle added here.
	_update_triangles();

	AnimationBlendTriangle t;
	t.points[0] = p_x;
	t.points[1] = p_y;
	t.points[2] = p_z;
	SortArray<int> sort;
	// Ascending order makes the same corners compare equal: 2, 0, 1 and 1, 2, 0 both become 0, 1,
	// 2, and the second is refused. It also loses the winding, so _triangle_holds has to accept
	// both directions.
	sort.sort(t.points, 3);
	for (int i = 0; i < triangles.size(); i++) {
		bool all_equal = true;
		for (int j = 0; j < 3; j++) {
			if (triangles[i].points[j] != t.points[j]) {
				all_equal = false;
				break;
			}
		}
		ERR_FAIL_COND(all_equal);
	}
	if (p_at_index == -1 || p_at_index == triangles.size()) {
		triangles.push_back(t);
	} else {
		triangles.insert(p_at_index, t);
	}
}

int AnimationNodeBlendSpace2D::get_triangle_point(int p_triangle, int p_point) {
	// The rebuild comes before the range checks because it can change the number of triangles.
	_update_triangles();
	ERR_FAIL_INDEX_V(p_point, 3, -1);
	ERR_FAIL_INDEX_V(p_triangle, triangles.size(), -1);
	return triangles[p_triangle].points[p_point];
}

void AnimationNodeBlendSpace2D::remove_triangle(int p_triangle) {
	ERR_FAIL_INDEX(p_triangle, triangles.size());
	triangles.remove(p_triangle);
}

// Takes a flat list with three indices per triangle. The points must exist already: add_triangle
// refuses a triple that names an unused slot or repeats a triangle, while the remaining triples
// still go in.
void AnimationNodeBlendSpace2D::_set_triangles(const Vector<int> &p_triangles) {
	// In automatic mode the positions alone decide the triangles, so a given list is ignored.
	if (auto_triangles) {
		return;
	}
	ERR_FAIL_COND(p_triangles.size() % 3 != 0);
	for (int i = 0; i < p_triangles.size(); i += 3) {
		add_triangle(p_triangles[i], p_triangles[i + 1], p_triangles[i + 2]);
	}
}

Vector<int> AnimationNodeBlendSpace2D::_get_triangles() const {
	Vector<int> t;
	// A const method cannot run the queued rebuild, and the triangles held now belong to older
	// points, so the answer is an empty list.
	if (auto_triangles && triangles_dirty) {
		return t;
	}
	t.resize(triangles.size() * 3);
	// Triangles 0, 1, 2 and 1, 2, 3 come out as 0, 1, 2, 1, 2, 3, the form _set_triangles reads.
	for (int i = 0; i < triangles.size(); i++) {
		for (int j = 0; j < 3; j++) {
			t.write[i * 3 + j] = triangles[i].points[j];
		}
	}
	return t;
}

void AnimationNodeBlendSpace2D::_queue_auto_triangles() {
	// The flag merges a batch: the first of ten edits in a row sets it and defers a call, and the
	// other nine return here.
	if (!auto_triangles || triangles_dirty) {
		return;
	}
	triangles_dirty = true;
	call_deferred("_update_triangles");
}

void AnimationNodeBlendSpace2D::_update_triangles() {
	// The deferred call ends here when a reader has already run the rebuild, or when automatic
	// mode was switched off in the meantime.
	if (!auto_triangles || !triangles_dirty) {
		return;
	}
	// Cleared before the loop because add_triangle calls back into this method; with the flag
	// still set, each such call would start another rebuild without end.
	triangles_dirty = false;
	triangles.resize(0);
	if (blend_points_used < 3) {
		emit_signal("triangles_updated");
		return;
	}
	Vector<Vector2> points;
	points.resize(blend_points_used);
	for (int i = 0; i < blend_points_used; i++) {
		points.write[i] = blend_points[i].position;
	}
	// The positions were copied in slot order, so the indices in the result are slot indices.
	const Vector<Delaunay2D::Triangle> result = Delaunay2D::triangulate(points);
	for (int i = 0; i < result.size(); i++) {
		add_triangle(result[i].points[0], result[i].points[1], result[i].points[2]);
	}
	emit_signal("triangles_updated");
}

void AnimationNodeBlendSpace2D::set_auto_triangles(bool p_enable) {
	if (auto_triangles == p_enable) {
		return;
	}
	auto_triangles = p_enable;
	// Switching on queues a rebuild. Switching off does nothing here, and the present triangles
	// stay for editing by hand.
	_queue_auto_triangles();
}

// Keeps the minimum below the maximum on each axis by adjusting the new value, not the maximum:
// with max_space.x at 1, a p_min.x of 3 becomes 0.
void AnimationNodeBlendSpace2D::set_min_space(const Vector2 &p_min) {
	min_space = p_min;
	if (min_space.x >= max_space.x) {
		min_space.x = max_space.x - 1;
	}
	if (min_space.y >= max_space.y) {
		min_space.y = max_space.y - 1;
	}
}

// The mirror of set_min_space: with min_space.x at -1, a p_max.x of -4 becomes 0.
void AnimationNodeBlendSpace2D::set_max_space(const Vector2 &p_max) {
	max_space = p_max;
	if (max_space.x <= min_space.x) {
		max_space.x = min_space.x + 1;
	}
	if (max_space.y <= min_space.y) {
		max_space.y = min_space.y + 1;
	}
}

void AnimationNodeBlendSpace2D::_tree_changed() {
	_relay_tree_changed();
}

// Whether p_pos lies strictly on the same side of the three edges.
static bool _triangle_holds(const Vector2 &p_pos, const Vector2 *p_points) {
	// With the corners taken relative to the position, the sign of each cross product tells on
	// which side of an edge it lies, and equal signs mean inside for either winding. Zero counts
	// as not positive: a position on an edge is held when the other two products are negative, but
	// not when they are positive. Three zeros, as when the position is in line with a flat
	// triangle, also count as held.
	const Vector2 a = p_points[0] - p_pos;
	const Vector2 b = p_points[1] - p_pos;
	const Vector2 c = p_points[2] - p_pos;
	const bool orientation = a.cross(b) > 0;
	return (b.cross(c) > 0) == orientation && (c.cross(a) > 0) == orientation;
}

// Weights of the corners of a triangle holding p_pos; a corner the position
// (nearly) sits on takes everything.
static void _blend_triangle_weights(const Vector2 &p_pos, const Vector2 *p_points, float *r_weights) {
	for (int i = 0; i < 3; i++) {
		// The bound applies to the squared distance, so it means about 1e-5 in length.
		if (double(p_pos.distance_squared_to(p_points[i])) < 1e-10) {
			r_weights[0] = r_weights[1] = r_weights[2] = 0;
			r_weights[i] = 1;
			return;
		}
	}
	// Barycentric weights from dot products. For corners (0, 0), (1, 0), (0, 1) and the position
	// (0.25, 0.5), denom is 1, v is 0.25 and w is 0.5, so the weights are 0.25, 0.25 and 0.5.
	const Vector2 v0 = p_points[1] - p_points[0];
	const Vector2 v1 = p_points[2] - p_points[0];
	const Vector2 v2 = p_pos - p_points[0];
	const float d00 = v0.dot(v0);
	const float d01 = v0.dot(v1);
	const float d11 = v1.dot(v1);
	const float d20 = v2.dot(v0);
	const float d21 = v2.dot(v1);
	const float denom = d00 * d11 - d01 * d01;
	// Corners in one line span no area, and _triangle_holds can let such a triangle through. The
	// first corner then takes everything, which avoids dividing by zero.
	if (denom == 0) {
		r_weights[0] = 1;
		r_weights[1] = r_weights[2] = 0;
		return;
	}
	const float v = (d11 * d20 - d01 * d21) / denom;
	const float w = (d00 * d21 - d01 * d20) / denom;
	r_weights[0] = 1.0f - v - w;
	r_weights[1] = v;
	r_weights[2] = w;
}

// Stops at the first triangle that holds the position. Until then it remembers the closest edge
// point of the triangles seen, which decides the weights if none holds it. Afterwards it runs the
// points in use, the three corners with their weights and the others with 0.
float AnimationNodeBlendSpace2D::_process_interpolated(float p_time, bool p_seek, const Vector2 &p_position) {
	if (triangles.size() == 0) {
		return 0;
	}
	Vector2 best_point;
	bool first = true;
	int blend_triangle = -1;
	float blend_weights[3] = { 0, 0, 0 };

	for (int i = 0; i < triangles.size(); i++) {
		Vector2 points[3];
		for (int j = 0; j < 3; j++) {
			points[j] = get_blend_point_position(get_triangle_point(i, j));
		}
		if (_triangle_holds(p_position, points)) {
			blend_triangle = i;
			_blend_triangle_weights(p_position, points, blend_weights);
			break;
		}
		for (int j = 0; j < 3; j++) {
			const Vector2 s[2] = { points[j], points[(j + 1) % 3] };
			const Vector2 closest_point = Geometry::get_closest_point_to_segment_2d(p_position, s);
			// best_point means nothing before the first edge has been measured, hence the separate
			// flag.
			if (first || closest_point.distance_to(p_position) < best_point.distance_to(p_position)) {
				best_point = closest_point;
				blend_triangle = i;
				first = false;
				const float d = s[0].distance_to(s[1]);
				blend_weights[0] = blend_weights[1] = blend_weights[2] = 0;
				// Two corners at the same place leave no length to divide by, so the edge's first
				// corner takes the whole weight.
				if (d == 0.0f) {
					blend_weights[j] = 1.0;
				} else {
					// Fraction of the way along the edge: from (0, 0) to (2, 0) with the closest
					// point at (0.5, 0), c is 0.25 and the ends get 0.75 and 0.25. The third
					// corner stays at 0.
					const float c = s[0].distance_to(closest_point) / d;
					blend_weights[j] = 1.0f - c;
					blend_weights[(j + 1) % 3] = c;
				}
			}
		}
	}
	ERR_FAIL_COND_V(blend_triangle == -1, 0);

	const int corners[3] = { triangles[blend_triangle].points[0], triangles[blend_triangle].points[1], triangles[blend_triangle].points[2] };
	float min_time = 0;
	bool first_corner = true;
	for (int i = 0; i < blend_points_used; i++) {
		int corner = -1;
		for (int j = 0; j < 3; j++) {
			if (i == corners[j]) {
				corner = j;
				break;
			}
		}
		const float weight = corner != -1 ? blend_weights[corner] : 0.0f;
		const float t = blend_node(blend_points[i].name, blend_points[i].node, p_time, p_seek, weight, FILTER_IGNORE, false);
		// The smallest time returned by a corner becomes the result, even if that corner has
		// weight 0; the other points have no say.
		if (corner != -1 && (first_corner || t < min_time)) {
			min_time = t;
			first_corner = false;
		}
	}
	return min_time;
}

// r_closest and r_length bring in the state of the previous pass and are changed only when another
// point takes over.
float AnimationNodeBlendSpace2D::_process_discrete(float p_time, bool p_seek, const Vector2 &p_position, int &r_closest, float &r_length) {
	int nearest = -1;
	float best = 1e20;
	for (int i = 0; i < blend_points_used; i++) {
		const float d = blend_points[i].position.distance_squared_to(p_position);
		// Squared distances order the points just as plain ones would. The strict comparison gives
		// a tie to the lower slot.
		if (d < best) {
			nearest = i;
			best = d;
		}
	}
	// Another point has become nearest. It is run with a seek instead of the caller's time; in
	// BLEND_MODE_DISCRETE from stays 0, so it starts over.
	if (nearest != -1 && nearest != r_closest) {
		float from = 0;
		// The remembered index is -1 before the first switch and can lie past the end after points
		// were removed, so it is checked before use.
		if (blend_mode == BLEND_MODE_DISCRETE_CARRY && r_closest >= 0 && r_closest < blend_points_used) {
			// Where the old point stands, measured from its start.
			const float rem = blend_node(blend_points[r_closest].name, blend_points[r_closest].node, p_time, true, 0.0, FILTER_IGNORE, false);
			from = rem - r_length;
		}
		const float result = blend_node(blend_points[nearest].name, blend_points[nearest].node, from, true, 1.0, FILTER_IGNORE, false) + from;
		r_length = from + result;
		r_closest = nearest;
		return result;
	}
	// The point from the last pass goes on with the caller's time and seek flag. With no points in
	// use, the result is 0.
	if (r_closest >= 0 && r_closest < blend_points_used) {
		return blend_node(blend_points[r_closest].name, blend_points[r_closest].node, p_time, p_seek, 1.0, FILTER_IGNORE, false);
	}
	return 0;
}

float AnimationNodeBlendSpace2D::process(float p_time, bool p_seek) {
	// Brings in edits made since the last pass, whose deferred rebuild may not have run yet.
	_update_triangles();
	const Vector2 position = get_parameter(blend_position);
	int closest_point = get_parameter(closest);
	float length = get_parameter(length_internal);
	float result;
	if (blend_mode == BLEND_MODE_INTERPOLATED) {
		// Automatic mode makes no triangles from fewer than three points. No child runs then, and
		// the two state parameters are left alone.
		if (triangles.size() == 0) {
			return 0;
		}
		result = _process_interpolated(p_time, p_seek, position);
	} else {
		result = _process_discrete(p_time, p_seek, position, closest_point, length);
	}
	// An interpolated pass writes back the values it read, so the last discrete point is still
	// known after a change of mode.
	set_parameter(closest, closest_point);
	set_parameter(length_internal, length);
	return result;
}

void AnimationNodeBlendSpace2D::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	// Automatic triangles can be rebuilt from the positions, and _set_triangles would ignore a
	// stored list anyway.
	if (auto_triangles && name == "triangles") {
		p_property.usage = 0;
	}
	if (name.begins_with("blend_point_")) {
		const String left = name.get_slicec('/', 0);
		// From "blend_point_5/pos" this takes "blend_point_5" and then 5. With three points in
		// use, slots 3 and up are left out in this way.
		if (left.get_slicec('_', 2).to_int() >= blend_points_used) {
			p_property.usage = 0;
		}
	}
	AnimationRootNode::_validate_property(p_property);
}

void AnimationNodeBlendSpace2D::_bind_methods() {
	ClassDB::bind_method("add_blend_point", &AnimationNodeBlendSpace2D::add_blend_point, -1);
	ClassDB::bind_method("set_blend_point_position", &AnimationNodeBlendSpace2D::set_blend_point_position);
	ClassDB::bind_method("get_blend_point_position", &AnimationNodeBlendSpace2D::get_blend_point_position);
	ClassDB::bind_method("set_blend_point_node", &AnimationNodeBlendSpace2D::set_blend_point_node);
	ClassDB::bind_method("get_blend_point_node", &AnimationNodeBlendSpace2D::get_blend_point_node);
	ClassDB::bind_method("remove_blend_point", &AnimationNodeBlendSpace2D::remove_blend_point);
	ClassDB::bind_method("get_blend_point_count", &AnimationNodeBlendSpace2D::get_blend_point_count);
	ClassDB::bind_method("add_triangle", &AnimationNodeBlendSpace2D::add_triangle, -1);
	ClassDB::bind_method("get_triangle_point", &AnimationNodeBlendSpace2D::get_triangle_point);
	ClassDB::bind_method("remove_triangle", &AnimationNodeBlendSpace2D::remove_triangle);
	ClassDB::bind_method("get_triangle_count", &AnimationNodeBlendSpace2D::get_triangle_count);
	ClassDB::bind_method("set_min_space", &AnimationNodeBlendSpace2D::set_min_space);
	ClassDB::bind_method("get_min_space", &AnimationNodeBlendSpace2D::get_min_space);
	ClassDB::bind_method("set_max_space", &AnimationNodeBlendSpace2D::set_max_space);
	ClassDB::bind_method("get_max_space", &AnimationNodeBlendSpace2D::get_max_space);
	ClassDB::bind_method("set_snap", &AnimationNodeBlendSpace2D::set_snap);
	ClassDB::bind_method("get_snap", &AnimationNodeBlendSpace2D::get_snap);
	ClassDB::bind_method("set_x_label", &AnimationNodeBlendSpace2D::set_x_label);
	ClassDB::bind_method("get_x_label", &AnimationNodeBlendSpace2D::get_x_label);
	ClassDB::bind_method("set_y_label", &AnimationNodeBlendSpace2D::set_y_label);
	ClassDB::bind_method("get_y_label", &AnimationNodeBlendSpace2D::get_y_label);
	ClassDB::bind_method("_add_blend_point", &AnimationNodeBlendSpace2D::_add_blend_point);
	ClassDB::bind_method("_set_triangles", &AnimationNodeBlendSpace2D::_set_triangles);
	ClassDB::bind_method("_get_triangles", &AnimationNodeBlendSpace2D::_get_triangles);
	ClassDB::bind_method("set_auto_triangles", &AnimationNodeBlendSpace2D::set_auto_triangles);
	ClassDB::bind_method("get_auto_triangles", &AnimationNodeBlendSpace2D::get_auto_triangles);
	ClassDB::bind_method("set_blend_mode", &AnimationNodeBlendSpace2D::set_blend_mode);
	ClassDB::bind_method("get_blend_mode", &AnimationNodeBlendSpace2D::get_blend_mode);
	// These two are bound because connect and call_deferred look them up by name.
	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendSpace2D::_tree_changed);
	ClassDB::bind_method("_update_triangles", &AnimationNodeBlendSpace2D::_update_triangles);

	// Registered ahead of "triangles", since a stored false has to be set before _set_triangles
	// will accept a list.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_triangles", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_auto_triangles", "get_auto_triangles");
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		const String prefix = "blend_point_" + itos(i) + "/";
		// The node comes before the position: setting it brings the slot into use, and
		// set_blend_point_position refuses a slot that is not.
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, prefix + "node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationRootNode", PROPERTY_USAGE_NOEDITOR | 1048576), "_add_blend_point", "get_blend_point_node", i);
		ADD_PROPERTYI(PropertyInfo(Variant::VECTOR2, prefix + "pos", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "set_blend_point_position", "get_blend_point_position", i);
	}
	// The names in the blend_mode hint follow the order of BlendMode, as their place in the list
	// is the value they stand for.
	static const PropertyRow rows[] = {
		{ Variant::POOL_INT_ARRAY, "triangles", PROPERTY_HINT_NONE, "", "_set_triangles", "_get_triangles", -1 },
		{ Variant::VECTOR2, "min_space", PROPERTY_HINT_NONE, "", "set_min_space", "get_min_space", -1 },
		{ Variant::VECTOR2, "max_space", PROPERTY_HINT_NONE, "", "set_max_space", "get_max_space", -1 },
		{ Variant::VECTOR2, "snap", PROPERTY_HINT_NONE, "", "set_snap", "get_snap", -1 },
		{ Variant::STRING, "x_label", PROPERTY_HINT_NONE, "", "set_x_label", "get_x_label", -1 },
		{ Variant::STRING, "y_label", PROPERTY_HINT_NONE, "", "set_y_label", "get_y_label", -1 },
		{ Variant::INT, "blend_mode", PROPERTY_HINT_ENUM, "Interpolated,Discrete,Carry", "set_blend_mode", "get_blend_mode", -1 },
	};
	for (const PropertyRow &r : rows) {
		const int usage = r.type == Variant::POOL_INT_ARRAY ? PROPERTY_USAGE_NOEDITOR | 1048576 : PROPERTY_USAGE_NOEDITOR;
		ClassDB::add_property(get_class_cstr_static(), PropertyInfo(r.type, r.name, r.hint, r.hint_string, usage), r.setter, r.getter);
	}

	ADD_SIGNAL(MethodInfo("triangles_updated"));
	static const ConstantRow constants[] = {
		{ "BLEND_MODE_INTERPOLATED", BLEND_MODE_INTERPOLATED },
		{ "BLEND_MODE_DISCRETE", BLEND_MODE_DISCRETE },
		{ "BLEND_MODE_DISCRETE_CARRY", BLEND_MODE_DISCRETE_CARRY },
	};
	// The 3 matches the rows above and is written by hand, so a new mode has to change both.
	bind_constant_rows(get_class_cstr_static(), constants, 3);
}
