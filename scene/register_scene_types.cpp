#include "scene/register_scene_types.h"

#include "core/base/error_macros.h"
#include "scene/2d/register_2d_types.h"
#include "scene/3d/register_3d_types.h"
#include "scene/animation/register_animation_types.h"
#include "scene/audio/register_audio_types.h"
#include "scene/gui/register_gui_types.h"
#include "scene/main/register_main_types.h"
#include "scene/navigation_2d/register_navigation_2d_types.h"
#include "scene/navigation_3d/register_navigation_3d_types.h"
#include "scene/particles/register_particles_types.h"
#include "scene/physics_3d/register_physics_3d_types.h"
#include "scene/resources/font_types.h"
#include "scene/resources/mesh_types.h"
#include "scene/resources/register_packed_types.h"
#include "scene/resources/register_resources_types.h"
#include "scene/tiles/register_tiles_types.h"
#include "scene/visual_shader/register_visual_shader_types.h"

#include <cstring>

// Every scene class in the order the engine registers them, in seven runs,
// with the areas' own steps at fixed points between them. Each name is run
// from the table of the area that has it. The order is visible: the class
// list gives names in the order they were first entered, and the settings
// the classes declare as they are registered come in this order among the
// settings (the controls' before the dialogs' OK/Cancel setting).
static const char *const registration_order[] = {
	// The shared scene names and the child name counter, then the formats:
	// appended to the loader list, then put at the front of the saver and
	// loader lists, the bitmap font loader first of all.
	"step:string_names", "step:dynamic_font_loader", "step:texture_loaders", "step:text_formats",
	"step:shader_formats", "step:bitmap_font_loader",
	// Run 1: the scene tree, the controls, the 3D nodes and the animation
	// classes. Object comes first, but the core registered it before any
	// scene area.
	"Node", "InstancePlaceholder", "Viewport", "ViewportTexture", "HTTPRequest", "Timer",
	"CanvasLayer", "CanvasModulate", "ResourcePreloader", "ButtonGroup", "BaseButton", "ShortCut",
	"Control", "Button", "Label", "ScrollBar", "HScrollBar", "VScrollBar", "ProgressBar", "Slider",
	"HSlider", "VSlider", "Popup", "PopupPanel", "MenuButton", "CheckBox", "CheckButton",
	"ToolButton", "LinkButton", "Panel", "Range", "TextureRect", "ColorRect", "NinePatchRect",
	"ReferenceRect", "TabContainer", "Tabs", "Separator", "HSeparator", "VSeparator", "TextureButton",
	"Container", "BoxContainer", "HBoxContainer", "VBoxContainer", "GridContainer", "CenterContainer",
	"ScrollContainer", "PanelContainer", "TextureProgress", "ItemList", "LineEdit", "VideoPlayer",
	"FileDialog", "PopupMenu", "Tree", "TextEdit", "TreeItem", "OptionButton", "SpinBox",
	"ColorPicker", "ColorPickerButton", "RichTextLabel", "RichTextEffect", "CharFXTransform",
	"PopupDialog", "WindowDialog", "AcceptDialog", "ConfirmationDialog", "MarginContainer",
	"ViewportContainer", "SplitContainer", "HSplitContainer", "VSplitContainer", "GraphNode",
	"GraphEdit", "Skin", "SkinReference", "Spatial", "SpatialGizmo", "Skeleton", "AnimationPlayer",
	"Tween", "AnimationTreePlayer", "AnimationTree", "AnimationNode", "AnimationRootNode",
	"AnimationNodeBlendTree", "AnimationNodeBlendSpace1D", "AnimationNodeBlendSpace2D",
	"AnimationNodeStateMachine", "AnimationNodeStateMachinePlayback",
	"AnimationNodeStateMachineTransition", "AnimationNodeOutput", "AnimationNodeOneShot",
	"AnimationNodeAnimation", "AnimationNodeAdd2", "AnimationNodeAdd3", "AnimationNodeBlend2",
	"AnimationNodeBlend3", "AnimationNodeTimeScale", "AnimationNodeTimeSeek",
	"AnimationNodeTransition", "VisualInstance", "GeometryInstance", "Camera", "ClippedCamera",
	"Listener", "ARVRCamera", "ARVRController", "ARVRAnchor", "ARVROrigin", "InterpolatedCamera",
	"MeshInstance", "ImmediateGeometry", "SpriteBase3D", "Sprite3D", "AnimatedSprite3D", "Light",
	"DirectionalLight", "OmniLight", "SpotLight", "ReflectionProbe", "GIProbe", "GIProbeData",
	"BakedLightmap", "BakedLightmapData", "Particles", "CPUParticles", "Position3D",
	"NavigationMeshInstance", "NavigationMesh", "Navigation", "RootMotionView",
	"step:root_motion_view_disabled",
	// Run 2: the 3D physics nodes and the 3D utility nodes.
	"CollisionObject", "PhysicsBody", "StaticBody", "RigidBody", "KinematicCollision",
	"KinematicBody", "SpringArm", "PhysicalBone", "SoftBody", "SkeletonIK", "BoneAttachment",
	"VehicleBody", "VehicleWheel", "Area", "ProximityGroup", "CollisionShape", "CollisionPolygon",
	"RayCast", "MultiMeshInstance", "Curve3D", "Path", "PathFollow", "VisibilityNotifier",
	"VisibilityEnabler", "WorldEnvironment", "RemoteTransform", "Joint", "PinJoint", "HingeJoint",
	"SliderJoint", "ConeTwistJoint", "Generic6DOFJoint", "step:swap_ok_cancel",
	// Run 3: shaders, visual shaders and the canvas item.
	"Shader", "VisualShader", "VisualShaderNode", "VisualShaderNodeCustom", "VisualShaderNodeInput",
	"VisualShaderNodeOutput", "VisualShaderNodeGroupBase", "VisualShaderNodeScalarConstant",
	"VisualShaderNodeBooleanConstant", "VisualShaderNodeColorConstant",
	"VisualShaderNodeVec3Constant", "VisualShaderNodeTransformConstant", "VisualShaderNodeScalarOp",
	"VisualShaderNodeVectorOp", "VisualShaderNodeColorOp", "VisualShaderNodeTransformMult",
	"VisualShaderNodeTransformVecMult", "VisualShaderNodeScalarFunc", "VisualShaderNodeVectorFunc",
	"VisualShaderNodeColorFunc", "VisualShaderNodeTransformFunc", "VisualShaderNodeDotProduct",
	"VisualShaderNodeVectorLen", "VisualShaderNodeDeterminant",
	"VisualShaderNodeScalarDerivativeFunc", "VisualShaderNodeVectorDerivativeFunc",
	"VisualShaderNodeScalarClamp", "VisualShaderNodeVectorClamp", "VisualShaderNodeFaceForward",
	"VisualShaderNodeOuterProduct", "VisualShaderNodeVectorScalarStep",
	"VisualShaderNodeScalarSmoothStep", "VisualShaderNodeVectorSmoothStep",
	"VisualShaderNodeVectorScalarSmoothStep", "VisualShaderNodeVectorDistance",
	"VisualShaderNodeVectorRefract", "VisualShaderNodeScalarInterp", "VisualShaderNodeVectorInterp",
	"VisualShaderNodeVectorScalarMix", "VisualShaderNodeVectorCompose",
	"VisualShaderNodeTransformCompose", "VisualShaderNodeVectorDecompose",
	"VisualShaderNodeTransformDecompose", "VisualShaderNodeTexture", "VisualShaderNodeCubeMap",
	"VisualShaderNodeUniform", "VisualShaderNodeUniformRef", "VisualShaderNodeScalarUniform",
	"VisualShaderNodeBooleanUniform", "VisualShaderNodeColorUniform", "VisualShaderNodeVec3Uniform",
	"VisualShaderNodeTransformUniform", "VisualShaderNodeTextureUniform",
	"VisualShaderNodeTextureUniformTriplanar", "VisualShaderNodeCubeMapUniform", "VisualShaderNodeIf",
	"VisualShaderNodeSwitch", "VisualShaderNodeScalarSwitch", "VisualShaderNodeFresnel",
	"VisualShaderNodeExpression", "VisualShaderNodeGlobalExpression", "VisualShaderNodeIs",
	"VisualShaderNodeCompare", "ShaderMaterial", "CanvasItem", "CanvasItemMaterial",
	"step:canvas_item_material_flush", "step:canvas_item_material_shaders",
	// Run 4: the 2D nodes.
	"Node2D", "CPUParticles2D", "Particles2D", "Sprite", "SpriteFrames", "AnimatedSprite",
	"Position2D", "Line2D", "MeshInstance2D", "MultiMeshInstance2D", "CollisionObject2D",
	"PhysicsBody2D", "StaticBody2D", "RigidBody2D", "KinematicBody2D", "KinematicCollision2D",
	"Area2D", "CollisionShape2D", "CollisionPolygon2D", "RayCast2D", "VisibilityNotifier2D",
	"VisibilityEnabler2D", "Polygon2D", "Skeleton2D", "Bone2D", "Light2D", "LightOccluder2D",
	"OccluderPolygon2D", "YSort", "BackBufferCopy", "Camera2D", "Joint2D", "PinJoint2D",
	"GrooveJoint2D", "DampedSpringJoint2D", "TileSet", "TileMap", "ParallaxBackground",
	"ParallaxLayer", "TouchScreenButton", "RemoteTransform2D", "ParticlesMaterial",
	"step:particles_material_flush", "step:particles_material_shaders",
	// Run 5: meshes and the spatial material.
	"Mesh", "ArrayMesh", "MultiMesh", "SurfaceTool", "MeshDataTool", "PrimitiveMesh", "CapsuleMesh",
	"CubeMesh", "CylinderMesh", "PlaneMesh", "PrismMesh", "QuadMesh", "SphereMesh", "PointMesh",
	"Material", "SpatialMaterial", "step:spatial_material_flush", "step:spatial_material_shaders",
	// Run 6: 3D resources, textures, fonts and curves.
	"MeshLibrary", "Shape", "RayShape", "SphereShape", "BoxShape", "CapsuleShape", "CylinderShape",
	"HeightMapShape", "PlaneShape", "ConvexPolygonShape", "ConcavePolygonShape",
	"SpatialVelocityTracker", "PhysicsMaterial", "World", "Environment", "World2D", "Texture", "Sky",
	"PanoramaSky", "ProceduralSky", "StreamTexture", "ImageTexture", "AtlasTexture", "MeshTexture",
	"LargeTexture", "CurveTexture", "GradientTexture", "ProxyTexture", "AnimatedTexture",
	"CameraTexture", "ExternalTexture", "CubeMap", "TextureLayered", "Texture3D", "TextureArray",
	"Animation", "Font", "BitmapFont", "Curve", "TextFile", "DynamicFontData", "DynamicFont",
	"step:dynamic_fonts",
	// Run 7: style boxes, themes, audio, 2D shapes, paths and navigation,
	// and the packed scenes. The audio recording effect, a server class,
	// is registered here, after the sample stream: its recordings are
	// sample streams, a scene resource the servers' area cannot see, so
	// the class lives with it.
	"StyleBox", "StyleBoxEmpty", "StyleBoxTexture", "StyleBoxFlat", "StyleBoxLine", "Theme",
	"PolygonPathFinder", "BitMap", "Gradient", "AudioStreamPlayer", "AudioStreamPlayer2D",
	"AudioStreamPlayer3D", "VideoStream", "AudioStreamSample", "AudioEffectRecord", "Shape2D",
	"LineShape2D", "SegmentShape2D", "RayShape2D", "CircleShape2D", "RectangleShape2D",
	"CapsuleShape2D", "ConvexPolygonShape2D", "ConcavePolygonShape2D", "Curve2D", "Path2D",
	"PathFollow2D", "Navigation2D", "NavigationPolygon", "NavigationPolygonInstance", "SceneState",
	"PackedScene", "SceneTree", "SceneTreeTimer",
	// The old class names, the layer names and the themes.
	"step:compatibility_names", "step:layer_names", "step:theme",
};

static void _get_area_tables(Vector<SceneRegistrationTable> *r_tables) {
	r_tables->push_back(scene_main_registration());
	r_tables->push_back(scene_packed_registration());
	r_tables->push_back(scene_resources_registration());
	r_tables->push_back(scene_mesh_registration());
	r_tables->push_back(scene_font_registration());
	r_tables->push_back(scene_visual_shader_registration());
	r_tables->push_back(scene_2d_registration());
	r_tables->push_back(scene_3d_registration());
	r_tables->push_back(scene_physics_3d_registration());
	r_tables->push_back(scene_audio_registration());
	r_tables->push_back(scene_animation_registration());
	r_tables->push_back(scene_particles_registration());
	r_tables->push_back(scene_navigation_2d_registration());
	r_tables->push_back(scene_navigation_3d_registration());
	r_tables->push_back(scene_tiles_registration());
	r_tables->push_back(scene_gui_registration());
}

static const SceneRegistrationEntry *_find_entry(const Vector<SceneRegistrationTable> &p_tables, const char *p_name) {
	for (int t = 0; t < p_tables.size(); t++) {
		for (int i = 0; i < p_tables[t].count; i++) {
			if (strcmp(p_tables[t].entries[i].name, p_name) == 0) {
				return &p_tables[t].entries[i];
			}
		}
	}
	return nullptr;
}

Vector<String> scene_registration_order() {
	Vector<String> names;
	for (const char *name : registration_order) {
		names.push_back(String(name));
	}
	return names;
}

Vector<String> scene_registration_mismatches() {
	Vector<SceneRegistrationTable> tables;
	_get_area_tables(&tables);
	Vector<String> mismatches;
	const int order_count = int(sizeof(registration_order) / sizeof(registration_order[0]));
	for (int i = 0; i < order_count; i++) {
		if (!_find_entry(tables, registration_order[i])) {
			mismatches.push_back(String("no area registers \"") + registration_order[i] + "\"");
		}
		for (int j = 0; j < i; j++) {
			if (strcmp(registration_order[i], registration_order[j]) == 0) {
				mismatches.push_back(String("\"") + registration_order[i] + "\" is in the order twice");
				break;
			}
		}
	}
	for (int t = 0; t < tables.size(); t++) {
		for (int i = 0; i < tables[t].count; i++) {
			const char *name = tables[t].entries[i].name;
			bool ordered = false;
			for (const char *o : registration_order) {
				ordered = ordered || strcmp(o, name) == 0;
			}
			if (!ordered) {
				mismatches.push_back(String("\"") + name + "\" is not in the registration order");
			}
			if (_find_entry(tables, name) != &tables[t].entries[i]) {
				mismatches.push_back(String("\"") + name + "\" is in two areas' tables");
			}
		}
	}
	return mismatches;
}

void register_scene_types() {
	Vector<SceneRegistrationTable> tables;
	_get_area_tables(&tables);
	// The order and the areas' tables are the code's own: a test holds them
	// in agreement (scene_registration_mismatches), so no start-up pays to
	// compare them.
	for (const char *name : registration_order) {
		if (const SceneRegistrationEntry *entry = _find_entry(tables, name)) {
			entry->run();
		}
	}
}

void unregister_scene_types() {
	unregister_scene_gui_types();
	unregister_scene_resources_types();
	unregister_scene_packed_types();
	unregister_scene_main_types();
}
