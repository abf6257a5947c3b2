/*
 * Holds the data and small helpers shared by the 2D and 3D CPU particle nodes: how each parameter
 * appears as properties, how a fresh curve is fitted to its parameter, and how slot jitter and
 * colour bytes are computed. Both tables are indexed by the parameter's number.
 */
#include "scene/particles_common/cpu_particles_settings.h"

// Rows must keep the order of the Parameter enum, as the row number is bound as the property
// index. Row 1 gives angular_velocity, angular_velocity_random and angular_velocity_curve; row 0
// gets no curve property.
const CPUParticlesParamProps cpu_particles_param_props[CPUParticlesEnums::PARAM_MAX] = {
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

namespace {

// The value range a fresh curve gets for each parameter; equal bounds leave
// it alone.
const float cpu_particles_curve_ranges[CPUParticlesEnums::PARAM_MAX][2] = {
	{ 0, 0 }, // initial linear velocity
	{ -360, 360 }, // angular velocity
	{ -500, 500 }, // orbit velocity
	{ -200, 200 }, // linear accel
	{ -200, 200 }, // radial accel
	{ -200, 200 }, // tangential accel
	{ 0, 100 }, // damping
	{ -360, 360 }, // angle
	{ 0, 0 }, // scale
	{ -1, 1 }, // hue variation
	{ 0, 200 }, // anim speed
	{ 0, 0 }, // anim offset
};

} // namespace

void cpu_particles_fit_curve(const Ref<Curve> &p_curve, int p_param) {
	const float lower = cpu_particles_curve_ranges[p_param][0];
	const float upper = cpu_particles_curve_ranges[p_param][1];
	if (lower == upper) {
		return;
	}
	// A curve fitted once has two points, so it keeps its first range even when it is later given
	// to another parameter.
	if (p_curve.is_null() || p_curve->get_point_count() != 0 || p_curve->get_min_value() != 0 || p_curve->get_max_value() != 1) {
		return;
	}
	p_curve->add_point(Vector2(0, 1));
	p_curve->add_point(Vector2(1, 1));
	p_curve->set_min_value(lower);
	p_curve->set_max_value(upper);
}

// Each step is reversible modulo 2^32, as the multiplier is odd, so different inputs never
// collide; 0 stays 0. The last fold mixes high bits into the low 16, which the slot jitter uses.
uint32_t cpu_particles_phase_hash(uint32_t x) {
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = (x >> uint32_t(16)) ^ x;
	return x;
}

uint8_t cpu_particles_color_byte(float p_channel) {
	const double v = double(p_channel) * 255.0;
	// Clamped before the cast, then truncated: 0.5 gives 127, 1.2 gives 255 and -0.1 gives 0.
	return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : int(v)));
}
