#ifndef QV_TEST_TILES_FIXTURE_H
#define QV_TEST_TILES_FIXTURE_H

// TilesFixture: the canvas fixture over the real 2D physics server as
// well, with "res://" rooted in a fresh folder for the stored-form tests,
// and helpers to read back what a tile map built: the canvas items under
// its own item, in draw order, and the shapes found at a point of its world.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/main/world_2d.h"
#include "scene/tiles/tile_map.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <vector>

class TilesFixture : public Canvas2DFixture {
	struct RootAccess : public ProjectSettings {
		static String ProjectSettings::*root() { return &RootAccess::resource_dir; }
	};
	String saved_root;

protected:
	Physics2DServer *physics = nullptr;
	TempDir dir;
	LogNode *log = nullptr;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		root()->set_world_2d(Ref<World2D>(memnew(World2D)));
		ProjectSettings *ps = ProjectSettings::get_singleton();
		saved_root = ps->*RootAccess::root();
		ps->*RootAccess::root() = dir.str();
		log = add(root(), "log");
	}
	void TearDown() override {
		ProjectSettings::get_singleton()->*RootAccess::root() = saved_root;
		SceneFixture::TearDown();
		physics->finish();
		memdelete(physics);
	}
	void physics_frame(float p_step = 1.0f / 60) {
		tree->flush_transform_notifications();
		physics->sync();
		physics->flush_queries();
		tree->iteration(p_step);
		physics->end_sync();
		physics->step(p_step);
	}

	// Records each emission of the signal of p_object in the scene log.
	void watch(Object *p_object, const char *p_signal) {
		Vector<Variant> binds;
		binds.push_back(String(p_signal));
		p_object->connect(p_signal, log, "_on_signal", binds);
	}
	size_t emitted(const char *p_signal) const { return scene_log_with(std::string("\"") + p_signal + "\"").size(); }

	// A tile set whose tiles have the ids given, each drawing a texture of
	// the size given whole.
	Ref<TileSet> tile_set_of(std::initializer_list<int> p_ids, int p_size = 64) {
		Ref<TileSet> ts;
		ts.instance();
		const Ref<SizedTexture> tex = texture(p_size, p_size);
		for (int id : p_ids) {
			ts->create_tile(id);
			ts->tile_set_texture(id, tex);
		}
		return ts;
	}
	TileMap *map_in_tree(const Ref<TileSet> &p_tile_set, Node *p_parent = nullptr) {
		TileMap *map = memnew(TileMap);
		map->set_tileset(p_tile_set);
		(p_parent ? p_parent : root())->add_child(map);
		return map;
	}

	// The server items of the map's quadrants, in draw order.
	std::vector<RedoruRezizeCanvas::Item *> tile_items(const TileMap *p_map) const {
		std::vector<RedoruRezizeCanvas::Item *> items;
		const RedoruRezizeCanvas::Item *own = item_of(p_map);
		for (int i = 0; i < own->child_items.size(); i++) {
			if (own->child_items[i]) {
				items.push_back(own->child_items[i]);
			}
		}
		std::stable_sort(items.begin(), items.end(), [](const RedoruRezizeCanvas::Item *a, const RedoruRezizeCanvas::Item *b) { return a->draw_index < b->draw_index; });
		return items;
	}
	// Marks the map's items, so a rebuild (which makes new ones) shows.
	void mark_items(const TileMap *p_map) const {
		for (RedoruRezizeCanvas::Item *item : tile_items(p_map)) {
			item->light_mask = -77;
		}
	}
	bool items_marked(const TileMap *p_map) const {
		const std::vector<RedoruRezizeCanvas::Item *> items = tile_items(p_map);
		for (const RedoruRezizeCanvas::Item *item : items) {
			if (item->light_mask != -77) {
				return false;
			}
		}
		return !items.empty();
	}
	static const RasterizerCanvas::Item::CommandRect *rect_of(const RedoruRezizeCanvas::Item *p_item, int p_index = 0) {
		return static_cast<const RasterizerCanvas::Item::CommandRect *>(p_item->commands[p_index]);
	}

	// The body shapes of the 2D world containing p_point.
	std::vector<Physics2DDirectSpaceState::ShapeResult> shapes_at(const Vector2 &p_point) {
		Physics2DDirectSpaceState::ShapeResult results[16];
		Physics2DDirectSpaceState *state = physics->space_get_direct_state(root()->get_world_2d()->get_space());
		const int n = state->intersect_point(p_point, results, 16);
		return std::vector<Physics2DDirectSpaceState::ShapeResult>(results, results + n);
	}
};

#endif // QV_TEST_TILES_FIXTURE_H
