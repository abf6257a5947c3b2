// Blend-shape morphing on the GPU: the base vertices scaled by the base
// weight, then each shape of a weight worth drawing added in its own
// transform-feedback pass, ping-ponging between two buffers with
// rasterisation off. Nothing is read back or kept between draws.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/config/project_settings.h"

namespace {

// The morphed stream's attributes, in stream order: the format bit, the
// component count, whether the GL type is an integer one.
struct MorphAttribute {
	uint32_t format;
	int components;
	bool integer;
};
const MorphAttribute morph_attributes[8] = {
	{ RedoruRezize::ARRAY_FORMAT_VERTEX, 3, false },
	{ RedoruRezize::ARRAY_FORMAT_NORMAL, 3, false },
	{ RedoruRezize::ARRAY_FORMAT_TANGENT, 4, false },
	{ RedoruRezize::ARRAY_FORMAT_COLOR, 4, false },
	{ RedoruRezize::ARRAY_FORMAT_TEX_UV, 2, false },
	{ RedoruRezize::ARRAY_FORMAT_TEX_UV2, 2, false },
	{ RedoruRezize::ARRAY_FORMAT_BONES, 4, true },
	{ RedoruRezize::ARRAY_FORMAT_WEIGHTS, 4, false },
};

int morph_components(uint32_t p_format, int p_attribute) {
	if (p_attribute == 0 && (p_format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES)) {
		return 2;
	}
	return morph_attributes[p_attribute].components;
}

int morph_stride(uint32_t p_format) {
	int stride = 0;
	for (int k = 0; k < 8; k++) {
		if (p_format & morph_attributes[k].format) {
			stride += morph_components(p_format, k) * 4;
		}
	}
	return stride;
}

// Points attributes p_first .. p_first + 7 at the stream in p_buffer.
void morph_point_attributes(uint32_t p_format, int p_first, GLuint p_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
	const int stride = morph_stride(p_format);
	int offset = 0;
	for (int k = 0; k < 8; k++) {
		if (!(p_format & morph_attributes[k].format)) {
			gl.DisableVertexAttribArray(p_first + k);
			continue;
		}
		const int components = morph_components(p_format, k);
		const void *at = reinterpret_cast<const void *>(uintptr_t(offset));
		gl.EnableVertexAttribArray(p_first + k);
		if (morph_attributes[k].integer) {
			gl.VertexAttribIPointer(p_first + k, components, GL_UNSIGNED_INT, stride, at);
		} else {
			gl.VertexAttribPointer(p_first + k, components, GL_FLOAT, GL_FALSE, stride, at);
		}
		offset += components * 4;
	}
}

void morph_feedback_pass(GLuint p_target, int p_vertices) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, p_target);
	gl.BeginTransformFeedback(GL_POINTS);
	gl.DrawArrays(GL_POINTS, 0, p_vertices);
	gl.EndTransformFeedback();
}

} // namespace

void RasterizerStorageGLES3::_make_blend_shape_buffers() {
	const GLFunctions &gl = GLLoader::gl;
	const char *setting = "rendering/limits/buffers/blend_shape_max_buffer_size_kb";
	const int kb = _GLOBAL_DEF(setting, 4096);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "0,8192,1,or_greater"));
	}
	resources.blend_shape_feedback_size = uint32_t(MAX(kb, 0)) * 1024;
	// The buffers get their storage at the first morph, which writes them
	// before anything reads them: GL clears new storage, and the two
	// buffers of the default size are 8 MiB that a game without blend
	// shapes would have cleared, page by page, at every start.
	gl.GenBuffers(2, resources.blend_shape_feedback_buffers);
	resources.blend_shape_feedback_stored = false;
	gl.GenVertexArrays(1, &resources.blend_shape_feedback_array);
}

void RasterizerStorageGLES3::_store_blend_shape_buffers() {
	if (resources.blend_shape_feedback_stored) {
		return;
	}
	resources.blend_shape_feedback_stored = true;
	const GLFunctions &gl = GLLoader::gl;
	for (GLuint buffer : resources.blend_shape_feedback_buffers) {
		gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
		gl.BufferData(GL_ARRAY_BUFFER, resources.blend_shape_feedback_size, nullptr, GL_STREAM_COPY);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool RasterizerStorageGLES3::mesh_render_blend_shapes(Surface *p_surface, const float *p_weights) {
	const GLFunctions &gl = GLLoader::gl;
	const uint32_t format = p_surface->format;
	// The buffers are sized by a setting: a larger surface would write past them.
	ERR_FAIL_COND_V_MSG(uint64_t(morph_stride(format)) * uint64_t(p_surface->array_len) > resources.blend_shape_feedback_size, false, "The surface's blend shapes do not fit the morph buffers (rendering/limits/buffers/blend_shape_max_buffer_size_kb).");
	_store_blend_shape_buffers();

	gl.BindVertexArray(p_surface->vertex_array);
	BlendShapeShaderGLES3 &program = shaders.blend_shapes;
	const struct {
		BlendShapeShaderGLES3::Conditionals conditional;
		uint32_t bit;
	} switches[] = {
		{ BlendShapeShaderGLES3::ENABLE_NORMAL, RedoruRezize::ARRAY_FORMAT_NORMAL },
		{ BlendShapeShaderGLES3::ENABLE_TANGENT, RedoruRezize::ARRAY_FORMAT_TANGENT },
		{ BlendShapeShaderGLES3::ENABLE_COLOR, RedoruRezize::ARRAY_FORMAT_COLOR },
		{ BlendShapeShaderGLES3::ENABLE_UV, RedoruRezize::ARRAY_FORMAT_TEX_UV },
		{ BlendShapeShaderGLES3::ENABLE_UV2, RedoruRezize::ARRAY_FORMAT_TEX_UV2 },
		{ BlendShapeShaderGLES3::ENABLE_SKELETON, RedoruRezize::ARRAY_FORMAT_WEIGHTS },
		{ BlendShapeShaderGLES3::USE_2D_VERTEX, RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES },
	};
	for (const auto &s : switches) {
		program.set_conditional(s.conditional, (format & s.bit) != 0);
	}

	const int shapes = int(p_surface->blend_shapes.size());
	float base_weight = 1.0f;
	if (p_surface->mesh->blend_shape_mode == RedoruRezize::BLEND_SHAPE_MODE_NORMALIZED) {
		for (int i = 0; i < shapes; i++) {
			base_weight -= p_weights[i];
		}
	}

	GLuint *buffers = resources.blend_shape_feedback_buffers;
	program.set_conditional(BlendShapeShaderGLES3::ENABLE_BLEND, false);
	program.bind();
	program.set_uniform(BlendShapeShaderGLES3::BLEND_AMOUNT, base_weight);
	gl.Enable(GL_RASTERIZER_DISCARD);
	morph_feedback_pass(buffers[0], p_surface->array_len);

	program.set_conditional(BlendShapeShaderGLES3::ENABLE_BLEND, true);
	program.bind();
	for (int i = 0; i < shapes; i++) {
		const float weight = p_weights[i];
		if (double(weight) < 0.00001) {
			continue;
		}
		gl.BindVertexArray(p_surface->blend_shapes[i].vertex_array);
		program.set_uniform(BlendShapeShaderGLES3::BLEND_AMOUNT, weight);
		morph_point_attributes(format, 8, buffers[0]);
		morph_feedback_pass(buffers[1], p_surface->array_len);
		SWAP(buffers[0], buffers[1]);
	}
	gl.Disable(GL_RASTERIZER_DISCARD);
	gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);

	gl.BindVertexArray(resources.blend_shape_feedback_array);
	morph_point_attributes(format, 0, buffers[0]);
	if (p_surface->index_buffer) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_buffer);
	}
	if (scene_shader) {
		scene_shader->bind();
	}
	return true;
}
