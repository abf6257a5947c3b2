#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "core/templates/pool_vector_resize_together.h"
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

void CPUParticles::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	RedoruRezize::get_singleton()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

