// The 3D renderer's set-up: what initialize() makes once, in its order,
// what the destructor gives back, and free() of the renderer's records.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "drivers/gles_common/gl_objects.h"

namespace {

// The cube-map sides omni shadows and reflection probes draw at.
const int scene_cubemap_sides[] = { 512, 256, 128, 64, 32 };

// The face each entry of a cube map's framebuffers draws into: the order in
// which the scene server's passes look (-X, +X, -Y, +Y, -Z, +Z), so that a
// pass's image lands in the face of the direction it shows.
const GLenum scene_cube_faces[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// An int setting with a range hint, declared with its default.
int scene_int_setting(const char *p_name, int p_default, const char *p_range, bool p_restart) {
	// The range goes into the property info as a hint only. Nothing here clamps the value to it,
	// so a caller can get a number outside p_range and must cope with it.
	const int value = _GLOBAL_DEF(p_name, p_default, p_restart);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, p_range));
	}
	return value;
}

// The renderer's own settings: each call declares its setting when absent
// and answers the current value.
int max_elements_setting() {
	// Ends up in start_settings.max_elements and, through initialize(), in render_list.init(). The
	// restart flag is true here, unlike in the other three settings.
	return scene_int_setting("rendering/limits/rendering/max_renderable_elements", int(RasterizerSceneGLES3::RenderList::DEFAULT_CAPACITY), "1024,1000000,1", true);
}

// An upper bound, not the final count: _make_light_buffers lowers it to what one uniform block can
// hold.
int max_lights_setting() {
	return scene_int_setting("rendering/limits/rendering/max_renderable_lights", 4096, "16,4096,1", false);
}

int max_reflections_setting() {
	return scene_int_setting("rendering/limits/rendering/max_renderable_reflections", 1024, "8,1024,1", false);
}

// In kilobytes; initialize() multiplies by 1024, so the default of 2048 makes a buffer of 2097152
// bytes.
int immediate_kb_setting() {
	return scene_int_setting("rendering/limits/buffers/immediate_buffer_size_kb", 2048, "0,8192,1,or_greater", false);
}

void scene_delete_fbos(const GLuint *p_fbos, int p_count) {
	GLLoader::gl.DeleteFramebuffers(p_count, p_fbos);
}

} // namespace

// Tests whatever is bound to GL_FRAMEBUFFER, so it must run after the attachments are made and
// before another framebuffer is bound. It only reports: the set-up goes on with the incomplete
// framebuffer. The 0x8CD5 in the text is the value of GL_FRAMEBUFFER_COMPLETE.
void RasterizerSceneGLES3::_check_framebuffer() {
	QV_REPORTS_AS("initialize"); // a step of the set-up
	const GLenum status = GLLoader::gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		ERR_PRINT("Condition \"status != 0x8CD5\" is true. Continuing.");
	}
}

// Makes one depth cube map per side, largest first, each with six framebuffers tied to one face
// for good. A pass then only has to bind fbo_id[pass] and never attaches a face again.
void RasterizerSceneGLES3::_make_shadow_cubemaps() {
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	for (int side : scene_cubemap_sides) {
		ShadowCubeMap cube;
		cube.size = side;
		GLLoader::gl.GenTextures(1, &cube.cubemap);
		GLLoader::gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube.cubemap);
		// Storage is made in GL's own face order, +X first, which is harmless since all six faces
		// get the same size and format. The framebuffers below must go through scene_cube_faces
		// instead: fbo_id[0] draws -X, while GL_TEXTURE_CUBE_MAP_POSITIVE_X + 0 is +X.
		for (int face = 0; face < 6; face++) {
			GLLoader::gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		}
		gl_texture_clamped(GL_TEXTURE_CUBE_MAP, GL_NEAREST, true);
		GLLoader::gl.GenFramebuffers(6, cube.fbo_id);
		for (int face = 0; face < 6; face++) {
			GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[face]);
			GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, scene_cube_faces[face], cube.cubemap, 0);
			_check_framebuffer();
		}
		shadow_cubemaps.push_back(cube);
	}
	// Without this the last 32-pixel face would stay bound, and later drawing that binds nothing
	// itself would land in it.
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// Needs directional_shadow.size from read_settings(). With size 0 the texture has no texels, which
// GL treats as an incomplete attachment, so the message is printed and the set-up carries on.
void RasterizerSceneGLES3::_make_directional_shadow() {
	QV_REPORTS_AS("initialize"); // a step of the set-up
	directional_shadow.light_count = 0;
	GLLoader::gl.GenFramebuffers(1, &directional_shadow.fbo);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, directional_shadow.fbo);
	GLLoader::gl.GenTextures(1, &directional_shadow.depth);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, directional_shadow.depth);
	GLLoader::gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, directional_shadow.size, directional_shadow.size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	gl_texture_clamped(GL_TEXTURE_2D, GL_LINEAR, true);
	GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, directional_shadow.depth, 0);
	if (GLLoader::gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
		ERR_PRINT("Directional shadow framebuffer status invalid");
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// Sizes the light and reflection arrays by the smaller of the project's limit and what one uniform
// block holds, and passes each count to the scene program as a define. The define and the buffer
// must come from the same count, or the shader's idea of the array and its storage drift apart.
// read_settings() must have filled the render list's limits first.
void RasterizerSceneGLES3::_make_light_buffers() {
	GLint block_limit = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block_limit);

	state.ubo_light_size = LIGHT_DATA_SIZE;
	// With a 65536-byte block, 65536 / 160 gives 409 lights even if the project asks for 4096;
	// with GL's guaranteed minimum of 16384 it is 102. A project limit of 64 would win in both
	// cases.
	state.max_ubo_lights = MIN(block_limit / LIGHT_DATA_SIZE, render_list.max_lights);
	const int light_bytes = state.max_ubo_lights * LIGHT_DATA_SIZE;
	// At least one byte is asked for even when the count is 0. The destructor takes a non-null
	// spot_array_staging as the sign that all three staging arrays exist, so they have to be made
	// together.
	state.spot_array_staging = memnew_arr(uint8_t, MAX(light_bytes, 1));
	state.omni_array_staging = memnew_arr(uint8_t, MAX(light_bytes, 1));
	state.spot_array_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, light_bytes, nullptr, GL_DYNAMIC_DRAW);
	state.omni_array_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, light_bytes, nullptr, GL_DYNAMIC_DRAW);
	// Room for a single directional light, unlike the spot and omni arrays: the block is filled
	// again for each light that uses it.
	state.directional_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, DIRECTIONAL_DATA_SIZE, nullptr, GL_DYNAMIC_DRAW);
	state.forward_light_limit = 8;
	state.scene_program.append_define("#define MAX_LIGHT_DATA_STRUCTS " + itos(state.max_ubo_lights) + "\n");
	state.scene_program.append_define("#define MAX_FORWARD_LIGHTS " + itos(state.forward_light_limit) + "\n");

	// The same rule with 144-byte entries: a 65536-byte block holds 455 probes, a 16384-byte one
	// 113.
	state.max_ubo_reflections = MIN(block_limit / REFLECTION_DATA_SIZE, render_list.max_reflections);
	const int reflection_bytes = state.max_ubo_reflections * REFLECTION_DATA_SIZE;
	state.reflection_array_staging = memnew_arr(uint8_t, MAX(reflection_bytes, 1));
	state.reflection_array_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, reflection_bytes, nullptr, GL_DYNAMIC_DRAW);
	state.scene_program.append_define("#define MAX_REFLECTION_DATA_STRUCTS " + itos(state.max_ubo_reflections) + "\n");

	// Only the count is settled here; no buffer is made. At 48 bytes a bone, a 16384-byte block
	// gives 341 bones and a 65536-byte one 1365; the cap of 2048 takes effect from 98304 bytes on.
	state.max_skeleton_bones = MIN(block_limit / 48, 2048);
	state.scene_program.append_define("#define MAX_SKELETON_BONES " + itos(state.max_skeleton_bones) + "\n");
}

// Like the shadow cube maps, but with a half-float colour cube map as the target and a plain 2D
// depth texture of the same side beside it.
void RasterizerSceneGLES3::_make_reflection_cubemaps() {
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	for (int side : scene_cubemap_sides) {
		ReflectionCubeMap cube;
		cube.size = side;
		GLLoader::gl.GenTextures(1, &cube.depth);
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, cube.depth);
		GLLoader::gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		gl_texture_clamped(GL_TEXTURE_2D, GL_NEAREST, false);
		GLLoader::gl.GenTextures(1, &cube.cubemap);
		GLLoader::gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube.cubemap);
		for (int face = 0; face < 6; face++) {
			GLLoader::gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, side, side, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
		}
		gl_texture_clamped(GL_TEXTURE_CUBE_MAP, GL_NEAREST, true);
		GLLoader::gl.GenFramebuffers(6, cube.fbo_id);
		for (int face = 0; face < 6; face++) {
			GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[face]);
			GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, scene_cube_faces[face], cube.cubemap, 0);
			// All six framebuffers share this one depth texture, so each face must start from
			// cleared depth, or it would be tested against the face drawn before it.
			GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, cube.depth, 0);
			_check_framebuffer();
		}
		reflection_cubemaps.push_back(cube);
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// Makes six square targets of sides 243, 81, 27, 9, 3 and 1, so the index in exposure_chain is the
// number of divisions by three. The top size and the level count belong together: 243 is 3 to the
// fifth, which is why the sixth level is exactly one pixel.
void RasterizerSceneGLES3::_make_exposure_chain() {
	exposure_chain_top_size = 243;
	// A float luminance where targets of that kind render (always on 3.3).
	const bool float_ok = storage->config.framebuffer_float_supported;
	const GLenum internal_format = float_ok ? GL_R32F : GL_RGB10_A2;
	const GLenum type = float_ok ? GL_FLOAT : GL_UNSIGNED_INT_2_10_10_10_REV;
	for (int side = exposure_chain_top_size, level = 0; level < 6; side /= 3, level++) {
		Exposure e;
		GLLoader::gl.GenFramebuffers(1, &e.fbo);
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, e.fbo);
		GLLoader::gl.GenTextures(1, &e.color);
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, e.color);
		GLLoader::gl.TexImage2D(GL_TEXTURE_2D, 0, internal_format, side, side, 0, GL_RED, type, nullptr);
		GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.color, 0);
		gl_texture_clamped(GL_TEXTURE_2D, GL_NEAREST, false);
		exposure_chain.push_back(e);
		_check_framebuffer();
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// May run ahead of initialize(), which calls it again; programs_ready turns the second call into a
// no-op.
void RasterizerSceneGLES3::initialize_programs() {
	if (programs_ready) {
		return;
	}
	state.scene_program.init();
	// The frame start that read the setting came before the program.
	state.scene_program.set_conditional(SceneShaderGLES3::VCT_QUALITY_HIGH, high_quality_cone_tracing);
	// Spatial shaders hand their code to this program; those made before
	// the 3D renderer was set up move to it now.
	storage->adopt_scene_program(&state.scene_program);
	// From here on refresh_frame_settings() passes the cone tracing switch to the program itself.
	// Until then it only stores the value, which is why it is handed over above.
	programs_ready = true;
}

// Every frame start reads these (refresh_frame_settings).
void RasterizerSceneGLES3::_declare_quality_settings() {
	// These defaults differ from the fields' initial values: quality goes from 0 to 1 (Medium) and
	// scale from 0 to 1.0 once refresh_frame_settings() has run.
	GLOBAL_DEF("rendering/quality/subsurface_scattering/quality", 1);
	GLOBAL_DEF("rendering/quality/subsurface_scattering/scale", 1.0);
	if (ProjectSettings::get_singleton()) {
		// The position in the enum list is the stored number: Low is 0, Medium 1, High 2.
		ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/subsurface_scattering/quality", PropertyInfo(Variant::INT, "rendering/quality/subsurface_scattering/quality", PROPERTY_HINT_ENUM, "Low,Medium,High"));
		ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/subsurface_scattering/scale", PropertyInfo(Variant::REAL, "rendering/quality/subsurface_scattering/scale", PROPERTY_HINT_RANGE, "0.01,8,0.01"));
	}
	GLOBAL_DEF("rendering/quality/subsurface_scattering/follow_surface", false);
	GLOBAL_DEF("rendering/quality/subsurface_scattering/weight_samples", true);
	GLOBAL_DEF("rendering/quality/voxel_cone_tracing/high_quality", false);
}

// The first call fixes the values; later ones return at once, so initialize() can call it whether
// or not the driver already has. Results go to start_settings, the render list's limits and
// directional_shadow.size.
void RasterizerSceneGLES3::read_settings() {
	if (start_settings.read) {
		return;
	}
	start_settings.read = true;
	start_settings.max_elements = max_elements_setting();
	render_list.max_lights = max_lights_setting();
	render_list.max_reflections = max_reflections_setting();
	// Declared by the rendering server; absent (tests, tools) the shadow
	// has no size and vertex shading is off.
	ProjectSettings *project = ProjectSettings::get_singleton();
	const char *shadow_size = "rendering/quality/directional_shadow/size";
	// Rounded up to a power of two: 3000 becomes 4096, while 4096 stays as it is.
	directional_shadow.size = project && project->has_setting(shadow_size) ? int(next_power_of_2(uint32_t(int(project->get_setting(shadow_size))))) : 0;
	start_settings.immediate_kb = immediate_kb_setting();
	start_settings.force_vertex_shading = project && project->has_setting("rendering/quality/shading/force_vertex_shading") && bool(project->get_setting("rendering/quality/shading/force_vertex_shading"));
	_declare_quality_settings();
}

// Needs a current GL context and an initialised storage, and must run once: nothing here stops a
// second call from making everything again. Settings come first because they size the buffers, and
// the scene program comes before the default materials because spatial shaders compile into it.
void RasterizerSceneGLES3::initialize() {
	read_settings();
	render_pass = 0;
	initialize_programs();
	_make_default_materials();
	initialized = true;

	// The first GL buffer made, and the destructor's test for whether there are GL objects to
	// delete; keep it ahead of the others.
	state.scene_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, SCENE_DATA_SIZE, nullptr, GL_DYNAMIC_DRAW);
	state.radiance_ubo = gl_make_buffer(GL_UNIFORM_BUFFER, RADIANCE_DATA_SIZE, nullptr, GL_DYNAMIC_DRAW);

	const int max_elements = start_settings.max_elements;

	// The sky quad: position (attribute 0) and view ray (attribute 4),
	// written by the sky pass.
	state.sky_vertex_buffer = gl_make_buffer(GL_ARRAY_BUFFER, 96, nullptr, GL_DYNAMIC_DRAW);
	GLLoader::gl.GenVertexArrays(1, &state.sky_vertex_array);
	GLLoader::gl.BindVertexArray(state.sky_vertex_array);
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, state.sky_vertex_buffer);
	// A vertex is 24 bytes, three floats of position and then three of view ray at offset 12, so
	// the 96-byte buffer holds the quad's four corners. The vertex array records the buffer bound
	// at this call, so the buffer has to be bound before it.
	GLLoader::gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
	GLLoader::gl.EnableVertexAttribArray(0);
	GLLoader::gl.VertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void *>(uintptr_t(12)));
	GLLoader::gl.EnableVertexAttribArray(4);
	GLLoader::gl.BindVertexArray(0);
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	render_list.init(max_elements);
	force_vertex_shading = start_settings.force_vertex_shading;
	depth_prepass_enabled = storage->config.use_depth_prepass;

	state.cube_to_dp_program.init();
	shadow_realloc_tolerance_msec = 500;
	_make_shadow_cubemaps();
	_make_directional_shadow();
	_make_light_buffers();
	shadow_filter_mode = 0;
	_make_reflection_cubemaps();

	// Widened before the multiplication, so that on a 64-bit platform a setting of 2097152 KB
	// gives 2147483648 bytes instead of overflowing an int.
	state.immediate_buffer_size = GLsizeiptr(uint32_t(start_settings.immediate_kb)) * 1024;
	state.immediate_buffer = gl_make_buffer(GL_ARRAY_BUFFER, state.immediate_buffer_size, nullptr, GL_DYNAMIC_DRAW);
	GLLoader::gl.GenVertexArrays(1, &state.immediate_vertex_array);

	// Lets the vertex shader's gl_PointSize set the size of points; while this is off, GL ignores
	// it and uses the fixed glPointSize.
	GLLoader::gl.Enable(GL_PROGRAM_POINT_SIZE);

	state.resolve_program.init();
	state.ssr_program.init();
	state.blur_program.init();
	state.sss_program.init();
	state.ssao_minify_program.init();
	state.ssao_program.init();
	state.ssao_blur_program.init();
	state.exposure_program.init();
	state.tonemap_program.init();

	_make_exposure_chain();

	state.debug_draw = RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED;
	// GL's default is counter-clockwise. This makes clockwise triangles the front faces for all
	// culling that follows.
	GLLoader::gl.FrontFace(GL_CW);
}

void RasterizerSceneGLES3::refresh_frame_settings() {
	ProjectSettings *project = ProjectSettings::get_singleton();
	if (!project) {
		return;
	}
	// By names made once, so the frame start allocates nothing; a setting
	// nothing declared (tests, tools) keeps the renderer's value. Read
	// through the store's own locked reads, not Object::get: that looks the
	// name up in the class registry first, which the main thread is still
	// filling when the render thread draws the boot image (a data race).
	auto read = [project](const StringName &p_name, const Variant &p_current) {
		const String name = p_name;
		return project->has_setting(name) ? project->get_setting(name) : p_current;
	};
	const FrameSettingNames &n = frame_setting_names;
	// The current value is passed as the fallback, so an undeclared setting leaves its field
	// unchanged.
	shadow_filter_mode = int(read(n.shadow_filter_mode, shadow_filter_mode));
	subsurface_scatter_follow_surface = bool(read(n.sss_follow_surface, subsurface_scatter_follow_surface));
	subsurface_scatter_weight_samples = bool(read(n.sss_weight_samples, subsurface_scatter_weight_samples));
	subsurface_scatter_quality = int(read(n.sss_quality, subsurface_scatter_quality));
	subsurface_scatter_scale = float(read(n.sss_scale, subsurface_scatter_scale));
	high_quality_cone_tracing = bool(read(n.vct_high_quality, high_quality_cone_tracing));
	if (programs_ready) {
		state.scene_program.set_conditional(SceneShaderGLES3::VCT_QUALITY_HIGH, high_quality_cone_tracing);
	}
}

// Tries each kind of record the renderer owns and answers true at the first match. False means the
// handle is none of its own, and the caller has to offer it elsewhere.
bool RasterizerSceneGLES3::free(RID p_rid) {
	if (_free_shadow_record(p_rid, true)) {
		return true;
	}
	if (reflection_atlas_owner.owns(p_rid)) {
		// Done while the owner still knows the handle, since the atlas is looked up by it; after
		// the free below its contents could no longer be reached.
		reflection_atlas_set_size(p_rid, 0);
		reflection_atlas_owner.free(p_rid);
		return true;
	}
	if (reflection_probe_instance_owner.owns(p_rid)) {
		// The atlas cell names its probe by handle, so it is given back before the instance goes;
		// otherwise the cell would stay claimed by a dead handle.
		reflection_probe_release_atlas_index(p_rid);
		reflection_probe_instance_owner.free(p_rid);
		return true;
	}
	// Any other handle is the storage's to free.
	return environment_owner.free(p_rid) || gi_probe_instance_owner.free(p_rid);
}

// Gives back in stages, each with its own test, because the renderer may be destroyed without ever
// having drawn a 3D view. The storage must still be alive, and the GL context current if
// initialize() has run.
RasterizerSceneGLES3::~RasterizerSceneGLES3() {
	if (storage) {
		_free_default_materials();
		// The program is a member of this object, so the storage must not keep pointing at it. A
		// different program adopted since is left in place.
		if (storage->scene_shader == &state.scene_program) {
			storage->adopt_scene_program(nullptr);
		}
	}
	if (state.spot_array_staging) {
		memdelete_arr(state.spot_array_staging);
		memdelete_arr(state.omni_array_staging);
		memdelete_arr(state.reflection_array_staging);
	}
	if (!state.scene_ubo) {
		return; // never initialised: no GL objects
	}
	for (int i = 0; i < reflection_cubemaps.size(); i++) {
		const ReflectionCubeMap &cube = reflection_cubemaps[i];
		scene_delete_fbos(cube.fbo_id, 6);
		GLLoader::gl.DeleteTextures(1, &cube.cubemap);
		// Deleted once per cube, as its six framebuffers share it.
		GLLoader::gl.DeleteTextures(1, &cube.depth);
	}
	for (int i = 0; i < shadow_cubemaps.size(); i++) {
		const ShadowCubeMap &cube = shadow_cubemaps[i];
		scene_delete_fbos(cube.fbo_id, 6);
		GLLoader::gl.DeleteTextures(1, &cube.cubemap);
	}
	for (int i = 0; i < exposure_chain.size(); i++) {
		scene_delete_fbos(&exposure_chain[i].fbo, 1);
		GLLoader::gl.DeleteTextures(1, &exposure_chain[i].color);
	}
	if (directional_shadow.fbo) {
		scene_delete_fbos(&directional_shadow.fbo, 1);
		GLLoader::gl.DeleteTextures(1, &directional_shadow.depth);
	}
	// Every buffer initialize() makes has to be listed here. GL skips names that are 0, so one
	// that was never made needs no test.
	const GLuint buffers[] = { state.scene_ubo, state.radiance_ubo, state.sky_vertex_buffer, state.directional_ubo, state.spot_array_ubo, state.omni_array_ubo, state.reflection_array_ubo, state.immediate_buffer };
	GLLoader::gl.DeleteBuffers(int(sizeof(buffers) / sizeof(buffers[0])), buffers);
	const GLuint arrays[] = { state.sky_vertex_array, state.immediate_vertex_array };
	// The count is written by hand, unlike the one for the buffers, and must follow the length of
	// arrays.
	GLLoader::gl.DeleteVertexArrays(2, arrays);
	// The programs go in the reverse of the order in which they were initialised, the scene
	// program last.
	state.tonemap_program.finalize();
	state.exposure_program.finalize();
	state.ssao_blur_program.finalize();
	state.ssao_program.finalize();
	state.ssao_minify_program.finalize();
	state.sss_program.finalize();
	state.blur_program.finalize();
	state.ssr_program.finalize();
	state.resolve_program.finalize();
	state.cube_to_dp_program.finalize();
	state.scene_program.finalize();
}
