// 2D lights on the GL side: each light's values as a uniform buffer in the
// canvas program's "LightData" layout, the shadow maps rendered from the
// occluders with the canvas shadow program, and the debug view of those maps.

#include "drivers/gles3/rasterizer_canvas_base_gles3.h"
#include "drivers/gles_common/canvas_gl_steps.h"
#include "drivers/gles_common/canvas_light_rules.h"

#include "core/math/camera_matrix.h"
#include "core/math/transform.h"

namespace {

// Column-major 4x4 of a 2D transform: x axis, y axis, z, origin.
void _transform_2d_to_mat4(const Transform2D &p_xform, float r_matrix[16]) {
	// An origin of (5, 7) lands in floats 12 and 13, the translation column as GL reads it, so the
	// array can be uploaded without a transpose.
	const float m[16] = {
		p_xform.elements[0].x, p_xform.elements[0].y, 0, 0,
		p_xform.elements[1].x, p_xform.elements[1].y, 0, 0,
		0, 0, 1, 0,
		p_xform.elements[2].x, p_xform.elements[2].y, 0, 1
	};
	memcpy(r_matrix, m, sizeof(m));
}

// The first index of CameraMatrix is the column, so column 3, row 1 goes to float 13. The layout
// matches the 2D version above, and both kinds of matrix can be sent the same way.
void _camera_matrix_to_floats(const CameraMatrix &p_matrix, float r_matrix[16]) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			r_matrix[c * 4 + r] = float(p_matrix.matrix[c][r]);
		}
	}
}

} // namespace

int RasterizerCanvasBaseGLES3::max_texture_units() const {
	// The program declares at most these units; a context reporting fewer
	// than the 16 GL 3.3 guarantees is not used.
	const int units = storage ? storage->config.max_texture_image_units : 16;
	// A reported 8 becomes 16 and 80 becomes 32. Before the storage is set the answer is 16.
	return CLAMP(units, 16, 32);
}

// Rebuilds the CPU copy of the block from nothing on each call. The clear at the start gives
// padding and members not assigned below a known zero, since the whole struct is uploaded byte for
// byte.
void RasterizerCanvasBaseGLES3::light_internal_fill(LightInternal::Data &r_data, const Light *p_light) {
	memset(&r_data, 0, sizeof(r_data));
	_transform_2d_to_mat4(p_light->light_shader_xform, r_data.light_matrix);
	// The inverse takes canvas positions into the light's own space. affine_inverse is used
	// because the light may be scaled, which an inverse meant for pure rotations would get wrong.
	_transform_2d_to_mat4(p_light->xform_cache.affine_inverse(), r_data.light_local_matrix);
	_camera_matrix_to_floats(p_light->shadow_matrix_cache, r_data.shadow_matrix);
	const CanvasLightValues values = light_values(p_light);
	const Color &c = values.color;
	const float color[4] = { c.r, c.g, c.b, c.a };
	memcpy(r_data.light_color, color, sizeof(color));
	const Color &s = p_light->shadow_color;
	const float shadow[4] = { s.r, s.g, s.b, s.a };
	memcpy(r_data.light_shadow_color, shadow, sizeof(shadow));
	r_data.light_pos[0] = p_light->light_shader_pos.x;
	r_data.light_pos[1] = p_light->light_shader_pos.y;
	r_data.shadowpixel_size = values.shadow_pixel_size;
	r_data.shadow_gradient = values.shadow_gradient;
	r_data.light_height = p_light->height;
	r_data.light_outside_alpha = values.outside_alpha;
	r_data.shadow_distance_mult = values.shadow_distance_mult;
}

// The buffer gets its full size and zeroed contents here, so it can be bound before the first
// light_internal_update. The returned handle owns a GL buffer and must be given back through
// light_internal_free.
RID RasterizerCanvasBaseGLES3::light_internal_create() {
	const GLFunctions &gl = GLLoader::gl;
	LightInternal *li = light_internal_owner.create();
	memset(&li->light_data, 0, sizeof(li->light_data));
	gl.GenBuffers(1, &li->light_buffer);
	gl.BindBuffer(GL_UNIFORM_BUFFER, li->light_buffer);
	gl.BufferData(GL_UNIFORM_BUFFER, sizeof(LightInternal::Data), &li->light_data, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	return light_internal_owner.make_rid(li);
}

void RasterizerCanvasBaseGLES3::light_internal_update(RID p_rid, Light *p_light) {
	LightInternal *li = light_internal_owner.get_or_null(p_rid);
	ERR_FAIL_COND(!li);
	const GLFunctions &gl = GLLoader::gl;
	light_internal_fill(li->light_data, p_light);
	gl.BindBuffer(GL_UNIFORM_BUFFER, li->light_buffer);
	// Respecifying the whole store, instead of writing into it, lets the driver hand out fresh
	// memory, so draws already queued with the old values need not finish first.
	gl.BufferData(GL_UNIFORM_BUFFER, sizeof(LightInternal::Data), &li->light_data, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
}

void RasterizerCanvasBaseGLES3::light_internal_free(RID p_rid) {
	LightInternal *li = light_internal_owner.get_or_null(p_rid);
	ERR_FAIL_COND(!li);
	// The GL name is kept in the record, so the buffer has to be deleted before the record is
	// freed.
	GLLoader::gl.DeleteBuffers(1, &li->light_buffer);
	light_internal_owner.free(p_rid);
}

// Draws the occluder list once per projection that canvas_gl_shadow_views passes to the lambda.
// The light matrix is the same for every view and is built once outside; the world matrix changes
// with each occluder.
void RasterizerCanvasBaseGLES3::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(p_buffer);
	ERR_FAIL_COND(!cls);
	const GLFunctions &gl = GLLoader::gl;
	CanvasShadowShaderGLES3 &shader = state.canvas_shadow_shader;

	canvas_gl_shadow_begin(cls->fbo, cls->size, cls->height);
	shader.bind();
	const bool bound = shader.is_bound();

	float light_matrix[16];
	_transform_2d_to_mat4(p_light_xform, light_matrix);
	RedoruRezize::CanvasOccluderPolygonCullMode cull = RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;

	canvas_gl_shadow_views(p_near, p_far, p_xform_cache, cls->size, cls->height, bound, [&](const CameraMatrix &projection) {
		float projection_matrix[16];
		_camera_matrix_to_floats(projection, projection_matrix);
		gl.UniformMatrix4fv(shader.get_uniform(CanvasShadowShaderGLES3::PROJECTION_MATRIX), 1, GL_FALSE, projection_matrix);
		gl.UniformMatrix4fv(shader.get_uniform(CanvasShadowShaderGLES3::LIGHT_MATRIX), 1, GL_FALSE, light_matrix);
		// p_far must not be zero, as its reciprocal is sent: a far distance of 1000 gives 0.001.
		gl.Uniform1f(shader.get_uniform(CanvasShadowShaderGLES3::DISTANCE_NORM), 1.0f / p_far);

		for (LightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			const RasterizerStorageGLES3::CanvasOccluder *occluder = storage->canvas_occluder_owner.get_or_null(instance->polygon_buffer);
			// An occluder is skipped when its polygon no longer resolves, has no points, or shares
			// no mask bit with the light. Light mask 5 skips an occluder with mask 2 (5 & 2 is 0)
			// and draws one with mask 4.
			if (!occluder || !occluder->point_count || !(p_light_mask & instance->light_mask)) {
				continue;
			}
			float world_matrix[16];
			_transform_2d_to_mat4(instance->xform_cache, world_matrix);
			gl.UniformMatrix4fv(shader.get_uniform(CanvasShadowShaderGLES3::WORLD_MATRIX), 1, GL_FALSE, world_matrix);

			canvas_gl_occluder_cull(cull, canvas_occluder_cull(instance->cull_cache, p_light_xform, instance->xform_cache));
			gl.BindVertexArray(occluder->vertex_array);
			// The count is in indices: a point_count of 8 draws 24 indices, or 8 triangles. The
			// null pointer means offset 0 in the element buffer that the bound vertex array
			// remembers.
			gl.DrawElements(GL_TRIANGLES, occluder->point_count * 3, GL_UNSIGNED_SHORT, nullptr);
		}
	});
	// An element buffer bound later would otherwise be recorded into the last occluder's vertex
	// array.
	gl.BindVertexArray(0);
}

void RasterizerCanvasBaseGLES3::canvas_debug_viewport_shadows(Light *p_lights_with_shadow) {
	// The rows span the target's width: without a target there is no
	// record to read it from (a null dereference).
	ERR_FAIL_COND(!storage->frame.current_rt);
	const GLFunctions &gl = GLLoader::gl;
	canvas_begin();
	storage->render_target_serve_frame_clear(); // drawn on below, with no items
	// Sets the constant value that attribute 3 takes in draws where no array is enabled for it.
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
	const int width = storage->frame.current_rt->width;
	gl.Disable(GL_BLEND);
	int y = 10;
	for (Light *light = p_lights_with_shadow; light; light = light->shadows_next_ptr) {
		const RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer);
		if (!cls) {
			// y is not advanced here, so a light without a shadow map leaves no gap between the
			// strips.
			continue;
		}
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, cls->distance);
		// Each strip is 10 pixels high with 10 between: the first three start at y 10, 30 and 50.
		// On a target 800 wide they run from x 10 to 790.
		draw_generic_textured_rect(Rect2(10, y, width - 20, 10), Rect2(0, 0, 1, 1));
		y += 20;
	}
	canvas_end();
}
