/*
 * Mirrors the node's projection, cull mask, environment and transform into a camera on the
 * rendering server, and settles with the viewport which camera is current. Most setters store
 * their value and end in _update_camera_mode, which sends the whole projection again; the offsets
 * go through _update_camera, which sends the transform. Inside the tree the viewport decides who
 * is current, while the current field holds the wish to be so for the next entry. The activation
 * notices add the camera to its world and take it out again.
 */
#include "scene/3d/camera.h"

#include "core/math/camera_matrix.h"
#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "servers/redoru_rezize.h"

Camera::Camera() {
	camera = RedoruRezize::get_singleton()->camera_create();
	// The server camera starts from the field defaults, because a later set_perspective with these
	// same values may return early and send nothing.
	RedoruRezize::get_singleton()->camera_set_perspective(camera, fov, near, far);
	RedoruRezize::get_singleton()->camera_set_cull_mask(camera, cull_mask);
	doppler_tracker.instance();
	// Asks for the transform notifications by which the handler below follows the node's moves.
	set_notify_transform(true);
	set_disable_scale(true);
}

Camera::~Camera() {
	RedoruRezize::get_singleton()->free(camera);
}

// Goes by the viewport noted on entering the world. It gives a null world once that pointer is
// cleared, and the activation cases then do nothing.
Ref<World> Camera::_indexer_world() const {
	return registered_viewport ? registered_viewport->find_world() : Ref<World>();
}

void Camera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			Viewport *viewport = get_viewport();
			ERR_FAIL_COND(!viewport);
			registered_viewport = viewport;
			const bool only = registered_viewport->_camera_add(this);
			// Takes the viewport either because _camera_add answered true or because the wish to
			// be current was set before entering.
			if (only || current) {
				registered_viewport->_camera_set(this);
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (is_current()) {
				// Hands the viewport on to another camera. This also resets the current field, so
				// the wish can only be restored after the call.
				clear_current(true);
				current = true; // takes over again when it comes back
			} else {
				// The field may still be true from an earlier make_current although another camera
				// has since taken the viewport. Dropping it keeps this camera from seizing the
				// viewport when it returns.
				current = false;
			}
			if (registered_viewport) {
				// If the viewport still holds this camera, the notice is sent by hand so that the
				// world lets go of it. The pointer is cleared last, since the handler finds the
				// world through it.
				if (registered_viewport->get_camera() == this) {
					notification(NOTIFICATION_CAMERA_DEACTIVATED);
				}
				registered_viewport->_camera_remove(this);
				registered_viewport = nullptr;
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_request_camera_update();
			if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
				// The tracker gets the node's own origin, not that of get_camera_transform, and is
				// fed only while tracking is on.
				doppler_tracker->update_position(Spatial::get_global_transform().origin);
			}
			break;
		case NOTIFICATION_CAMERA_ACTIVATED: {
			Ref<World> w = _indexer_world();
			if (w.is_valid()) {
				w->_register_camera(this);
			}
		} break;
		case NOTIFICATION_CAMERA_DEACTIVATED: {
			Ref<World> w = _indexer_world();
			if (w.is_valid()) {
				w->_remove_camera(this);
			}
		} break;
		default:
			break;
	}
}

// Outside the tree nothing is sent, so a changed offset is merely stored. The server camera
// follows whether or not this camera is current, but only the current one is reported to the
// world.
void Camera::_update_camera() {
	if (!is_inside_tree()) {
		return;
	}
	RedoruRezize::get_singleton()->camera_set_transform(camera, get_camera_transform());
	if (is_current()) {
		Ref<World> w = get_world();
		if (w.is_valid()) {
			w->_update_camera(this);
		}
	}
}

// ---- Projection -------------------------------------------------------------------

void Camera::set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	// Unchanged values are not sent again unless force_projection_update is set. The flag is
	// cleared only after a send, so one forced update goes out once.
	if (!force_projection_update && projection == PROJECTION_PERSPECTIVE && fov == p_fovy_degrees && near == p_z_near && far == p_z_far) {
		return;
	}
	projection = PROJECTION_PERSPECTIVE;
	fov = p_fovy_degrees;
	near = p_z_near;
	far = p_z_far;
	RedoruRezize::get_singleton()->camera_set_perspective(camera, fov, near, far);
	force_projection_update = false;
}

// The size is shared with the frustum projection, and near and far with both others, so values set
// here carry over when the projection is switched.
void Camera::set_orthogonal(float p_size, float p_z_near, float p_z_far) {
	if (!force_projection_update && projection == PROJECTION_ORTHOGONAL && size == p_size && near == p_z_near && far == p_z_far) {
		return;
	}
	projection = PROJECTION_ORTHOGONAL;
	size = p_size;
	near = p_z_near;
	far = p_z_far;
	RedoruRezize::get_singleton()->camera_set_orthogonal(camera, size, near, far);
	force_projection_update = false;
}

void Camera::set_frustum(float p_size, Vector2 p_offset, float p_z_near, float p_z_far) {
	if (!force_projection_update && projection == PROJECTION_FRUSTUM && size == p_size && frustum_offset.x == p_offset.x && frustum_offset.y == p_offset.y && near == p_z_near && far == p_z_far) {
		return;
	}
	projection = PROJECTION_FRUSTUM;
	size = p_size;
	frustum_offset = p_offset;
	near = p_z_near;
	far = p_z_far;
	RedoruRezize::get_singleton()->camera_set_frustum(camera, size, frustum_offset, near, far);
	force_projection_update = false;
}

// The single-value setters write the field first and then pass the fields to the full setter,
// whose comparison would always find them equal. After set_fov(60), for example, fov is already 60
// when set_perspective compares it, and without the flag the server would keep the old angle.
void Camera::_update_camera_mode() {
	force_projection_update = true;
	switch (projection) {
		case PROJECTION_PERSPECTIVE:
			set_perspective(fov, near, far);
			break;
		case PROJECTION_ORTHOGONAL:
			set_orthogonal(size, near, far);
			break;
		case PROJECTION_FRUSTUM:
			set_frustum(size, frustum_offset, near, far);
			break;
	}
}

void Camera::set_projection(int p_mode) {
	// Unknown modes are ignored without a report. The switch in _update_camera_mode has no
	// default, so such a value would send nothing and leave the force flag set.
	if (p_mode < PROJECTION_PERSPECTIVE || p_mode > PROJECTION_FRUSTUM) {
		return;
	}
	projection = Projection(p_mode);
	_update_camera_mode();
}

void Camera::set_fov(float p_fov) {
	// A refused angle is reported and the old one stays. An accepted one is stored in any
	// projection, but reaches the server only in perspective: set under an orthogonal projection,
	// it takes effect on the switch back.
	ERR_FAIL_COND(p_fov < 1 || p_fov > 179);
	fov = p_fov;
	_update_camera_mode();
}

void Camera::set_size(float p_size) {
	ERR_FAIL_COND(p_size < 0.1 || p_size > 16384);
	size = p_size;
	_update_camera_mode();
}

void Camera::set_znear(float p_near) {
	near = p_near;
	_update_camera_mode();
}

void Camera::set_zfar(float p_far) {
	far = p_far;
	_update_camera_mode();
}

void Camera::set_frustum_offset(Vector2 p_offset) {
	frustum_offset = p_offset;
	_update_camera_mode();
}

void Camera::set_keep_aspect_mode(int p_aspect) {
	keep_aspect = KeepAspect(p_aspect);
	// The server takes the mode as a flag: true for KEEP_WIDTH, false otherwise.
	RedoruRezize::get_singleton()->camera_set_use_vertical_aspect(camera, p_aspect == KEEP_WIDTH);
	_update_camera_mode();
}

void Camera::set_cull_mask(uint32_t p_layers) {
	cull_mask = p_layers;
	RedoruRezize::get_singleton()->camera_set_cull_mask(camera, cull_mask);
	_update_camera_mode();
}

void Camera::set_cull_mask_bit(int p_layer, bool p_enable) {
	ERR_FAIL_INDEX(p_layer, 32);
	// The 1 is unsigned so that layer 31 can be shifted into the top bit. With a mask of 5,
	// enabling layer 1 gives 7 and disabling layer 0 gives 4.
	const uint32_t bit = uint32_t(1) << p_layer;
	set_cull_mask(p_enable ? (cull_mask | bit) : (cull_mask & ~bit));
}

bool Camera::get_cull_mask_bit(int p_layer) const {
	ERR_FAIL_INDEX_V(p_layer, 32, false);
	return (cull_mask & (uint32_t(1) << p_layer)) != 0;
}

void Camera::set_environment(const Ref<Environment> &p_environment) {
	environment = p_environment;
	// A null environment is sent as an empty RID, so the server does not keep the previous one.
	RedoruRezize::get_singleton()->camera_set_environment(camera, environment.is_valid() ? environment->get_rid() : RID());
	_update_camera_mode();
}

void Camera::set_h_offset(float p_offset) {
	h_offset = p_offset;
	_update_camera();
}

void Camera::set_v_offset(float p_offset) {
	v_offset = p_offset;
	_update_camera();
}

void Camera::set_doppler_tracking(int p_tracking) {
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = DopplerTracking(p_tracking);
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		doppler_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
		if (is_inside_tree()) {
			// No positions were fed while tracking was off, so the tracker restarts from the
			// present place; otherwise the distance covered meanwhile would count as one sudden
			// move. Outside the tree there is no global transform to start from.
			doppler_tracker->reset(Spatial::get_global_transform().origin);
		}
	}
	_update_camera_mode();
}

// ---- Current camera ---------------------------------------------------------------

void Camera::make_current() {
	current = true;
	if (is_inside_tree()) {
		get_viewport()->_camera_set(this);
	}
}

void Camera::clear_current(bool p_enable_next) {
	current = false;
	if (!is_inside_tree()) {
		return;
	}
	Viewport *vp = get_viewport();
	// A camera that is not the viewport's drops its own wish but leaves the viewport's choice
	// alone.
	if (vp->get_camera() != this) {
		return;
	}
	vp->_camera_set(nullptr);
	if (p_enable_next) {
		vp->_camera_make_next_current(this);
	}
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current(true);
	}
}

// Inside the tree the viewport is asked, because the field is not reset when another camera takes
// over.
bool Camera::is_current() const {
	if (is_inside_tree()) {
		return get_viewport()->get_camera() == this;
	}
	return current;
}

// ---- Script interface -------------------------------------------------------------

void Camera::_validate_property(PropertyInfo &p_property) const {
	// The size serves both the orthogonal and the frustum projection, so only perspective hides
	// it. Hidden properties are still saved with the scene.
	const bool hidden = (p_property.name == "fov" && projection != PROJECTION_PERSPECTIVE) ||
			(p_property.name == "size" && projection == PROJECTION_PERSPECTIVE) ||
			(p_property.name == "frustum_offset" && projection != PROJECTION_FRUSTUM);
	if (hidden) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
}

Array Camera::_get_frustum_array() const {
	const Vector<Plane> planes = get_frustum();
	Array a;
	for (int i = 0; i < planes.size(); i++) {
		a.push_back(planes[i]);
	}
	return a;
}

void Camera::_bind_methods() {
	ClassDB::bind_method("project_ray_normal", &Camera::project_ray_normal);
	ClassDB::bind_method("project_local_ray_normal", &Camera::project_local_ray_normal);
	ClassDB::bind_method("project_ray_origin", &Camera::project_ray_origin);
	ClassDB::bind_method("unproject_position", &Camera::unproject_position);
	ClassDB::bind_method("is_position_behind", &Camera::is_position_behind);
	ClassDB::bind_method("project_position", &Camera::project_position);
	ClassDB::bind_method("set_perspective", &Camera::set_perspective);
	ClassDB::bind_method("set_orthogonal", &Camera::set_orthogonal);
	ClassDB::bind_method("set_frustum", &Camera::set_frustum);
	ClassDB::bind_method("make_current", &Camera::make_current);
	// The trailing true is the default for p_enable_next, so a script calling clear_current()
	// without arguments hands the viewport on.
	ClassDB::bind_method("clear_current", &Camera::clear_current, true);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("get_camera_transform", &Camera::get_camera_transform);
	ClassDB::bind_method("get_fov", &Camera::get_fov);
	ClassDB::bind_method("get_frustum_offset", &Camera::get_frustum_offset);
	ClassDB::bind_method("get_size", &Camera::get_size);
	ClassDB::bind_method("get_zfar", &Camera::get_zfar);
	ClassDB::bind_method("get_znear", &Camera::get_znear);
	ClassDB::bind_method("set_fov", &Camera::set_fov);
	ClassDB::bind_method("set_frustum_offset", &Camera::set_frustum_offset);
	ClassDB::bind_method("set_size", &Camera::set_size);
	ClassDB::bind_method("set_zfar", &Camera::set_zfar);
	ClassDB::bind_method("set_znear", &Camera::set_znear);
	ClassDB::bind_method("get_projection", &Camera::get_projection);
	ClassDB::bind_method("set_projection", &Camera::set_projection);
	ClassDB::bind_method("set_h_offset", &Camera::set_h_offset);
	ClassDB::bind_method("get_h_offset", &Camera::get_h_offset);
	ClassDB::bind_method("set_v_offset", &Camera::set_v_offset);
	ClassDB::bind_method("get_v_offset", &Camera::get_v_offset);
	ClassDB::bind_method("set_cull_mask", &Camera::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &Camera::get_cull_mask);
	ClassDB::bind_method("set_environment", &Camera::set_environment);
	ClassDB::bind_method("get_environment", &Camera::get_environment);
	ClassDB::bind_method("set_keep_aspect_mode", &Camera::set_keep_aspect_mode);
	ClassDB::bind_method("get_keep_aspect_mode", &Camera::get_keep_aspect_mode);
	ClassDB::bind_method("set_doppler_tracking", &Camera::set_doppler_tracking);
	ClassDB::bind_method("get_doppler_tracking", &Camera::get_doppler_tracking);
	// Scripts get the Array wrapper under the plain name, not the C++ get_frustum with its Vector
	// of planes.
	ClassDB::bind_method("get_frustum", &Camera::_get_frustum_array);
	ClassDB::bind_method("get_camera_rid", &Camera::get_camera);
	ClassDB::bind_method("set_cull_mask_bit", &Camera::set_cull_mask_bit);
	ClassDB::bind_method("get_cull_mask_bit", &Camera::get_cull_mask_bit);

	// Enum hints pair names with values by position, starting at 0, so their order has to follow
	// the enum's.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "keep_aspect", PROPERTY_HINT_ENUM, "Keep Width,Keep Height"), "set_keep_aspect_mode", "get_keep_aspect_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "projection", PROPERTY_HINT_ENUM, "Perspective,Orthogonal,Frustum"), "set_projection", "get_projection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
	// The ranges of fov and size repeat the bounds their setters enforce; change both together.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fov", PROPERTY_HINT_RANGE, "1,179,0.1"), "set_fov", "get_fov");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size", PROPERTY_HINT_RANGE, "0.1,16384,0.01"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "frustum_offset"), "set_frustum_offset", "get_frustum_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "near", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01,or_greater"), "set_znear", "get_znear");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "far", PROPERTY_HINT_EXP_RANGE, "0.1,8192,0.1,or_greater"), "set_zfar", "get_zfar");

	BIND_CONSTANT(PROJECTION_PERSPECTIVE);
	BIND_CONSTANT(PROJECTION_ORTHOGONAL);
	BIND_CONSTANT(PROJECTION_FRUSTUM);
	BIND_CONSTANT(KEEP_WIDTH);
	BIND_CONSTANT(KEEP_HEIGHT);
	BIND_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);
}
