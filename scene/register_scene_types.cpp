#include "scene/register_scene_types.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/line_2d.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/multimesh_instance_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/y_sort.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/gui/control.h"
#include "scene/gui/gui_router.h"
#include "scene/gui/label.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/menu_button.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "scene/main/camera.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/collision_object.h"
#include "scene/main/listener.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/visibility_notifier.h"
#include "scene/main/visibility_notifier_2d.h"
#include "scene/main/world.h"
#include "scene/main/world_2d.h"
#include "scene/resources/audio_effect_record.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/cube_map.h"
#include "scene/main/http_request.h"
#include "scene/resources/curve.h"
#include "scene/resources/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/sky.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "scene/resources/gradient.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/shader.h"
#include "scene/resources/shader_file_format.h"
#include "scene/resources/spatial_material.h"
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
#include "scene/scene_string_names.h"

static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;
static Ref<ResourceFormatSaverShader> resource_saver_shader;
static Ref<ResourceFormatLoaderShader> resource_loader_shader;
static Ref<ResourceFormatLoaderStreamTexture> resource_loader_stream_texture;
static Ref<ResourceFormatLoaderTextureLayered> resource_loader_texture_layered;

static void _register_theme_settings();

void register_scene_types() {
	SceneStringNames::create();

	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_saver_shader.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
	resource_loader_shader.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);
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
	ClassDB::register_class<World>();
	ClassDB::register_class<World2D>();
	ClassDB::register_class<Camera>();
	ClassDB::register_class<Listener>();
	ClassDB::register_virtual_class<CollisionObject>();
	ClassDB::register_class<VisibilityNotifier>();
	ClassDB::register_class<VisibilityNotifier2D>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<HTTPRequest>();
	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<Node2D>();
	ClassDB::register_class<CollisionObject2D>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Label>();
	ClassDB::register_class<Container>();
	ClassDB::register_class<PanelContainer>();
	Viewport::gui_factory = &GuiRouter::create;
	ClassDB::register_class<MenuButton>();
	ClassDB::register_class<PopupMenu>();
	ClassDB::register_class<Sprite>();
	ClassDB::register_class<YSort>();
	ClassDB::register_class<Position2D>();
	ClassDB::register_class<Polygon2D>();
	ClassDB::register_class<Skeleton2D>();
	ClassDB::register_class<Bone2D>();
	ClassDB::register_class<Line2D>();
	ClassDB::register_class<SpriteFrames>();
	ClassDB::register_class<AnimatedSprite>();
	ClassDB::register_class<BackBufferCopy>();
	ClassDB::register_class<CanvasModulate>();
	ClassDB::register_class<MeshInstance2D>();
	ClassDB::register_class<MultiMeshInstance2D>();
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

	// Stand-ins of the curve and mesh resources the textures take.
	ClassDB::register_class<Curve>();
	ClassDB::register_class<Gradient>();
	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_class<MultiMesh>();
	// Stand-ins of the font and style box the canvas item's text and box
	// commands take.
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<Theme>();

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
	ClassDB::add_resource_base_extension("cubemap", "CubeMap");
	ClassDB::register_virtual_class<TextureLayered>();
	ClassDB::register_class<Texture3D>();
	ClassDB::register_class<TextureArray>();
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

	resource_loader_stream_texture.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
	resource_loader_texture_layered.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_texture_layered);
	static bool material_callbacks_added = false; // the tree's callback table outlives a re-registration
	ClassDB::register_class<SpatialMaterial>();
	if (!material_callbacks_added) {
		SceneTree::add_idle_callback(SpatialMaterial::flush_changes);
	}
	SpatialMaterial::init_shaders();
	ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
	ClassDB::register_class<ParticlesMaterial>();
	if (!material_callbacks_added) {
		SceneTree::add_idle_callback(ParticlesMaterial::flush_changes);
	}
	ParticlesMaterial::init_shaders();
	ClassDB::register_class<CanvasItemMaterial>();
	if (!material_callbacks_added) {
		SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
	}
	material_callbacks_added = true;
	CanvasItemMaterial::init_shaders();
	ClassDB::register_class<PackedScene>();
	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<TextFile>();

	ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
	ClassDB::add_compatibility_class("Mesh", "ArrayMesh");

	// The names of the render and physics layers, interleaved by layer.
	if (ProjectSettings::get_singleton()) {
		static const char *const layer_kinds[] = { "2d_render", "2d_physics", "3d_render", "3d_physics" };
		for (int i = 1; i <= 20; i++) {
			for (const char *kind : layer_kinds) {
				GLOBAL_DEF(String("layer_names/") + kind + "/layer_" + itos(i), String());
			}
		}
	}
	_register_theme_settings();
}

// The theme settings, the built-in default theme, and the project's custom
// font and theme when they name one that loads.
static void _register_theme_settings() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		make_default_theme(false, Ref<Font>());
		return;
	}
	GLOBAL_DEF("gui/common/swap_ok_cancel", OS::get_singleton() ? OS::get_singleton()->get_swap_ok_cancel() : false);
	const uint32_t usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED;
	const bool hidpi = GLOBAL_DEF("gui/theme/use_hidpi", false);
	ps->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", usage));
	const String theme_path = GLOBAL_DEF("gui/theme/custom", String());
	ps->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", usage));
	const String font_path = GLOBAL_DEF("gui/theme/custom_font", String());
	ps->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", usage));
	Ref<Font> font;
	if (font_path != String()) {
		font = ResourceLoader::load(font_path);
		if (font.is_null()) {
			ERR_PRINT("Error loading custom font '" + font_path + "'");
		}
	}
	make_default_theme(hidpi, font);
	if (theme_path != String()) {
		Ref<Theme> theme = ResourceLoader::load(theme_path);
		if (theme.is_valid()) {
			Theme::set_project_default(theme);
			if (font.is_valid()) {
				Theme::set_default_font(font);
			}
		} else {
			ERR_PRINT("Error loading custom theme '" + theme_path + "'");
		}
	}
}

void unregister_scene_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_texture_layered);
	resource_loader_texture_layered.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
	resource_loader_stream_texture.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	resource_loader_text.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_shader);
	resource_loader_shader.unref();
	SpatialMaterial::finish_shaders();
	ParticlesMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();
	clear_default_theme();
	SceneStringNames::free();
}
