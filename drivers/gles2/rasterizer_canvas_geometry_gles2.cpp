// Mesh and multimesh commands of the 2.1 canvas. Storage geometry brings
// its own vertex buffers: with no vertex arrays on this GL the attribute
// pointers are set from the surface's layout for every draw, and without
// instanced drawing a multimesh is drawn one instance at a time, its
// transform, colour and custom data handed over as constant attributes.
// Particle commands draw nothing on this driver.

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles_common/gl_objects.h"

#include <cstring>

namespace {
typedef RasterizerStorageGLES2 G2Storage;

// The instance attributes of the canvas program.
enum {
	GLES2_CANVAS_INSTANCE_XFORM0 = 8,
	GLES2_CANVAS_INSTANCE_XFORM2 = 10,
	GLES2_CANVAS_INSTANCE_COLOR = 11,
	GLES2_CANVAS_INSTANCE_CUSTOM = 12,
};

// Points the surface's eight arrays at its vertex buffer (and binds its
// indices); an array it lacks reads a constant: a normal facing the
// viewer, the colour given.
void gles2_canvas_bind_surface(const G2Storage::Surface *p_surface, const Color &p_color) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_buffer);
	if (p_surface->index_array_len > 0) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_buffer);
	}
	for (GLuint slot = 0; slot < 8; slot++) {
		const G2Storage::Surface::Attribute &a = p_surface->attributes[slot];
		if (a.enabled) {
			gl.EnableVertexAttribArray(slot);
			gl.VertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, (const void *)uintptr_t(a.offset));
			continue;
		}
		gl.DisableVertexAttribArray(slot);
		if (slot == RedoruRezize::ARRAY_NORMAL) {
			gl.VertexAttrib4f(slot, 0, 0, 1, 1);
		} else if (slot == RedoruRezize::ARRAY_COLOR) {
			gl.VertexAttrib4f(slot, p_color.r, p_color.g, p_color.b, p_color.a);
		}
	}
}

void gles2_canvas_draw_surface(const G2Storage::Surface *p_surface) {
	const GLFunctions &gl = GLLoader::gl;
	const GLenum primitive = gl_primitive_modes[p_surface->primitive];
	if (p_surface->index_array_len > 0) {
		const GLenum type = p_surface->array_len < 65536 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
		gl.DrawElements(primitive, p_surface->index_array_len, type, nullptr);
	} else {
		gl.DrawArrays(primitive, 0, p_surface->array_len);
	}
}

// A surface with something to draw and a primitive the table knows.
bool gles2_canvas_surface_drawable(const G2Storage::Surface *p_surface) {
	return p_surface && p_surface->array_len > 0 && p_surface->vertex_buffer && (p_surface->index_array_len == 0 || p_surface->index_buffer) && uint32_t(p_surface->primitive) < uint32_t(RedoruRezize::PRIMITIVE_MAX);
}

void gles2_canvas_release_surface_arrays() {
	const GLFunctions &gl = GLLoader::gl;
	for (GLuint slot = 1; slot < 8; slot++) {
		gl.DisableVertexAttribArray(slot);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void gles2_canvas_attrib_floats(GLuint p_location, const float *p_values) {
	GLLoader::gl.VertexAttrib4f(p_location, p_values[0], p_values[1], p_values[2], p_values[3]);
}

// An instance's colour or custom data: four floats, or four bytes packed
// in one float slot.
void gles2_canvas_instance_channels(GLuint p_location, const float *p_slot, int p_float_count) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_float_count == 4) {
		gles2_canvas_attrib_floats(p_location, p_slot);
		return;
	}
	uint8_t bytes[4];
	memcpy(bytes, p_slot, 4);
	gl.VertexAttrib4f(p_location, float(bytes[0] / 255.0), float(bytes[1] / 255.0), float(bytes[2] / 255.0), float(bytes[3] / 255.0));
}

// Hands one instance's values to the program as constant attributes.
void gles2_canvas_instance_constants(const G2Storage::MultiMesh *p_multimesh, const float *p_block) {
	const GLFunctions &gl = GLLoader::gl;
	gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM0, p_block);
	gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM0 + 1, p_block + 4);
	if (p_multimesh->instance_layout.transform_floats == 12) {
		gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM2, p_block + 8);
	} else {
		// A 2D transform has two rows; the third keeps z.
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_XFORM2, 0, 0, 1, 0);
	}
	const float *color = p_block + p_multimesh->instance_layout.transform_floats;
	if (p_multimesh->instance_layout.color_floats) {
		gles2_canvas_instance_channels(GLES2_CANVAS_INSTANCE_COLOR, color, p_multimesh->instance_layout.color_floats);
	} else {
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_COLOR, 1, 1, 1, 1);
	}
	if (p_multimesh->instance_layout.custom_data_floats) {
		gles2_canvas_instance_channels(GLES2_CANVAS_INSTANCE_CUSTOM, color + p_multimesh->instance_layout.color_floats, p_multimesh->instance_layout.custom_data_floats);
	}
}
} // namespace

bool RasterizerCanvasGLES2::_bind_geometry_program(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, RID p_texture, RID p_normal_map) {
	// The surfaces' own arrays feed the plain vertex form: what the batch
	// formats put on attributes 5 to 7 is not there.
	_set_texture_rect_mode(false);
	use_texture_rect = false;
	canvas_program.bind();
	if (!canvas_program.is_ready()) {
		return false;
	}
	// A flush whose vertices carry the item's transform left it out of p_xform.
	_send_draw_uniforms(item_state.formats == BFVF_LARGE ? p_item->final_transform * p_xform : p_xform, p_modulate);
	// Bound afresh: the batches bind the normal unit on their own.
	bound_normal_map = RID();
	const G2Storage::Texture *texture = _bind_canvas_texture(p_texture, p_normal_map);
	if (texture && texture->width && texture->height) {
		canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(float(1.0 / texture->width), float(1.0 / texture->height)));
	}
	return true;
}

void RasterizerCanvasGLES2::_restore_batch_program() {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, false);
	_apply_program();
	_disable_batch_attributes();
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES2::_draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh) {
	// One draw counts for the command, also when its mesh is gone.
	storage->info.current_counts.draw_calls_2d++;
	const G2Storage::Mesh *mesh = storage->mesh_owner.get_or_null(p_mesh->mesh);
	if (!mesh) {
		return;
	}
	// The command's own transform and modulate apply here as on the other
	// driver: left out, a mesh drawn with a transform would show at the
	// wrong place and in the wrong colour.
	if (_bind_geometry_program(p_item, p_xform * p_mesh->transform, p_modulate, p_mesh->texture, p_mesh->normal_map)) {
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const G2Storage::Surface *surface = mesh->surfaces[i];
			if (!gles2_canvas_surface_drawable(surface)) {
				continue;
			}
			// Surfaces without colours take the command's modulate as their colour.
			gles2_canvas_bind_surface(surface, p_mesh->modulate);
			gles2_canvas_draw_surface(surface);
		}
		gles2_canvas_release_surface_arrays();
	}
	_restore_batch_program();
}

void RasterizerCanvasGLES2::_draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh) {
	const G2Storage::MultiMesh *multimesh = storage->multimesh_owner.get_or_null(p_multimesh->multimesh);
	const G2Storage::Mesh *mesh = multimesh ? storage->mesh_owner.get_or_null(multimesh->mesh) : nullptr;
	if (!mesh) {
		return;
	}
	storage->info.current_counts.draw_calls_2d++;
	int amount = MIN(multimesh->size, multimesh->visible_instances);
	if (amount == -1) {
		amount = multimesh->size;
	}
	const int stride = multimesh->stride();
	// Never past the instance data, whatever the counts say.
	amount = stride > 0 ? CLAMP(amount, 0, multimesh->data.size() / stride) : 0;
	if (amount == 0) {
		return;
	}
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, multimesh->custom_data_format != RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	if (_bind_geometry_program(p_item, p_xform, p_modulate, p_multimesh->texture, p_multimesh->normal_map)) {
		const GLFunctions &gl = GLLoader::gl;
		for (GLuint slot = GLES2_CANVAS_INSTANCE_XFORM0; slot <= GLES2_CANVAS_INSTANCE_CUSTOM; slot++) {
			gl.DisableVertexAttribArray(slot);
		}
		const float *data = multimesh->data.ptr();
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const G2Storage::Surface *surface = mesh->surfaces[i];
			if (!gles2_canvas_surface_drawable(surface)) {
				continue;
			}
			gles2_canvas_bind_surface(surface, Color(1, 1, 1, 1));
			for (int instance = 0; instance < amount; instance++) {
				gles2_canvas_instance_constants(multimesh, data + size_t(instance) * stride);
				gles2_canvas_draw_surface(surface);
			}
		}
		gles2_canvas_release_surface_arrays();
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_COLOR, 1, 1, 1, 1);
	}
	_restore_batch_program();
}
