#ifndef QV_HEIGHT_MAP_SHAPE_H
#define QV_HEIGHT_MAP_SHAPE_H

// HeightMapShape: the 3D collision shape of a height field, map_width by
// map_depth samples one unit apart, centred on the origin, stored row by
// row. The whole grid goes to the server as a dictionary after each change.

#include "core/templates/pool_vector.h"
#include "scene/resources/shape.h"

class HeightMapShape : public Shape {
	QVCLASS(HeightMapShape, Shape);

	int map_width = 2; // >= 1
	int map_depth = 2; // >= 1
	PoolVector<real_t> map_data; // exactly map_width * map_depth heights, row by row
	real_t min_height = 0; // of map_data as set_map_data last saw it, and 0
	real_t max_height = 0; // once a grown grid holds new zero samples

	void _update_bounds();
	void _include_new_zeros(int p_old_count);

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;

	void set_map_width(int p_new);
	int get_map_width() const { return map_width; }
	void set_map_depth(int p_new);
	int get_map_depth() const { return map_depth; }
	void set_map_data(const PoolVector<real_t> &p_new);
	PoolVector<real_t> get_map_data() const { return map_data; }

	HeightMapShape();
};

#endif // QV_HEIGHT_MAP_SHAPE_H
