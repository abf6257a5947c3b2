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
// pass: their flushes run among the tree's idle callbacks, each added once
// its class is registered (canvas item, particles, spatial). Added once per
// process, as the callback table outlives a re-registration.
template <void (*F)()>
static void _add_idle_callback_once() {
	static bool added = false;
	if (!added) {
		SceneTree::add_idle_callback(F);
		added = true;
	}
}

static void _register_node() {
	ClassDB::register_class<Node>();
	Node::install_multiplayer_hooks();
}

static const SceneRegistrationEntry main_entries[] = {
	{ "step:string_names", [] {
		 SceneStringNames::create();
		 Node::init_node_hrcr();
	 } },
	{ "Node", &_register_node },
	QV_SCENE_VIRTUAL_CLASS(InstancePlaceholder),
	QV_SCENE_CLASS(Viewport),
	QV_SCENE_CLASS(ViewportTexture),
	QV_SCENE_CLASS(HTTPRequest),
	QV_SCENE_CLASS(Timer),
	QV_SCENE_CLASS(CanvasLayer),
	QV_SCENE_CLASS(ResourcePreloader),
	{ "step:canvas_item_material_flush", &_add_idle_callback_once<CanvasItemMaterial::flush_changes> },
	{ "step:particles_material_flush", &_add_idle_callback_once<ParticlesMaterial::flush_changes> },
	{ "step:spatial_material_flush", &_add_idle_callback_once<SpatialMaterial::flush_changes> },
	QV_SCENE_CLASS(World2D),
	QV_SCENE_CLASS(SceneTree),
	QV_SCENE_VIRTUAL_CLASS(SceneTreeTimer),
	{ "step:layer_names", &register_scene_layer_names },
};

SceneRegistrationTable scene_main_registration() {
	return make_scene_registration_table(main_entries);
}

void unregister_scene_main_types() {
	SceneStringNames::free();
}
