#include "scene/particles/cpu_particles_2d.h"

#include "core/base/mutex.h"
#include "core/templates/pool_vector_resize_together.h"
#include "scene/resources/canvas_item_material.h"
#include "servers/redoru_rezize.h"

CPUParticles2D::CPUParticles2D() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	mesh = rs->mesh_create();
	multimesh = rs->multimesh_create();
	rs->multimesh_set_mesh(multimesh, mesh);
	update_mutex = Mutex::create();
	params[PARAM_SCALE] = 1;
	set_emitting(true);
	set_amount(8);
	set_use_local_coordinates(true);
	_update_mesh_texture();
}

CPUParticles2D::~CPUParticles2D() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->free(multimesh);
	rs->free(mesh);
	memdelete(update_mutex);
}

void CPUParticles2D::set_emitting(bool p_emitting) {
	if (emitting == p_emitting) {
		return;
	}
	emitting = p_emitting;
	// Switching off keeps processing: live particles finish, and the driver
	// stops once the node has been idle long enough.
	if (emitting) {
		set_process_internal(true);
	}
}

void CPUParticles2D::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	ERR_FAIL_COND(p_amount > MAX_AMOUNT);
	// Every array grows before any is written: when the allocator refuses
	// one, the pool and the amount stay as they were.
	const int old_amount = particles.size();
	Error grown;
	{
		MutexLock lock(update_mutex);
		// The array last handed to the server may still be read on its
		// thread, and a shared array that is being read refuses to resize:
		// take a copy of our own first.
		particle_data.write().release();
		grown = pool_vectors_resize_together(particles, p_amount, particle_data, RECORD_FLOATS * p_amount, particle_order, p_amount);
	}
	ERR_FAIL_COND_MSG(grown != OK, "Out of memory for " + itos(p_amount) + " particles; the amount stays " + itos(old_amount) + ".");
	{
		PoolVector<Particle>::Write w = particles.write();
		memset((void *)w.ptr(), 0, sizeof(Particle) * p_amount);
	}
	RedoruRezize::get_singleton()->multimesh_allocate(multimesh, p_amount, RedoruRezize::MULTIMESH_TRANSFORM_2D,
			RedoruRezize::MULTIMESH_COLOR_8BIT, RedoruRezize::MULTIMESH_CUSTOM_DATA_FLOAT);
	// A move before the first frame redraws the records through this order,
	// so it names every particle from the start.
	PoolVector<int>::Write ow = particle_order.write();
	for (int i = 0; i < p_amount; i++) {
		ow[i] = i;
	}
}

void CPUParticles2D::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	lifetime = p_lifetime;
}

void CPUParticles2D::set_use_local_coordinates(bool p_enable) {
	local_coords = p_enable;
	// World-space particles are drawn under the inverse of the node's
	// transform, which must follow every move.
	set_notify_transform(!p_enable);
}

void CPUParticles2D::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	if (texture.is_valid()) {
		texture->disconnect("changed", this, "_texture_changed");
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->connect("changed", this, "_texture_changed");
	}
	update();
	_update_mesh_texture();
}

void CPUParticles2D::set_normalmap(const Ref<Texture> &p_normalmap) {
	if (p_normalmap != normalmap) {
		normalmap = p_normalmap;
	}
	update();
}

void CPUParticles2D::set_param(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
}

float CPUParticles2D::get_param(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

void CPUParticles2D::set_param_randomness(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param_randomness[p_param] = p_value;
}

float CPUParticles2D::get_param_randomness(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return param_randomness[p_param];
}

// The value range a fresh curve gets for each parameter, so that its points
// mean something on that parameter's scale; a zero-width entry leaves the
// curve alone.
static const struct {
	float lower;
	float upper;
} cpu_particles_curve_ranges[CPUParticles2D::PARAM_MAX] = {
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

// Gives a valid, untouched curve (no points, range 0 to 1) a flat line at 1
// and the range [p_min, p_max]; any curve already edited is left as it is.
static void cpu_particles_adjust_curve_range(const Ref<Curve> &p_curve, float p_min, float p_max) {
	if (p_curve.is_null() || p_curve->get_point_count() != 0 || p_curve->get_min_value() != 0 || p_curve->get_max_value() != 1) {
		return;
	}
	p_curve->add_point(Vector2(0, 1));
	p_curve->add_point(Vector2(1, 1));
	p_curve->set_min_value(p_min);
	p_curve->set_max_value(p_max);
}

void CPUParticles2D::set_param_curve(Parameter p_param, const Ref<Curve> &p_curve) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param_curves[p_param] = p_curve;
	const float lower = cpu_particles_curve_ranges[p_param].lower;
	const float upper = cpu_particles_curve_ranges[p_param].upper;
	if (lower != upper) {
		cpu_particles_adjust_curve_range(p_curve, lower, upper);
	}
}

Ref<Curve> CPUParticles2D::get_param_curve(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Curve>());
	return param_curves[p_param];
}

void CPUParticles2D::set_particle_flag(Flags p_flag, bool p_enable) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	particle_flags[p_flag] = p_enable;
}

bool CPUParticles2D::get_particle_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return particle_flags[p_flag];
}

void CPUParticles2D::set_emission_shape(EmissionShape p_shape) {
	ERR_FAIL_INDEX(p_shape, EMISSION_SHAPE_MAX);
	emission_shape = p_shape;
}

void CPUParticles2D::restart() {
	time = 0;
	inactive_time = 0;
	frame_remainder = 0;
	cycle = 0;
	emitting = false;
	{
		const int n = particles.size();
		PoolVector<Particle>::Write w = particles.write();
		for (int i = 0; i < n; i++) {
			w[i].active = false;
		}
	}
	set_emitting(true);
}

void CPUParticles2D::_validate_property(PropertyInfo &property) const {
	const bool points = emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS;
	const struct {
		const char *name;
		bool hidden;
	} rules[] = {
		{ "color", color_ramp.is_valid() },
		{ "emission_sphere_radius", emission_shape != EMISSION_SHAPE_SPHERE },
		{ "emission_rect_extents", emission_shape != EMISSION_SHAPE_RECTANGLE },
		{ "emission_normals", emission_shape != EMISSION_SHAPE_DIRECTED_POINTS },
		{ "emission_points", !points },
		{ "emission_colors", !points },
	};
	for (const auto &rule : rules) {
		if (rule.hidden && property.name == rule.name) {
			property.usage = 0;
		}
	}
}

String CPUParticles2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	Ref<Material> material = get_material();
	CanvasItemMaterial *mat = Object::cast_to<CanvasItemMaterial>(material.ptr());
	const bool frames_hidden = material.is_null() || (mat && !mat->get_particles_animation());
	const bool animated = params[PARAM_ANIM_SPEED] != 0 || params[PARAM_ANIM_OFFSET] != 0 ||
			param_curves[PARAM_ANIM_SPEED].is_valid() || param_curves[PARAM_ANIM_OFFSET].is_valid();
	if (frames_hidden && animated) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		// The run-time carries no editor texts: the item is its marker alone.
		warning += "- ";
	}
	return warning;
}
