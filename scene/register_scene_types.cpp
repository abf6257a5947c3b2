#include "scene/register_scene_types.h"

#include "core/object/class_db.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/audio_effect_record.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "scene/resources/shader.h"
#include "scene/resources/shader_file_format.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_image.h"
#include "scene/scene_string_names.h"

static Ref<ResourceFormatSaverShader> resource_saver_shader;
static Ref<ResourceFormatLoaderShader> resource_loader_shader;

void register_scene_types() {
	SceneStringNames::create();

	resource_saver_shader.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
	resource_loader_shader.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);
	Node::init_node_hrcr();

	ClassDB::register_class<Node>();
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<AudioStreamSample>();
	ClassDB::register_virtual_class<AudioStreamPlaybackSample>();
	ClassDB::register_class<AudioEffectRecord>();
	ClassDB::register_class<AudioStreamPlayer>();
	ClassDB::register_virtual_class<Shape2D>();
	ClassDB::register_class<LineShape2D>();
	ClassDB::register_class<SegmentShape2D>();
	ClassDB::register_class<RayShape2D>();
	ClassDB::register_class<CircleShape2D>();
	ClassDB::register_class<RectangleShape2D>();
	ClassDB::register_class<CapsuleShape2D>();
	ClassDB::register_class<ConvexPolygonShape2D>();
	ClassDB::register_class<ConcavePolygonShape2D>();
	ClassDB::register_class<PhysicsMaterial>();

	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::add_resource_base_extension("tex", "ImageTexture");
	ClassDB::register_class<AtlasTexture>();
	ClassDB::add_resource_base_extension("atlastex", "AtlasTexture");
	ClassDB::register_class<BitMap>();
	ClassDB::register_class<Shader>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<ShaderMaterial>();
	ClassDB::register_class<PolygonPathFinder>();
	ClassDB::register_virtual_class<Shape>();
	ClassDB::register_class<PlaneShape>();
	ClassDB::register_class<RayShape>();
	ClassDB::register_class<SphereShape>();
	ClassDB::register_class<BoxShape>();
	ClassDB::register_class<CapsuleShape>();
	ClassDB::register_class<CylinderShape>();
	ClassDB::register_class<ConvexPolygonShape>();
	ClassDB::register_class<ConcavePolygonShape>();
	ClassDB::register_class<HeightMapShape>();
}

void unregister_scene_types() {
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_shader);
	resource_loader_shader.unref();
	SceneStringNames::free();
}
