// The scene registration's late steps: compatibility class names, the layer
// name settings and the theme settings with their custom font and theme.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/gui/dialogs.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/register_scene_types.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/theme.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

using SceneRegistrationWithServer = SceneFixture;

// Every scene area registers its classes: each is known with its parent,
// and the creatable ones are made by name as themselves (abstract ones are
// not made). The shapes take their server objects at construction, as in
// a running game.
TEST_F(SceneRegistrationWithServer, EveryAreaRegistersItsClasses) {
	// Both physics servers have to exist before the table is walked, because the shapes and bodies
	// made by name ask them for server objects in their constructors.
	Physics2DServerSW *physics_2d = memnew(Physics2DServerSW);
	physics_2d->init();
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	// One expected class: the name it is registered under, its direct parent, and whether it can
	// be made by name.
	struct Case {
		const char *name;
		const char *parent;
		bool creatable;
	};
	// A row marked creatable is really constructed and destroyed below, so whatever errors its
	// constructor reports count towards the total checked after the loop. A class that needs
	// another server to be constructed would need that server set up above.
	const Case cases[] = {
		// scene/main
		{ "Node", "Object", true },
		{ "InstancePlaceholder", "Node", false },
		{ "ResourcePreloader", "Node", true },
		{ "SceneTree", "MainLoop", true },
		{ "SceneTreeTimer", "Reference", false },
		{ "Viewport", "Node", true },
		{ "ViewportTexture", "Texture", true },
		{ "CanvasLayer", "Node", true },
		{ "World2D", "Resource", true },
		{ "Timer", "Node", true },
		{ "HTTPRequest", "Node", true },
		// packed scenes
		{ "PackedScene", "Resource", true },
		{ "SceneState", "Reference", false },
		// scene/resources
		{ "World", "Resource", true },
		{ "AudioStreamSample", "AudioStream", true },
		{ "AudioEffectRecord", "AudioEffect", true },
		{ "Shape2D", "Resource", false },
		{ "LineShape2D", "Shape2D", true },
		{ "SegmentShape2D", "Shape2D", true },
		{ "RayShape2D", "Shape2D", true },
		{ "CircleShape2D", "Shape2D", true },
		{ "RectangleShape2D", "Shape2D", true },
		{ "CapsuleShape2D", "Shape2D", true },
		{ "ConvexPolygonShape2D", "Shape2D", true },
		{ "ConcavePolygonShape2D", "Shape2D", true },
		{ "PhysicsMaterial", "Resource", true },
		{ "Curve", "Resource", true },
		{ "Gradient", "Resource", true },
		{ "Mesh", "Resource", false },
		{ "ArrayMesh", "Mesh", true },
		{ "MultiMesh", "Resource", true },
		{ "Font", "Resource", false },
		{ "BitmapFont", "Font", true },
		{ "StyleBox", "Resource", false },
		{ "StyleBoxEmpty", "StyleBox", true },
		{ "StyleBoxTexture", "StyleBox", true },
		{ "StyleBoxFlat", "StyleBox", true },
		{ "StyleBoxLine", "StyleBox", true },
		{ "Theme", "Resource", true },
		{ "Texture", "Resource", false },
		{ "StreamTexture", "Texture", true },
		{ "ImageTexture", "Texture", true },
		{ "AtlasTexture", "Texture", true },
		{ "MeshTexture", "Texture", true },
		{ "LargeTexture", "Texture", true },
		{ "CurveTexture", "Texture", true },
		{ "GradientTexture", "Texture", true },
		{ "ProxyTexture", "Texture", true },
		{ "AnimatedTexture", "Texture", true },
		{ "CameraTexture", "Texture", true },
		{ "ExternalTexture", "Texture", true },
		{ "CubeMap", "Resource", true },
		{ "Sky", "Resource", false },
		{ "PanoramaSky", "Sky", true },
		{ "TextureLayered", "Resource", false },
		{ "Texture3D", "TextureLayered", true },
		{ "TextureArray", "TextureLayered", true },
		{ "BitMap", "Resource", true },
		{ "Shader", "Resource", true },
		{ "Material", "Resource", false },
		{ "ShaderMaterial", "Material", true },
		{ "PolygonPathFinder", "Resource", true },
		{ "Shape", "Resource", false },
		{ "PlaneShape", "Shape", true },
		{ "RayShape", "Shape", true },
		{ "SphereShape", "Shape", true },
		{ "BoxShape", "Shape", true },
		{ "CapsuleShape", "Shape", true },
		{ "CylinderShape", "Shape", true },
		{ "ConvexPolygonShape", "Shape", true },
		{ "ConcavePolygonShape", "Shape", true },
		{ "HeightMapShape", "Shape", true },
		{ "SpatialMaterial", "Material", true },
		{ "SpriteFrames", "Resource", true },
		{ "ParticlesMaterial", "Material", true },
		{ "CanvasItemMaterial", "Material", true },
		{ "TextFile", "Resource", true },
		// scene/2d
		{ "CanvasItem", "Node", false },
		{ "Node2D", "CanvasItem", true },
		{ "CollisionObject2D", "Node2D", false },
		{ "PhysicsBody2D", "CollisionObject2D", false },
		{ "StaticBody2D", "PhysicsBody2D", true },
		{ "RigidBody2D", "PhysicsBody2D", true },
		{ "KinematicBody2D", "PhysicsBody2D", true },
		{ "KinematicCollision2D", "Reference", true },
		{ "Area2D", "CollisionObject2D", true },
		{ "CollisionShape2D", "Node2D", true },
		{ "CollisionPolygon2D", "Node2D", true },
		{ "RayCast2D", "Node2D", true },
		{ "Joint2D", "Node2D", false },
		{ "PinJoint2D", "Joint2D", true },
		{ "GrooveJoint2D", "Joint2D", true },
		{ "DampedSpringJoint2D", "Joint2D", true },
		{ "VisibilityNotifier2D", "Node2D", true },
		{ "Sprite", "Node2D", true },
		{ "YSort", "Node2D", true },
		{ "Position2D", "Node2D", true },
		{ "Polygon2D", "Node2D", true },
		{ "Skeleton2D", "Node2D", true },
		{ "Bone2D", "Node2D", true },
		{ "Line2D", "Node2D", true },
		{ "AnimatedSprite", "Node2D", true },
		{ "BackBufferCopy", "Node2D", true },
		{ "CanvasModulate", "Node2D", true },
		{ "MeshInstance2D", "Node2D", true },
		{ "MultiMeshInstance2D", "Node2D", true },
		{ "TouchScreenButton", "Node2D", true },
		// scene/3d
		{ "Camera", "Spatial", true },
		{ "ClippedCamera", "Camera", true },
		{ "InterpolatedCamera", "Camera", true },
		{ "Listener", "Spatial", true },
		{ "Path", "Spatial", true },
		{ "CollisionObject", "Spatial", false },
		{ "Spatial", "Node", true },
		{ "SpatialGizmo", "Reference", false },
		{ "Position3D", "Spatial", true },
		{ "SpatialVelocityTracker", "Reference", true },
		{ "RemoteTransform", "Spatial", true },
		{ "VisualInstance", "Spatial", false },
		{ "GeometryInstance", "VisualInstance", false },
		{ "ImmediateGeometry", "GeometryInstance", true },
		{ "Light", "VisualInstance", false },
		{ "DirectionalLight", "Light", true },
		{ "OmniLight", "Light", true },
		{ "SpotLight", "Light", true },
		{ "VisibilityNotifier", "Spatial", true },
		{ "VisibilityEnabler", "VisibilityNotifier", true },
		{ "ProximityGroup", "Spatial", true },
		{ "Skeleton", "Spatial", true },
		{ "SkinReference", "Reference", false },
		{ "BoneAttachment", "Spatial", true },
		{ "MeshInstance", "GeometryInstance", true },
		{ "MultiMeshInstance", "GeometryInstance", true },
		{ "CPUParticles", "GeometryInstance", true },
		{ "Particles", "GeometryInstance", true },
		{ "SpriteBase3D", "GeometryInstance", false },
		{ "Sprite3D", "SpriteBase3D", true },
		{ "AnimatedSprite3D", "SpriteBase3D", true },
		{ "WorldEnvironment", "Node", true },
		// scene/physics_3d
		{ "PhysicsBody", "CollisionObject", false },
		{ "StaticBody", "PhysicsBody", true },
		// scene/audio
		{ "AudioStreamPlayer", "Node", true },
		{ "AudioStreamPlayer2D", "Node2D", true },
		// scene/gui
		{ "Control", "CanvasItem", true },
		{ "Label", "Control", true },
		{ "Container", "Control", true },
		{ "PanelContainer", "Container", true },
		{ "BaseButton", "Control", false },
		{ "Button", "BaseButton", true },
		{ "ToolButton", "Button", true },
		{ "CheckBox", "Button", true },
		{ "CheckButton", "Button", true },
		{ "TextureButton", "BaseButton", true },
		{ "LinkButton", "BaseButton", true },
		{ "MenuButton", "Button", true },
		{ "OptionButton", "Button", true },
		{ "ButtonGroup", "Resource", true },
		{ "ShortCut", "Resource", true },
		{ "Popup", "Control", true },
		{ "PopupPanel", "Popup", true },
		{ "PopupDialog", "Popup", true },
		{ "PopupMenu", "Popup", true },
		{ "WindowDialog", "Popup", true },
		{ "AcceptDialog", "WindowDialog", true },
		{ "ConfirmationDialog", "AcceptDialog", true },
	};
	for (const Case &c : cases) {
		// An unknown name ends the test here, since the parent and creation checks that follow
		// mean nothing without the class.
		ASSERT_TRUE(ClassDB::class_exists(c.name)) << c.name;
		EXPECT_EQ(ClassDB::get_parent_class(c.name), StringName(c.parent)) << c.name;
		// Checked in both directions: an abstract class that became creatable fails just as a
		// creatable one that became abstract does. For "Shape2D" the row says false, and the loop
		// then moves on without trying to make one.
		EXPECT_EQ(ClassDB::can_instance(c.name), c.creatable) << c.name;
		if (!c.creatable) {
			continue;
		}
		Object *o = ClassDB::instance(c.name);
		ASSERT_TRUE(o) << c.name;
		// Guards against an entry that is registered under one name but constructs another class,
		// or a class that reports its parent's name.
		EXPECT_EQ(o->get_class(), c.name);
		if (Reference *r = Object::cast_to<Reference>(o)) {
			// A reference-counted object must not be deleted by hand. The handle takes the first
			// reference and, as the only holder, frees the object at the end of this block.
			Ref<Reference> release(r);
		} else {
			memdelete(o);
		}
	}
	// The built-in 3D server has no cylinders: the CylinderShape's refused
	// server shape, its data and its empty handle freed are the only reports.
	for (const CapturedError &e : errors.errors) {
		// The function names are enough to recognise the expected reports; the text is printed
		// only to identify an unexpected one.
		EXPECT_TRUE(e.function == "shape_create" || e.function == "shape_set_data" || e.function == "free") << e.function << ": " << e.error;
	}
	// The loop above would also pass with no reports or with repeated ones, so the count is
	// checked too: one from each of the three calls.
	EXPECT_EQ(errors.errors.size(), 3u);
	// Each object made in the loop is gone by the end of its own turn, so the servers are deleted
	// only after the shapes and bodies have given back what they took from them.
	memdelete(physics);
	physics_2d->finish();
	memdelete(physics_2d);
}

TEST_F(SceneRegistrationWithServer, CompatibilityNamesAndLayerSettings) {
	// The old name is only an alias for creation: the object made through it reports the present
	// class name, not the one asked for.
	Object *material = ClassDB::instance("FixedSpatialMaterial");
	ASSERT_TRUE(material);
	EXPECT_EQ(material->get_class(), "SpatialMaterial");
	memdelete(material);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	for (const char *kind : { "2d_render", "2d_physics", "3d_render", "3d_physics" }) {
		// The names count from 1 to 20, so the first and last are looked for and 0 must be absent.
		// For "2d_render" the keys are "layer_names/2d_render/layer_1" and so on.
		EXPECT_TRUE(ps->has_setting(String("layer_names/") + kind + "/layer_1"));
		EXPECT_TRUE(ps->has_setting(String("layer_names/") + kind + "/layer_20"));
		EXPECT_FALSE(ps->has_setting(String("layer_names/") + kind + "/layer_0"));
	}
	// These are the declared defaults. The settings object outlives single tests, so a test that
	// changes either value has to leave it false again for this one to hold in any run order.
	EXPECT_EQ(bool(ps->get("gui/common/swap_ok_cancel")), false);
	EXPECT_EQ(bool(ps->get("gui/theme/use_hidpi")), false);
}

// The settings' list (what a script gets from the settings' property list)
// keeps the order registration declares them in: those the controls
// declare as they are registered (the scroll dead zone, the item list's
// type-to-search interval, the text editor's two), then the dialogs'
// OK/Cancel setting, then the layer names and the theme settings.
TEST_F(SceneRegistrationWithServer, SettingsAreListedInTheOrderRegistrationDeclaresThem) {
	// Landmarks rather than the full list: the first layer name of the first kind and the last of
	// the last kind stand for the whole block of layer names between the dialog and theme
	// settings.
	const std::vector<std::string> expected = {
		"node/name_num_separator",
		"gui/common/default_scroll_deadzone",
		"gui/timers/incremental_search_max_interval_msec",
		"gui/timers/text_edit_idle_detect_sec",
		"gui/common/text_edit_undo_stack_max_size",
		"gui/common/swap_ok_cancel",
		"layer_names/2d_render/layer_1",
		"layer_names/3d_physics/layer_20",
		"gui/theme/use_hidpi",
	};
	List<PropertyInfo> settings;
	ProjectSettings::get_singleton()->get_property_list(&settings);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *E = settings.front(); E; E = E->next()) {
		const std::string name = E->get().name.utf8().get_data();
		// Settings that are not landmarks are dropped, so declaring a new one between two of these
		// does not disturb the test. Order, absence and repetition of the landmarks all still
		// show, as the names are kept in the order they are met.
		if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
			listed.push_back(name);
		}
	}
	// Comparing whole vectors checks presence and order at once: a missing landmark makes the list
	// shorter, a moved one puts two entries out of place.
	EXPECT_EQ(listed, expected);
}

// The classes are registered in seven runs, each followed by the steps made
// at its point (the root-motion view disabled, the dialogs' OK/Cancel
// setting, each generated material's idle flush and shader cache, the list
// of live dynamic fonts); the formats come first, and the old class names,
// the layer names and the themes last. Every name is walked once and some
// area has it, and each class entry registers its class, creatable or
// (marked "~") abstract.
TEST_F(SceneRegistrationWithServer, ClassesAreRegisteredRunByRunWithTheStepsBetween) {
	// A stretch of class entries followed by the steps made straight after it. Both lists are in
	// walking order, and the steps may be empty, as in the last run.
	struct Run {
		std::vector<const char *> classes;
		std::vector<const char *> steps;
	};
	// The position of a name matters as much as its presence, because the runs are flattened into
	// one sequence and compared entry by entry. A class added to the registration has to be put
	// here at the same place, with "~" if it cannot be made by name, and the total below raised.
	const Run runs[] = {
		{ {
			"Node", "~InstancePlaceholder", "Viewport", "ViewportTexture", "HTTPRequest", "Timer",
			"CanvasLayer", "CanvasModulate", "ResourcePreloader", "ButtonGroup", "~BaseButton", "ShortCut",
			"Control", "Button", "Label", "~ScrollBar", "HScrollBar", "VScrollBar", "ProgressBar",
			"~Slider", "HSlider", "VSlider", "Popup", "PopupPanel", "MenuButton", "CheckBox", "CheckButton",
			"ToolButton", "LinkButton", "Panel", "~Range", "TextureRect", "ColorRect", "NinePatchRect",
			"ReferenceRect", "TabContainer", "Tabs", "~Separator", "HSeparator", "VSeparator",
			"TextureButton", "Container", "~BoxContainer", "HBoxContainer", "VBoxContainer",
			"GridContainer", "CenterContainer", "ScrollContainer", "PanelContainer", "TextureProgress",
			"ItemList", "LineEdit", "VideoPlayer", "FileDialog", "PopupMenu", "Tree", "TextEdit",
			"~TreeItem", "OptionButton", "SpinBox", "ColorPicker", "ColorPickerButton", "RichTextLabel",
			"RichTextEffect", "CharFXTransform", "PopupDialog", "WindowDialog", "AcceptDialog",
			"ConfirmationDialog", "MarginContainer", "ViewportContainer", "~SplitContainer",
			"HSplitContainer", "VSplitContainer", "GraphNode", "GraphEdit", "Skin", "~SkinReference",
			"Spatial", "~SpatialGizmo", "Skeleton", "AnimationPlayer", "Tween", "AnimationTreePlayer",
			"AnimationTree", "AnimationNode", "AnimationRootNode", "AnimationNodeBlendTree",
			"AnimationNodeBlendSpace1D", "AnimationNodeBlendSpace2D", "AnimationNodeStateMachine",
			"AnimationNodeStateMachinePlayback", "AnimationNodeStateMachineTransition",
			"AnimationNodeOutput", "AnimationNodeOneShot", "AnimationNodeAnimation", "AnimationNodeAdd2",
			"AnimationNodeAdd3", "AnimationNodeBlend2", "AnimationNodeBlend3", "AnimationNodeTimeScale",
			"AnimationNodeTimeSeek", "AnimationNodeTransition", "~VisualInstance", "~GeometryInstance",
			"Camera", "ClippedCamera", "Listener", "ARVRCamera", "ARVRController", "ARVRAnchor",
			"ARVROrigin", "InterpolatedCamera", "MeshInstance", "ImmediateGeometry", "~SpriteBase3D",
			"Sprite3D", "AnimatedSprite3D", "~Light", "DirectionalLight", "OmniLight", "SpotLight",
			"ReflectionProbe", "GIProbe", "GIProbeData", "BakedLightmap", "BakedLightmapData", "Particles",
			"CPUParticles", "Position3D", "NavigationMeshInstance", "NavigationMesh", "Navigation",
			"RootMotionView",
		  },
		  { "step:root_motion_view_disabled" } },
		{ {
			"~CollisionObject", "~PhysicsBody", "StaticBody", "RigidBody", "KinematicCollision",
			"KinematicBody", "SpringArm", "PhysicalBone", "SoftBody", "SkeletonIK", "BoneAttachment",
			"VehicleBody", "VehicleWheel", "Area", "ProximityGroup", "CollisionShape", "CollisionPolygon",
			"RayCast", "MultiMeshInstance", "Curve3D", "Path", "PathFollow", "VisibilityNotifier",
			"VisibilityEnabler", "WorldEnvironment", "RemoteTransform", "~Joint", "PinJoint", "HingeJoint",
			"SliderJoint", "ConeTwistJoint", "Generic6DOFJoint",
		  },
		  { "step:swap_ok_cancel" } },
		{ {
			"Shader", "VisualShader", "~VisualShaderNode", "VisualShaderNodeCustom",
			"VisualShaderNodeInput", "~VisualShaderNodeOutput", "VisualShaderNodeGroupBase",
			"VisualShaderNodeScalarConstant", "VisualShaderNodeBooleanConstant",
			"VisualShaderNodeColorConstant", "VisualShaderNodeVec3Constant",
			"VisualShaderNodeTransformConstant", "VisualShaderNodeScalarOp", "VisualShaderNodeVectorOp",
			"VisualShaderNodeColorOp", "VisualShaderNodeTransformMult", "VisualShaderNodeTransformVecMult",
			"VisualShaderNodeScalarFunc", "VisualShaderNodeVectorFunc", "VisualShaderNodeColorFunc",
			"VisualShaderNodeTransformFunc", "VisualShaderNodeDotProduct", "VisualShaderNodeVectorLen",
			"VisualShaderNodeDeterminant", "VisualShaderNodeScalarDerivativeFunc",
			"VisualShaderNodeVectorDerivativeFunc", "VisualShaderNodeScalarClamp",
			"VisualShaderNodeVectorClamp", "VisualShaderNodeFaceForward", "VisualShaderNodeOuterProduct",
			"VisualShaderNodeVectorScalarStep", "VisualShaderNodeScalarSmoothStep",
			"VisualShaderNodeVectorSmoothStep", "VisualShaderNodeVectorScalarSmoothStep",
			"VisualShaderNodeVectorDistance", "VisualShaderNodeVectorRefract",
			"VisualShaderNodeScalarInterp", "VisualShaderNodeVectorInterp",
			"VisualShaderNodeVectorScalarMix", "VisualShaderNodeVectorCompose",
			"VisualShaderNodeTransformCompose", "VisualShaderNodeVectorDecompose",
			"VisualShaderNodeTransformDecompose", "VisualShaderNodeTexture", "VisualShaderNodeCubeMap",
			"~VisualShaderNodeUniform", "VisualShaderNodeUniformRef", "VisualShaderNodeScalarUniform",
			"VisualShaderNodeBooleanUniform", "VisualShaderNodeColorUniform", "VisualShaderNodeVec3Uniform",
			"VisualShaderNodeTransformUniform", "VisualShaderNodeTextureUniform",
			"VisualShaderNodeTextureUniformTriplanar", "VisualShaderNodeCubeMapUniform",
			"VisualShaderNodeIf", "VisualShaderNodeSwitch", "VisualShaderNodeScalarSwitch",
			"VisualShaderNodeFresnel", "VisualShaderNodeExpression", "VisualShaderNodeGlobalExpression",
			"VisualShaderNodeIs", "VisualShaderNodeCompare", "ShaderMaterial", "~CanvasItem",
			"CanvasItemMaterial",
		  },
		  { "step:canvas_item_material_flush", "step:canvas_item_material_shaders" } },
		{ {
			"Node2D", "CPUParticles2D", "Particles2D", "Sprite", "SpriteFrames", "AnimatedSprite",
			"Position2D", "Line2D", "MeshInstance2D", "MultiMeshInstance2D", "~CollisionObject2D",
			"~PhysicsBody2D", "StaticBody2D", "RigidBody2D", "KinematicBody2D", "KinematicCollision2D",
			"Area2D", "CollisionShape2D", "CollisionPolygon2D", "RayCast2D", "VisibilityNotifier2D",
			"VisibilityEnabler2D", "Polygon2D", "Skeleton2D", "Bone2D", "Light2D", "LightOccluder2D",
			"OccluderPolygon2D", "YSort", "BackBufferCopy", "Camera2D", "~Joint2D", "PinJoint2D",
			"GrooveJoint2D", "DampedSpringJoint2D", "TileSet", "TileMap", "ParallaxBackground",
			"ParallaxLayer", "TouchScreenButton", "RemoteTransform2D", "ParticlesMaterial",
		  },
		  { "step:particles_material_flush", "step:particles_material_shaders" } },
		{ {
			"~Mesh", "ArrayMesh", "MultiMesh", "SurfaceTool", "MeshDataTool", "~PrimitiveMesh",
			"CapsuleMesh", "CubeMesh", "CylinderMesh", "PlaneMesh", "PrismMesh", "QuadMesh", "SphereMesh",
			"PointMesh", "~Material", "SpatialMaterial",
		  },
		  { "step:spatial_material_flush", "step:spatial_material_shaders" } },
		{ {
			"MeshLibrary", "~Shape", "RayShape", "SphereShape", "BoxShape", "CapsuleShape", "CylinderShape",
			"HeightMapShape", "PlaneShape", "ConvexPolygonShape", "ConcavePolygonShape",
			"SpatialVelocityTracker", "PhysicsMaterial", "World", "Environment", "World2D", "~Texture",
			"~Sky", "PanoramaSky", "ProceduralSky", "StreamTexture", "ImageTexture", "AtlasTexture",
			"MeshTexture", "LargeTexture", "CurveTexture", "GradientTexture", "ProxyTexture",
			"AnimatedTexture", "CameraTexture", "ExternalTexture", "CubeMap", "~TextureLayered",
			"Texture3D", "TextureArray", "Animation", "~Font", "BitmapFont", "Curve", "TextFile",
			"DynamicFontData", "DynamicFont",
		  },
		  { "step:dynamic_fonts" } },
		{ {
			"~StyleBox", "StyleBoxEmpty", "StyleBoxTexture", "StyleBoxFlat", "StyleBoxLine", "Theme",
			"PolygonPathFinder", "BitMap", "Gradient", "AudioStreamPlayer", "AudioStreamPlayer2D",
			"AudioStreamPlayer3D", "~VideoStream", "AudioStreamSample", "AudioEffectRecord", "~Shape2D",
			"LineShape2D", "SegmentShape2D", "RayShape2D", "CircleShape2D", "RectangleShape2D",
			"CapsuleShape2D", "ConvexPolygonShape2D", "ConcavePolygonShape2D", "Curve2D", "Path2D",
			"PathFollow2D", "Navigation2D", "NavigationPolygon", "NavigationPolygonInstance", "~SceneState",
			"PackedScene", "SceneTree", "~SceneTreeTimer",
		  },
		  {  } },
	};
	// The expected walk starts with the steps that come before any class. The loop then adds each
	// run's classes and steps, so the list goes on with "Node", "InstancePlaceholder", "Viewport"
	// and so forth.
	std::vector<std::string> expected = { "step:string_names", "step:dynamic_font_loader", "step:texture_loaders",
		"step:text_formats", "step:shader_formats", "step:bitmap_font_loader" };
	size_t classes = 0;
	for (const Run &run : runs) {
		for (const char *c : run.classes) {
			// The marker belongs to this table only and is cut off before the name is used:
			// "~BaseButton" gives abstract = true and the name "BaseButton", which must then exist
			// and not be creatable.
			const bool abstract = c[0] == '~';
			const char *name = abstract ? c + 1 : c;
			// Added and counted before the class is looked up, so one unregistered class does not
			// also upset the order comparison and the total.
			expected.push_back(name);
			classes++;
			if (!ClassDB::class_exists(name)) {
				// A failure is recorded without ending the test, so one run names every class that
				// is not registered.
				ADD_FAILURE() << name << " is not registered";
				continue;
			}
			// The root-motion view is registered creatable, then disabled.
			EXPECT_EQ(ClassDB::can_instance(name), !abstract && std::string(name) != "RootMotionView") << name;
		}
		// Added right behind the run's last class, which is what ties a step to its point:
		// "step:root_motion_view_disabled" must come directly after "RootMotionView" and before
		// "CollisionObject".
		expected.insert(expected.end(), run.steps.begin(), run.steps.end());
	}
	expected.insert(expected.end(), { "step:compatibility_names", "step:layer_names", "step:theme" });
	// Counts class entries only, not steps. It catches a row lost or doubled by an edit of the
	// table itself, separately from the comparison with the walk.
	EXPECT_EQ(classes, 366u);
	// Copied into standard strings so that the two sequences can be compared directly and printed
	// by GoogleTest when they differ.
	std::vector<std::string> walked;
	const Vector<String> order = scene_registration_order();
	for (int i = 0; i < order.size(); i++) {
		walked.push_back(order[i].utf8().get_data());
	}
	EXPECT_EQ(walked, expected);
	// Joined into one text, one mismatch a line, so that a failure shows all of them and not just
	// how many there were.
	std::string mismatches;
	const Vector<String> found = scene_registration_mismatches();
	for (int i = 0; i < found.size(); i++) {
		mismatches += std::string(found[i].utf8().get_data()) + "\n";
	}
	EXPECT_EQ(mismatches, "");
	// A registration that walks every entry reports nothing of its own.
	ErrorCapture captured(true);
	// The types are already registered, so they are taken down first to get a full walk under the
	// capture. The second call leaves them registered again, as the following tests and the
	// environment's own teardown expect.
	unregister_scene_types();
	register_scene_types();
	for (const CapturedError &e : captured.errors) {
		// With a start position of 0, rfind only tests whether the text begins with the prefix: it
		// gives 0 if so and npos otherwise. Reports about anything else during the round trip are
		// deliberately let through.
		EXPECT_EQ(e.error.rfind("Scene registration", 0), std::string::npos) << e.error;
	}
}

// The generated materials make their changed shaders in the idle pass, one
// kind after the other as their classes were registered: canvas item
// materials, then particles materials, then spatial materials. Shader ids
// grow with each one made.
TEST_F(SceneRegistrationWithServer, MaterialShadersAreMadeInTheIdlePassKindByKind) {
	// The storage is read through this pointer on the next line, so a null one has to end the test
	// here.
	ASSERT_TRUE(RasterizerRecording::last_created);
	RasterizerStorageRecording &storage = RasterizerRecording::last_created->storage;
	// Made in the opposite order, each with settings no other material has.
	Ref<CanvasItemMaterial> canvas = memnew(CanvasItemMaterial);
	// The shader ids are compared at the end, so each material needs a shader that is made in this
	// test's frame; a common combination could be one that the default theme or an earlier step
	// already had made.
	canvas->set_blend_mode(CanvasItemMaterial::BLEND_MODE_SUB);
	canvas->set_light_mode(CanvasItemMaterial::LIGHT_MODE_LIGHT_ONLY);
	Ref<ParticlesMaterial> particles = memnew(ParticlesMaterial);
	particles->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true);
	particles->set_emission_shape(ParticlesMaterial::EMISSION_SHAPE_BOX);
	Ref<SpatialMaterial> spatial = memnew(SpatialMaterial);
	spatial->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	spatial->set_flag(SpatialMaterial::FLAG_DISABLE_AMBIENT_LIGHT, true);
	// One hand-driven frame: the physics iteration, then the idle pass in which the pending
	// materials of each kind get their shaders. The records are read only after it.
	frame();
	uint32_t made[3] = {};
	// Listed from the kind flushed last to the kind flushed first, so the ids in made[] are
	// expected to fall from index 0 to index 2.
	const Ref<Material> materials[3] = { spatial, particles, canvas };
	for (int i = 0; i < 3; i++) {
		// Looks behind the material's handle into the recording storage, where the link from a
		// material to its shader can be seen.
		const RasterizerStorageRecording::Material *record = storage.material_owner.get_or_null(materials[i]->get_rid());
		// Either part can be null: the handle may have no record, or the record no shader yet.
		// Both are ruled out before the id is read, and the index printed tells which kind it was.
		ASSERT_TRUE(record && record->shader) << i;
		made[i] = record->shader->self.get_id();
	}
	// Only the order counts, not the values or gaps: ids 42, 41 and 40 for spatial, particles and
	// canvas pass, while 41, 42 and 40 fail this first check.
	EXPECT_GT(made[0], made[1]);
	EXPECT_GT(made[1], made[2]);
}

// RootMotionView is registered and then disabled: known by name with its
// parent, but a running game cannot make one by name.
TEST_F(SceneRegistrationWithServer, RootMotionViewIsKnownButNotMadeByName) {
	// Being registered, being enabled and being creatable are separate answers: disabling changes
	// the last two and leaves the class and its parent known.
	EXPECT_TRUE(ClassDB::class_exists("RootMotionView"));
	EXPECT_EQ(ClassDB::get_parent_class("RootMotionView"), StringName("VisualInstance"));
	EXPECT_FALSE(ClassDB::is_class_enabled("RootMotionView"));
	EXPECT_FALSE(ClassDB::can_instance("RootMotionView"));
	// The refusal is a null result together with an error report, which the fixture's capture
	// holds for the check that follows.
	EXPECT_EQ(ClassDB::instance("RootMotionView"), nullptr);
	// The report is matched word for word, so rewording the condition it quotes means changing
	// this text as well.
	EXPECT_EQ(errors.last(), "Condition \"ti->disabled\" is true. Returned: __null");
}

// A sound effect saved as a ".sample" file loads back by its path: the
// binary resource format answers for the extension.
TEST_F(SceneRegistrationWithServer, SampleFilesLoadByTheirExtension) {
	TempDir dir;
	Ref<AudioStreamSample> sample;
	sample.instance();
	// The rate is the mark that has to survive the trip through the file: 22050 is set here and
	// 22050 is expected from the loaded copy.
	sample->set_mix_rate(22050);
	// Neither the save nor the load is told a type or format, so the ".sample" ending of this path
	// is what they have to go by.
	const String path = String(dir.path("click.sample").c_str());
	ASSERT_EQ(ResourceSaver::save(path, sample), OK);
	Ref<AudioStreamSample> back = ResourceLoader::load(path);
	// Checked before the rate is read, since a failed load leaves the handle empty.
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_mix_rate(), 22050);
}

// Registers the scene types again with the custom font and theme paths
// set; the custom font and theme reports it gave, as "function: text".
static std::vector<std::string> register_with_theme(const std::string &p_font, const std::string &p_theme) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	// Both paths are set before registration because that is where they are read; an empty one
	// means that nothing custom is loaded.
	ps->set("gui/theme/custom_font", String(p_font.c_str()));
	ps->set("gui/theme/custom", String(p_theme.c_str()));
	// Starts only now and ends with the function, so the result covers just this unregister and
	// register pair.
	ErrorCapture errors(true);
	// The types have to be taken down before they can be registered again. When the function
	// returns they are registered once more, whether or not the font and theme loaded, so callers
	// may go on using scene classes.
	unregister_scene_types();
	register_scene_types();
	std::vector<std::string> ours;
	for (const CapturedError &e : errors.errors) {
		if (e.error.rfind("Error loading custom", 0) == 0) {
			ours.push_back(e.function + ": " + e.error);
		}
	}
	return ours;
}

// Goes through no paths, a bad font alone and a bad theme alone. The complete list of reports is
// compared, so a failing font must not bring a theme report with it, nor the other way round, and
// empty paths must stay silent.
TEST_F(SceneRegistrationWithServer, ACustomFontOrThemeThatDoesNotLoadIsReported) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	struct Case {
		const char *font;
		const char *theme;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "", "", {} },
		{ "res://missing.font", "", { "register_scene_types: Error loading custom font 'res://missing.font'" } },
		{ "", "res://missing.theme", { "register_scene_types: Error loading custom theme 'res://missing.theme'" } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(register_with_theme(c.font, c.theme), c.reports) << c.font << c.theme;
	}
	// The project settings are shared by the whole test program, so the bad paths are cleared or
	// later registrations would report them again.
	ps->set("gui/theme/custom_font", String());
	ps->set("gui/theme/custom", String());
}

// Mixes files that load, files that do not exist and files of the wrong type, and looks at three
// results of each registration: the reports, the project theme and the default font. Font and
// theme are judged separately, so one can be installed while the other is refused.
TEST_F(SceneRegistrationWithServer, ACustomFontAndThemeThatLoadAreInstalled) {
	TempDir dir;
	// Two entries with easily recognised values, a red font_color and a shadow_offset_x of 3,
	// which are read back below to show that the installed theme is this file's.
	dir.write("ui.tres", "[qv_resource type=\"Theme\" format=2]\n\n[resource]\nTooltipLabel/colors/font_color = Color( 1, 0, 0, 1 )\nTooltipLabel/constants/shadow_offset_x = 3\n");
	// An empty font is enough here, because the font is recognised by the path it was loaded from
	// and not by its glyphs.
	dir.write("ui_font.tres", "[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n");
	// Loads without trouble but is a style box, so it tests the type check and not the file
	// lookup.
	dir.write("box.tres", "[qv_resource type=\"StyleBoxFlat\" format=2]\n\n[resource]\n");
	struct Case {
		std::string font;
		std::string theme;
		bool project_theme; // a project theme is installed
		bool custom_font; // the custom font is the default font
		std::vector<std::string> reports;
	};
	// Used once as the theme and once as the font, since it is the wrong type for both.
	const std::string bad_theme = dir.path("box.tres");
	// The order adds a check of its own: the first case installs a project theme and the second
	// expects none, so a theme that outlived the re-registration would be caught there.
	const Case cases[] = {
		{ dir.path("ui_font.tres"), dir.path("ui.tres"), true, true, {} },
		// Without a theme the font goes to the built-in theme alone.
		{ dir.path("ui_font.tres"), "", false, true, {} },
		// A theme that loads while the font fails: installed, font reported.
		{ dir.path("missing_font.tres"), dir.path("ui.tres"), true, false, { "register_scene_types: Error loading custom font '" + dir.path("missing_font.tres") + "'" } },
		// A resource that is not a theme installs nothing.
		{ "", bad_theme, false, false, { "register_scene_types: Error loading custom theme '" + bad_theme + "'" } },
		{ bad_theme, "", false, false, { "register_scene_types: Error loading custom font '" + bad_theme + "'" } },
	};
	for (const Case &c : cases) {
		// Names the case in every failure below, as the cases differ only in these two paths.
		const std::string label = c.font + " " + c.theme;
		EXPECT_EQ(register_with_theme(c.font, c.theme), c.reports) << label;
		Ref<Theme> project = Theme::get_project_default();
		// Validity is compared with the expectation and not simply required, since having no
		// project theme is the right outcome in the cases without a usable one.
		ASSERT_EQ(project.is_valid(), c.project_theme) << label;
		if (project.is_valid()) {
			EXPECT_EQ(project->get_color("font_color", "TooltipLabel"), Color(1, 0, 0, 1));
			EXPECT_EQ(project->get_constant("shadow_offset_x", "TooltipLabel"), 3);
		}
		// The built-in theme must be there in every case, with or without a project theme, and the
		// font lookup below goes through it.
		ASSERT_TRUE(Theme::get_default().is_valid()) << label;
		// The default theme's font: the custom one, loaded from its file, or
		// the built-in bitmap font, which has no file.
		const Ref<Font> font = Theme::get_default()->get_font("font", "TooltipLabel");
		// An empty handle would make the path check below follow a null pointer.
		ASSERT_TRUE(font.is_valid()) << label;
		// Whether there is a path tells the two fonts apart. In the missing_font case the theme is
		// installed but the font falls back to the built-in one, so the path is empty and false
		// equals custom_font.
		EXPECT_EQ(!font->get_path().empty(), c.custom_font) << label;
		// The theme's lookup for this control and the global default must give the very same font
		// object, not merely two that look alike.
		EXPECT_EQ(Theme::get_default_font() == font, true) << label;
	}
	// Empties both paths and registers again, so neither the project theme nor the custom font of
	// the last case is carried into other tests.
	register_with_theme("", "");
}

// The project's own values of the dialog and density settings reach what
// start-up builds: the button order of a new confirmation dialog and the
// scale and font of the built-in theme.
TEST_F(SceneRegistrationWithServer, ProjectValuesOfTheDialogAndDensitySettingsAreApplied) {
	// Sets both values, registers again and then looks at a new dialog and the rebuilt theme. The
	// values have to be in place first, as registration and the building of the theme are what
	// pick them up.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	struct Case {
		bool swap;
		bool hidpi;
		int font_height; // the built-in bitmap font of the density
		int hseparation; // a scaled constant of the built-in theme
	};
	// The changed values come first and the defaults last, so the loop also puts the shared
	// settings back to the false and false that other tests rely on. Keep that pair at the end
	// when adding cases.
	const Case cases[] = {
		{ true, true, 25, 4 },
		{ false, false, 14, 2 },
	};
	for (const Case &c : cases) {
		ps->set("gui/common/swap_ok_cancel", c.swap);
		ps->set("gui/theme/use_hidpi", c.hidpi);
		// With both custom paths empty, the font and constant measured below are the built-in
		// theme's own.
		register_with_theme("", "");
		// Made after the registration, because the button order is settled when a dialog is
		// constructed; one made earlier would still show the previous order.
		ConfirmationDialog *dialog = memnew(ConfirmationDialog);
		// A lower index means an earlier place among the siblings, so with swap on OK comes before
		// Cancel and the comparison gives true; with it off Cancel comes first and it gives false.
		EXPECT_EQ(dialog->get_ok()->get_index() < dialog->get_cancel()->get_index(), c.swap) << c.swap;
		memdelete(dialog);
		const Ref<Theme> builtin = Theme::get_default();
		ASSERT_TRUE(builtin.is_valid());
		// The height is not a scaled one: twice 14 would be 28, but the dense theme has a font of
		// its own that is 25 high.
		EXPECT_EQ(int(builtin->get_font("font", "Button")->get_height()), c.font_height) << c.hidpi;
		// This constant does follow the scale: 2 at normal density, and 2 * 2 = 4 with use_hidpi
		// on.
		EXPECT_EQ(builtin->get_constant("hseparation", "Button"), c.hseparation) << c.hidpi;
	}
}

} // namespace QV_TEST_UNIT
