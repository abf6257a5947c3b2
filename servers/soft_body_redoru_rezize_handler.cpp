/*
 * Patches simulated positions and normals into a CPU copy of one mesh surface's packed vertices.
 * prepare reads the buffer and its layout; each frame the stores run between begin_write and
 * end_write, all through _store, and commit then uploads the result.
 */
#include "servers/soft_body_redoru_rezize_handler.h"

#include "servers/redoru_rezize.h"

#include <cstring>

namespace {

// Bit p_array of the format marks the element as present, and the bit ARRAY_COMPRESS_BASE places
// higher marks it as compressed. The 2D flag matters only for positions.
bool soft_handler_element_is_float3(uint32_t p_format, int p_array) {
	if (!(p_format & (1u << p_array))) {
		return false;
	}
	if (p_format & (1u << (p_array + RedoruRezize::ARRAY_COMPRESS_BASE))) {
		return false;
	}
	return p_array != RedoruRezize::ARRAY_VERTEX || !(p_format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES);
}

} // namespace

void SoftBodyRedoruRezizeHandler::prepare(RID p_mesh, int p_surface) {
	// Resetting first means an invalid mesh leaves the handler unprepared instead of still bound
	// to the previous one.
	reset();
	ERR_FAIL_COND(!p_mesh.is_valid());
	mesh_rid = p_mesh;
	surface_index = p_surface;

	RedoruRezize *rs = RedoruRezize::get_singleton();
	const uint32_t format = rs->mesh_surface_get_format(mesh_rid, surface_index);
	const int vertex_count = rs->mesh_surface_get_array_len(mesh_rid, surface_index);
	const int index_count = rs->mesh_surface_get_array_index_len(mesh_rid, surface_index);
	vertex_buffer = rs->mesh_surface_get_array(mesh_rid, surface_index);

	uint32_t offsets[RedoruRezize::ARRAY_MAX];
	record_stride = rs->mesh_surface_make_offsets_from_format(format, vertex_count, index_count, offsets);
	vertex_offset = offsets[RedoruRezize::ARRAY_VERTEX];
	normal_offset = offsets[RedoruRezize::ARRAY_NORMAL];
	vertex_writable = soft_handler_element_is_float3(format, RedoruRezize::ARRAY_VERTEX);
	normal_writable = soft_handler_element_is_float3(format, RedoruRezize::ARRAY_NORMAL);
}

void SoftBodyRedoruRezizeHandler::reset() {
	if (mesh_rid.is_valid()) {
		// Write access goes before the buffer it points into is emptied. Offsets and flags stay
		// stale until the next prepare.
		write_access.release();
		vertex_buffer.resize(0);
	}
	mesh_rid = RID();
}

void SoftBodyRedoruRezizeHandler::begin_write() {
	if (vertex_buffer.size() == 0) {
		return;
	}
	write_access = vertex_buffer.write();
}

void SoftBodyRedoruRezizeHandler::end_write() {
	write_access.release();
}

void SoftBodyRedoruRezizeHandler::_store(int p_vertex, uint32_t p_offset, const float *p_values) {
	uint8_t *base = write_access.ptr();
	if (!base || p_vertex < 0) {
		return;
	}
	// Widened to 64 bits before multiplying, so a large index cannot wrap past the bounds check.
	// With stride 32 and offset 12, vertex 2 starts at byte 76 and needs 88 bytes.
	const uint64_t at = uint64_t(p_vertex) * record_stride + p_offset;
	// A simulated body with more vertices than this buffer holds (the
	// mesh's surface changed after the body was built from it) would
	// write past the buffer and corrupt the heap. The write is dropped
	// quietly: the same body asks for it again every frame.
	if (at + 3 * sizeof(float) > uint64_t(vertex_buffer.size())) {
		return;
	}
	memcpy(base + at, p_values, 3 * sizeof(float));
}

void SoftBodyRedoruRezizeHandler::store_vertex(int p_vertex, const float *p_position) {
	if (vertex_writable) {
		_store(p_vertex, vertex_offset, p_position);
	}
}

void SoftBodyRedoruRezizeHandler::store_normal(int p_vertex, const float *p_normal) {
	if (normal_writable) {
		_store(p_vertex, normal_offset, p_normal);
	}
}

// Bypasses the vertex copy, so it needs neither begin_write nor commit.
void SoftBodyRedoruRezizeHandler::store_aabb(const AABB &p_aabb) {
	RedoruRezize::get_singleton()->mesh_set_custom_aabb(mesh_rid, p_aabb);
}

void SoftBodyRedoruRezizeHandler::commit() {
	RedoruRezize::get_singleton()->mesh_surface_update_region(mesh_rid, surface_index, 0, vertex_buffer);
}
