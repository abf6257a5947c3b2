#include "scene/main/register_main_types.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/http_request.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/world_2d.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "scene/scene_string_names.h"

// The names of the render and physics layers, interleaved by layer, which
// sets their order among the settings.
void register_scene_layer_names() {
	if (!ProjectSettings::get_singleton()) {
		return;
	}
	static const char *const layer_kinds[] = { "2d_render", "2d_physics", "3d_render", "3d_physics" };
	for (int i = 1; i <= 20; i++) {
		for (const char *kind : layer_kinds) {
			GLOBAL_DEF(String("layer_names/") + kind + "/layer_" + itos(i), String());
		}
	}
}

// The generated materials regenerate their changed shaders once per idle
// pass: their flushes run among the tree's idle callbacks, in the order
// their classes are registered (spatial, particles, canvas item). Added
// once, as the callback table outlives a re-registration.
static void _add_material_flushes() {
	static bool added = false;
	if (added) {
		return;
	}
	SceneTree::add_idle_callback(SpatialMaterial::flush_changes);
	SceneTree::add_idle_callback(ParticlesMaterial::flush_changes);
	SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
	added = true;
}

void register_scene_main_types() {
	SceneStringNames::create();
	Node::init_node_hrcr();

	ClassDB::register_class<Node>();
	ClassDB::register_virtual_class<InstancePlaceholder>();
	ClassDB::register_class<ResourcePreloader>();
	Node::install_multiplayer_hooks();
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<ViewportTexture>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_class<World2D>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<HTTPRequest>();

	_add_material_flushes();
}

void unregister_scene_main_types() {
	SceneStringNames::free();
}
