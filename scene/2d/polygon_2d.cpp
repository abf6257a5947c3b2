/*
 * Turns the node's properties into one triangle list at each draw notification. Setters store what
 * they are given without checking that the lists fit together; _draw settles that by comparing
 * their sizes with the number of points it will really draw. It hooks up the skeleton, copies and
 * shifts the points and inverts them if asked, and only then derives texture coordinates, bone
 * weights, colours and indices, because these steps depend on the final point count. A list of the
 * wrong size gives way to a fallback or is ignored, while a refused copy or an empty index list
 * ends the draw with no command added.
 */
#include "scene/2d/polygon_2d.h"

#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "scene/2d/skeleton_2d.h"
#include "servers/redoru_rezize.h"

// The first p_count values of p_pool as a Vector, in r_out; false when the
// allocator refused the copy (reported there).
template <class T>
static bool _to_vector(const PoolVector<T> &p_pool, int p_count, Vector<T> &r_out) {
	// p_count may be smaller than the pool, which is how _draw drops the internal points at the
	// tail. It must not be larger, since the loop reads p_count values from the pool.
	if (r_out.resize(p_count) != OK) {
		return false;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	T *w = r_out.ptrw();
	for (int i = 0; i < p_count; i++) {
		w[i] = r[i];
	}
	return true;
}

// One point list cannot describe a hole, so the outline is joined to a surrounding frame by a
// narrow slit at its bottom point, adding seven points. Take the square (0,0), (10,0), (10,10),
// (0,10) with border 5: after (10,10) the path goes to (10,15), (15,15), (15,-5), (-5,-5),
// (-5,15), then to x 9.99999 at y 15 and y 10, and on to (0,10), eleven points in all.
Vector<Vector2> Polygon2D::invert_outline(const Vector<Vector2> &p_points, float p_border) {
	const int n = p_points.size();
	// The box starts at the first point, so the list must hold at least one; _draw returns earlier
	// when no points remain.
	Rect2 bounds(p_points[0], Size2());
	int bottom = -1;
	float bottom_y = -1e20f;
	float winding = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 &p = p_points[i];
		if (i > 0) {
			bounds.expand_to(p);
		}
		// With y growing downwards the largest y is the bottom. The strict comparison keeps the
		// first of several equal points, which is index 2 in the square above.
		if (p.y > bottom_y) {
			bottom = i;
			bottom_y = p.y;
		}
		const Vector2 &q = p_points[(i + 1) % n];
		// The sign of this sum tells the direction of the outline. The square above gives -10 * 20
		// = -200, and the same points in reverse order give +200.
		winding += (q.x - p.x) * (q.y + p.y);
	}
	// No point above the bound (every y not a number): no outline to draw.
	if (bottom < 0) {
		return Vector<Vector2>();
	}
	bounds.position -= Vector2(p_border, p_border);
	bounds.size += Vector2(p_border * 2, p_border * 2);
	const Vector2 lo = bounds.position;
	const Vector2 hi = bounds.position + bounds.size;
	const Vector2 h = p_points[bottom];
	// The way back runs slightly left of the way out, so the two sides of the slit are separate
	// points rather than the same ones used twice.
	const float slit_x = float(double(h.x) - 0.00001);
	Vector2 ext[7] = {
		Vector2(h.x, h.y + p_border),
		hi,
		Vector2(hi.x, lo.y),
		lo,
		Vector2(lo.x, hi.y),
		Vector2(slit_x, h.y + p_border),
		Vector2(slit_x, h.y),
	};
	Vector<Vector2> out = p_points;
	// The table suits a sum of zero or less. For the other direction the frame has to be walked
	// the opposite way round or the path would cross itself, so its corners trade places in pairs.
	// The slit sides trade too: the path now leaves from the shifted point, which takes the bottom
	// point's slot, and returns to the real one.
	if (winding > 0) {
		SWAP(ext[1], ext[4]);
		SWAP(ext[2], ext[3]);
		SWAP(ext[0], ext[5]);
		SWAP(ext[6], out.write[bottom]);
	}
	// Each insertion lands one place after the last, which keeps the table's order and moves the
	// outline's remaining points back by seven.
	for (int i = 0; i < 7; i++) {
		out.insert(bottom + 1 + i, ext[i]);
	}
	return out;
}

// Looks the path up again at each draw, so a node that appeared, vanished or was replaced since
// the last one is noticed here. The result also goes to _build_weights, which resolves the bone
// paths from it.
Node *Polygon2D::_attach_skeleton() {
	Skeleton2D *skeleton_node = nullptr;
	if (!skeleton.is_empty()) {
		skeleton_node = Object::cast_to<Skeleton2D>(get_node_or_null(skeleton));
	}
	// This is sent even when no skeleton was found: the empty RID then takes the place of a
	// skeleton attached by an earlier draw.
	RedoruRezize::get_singleton()->canvas_item_attach_skeleton(get_canvas_item(), skeleton_node ? skeleton_node->get_skeleton() : RID());
	const ObjectID new_id = skeleton_node ? skeleton_node->get_instance_id() : 0;
	// The signal is rewired only when the skeleton differs from the remembered one, so repeated
	// draws do not connect it twice.
	if (new_id != current_skeleton_id) {
		// The old skeleton is remembered by id, not by pointer, because it may have been freed in
		// the meantime; the lookup then gives null and there is nothing to disconnect.
		Object *old = ObjectDB::get_instance(current_skeleton_id);
		if (old) {
			old->disconnect("bone_setup_changed", this, "_skeleton_bone_setup_changed");
		}
		if (skeleton_node) {
			skeleton_node->connect("bone_setup_changed", this, "_skeleton_bone_setup_changed");
		}
		current_skeleton_id = new_id;
	}
	return skeleton_node;
}

// Gives each point four bone and weight slots, with point j at j * 4 to j * 4 + 3. A false result
// with r_refused unset just means drawing without skinning; true is returned even if no record was
// usable, and the weights are then all zero.
bool Polygon2D::_build_weights(Node *p_skeleton, int p_count, Vector<int> &r_bones, Vector<float> &r_weights, bool *r_refused) const {
	*r_refused = false;
	// Inverting inserts points into the outline, so weights recorded per original point would no
	// longer line up.
	if (!p_skeleton || invert || bone_weights.empty()) {
		return false;
	}
	if (r_bones.resize(p_count * 4) != OK || r_weights.resize(p_count * 4) != OK) {
		*r_refused = true;
		return false;
	}
	int *bones = r_bones.ptrw();
	float *weights = r_weights.ptrw();
	// Zeros matter twice: the search below compares against them, and a point with fewer than four
	// bones keeps weight 0 in its spare slots. They also shut out negative weights, which never
	// exceed a slot.
	for (int i = 0; i < p_count * 4; i++) {
		bones[i] = 0;
		weights[i] = 0;
	}
	for (int i = 0; i < bone_weights.size(); i++) {
		// A record whose weight count differs from the drawn points, or whose path leads nowhere,
		// is left out without spoiling the others.
		if (bone_weights[i].weights.size() != p_count || !p_skeleton->has_node(bone_weights[i].path)) {
			continue;
		}
		const Bone2D *bone = Object::cast_to<Bone2D>(p_skeleton->get_node(bone_weights[i].path));
		if (!bone) {
			continue;
		}
		const int bone_index = bone->get_index_in_skeleton();
		PoolVector<float>::Read r = bone_weights[i].weights.read();
		for (int j = 0; j < p_count; j++) {
			const float w = r[j];
			if (w == 0) {
				continue;
			}
			// Keep the four largest, in descending order; ties stay in record order.
			for (int k = 0; k < 4; k++) {
				if (w > weights[j * 4 + k]) {
					// Smaller entries move down one slot from the end, and the fourth drops out.
					// Weights 0.2, 0.5, 0.1, 0.4, 0.3 arriving in turn leave 0.5, 0.4, 0.3, 0.2.
					for (int l = 3; l > k; l--) {
						weights[j * 4 + l] = weights[j * 4 + l - 1];
						bones[j * 4 + l] = bones[j * 4 + l - 1];
					}
					weights[j * 4 + k] = w;
					bones[j * 4 + k] = bone_index;
					// Without this stop the same weight would also beat the smaller entry just
					// moved down and be stored twice.
					break;
				}
			}
		}
	}
	for (int j = 0; j < p_count; j++) {
		float total = 0;
		for (int k = 0; k < 4; k++) {
			total += weights[j * 4 + k];
		}
		// Scales the kept weights to a sum of 1, making up for dropped ones: 0.5, 0.4, 0.3, 0.2
		// are each divided by 1.4. A point no bone touches keeps its zeros, which avoids dividing
		// by zero.
		if (total != 0) {
			for (int k = 0; k < 4; k++) {
				weights[j * 4 + k] /= total;
			}
		}
	}
	return true;
}

bool Polygon2D::_build_indices(const Vector<Vector2> &points, Vector<int> &r_indices) const {
	QV_REPORTS_AS("_notification"); // a step of the drawing, whose reports name it
	// Inverting ignores the sub-polygons, as their indices refer to the list before the frame was
	// inserted. The whole outline is triangulated instead.
	if (invert || polygons.size() == 0) {
		r_indices = Geometry::triangulate_polygon(points);
		return r_indices.size() > 0;
	}
	for (int i = 0; i < polygons.size(); i++) {
		const PoolVector<int> entry = polygons[i];
		const int count = entry.size();
		if (count < 3) {
			continue;
		}
		PoolVector<int>::Read r = entry.read();
		Vector<Vector2> outline;
		outline.resize(count);
		Vector<bool> skipped;
		skipped.resize(count);
		for (int j = 0; j < count; j++) {
			const int idx = r[j];
			skipped.write[j] = idx < 0 || idx >= points.size();
			// A bad index still takes up a place in the outline, so positions in outline, skipped
			// and the entry stay equal. Both writes come before the check, which moves on to the
			// next index.
			outline.write[j] = skipped[j] ? Vector2() : points[idx];
			ERR_CONTINUE(idx < 0 || idx >= points.size());
		}
		const Vector<int> tris = Geometry::triangulate_polygon(outline);
		// A triangle that uses a skipped index is left out: no index outside
		// the point list may reach the server.
		for (int t = 0; t + 2 < tris.size(); t += 3) {
			if (skipped[tris[t]] || skipped[tris[t + 1]] || skipped[tris[t + 2]]) {
				continue;
			}
			for (int k = 0; k < 3; k++) {
				// The triangulation numbers the corners within this entry, so they are mapped back
				// to the shared list: for entry 4, 7, 9 the triangle 0, 1, 2 becomes 4, 7, 9.
				r_indices.push_back(r[tris[t + k]]);
			}
		}
	}
	return r_indices.size() > 0;
}

void Polygon2D::_draw() {
	if (polygon.size() < 3) {
		return;
	}
	Node *skeleton_node = _attach_skeleton();

	int n = polygon.size();
	// Internal points serve only sub-polygons, which can name them by index. When the outline
	// itself is filled they are cut from the end: 10 points with 2 internal ones draw 8.
	if ((invert || polygons.size() == 0) && internal_vertex_count > 0) {
		n -= internal_vertex_count;
	}
	if (n <= 0) {
		return;
	}
	// A copy or a table below that the allocator refuses (reported there)
	// draws nothing; the points were written past the arrays the refusal
	// left empty.
	Vector<Vector2> points;
	if (!_to_vector(polygon, n, points)) {
		return;
	}
	for (int i = 0; i < n; i++) {
		points.write[i] += offset;
	}
	if (invert) {
		// n must follow the new size, since the size checks below and the bone tables are measured
		// against it.
		points = invert_outline(points, invert_border);
		n = points.size();
		if (n == 0) {
			return;
		}
	}

	Vector<Vector2> uvs;
	if (texture.is_valid()) {
		Transform2D texmat(tex_rot, tex_ofs);
		texmat.scale(tex_scale);
		const Size2 tex_size = texture->get_size();
		Vector<Vector2> source;
		// Without one coordinate per drawn point, the points themselves, offset included, serve as
		// texture pixels.
		if (uv.size() != n) {
			source = points;
		} else if (!_to_vector(uv, n, source)) {
			return;
		}
		if (uvs.resize(n) != OK) {
			return;
		}
		for (int i = 0; i < n; i++) {
			// Dividing by the size turns pixels into fractions of the texture: with an identity
			// transform, pixel (32,16) of a 64 by 64 texture becomes (0.5,0.25).
			uvs.write[i] = texmat.xform(source[i]) / tex_size;
		}
	}

	Vector<int> bones;
	Vector<float> weights;
	bool refused;
	if (!_build_weights(skeleton_node, n, bones, weights, &refused)) {
		if (refused) {
			return;
		}
		bones.resize(0);
		weights.resize(0);
	}

	Vector<Color> colors;
	if (vertex_colors.size() == n) {
		if (!_to_vector(vertex_colors, n, colors)) {
			return;
		}
	} else {
		// A single entry colours the whole polygon; vertex colours count only when there is one
		// for each drawn point.
		colors.push_back(color);
	}

	Vector<int> indices;
	if (!_build_indices(points, indices)) {
		return;
	}
	RedoruRezize::get_singleton()->canvas_item_add_triangle_array(get_canvas_item(), indices, points, colors, uvs, bones, weights, texture.is_valid() ? texture->get_rid() : RID(), -1, RID(), antialiased, false);
}

void Polygon2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

// ---- Setters ------------------------------------------------------------------

void Polygon2D::set_polygon(const PoolVector<Vector2> &p_polygon) {
	polygon = p_polygon;
	update();
}

void Polygon2D::set_uv(const PoolVector<Vector2> &p_uv) {
	uv = p_uv;
	update();
}

void Polygon2D::set_polygons(const Array &p_polygons) {
	// The array is shared with the caller, so later edits to it show at the next redraw, though
	// only this call requests one.
	polygons = p_polygons;
	update();
}

void Polygon2D::set_color(const Color &p_color) {
	color = p_color;
	update();
}

void Polygon2D::set_vertex_colors(const PoolVector<Color> &p_colors) {
	vertex_colors = p_colors;
	update();
}

void Polygon2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void Polygon2D::set_texture_offset(const Vector2 &p_offset) {
	tex_ofs = p_offset;
	update();
}

void Polygon2D::set_texture_rotation(float p_rot) {
	tex_rot = p_rot;
	update();
}

void Polygon2D::set_texture_rotation_degrees(float p_rot) {
	// Only radians are stored, so 180 becomes about 3.14159. The work is done in double and
	// narrowed once at the end.
	set_texture_rotation(float(double(p_rot) * Math_PI / 180.0));
}

float Polygon2D::get_texture_rotation_degrees() const {
	return float(double(tex_rot) * 180.0 / Math_PI);
}

void Polygon2D::set_texture_scale(const Size2 &p_scale) {
	tex_scale = p_scale;
	update();
}

void Polygon2D::set_invert(bool p_invert) {
	invert = p_invert;
	update();
}

void Polygon2D::set_antialiased(bool p_antialiased) {
	antialiased = p_antialiased;
	update();
}

void Polygon2D::set_invert_border(float p_invert_border) {
	invert_border = p_invert_border;
	update();
}

void Polygon2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	update();
}

void Polygon2D::set_skeleton(const NodePath &p_skeleton) {
	// Only the path is compared and stored here; the node behind it is looked up by
	// _attach_skeleton during the next draw.
	if (skeleton == p_skeleton) {
		return;
	}
	skeleton = p_skeleton;
	update();
}

// ---- Bones --------------------------------------------------------------------

void Polygon2D::add_bone(const NodePath &p_path, const PoolVector<float> &p_weights) {
	Bone bone;
	bone.path = p_path;
	bone.weights = p_weights;
	bone_weights.push_back(bone);
}

NodePath Polygon2D::get_bone_path(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, bone_weights.size(), NodePath());
	return bone_weights[p_index].path;
}

PoolVector<float> Polygon2D::get_bone_weights(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, bone_weights.size(), PoolVector<float>());
	return bone_weights[p_index].weights;
}

void Polygon2D::erase_bone(int p_idx) {
	ERR_FAIL_INDEX(p_idx, bone_weights.size());
	bone_weights.remove(p_idx);
}

void Polygon2D::set_bone_weights(int p_index, const PoolVector<float> &p_weights) {
	ERR_FAIL_INDEX(p_index, bone_weights.size());
	bone_weights.write[p_index].weights = p_weights;
	update();
}

void Polygon2D::set_bone_path(int p_index, const NodePath &p_path) {
	ERR_FAIL_INDEX(p_index, bone_weights.size());
	bone_weights.write[p_index].path = p_path;
	update();
}

// Flattens the records into path, weights, path, weights, so two bones give four entries.
// _set_bones reads the same layout back.
Array Polygon2D::_get_bones() const {
	Array bones;
	for (int i = 0; i < get_bone_count(); i++) {
		bones.push_back(get_bone_path(i));
		bones.push_back(get_bone_weights(i));
	}
	return bones;
}

void Polygon2D::_set_bones(const Array &p_bones) {
	// An odd length cannot be pairs and is refused before clearing, so the present bones survive.
	// An empty array passes and removes them all.
	ERR_FAIL_COND(p_bones.size() & 1);
	clear_bones();
	for (int i = 0; i < p_bones.size(); i += 2) {
		add_bone(p_bones[i], p_bones[i + 1]);
	}
}

void Polygon2D::_bind_methods() {
	ClassDB::bind_method("set_polygon", &Polygon2D::set_polygon);
	ClassDB::bind_method("get_polygon", &Polygon2D::get_polygon);
	ClassDB::bind_method("set_uv", &Polygon2D::set_uv);
	ClassDB::bind_method("get_uv", &Polygon2D::get_uv);
	ClassDB::bind_method("set_color", &Polygon2D::set_color);
	ClassDB::bind_method("get_color", &Polygon2D::get_color);
	ClassDB::bind_method("set_polygons", &Polygon2D::set_polygons);
	ClassDB::bind_method("get_polygons", &Polygon2D::get_polygons);
	ClassDB::bind_method("set_vertex_colors", &Polygon2D::set_vertex_colors);
	ClassDB::bind_method("get_vertex_colors", &Polygon2D::get_vertex_colors);
	ClassDB::bind_method("set_texture", &Polygon2D::set_texture);
	ClassDB::bind_method("get_texture", &Polygon2D::get_texture);
	ClassDB::bind_method("set_texture_offset", &Polygon2D::set_texture_offset);
	ClassDB::bind_method("get_texture_offset", &Polygon2D::get_texture_offset);
	ClassDB::bind_method("set_texture_rotation", &Polygon2D::set_texture_rotation);
	ClassDB::bind_method("get_texture_rotation", &Polygon2D::get_texture_rotation);
	ClassDB::bind_method("set_texture_rotation_degrees", &Polygon2D::set_texture_rotation_degrees);
	ClassDB::bind_method("get_texture_rotation_degrees", &Polygon2D::get_texture_rotation_degrees);
	ClassDB::bind_method("set_texture_scale", &Polygon2D::set_texture_scale);
	ClassDB::bind_method("get_texture_scale", &Polygon2D::get_texture_scale);
	ClassDB::bind_method("set_invert", &Polygon2D::set_invert);
	ClassDB::bind_method("get_invert", &Polygon2D::get_invert);
	ClassDB::bind_method("set_antialiased", &Polygon2D::set_antialiased);
	ClassDB::bind_method("get_antialiased", &Polygon2D::get_antialiased);
	ClassDB::bind_method("set_invert_border", &Polygon2D::set_invert_border);
	ClassDB::bind_method("get_invert_border", &Polygon2D::get_invert_border);
	ClassDB::bind_method("set_offset", &Polygon2D::set_offset);
	ClassDB::bind_method("get_offset", &Polygon2D::get_offset);
	ClassDB::bind_method("add_bone", &Polygon2D::add_bone);
	ClassDB::bind_method("get_bone_count", &Polygon2D::get_bone_count);
	ClassDB::bind_method("get_bone_path", &Polygon2D::get_bone_path);
	ClassDB::bind_method("get_bone_weights", &Polygon2D::get_bone_weights);
	ClassDB::bind_method("erase_bone", &Polygon2D::erase_bone);
	ClassDB::bind_method("clear_bones", &Polygon2D::clear_bones);
	ClassDB::bind_method("set_bone_path", &Polygon2D::set_bone_path);
	ClassDB::bind_method("set_bone_weights", &Polygon2D::set_bone_weights);
	ClassDB::bind_method("set_skeleton", &Polygon2D::set_skeleton);
	ClassDB::bind_method("get_skeleton", &Polygon2D::get_skeleton);
	ClassDB::bind_method("set_internal_vertex_count", &Polygon2D::set_internal_vertex_count);
	ClassDB::bind_method("get_internal_vertex_count", &Polygon2D::get_internal_vertex_count);
	ClassDB::bind_method("_set_bones", &Polygon2D::_set_bones);
	ClassDB::bind_method("_get_bones", &Polygon2D::_get_bones);
	// The skeleton's signal is connected by this name, so the method has to be bound although it
	// is private.
	ClassDB::bind_method("_skeleton_bone_setup_changed", &Polygon2D::_skeleton_bone_setup_changed);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "antialiased"), "set_antialiased", "get_antialiased");
	// The group opens twice: first without a prefix, for "texture" itself, then with the prefix
	// its other members share.
	ADD_GROUP("Texture", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_GROUP("Texture", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "texture_offset"), "set_texture_offset", "get_texture_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "texture_scale"), "set_texture_scale", "get_texture_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_rotation_degrees", PROPERTY_HINT_RANGE, "-360,360,0.1,or_lesser,or_greater"), "set_texture_rotation_degrees", "get_texture_rotation_degrees");
	// Both rotation properties reach the same field. This one has no usage flags, which leaves the
	// degrees version as the one with the default usage.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_rotation", PROPERTY_HINT_NONE, "", 0), "set_texture_rotation", "get_texture_rotation");
	ADD_GROUP("Skeleton", "");
	// The path is restricted to a Skeleton2D for editors; the node takes any
	// path and finds no skeleton where the node is of another class.
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "skeleton", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Skeleton2D"), "set_skeleton", "get_skeleton");
	ADD_GROUP("Invert", "invert_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "invert_enable"), "set_invert", "get_invert");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "invert_border", PROPERTY_HINT_RANGE, "0.1,16384,0.1"), "set_invert_border", "get_invert_border");
	ADD_GROUP("Data", "");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "uv"), "set_uv", "get_uv");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "vertex_colors"), "set_vertex_colors", "get_vertex_colors");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons"), "set_polygons", "get_polygons");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "bones", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_bones", "_get_bones");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "internal_vertex_count", PROPERTY_HINT_RANGE, "0,1000"), "set_internal_vertex_count", "get_internal_vertex_count");
}
