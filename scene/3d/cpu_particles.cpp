#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "core/templates/pool_vector_resize_together.h"
#include "servers/redoru_rezize.h"

namespace {

// The value range a fresh curve gets for each parameter, so that its points
// mean something on that parameter's scale; equal bounds leave it alone.
const float cpu_particles_3d_curve_ranges[CPUParticles::PARAM_MAX][2] = {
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

// Only an untouched curve (no points, range 0 to 1) is given the flat line
// at 1 and the range; an edited one is left as it is.
void cpu_particles_3d_adjust_curve_range(const Ref<Curve> &p_curve, float p_min, float p_max) {
	if (p_curve.is_null() || p_curve->get_point_count() != 0 || p_curve->get_min_value() != 0 || p_curve->get_max_value() != 1) {
		return;
	}
	p_curve->add_point(Vector2(0, 1));
	p_curve->add_point(Vector2(1, 1));
	p_curve->set_min_value(p_min);
	p_curve->set_max_value(p_max);
}

} // namespace

CPUParticles::CPUParticles() {
	// The mutex comes first: set_amount below already resizes the guarded buffer.
	buffer_mutex = Mutex::create();
	set_notify_transform(true);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	multimesh = rs->multimesh_create();
	rs->multimesh_set_visible_instances(multimesh, 0);
	set_base(multimesh);
	set_emitting(true);
	params[PARAM_SCALE] = 1;
	set_amount(8);
}

CPUParticles::~CPUParticles() {
	RedoruRezize::get_singleton()->free(multimesh);
	memdelete(buffer_mutex);
}

void CPUParticles::set_emitting(bool p_emitting) {
	if (emitting == p_emitting) {
		return;
	}
	emitting = p_emitting;
	// Switching off keeps processing: live particles finish, and the driver
	// stops once the node has been idle long enough.
	if (emitting) {
		set_process_internal(true);
		if (system_time == 0) {
			_update_internal(); // the frame in which emission starts already holds particles
		}
	}
}

void CPUParticles::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	ERR_FAIL_COND(p_amount > MAX_AMOUNT);
	// Every array grows before any is written: when the allocator refuses
	// one, the pool and the amount stay as they were.
	const int old_amount = particles.size();
	Error grown;
	{
		MutexLock lock(buffer_mutex);
		// The copy last handed over may be being read on the server's
		// thread, and a shared array that is being read refuses to resize:
		// the buffer takes a copy of its own first (only the hand-over,
		// under this mutex, shares it again).
		instance_buffer.write().release();
		grown = pool_vectors_resize_together(particles, p_amount, instance_buffer, INSTANCE_FLOATS * p_amount, draw_order_indices, p_amount);
	}
	ERR_FAIL_COND_MSG(grown != OK, "Out of memory for " + itos(p_amount) + " particles; the amount stays " + itos(old_amount) + ".");
	{
		PoolVector<Particle>::Write w = particles.write();
		for (int i = 0; i < p_amount; i++) {
			w[i].active = false;
			w[i].custom[3] = 0;
		}
	}
	RedoruRezize::get_singleton()->multimesh_allocate(multimesh, p_amount, RedoruRezize::MULTIMESH_TRANSFORM_3D,
			RedoruRezize::MULTIMESH_COLOR_8BIT, RedoruRezize::MULTIMESH_CUSTOM_DATA_FLOAT);
	// A move before the first refresh redraws the slots through this order,
	// so it names every particle from the start.
	PoolVector<int>::Write ow = draw_order_indices.write();
	for (int i = 0; i < p_amount; i++) {
		ow[i] = i;
	}
}

void CPUParticles::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	lifetime = p_lifetime;
}

void CPUParticles::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	RedoruRezize::get_singleton()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

void CPUParticles::set_param(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
}

float CPUParticles::get_param(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

void CPUParticles::set_param_randomness(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param_randomness[p_param] = p_value;
}

float CPUParticles::get_param_randomness(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return param_randomness[p_param];
}

void CPUParticles::set_param_curve(Parameter p_param, const Ref<Curve> &p_curve) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param_curves[p_param] = p_curve;
	const float lower = cpu_particles_3d_curve_ranges[p_param][0];
	const float upper = cpu_particles_3d_curve_ranges[p_param][1];
	if (lower != upper) {
		cpu_particles_3d_adjust_curve_range(p_curve, lower, upper);
	}
}

Ref<Curve> CPUParticles::get_param_curve(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Curve>());
	return param_curves[p_param];
}

void CPUParticles::set_particle_flag(Flags p_flag, bool p_enable) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	particle_flags[p_flag] = p_enable;
}

bool CPUParticles::get_particle_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return particle_flags[p_flag];
}

void CPUParticles::set_emission_shape(EmissionShape p_shape) {
	ERR_FAIL_INDEX(p_shape, EMISSION_SHAPE_MAX);
	emission_shape = p_shape;
}

void CPUParticles::restart() {
	system_time = 0;
	idle_time = 0;
	step_remainder = 0;
	cycle_count = 0;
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

