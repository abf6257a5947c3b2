/*
 * Keeps the points and style of a polyline and turns them into a triangle mesh when the node is
 * drawn. Changes store their value and call update(), which queues a redraw; the draw notification
 * then reaches _draw(). There the state is copied into a temporary builder, and its arrays are
 * handed to the rendering server. No geometry is kept between draws, so a change needs nothing
 * more than the redraw request. The curve and gradient also request one through their "changed"
 * signals when they are edited in place.
 */
#include "scene/2d/line_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/line_builder.h"
#include "servers/redoru_rezize.h"

void Line2D::set_points(const PoolVector<Vector2> &p_points) {
	_points = p_points;
	update();
}

void Line2D::set_point_position(int i, Vector2 pos) {
	_points.set(i, pos);
	update();
}

Vector2 Line2D::get_point_position(int i) const {
	// A bad index is reported and gives a zero vector.
	ERR_FAIL_INDEX_V(i, _points.size(), Vector2());
	return _points.read()[i];
}

void Line2D::clear_points() {
	// An already empty line skips the redraw.
	if (_points.size() > 0) {
		_points.resize(0);
		update();
	}
}

void Line2D::add_point(Vector2 pos, int atpos) {
	// A negative or too large position appends. With three points, 1 inserts before the second
	// point, 3 inserts at the end, and -1 or 4 falls back to push_back.
	if (atpos < 0 || _points.size() < atpos) {
		_points.push_back(pos);
	} else {
		_points.insert(atpos, pos);
	}
	update();
}

void Line2D::remove_point(int i) {
	_points.remove(i);
	update();
}

void Line2D::set_width(float width) {
	// Negative widths become 0, and a line of width 0 is not drawn at all.
	_width = width < 0 ? 0 : width;
	update();
}

// Setting the same resource again disconnects and reconnects it.
void Line2D::set_curve(const Ref<Curve> &curve) {
	// The old curve is disconnected before it is replaced; otherwise its later edits would keep
	// redrawing a line that no longer uses it.
	if (_curve.is_valid()) {
		_curve->disconnect("changed", this, "_curve_changed");
	}
	_curve = curve;
	// A null curve is allowed and simply leaves nothing connected.
	if (_curve.is_valid()) {
		_curve->connect("changed", this, "_curve_changed");
	}
	update();
}

// Follows the same steps as set_curve: disconnect the old resource, store the new one, connect it
// if there is one.
void Line2D::set_gradient(const Ref<Gradient> &gradient) {
	if (_gradient.is_valid()) {
		_gradient->disconnect("changed", this, "_gradient_changed");
	}
	_gradient = gradient;
	if (_gradient.is_valid()) {
		_gradient->connect("changed", this, "_gradient_changed");
	}
	update();
}

// Runs when the connected curve itself is edited, a change that never passes through set_curve.
void Line2D::_curve_changed() {
	update();
}

void Line2D::_gradient_changed() {
	update();
}

void Line2D::set_default_color(Color color) {
	_default_color = color;
	update();
}

// Only the reference is stored; the texture's RID and size are read at draw time.
void Line2D::set_texture(const Ref<Texture> &texture) {
	_texture = texture;
	update();
}

void Line2D::set_texture_mode(const LineTextureMode mode) {
	_texture_mode = mode;
	update();
}

void Line2D::set_joint_mode(LineJointMode mode) {
	_joint_mode = mode;
	update();
}

void Line2D::set_begin_cap_mode(LineCapMode mode) {
	_begin_cap_mode = mode;
	update();
}

void Line2D::set_end_cap_mode(LineCapMode mode) {
	_end_cap_mode = mode;
	update();
}

void Line2D::set_sharp_limit(float limit) {
	// Keeps the limit from going below 0.
	_sharp_limit = limit < 0 ? 0 : limit;
	update();
}

void Line2D::set_round_precision(int precision) {
	// At least 1, so the builder never receives zero or a negative precision from here.
	_round_precision = precision < 1 ? 1 : precision;
	update();
}

void Line2D::set_antialiased(bool p_antialiased) {
	_antialiased = p_antialiased;
	update();
}

void Line2D::_draw() {
	const int len = _points.size();
	// One point makes no segment, and zero width leaves no area to fill.
	if (len <= 1 || _width == 0) {
		return;
	}
	LineBuilder lb;
	if (lb.points.resize(len) != OK) {
		return; // refused (and reported) by the resize: nothing to draw from
	}
	{
		// The block ends the read access to the pool memory as soon as the copy is done, before
		// the longer build starts.
		PoolVector<Vector2>::Read r = _points.read();
		for (int i = 0; i < len; i++) {
			lb.points.write[i] = r[i];
		}
	}
	// Every setting has to be in the builder before build() runs, as that call produces the arrays
	// used below.
	lb.default_color = _default_color;
	lb.texture_mode = _texture_mode;
	lb.joint_mode = _joint_mode;
	lb.begin_cap_mode = _begin_cap_mode;
	lb.end_cap_mode = _end_cap_mode;
	lb.round_precision = _round_precision;
	lb.sharp_limit = _sharp_limit;
	lb.width = _width;
	// Plain pointers, null when nothing is set. The references held by this node keep both
	// resources alive for as long as the local builder exists.
	lb.gradient = _gradient.ptr();
	lb.width_curve = _curve.ptr();
	RID texture_rid;
	// Without a texture the RID stays empty and the builder keeps its own tile_aspect.
	if (_texture.is_valid()) {
		texture_rid = _texture->get_rid();
		// Width divided by height, so a 64 by 32 texture gives 2.
		lb.tile_aspect = _texture->get_size().aspect();
	}
	lb.build();
	if (lb.is_refused()) {
		return; // the geometry the allocator had no room for is not drawn
	}
	// The empty vectors and the empty RID fill parameters for which a line has no data.
	RedoruRezize::get_singleton()->canvas_item_add_triangle_array(get_canvas_item(), lb.indices, lb.vertices, lb.colors, lb.uvs, Vector<int>(), Vector<float>(), texture_rid, -1, RID(), _antialiased, true);
}

void Line2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

// Besides the script interface, this registers the two signal handlers, which connect() finds by
// name.
void Line2D::_bind_methods() {
	ClassDB::bind_method("set_points", &Line2D::set_points);
	ClassDB::bind_method("get_points", &Line2D::get_points);
	ClassDB::bind_method("set_point_position", &Line2D::set_point_position);
	ClassDB::bind_method("get_point_position", &Line2D::get_point_position);
	ClassDB::bind_method("get_point_count", &Line2D::get_point_count);
	// The default position of -1 takes the append branch of add_point.
	ClassDB::bind_method("add_point", &Line2D::add_point, -1);
	ClassDB::bind_method("remove_point", &Line2D::remove_point);
	ClassDB::bind_method("clear_points", &Line2D::clear_points);
	ClassDB::bind_method("set_width", &Line2D::set_width);
	ClassDB::bind_method("get_width", &Line2D::get_width);
	ClassDB::bind_method("set_curve", &Line2D::set_curve);
	ClassDB::bind_method("get_curve", &Line2D::get_curve);
	ClassDB::bind_method("set_default_color", &Line2D::set_default_color);
	ClassDB::bind_method("get_default_color", &Line2D::get_default_color);
	ClassDB::bind_method("set_gradient", &Line2D::set_gradient);
	ClassDB::bind_method("get_gradient", &Line2D::get_gradient);
	ClassDB::bind_method("set_texture", &Line2D::set_texture);
	ClassDB::bind_method("get_texture", &Line2D::get_texture);
	ClassDB::bind_method("set_texture_mode", &Line2D::set_texture_mode);
	ClassDB::bind_method("get_texture_mode", &Line2D::get_texture_mode);
	ClassDB::bind_method("set_joint_mode", &Line2D::set_joint_mode);
	ClassDB::bind_method("get_joint_mode", &Line2D::get_joint_mode);
	ClassDB::bind_method("set_begin_cap_mode", &Line2D::set_begin_cap_mode);
	ClassDB::bind_method("get_begin_cap_mode", &Line2D::get_begin_cap_mode);
	ClassDB::bind_method("set_end_cap_mode", &Line2D::set_end_cap_mode);
	ClassDB::bind_method("get_end_cap_mode", &Line2D::get_end_cap_mode);
	ClassDB::bind_method("set_sharp_limit", &Line2D::set_sharp_limit);
	ClassDB::bind_method("get_sharp_limit", &Line2D::get_sharp_limit);
	ClassDB::bind_method("set_round_precision", &Line2D::set_round_precision);
	ClassDB::bind_method("get_round_precision", &Line2D::get_round_precision);
	ClassDB::bind_method("set_antialiased", &Line2D::set_antialiased);
	ClassDB::bind_method("get_antialiased", &Line2D::get_antialiased);

	// Properties go through the setters, so values set in the editor or loaded from a scene are
	// clamped and trigger a redraw too.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "points"), "set_points", "get_points");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "width"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "width_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_curve", "get_curve");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "default_color"), "set_default_color", "get_default_color");
	// Groups the properties that follow in the inspector, up to the next group; the empty prefix
	// leaves their names as they are.
	ADD_GROUP("Fill", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gradient", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_gradient", "get_gradient");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The hint names stand for 0, 1 and 2 in that order, so they have to stay in step with the
	// enum values; the joint and cap hints below work the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_mode", PROPERTY_HINT_ENUM, "None,Tile,Stretch"), "set_texture_mode", "get_texture_mode");
	ADD_GROUP("Capping", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "joint_mode", PROPERTY_HINT_ENUM, "Sharp,Bevel,Round"), "set_joint_mode", "get_joint_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "begin_cap_mode", PROPERTY_HINT_ENUM, "None,Box,Round"), "set_begin_cap_mode", "get_begin_cap_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "end_cap_mode", PROPERTY_HINT_ENUM, "None,Box,Round"), "set_end_cap_mode", "get_end_cap_mode");
	ADD_GROUP("Border", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sharp_limit"), "set_sharp_limit", "get_sharp_limit");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "round_precision"), "set_round_precision", "get_round_precision");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "antialiased"), "set_antialiased", "get_antialiased");

	BIND_CONSTANT(LINE_JOINT_SHARP);
	BIND_CONSTANT(LINE_JOINT_BEVEL);
	BIND_CONSTANT(LINE_JOINT_ROUND);
	BIND_CONSTANT(LINE_CAP_NONE);
	BIND_CONSTANT(LINE_CAP_BOX);
	BIND_CONSTANT(LINE_CAP_ROUND);
	BIND_CONSTANT(LINE_TEXTURE_NONE);
	BIND_CONSTANT(LINE_TEXTURE_TILE);
	BIND_CONSTANT(LINE_TEXTURE_STRETCH);

	// Without these two bindings the "changed" connections made in set_curve and set_gradient
	// would have no method to call.
	ClassDB::bind_method("_gradient_changed", &Line2D::_gradient_changed);
	ClassDB::bind_method("_curve_changed", &Line2D::_curve_changed);
}
