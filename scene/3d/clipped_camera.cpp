/*
 * Finds how far the view must move forward to stay clear of geometry, and applies that shift
 * without moving the node. The process notification chosen by the mode runs _clip, which casts the
 * near-plane volume and stores the result in clip_offset. The override of get_camera_transform
 * adds that offset, so the base camera's queries that go through it see the shifted view.
 * clip_points mirrors what the physics shape holds, and the two must change together.
 */
#include "scene/3d/clipped_camera.h"

#include "core/object/class_db.h"
#include "scene/3d/physics_sides.h"
#include "servers/physics_server.h"

ClippedCamera::ClippedCamera() {
	// Scene tools and tests may run without a physics server: no volume then.
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		clip_shape = ps->shape_create(PhysicsServer::SHAPE_CONVEX_POLYGON);
	}
	// Five matches the eye and four corners from get_near_plane_points, so the comparison in _clip
	// goes point by point from the first step.
	clip_points.resize(5);
	// Has to agree with the initial process_mode, because set_process_mode returns early when
	// asked for the mode already stored.
	set_physics_process_internal(true);
	set_notify_local_transform(false);
}

// The server may be absent at either end of the node's life, so both it and the handle are checked
// before the shape is freed.
ClippedCamera::~ClippedCamera() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && clip_shape.is_valid()) {
		ps->free(clip_shape);
	}
}

void ClippedCamera::set_process_mode(int p_mode) {
	if (process_mode == p_mode) {
		return;
	}
	process_mode = ProcessMode(p_mode);
	// Both flags are set from the mode, so switching turns the old step off as it turns the new
	// one on.
	set_process_internal(process_mode == CLIP_PROCESS_IDLE);
	set_physics_process_internal(process_mode == CLIP_PROCESS_PHYSICS);
}

// A bit index outside 0 to 31 is refused: shifting a 32-bit mask by it is
// undefined, and no bit of the mask answers to it.
void ClippedCamera::set_collision_mask_bit(int p_bit, bool p_value) {
	// A shift by a count outside 0 to 31 is undefined: no bit is named.
	ERR_FAIL_INDEX(p_bit, 32);
	// Bit 3 is the value 8: setting it turns a mask of 1 into 9, and clearing it gives 1 again.
	const uint32_t bit = uint32_t(1) << p_bit;
	collision_mask = p_value ? (collision_mask | bit) : (collision_mask & ~bit);
}

bool ClippedCamera::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false); // as in the setter: an undefined shift
	return (collision_mask & (uint32_t(1) << p_bit)) != 0;
}

// A null object is reported, while one that is not a CollisionObjectSide is passed over silently.
// The set holds handles, so adding the same one twice changes nothing and one removal undoes both.
void ClippedCamera::add_exception(Object *p_object) {
	ERR_FAIL_NULL(p_object);
	if (const CollisionObjectSide *co = dynamic_cast<const CollisionObjectSide *>(p_object)) {
		exceptions.insert(co->get_rid());
	}
}

void ClippedCamera::remove_exception(Object *p_object) {
	ERR_FAIL_NULL(p_object);
	if (const CollisionObjectSide *co = dynamic_cast<const CollisionObjectSide *>(p_object)) {
		exceptions.erase(co->get_rid());
	}
}

Transform ClippedCamera::get_camera_transform() const {
	Transform t = Camera::get_camera_transform();
	Vector3 forward = -t.basis.get_axis(2);
	forward = forward.length() == 0 ? Vector3() : forward.normalized();
	// Applied after the base's view offsets, along the view direction. A node at z 4 looking down
	// -z with an offset of 1.5 is seen from z 2.5.
	t.origin += forward * clip_offset;
	return t;
}

void ClippedCamera::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS || p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		_clip();
	}
}

void ClippedCamera::_clip() {
	QV_REPORTS_AS("_notification"); // the clipping step of the process notifications
	const Spatial *parent = Object::cast_to<Spatial>(get_parent());
	if (!parent || !clip_shape.is_valid()) {
		return;
	}
	Ref<World> world = get_world();
	PhysicsDirectSpaceState *dspace = world.is_valid() ? world->get_direct_space_state() : nullptr;
	ERR_FAIL_COND(!dspace);

	const Transform own = Spatial::get_global_transform();
	Vector3 fw = -own.basis.get_axis(2);
	fw = fw.length() == 0 ? Vector3() : fw.normalized();
	const Vector3 cam_pos = own.origin;
	const Vector3 parent_pos = parent->get_global_transform().origin;
	// Compares depths along the view direction, so a sideways distance between camera and parent
	// plays no part.
	if (fw.dot(cam_pos) > fw.dot(parent_pos)) {
		return; // already past the parent: keep the last offset
	}
	// Slides the camera's position along its view direction onto the plane through the parent.
	// Looking down -z with the camera at (1, 2, 4) and the parent at (0, 1, 0), the sweep starts
	// at (1, 2, 0).
	const Vector3 ray_from = cam_pos - fw * (fw.dot(cam_pos) - fw.dot(parent_pos));
	// Cleared before the cast, so that a sweep that meets nothing leaves the view at the node.
	clip_offset = 0;

	const Vector<Vector3> points = get_near_plane_points();
	// The shape is sent again just when its points differ. The size test comes first and keeps the
	// loop from indexing past the stored points, and the negated equality makes a NaN count as a
	// change.
	bool changed = points.size() != clip_points.size();
	for (int i = 0; !changed && i < points.size(); i++) {
		for (int k = 0; k < 3; k++) {
			changed = changed || !(points[i][k] == clip_points[i][k]);
		}
	}
	if (changed) {
		PhysicsServer::get_singleton()->shape_set_data(clip_shape, points);
		clip_points = points;
	}

	Transform start = own;
	start.origin = ray_from;
	// Removes the node's scale, which would otherwise stretch the volume being cast.
	start.basis.orthonormalize();
	real_t closest_safe = 1, closest_unsafe = 1;
	if (dspace->cast_motion(clip_shape, start, cam_pos - ray_from, margin, closest_safe, closest_unsafe, exceptions, collision_mask, clip_to_bodies, clip_to_areas, nullptr)) {
		// closest_safe is the fraction of the motion that stays free. For a sweep from z 0 to z 4
		// with a fraction of 0.625, the free spot is z 2.5 and the offset is 1.5.
		clip_offset = cam_pos.distance_to(ray_from + (cam_pos - ray_from) * closest_safe);
	}
	// clip_offset is not among the inputs the unprojection cache compares, so without this call
	// unproject_position would go on using the earlier view. Both calls come after the offset is
	// final.
	_camera_transform_changed();
	_update_camera();
}

void ClippedCamera::_bind_methods() {
	ClassDB::bind_method("set_margin", &ClippedCamera::set_margin);
	ClassDB::bind_method("get_margin", &ClippedCamera::get_margin);
	ClassDB::bind_method("set_process_mode", &ClippedCamera::set_process_mode);
	ClassDB::bind_method("get_process_mode", &ClippedCamera::get_process_mode);
	ClassDB::bind_method("set_collision_mask", &ClippedCamera::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &ClippedCamera::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &ClippedCamera::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &ClippedCamera::get_collision_mask_bit);
	ClassDB::bind_method("add_exception_rid", &ClippedCamera::add_exception_rid);
	ClassDB::bind_method("add_exception", &ClippedCamera::add_exception);
	ClassDB::bind_method("remove_exception_rid", &ClippedCamera::remove_exception_rid);
	ClassDB::bind_method("remove_exception", &ClippedCamera::remove_exception);
	ClassDB::bind_method("set_clip_to_areas", &ClippedCamera::set_clip_to_areas);
	ClassDB::bind_method("is_clip_to_areas_enabled", &ClippedCamera::is_clip_to_areas_enabled);
	ClassDB::bind_method("get_clip_offset", &ClippedCamera::get_clip_offset);
	ClassDB::bind_method("set_clip_to_bodies", &ClippedCamera::set_clip_to_bodies);
	ClassDB::bind_method("is_clip_to_bodies_enabled", &ClippedCamera::is_clip_to_bodies_enabled);
	ClassDB::bind_method("clear_exceptions", &ClippedCamera::clear_exceptions);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0,32,0.01"), "set_margin", "get_margin");
	// The names in the hint follow the enum's values: Physics is 0 and Idle is 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_process_mode", "get_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Clip To", "clip_to");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_to_areas"), "set_clip_to_areas", "is_clip_to_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_to_bodies"), "set_clip_to_bodies", "is_clip_to_bodies_enabled");

	BIND_CONSTANT(CLIP_PROCESS_PHYSICS);
	BIND_CONSTANT(CLIP_PROCESS_IDLE);
}
