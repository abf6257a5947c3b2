// Drawing of CPUParticles2D: the instance buffer, the quad mesh, the upload
// registration and the notifications.

#include "scene/particles/cpu_particles_2d.h"

#include "core/base/mutex.h"
#include "core/templates/sort_array.h"
#include "scene/resources/texture_atlas.h"
#include "servers/redoru_rezize.h"

// Writes the first 8 floats of a record as two rows of four: the x parts of both axes, a zero and
// the origin's x, then the same for y. An unrotated particle at (5, 7) gives 1, 0, 0, 5, 0, 1, 0,
// 7. World-space particles are first brought into the node's space, because the canvas item
// applies the node's transform again when it draws.
void CPUParticles2D::_write_record_transform(float *r_record, const Particle &p) const {
	const Transform2D t = local_coords ? p.transform : inv_emission_transform * p.transform;
	r_record[0] = t.elements[0][0];
	r_record[1] = t.elements[1][0];
	r_record[2] = 0;
	r_record[3] = t.elements[2][0];
	r_record[4] = t.elements[0][1];
	r_record[5] = t.elements[1][1];
	r_record[6] = 0;
	r_record[7] = t.elements[2][1];
}

// Rewrites every record from the pool, in draw order. The lock keeps _update_render_thread from
// uploading a half-written array.
void CPUParticles2D::_update_particle_data_buffer() {
	buffer_mutex->lock();
	const int n = particles.size();
	PoolVector<Particle>::Read r = particles.read();
	const Particle *parray = r.ptr();
	PoolVector<int>::Write ow = particle_order.write();
	int *order = ow.ptr();
	if (draw_order == DRAW_ORDER_LIFETIME) {
		for (int i = 0; i < n; i++) {
			// Sorting starts from slot order each time, so the result does not depend on the order
			// left by the previous frame. In index order the array is neither rewritten nor read
			// here.
			order[i] = i;
		}
		SortArray<int, CPUParticlesOlderFirst<Particle>> sorter;
		sorter.compare.particles = parray;
		sorter.sort(order, n);
	}
	PoolVector<float>::Write w = particle_data.write();
	float *record = w.ptr();
	for (int k = 0; k < n; k++, record += RECORD_FLOATS) {
		const Particle &p = parray[draw_order == DRAW_ORDER_LIFETIME ? order[k] : k];
		if (!p.active) {
			// The instance count stays at the pool size, so a dead slot still has a record. A zero
			// transform collapses its quad to a point and nothing shows.
			memset(record, 0, sizeof(float) * RECORD_FLOATS);
			continue;
		}
		_write_record_transform(record, p);
		// The colour and custom floats follow the 8 transform floats, filling the remaining 5 of
		// RECORD_FLOATS.
		_write_color_custom(record + 8, p);
	}
	buffer_mutex->unlock();
}

// Hands the array to the server under the same lock as the writers. It may run on the render
// thread, so it touches nothing but the multimesh handle and the guarded array.
void CPUParticles2D::_update_render_thread() {
	buffer_mutex->lock();
	RedoruRezize::get_singleton()->multimesh_set_as_bulk_array(multimesh, particle_data);
	buffer_mutex->unlock();
}

void CPUParticles2D::_set_redraw(bool p_redraw) {
	// A canvas redraw is queued only when the switch reports true; the draw notification then
	// reads the new state of redraw.
	if (_switch_redraw(p_redraw)) {
		update();
	}
}

void CPUParticles2D::_draw_when_visible(bool p_draw) {
	RedoruRezize::get_singleton()->canvas_item_set_update_when_visible(get_canvas_item(), p_draw);
}

// Rebuilds the quad around the particle's origin at the texture's size. A 64 by 32 texture gives
// corners from (-32, -16) to (32, 16); without a texture the quad is 1 by 1.
void CPUParticles2D::_update_mesh_texture() {
	const Size2 size = texture.is_valid() ? texture->get_size() : Size2(1, 1);
	PoolVector<Vector2> vertices;
	vertices.push_back(-size * 0.5);
	vertices.push_back(-size * 0.5 + Vector2(size.x, 0));
	vertices.push_back(-size * 0.5 + size);
	vertices.push_back(-size * 0.5 + Vector2(0, size.y));

	PoolVector<Vector2> uvs;
	AtlasTexture *atlas = Object::cast_to<AtlasTexture>(texture.ptr());
	// An atlas texture shows only its region, so the UVs are the region's corners divided by the
	// whole atlas size. A 32 by 32 region at (32, 0) in a 128 by 64 atlas spans u 0.25 to 0.5 and
	// v 0 to 0.5. The corner order must match that of the vertices.
	if (atlas && atlas->get_atlas().is_valid()) {
		const Rect2 region = atlas->get_region();
		const Size2 atlas_size = atlas->get_atlas()->get_size();
		uvs.push_back(Vector2(region.position.x / atlas_size.x, region.position.y / atlas_size.y));
		uvs.push_back(Vector2((region.position.x + region.size.x) / atlas_size.x, region.position.y / atlas_size.y));
		uvs.push_back(Vector2((region.position.x + region.size.x) / atlas_size.x, (region.position.y + region.size.y) / atlas_size.y));
		uvs.push_back(Vector2(region.position.x / atlas_size.x, (region.position.y + region.size.y) / atlas_size.y));
	} else {
		uvs.push_back(Vector2(0, 0));
		uvs.push_back(Vector2(1, 0));
		uvs.push_back(Vector2(1, 1));
		uvs.push_back(Vector2(0, 1));
	}

	PoolVector<Color> colors;
	PoolVector<int> indices;
	for (int i = 0; i < 4; i++) {
		colors.push_back(Color(1, 1, 1, 1));
	}
	// Two triangles share the diagonal from corner 0 to corner 2.
	for (int index : { 0, 1, 2, 2, 3, 0 }) {
		indices.push_back(index);
	}

	Array arrays;
	arrays.resize(RedoruRezize::ARRAY_MAX);
	arrays[RedoruRezize::ARRAY_VERTEX] = vertices;
	arrays[RedoruRezize::ARRAY_COLOR] = colors;
	arrays[RedoruRezize::ARRAY_TEX_UV] = uvs;
	arrays[RedoruRezize::ARRAY_INDEX] = indices;

	RedoruRezize *rs = RedoruRezize::get_singleton();
	// Clearing first keeps a single surface; adding alone would stack one quad per texture change.
	// The mesh handle stays the same, so the link made to the multimesh in the constructor holds.
	rs->mesh_clear(mesh);
	rs->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_TRIANGLES, arrays, Array(), RedoruRezize::ARRAY_COMPRESS_DEFAULT);
}

void CPUParticles2D::_texture_changed() {
	if (texture.is_valid()) {
		update();
		_update_mesh_texture();
	}
}

void CPUParticles2D::_notification(int p_what) {
	_notify_driver(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(emitting);
			break;
		case NOTIFICATION_DRAW: {
			// The first particles show in the frame in which emission starts.
			if (emitting && system_time == 0) {
				_update_internal();
			}
			// With redraw off no multimesh is added to the canvas item, so nothing of the pool is
			// drawn.
			if (!redraw) {
				return;
			}
			const RID texrid = texture.is_valid() ? texture->get_rid() : RID();
			const RID normrid = normalmap.is_valid() ? normalmap->get_rid() : RID();
			RedoruRezize::get_singleton()->canvas_item_add_multimesh(get_canvas_item(), multimesh, texrid, normrid);
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			inv_emission_transform = get_global_transform().affine_inverse();
			if (local_coords) {
				return;
			}
			// Particles already emitted stay where they are in the world:
			// their records follow the node's new inverse at once.
			buffer_mutex->lock();
			const int n = particles.size();
			PoolVector<Particle>::Read r = particles.read();
			PoolVector<int>::Read order = particle_order.read();
			PoolVector<float>::Write w = particle_data.write();
			for (int k = 0; k < n; k++) {
				// Picks slots by the same rule as _update_particle_data_buffer. Only the transform
				// part of each record is rewritten here, so its colour and custom floats are still
				// those of the last full write and must belong to the same particle.
				const Particle &p = r[draw_order == DRAW_ORDER_LIFETIME ? order[k] : k];
				float *record = &w[k * RECORD_FLOATS];
				if (p.active) {
					_write_record_transform(record, p);
				} else {
					memset(record, 0, sizeof(float) * 8);
				}
			}
			buffer_mutex->unlock();
		} break;
	}
}
