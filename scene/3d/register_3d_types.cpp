/*
 * Lists the 3D scene classes in one constant array and hands that array out as a registration
 * table. Nothing is registered here: the caller gets the table from scene_3d_registration() and
 * decides when to walk it. A new 3D class needs both its header among the includes and its own
 * entry in the array.
 */
#include "scene/3d/register_3d_types.h"

#include "core/object/class_db.h"
#include "scene/3d/arvr_nodes.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/camera.h"
#include "scene/3d/cpu_particles.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/immediate_geometry.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/clipped_camera.h"
#include "scene/3d/interpolated_camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/particles.h"
#include "scene/3d/path.h"
#include "scene/3d/path_follow.h"
#include "scene/3d/position_3d.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/reflection_probe.h"
#include "scene/3d/remote_transform.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/3d/visual_instance.h"
#include "scene/3d/world_environment.h"

// Keep a base class ahead of the classes derived from it, as Spatial stands ahead of
// RemoteTransform and Skeleton. The entries come in an ordinary and a virtual form. SkinReference
// has the virtual form although it is a concrete C++ class; its instances are handed out by
// Skeleton::register_skin.
static const SceneRegistrationEntry entries_3d[] = {
	QV_SCENE_CLASS(Spatial),
	QV_SCENE_VIRTUAL_CLASS(SpatialGizmo),
	QV_SCENE_CLASS(Position3D),
	QV_SCENE_CLASS(SpatialVelocityTracker),
	QV_SCENE_CLASS(RemoteTransform),
	QV_SCENE_VIRTUAL_CLASS(VisualInstance),
	QV_SCENE_VIRTUAL_CLASS(GeometryInstance),
	QV_SCENE_CLASS(MeshInstance),
	QV_SCENE_CLASS(MultiMeshInstance),
	QV_SCENE_CLASS(CPUParticles),
	QV_SCENE_CLASS(Particles),
	QV_SCENE_CLASS(ImmediateGeometry),
	QV_SCENE_VIRTUAL_CLASS(SpriteBase3D),
	QV_SCENE_CLASS(Sprite3D),
	QV_SCENE_CLASS(AnimatedSprite3D),
	QV_SCENE_VIRTUAL_CLASS(Light),
	QV_SCENE_CLASS(DirectionalLight),
	QV_SCENE_CLASS(OmniLight),
	QV_SCENE_CLASS(SpotLight),
	QV_SCENE_CLASS(ReflectionProbe),
	QV_SCENE_CLASS(Skeleton),
	QV_SCENE_VIRTUAL_CLASS(SkinReference),
	QV_SCENE_CLASS(BoneAttachment),
	QV_SCENE_CLASS(VisibilityNotifier),
	QV_SCENE_CLASS(VisibilityEnabler),
	QV_SCENE_CLASS(ProximityGroup),
	QV_SCENE_CLASS(WorldEnvironment),
	QV_SCENE_CLASS(Camera),
	QV_SCENE_CLASS(Listener),
	QV_SCENE_CLASS(InterpolatedCamera),
	QV_SCENE_CLASS(ClippedCamera),
	QV_SCENE_CLASS(ARVROrigin),
	QV_SCENE_CLASS(ARVRCamera),
	QV_SCENE_CLASS(ARVRController),
	QV_SCENE_CLASS(ARVRAnchor),
	QV_SCENE_CLASS(Path),
	QV_SCENE_CLASS(PathFollow),
	QV_SCENE_CLASS(GIProbe),
	QV_SCENE_CLASS(GIProbeData),
	QV_SCENE_CLASS(BakedLightmapData),
	QV_SCENE_CLASS(BakedLightmap),
};

// The array has static storage, so it lasts as long as the program, whatever the caller does with
// the table.
SceneRegistrationTable scene_3d_registration() {
	return make_scene_registration_table(entries_3d);
}
