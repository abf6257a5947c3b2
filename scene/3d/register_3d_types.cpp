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

void register_scene_3d_types() {
	ClassDB::register_class<Spatial>();
	ClassDB::register_virtual_class<SpatialGizmo>();
	ClassDB::register_class<Position3D>();
	ClassDB::register_class<SpatialVelocityTracker>();
	ClassDB::register_class<RemoteTransform>();
	ClassDB::register_virtual_class<VisualInstance>();
	ClassDB::register_virtual_class<GeometryInstance>();
	ClassDB::register_class<MeshInstance>();
	ClassDB::register_class<MultiMeshInstance>();
	ClassDB::register_class<CPUParticles>();
	ClassDB::register_class<Particles>();
	ClassDB::register_class<ImmediateGeometry>();
	ClassDB::register_virtual_class<SpriteBase3D>();
	ClassDB::register_class<Sprite3D>();
	ClassDB::register_class<AnimatedSprite3D>();
	ClassDB::register_virtual_class<Light>();
	ClassDB::register_class<DirectionalLight>();
	ClassDB::register_class<OmniLight>();
	ClassDB::register_class<SpotLight>();
	ClassDB::register_class<ReflectionProbe>();
	ClassDB::register_class<Skeleton>();
	ClassDB::register_virtual_class<SkinReference>();
	ClassDB::register_class<BoneAttachment>();
	ClassDB::register_class<VisibilityNotifier>();
	ClassDB::register_class<VisibilityEnabler>();
	ClassDB::register_class<ProximityGroup>();
	ClassDB::register_class<WorldEnvironment>();
	ClassDB::register_class<Camera>();
	ClassDB::register_class<Listener>();
	ClassDB::register_class<InterpolatedCamera>();
	ClassDB::register_class<ClippedCamera>();
	ClassDB::register_class<ARVROrigin>();
	ClassDB::register_class<ARVRCamera>();
	ClassDB::register_class<ARVRController>();
	ClassDB::register_class<ARVRAnchor>();
	ClassDB::register_class<Path>();
	ClassDB::register_class<PathFollow>();
	ClassDB::register_class<GIProbe>();
	ClassDB::register_class<GIProbeData>();
	ClassDB::register_class<BakedLightmapData>();
	ClassDB::register_class<BakedLightmap>();
}
