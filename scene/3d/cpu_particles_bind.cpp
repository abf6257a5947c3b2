// Script interface of CPUParticles: methods, grouped properties, constants,
// the curve ranges, the properties hidden by the settings and the warning.

#include "scene/3d/cpu_particles.h"

#include "core/object/class_db.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"

namespace {

// One parameter's properties: group and prefix (null: shares the group
// before), value name, value range, whether a curve property exists.
struct CPUParticles3DParamProps {
	const char *group;
	const char *prefix;
	const char *name;
	const char *range;
	bool has_curve;
};

const CPUParticles3DParamProps cpu_particles_3d_param_props[CPUParticles::PARAM_MAX] = {
	{ "Initial Velocity", "initial_", "initial_velocity", "0,1000,0.01,or_greater", false },
	{ "Angular Velocity", "angular_", "angular_velocity", "-720,720,0.01,or_lesser,or_greater", true },
	{ "Orbit Velocity", "orbit_", "orbit_velocity", "-1000,1000,0.01,or_lesser,or_greater", true },
	{ "Linear Accel", "linear_", "linear_accel", "-100,100,0.01,or_lesser,or_greater", true },
	{ "Radial Accel", "radial_", "radial_accel", "-100,100,0.01,or_lesser,or_greater", true },
	{ "Tangential Accel", "tangential_", "tangential_accel", "-100,100,0.01,or_lesser,or_greater", true },
	{ "Damping", "", "damping", "0,100,0.01", true },
	{ "Angle", "", "angle", "-720,720,0.1,or_lesser,or_greater", true },
	{ "Scale", "", "scale_amount", "0,1000,0.01,or_greater", true },
	{ "Hue Variation", "hue_", "hue_variation", "-1,1,0.01", true },
	{ "Animation", "anim_", "anim_speed", "0,128,0.01,or_greater", true },
	{ nullptr, nullptr, "anim_offset", "0,1,0.01", true },
};

// A material that draws per-instance particle data.
bool cpu_particles_3d_material_fits(const Ref<Material> &p_material) {
	if (Object::cast_to<ShaderMaterial>(p_material.ptr())) {
		return true;
	}
	const SpatialMaterial *spatial = Object::cast_to<SpatialMaterial>(p_material.ptr());
	return spatial && spatial->get_billboard_mode() == SpatialMaterial::BILLBOARD_PARTICLES;
}

} // namespace

void CPUParticles::_validate_property(PropertyInfo &property) const {
	const struct {
		const char *name;
		bool hidden;
	} rules[] = {
		{ "color", color_ramp.is_valid() },
		{ "emission_sphere_radius", emission_shape != EMISSION_SHAPE_SPHERE },
		{ "emission_box_extents", emission_shape != EMISSION_SHAPE_BOX },
		{ "emission_points", emission_shape < EMISSION_SHAPE_POINTS },
		{ "emission_colors", emission_shape < EMISSION_SHAPE_POINTS },
		{ "emission_normals", emission_shape != EMISSION_SHAPE_DIRECTED_POINTS },
	};
	for (const auto &rule : rules) {
		if (rule.hidden && property.name == rule.name) {
			property.usage = 0;
		}
	}
	// Orbiting exists only in the flat mode.
	if (property.name.begins_with("orbit_") && !particle_flags[FLAG_DISABLE_Z]) {
		property.usage = 0;
	}
}

String CPUParticles::get_configuration_warning() const {
	String warning = GeometryInstance::get_configuration_warning();
	const bool mesh_found = mesh.is_valid();
	bool material_found = false;
	if (mesh_found) {
		// The last surface decides.
		for (int j = 0; j < mesh->get_surface_count(); j++) {
			material_found = cpu_particles_3d_material_fits(mesh->surface_get_material(j));
		}
	}
	material_found = material_found || cpu_particles_3d_material_fits(get_material_override());
	const bool animated = params[PARAM_ANIM_SPEED] != 0 || params[PARAM_ANIM_OFFSET] != 0 ||
			param_curves[PARAM_ANIM_SPEED].is_valid() || param_curves[PARAM_ANIM_OFFSET].is_valid();
	// The run-time carries no editor texts: each item is its marker alone.
	const bool items[] = { !mesh_found, !material_found && animated };
	for (bool item : items) {
		if (!item) {
			continue;
		}
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += "- ";
	}
	return warning;
}

void CPUParticles::_bind_methods() {
	ClassDB::bind_method("set_emitting", &CPUParticles::set_emitting);
	ClassDB::bind_method("set_amount", &CPUParticles::set_amount);
	ClassDB::bind_method("set_lifetime", &CPUParticles::set_lifetime);
	ClassDB::bind_method("set_one_shot", &CPUParticles::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &CPUParticles::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &CPUParticles::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &CPUParticles::set_randomness_ratio);
	ClassDB::bind_method("set_lifetime_randomness", &CPUParticles::set_lifetime_randomness);
	ClassDB::bind_method("set_use_local_coordinates", &CPUParticles::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &CPUParticles::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &CPUParticles::set_fractional_delta);
	ClassDB::bind_method("set_speed_scale", &CPUParticles::set_speed_scale);
	ClassDB::bind_method("is_emitting", &CPUParticles::is_emitting);
	ClassDB::bind_method("get_amount", &CPUParticles::get_amount);
	ClassDB::bind_method("get_lifetime", &CPUParticles::get_lifetime);
	ClassDB::bind_method("get_one_shot", &CPUParticles::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &CPUParticles::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &CPUParticles::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &CPUParticles::get_randomness_ratio);
	ClassDB::bind_method("get_lifetime_randomness", &CPUParticles::get_lifetime_randomness);
	ClassDB::bind_method("get_use_local_coordinates", &CPUParticles::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &CPUParticles::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &CPUParticles::get_fractional_delta);
	ClassDB::bind_method("get_speed_scale", &CPUParticles::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &CPUParticles::set_draw_order);
	ClassDB::bind_method("get_draw_order", &CPUParticles::get_draw_order);
	ClassDB::bind_method("set_mesh", &CPUParticles::set_mesh);
	ClassDB::bind_method("get_mesh", &CPUParticles::get_mesh);
	ClassDB::bind_method("restart", &CPUParticles::restart);
	ClassDB::bind_method("convert_from_particles", &CPUParticles::convert_from_particles);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_EXP_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_EXP_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime_randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_lifetime_randomness", "get_lifetime_randomness");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime,View Depth"), "set_draw_order", "get_draw_order");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);

	ClassDB::bind_method("set_direction", &CPUParticles::set_direction);
	ClassDB::bind_method("get_direction", &CPUParticles::get_direction);
	ClassDB::bind_method("set_spread", &CPUParticles::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles::get_spread);
	ClassDB::bind_method("set_flatness", &CPUParticles::set_flatness);
	ClassDB::bind_method("get_flatness", &CPUParticles::get_flatness);
	ClassDB::bind_method("set_param", &CPUParticles::set_param);
	ClassDB::bind_method("get_param", &CPUParticles::get_param);
	ClassDB::bind_method("set_param_randomness", &CPUParticles::set_param_randomness);
	ClassDB::bind_method("get_param_randomness", &CPUParticles::get_param_randomness);
	ClassDB::bind_method("set_param_curve", &CPUParticles::set_param_curve);
	ClassDB::bind_method("get_param_curve", &CPUParticles::get_param_curve);
	ClassDB::bind_method("set_color", &CPUParticles::set_color);
	ClassDB::bind_method("get_color", &CPUParticles::get_color);
	ClassDB::bind_method("set_color_ramp", &CPUParticles::set_color_ramp);
	ClassDB::bind_method("get_color_ramp", &CPUParticles::get_color_ramp);
	ClassDB::bind_method("set_particle_flag", &CPUParticles::set_particle_flag);
	ClassDB::bind_method("get_particle_flag", &CPUParticles::get_particle_flag);
	ClassDB::bind_method("set_emission_shape", &CPUParticles::set_emission_shape);
	ClassDB::bind_method("get_emission_shape", &CPUParticles::get_emission_shape);
	ClassDB::bind_method("set_emission_sphere_radius", &CPUParticles::set_emission_sphere_radius);
	ClassDB::bind_method("get_emission_sphere_radius", &CPUParticles::get_emission_sphere_radius);
	ClassDB::bind_method("set_emission_box_extents", &CPUParticles::set_emission_box_extents);
	ClassDB::bind_method("get_emission_box_extents", &CPUParticles::get_emission_box_extents);
	ClassDB::bind_method("set_emission_points", &CPUParticles::set_emission_points);
	ClassDB::bind_method("get_emission_points", &CPUParticles::get_emission_points);
	ClassDB::bind_method("set_emission_normals", &CPUParticles::set_emission_normals);
	ClassDB::bind_method("get_emission_normals", &CPUParticles::get_emission_normals);
	ClassDB::bind_method("set_emission_colors", &CPUParticles::set_emission_colors);
	ClassDB::bind_method("get_emission_colors", &CPUParticles::get_emission_colors);
	ClassDB::bind_method("get_gravity", &CPUParticles::get_gravity);
	ClassDB::bind_method("set_gravity", &CPUParticles::set_gravity);
	ClassDB::bind_method("_update_render_thread", &CPUParticles::_update_render_thread);

	ADD_GROUP("Emission Shape", "emission_");
	// 65536 marks the property that decides which emission properties show.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points", PROPERTY_USAGE_DEFAULT | 65536), "set_emission_shape", "get_emission_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01"), "set_emission_sphere_radius", "get_emission_sphere_radius");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "emission_box_extents"), "set_emission_box_extents", "get_emission_box_extents");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "emission_points"), "set_emission_points", "get_emission_points");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "emission_normals"), "set_emission_normals", "get_emission_normals");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "emission_colors"), "set_emission_colors", "get_emission_colors");
	ADD_GROUP("Flags", "flag_");
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_rotate_y"), "set_particle_flag", "get_particle_flag", FLAG_ROTATE_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_disable_z"), "set_particle_flag", "get_particle_flag", FLAG_DISABLE_Z);
	ADD_GROUP("Direction", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "direction"), "set_direction", "get_direction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_flatness", "get_flatness");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity"), "set_gravity", "get_gravity");

	for (int i = 0; i < PARAM_MAX; i++) {
		const CPUParticles3DParamProps &props = cpu_particles_3d_param_props[i];
		if (i == PARAM_HUE_VARIATION) {
			// The base colour sits between the scale and the hue variation.
			ADD_GROUP("Color", "");
			ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
			ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_color_ramp", "get_color_ramp");
		}
		if (props.group) {
			ADD_GROUP(props.group, props.prefix);
		}
		const String name = props.name;
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, props.range), "set_param", "get_param", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name + "_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", i);
		if (props.has_curve) {
			ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, name + "_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", i);
		}
	}

	BIND_CONSTANT(PARAM_INITIAL_LINEAR_VELOCITY);
	BIND_CONSTANT(PARAM_ANGULAR_VELOCITY);
	BIND_CONSTANT(PARAM_ORBIT_VELOCITY);
	BIND_CONSTANT(PARAM_LINEAR_ACCEL);
	BIND_CONSTANT(PARAM_RADIAL_ACCEL);
	BIND_CONSTANT(PARAM_TANGENTIAL_ACCEL);
	BIND_CONSTANT(PARAM_DAMPING);
	BIND_CONSTANT(PARAM_ANGLE);
	BIND_CONSTANT(PARAM_SCALE);
	BIND_CONSTANT(PARAM_HUE_VARIATION);
	BIND_CONSTANT(PARAM_ANIM_SPEED);
	BIND_CONSTANT(PARAM_ANIM_OFFSET);
	BIND_CONSTANT(PARAM_MAX);
	BIND_CONSTANT(FLAG_ALIGN_Y_TO_VELOCITY);
	BIND_CONSTANT(FLAG_ROTATE_Y);
	BIND_CONSTANT(FLAG_DISABLE_Z);
	BIND_CONSTANT(FLAG_MAX);
	BIND_CONSTANT(EMISSION_SHAPE_POINT);
	BIND_CONSTANT(EMISSION_SHAPE_SPHERE);
	BIND_CONSTANT(EMISSION_SHAPE_BOX);
	BIND_CONSTANT(EMISSION_SHAPE_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_MAX);
}
