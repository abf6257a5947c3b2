// Light shadows for a view: the cascades of directional lights (drawn in
// every view), and the cube, dual-paraboloid or spot passes of positional
// lights, drawn when the view's shadow atlas asks for them.

#include "servers/visual/redoru_rezize_scene.h"

#include "core/math/math_funcs.h"
#include "servers/visual/redoru_rezize_globals.h"

// Indexed together with view_up, by the faces of an omni light's cube and by the steps of a
// reflection probe. The index is also passed to the renderer as the face number, so both tables
// must keep the same order.
const Vector3 RedoruRezizeScene::view_normals[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

// An up vector must not be parallel to its face's direction, or set_look_at has no sideways axis
// to build. That is why the two y faces use z here while the others use -y.
const Vector3 RedoruRezizeScene::view_up[6] = {
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
};

namespace {

// The cast changes the type of the whole array without adjusting any pointer in it, so it relies
// on the InstanceBase part lying at the very start of Instance.
RasterizerScene::InstanceBase **scene_casters(RedoruRezizeScene::Instance **p_list) {
	return reinterpret_cast<RasterizerScene::InstanceBase **>(p_list);
}

} // namespace

// Estimates how large the light appears in the view, which _update_positional_shadows passes to
// the shadow atlas. Two points are followed, a centre and a point on the rim, and their distance
// on the near plane stands for the light's radius.
float RedoruRezizeScene::_light_screen_coverage(Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal) {
	const Transform &cam_xf = p_cam_transform;
	const float zn = p_cam_projection.get_z_near();
	const Plane near_plane(cam_xf.origin + cam_xf.basis.get_axis(2) * -zn, -cam_xf.basis.get_axis(2));
	const Vector2 half = p_cam_projection.get_viewport_half_extents();
	const float radius = RSG::storage->light_get_param(p_light->base, RedoruRezize::LIGHT_PARAM_RANGE);

	Vector3 points[2];
	switch (RSG::storage->light_get_type(p_light->base)) {
		case RedoruRezize::LIGHT_OMNI: {
			points[0] = p_light->transform.origin;
			points[1] = points[0] + cam_xf.basis.get_axis(0) * radius;
		} break;
		case RedoruRezize::LIGHT_SPOT: {
			// A spot is measured by the disc at the end of its cone, with the angle taken from the
			// axis to the edge. Range 10 and angle 30 give a disc of radius 5 about 8.66 in front
			// of the light.
			const float angle = (float)Math::deg2rad((double)RSG::storage->light_get_param(p_light->base, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE));
			const float w = radius * Math::sin(angle);
			const float d = radius * Math::cos(angle);
			points[0] = p_light->transform.origin - p_light->transform.basis.get_axis(2).normalized() * d;
			points[1] = points[0] + cam_xf.basis.get_axis(0) * w;
		} break;
		default: {
			_err_print_error("_prepare_scene", __FILE__, __LINE__, "Invalid Light Type");
			return 0;
		}
	}

	// An orthogonal view does not shrink things with distance, so its points are compared as they
	// are.
	if (!p_cam_orthogonal) {
		for (int j = 0; j < 2; j++) {
			if (near_plane.distance_to(points[j]) < 0) {
				points[j].z = -zn;
			}
			Vector3 crossing;
			// Cutting the line from the camera to the point at the near plane does the perspective
			// division. A light 10 ahead with range 5 and a near plane at 0.1 measures 5 * 0.1 /
			// 10 = 0.05.
			if (near_plane.intersects_segment(cam_xf.origin, points[j], &crossing)) {
				points[j] = crossing;
			}
		}
	}
	// This is the light's diameter over the mean of the view's width and height: half extents of 2
	// and 1 with a measured radius of 1.5 give 3 / 3 = 1.
	return 2.0 * (points[1] - points[0]).length() / (half.x + half.y);
}

void RedoruRezizeScene::_update_positional_shadows(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	for (int i = 0; i < light_cull_count; i++) {
		Instance *ins = light_cull_result[i];
		if (!RSG::storage->light_has_shadow(ins->base)) {
			continue;
		}
		InstanceLightData *light = static_cast<InstanceLightData *>(ins->base_data);
		const float coverage = _light_screen_coverage(ins, p_cam_transform, p_cam_projection, p_cam_orthogonal);
		// A changed light gets a new version before the atlas is asked, because the version is
		// what tells the atlas that the drawn shadow is out of date. The flag is cleared here and
		// may be set again by the draw below.
		if (light->shadow_dirty) {
			light->last_version++;
			light->shadow_dirty = false;
		}
		if (RSG::scene_render->shadow_atlas_update_light(p_shadow_atlas, light->light_instance, coverage, light->last_version)) {
			// An animated caster asks for another version, and so another redraw, next view.
			light->shadow_dirty = _light_instance_update_shadow(ins, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, p_scenario);
		}
	}
}

// Fills instance_shadow_cull_result with the casters inside the planes and returns their number.
// The list is shared by all shadow passes, so a caller has to render from it before it culls
// again.
int RedoruRezizeScene::_cull_shadow_casters(Scenario *p_scenario, const Vector<Plane> &p_planes, const Vector3 &p_depth_normal, const Vector3 &p_depth_origin, bool &r_animated) {
	int count = p_scenario->octree.cull_convex(p_planes, instance_shadow_cull_result, MAX_INSTANCE_CULL, RedoruRezize::INSTANCE_GEOMETRY_MASK);
	const Plane depth_plane(p_depth_origin, p_depth_normal);
	for (int j = 0; j < count; j++) {
		Instance *ins = instance_shadow_cull_result[j];
		InstanceGeometryData *geom = is_geometry_instance(ins->base_type) ? static_cast<InstanceGeometryData *>(ins->base_data) : nullptr;
		if (!ins->visible || !geom || !geom->can_cast_shadows) {
			// The last entry replaces the rejected one, and j steps back so that the replacement
			// is tested as well.
			instance_shadow_cull_result[j] = instance_shadow_cull_result[count - 1];
			count--;
			j--;
			continue;
		}
		ins->depth_layer = 0;
		ins->depth = depth_plane.distance_to(ins->transform.origin);
		// The flag is raised but not lowered here, so a caller can pass the same variable through
		// several passes and learn whether any of them met an animated material. It must start as
		// false.
		if (geom->material_is_animated) {
			r_animated = true;
		}
	}
	return count;
}

// Draws the light's shadow passes and returns whether an animated caster was met. For positional
// lights that answer becomes shadow_dirty, which leads to a new version in the next view.
bool RedoruRezizeScene::_light_instance_update_shadow(Instance *p_instance, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	Transform light_transform = p_instance->transform;
	// Scale is removed so that a scaled light does not stretch its shadow cameras; the range comes
	// from the light's parameter instead.
	light_transform.orthonormalize();
	switch (RSG::storage->light_get_type(p_instance->base)) {
		case RedoruRezize::LIGHT_DIRECTIONAL:
			return _directional_light_shadow(p_instance, light_transform, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, p_scenario);
		case RedoruRezize::LIGHT_OMNI:
			return _omni_light_shadow(p_instance, light_transform, p_shadow_atlas, p_scenario);
		case RedoruRezize::LIGHT_SPOT:
			return _spot_light_shadow(p_instance, light_transform, p_shadow_atlas, p_scenario);
		default:
			return false;
	}
}

namespace {

// The result must stay between 1 and 4, since _directional_light_shadow keeps the borders of its
// splits in an array of five.
int scene_directional_splits(RedoruRezize::LightDirectionalShadowMode p_mode) {
	switch (p_mode) {
		case RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL:
			return 1;
		case RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS:
			return 2;
		case RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS:
			return 4;
		default:
			// A mode without a name: one split, as both drivers sample one
			// for it. With none drawn they would go on reading the split the
			// light last drew (its place in the map and its camera), so a
			// light turned to such a mode would keep its casters' shadows
			// where they were when it turned.
			return 1;
	}
}

} // namespace

// Cuts the view's depth range into splits and draws one orthogonal shadow map for each. A split's
// slice of the view is wrapped in a sphere that sets the map's size, and its casters then decide
// how far towards the light the map's camera stands.
bool RedoruRezizeScene::_directional_light_shadow(Instance *p_instance, const Transform &p_light_transform, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	QV_REPORTS_AS("_light_instance_update_shadow"); // its directional-light branch
	InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->base_data);
	const RID base = p_instance->base;
	bool animated = false;

	const float z_near = p_cam_projection.get_z_near();
	float max_distance = p_cam_projection.get_z_far();
	const float shadow_max = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_SHADOW_MAX_DISTANCE);
	// A maximum of 0 or less means no limit but the far plane, and an orthogonal view ignores the
	// setting.
	if (shadow_max > 0 && !p_cam_orthogonal) {
		max_distance = MIN(shadow_max, max_distance);
	}
	// The range must not be empty or reversed, or the split cameras would have no depth. With near
	// 0.05 and a maximum of 0.02 it ends at 0.051. The negated test also catches a value that is
	// not a number.
	if (!(max_distance > (double)z_near + 0.001)) {
		max_distance = (double)z_near + 0.001;
	}
	float min_distance = MIN(z_near, max_distance);

	if (RSG::storage->light_directional_get_shadow_depth_range_mode(base) == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED) {
		// The range shrinks to what the casters in view cover along the view.
		const Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
		// The caster list serves as scratch space here; the culls of the splits overwrite it
		// later.
		const int count = p_scenario->octree.cull_convex(planes, instance_shadow_cull_result, MAX_INSTANCE_CULL, RedoruRezize::INSTANCE_GEOMETRY_MASK);
		const Vector3 n = -p_cam_transform.basis.get_axis(2);
		const float plane_d = n.dot(p_cam_transform.origin);
		bool found = false;
		float z_min = 1e20;
		float z_max = -1e20;
		for (int j = 0; j < count; j++) {
			Instance *ins = instance_shadow_cull_result[j];
			if (!ins->visible || !is_geometry_instance(ins->base_type)) {
				continue;
			}
			InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(ins->base_data);
			if (!geom->can_cast_shadows) {
				continue;
			}
			if (geom->material_is_animated) {
				animated = true;
			}
			const AABB &box = ins->transformed_aabb;
			const Vector3 center = box.position + box.size * 0.5;
			// Half the box's length along n, so c - extent and c + extent are its nearest and
			// furthest depths. A box of size (2, 4, 6) seen along z has an extent of 3.
			const float extent = Math::abs(n.x) * box.size.x * 0.5 + Math::abs(n.y) * box.size.y * 0.5 + Math::abs(n.z) * box.size.z * 0.5;
			const float c = n.dot(center) - plane_d;
			z_min = MIN(z_min, c - extent);
			z_max = MAX(z_max, c + extent);
			found = true;
		}
		// With no caster in view z_min and z_max still hold their huge starting values, which
		// would turn the range inside out. Otherwise the range can shrink but not grow.
		if (found) {
			min_distance = MAX(min_distance, z_min);
			max_distance = MIN(max_distance, z_max);
		}
	}

	const int splits = scene_directional_splits(RSG::storage->light_directional_get_shadow_mode(base));
	float distances[5];
	distances[0] = min_distance;
	for (int i = 0; i < splits - 1; i++) {
		// Offsets are fractions of the whole range, not of the previous split. A range from 1 to
		// 101 with offsets 0.1, 0.2 and 0.5 gives the borders 1, 11, 21, 51 and 101. The offset
		// parameters must have consecutive values for the + i to reach them.
		distances[i + 1] = min_distance + RSG::storage->light_get_param(base, RedoruRezize::LightParam(RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET + i)) * (max_distance - min_distance);
	}
	distances[splits] = max_distance;

	const float shadow_size = RSG::scene_render->get_directional_light_shadow_size(light->light_instance);
	const bool overlap = RSG::storage->light_directional_get_blend_splits(base);
	const bool stable = RSG::storage->light_directional_get_shadow_depth_range_mode(base) == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
	const Vector2 half_extents = p_cam_projection.get_viewport_half_extents();
	const float aspect = half_extents.x / half_extents.y;
	const Vector3 x_vec = p_light_transform.basis.get_axis(0).normalized();
	const Vector3 y_vec = p_light_transform.basis.get_axis(1).normalized();
	const Vector3 z_vec = p_light_transform.basis.get_axis(2).normalized();
	float first_radius = 0;

	for (int i = 0; i < splits; i++) {
		// With blending a split also covers the one before it, so both maps hold the zone where
		// they fade. With borders 1, 11, 21, 51 and 101, the third split runs from 11 to 51
		// instead of 21 to 51.
		const float split_near = (i > 0 && overlap) ? distances[i - 1] : distances[i];
		const float split_far = distances[i + 1];
		CameraMatrix split_camera;
		if (p_cam_orthogonal) {
			split_camera.set_orthogonal(half_extents.y * 2.0, aspect, split_near, split_far, false);
		} else {
			split_camera.set_perspective(p_cam_projection.get_fov(), aspect, split_near, split_far, false);
		}

		Vector3 endpoints[8];
		const bool res = split_camera.get_endpoints(p_cam_transform, endpoints);
		ERR_CONTINUE(!res);

		// These are the slice's bounds along the light's axes, used for culling. The first corner
		// sets all six, because a starting 0 could lie outside the slice and widen it.
		float x_min = 0, x_max = 0, y_min = 0, y_max = 0, z_min = 0, z_max = 0;
		Vector3 center;
		for (int j = 0; j < 8; j++) {
			const float d_x = x_vec.dot(endpoints[j]);
			const float d_y = y_vec.dot(endpoints[j]);
			const float d_z = z_vec.dot(endpoints[j]);
			if (j == 0 || d_x < x_min) {
				x_min = d_x;
			}
			if (j == 0 || d_x > x_max) {
				x_max = d_x;
			}
			if (j == 0 || d_y < y_min) {
				y_min = d_y;
			}
			if (j == 0 || d_y > y_max) {
				y_max = d_y;
			}
			if (j == 0 || d_z < z_min) {
				z_min = d_z;
			}
			if (j == 0 || d_z > z_max) {
				z_max = d_z;
			}
			center += endpoints[j];
		}
		center *= 0.125;

		// A sphere round the slice keeps the cascade's size fixed while the
		// view turns; one texel of room on each side for filtering.
		float radius = 0;
		for (int j = 0; j < 8; j++) {
			radius = MAX(radius, center.distance_to(endpoints[j]));
		}
		// At 1024 texels a radius of 10 becomes about 10.02: the original diameter then fills 1022
		// texels and leaves one free at each edge.
		radius *= shadow_size / (shadow_size - 2.0);
		float bias_scale = 1.0;
		if (i == 0) {
			first_radius = radius;
		} else {
			// Later splits cover more ground per texel, so the scale grows with the radius: 40
			// after a first radius of 10 gives 4. The first split must therefore be handled before
			// the others.
			bias_scale = radius / first_radius;
		}

		float x_min_cam = x_vec.dot(center) - radius;
		float x_max_cam = x_vec.dot(center) + radius;
		float y_min_cam = y_vec.dot(center) - radius;
		float y_max_cam = y_vec.dot(center) + radius;
		const float z_min_cam = z_vec.dot(center) - radius;

		if (stable) {
			// Whole texels only, so the shadow does not shimmer as the view moves.
			const float unit = (float)(radius * 2.0 / shadow_size);
			// With radius 8 and 1024 texels a unit is 0.015625, so a border at 3.02 moves to
			// 3.015625. Small camera moves then leave the borders in place or shift them by whole
			// texels.
			x_max_cam = Math::stepify(x_max_cam, unit);
			x_min_cam = Math::stepify(x_min_cam, unit);
			y_max_cam = Math::stepify(y_max_cam, unit);
			y_min_cam = Math::stepify(y_min_cam, unit);
		}

		Vector<Plane> light_frustum_planes;
		light_frustum_planes.resize(6);
		// The plane normals point outwards. The sides follow the slice's own bounds, which are
		// tighter than the sphere, so casters that cannot shade the slice are not drawn.
		light_frustum_planes.write[0] = Plane(x_vec, x_max);
		light_frustum_planes.write[1] = Plane(-x_vec, -x_min);
		light_frustum_planes.write[2] = Plane(y_vec, y_max);
		light_frustum_planes.write[3] = Plane(-y_vec, -y_min);
		light_frustum_planes.write[4] = Plane(z_vec, z_max + 1e6); // casters far behind the slice still shade it
		// Light travels along -z_vec, so anything wholly below z_min lies beyond the slice and
		// cannot shade it.
		light_frustum_planes.write[5] = Plane(-z_vec, -z_min);

		bool split_animated = false; // only the optimised range's casters count
		const int cull_count = _cull_shadow_casters(p_scenario, light_frustum_planes, -p_light_transform.basis.get_axis(2), p_light_transform.origin, split_animated);

		// The map's camera must stand in front of the caster nearest the light, or that caster
		// would be cut off. The search starts at the slice's own front and moves back for each box
		// that reaches further.
		float z_max_cam = z_max;
		for (int j = 0; j < cull_count; j++) {
			const AABB &box = instance_shadow_cull_result[j]->transformed_aabb;
			const Vector3 box_center = box.position + box.size * 0.5;
			const float max_d = z_vec.dot(box_center) + Math::abs(z_vec.x) * box.size.x * 0.5 + Math::abs(z_vec.y) * box.size.y * 0.5 + Math::abs(z_vec.z) * box.size.z * 0.5;
			if (max_d > z_max_cam) {
				z_max_cam = max_d;
			}
		}

		const float half_x = (x_max_cam - x_min_cam) * 0.5;
		const float half_y = (y_max_cam - y_min_cam) * 0.5;
		CameraMatrix ortho_camera;
		// Depth starts at 0 at the camera and ends at the back of the sphere. With z_max_cam 12
		// and z_min_cam -6 the camera covers a depth of 18.
		ortho_camera.set_orthogonal(-half_x, half_x, -half_y, half_y, 0, z_max_cam - z_min_cam);
		Transform ortho_transform;
		ortho_transform.basis = p_light_transform.basis;
		// The bounds are coordinates along the light's axes, so multiplying each by its axis and
		// adding them up gives the world position, centred on the map sideways.
		ortho_transform.origin = x_vec * (x_min_cam + half_x) + y_vec * (y_min_cam + half_y) + z_vec * z_max_cam;

		// render_shadow receives the light and the split's number but no camera, so the camera has
		// to be stored under that number first.
		RSG::scene_render->light_instance_set_shadow_transform(light->light_instance, ortho_camera, ortho_transform, 0, distances[i + 1], i, bias_scale);
		RSG::scene_render->render_shadow(light->light_instance, p_shadow_atlas, i, scene_casters(instance_shadow_cull_result), cull_count);
	}
	return animated;
}

bool RedoruRezizeScene::_omni_light_shadow(Instance *p_instance, const Transform &p_light_transform, RID p_shadow_atlas, Scenario *p_scenario) {
	InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->base_data);
	const float radius = RSG::storage->light_get_param(p_instance->base, RedoruRezize::LIGHT_PARAM_RANGE);
	bool animated = false;

	// The cube needs both the light's setting and a renderer that can draw it; otherwise the light
	// falls through to the two paraboloid passes.
	if (RSG::storage->light_omni_get_shadow_mode(p_instance->base) == RedoruRezize::LIGHT_OMNI_SHADOW_CUBE && RSG::scene_render->light_instances_can_render_shadow_cube()) {
		CameraMatrix face_camera;
		// Six square views of 90 degrees meet edge to edge, so together they see all round the
		// light without a gap. The far plane is the light's range.
		face_camera.set_perspective(90, 1, 0.01, radius, false);
		for (int f = 0; f < 6; f++) {
			Transform local;
			local.set_look_at(Vector3(), view_normals[f], view_up[f]);
			const Transform face_transform = p_light_transform * local;
			const Vector<Plane> planes = face_camera.get_projection_planes(face_transform);
			const int cull_count = _cull_shadow_casters(p_scenario, planes, -face_transform.basis.get_axis(2), face_transform.origin, animated);
			RSG::scene_render->light_instance_set_shadow_transform(light->light_instance, face_camera, face_transform, radius, 0, f, 1.0);
			RSG::scene_render->render_shadow(light->light_instance, p_shadow_atlas, f, scene_casters(instance_shadow_cull_result), cull_count);
		}
		// The cube as a whole, for the renderer's lookups.
		RSG::scene_render->light_instance_set_shadow_transform(light->light_instance, CameraMatrix(), p_light_transform, radius, 0, 0, 1.0);
		return animated;
	}

	// Dual paraboloid: the half spaces behind and in front of the light.
	for (int p = 0; p < 2; p++) {
		const float z = p == 0 ? -1 : 1;
		// In the light's space the first pass covers z from -radius to 0 and the second 0 to
		// radius. The slanted planes have unit normals and lie at distance radius, so they touch
		// the range sphere and cut away corners without losing a caster inside it.
		const Plane local_planes[6] = {
			Plane(Vector3(0, 0, z), radius),
			Plane(Vector3(1, 0, z).normalized(), radius),
			Plane(Vector3(-1, 0, z).normalized(), radius),
			Plane(Vector3(0, 1, z).normalized(), radius),
			Plane(Vector3(0, -1, z).normalized(), radius),
			Plane(Vector3(0, 0, -z), 0),
		};
		Vector<Plane> planes;
		planes.resize(6);
		for (int j = 0; j < 6; j++) {
			// The octree is culled in world space, so the planes are moved there from the light's
			// space.
			planes.write[j] = p_light_transform.xform(local_planes[j]);
		}
		const int cull_count = _cull_shadow_casters(p_scenario, planes, p_light_transform.basis.get_axis(2) * z, p_light_transform.origin, animated);
		// A paraboloid cannot be written as a projection matrix, so a default one is passed with
		// the light's own transform, and p tells the two halves apart.
		RSG::scene_render->light_instance_set_shadow_transform(light->light_instance, CameraMatrix(), p_light_transform, radius, 0, p, 1.0);
		RSG::scene_render->render_shadow(light->light_instance, p_shadow_atlas, p, scene_casters(instance_shadow_cull_result), cull_count);
	}
	return animated;
}

bool RedoruRezizeScene::_spot_light_shadow(Instance *p_instance, const Transform &p_light_transform, RID p_shadow_atlas, Scenario *p_scenario) {
	InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->base_data);
	const float radius = RSG::storage->light_get_param(p_instance->base, RedoruRezize::LIGHT_PARAM_RANGE);
	const float angle = RSG::storage->light_get_param(p_instance->base, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE);
	bool animated = false;

	CameraMatrix spot_camera;
	// The parameter runs from the cone's axis to its edge while set_perspective takes the full
	// opening, hence the doubling: 30 becomes 60. The square view encloses the round cone, so one
	// pass is enough.
	spot_camera.set_perspective(angle * 2.0, 1.0, 0.01, radius, false);
	const Vector<Plane> planes = spot_camera.get_projection_planes(p_light_transform);
	const int cull_count = _cull_shadow_casters(p_scenario, planes, -p_light_transform.basis.get_axis(2), p_light_transform.origin, animated);
	// The camera is stored as pass 0 before render_shadow is called for that pass, as with the
	// other light types.
	RSG::scene_render->light_instance_set_shadow_transform(light->light_instance, spot_camera, p_light_transform, radius, 0, 0, 1.0);
	RSG::scene_render->render_shadow(light->light_instance, p_shadow_atlas, 0, scene_casters(instance_shadow_cull_result), cull_count);
	return animated;
}
