// What scripts and resource files see of ParticlesMaterial: the bound
// methods, the grouped property list (its names, types and indices are
// what stored files hold; the hints describe, nothing clamps) and the
// enumeration values as plain class constants.

#include "scene/resources/particles_material.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"

namespace {

// Each row gives type, name, hint, hint text, setter, getter and index. NIL rows are headings:
// they have no accessors, and their hint text is the name prefix of the group. An index of -1
// marks an accessor that takes just the value; any other index is passed as its first argument, so
// "scale" with index 8 stands for set_param(PARAM_SCALE, value). The indices are plain numbers, so
// reordering Parameter or Flags would silently point rows at the wrong entry. The emission shape
// names must likewise follow the order of EmissionShape, from Point at 0 to Directed Points at 4.
const PropertyRow property_rows[] = {
	{ Variant::NIL, "Time", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::REAL, "lifetime_randomness", PROPERTY_HINT_RANGE, "0,1,0.01", "set_lifetime_randomness", "get_lifetime_randomness", -1 },
	{ Variant::NIL, "Trail", PROPERTY_HINT_NONE, "trail_", nullptr, nullptr, -1 },
	{ Variant::INT, "trail_divisor", PROPERTY_HINT_RANGE, "1,1000000,1", "set_trail_divisor", "get_trail_divisor", -1 },
	{ Variant::OBJECT, "trail_size_modifier", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_trail_size_modifier", "get_trail_size_modifier", -1 },
	{ Variant::OBJECT, "trail_color_modifier", PROPERTY_HINT_RESOURCE_TYPE, "GradientTexture", "set_trail_color_modifier", "get_trail_color_modifier", -1 },
	{ Variant::NIL, "Emission Shape", PROPERTY_HINT_NONE, "emission_", nullptr, nullptr, -1 },
	{ Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points", "set_emission_shape", "get_emission_shape", -1 },
	{ Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01,or_greater", "set_emission_sphere_radius", "get_emission_sphere_radius", -1 },
	{ Variant::VECTOR3, "emission_box_extents", PROPERTY_HINT_NONE, "", "set_emission_box_extents", "get_emission_box_extents", -1 },
	{ Variant::OBJECT, "emission_point_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_emission_point_texture", "get_emission_point_texture", -1 },
	{ Variant::OBJECT, "emission_normal_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_emission_normal_texture", "get_emission_normal_texture", -1 },
	{ Variant::OBJECT, "emission_color_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_emission_color_texture", "get_emission_color_texture", -1 },
	{ Variant::INT, "emission_point_count", PROPERTY_HINT_RANGE, "0,1000000,1", "set_emission_point_count", "get_emission_point_count", -1 },
	{ Variant::NIL, "Flags", PROPERTY_HINT_NONE, "flag_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "flag_align_y", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", 0 },
	{ Variant::BOOL, "flag_rotate_y", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", 1 },
	{ Variant::BOOL, "flag_disable_z", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", 2 },
	{ Variant::NIL, "Direction", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::VECTOR3, "direction", PROPERTY_HINT_NONE, "", "set_direction", "get_direction", -1 },
	{ Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01", "set_spread", "get_spread", -1 },
	{ Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01", "set_flatness", "get_flatness", -1 },
	{ Variant::NIL, "Gravity", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::VECTOR3, "gravity", PROPERTY_HINT_NONE, "", "set_gravity", "get_gravity", -1 },
	{ Variant::NIL, "Initial Velocity", PROPERTY_HINT_NONE, "initial_", nullptr, nullptr, -1 },
	{ Variant::REAL, "initial_velocity", PROPERTY_HINT_RANGE, "0,1000,0.01,or_lesser,or_greater", "set_param", "get_param", 0 },
	{ Variant::REAL, "initial_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 0 },
	{ Variant::NIL, "Angular Velocity", PROPERTY_HINT_NONE, "angular_", nullptr, nullptr, -1 },
	{ Variant::REAL, "angular_velocity", PROPERTY_HINT_RANGE, "-720,720,0.01,or_lesser,or_greater", "set_param", "get_param", 1 },
	{ Variant::REAL, "angular_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 1 },
	{ Variant::OBJECT, "angular_velocity_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 1 },
	{ Variant::NIL, "Orbit Velocity", PROPERTY_HINT_NONE, "orbit_", nullptr, nullptr, -1 },
	{ Variant::REAL, "orbit_velocity", PROPERTY_HINT_RANGE, "-1000,1000,0.01,or_lesser,or_greater", "set_param", "get_param", 2 },
	{ Variant::REAL, "orbit_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 2 },
	{ Variant::OBJECT, "orbit_velocity_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 2 },
	{ Variant::NIL, "Linear Accel", PROPERTY_HINT_NONE, "linear_", nullptr, nullptr, -1 },
	{ Variant::REAL, "linear_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater", "set_param", "get_param", 3 },
	{ Variant::REAL, "linear_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 3 },
	{ Variant::OBJECT, "linear_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 3 },
	{ Variant::NIL, "Radial Accel", PROPERTY_HINT_NONE, "radial_", nullptr, nullptr, -1 },
	{ Variant::REAL, "radial_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater", "set_param", "get_param", 4 },
	{ Variant::REAL, "radial_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 4 },
	{ Variant::OBJECT, "radial_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 4 },
	{ Variant::NIL, "Tangential Accel", PROPERTY_HINT_NONE, "tangential_", nullptr, nullptr, -1 },
	{ Variant::REAL, "tangential_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater", "set_param", "get_param", 5 },
	{ Variant::REAL, "tangential_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 5 },
	{ Variant::OBJECT, "tangential_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 5 },
	{ Variant::NIL, "Damping", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::REAL, "damping", PROPERTY_HINT_RANGE, "0,100,0.01,or_greater", "set_param", "get_param", 6 },
	{ Variant::REAL, "damping_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 6 },
	{ Variant::OBJECT, "damping_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 6 },
	{ Variant::NIL, "Angle", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::REAL, "angle", PROPERTY_HINT_RANGE, "-720,720,0.1,or_lesser,or_greater", "set_param", "get_param", 7 },
	{ Variant::REAL, "angle_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 7 },
	{ Variant::OBJECT, "angle_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 7 },
	{ Variant::NIL, "Scale", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::REAL, "scale", PROPERTY_HINT_RANGE, "0,1000,0.01,or_greater", "set_param", "get_param", 8 },
	{ Variant::REAL, "scale_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 8 },
	{ Variant::OBJECT, "scale_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 8 },
	{ Variant::NIL, "Color", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
	{ Variant::COLOR, "color", PROPERTY_HINT_NONE, "", "set_color", "get_color", -1 },
	{ Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "GradientTexture", "set_color_ramp", "get_color_ramp", -1 },
	{ Variant::NIL, "Hue Variation", PROPERTY_HINT_NONE, "hue_", nullptr, nullptr, -1 },
	{ Variant::REAL, "hue_variation", PROPERTY_HINT_RANGE, "-1,1,0.01", "set_param", "get_param", 9 },
	{ Variant::REAL, "hue_variation_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 9 },
	{ Variant::OBJECT, "hue_variation_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 9 },
	{ Variant::NIL, "Animation", PROPERTY_HINT_NONE, "anim_", nullptr, nullptr, -1 },
	{ Variant::REAL, "anim_speed", PROPERTY_HINT_RANGE, "0,128,0.01,or_greater", "set_param", "get_param", 10 },
	{ Variant::REAL, "anim_speed_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 10 },
	{ Variant::OBJECT, "anim_speed_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 10 },
	{ Variant::REAL, "anim_offset", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param", "get_param", 11 },
	{ Variant::REAL, "anim_offset_random", PROPERTY_HINT_RANGE, "0,1,0.01", "set_param_randomness", "get_param_randomness", 11 },
	{ Variant::OBJECT, "anim_offset_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture", "set_param_texture", "get_param_texture", 11 },
};

// Builds a row from one identifier, so the name scripts see cannot drift from the enumerator:
// QV_CONSTANT(PARAM_SCALE) becomes { "PARAM_SCALE", ParticlesMaterial::PARAM_SCALE }, with the
// value 8. A misspelt enumerator fails to compile.
#define QV_CONSTANT(m_name) \
	{ #m_name, ParticlesMaterial::m_name }

// Lists all three enumerations in one flat table, so names need their PARAM_, FLAG_ or
// EMISSION_SHAPE_ prefix to stay distinct. Values come from the class, and only the choice of
// names is made here: a new enumerator stays unknown to scripts until it gets a row. The three
// _MAX entries are exposed as well, as 12, 3 and 5, so a script can loop over all parameters, but
// its loop bound changes when an enumeration grows. The setters reject a _MAX value used as an
// index or shape.
const ConstantRow constant_rows[] = {
	QV_CONSTANT(PARAM_INITIAL_LINEAR_VELOCITY),
	QV_CONSTANT(PARAM_ANGULAR_VELOCITY),
	QV_CONSTANT(PARAM_ORBIT_VELOCITY),
	QV_CONSTANT(PARAM_LINEAR_ACCEL),
	QV_CONSTANT(PARAM_RADIAL_ACCEL),
	QV_CONSTANT(PARAM_TANGENTIAL_ACCEL),
	QV_CONSTANT(PARAM_DAMPING),
	QV_CONSTANT(PARAM_ANGLE),
	QV_CONSTANT(PARAM_SCALE),
	QV_CONSTANT(PARAM_HUE_VARIATION),
	QV_CONSTANT(PARAM_ANIM_SPEED),
	QV_CONSTANT(PARAM_ANIM_OFFSET),
	QV_CONSTANT(PARAM_MAX),
	QV_CONSTANT(FLAG_ALIGN_Y_TO_VELOCITY),
	QV_CONSTANT(FLAG_ROTATE_Y),
	QV_CONSTANT(FLAG_DISABLE_Z),
	QV_CONSTANT(FLAG_MAX),
	QV_CONSTANT(EMISSION_SHAPE_POINT),
	QV_CONSTANT(EMISSION_SHAPE_SPHERE),
	QV_CONSTANT(EMISSION_SHAPE_BOX),
	QV_CONSTANT(EMISSION_SHAPE_POINTS),
	QV_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS),
	QV_CONSTANT(EMISSION_SHAPE_MAX),
};

#undef QV_CONSTANT

} // namespace

// Uses the method's own name as the bound name. The property rows above refer to methods by these
// strings, so renaming a method changes its name for scripts and also requires editing each row
// that mentions it; the compiler checks the pointer here but not the strings there.
#define QV_BIND(m_name) ClassDB::bind_method(#m_name, &ParticlesMaterial::m_name)

// Exposes the settings and nothing else: flush_changes, generate_code and the key getters are left
// unbound, so scripts can change what the key is made of but have no access through here to the
// queue or the cache. Methods come first and the tables last, because the property rows name their
// accessors by string.
void ParticlesMaterial::_bind_methods() {
	QV_BIND(set_direction);
	QV_BIND(get_direction);
	QV_BIND(set_spread);
	QV_BIND(get_spread);
	QV_BIND(set_flatness);
	QV_BIND(get_flatness);
	// One pair of methods serves the value properties of all twelve parameters; the row index
	// tells them apart. A script calling it directly supplies that index itself, and one outside 0
	// to 11 is refused without storing or sending anything.
	QV_BIND(set_param);
	QV_BIND(get_param);
	QV_BIND(set_param_randomness);
	QV_BIND(get_param_randomness);
	// Takes any texture although the rows hint at CurveTexture. Another kind is stored and sent
	// too, and merely misses the default range set-up. Index 0, the initial velocity, has no curve
	// row in the property table, so its texture can be reached only through this method.
	QV_BIND(set_param_texture);
	QV_BIND(get_param_texture);
	QV_BIND(set_color);
	QV_BIND(get_color);
	// Also accepts any texture, where the row's hint suggests a GradientTexture; its presence is
	// what sets the ramp bit and hides the "color" property.
	QV_BIND(set_color_ramp);
	QV_BIND(get_color_ramp);
	// Shared by the three flag rows through indices 0 to 2. A flag has no uniform: it takes effect
	// only when the next flush picks a shader for the new key.
	QV_BIND(set_flag);
	QV_BIND(get_flag);
	// Like the flags, the shape is not sent as a value, so a script that changes it sees
	// get_current_key's shader stay in use until the flush.
	QV_BIND(set_emission_shape);
	QV_BIND(get_emission_shape);
	QV_BIND(set_emission_sphere_radius);
	QV_BIND(get_emission_sphere_radius);
	QV_BIND(set_emission_box_extents);
	QV_BIND(get_emission_box_extents);
	QV_BIND(set_emission_point_texture);
	QV_BIND(get_emission_point_texture);
	QV_BIND(set_emission_normal_texture);
	QV_BIND(get_emission_normal_texture);
	// The only one of the three emission textures whose presence can change the shader, and then
	// only with a points shape; the point and normal textures are plain uniforms.
	QV_BIND(set_emission_color_texture);
	QV_BIND(get_emission_color_texture);
	QV_BIND(set_emission_point_count);
	QV_BIND(get_emission_point_count);
	QV_BIND(set_trail_divisor);
	QV_BIND(get_trail_divisor);
	// Unlike set_param_texture, this one is typed to CurveTexture, so its range set-up needs no
	// conversion first.
	QV_BIND(set_trail_size_modifier);
	QV_BIND(get_trail_size_modifier);
	QV_BIND(set_trail_color_modifier);
	QV_BIND(get_trail_color_modifier);
	QV_BIND(get_gravity);
	// The getter returns the vector exactly as it was set, so a saved zero gravity loads back as
	// zero even though the server receives a tiny pull instead.
	QV_BIND(set_gravity);
	QV_BIND(set_lifetime_randomness);
	QV_BIND(get_lifetime_randomness);

	// The row count comes from the array itself, so rows can be added without updating a number or
	// ending the table with a marker. This works only while property_rows is a true array in this
	// scope; through a pointer, sizeof would measure the pointer.
	bind_property_rows(get_class_cstr_static(), property_rows, sizeof(property_rows) / sizeof(property_rows[0]));
	// Binds the enumerators as plain constants under the class name, which is why the rows carry
	// only a name and a value and no enumeration to belong to.
	bind_constant_rows(get_class_cstr_static(), constant_rows, sizeof(constant_rows) / sizeof(constant_rows[0]));
}

#undef QV_BIND
