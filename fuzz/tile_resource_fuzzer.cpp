// Tile sets, scenes with tile maps and navigation polygons from files in
// either resource format ("RSRC"/"RSCC" bytes go to the binary reader,
// anything else to the text reader): any bytes load to a resource or a
// refusal, never a crash or a hang. What loads is then used: a tile set's
// keys are read back and its tiles painted on a map that chooses subtiles
// and rebuilds in a scene tree; a scene's tile maps hand back their cells
// and rebuild the same way; a navigation polygon is cut from its outlines
// and registered for path queries. Seeds: the files beside the engine's own
// saves of every kind (tools/gen_tile_seeds.cpp).

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/tiles/tile_map.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

// The map's cells back as records and rectangles, its subtiles chosen,
// then a rebuild inside a tree (drawing, shapes, occluders, navigation).
void use_map(TileMap *p_map, SceneTree *p_tree, Navigation2D *p_nav) {
	p_map->get("tile_data");
	p_map->get_used_rect();
	p_map->update_bitmask_region();
	p_map->update_bitmask_area(Vector2(0, 0));
	Node *parent = p_map->get_parent();
	if (parent) {
		parent->remove_child(p_map);
	}
	p_nav->add_child(p_map);
	p_map->update_dirty_quadrants();
	p_nav->get_simple_path(Vector2(1, 1), Vector2(100, 40));
	p_nav->remove_child(p_map);
	if (p_map->get_tileset().is_valid()) {
		p_map->fix_invalid_tiles();
	}
	if (parent) {
		parent->add_child(p_map);
	}
}

void use_tile_set(const Ref<TileSet> &p_set, SceneTree *p_tree, Navigation2D *p_nav) {
	List<PropertyInfo> props;
	p_set->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_set->get(E->get().name);
	}
	TileMap *map = memnew(TileMap);
	map->set_tileset(p_set);
	const Array ids = p_set->call("get_tiles_ids");
	for (int i = 0; i < ids.size() && i < 16; i++) {
		for (int c = 0; c < 6; c++) {
			map->set_cell(i * 3 + c % 3, c / 3, int(ids[i]), c == 1, c == 2, c == 4);
		}
	}
	use_map(map, p_tree, p_nav);
	memdelete(map);
}

void use_node(Node *p_node, SceneTree *p_tree, Navigation2D *p_nav) {
	for (int i = 0; i < p_node->get_child_count() && i < 64; i++) {
		use_node(p_node->get_child(i), p_tree, p_nav);
	}
	if (TileMap *map = Object::cast_to<TileMap>(p_node)) {
		use_map(map, p_tree, p_nav);
	}
}

void run(const uint8_t *data, size_t size) {
	bool scene = false;
	const Ref<Resource> res = resource_fuzz::load(data, size, &scene);
	if (res.is_null()) {
		return;
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Navigation2D *nav = memnew(Navigation2D);
	tree->get_root()->add_child(nav);
	if (TileSet *set = Object::cast_to<TileSet>(res.ptr())) {
		use_tile_set(Ref<TileSet>(set), tree, nav);
	} else if (PackedScene *packed = Object::cast_to<PackedScene>(res.ptr())) {
		if (Node *n = packed->instance()) {
			use_node(n, tree, nav);
			memdelete(n);
		}
	} else if (NavigationPolygon *np = Object::cast_to<NavigationPolygon>(res.ptr())) {
		np->make_polygons_from_outlines();
		const int id = nav->navpoly_add(Ref<NavigationPolygon>(np), Transform2D());
		nav->get_simple_path(Vector2(1, 1), Vector2(50, 20), true);
		nav->get_simple_path(Vector2(-5, 3), Vector2(30, 40), false);
		nav->get_closest_point(Vector2(7, -9));
		nav->navpoly_remove(id);
	}
	tree->finish();
	memdelete(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
