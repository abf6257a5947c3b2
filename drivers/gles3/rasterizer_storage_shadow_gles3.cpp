// The GL side of 2D shadows: per-light shadow map framebuffers and the
// extruded geometry of occluder outlines.

#include "drivers/gles3/rasterizer_storage_gles3.h"

// Creates, fills and frees the GL objects behind 2D light shadows. Shadow buffers are left to
// shared helpers, given the depth and colour formats and the size limit from config. An occluder
// gets its vertex array on creation and its buffers from canvas_light_occluder_set_polylines,
// which may be called repeatedly; _free_shadow_objects releases either kind.
RID RasterizerStorageGLES3::canvas_light_shadow_buffer_create(int p_width) {
	return canvas_light_shadow_create(canvas_light_shadow_owner, p_width, config.max_texture_size, { GL_DEPTH_COMPONENT24, config.use_rgba_2d_shadows, GL_RGBA8 }, system_fbo);
}

RID RasterizerStorageGLES3::canvas_light_occluder_create() {
	CanvasOccluder *co = canvas_occluder_owner.create();
	GLLoader::gl.GenVertexArrays(1, &co->vertex_array);
	return canvas_occluder_owner.make_rid(co);
}

// Takes points in pairs, each pair being one segment that becomes a quad. Four points make 2
// quads: 8 vertices (24 floats) and 12 indices.
void RasterizerStorageGLES3::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	CanvasOccluder *co = canvas_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!co);
	const GLFunctions &gl = GLLoader::gl;
	co->lines = p_lines;
	const int n = p_lines.size();
	// Buffers are kept only when the point count is unchanged, as the sub-data uploads below need
	// the same size. Zeroed names lead to new buffers, and a count of 0 holds if the function
	// returns early.
	if (n != co->point_count) {
		canvas_occluder_delete_buffers(co->vertex_buffer, co->index_buffer);
		co->index_buffer = co->vertex_buffer = 0;
		co->point_count = 0;
	}
	if (n == 0) {
		return;
	}
	// 16-bit indices reach 65535: a longer outline is refused (and draws nothing).
	ERR_FAIL_COND_MSG(n * 2 > 65536, "An occluder outline has more points than its 16-bit indices can reach.");

	LocalVector<float, uint32_t> vertices;
	LocalVector<uint16_t, uint32_t> indices;
	vertices.resize(uint32_t(n * 6));
	indices.resize(uint32_t(n * 3));
	// With an odd count the last point has no partner and its slots stay zero: 3 points give one
	// quad plus three 0 indices, a triangle with no area.
	memset(vertices.ptr(), 0, vertices.size() * sizeof(float));
	memset(indices.ptr(), 0, indices.size() * sizeof(uint16_t));
	PoolVector<Vector2>::Read r = p_lines.read();
	for (int k = 0; k < n / 2; k++) {
		const Vector2 from = r[k * 2], to = r[k * 2 + 1];
		const float quad[12] = { from.x, from.y, 16384.0f, to.x, to.y, 16384.0f, to.x, to.y, -16384.0f, from.x, from.y, -16384.0f };
		memcpy(&vertices[k * 12], quad, sizeof(quad));
		// Each quad owns four vertices: for k = 1, b is 4 and the triangles are 4, 5, 6 and 6, 7,
		// 4.
		const uint16_t b = uint16_t(k * 4);
		const uint16_t tri[6] = { b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b };
		memcpy(&indices[k * 6], tri, sizeof(tri));
	}
	const GLsizeiptr vertex_bytes = GLsizeiptr(vertices.size() * sizeof(float));
	const GLsizeiptr index_bytes = GLsizeiptr(indices.size() * sizeof(uint16_t));
	if (co->vertex_buffer) {
		gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_buffer);
		gl.BufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, vertices.ptr());
	} else {
		gl.GenBuffers(1, &co->vertex_buffer);
		gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_buffer);
		gl.BufferData(GL_ARRAY_BUFFER, vertex_bytes, vertices.ptr(), GL_STATIC_DRAW);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	if (co->index_buffer) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_buffer);
		gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, indices.ptr());
	} else {
		gl.GenBuffers(1, &co->index_buffer);
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_buffer);
		gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, index_bytes, indices.ptr(), GL_DYNAMIC_DRAW);
	}
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	co->point_count = n;

	gl.BindVertexArray(co->vertex_array);
	gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_buffer);
	gl.EnableVertexAttribArray(0);
	// The attribute captures the array buffer bound at this moment, so the bind must come first.
	gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_buffer);
	// The index buffer binding belongs to the vertex array, so the array is unbound before that
	// binding is cleared.
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Returns false when the RID is neither a shadow buffer nor an occluder. GL names live in the
// occluder record, so they are deleted before it is freed.
bool RasterizerStorageGLES3::_free_shadow_objects(RID p_rid) {
	const GLFunctions &gl = GLLoader::gl;
	if (canvas_light_shadow_free(canvas_light_shadow_owner, p_rid)) {
		return true;
	}
	if (CanvasOccluder *co = canvas_occluder_owner.get_or_null(p_rid)) {
		canvas_occluder_delete_buffers(co->vertex_buffer, co->index_buffer);
		gl.DeleteVertexArrays(1, &co->vertex_array);
		canvas_occluder_owner.free(p_rid);
		return true;
	}
	return false;
}
