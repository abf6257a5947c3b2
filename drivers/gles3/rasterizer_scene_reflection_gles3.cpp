// Reflection atlases and reflection probe instances: a probe claims a cell,
// the scene server draws its six faces into a cube map, and each later
// frame filters one mip level of the cell from that cube map, spreading a
// probe update over six frames.

#include "drivers/gles3/rasterizer_scene_gles3.h"

namespace {

// Cells per side for a requested count, as shadow atlas quadrants round.
int reflection_cells_per_side(int p_subdiv) {
	uint32_t n = next_power_of_2(uint32_t(MAX(p_subdiv, 0)));
	if (n & 0xAAAAAAAA) {
		n <<= 1;
	}
	return int(Math::sqrt(double(n)) + 0.5);
}

} // namespace

RID RasterizerSceneGLES3::reflection_atlas_create() {
	return reflection_atlas_owner.make_rid(reflection_atlas_owner.create());
}

void RasterizerSceneGLES3::_reflection_atlas_evict_all(ReflectionAtlas *p_atlas) {
	for (int i = 0; i < p_atlas->reflections.size(); i++) {
		ReflectionAtlas::Reflection &cell = p_atlas->reflections.write[i];
		if (!cell.owner.is_valid()) {
			continue;
		}
		if (ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(cell.owner)) {
			rpi->reflection_atlas_index = -1;
			rpi->render_step = -1;
			rpi->atlas = RID();
		}
		cell.owner = RID();
	}
}

// The atlas's texture, levels 0 to 5, and a framebuffer per level, each
// cleared to transparent black. Its reports name p_function.
void RasterizerSceneGLES3::_reflection_atlas_make_storage(ReflectionAtlas *p_atlas, const char *p_function) {
	const int size = p_atlas->size;
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	GLLoader::gl.GenTextures(1, &p_atlas->color);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, p_atlas->color);
	for (int i = 0; i < 6; i++) {
		const int side = MAX(1, size >> i);
		GLLoader::gl.TexImage2D(GL_TEXTURE_2D, i, GL_RGBA16F, side, side, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
	}
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
	GLLoader::gl.GenFramebuffers(6, p_atlas->fbo);
	for (int i = 0; i < 6; i++) {
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, p_atlas->fbo[i]);
		GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_atlas->color, i);
		if (GLLoader::gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
			_err_print_error(p_function, __FILE__, __LINE__, "Condition \"status != 0x8CD5\" is true. Continuing.");
			continue;
		}
		GLLoader::gl.Disable(GL_SCISSOR_TEST);
		GLLoader::gl.Viewport(0, 0, MAX(1, size >> i), MAX(1, size >> i));
		GLLoader::gl.ClearColor(0, 0, 0, 0);
		GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// Sizing stores the size and evicts the probes; the atlas's texture and
// framebuffers are made when a probe first claims a cell
// (reflection_probe_instance_begin_render), at the size then in force.
// Making them here was a fault: the root's world is sized at start-up, so
// every game, with a reflection probe or not, held a 2048 RGBA16F texture
// with five more levels and six framebuffers (about 43 MiB, cleared), and a
// script that makes scene trees inside scene trees ran out of address space
// and crashed before the call-stack limit stopped it with its report.
// Nothing reads the texture before a probe holds a cell: only probes with a
// cell enter the frame's reflection array, draw faces or filter into it.
void RasterizerSceneGLES3::reflection_atlas_set_size(RID p_ref_atlas, int p_size) {
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_ref_atlas);
	ERR_FAIL_COND(!reflection_atlas);
	const int size = int(next_power_of_2(uint32_t(MAX(p_size, 0))));
	if (size == reflection_atlas->size) {
		return;
	}
	if (reflection_atlas->color) {
		GLLoader::gl.DeleteFramebuffers(6, reflection_atlas->fbo);
		GLLoader::gl.DeleteTextures(1, &reflection_atlas->color);
		for (GLuint &fbo : reflection_atlas->fbo) {
			fbo = 0;
		}
		reflection_atlas->color = 0;
	}
	reflection_atlas->size = size;
	_reflection_atlas_evict_all(reflection_atlas);
}

void RasterizerSceneGLES3::reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) {
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_ref_atlas);
	ERR_FAIL_COND(!reflection_atlas);
	const int subdiv = reflection_cells_per_side(p_subdiv);
	if (subdiv == reflection_atlas->subdivision) {
		return;
	}
	_reflection_atlas_evict_all(reflection_atlas);
	reflection_atlas->subdivision = subdiv;
	reflection_atlas->reflections.resize(subdiv * subdiv);
}

RID RasterizerSceneGLES3::reflection_probe_instance_create(RID p_probe) {
	RasterizerStorageGLES3::ReflectionProbe *probe = storage->reflection_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!probe, RID());
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.create();
	rpi->probe_record = probe;
	rpi->probe = p_probe;
	rpi->self = reflection_probe_instance_owner.make_rid(rpi);
	return rpi->self;
}

void RasterizerSceneGLES3::reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND(!rpi);
	rpi->transform = p_transform;
}

void RasterizerSceneGLES3::reflection_probe_release_atlas_index(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND(!rpi);
	if (rpi->reflection_atlas_index == -1) {
		return;
	}
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(rpi->atlas);
	ERR_FAIL_COND(!reflection_atlas);
	ERR_FAIL_INDEX(rpi->reflection_atlas_index, reflection_atlas->reflections.size());
	ERR_FAIL_COND(reflection_atlas->reflections[rpi->reflection_atlas_index].owner != rpi->self);
	reflection_atlas->reflections.write[rpi->reflection_atlas_index].owner = RID();
	rpi->atlas = RID();
	rpi->reflection_atlas_index = -1;
	rpi->render_step = -1;
}

bool RasterizerSceneGLES3::reflection_probe_instance_needs_redraw(RID p_instance) {
	const ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	return rpi->reflection_atlas_index == -1 || rpi->probe_record->update_mode == RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS;
}

bool RasterizerSceneGLES3::reflection_probe_instance_has_reflection(RID p_instance) {
	const ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	return rpi->reflection_atlas_index != -1;
}

bool RasterizerSceneGLES3::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	rpi->render_step = 0;
	if (rpi->reflection_atlas_index != -1) {
		return true;
	}
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_reflection_atlas);
	ERR_FAIL_COND_V(!reflection_atlas, false);
	if (reflection_atlas->size == 0 || reflection_atlas->subdivision == 0) {
		return false;
	}
	for (int i = 0; i < reflection_atlas->reflections.size(); i++) {
		ReflectionAtlas::Reflection &cell = reflection_atlas->reflections.write[i];
		if (cell.owner.is_valid()) {
			continue;
		}
		if (!reflection_atlas->color) {
			// Its reports are the sizing's, whose storage this is.
			_reflection_atlas_make_storage(reflection_atlas, "reflection_atlas_set_size");
		}
		cell.owner = p_instance;
		cell.last_frame = storage->frame.count;
		rpi->reflection_atlas_index = i;
		rpi->atlas = p_reflection_atlas;
		rpi->render_step = 0;
		return true;
	}
	return false;
}

int RasterizerSceneGLES3::_reflection_cubemap_for(const ReflectionAtlas *p_atlas) const {
	const int cell = p_atlas->size / p_atlas->subdivision;
	int chosen = reflection_cubemaps.size() - 1; // the smallest
	while (chosen > 0 && reflection_cubemaps[chosen - 1].size <= cell * 2) {
		chosen--;
	}
	return chosen;
}

bool RasterizerSceneGLES3::reflection_probe_instance_postprocess_step(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, true);
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(rpi->atlas);
	ERR_FAIL_COND_V(!reflection_atlas, false);
	ERR_FAIL_COND_V(rpi->render_step >= 6, true);

	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, reflection_atlas->fbo[rpi->render_step]);
	const int cube = _reflection_cubemap_for(reflection_atlas);
	GLLoader::gl.Disable(GL_BLEND);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	GLLoader::gl.BindTexture(GL_TEXTURE_CUBE_MAP, reflection_cubemaps[cube].cubemap);
	GLLoader::gl.Disable(GL_CULL_FACE);

	CubemapFilterShaderGLES3 &filter = storage->shaders.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, rpi->render_step == 0);
	filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, rpi->probe_record->update_mode == RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	filter.bind();

	const int side = (reflection_atlas->size / reflection_atlas->subdivision) >> rpi->render_step;
	const int x = (rpi->reflection_atlas_index % reflection_atlas->subdivision) * side;
	const int y = (rpi->reflection_atlas_index / reflection_atlas->subdivision) * side;
	const float roughness = rpi->render_step / 5.0f;
	GLLoader::gl.BindVertexArray(storage->resources.quad_vertex_array);
	for (int half = 0; half < 2; half++) {
		filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, half == 0);
		filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, roughness);
		GLLoader::gl.Viewport(x, y + half * (side / 2), side, side / 2);
		GLLoader::gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	}
	GLLoader::gl.BindVertexArray(0);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, false);
	filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, false);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	rpi->render_step++;
	return rpi->render_step == 6;
}
