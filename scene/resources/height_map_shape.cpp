#include "scene/resources/height_map_shape.h"

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/variant/dictionary.h"

// Width and depth are two numbers a scene file sets in a few bytes, and
// each sample is written (zeroed) when the grid grows: a grid past 2^27
// samples (512 MiB of heights, past 11,000 samples a side) is refused, so
// a file cannot claim the memory of the process; this also keeps
// width * depth far from overflowing an int.
static const int64_t MAX_SAMPLES = int64_t(1) << 27;

void HeightMapShape::_update_shape() {
	Dictionary d;
	d["width"] = map_width;
	d["depth"] = map_depth;
	d["heights"] = map_data;
	d["min_height"] = min_height;
	d["max_height"] = max_height;
	// The grid has unit spacing. The built-in server's height-map data takes
	// a cell size and refuses a grid without one, with a report from the
	// shape's first (default) data on and at each change after.
	d["cell_size"] = 1.0;
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), d);
	Shape::_update_shape();
}

void HeightMapShape::_update_bounds() {
	PoolVector<real_t>::Read r = map_data.read();
	for (int i = 0; i < map_data.size(); i++) {
		if (i == 0) {
			min_height = r[0];
			max_height = r[0];
		} else {
			if (min_height > r[i]) {
				min_height = r[i];
			}
			if (r[i] > max_height) {
				max_height = r[i];
			}
		}
	}
}

// Existing samples keep their index: a width change moves them between rows.
// A size the allocator refuses leaves the array as it was (the zeros would
// be written past its end) and is not taken.
static bool _resize_grid(PoolVector<real_t> &r_data, int p_old_count, int p_new_count) {
	ERR_FAIL_COND_V(r_data.resize(p_new_count) != OK, false);
	PoolVector<real_t>::Write w = r_data.write();
	for (int i = p_old_count; i < p_new_count; i++) {
		w[i] = 0;
	}
	return true;
}

// A resize does not rescan the heights: only set_map_data does. Bounds that
// miss the zeros a grown grid adds would let the server skip collisions
// with them, so those take in 0; a shrunk grid keeps the bounds it had,
// which still hold every sample left.
void HeightMapShape::_include_new_zeros(int p_old_count) {
	if (map_data.size() > p_old_count) {
		min_height = MIN(min_height, real_t(0));
		max_height = MAX(max_height, real_t(0));
	}
}

void HeightMapShape::set_map_width(int p_new) {
	if (p_new < 1 || p_new == map_width) {
		return;
	}
	ERR_FAIL_COND_MSG(int64_t(p_new) * map_depth > MAX_SAMPLES, "Height map too large.");
	if (!_resize_grid(map_data, map_width * map_depth, p_new * map_depth)) {
		return;
	}
	_include_new_zeros(map_width * map_depth);
	map_width = p_new;
	_update_shape();
	notify_change_to_owners();
}

void HeightMapShape::set_map_depth(int p_new) {
	if (p_new < 1 || p_new == map_depth) {
		return;
	}
	ERR_FAIL_COND_MSG(int64_t(map_width) * p_new > MAX_SAMPLES, "Height map too large.");
	if (!_resize_grid(map_data, map_width * map_depth, map_width * p_new)) {
		return;
	}
	_include_new_zeros(map_width * map_depth);
	map_depth = p_new;
	_update_shape();
	notify_change_to_owners();
}

void HeightMapShape::set_map_data(const PoolVector<real_t> &p_new) {
	const int size = map_width * map_depth;
	if (p_new.size() != size) {
		return;
	}
	{
		PoolVector<real_t>::Write w = map_data.write();
		PoolVector<real_t>::Read r = p_new.read();
		for (int i = 0; i < size; i++) {
			w[i] = r[i];
		}
	}
	_update_bounds();
	_update_shape();
	notify_change_to_owners();
}

// Lines between neighbouring samples along x, then along z, row by row.
Vector<Vector3> HeightMapShape::get_debug_mesh_lines() {
	Vector<Vector3> points;
	if (map_width <= 0 || map_depth <= 0) {
		return points;
	}
	// Counted in 64 bits: a grid an int counts can have more line ends than
	// that. A list the allocator refuses is none, not one written past.
	const int64_t count = 2 * ((int64_t(map_width) - 1) * map_depth + int64_t(map_width) * (map_depth - 1));
	ERR_FAIL_COND_V(count > INT32_MAX, Vector<Vector3>());
	ERR_FAIL_COND_V(points.resize(int(count)) != OK, Vector<Vector3>());
	Vector3 *w = points.ptrw();
	PoolVector<real_t>::Read r = map_data.read();
	const Vector2 start((map_width - 1) * -0.5, (map_depth - 1) * -0.5);
	Vector2 pos = start;
	int idx = 0;
	for (int d = 0; d < map_depth; d++) {
		for (int x = 0; x < map_width; x++) {
			const real_t height = r[d * map_width + x];
			if (x != map_width - 1) {
				w[idx++] = Vector3(pos.x, height, pos.y);
				w[idx++] = Vector3(pos.x + 1.0, r[d * map_width + x + 1], pos.y);
			}
			if (d != map_depth - 1) {
				w[idx++] = Vector3(pos.x, height, pos.y);
				w[idx++] = Vector3(pos.x, r[(d + 1) * map_width + x], pos.y + 1.0);
			}
			pos.x += 1.0;
		}
		pos.x = start.x;
		pos.y += 1.0;
	}
	return points;
}

void HeightMapShape::_bind_methods() {
	ClassDB::bind_method("set_map_width", &HeightMapShape::set_map_width);
	ClassDB::bind_method("get_map_width", &HeightMapShape::get_map_width);
	ClassDB::bind_method("set_map_depth", &HeightMapShape::set_map_depth);
	ClassDB::bind_method("get_map_depth", &HeightMapShape::get_map_depth);
	ClassDB::bind_method("set_map_data", &HeightMapShape::set_map_data);
	ClassDB::bind_method("get_map_data", &HeightMapShape::get_map_data);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "map_width", PROPERTY_HINT_RANGE, "1,4096,1"), "set_map_width", "get_map_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "map_depth", PROPERTY_HINT_RANGE, "1,4096,1"), "set_map_depth", "get_map_depth");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_REAL_ARRAY, "map_data"), "set_map_data", "get_map_data");
}

HeightMapShape::HeightMapShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_HEIGHTMAP)) {
	map_data.resize(4);
	PoolVector<real_t>::Write w = map_data.write();
	for (int i = 0; i < 4; i++) {
		w[i] = 0;
	}
	w.release();
	_update_shape();
}
