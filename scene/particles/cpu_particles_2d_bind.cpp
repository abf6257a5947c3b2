// Script interface of CPUParticles2D: methods, grouped properties, constants.

#include "scene/particles/cpu_particles_2d.h"

#include "core/object/class_db.h"

namespace {

// One parameter's properties: name prefix of its value/random/curve trio,
// the value's range, and whether it has a curve property.
struct CPUParticlesParamProps {
	const char *group;
	const char *prefix;
	const char *name;
	const char *range;
	bool has_curve;
};

const CPUParticlesParamProps cpu_particles_param_props[CPUParticles2D::PARAM_MAX] = {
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
	{ nullptr, nullptr, "anim_offset", "0,1,0.01", true }, // shares the "Animation" group
};

} // namespace

void CPUParticles2D::_bind_methods() {
	ClassDB::bind_method("set_emitting", &CPUParticles2D::set_emitting);
	ClassDB::bind_method("set_amount", &CPUParticles2D::set_amount);
	ClassDB::bind_method("set_lifetime", &CPUParticles2D::set_lifetime);
	ClassDB::bind_method("set_one_shot", &CPUParticles2D::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &CPUParticles2D::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &CPUParticles2D::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &CPUParticles2D::set_randomness_ratio);
	ClassDB::bind_method("set_lifetime_randomness", &CPUParticles2D::set_lifetime_randomness);
	ClassDB::bind_method("set_use_local_coordinates", &CPUParticles2D::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &CPUParticles2D::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &CPUParticles2D::set_fractional_delta);
	ClassDB::bind_method("set_speed_scale", &CPUParticles2D::set_speed_scale);
	ClassDB::bind_method("is_emitting", &CPUParticles2D::is_emitting);
	ClassDB::bind_method("get_amount", &CPUParticles2D::get_amount);
	ClassDB::bind_method("get_lifetime", &CPUParticles2D::get_lifetime);
	ClassDB::bind_method("get_one_shot", &CPUParticles2D::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &CPUParticles2D::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &CPUParticles2D::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &CPUParticles2D::get_randomness_ratio);
	ClassDB::bind_method("get_lifetime_randomness", &CPUParticles2D::get_lifetime_randomness);
	ClassDB::bind_method("get_use_local_coordinates", &CPUParticles2D::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &CPUParticles2D::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &CPUParticles2D::get_fractional_delta);
	ClassDB::bind_method("get_speed_scale", &CPUParticles2D::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &CPUParticles2D::set_draw_order);
	ClassDB::bind_method("get_draw_order", &CPUParticles2D::get_draw_order);
	ClassDB::bind_method("set_texture", &CPUParticles2D::set_texture);
	ClassDB::bind_method("get_texture", &CPUParticles2D::get_texture);
	ClassDB::bind_method("set_normalmap", &CPUParticles2D::set_normalmap);
	ClassDB::bind_method("get_normalmap", &CPUParticles2D::get_normalmap);
	ClassDB::bind_method("restart", &CPUParticles2D::restart);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime_randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_lifetime_randomness", "get_lifetime_randomness");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime"), "set_draw_order", "get_draw_order");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normalmap", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normalmap", "get_normalmap");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);

	ClassDB::bind_method("set_direction", &CPUParticles2D::set_direction);
	ClassDB::bind_method("get_direction", &CPUParticles2D::get_direction);
	ClassDB::bind_method("set_spread", &CPUParticles2D::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles2D::get_spread);
	ClassDB::bind_method("set_param", &CPUParticles2D::set_param);
	ClassDB::bind_method("get_param", &CPUParticles2D::get_param);
	ClassDB::bind_method("set_param_randomness", &CPUParticles2D::set_param_randomness);
	ClassDB::bind_method("get_param_randomness", &CPUParticles2D::get_param_randomness);
	ClassDB::bind_method("set_param_curve", &CPUParticles2D::set_param_curve);
	ClassDB::bind_method("get_param_curve", &CPUParticles2D::get_param_curve);
	ClassDB::bind_method("set_color", &CPUParticles2D::set_color);
	ClassDB::bind_method("get_color", &CPUParticles2D::get_color);
	ClassDB::bind_method("set_color_ramp", &CPUParticles2D::set_color_ramp);
	ClassDB::bind_method("get_color_ramp", &CPUParticles2D::get_color_ramp);
	ClassDB::bind_method("set_particle_flag", &CPUParticles2D::set_particle_flag);
	ClassDB::bind_method("get_particle_flag", &CPUParticles2D::get_particle_flag);
	ClassDB::bind_method("set_emission_shape", &CPUParticles2D::set_emission_shape);
	ClassDB::bind_method("get_emission_shape", &CPUParticles2D::get_emission_shape);
	ClassDB::bind_method("set_emission_sphere_radius", &CPUParticles2D::set_emission_sphere_radius);
	ClassDB::bind_method("get_emission_sphere_radius", &CPUParticles2D::get_emission_sphere_radius);
	ClassDB::bind_method("set_emission_rect_extents", &CPUParticles2D::set_emission_rect_extents);
	ClassDB::bind_method("get_emission_rect_extents", &CPUParticles2D::get_emission_rect_extents);
	ClassDB::bind_method("set_emission_points", &CPUParticles2D::set_emission_points);
	ClassDB::bind_method("get_emission_points", &CPUParticles2D::get_emission_points);
	ClassDB::bind_method("set_emission_normals", &CPUParticles2D::set_emission_normals);
	ClassDB::bind_method("get_emission_normals", &CPUParticles2D::get_emission_normals);
	ClassDB::bind_method("set_emission_colors", &CPUParticles2D::set_emission_colors);
	ClassDB::bind_method("get_emission_colors", &CPUParticles2D::get_emission_colors);
	ClassDB::bind_method("get_gravity", &CPUParticles2D::get_gravity);
	ClassDB::bind_method("set_gravity", &CPUParticles2D::set_gravity);
	ClassDB::bind_method("convert_from_particles", &CPUParticles2D::convert_from_particles);
	ClassDB::bind_method("_update_render_thread", &CPUParticles2D::_update_render_thread);
	ClassDB::bind_method("_texture_changed", &CPUParticles2D::_texture_changed);

	ADD_GROUP("Emission Shape", "emission_");
	// 65536 marks the property that decides which emission properties show.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points", PROPERTY_USAGE_DEFAULT | 65536), "set_emission_shape", "get_emission_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01"), "set_emission_sphere_radius", "get_emission_sphere_radius");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "emission_rect_extents"), "set_emission_rect_extents", "get_emission_rect_extents");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "emission_points"), "set_emission_points", "get_emission_points");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "emission_normals"), "set_emission_normals", "get_emission_normals");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "emission_colors"), "set_emission_colors", "get_emission_colors");
	ADD_GROUP("Flags", "flag_");
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_GROUP("Direction", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "direction"), "set_direction", "get_direction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "gravity"), "set_gravity", "get_gravity");

	for (int i = 0; i < PARAM_MAX; i++) {
		const CPUParticlesParamProps &props = cpu_particles_param_props[i];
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
	BIND_CONSTANT(EMISSION_SHAPE_RECTANGLE);
	BIND_CONSTANT(EMISSION_SHAPE_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_MAX);
}
