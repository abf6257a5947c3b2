/*
 * Supplies the registration table for the scene's resource classes, together with the steps that
 * add file formats, set up the materials' shaders and declare old class names. The matching
 * teardown removes the formats and finishes the shaders. Both sides share the four static
 * references below, which are filled by the format steps and emptied by the teardown. Registering
 * a class here takes its header above and one entry in the table.
 */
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

// Null until the format steps of the table run. They are kept for the whole session because the
// teardown must pass the same objects to the remove calls.
static Ref<ResourceFormatSaverShader> resource_saver_shader;
static Ref<ResourceFormatLoaderShader> resource_loader_shader;
static Ref<ResourceFormatLoaderStreamTexture> resource_loader_stream_texture;
static Ref<ResourceFormatLoaderTextureLayered> resource_loader_texture_layered;

// Class entries and steps share one list, so a step can stand right after the class it belongs to,
// as the three shader steps do. Base classes entered as virtual, such as Shape and Sky, stand
// before the shapes and skies that derive from them; keep that order when adding one.
static const SceneRegistrationEntry resources_entries[] = {
	// The formats: the stream and layered texture loaders last in the loader
	// list, the shader saver and loader at the front of theirs.
	{ "step:texture_loaders", [] {
		 // The object must exist before it is added, as the reference is null until instance() is
		 // called. The lambda captures nothing: it reaches the references because they are static.
		 resource_loader_stream_texture.instance();
		 // Without the second argument the loader joins at the end of the list, so the layered
		 // loader added next comes after this one.
		 ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
		 resource_loader_texture_layered.instance();
		 ResourceLoader::add_resource_format_loader(resource_loader_texture_layered);
	 } },
	{ "step:shader_formats", [] {
		 resource_saver_shader.instance();
		 // The true argument asks for the front of the list, unlike the texture loaders above.
		 ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
		 resource_loader_shader.instance();
		 ResourceLoader::add_resource_format_loader(resource_loader_shader, true);
	 } },
	// Per-character effects of rich text, written as scripts.
	QV_SCENE_CLASS(RichTextEffect),
	QV_SCENE_CLASS(CharFXTransform),
	QV_SCENE_CLASS(Curve3D),
	QV_SCENE_CLASS(Shader),
	QV_SCENE_CLASS(CanvasItemMaterial),
	// The generated materials' shader caches (the scene tree, an area above,
	// runs their flushes among its idle callbacks).
	{ "step:canvas_item_material_shaders", &CanvasItemMaterial::init_shaders },
	QV_SCENE_CLASS(ParticlesMaterial),
	{ "step:particles_material_shaders", &ParticlesMaterial::init_shaders },
	QV_SCENE_VIRTUAL_CLASS(Material),
	QV_SCENE_CLASS(SpatialMaterial),
	{ "step:spatial_material_shaders", &SpatialMaterial::init_shaders },
	QV_SCENE_VIRTUAL_CLASS(Shape),
	QV_SCENE_CLASS(RayShape),
	QV_SCENE_CLASS(SphereShape),
	QV_SCENE_CLASS(BoxShape),
	QV_SCENE_CLASS(CapsuleShape),
	QV_SCENE_CLASS(CylinderShape),
	QV_SCENE_CLASS(HeightMapShape),
	QV_SCENE_CLASS(PlaneShape),
	QV_SCENE_CLASS(ConvexPolygonShape),
	QV_SCENE_CLASS(ConcavePolygonShape),
	QV_SCENE_CLASS(PhysicsMaterial),
	QV_SCENE_CLASS(World),
	QV_SCENE_CLASS(Environment),
	QV_SCENE_VIRTUAL_CLASS(Texture),
	QV_SCENE_VIRTUAL_CLASS(Sky),
	QV_SCENE_CLASS(PanoramaSky),
	QV_SCENE_CLASS(ProceduralSky),
	QV_SCENE_CLASS(StreamTexture),
	QV_SCENE_CLASS(ImageTexture),
	QV_SCENE_CLASS(AtlasTexture),
	QV_SCENE_CLASS(MeshTexture),
	QV_SCENE_CLASS(LargeTexture),
	QV_SCENE_CLASS(CurveTexture),
	QV_SCENE_CLASS(GradientTexture),
	QV_SCENE_CLASS(ProxyTexture),
	QV_SCENE_CLASS(AnimatedTexture),
	QV_SCENE_CLASS(CameraTexture),
	QV_SCENE_CLASS(ExternalTexture),
	QV_SCENE_CLASS(CubeMap),
	QV_SCENE_VIRTUAL_CLASS(TextureLayered),
	QV_SCENE_CLASS(Texture3D),
	QV_SCENE_CLASS(TextureArray),
	QV_SCENE_CLASS(Animation),
	QV_SCENE_CLASS(Curve),
	QV_SCENE_CLASS(TextFile),
	// The style boxes controls and canvas items draw; every kind is saved as
	// a "StyleBox".
	QV_SCENE_VIRTUAL_CLASS(StyleBox),
	QV_SCENE_CLASS(StyleBoxEmpty),
	QV_SCENE_CLASS(StyleBoxTexture),
	QV_SCENE_CLASS(StyleBoxFlat),
	QV_SCENE_CLASS(StyleBoxLine),
	QV_SCENE_CLASS(Theme),
	QV_SCENE_CLASS(PolygonPathFinder),
	QV_SCENE_CLASS(BitMap),
	QV_SCENE_CLASS(Gradient),
	// A game's sound effects ship as ".sample" binary resources.
	QV_SCENE_CLASS(AudioStreamSample),
	// An audio server effect, registered with the scene's audio resources:
	// the servers stand below the scene and cannot name its classes.
	QV_SCENE_CLASS(AudioEffectRecord),
	QV_SCENE_VIRTUAL_CLASS(Shape2D),
	QV_SCENE_CLASS(LineShape2D),
	QV_SCENE_CLASS(SegmentShape2D),
	QV_SCENE_CLASS(RayShape2D),
	QV_SCENE_CLASS(CircleShape2D),
	QV_SCENE_CLASS(RectangleShape2D),
	QV_SCENE_CLASS(CapsuleShape2D),
	QV_SCENE_CLASS(ConvexPolygonShape2D),
	QV_SCENE_CLASS(ConcavePolygonShape2D),
	QV_SCENE_CLASS(Curve2D),
	QV_SCENE_CLASS(SpriteFrames),
	{ "step:compatibility_names", [] {
		 // The first name is the old one and the second the class that answers for it, so data
		 // that names ImageSkyBox gets a PanoramaSky. The names are plain strings, so the compiler
		 // does not notice when a class is renamed; these lines have to be changed by hand.
		 ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
		 ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
		 ClassDB::add_compatibility_class("Mesh", "ArrayMesh");
	 } },
};

// The array is static, so its entries outlive this call.
SceneRegistrationTable scene_resources_registration() {
	return make_scene_registration_table(resources_entries);
}

// Undoes the steps of the table; the class entries have no counterpart here. The font types are
// released here too, although no entry of this table registers them.
void unregister_scene_resources_types() {
	unregister_font_types();
	// Removal comes first, while the reference still names the loader; unref then gives up this
	// file's hold. Without the unref the object would be held until static objects are destroyed
	// at program exit. The two texture loaders go in the reverse of the order they were added.
	ResourceLoader::remove_resource_format_loader(resource_loader_texture_layered);
	resource_loader_texture_layered.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
	resource_loader_stream_texture.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_shader);
	resource_loader_shader.unref();
	// The reverse of the order in which the table sets them up: canvas item, particles, spatial. A
	// material class that gains an init_shaders step needs its finish call here.
	SpatialMaterial::finish_shaders();
	ParticlesMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();
}
