// The 2.1 3D renderer's set-up: what initialize() makes once, in its order,
// the settings read every frame, what the destructor gives back, and free()
// of the renderer's records.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "drivers/gles_common/gl_objects.h"

namespace {

// Omni shadows draw into the first cube map at most as large as they need.
const int gles2_shadow_cube_sizes[] = { 512, 256, 128, 64, 32 };

// A setting another part declared; Nil without project settings.
Variant gles2_scene_setting(const char *p_name) {
	return ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->get_setting(p_name) : Variant();
}

} // namespace

void RasterizerSceneGLES2::initialize() {
	// Every step below reads the storage: without one it would read through
	// null (the rasterizer always wires one in first).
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

	render_list.init(RenderList::DEFAULT_CAPACITY);
	pass_counter = 1;
	shadow_realloc_tolerance_msec = 500;

	_make_default_materials();
	state.sky_vertex_buffer = gl_make_buffer(GL_ARRAY_BUFFER, 96, nullptr, GL_DYNAMIC_DRAW);
	_make_immediate_buffer();
	if (storage->caps.shadow_cubemaps) {
		_make_shadow_cubes();
	}
	if (!_make_directional_shadow()) {
		ERR_PRINT("Directional shadow framebuffer status invalid");
	}

	shadow_filter = 0;
	GLLoader::gl.FrontFace(GL_CW);
}

RasterizerSceneGLES2::~RasterizerSceneGLES2() {
	if (!storage) {
		return;
	}
	// The default materials and their shaders go back to the storage, while
	// the program their code was compiled into is still here. Kept to the
	// end, a driver ended before its first frame left them in the storage's
	// work queues, and each queue reported them at its end as a game's
	// leftovers ("~List" twice after a failed start on this driver).
	_free_default_materials();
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

void RasterizerSceneGLES2::_make_immediate_buffer() {
	const char *name = "rendering/limits/buffers/immediate_buffer_size_kb";
	int kb = int(_GLOBAL_DEF(name, 2048));
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(name, PropertyInfo(Variant::INT, name, PROPERTY_HINT_RANGE, "0,8192,1,or_greater"));
	}
	// Negative or huge sizes would wrap in the byte count below.
	kb = CLAMP(kb, 0, INT32_MAX / 1024);
	state.immediate_buffer_size = kb * 1024;
	state.immediate_vertex_buffer = gl_make_buffer(GL_ARRAY_BUFFER, state.immediate_buffer_size, nullptr, GL_DYNAMIC_DRAW);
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
		for (GLenum face : gl_cube_face_targets) {
			gl.TexImage2D(face, 0, caps.depth_internal_format, size, size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		}
		gl_texture_clamped(GL_TEXTURE_CUBE_MAP, GL_NEAREST, false);
		gl.GenFramebuffers(6, cube.fbo_id);
		for (int i = 0; i < 6; i++) {
			gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[i]);
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, gl_cube_face_targets[i], cube.cubemap, 0);
		}
		shadow_cubemaps.push_back(cube);
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

bool RasterizerSceneGLES2::_make_directional_shadow() {
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES2::Capabilities &caps = storage->caps;
	directional_shadow.light_count = 0;
	// A size past the GL's largest texture is kept and the map gets no
	// storage, which the framebuffer check below reports. The GL is not
	// asked for it: some drivers crash on such a size (llvmpipe on 2^30)
	// instead of refusing it.
	directional_shadow.size = _shadow_power_of_2(int(gles2_scene_setting("rendering/quality/directional_shadow/size")));
	const int size = directional_shadow.size;
	const bool fits = caps.max_texture_size <= 0 || size <= caps.max_texture_size;
	gl.GenFramebuffers(1, &directional_shadow.fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, directional_shadow.fbo);
	if (caps.rgba_3d_shadows) {
		gl.GenRenderbuffers(1, &directional_shadow.depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, directional_shadow.depth);
		if (fits) {
			gl.RenderbufferStorage(GL_RENDERBUFFER, caps.depth_buffer_internal_format, size, size);
		}
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, directional_shadow.depth);
		gl.GenTextures(1, &directional_shadow.color);
		gl.BindTexture(GL_TEXTURE_2D, directional_shadow.color);
		if (fits) {
			gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		}
		gl_texture_clamped(GL_TEXTURE_2D, GL_NEAREST, false);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, directional_shadow.color, 0);
	} else {
		gl.GenTextures(1, &directional_shadow.depth);
		gl.BindTexture(GL_TEXTURE_2D, directional_shadow.depth);
		if (fits) {
			gl.TexImage2D(GL_TEXTURE_2D, 0, caps.depth_internal_format, size, size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		}
		gl_texture_clamped(GL_TEXTURE_2D, GL_NEAREST, false);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, directional_shadow.depth, 0);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	// Every other operation leaves the window framebuffer bound: so does this.
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	return complete;
}

bool RasterizerSceneGLES2::free(RID p_rid) {
	if (!p_rid.is_valid()) {
		return false;
	}
	if (_free_shadow_record(p_rid, false)) {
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
