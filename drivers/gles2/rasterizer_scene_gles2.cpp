// The 2.1 3D renderer's set-up: what initialize() makes once, in its order,
// the settings read every frame, what the destructor gives back, and free()
// of the renderer's records.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "drivers/gles_common/storage_cube_faces.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"

namespace {

struct Gles2DefaultMaterialRow {
	RID RasterizerSceneGLES2::*shader;
	RID RasterizerSceneGLES2::*material;
	const char *code;
};
const Gles2DefaultMaterialRow gles2_scene_default_materials[] = {
	{ &RasterizerSceneGLES2::default_spatial_shader, &RasterizerSceneGLES2::default_spatial_material, "shader_type spatial;\n" },
	{ &RasterizerSceneGLES2::twosided_shader, &RasterizerSceneGLES2::twosided_material, "shader_type spatial; render_mode cull_disabled;\n" },
	{ &RasterizerSceneGLES2::worldcoord_shader, &RasterizerSceneGLES2::worldcoord_material, "shader_type spatial; render_mode world_vertex_coords;\n" },
	{ &RasterizerSceneGLES2::worldcoord_twosided_shader, &RasterizerSceneGLES2::worldcoord_twosided_material, "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n" },
	{ &RasterizerSceneGLES2::overdraw_shader, &RasterizerSceneGLES2::overdraw_material, "shader_type spatial;\nrender_mode blend_add,unshaded;\n void fragment() { ALBEDO=vec3(0.4,0.8,0.8); ALPHA=0.2; }" },
};

// Omni shadows draw into the first cube map at most as large as they need.
const int gles2_shadow_cube_sizes[] = { 512, 256, 128, 64, 32 };


// A setting another part declared; Nil without project settings.
Variant gles2_scene_setting(const char *p_name) {
	return ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->get_setting(p_name) : Variant();
}

GLuint gles2_scene_buffer(GLsizeiptr p_size) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
	gl.BufferData(GL_ARRAY_BUFFER, p_size, nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	return buffer;
}

void gles2_scene_nearest_clamped(GLenum p_target) {
	const GLFunctions &gl = GLLoader::gl;
	gl.TexParameteri(p_target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(p_target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

uint64_t RasterizerSceneGLES2::_os_ticks_msec() {
	return OS::get_singleton() ? uint64_t(uint32_t(OS::get_singleton()->get_ticks_msec())) : 0;
}

void RasterizerSceneGLES2::initialize() {
	ERR_FAIL_COND(!storage);
	state.scene_shader.init();
	// Spatial shaders made from here on (the default materials first)
	// compile their code into this program.
	previous_scene_program = storage->scene_program;
	storage->scene_program = &state.scene_shader;
	state.scene_shader.set_conditional(SceneShaderGLES2::USE_RGBA_SHADOWS, storage->caps.rgba_3d_shadows);
	state.cube_to_dp_shader.init();
	state.effect_blur_shader.init();
	state.tonemap_shader.init();

	render_list.init();
	pass_counter = 1;
	shadow_realloc_tolerance_ms = 500;

	_make_default_materials();
	state.sky_vertex_buffer = gles2_scene_buffer(96);
	_make_immediate_buffer();
	if (storage->caps.shadow_cubemaps) {
		_make_shadow_cubes();
	}
	_make_directional_shadow();

	shadow_filter = 0;
	GLLoader::gl.FrontFace(GL_CW);
}

RasterizerSceneGLES2::~RasterizerSceneGLES2() {
	if (!storage) {
		return;
	}
	ShaderGLES2 *mine = &state.scene_shader;
	storage->shader_owner.for_each([mine](RasterizerStorageGLES2::Shader *p_shader) {
		if (p_shader->program == mine) {
			p_shader->program = nullptr;
			p_shader->custom_code_id = 0;
		}
	});
	if (storage->scene_program == mine) {
		storage->scene_program = previous_scene_program;
	}
}

void RasterizerSceneGLES2::iteration() {
	shadow_filter = int(gles2_scene_setting("rendering/quality/shadows/filter_mode"));
}

void RasterizerSceneGLES2::_make_default_materials() {
	for (const Gles2DefaultMaterialRow &row : gles2_scene_default_materials) {
		this->*row.shader = storage->shader_create();
		storage->shader_set_code(this->*row.shader, row.code);
		this->*row.material = storage->material_create();
		storage->material_set_shader(this->*row.material, this->*row.shader);
	}
}

void RasterizerSceneGLES2::_make_immediate_buffer() {
	const char *name = "rendering/limits/buffers/immediate_buffer_size_kb";
	int kb = int(_GLOBAL_DEF(name, 2048));
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(name, PropertyInfo(Variant::INT, name, PROPERTY_HINT_RANGE, "0,8192,1,or_greater"));
	}
	// Negative or huge sizes would wrap in the byte count below.
	kb = CLAMP(kb, 0, INT32_MAX / 1024);
	state.immediate_buffer_size = kb * 1024;
	state.immediate_vertex_buffer = gles2_scene_buffer(state.immediate_buffer_size);
}

void RasterizerSceneGLES2::_make_shadow_cubes() {
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES2::Capabilities &caps = storage->caps;
	gl.ActiveTexture(GL_TEXTURE0);
	for (int size : gles2_shadow_cube_sizes) {
		ShadowCubeMap cube;
		cube.size = size;
		gl.GenTextures(1, &cube.cubemap);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube.cubemap);
		for (GLenum face : QV_GL_CUBE_FACES) {
			gl.TexImage2D(face, 0, caps.depth_internal_format, size, size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		}
		gles2_scene_nearest_clamped(GL_TEXTURE_CUBE_MAP);
		gl.GenFramebuffers(6, cube.fbo_id);
		for (int i = 0; i < 6; i++) {
			gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[i]);
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, QV_GL_CUBE_FACES[i], cube.cubemap, 0);
		}
		shadow_cubes.push_back(cube);
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

void RasterizerSceneGLES2::_make_directional_shadow() {
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES2::Capabilities &caps = storage->caps;
	directional_shadow.light_count = 0;
	directional_shadow.size = _shadow_map_size(int(gles2_scene_setting("rendering/quality/directional_shadow/size")));
	const int size = directional_shadow.size;
	gl.GenFramebuffers(1, &directional_shadow.fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, directional_shadow.fbo);
	if (caps.rgba_3d_shadows) {
		gl.GenRenderbuffers(1, &directional_shadow.depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, directional_shadow.depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, caps.depth_buffer_internal_format, size, size);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, directional_shadow.depth);
		gl.GenTextures(1, &directional_shadow.color);
		gl.BindTexture(GL_TEXTURE_2D, directional_shadow.color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		gles2_scene_nearest_clamped(GL_TEXTURE_2D);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, directional_shadow.color, 0);
	} else {
		gl.GenTextures(1, &directional_shadow.depth);
		gl.BindTexture(GL_TEXTURE_2D, directional_shadow.depth);
		gl.TexImage2D(GL_TEXTURE_2D, 0, caps.depth_internal_format, size, size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		gles2_scene_nearest_clamped(GL_TEXTURE_2D);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, directional_shadow.depth, 0);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
		ERR_PRINT("Directional shadow framebuffer status invalid");
	}
	// Every other operation leaves the window framebuffer bound: so does this.
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

bool RasterizerSceneGLES2::free(RID p_rid) {
	if (!p_rid.is_valid()) {
		return false;
	}
	if (LightInstance *li = light_instance_owner.get_or_null(p_rid)) {
		for (Set<RID>::Element *e = li->shadow_atlases.front(); e; e = e->next()) {
			ShadowAtlas *atlas = shadow_atlas_owner.get_or_null(e->get());
			if (!atlas) {
				continue;
			}
			Map<RID, uint32_t>::Element *key = atlas->shadow_owners.find(p_rid);
			if (!key) {
				ERR_PRINT("Condition \"!shadow_atlas->shadow_owners.has(p_rid)\" is true. Continuing.");
				continue;
			}
			const uint32_t q = (key->value() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
			const uint32_t s = key->value() & ShadowAtlas::SHADOW_INDEX_MASK;
			if (s < uint32_t(atlas->quadrants[q].shadows.size())) {
				atlas->quadrants[q].shadows.write[s].owner = RID();
			}
			atlas->shadow_owners.erase(key);
		}
		light_instance_owner.free(p_rid);
		return true;
	}
	if (shadow_atlas_owner.owns(p_rid)) {
		shadow_atlas_set_size(p_rid, 0);
		shadow_atlas_owner.free(p_rid);
		return true;
	}
	if (ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_rid)) {
		_free_reflection_probe_instance(rpi);
		reflection_probe_instance_owner.free(p_rid);
		return true;
	}
	// Any other handle is the storage's to free.
	return environment_owner.free(p_rid);
}
