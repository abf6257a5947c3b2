#ifndef QV_MESH_SURFACE_STEPS_H
#define QV_MESH_SURFACE_STEPS_H

// The steps both GL drivers' meshes take alike on their surfaces: the older
// three-half position layout widened, the boxes of a mesh and of its posed
// bones, a material swapped and a region of vertex data rewritten.
// The guards and their reports stay with the driver, which reports under its
// own name; nothing here fails.

#include "core/math/aabb.h"
#include "core/templates/pool_vector.h"
#include "drivers/gl_loader/gl_loader.h"
#include "servers/redoru_rezize.h"

#include <cstring>

struct MeshSurfaceSteps {
	// The vertex attributes of a layout, in array order: each reset to its
	// own index, and those p_format has placed by the driver's p_place(index,
	// attribute, stride) (place_attribute with the form its GL takes).
	// Returns the vertex stride.
	template <class T_ATTRIB, class F_PLACE>
	static int place_attributes(uint32_t p_format, T_ATTRIB *r_attribs, F_PLACE &&p_place) {
		int stride = 0;
		for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
			T_ATTRIB &a = r_attribs[i];
			a = T_ATTRIB();
			a.index = GLuint(i);
			if (p_format & (1u << i)) {
				p_place(i, a, stride);
			}
		}
		return stride;
	}

	// The attribute takes p_form at the end of the vertex so far; r_stride
	// grows by its bytes.
	template <class T_ATTRIB, class T_FORM>
	static void place_attribute(T_ATTRIB &r_attrib, const T_FORM &p_form, bool p_integer, int &r_stride) {
		r_attrib.enabled = true;
		r_attrib.integer = p_integer;
		r_attrib.size = p_form.size;
		r_attrib.type = p_form.type;
		r_attrib.normalized = p_form.normalized;
		r_attrib.offset = uint32_t(r_stride);
		r_stride += p_form.bytes;
	}

	// The index entry of a layout: one index per element, two bytes wide
	// unless the vertex count needs four (the index count does not matter).
	template <class T_ATTRIB>
	static void set_index_attribute(T_ATTRIB &r_index, uint32_t p_format, int p_vertex_count) {
		r_index = T_ATTRIB();
		r_index.index = RedoruRezize::ARRAY_INDEX;
		r_index.enabled = p_format & RedoruRezize::ARRAY_FORMAT_INDEX;
		r_index.size = 1;
		r_index.type = p_vertex_count > 65535 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
		r_index.stride = p_vertex_count > 65535 ? 4 : 2;
	}

	// Whether p_bytes of vertex data are the older layout of p_stride: three
	// half positions where four are wanted. A stride under 8 has no room
	// for four halves, so it never is: widening it would copy a negative
	// count of words after the positions, and each vertex would be written
	// past its end (over the heap beyond the new array).
	static bool has_narrow_positions(int64_t p_bytes, int p_array_size, int p_stride, int p_vertex_count) {
		return p_bytes != p_array_size && p_bytes + 2 * int64_t(p_vertex_count) == p_array_size && p_stride >= 8 && p_vertex_count > 0;
	}

	// Three-half positions widened to four, w = 1.0 (0x3C00); the rest of
	// each vertex follows as it was. Only for has_narrow_positions data.
	static PoolVector<uint8_t> widen_positions(const PoolVector<uint8_t> &p_array, int p_stride, int p_vertex_count) {
		PoolVector<uint8_t> out;
		out.resize(p_stride * p_vertex_count);
		PoolVector<uint8_t>::Read r = p_array.read();
		PoolVector<uint8_t>::Write w = out.write();
		const int words_after = p_stride / 2 - 4;
		for (int v = 0; v < p_vertex_count; v++) {
			const uint8_t *src = r.ptr() + size_t(v) * (p_stride - 2);
			uint8_t *dst = w.ptr() + size_t(v) * p_stride;
			const uint16_t one = 0x3C00;
			memcpy(dst, src, 6);
			memcpy(dst + 6, &one, 2);
			memcpy(dst + 8, src + 6, size_t(words_after) * 2);
		}
		return out;
	}

	// The union of the boxes of the used bones, each posed by
	// p_pose(bone, box); an empty box when no bone is used.
	template <class T_FLAGS, class F_POSE>
	static AABB posed_bones_box(const Vector<AABB> &p_bone_aabbs, const T_FLAGS &p_used, F_POSE p_pose) {
		AABB box;
		bool first = true;
		for (int j = 0; j < p_bone_aabbs.size(); j++) {
			if (!p_used[j]) {
				continue;
			}
			const AABB posed = p_pose(j, p_bone_aabbs[j]);
			if (first) {
				box = posed;
				first = false;
			} else {
				box.merge_with(posed);
			}
		}
		return box;
	}

	// The union of the surfaces' own boxes.
	template <class T_SURFACES>
	static AABB surfaces_box(const T_SURFACES &p_surfaces) {
		AABB aabb;
		for (int i = 0; i < int(p_surfaces.size()); i++) {
			if (i == 0) {
				aabb = p_surfaces[i]->aabb;
			} else {
				aabb.merge_with(p_surfaces[i]->aabb);
			}
		}
		return aabb;
	}

	// The surface's material becomes p_material, the storage's use counts
	// following; false when it already was.
	template <class T_STORAGE, class T_SURFACE>
	static bool swap_material(T_STORAGE &p_storage, T_SURFACE *p_surface, RID p_material) {
		if (p_surface->material == p_material) {
			return false;
		}
		if (p_surface->material.is_valid()) {
			p_storage._material_remove_geometry(p_surface->material, p_surface);
		}
		p_surface->material = p_material;
		// A handle that names no material is kept and counts nothing; its
		// removal is reported, and its setting too where the driver says so
		// (T_STORAGE::REPORTS_SURFACE_MATERIAL_NAMING_NONE).
		if (p_material.is_valid() && (T_STORAGE::REPORTS_SURFACE_MATERIAL_NAMING_NONE || p_storage.material_owner.owns(p_material))) {
			p_storage._material_add_geometry(p_material, p_surface);
		}
		return true;
	}

	// p_data written over the vertex buffer from p_offset (checked by the caller).
	static void write_region(GLuint p_vertex_buffer, int64_t p_offset, const PoolVector<uint8_t> &p_data) {
		const GLFunctions &gl = GLLoader::gl;
		PoolVector<uint8_t>::Read r = p_data.read();
		gl.BindBuffer(GL_ARRAY_BUFFER, p_vertex_buffer);
		gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(p_offset), GLsizeiptr(p_data.size()), r.ptr());
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
};

#endif // QV_MESH_SURFACE_STEPS_H
