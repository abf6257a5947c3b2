#include "scene/resources/register_resources_types.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "scene/resources/audio_effect_record.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/cube_map.h"
#include "scene/resources/animation.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/font_types.h"
#include "scene/resources/gradient.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh_types.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "scene/resources/rich_text_effect.h"
#include "scene/resources/shader.h"
#include "scene/resources/shader_file_format.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/sky.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/sprite_frames.h"
#include "scene/resources/style_box.h"
#include "scene/resources/text_file.h"
#include "scene/resources/texture_animated.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_camera.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/texture_large.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/texture_layered_file.h"
#include "scene/resources/texture_mesh.h"
#include "scene/resources/texture_proxy.h"
#include "scene/resources/texture_stream.h"
#include "scene/resources/theme.h"
#include "scene/resources/world.h"

static Ref<ResourceFormatSaverShader> resource_saver_shader;
static Ref<ResourceFormatLoaderShader> resource_loader_shader;
static Ref<ResourceFormatLoaderStreamTexture> resource_loader_stream_texture;
static Ref<ResourceFormatLoaderTextureLayered> resource_loader_texture_layered;

// The generated materials and their shader caches (the scene tree, an area
// above, runs their flushes among its idle callbacks).
static void _register_materials() {
	ClassDB::register_class<SpatialMaterial>();
	SpatialMaterial::init_shaders();
	ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
	ClassDB::register_class<ParticlesMaterial>();
	ParticlesMaterial::init_shaders();
	ClassDB::register_class<CanvasItemMaterial>();
	CanvasItemMaterial::init_shaders();
}

void register_scene_resources_types() {
	resource_saver_shader.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
	resource_loader_shader.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);

	ClassDB::register_class<World>();
	ClassDB::register_class<Environment>();
	ClassDB::register_class<SpriteFrames>();
	ClassDB::register_class<AudioStreamSample>();
	// A game's sound effects ship as ".sample" binary resources.
	ClassDB::add_resource_base_extension("sample", "AudioStreamSample");
	ClassDB::register_class<AudioEffectRecord>();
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

	// The keyframe animation and the curves the textures, lines and paths sample.
	ClassDB::register_class<Animation>();
	ClassDB::register_class<Curve>();
	ClassDB::register_class<Curve2D>();
	ClassDB::register_class<Curve3D>();
	ClassDB::register_class<Gradient>();
	// Per-character effects of rich text, written as scripts.
	ClassDB::register_class<RichTextEffect>();
	ClassDB::register_class<CharFXTransform>();
	// Meshes, their tools and libraries, multimeshes and skins.
	register_mesh_types();
	register_font_types();
	// The style boxes controls and canvas items draw.
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<StyleBoxLine>();
	// Every kind is saved as a "StyleBox".
	ClassDB::add_resource_base_extension("stylebox", "StyleBox");
	ClassDB::register_class<Theme>();
	ClassDB::add_resource_base_extension("theme", "Theme");

	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<StreamTexture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::add_resource_base_extension("tex", "ImageTexture");
	ClassDB::register_class<AtlasTexture>();
	ClassDB::add_resource_base_extension("atlastex", "AtlasTexture");
	ClassDB::register_class<MeshTexture>();
	ClassDB::add_resource_base_extension("meshtex", "MeshTexture");
	ClassDB::register_class<LargeTexture>();
	ClassDB::add_resource_base_extension("largetex", "LargeTexture");
	ClassDB::register_class<CurveTexture>();
	ClassDB::add_resource_base_extension("curvetex", "CurveTexture");
	ClassDB::register_class<GradientTexture>();
	ClassDB::register_class<ProxyTexture>();
	ClassDB::register_class<AnimatedTexture>();
	ClassDB::register_class<CameraTexture>();
	ClassDB::register_class<ExternalTexture>();
	ClassDB::register_class<CubeMap>();
	ClassDB::register_virtual_class<Sky>();
	ClassDB::register_class<PanoramaSky>();
	ClassDB::register_class<ProceduralSky>();
	ClassDB::add_resource_base_extension("cubemap", "CubeMap");
	ClassDB::register_virtual_class<TextureLayered>();
	ClassDB::register_class<Texture3D>();
	ClassDB::register_class<TextureArray>();
	ClassDB::register_class<BitMap>();
	ClassDB::register_class<Shader>();
	ClassDB::register_virtual_class<Material>();
	// ShaderMaterial is entered after the visual shader classes, by their area.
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

	resource_loader_stream_texture.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
	resource_loader_texture_layered.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_texture_layered);
	_register_materials();
	ClassDB::register_class<TextFile>();

	ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
	ClassDB::add_compatibility_class("Mesh", "ArrayMesh");
}

void unregister_scene_resources_types() {
	unregister_font_types();
	ResourceLoader::remove_resource_format_loader(resource_loader_texture_layered);
	resource_loader_texture_layered.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
	resource_loader_stream_texture.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_shader);
	resource_loader_shader.unref();
	SpatialMaterial::finish_shaders();
	ParticlesMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();
}
