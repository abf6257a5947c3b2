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
	buffer_mutex = Mutex::create();
	set_emitting(true);
	set_amount(8);
	set_use_local_coordinates(true);
	_update_mesh_texture();
}

CPUParticles2D::~CPUParticles2D() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->free(multimesh);
	rs->free(mesh);
	memdelete(buffer_mutex);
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
	// Past it, RECORD_FLOATS * p_amount overflows an int and would size the
	// record array short of the particles written into it.
	ERR_FAIL_COND(p_amount > MAX_AMOUNT);
	// Every array grows before any is written: when the allocator refuses
	// one, the pool and the amount stay as they were.
	const int old_amount = particles.size();
	Error grown;
	{
		MutexLock lock(buffer_mutex);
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


String CPUParticles2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	Ref<Material> material = get_material();
	CanvasItemMaterial *mat = Object::cast_to<CanvasItemMaterial>(material.ptr());
	const bool frames_hidden = material.is_null() || (mat && !mat->get_particles_animation());
	if (frames_hidden && _is_animated()) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		// The run-time carries no editor texts: the item is its marker alone.
		warning += "- ";
	}
	return warning;
}
