// 2D shadow maps on the OpenGL 2.1 driver: the occluders a light sees,
// drawn from the light in four 90-degree views, each into its own band of
// the light's shadow buffer as distances from the light.

#include "drivers/gles2/rasterizer_canvas_base_gles2.h"
#include "drivers/gles_common/canvas_gl_steps.h"
#include "drivers/gles_common/canvas_light_rules.h"

// Fills one light's shadow buffer in a single call: the target is set up, the shadow program is
// bound, then the lambda draws the occluder list for each projection that canvas_gl_shadow_views
// hands it. An unknown p_buffer raises an error before any GL call is made.
void RasterizerCanvasBaseGLES2::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(p_buffer);
	ERR_FAIL_COND(!cls);
	const GLFunctions &gl = GLLoader::gl;

	canvas_gl_shadow_begin(cls->fbo, cls->size, cls->height);
	shadow_program.set_conditional(CanvasShadowShaderGLES2::USE_RGBA_SHADOWS, storage->caps.rgba_2d_shadows);
	shadow_program.bind();
	const bool bound = shadow_program.is_ready();

	// Declared outside the lambda and captured by reference, so one variable serves every view
	// instead of starting again at disabled.
	RedoruRezize::CanvasOccluderPolygonCullMode cull = RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	canvas_gl_shadow_views(p_near, p_far, p_xform_cache, cls->size, cls->height, bound, [&](const CameraMatrix &projection) {
		shadow_program.set_uniform(CanvasShadowShaderGLES2::PROJECTION_MATRIX, projection);
		shadow_program.set_uniform(CanvasShadowShaderGLES2::LIGHT_MATRIX, p_light_xform);
		// The reciprocal scales distances by the far range: p_far 200 sends 0.005. p_far must not
		// be zero.
		shadow_program.set_uniform(CanvasShadowShaderGLES2::DISTANCE_NORM, float(1.0 / double(p_far)));
		for (LightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			const RasterizerStorageGLES2::CanvasOccluder *occluder = storage->canvas_occluder_owner.get_or_null(instance->polygon_buffer);
			// Masks need one common bit: light mask 5 skips an occluder with mask 2 and draws one
			// with mask 4.
			if (!occluder || !occluder->len || !(p_light_mask & instance->light_mask)) {
				continue;
			}
			shadow_program.set_uniform(CanvasShadowShaderGLES2::WORLD_MATRIX, instance->xform_cache);
			canvas_gl_occluder_cull(cull, canvas_occluder_cull(instance->cull_cache, p_light_xform, instance->xform_cache));
			gl.BindBuffer(GL_ARRAY_BUFFER, occluder->vertex_id);
			gl.EnableVertexAttribArray(0);
			// The null pointer means offset 0 in the bound array buffer, so the bind must come
			// first.
			gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
			gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, occluder->index_id);
			// len counts triangles: 4 draws 12 indices.
			gl.DrawElements(GL_TRIANGLES, occluder->len * 3, GL_UNSIGNED_SHORT, nullptr);
		}
	});
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
