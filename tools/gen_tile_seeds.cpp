// Writes the seeds of the tile fuzz target with the engine's own savers, in
// both resource formats, so that no binary seed is kept in the tree: a tile
// set with single, auto and atlas tiles carrying every kind of content
// (concave shapes, subtile maps, occluders, navigation polygons), a scene of
// a navigation node with a tile map (cells at the limits of their records)
// and a navigation polygon instance, and a navigation polygon with a hole.
//   gen_tile_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/tile_resource_fuzzer.

#include "core/io/resource_saver.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/navigation_2d/navigation_polygon_instance.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/texture_image.h"
#include "scene/tiles/tile_map.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string folder;
bool failed = false;

// The caller gives both extensions because scenes use .tscn and .scn where other resources use
// .tres and .res. If one file fails, failed is set and the other is still tried.
void save(const char *p_name, const char *p_text_ext, const char *p_binary_ext, const Ref<Resource> &p_res) {
	const std::string names[] = { std::string(p_name) + p_text_ext, std::string(p_name) + p_binary_ext };
	for (const std::string &name : names) {
		if (ResourceSaver::save(String((folder + "/" + name).c_str()), p_res) != OK) {
			fprintf(stderr, "could not write %s\n", name.c_str());
			failed = true;
		}
	}
}

// Four corners in order around the edge, the first not repeated at the end: square(16, 16, 16)
// gives (16, 16), (32, 16), (32, 32), (16, 32).
PoolVector<Vector2> square(float p_x, float p_y, float p_size) {
	PoolVector<Vector2> points;
	points.push_back(Vector2(p_x, p_y));
	points.push_back(Vector2(p_x + p_size, p_y));
	points.push_back(Vector2(p_x + p_size, p_y + p_size));
	points.push_back(Vector2(p_x, p_y + p_size));
	return points;
}

Ref<NavigationPolygon> ring() {
	Ref<NavigationPolygon> np;
	np.instance();
	np->add_outline(square(0, 0, 64));
	np->add_outline(square(16, 16, 16));
	// Derives the polygons from the outlines, so it must follow both add_outline calls. The second
	// square, from 16 to 32 on both axes, lies wholly inside the first and so becomes the hole.
	np->make_polygons_from_outlines();
	return np;
}

Ref<TileSet> tile_set() {
	Ref<Image> img;
	img.instance();
	img->create(64, 32, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	Ref<ConvexPolygonShape2D> l;
	l.instance();
	Vector<Vector2> points;
	// An L: the corner at (16, 16) turns inwards, which makes the outline concave although the
	// shape class is the convex one.
	for (const Vector2 &p : { Vector2(0, 0), Vector2(32, 0), Vector2(32, 16), Vector2(16, 16), Vector2(16, 32), Vector2(0, 32) }) {
		points.push_back(p);
	}
	l->set_points(points);
	Ref<RectangleShape2D> box;
	box.instance();
	box->set_extents(Vector2(16, 16));
	Ref<OccluderPolygon2D> occ;
	occ.instance();
	occ->set_polygon(square(0, 0, 16));

	Ref<TileSet> ts;
	ts.instance();
	// Each tile is created before its setters run, as they address it by id. The ids 0, -7 and 5
	// are neither consecutive nor all positive.
	ts->create_tile(0);
	ts->tile_set_name(0, "single");
	ts->tile_set_texture(0, tex);
	ts->tile_set_region(0, Rect2(0, 0, 32, 32));
	ts->tile_set_shape(0, 0, l);
	ts->tile_set_shape_one_way(0, 0, true);
	ts->tile_set_light_occluder(0, occ);
	ts->tile_set_navigation_polygon(0, ring());
	ts->tile_set_navigation_polygon_offset(0, Vector2(1, 2));
	ts->tile_set_z_index(0, -3);
	ts->create_tile(-7);
	ts->tile_set_texture(-7, tex);
	ts->tile_set_tile_mode(-7, TileSet::AUTO_TILE);
	ts->tile_set_region(-7, Rect2(0, 0, 64, 32));
	ts->autotile_set_size(-7, Size2(16, 16));
	ts->autotile_set_spacing(-7, 1);
	ts->autotile_set_bitmask_mode(-7, TileSet::BITMASK_3X3_MINIMAL);
	ts->autotile_set_bitmask(-7, Vector2(0, 0), TileSet::BIND_CENTER);
	ts->autotile_set_bitmask(-7, Vector2(1, 0), 0x1FF);
	ts->autotile_set_bitmask(-7, Vector2(2, 1), TileSet::BIND_CENTER | (TileSet::BIND_TOP << 16));
	ts->autotile_set_subtile_priority(-7, Vector2(1, 0), 3);
	ts->autotile_set_z_index(-7, Vector2(2, 1), 2);
	ts->autotile_set_light_occluder(-7, occ, Vector2(1, 0));
	ts->autotile_set_navigation_polygon(-7, ring(), Vector2(0, 0));
	// Attached to subtile (1, 0) and moved by (8, 8), the middle of a 16x16 subtile.
	ts->tile_add_shape(-7, box, Transform2D(0, Vector2(8, 8)), false, Vector2(1, 0));
	ts->create_tile(5);
	ts->tile_set_texture(5, tex);
	ts->tile_set_tile_mode(5, TileSet::ATLAS_TILE);
	ts->tile_set_region(5, Rect2(0, 0, 64, 32));
	// 32x32 subtiles in a 64x32 region make two, (0, 0) and (1, 0); the second gets the bitmask
	// and priority below.
	ts->autotile_set_size(5, Size2(32, 32));
	ts->autotile_set_bitmask(5, Vector2(1, 0), TileSet::BIND_CENTER);
	ts->autotile_set_subtile_priority(5, Vector2(1, 0), 4);
	return ts;
}

void write_seeds(const uint8_t *, size_t) {
	const Ref<TileSet> ts = tile_set();
	save("tile_set", ".tres", ".res", ts);
	save("navigation_polygon", ".tres", ".res", ring());

	Navigation2D *nav = memnew(Navigation2D);
	nav->set_name("Navigation");
	TileMap *map = memnew(TileMap);
	map->set_name("Tiles");
	map->set_tileset(ts);
	map->set_cell_size(Size2(32, 32));
	map->set_cell(0, 0, 0, true, false, true);
	map->set_cell(1, 0, -7, false, false, false, Vector2(1, 0));
	map->set_cell(2, 0, -7);
	map->set_cell(3, 0, 5, false, true, false, Vector2(1, 0));
	map->set_cell(32767, -32768, 0);
	// Tile 9 is not among the ids tile_set creates, so this cell names a tile the set does not
	// have. Its position and subtile coordinate sit at the ends of the signed 16-bit range.
	map->set_cell(-32768, 32767, 9, true, true, true, Vector2(-32768, 32767));
	NavigationPolygonInstance *instance = memnew(NavigationPolygonInstance);
	instance->set_name("Ring");
	instance->set_navigation_polygon(ring());
	instance->set_position(Vector2(200, 0));
	nav->add_child(map);
	// pack stores only nodes owned by the scene root, so without an owner the map would be left
	// out of the scene. The owner must be an ancestor, hence add_child first.
	map->set_owner(nav);
	nav->add_child(instance);
	instance->set_owner(nav);
	Ref<PackedScene> scene;
	scene.instance();
	if (scene->pack(nav) != OK) {
		fprintf(stderr, "could not pack the scene\n");
		failed = true;
	}
	// Frees the map and the instance along with nav, their parent. It comes after pack, which
	// reads the nodes; the scene keeps its own description of them.
	memdelete(nav);
	save("level", ".tscn", ".scn", scene);
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: gen_tile_seeds OUTPUT_FOLDER\n");
		return 2;
	}
	mkdir(argv[1], 0755);
	folder = std::string(argv[1]) + "/tile_resource_fuzzer";
	mkdir(folder.c_str(), 0755);
	scene_fuzz::initialize();
	// folder must be set by now, as write_seeds builds its paths from it; the null data and zero
	// size go unused there.
	scene_fuzz::with_scene(write_seeds, nullptr, 0);
	return failed ? 1 : 0;
}
