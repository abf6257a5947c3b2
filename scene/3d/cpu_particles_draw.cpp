// Drawing of CPUParticles: the instance buffer, its hand-over to the
// server, the redraw connection and the notifications.

#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "core/templates/sort_array.h"
#include "scene/main/viewport.h"
#include "servers/redoru_rezize.h"

#include <cstring>

// Fills the first 12 floats of a slot, three rows of three basis values and one origin value; row
// 1 takes floats 4 to 7, with origin.y in 7. An inactive particle gets zeros, which shrink its
// instance to a point, so the slot stays in place but shows nothing.
void CPUParticles::_write_slot_transform(float *r_slot, const Particle &p) const {
	if (!p.active) {
		memset(r_slot, 0, sizeof(float) * 12);
		return;
	}
	// Global-space particles are drawn relative to the node, whose global
	// transform the rendering instance applies.
	const Transform t = local_coords ? p.transform : inverse_global_transform * p.transform;
	for (int row = 0; row < 3; row++) {
		r_slot[row * 4 + 0] = t.basis.elements[row][0];
		r_slot[row * 4 + 1] = t.basis.elements[row][1];
		r_slot[row * 4 + 2] = t.basis.elements[row][2];
		r_slot[row * 4 + 3] = t.origin[row];
	}
}

// Rebuilds the whole buffer from the particles. The caller must hold buffer_mutex, as
// _update_internal does, because the hand-over may read the buffer on another thread.
void CPUParticles::_refresh_instance_buffer() {
	const int n = particles.size();
	PoolVector<float>::Write w = instance_buffer.write();
	PoolVector<Particle>::Read r = particles.read();
	const Particle *parray = r.ptr();
	const int *order = nullptr;
	PoolVector<int>::Write ow;
	if (draw_order != DRAW_ORDER_INDEX) {
		ow = draw_order_indices.write();
		int *indices = ow.ptr();
		// Starting from index order gives the cases that sort nothing, such as view depth without
		// a camera, a valid order.
		for (int i = 0; i < n; i++) {
			indices[i] = i;
		}
		if (draw_order == DRAW_ORDER_LIFETIME) {
			SortArray<int, SortLifetime> sorter;
			sorter.compare.particles = parray;
			sorter.sort(indices, n);
		} else if (draw_order == DRAW_ORDER_VIEW_DEPTH) {
			// A viewport is asked for only inside the tree; outside it the particles keep index
			// order.
			Viewport *vp = is_inside_tree() ? get_viewport() : nullptr;
			Spatial *camera = vp ? Object::cast_to<Spatial>(vp->get_camera()) : nullptr;
			if (camera) {
				// A camera looks along its negative Z, so the ascending sort along this axis puts
				// the farthest first. With the axis (0, 0, 1), a particle at z -10 is drawn before
				// one at z -2.
				Vector3 axis = camera->get_global_transform().basis.get_axis(2);
				if (local_coords) {
					// Local particles hold origins in node space, so the axis goes through the
					// inverse basis before it is compared with them.
					axis = inverse_global_transform.basis.xform(axis);
				}
				axis = axis.length() > 0 ? axis.normalized() : Vector3();
				SortArray<int, SortAxis> sorter;
				sorter.compare.particles = parray;
				sorter.compare.axis = axis;
				sorter.sort(indices, n);
			}
		}
		order = indices;
	}
	float *slot = w.ptr();
	// Slot k starts at float 17 * k: slot 2 at 34, with its colour and custom data from 46.
	for (int k = 0; k < n; k++, slot += INSTANCE_FLOATS) {
		const Particle &p = parray[order ? order[k] : k];
		_write_slot_transform(slot, p);
		_write_color_custom(slot + 12, p);
	}
	buffer_dirty = true;
}

// Holding the mutex through the call keeps a refresh from rewriting the buffer during the
// hand-over. Clearing the flag spares frames without new data another upload.
void CPUParticles::_update_render_thread() {
	buffer_mutex->lock();
	if (buffer_dirty) {
		RedoruRezize::get_singleton()->multimesh_set_as_bulk_array(multimesh, instance_buffer);
		buffer_dirty = false;
	}
	buffer_mutex->unlock();
}

void CPUParticles::_set_redraw(bool p_redraw) {
	_switch_redraw(p_redraw);
}

void CPUParticles::_draw_when_visible(bool p_draw) {
	RedoruRezize::get_singleton()->instance_geometry_set_flag(get_instance(), RedoruRezize::INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE, p_draw);
}

void CPUParticles::_notification(int p_what) {
	_notify_driver(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(emitting);
			if (emitting && system_time == 0) {
				_update_internal(); // the first frame already holds particles
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (emitting && system_time == 0) {
				_update_internal();
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// Updated before the local-space exit, because the view depth sort uses the inverse in
			// that mode.
			inverse_global_transform = get_global_transform().affine_inverse();
			if (local_coords) {
				break;
			}
			// Particles already emitted stay where they are in the world: the
			// slots follow the node's new inverse at once, each from the
			// particle the last refresh placed there.
			buffer_mutex->lock();
			const int n = particles.size();
			const int slots = instance_buffer.size() / INSTANCE_FLOATS;
			PoolVector<Particle>::Read r = particles.read();
			PoolVector<int>::Read order = draw_order_indices.read();
			PoolVector<float>::Write w = instance_buffer.write();
			for (int k = 0; k < slots; k++) {
				// Uses the same test as the refresh, so any value other than DRAW_ORDER_INDEX goes
				// through the stored order.
				const int index = draw_order == DRAW_ORDER_INDEX ? k : order[k];
				float *slot = &w[k * INSTANCE_FLOATS];
				if (index >= 0 && index < n) {
					// Only the 12 transform floats change here; colour and custom data stay from
					// the last refresh.
					_write_slot_transform(slot, r[index]);
				} else {
					memset(slot, 0, sizeof(float) * 12);
				}
			}
			buffer_dirty = true;
			buffer_mutex->unlock();
		} break;
	}
}
