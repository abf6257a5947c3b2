// 2D shadow maps on the OpenGL 2.1 driver: the occluders a light sees,
// drawn from the light in four 90-degree views, each into its own band of
// the light's shadow buffer as distances from the light.

#include "drivers/gles2/rasterizer_canvas_base_gles2.h"

#include "core/math/camera_matrix.h"
#include "core/math/transform.h"

namespace {
CameraMatrix _gles2_camera_matrix_from_transform(const Transform &p_xform) {
	CameraMatrix m;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			m.matrix[c][r] = p_xform.basis.elements[r][c];
		}
		m.matrix[c][3] = 0;
	}
	m.matrix[3][0] = p_xform.origin.x;
	m.matrix[3][1] = p_xform.origin.y;
	m.matrix[3][2] = p_xform.origin.z;
	m.matrix[3][3] = 1;
	return m;
}

// The basis determinant tells whether a 2D transform mirrors.
real_t _gles2_basis_determinant(const Transform2D &p_xform) {
	return p_xform.elements[0].x * p_xform.elements[1].y - p_xform.elements[0].y * p_xform.elements[1].x;
}

typedef RedoruRezize::CanvasOccluderPolygonCullMode CullMode;

// A mirroring transform turns the outline round: the culled side swaps.
CullMode _gles2_occluder_cull(CullMode p_mode, real_t p_light_determinant, const Transform2D &p_occluder_xform) {
	if (p_mode == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED || p_light_determinant * _gles2_basis_determinant(p_occluder_xform) >= 0) {
		return p_mode;
	}
	return p_mode == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE ? RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE : RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE;
}
} // namespace

void RasterizerCanvasBaseGLES2::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(p_buffer);
	ERR_FAIL_COND(!cls);
	const GLFunctions &gl = GLLoader::gl;

	gl.Disable(GL_BLEND);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_DITHER);
	gl.Disable(GL_CULL_FACE);
	gl.DepthFunc(GL_LEQUAL);
	gl.Enable(GL_DEPTH_TEST);
	gl.DepthMask(GL_TRUE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, cls->fbo);

	shadow_program.set_conditional(CanvasShadowShaderGLES2::USE_RGBA_SHADOWS, storage->caps.rgba_2d_shadows);
	shadow_program.bind();
	const bool bound = shadow_program.is_ready();

	gl.Viewport(0, 0, cls->size, cls->height);
	gl.ClearDepth(1.0);
	gl.ClearColor(1, 1, 1, 1);
	gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	const real_t light_determinant = _gles2_basis_determinant(p_light_xform);
	CullMode cull = RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	for (int i = 0; i < 4; i++) {
		// A 90-degree frustum (the tangent of 45 degrees as the double it rounds to).
		const real_t y = real_t(p_near * 0.9999999999999999);
		CameraMatrix projection;
		projection.set_frustum(-y, y, -y, y, p_near, p_far);
		const real_t angle = real_t(i * Math_PI * 2.0 / 4.0);
		// (0, 1, 0) turned about z by the angle.
		const Vector3 target(-Math::sin(angle), Math::cos(angle), 0);
		const Transform view = Transform().looking_at(target, Vector3(0, 0, -1)).affine_inverse();
		projection = projection * _gles2_camera_matrix_from_transform(view);
		if (i == 0 && p_xform_cache) {
			*p_xform_cache = projection;
		}
		gl.Viewport(0, (cls->height / 4) * i, cls->size, cls->height / 4);
		if (!bound) {
			continue;
		}
		shadow_program.set_uniform(CanvasShadowShaderGLES2::PROJECTION_MATRIX, projection);
		shadow_program.set_uniform(CanvasShadowShaderGLES2::LIGHT_MATRIX, p_light_xform);
		shadow_program.set_uniform(CanvasShadowShaderGLES2::DISTANCE_NORM, float(1.0 / double(p_far)));
		for (LightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			const RasterizerStorageGLES2::CanvasOccluder *occluder = storage->canvas_occluder_owner.get_or_null(instance->polygon_buffer);
			if (!occluder || !occluder->len || !(p_light_mask & instance->light_mask)) {
				continue;
			}
			shadow_program.set_uniform(CanvasShadowShaderGLES2::WORLD_MATRIX, instance->xform_cache);
			const CullMode wanted = _gles2_occluder_cull(instance->cull_cache, light_determinant, instance->xform_cache);
			if (wanted != cull) {
				if (wanted == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED) {
					gl.Disable(GL_CULL_FACE);
				} else {
					gl.Enable(GL_CULL_FACE);
					gl.CullFace(wanted == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE ? GL_FRONT : GL_BACK);
				}
				cull = wanted;
			}
			gl.BindBuffer(GL_ARRAY_BUFFER, occluder->vertex_id);
			gl.EnableVertexAttribArray(0);
			gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
			gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, occluder->index_id);
			gl.DrawElements(GL_TRIANGLES, occluder->len * 3, GL_UNSIGNED_SHORT, nullptr);
		}
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
