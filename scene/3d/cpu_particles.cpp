#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "servers/redoru_rezize.h"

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
	particles.resize(p_amount);
	{
		PoolVector<Particle>::Write w = particles.write();
		for (int i = 0; i < p_amount; i++) {
			w[i].active = false;
			w[i].custom[3] = 0;
		}
	}
	buffer_mutex->lock();
	instance_buffer.resize(INSTANCE_FLOATS * p_amount);
	buffer_mutex->unlock();
	RedoruRezize::get_singleton()->multimesh_allocate(multimesh, p_amount, RedoruRezize::MULTIMESH_TRANSFORM_3D,
			RedoruRezize::MULTIMESH_COLOR_8BIT, RedoruRezize::MULTIMESH_CUSTOM_DATA_FLOAT);
	draw_order_indices.resize(p_amount);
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

