/*
 * Probes the GL 2.1 context once at start-up, records what it can do, and builds the shared
 * default textures, full-screen quad and lookup table. Shadow rendering, skinning and the
 * handle-freeing code then read that capability record, so initialize() has to run, with the
 * context current, before any of them. Freeing tries one record owner after another until one
 * knows the handle, while dirty shaders, materials, skeletons and multimeshes wait in lists for
 * one flush. Full-screen passes share the quad, with the caller setting up the program, target and
 * viewport.
 */
#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"

GLuint RasterizerStorageGLES2::system_fbo = 0;
RasterizerStorageGLES2 *RasterizerStorageGLES2::base_singleton = nullptr;

RasterizerStorageGLES2::RasterizerStorageGLES2() {
	base_singleton = this;
	system_fbo = 0;
	// New lights start with the 2.1 driver's own, smaller shadow bias.
	light_param_defaults[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS] = 0.02f;
	list_instances_of(RedoruRezize::INSTANCE_MESH, &mesh_owner);
	list_instances_of(RedoruRezize::INSTANCE_MULTIMESH, &multimesh_owner);
	// This driver makes no GI probes: nothing is based on one.
	for (int i = 0; i < instance_kinds.size(); i++) {
		// Removing an entry shifts the later ones down, so the loop ends at the first match
		// instead of going on with a stale index.
		if (instance_kinds[i].type == RedoruRezize::INSTANCE_GI_PROBE) {
			instance_kinds.remove(i);
			break;
		}
	}
}

RasterizerStorageGLES2::~RasterizerStorageGLES2() {
	// A queue still holding records reports it when it goes (before the
	// records, which go with their owners) and lets go of them.
	if (base_singleton == this) {
		// A storage constructed later has put itself in this pointer; destroying the earlier one
		// must not wipe it.
		base_singleton = nullptr;
	}
}

namespace {
// Gives the default both when no settings object exists and when the lookup reports the name as
// not valid. Otherwise the stored value is converted to bool.
bool _gles2_setting_bool(const char *p_name, bool p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return p_default;
	}
	bool valid = false;
	const Variant v = settings->get(p_name, &valid);
	return valid ? bool(v) : p_default;
}

// An 8x8 RGB texture of one colour, mipmapped, on unit 0.
GLuint _gles2_solid_texture(uint8_t p_r, uint8_t p_g, uint8_t p_b) {
	const GLFunctions &gl = GLLoader::gl;
	// Each row is 8 * 3 = 24 bytes, a multiple of 4, so GL's initial unpack alignment of 4 reads
	// it without padding.
	uint8_t pixels[8 * 8 * 3];
	for (int i = 0; i < 8 * 8; i++) {
		pixels[i * 3 + 0] = p_r;
		pixels[i * 3 + 1] = p_g;
		pixels[i * 3 + 2] = p_b;
	}
	GLuint tex = 0;
	gl.GenTextures(1, &tex);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, tex);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
	// No filter is set here, and GL's initial minifying filter uses mipmaps: without the smaller
	// levels the texture would be incomplete and could not be sampled properly.
	gl.GenerateMipmap(GL_TEXTURE_2D);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	return tex;
}

// Whether a depth texture of the format attaches to a framebuffer here.
bool _gles2_depth_texture_probe(GLenum p_internal_format, GLenum p_type) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint fbo = 0, tex = 0;
	gl.GenFramebuffers(1, &fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.GenTextures(1, &tex);
	gl.BindTexture(GL_TEXTURE_2D, tex);
	// Null data reserves storage without uploading; the probe needs only an attachable image, not
	// its contents.
	gl.TexImage2D(GL_TEXTURE_2D, 0, p_internal_format, 32, 32, 0, GL_DEPTH_COMPONENT, p_type, nullptr);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
	// The status must be read while the texture is still attached and the framebuffer bound,
	// before the clean-up below.
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	gl.DeleteFramebuffers(1, &fbo);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.DeleteTextures(1, &tex);
	return status == GL_FRAMEBUFFER_COMPLETE;
}
// Whether a single-channel float texture is a complete colour target.
bool _gles2_r32f_target_probe() {
	const GLFunctions &gl = GLLoader::gl;
	GLuint fbo = 0, tex = 0;
	// Same sequence as the depth probe, but attached as colour. Call it only where GL_R32F
	// textures can be expected to exist; initialize() checks the version or extensions first.
	gl.GenFramebuffers(1, &fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.GenTextures(1, &tex);
	gl.BindTexture(GL_TEXTURE_2D, tex);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, 4, 4, 0, GL_RED, GL_FLOAT, nullptr);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	gl.DeleteFramebuffers(1, &fbo);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.DeleteTextures(1, &tex);
	return status == GL_FRAMEBUFFER_COMPLETE;
}
} // namespace

void RasterizerStorageGLES2::initialize() {
	const GLFunctions &gl = GLLoader::gl;
	system_fbo = 0;

	const char *ext = (const char *)gl.GetString(GL_EXTENSIONS);
	// A null string leaves the set empty, so each capability that rests on an extension name alone
	// comes out false.
	if (ext) {
		// Whole words are stored so that has() matches exact names. A substring search would find
		// GL_EXT_framebuffer_multisample inside the longer
		// GL_EXT_framebuffer_multisample_blit_scaled.
		const Vector<String> words = String(ext).split(" ");
		for (int i = 0; i < words.size(); i++) {
			caps.extensions.insert(words[i]);
		}
	}
	caps.textures_keep_original = false;
	caps.shrink_all_x2_on_set_data = false;
	caps.float_textures = true;
	caps.s3tc = true;
	caps.etc = false;
	caps.pvrtc = false;
	caps.npot_repeat_mipmap = true;
	caps.depth_internal_format = GL_DEPTH_COMPONENT;
	caps.depth_type = GL_UNSIGNED_INT;
	caps.depth_buffer_internal_format = GL_DEPTH_COMPONENT24;
	caps.multisample = caps.extensions.has("GL_EXT_framebuffer_multisample") || caps.extensions.has("GL_EXT_multisampled_render_to_texture") || caps.extensions.has("GL_APPLE_framebuffer_multisample");
	caps.render_to_mipmap = false;
	caps.depth_textures = true;
	caps.depth_cubemaps = true;
	caps.rgba_2d_shadows = false;
	caps.rgba_3d_shadows = false;
	caps.indices_32bit = true;
	caps.depth_write = true;
	// The setting is a "disable" switch, so its value is inverted: absent or false keeps half
	// floats on.
	caps.half_float_vertices = !_gles2_setting_bool("rendering/gles2/compatibility/disable_half_float", false);
	caps.rgtc = caps.extensions.has("GL_EXT_texture_compression_rgtc") || caps.extensions.has("GL_ARB_texture_compression_rgtc") || caps.extensions.has("EXT_texture_compression_rgtc");
	caps.bptc = caps.extensions.has("GL_ARB_texture_compression_bptc") || caps.extensions.has("EXT_texture_compression_bptc");

	// Tries unsigned-int depth first, then 16-bit. If both fail, depth textures are off and 3D
	// shadows are packed into colour; the 16-bit format stays in the record and the shadow atlas
	// then uses it for its depth renderbuffer.
	if (!_gles2_depth_texture_probe(caps.depth_internal_format, caps.depth_type)) {
		caps.depth_internal_format = GL_DEPTH_COMPONENT16;
		caps.depth_type = GL_UNSIGNED_SHORT;
		if (!_gles2_depth_texture_probe(caps.depth_internal_format, caps.depth_type)) {
			caps.depth_textures = false;
			caps.rgba_3d_shadows = true;
		}
	}
	// Must follow the probes, since depth_textures may just have been cleared. render_shadow reads
	// this to choose between cube faces and paraboloid halves for omni lights.
	caps.shadow_cubemaps = caps.depth_textures && caps.depth_write && caps.depth_cubemaps;

	// Float textures (bone data) and single-channel float targets (2D
	// shadow depths) are not in GL 2.1 itself: a context without them
	// would refuse those allocations, and nothing would say why. Without
	// float textures skinning goes to the CPU; without renderable R32F the
	// 2D shadow depths are packed into RGBA8.
	const bool gl3 = GLLoader::get_version() >= 30;
	caps.float_textures = gl3 || caps.extensions.has("GL_ARB_texture_float") || caps.extensions.has("GL_OES_texture_float");
	// The && order matters: the probe runs only once float textures and the red format are known
	// to exist. Any failed condition turns packing on.
	caps.rgba_2d_shadows = !(caps.float_textures && (gl3 || caps.extensions.has("GL_ARB_texture_rg")) && _gles2_r32f_target_probe());

	frame.frame_number = 0;
	frame.step = 0;
	frame.current_rt = nullptr;
	frame.clear_requested = false;

	GLint value = 0;
	gl.GetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &value);
	caps.max_vertex_texture_units = value;
	gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
	caps.max_texture_units = value;
	gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
	caps.max_texture_size = value;
	// The bone texture is sampled in the vertex shader, so a context with float textures but zero
	// vertex texture units still has to skin on the CPU.
	caps.skinning_fallback = !caps.float_textures || caps.max_vertex_texture_units == 0;

	programs.copy.init();
	programs.cubemap_filter.init();
	const bool ggx_hq = _gles2_setting_bool("rendering/quality/reflections/high_quality_ggx", true);
	programs.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::LOW_QUALITY, !ggx_hq);

	// Corners go round the edge: (-1,-1), (-1,1), (1,1), (1,-1). That order lets a fan of four
	// vertices cover the screen; another order would leave a gap. Each uv is (xy + 1) / 2.
	static const float quad[16] = { -1, -1, 0, 0, -1, 1, 0, 1, 1, 1, 1, 1, 1, -1, 1, 0 };
	gl.GenBuffers(1, &defaults.quad_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, defaults.quad_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	defaults.white_tex = _gles2_solid_texture(255, 255, 255);
	defaults.black_tex = _gles2_solid_texture(0, 0, 0);
	defaults.normal_tex = _gles2_solid_texture(128, 128, 255);
	defaults.aniso_tex = _gles2_solid_texture(255, 128, 0);

	// The buffer gets a name but no storage here, which the size of 0 records.
	defaults.skeleton_buffer_size = 0;
	gl.GenBuffers(1, &defaults.skeleton_buffer);

	// The base-2 radical inverse of 0..511, one byte each, for the
	// radiance filter's sample sequence.
	uint8_t radical_inverse[512];
	for (uint32_t i = 0; i < 512; i++) {
		uint32_t bits = i;
		// These five swaps (halves, bits, pairs, nibbles, bytes) reverse all 32 bits. For i = 1
		// the value goes 0x00010000, 0x00020000, 0x00080000, 0x00800000, 0x80000000.
		bits = (bits << 16u) | (bits >> 16u);
		bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
		bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
		bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
		bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
		// The factor is 2^-32, which turns the reversed bits into a fraction from 0 up to 1: i = 1
		// gives 0.5, i = 2 gives 0.25, i = 3 gives 0.75.
		const float vdc = float(bits) * 2.3283064365386963e-10f;
		// The cast truncates: 0.5 * 255 = 127.5 is stored as 127, and the last entry, 511/512, as
		// 254.
		radical_inverse[i] = uint8_t(CLAMP(double(vdc) * 255.0, 0.0, 255.0));
	}
	gl.GenTextures(1, &defaults.radical_inverse_tex);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, defaults.radical_inverse_tex);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 512, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, radical_inverse);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	// Neighbouring entries are unrelated (0, 127, 63, 191), so linear filtering would blend them
	// into values that are not in the sequence.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.BindTexture(GL_TEXTURE_2D, 0);

	gl.GenFramebuffers(1, &defaults.filter_fbo);
	gl.GenTextures(1, &defaults.filter_color);

	if (caps.extensions.has("GL_ARB_seamless_cube_map")) {
		gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
	}
	// In the compatibility profile both switches are needed: this one for point texture
	// coordinates, the next for a vertex shader's own point size.
	gl.Enable(GL_POINT_SPRITE);
	gl.Enable(GL_VERTEX_PROGRAM_POINT_SIZE);

	caps.force_vertex_shading = _gles2_setting_bool("rendering/quality/shading/force_vertex_shading", false);
	caps.nearest_mipmap_filter = _gles2_setting_bool("rendering/quality/filters/use_nearest_mipmap_filter", false);
}

// ---- bookkeeping ----

bool RasterizerStorageGLES2::free(RID p_rid) {
	if (!p_rid.is_valid()) {
		return false;
	}
	if (Shader *shader = shader_owner.get_or_null(p_rid)) {
		// The clean-up runs before the owner frees the record, because it still works on that
		// record.
		_free_shader(shader);
		shader_owner.free(p_rid);
		return true;
	}
	if (Material *material = material_owner.get_or_null(p_rid)) {
		_free_material(p_rid, material);
		material_owner.free(p_rid);
		return true;
	}
	if (_free_scene_record(p_rid) || free_common_record(p_rid)) {
		return true;
	}
	if (RenderTarget *rt = render_target_owner.get_or_null(p_rid)) {
		if (!rt->flags[RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
			_render_target_clear(rt);
		}
		Texture *t = texture_owner.get_or_null(rt->texture);
		if (t) {
			// The texture goes through its owner directly, because free() refuses a texture that
			// still belongs to a render target.
			t->render_target = nullptr;
			texture_owner.free(rt->texture);
		}
		// Left current, the next frame call would use the freed record.
		if (frame.current_rt == rt) {
			frame.current_rt = nullptr;
		}
		render_target_owner.free(p_rid);
		return true;
	}
	if (Texture *t = texture_owner.get_or_null(p_rid)) {
		// Refused with an error, yet the answer is true: the handle was recognised, and the
		// texture goes only with its render target.
		ERR_FAIL_COND_V(t->render_target, true);
		// Subtracted while the record still exists; afterwards its size could no longer be read.
		info.texture_memory -= uint64_t(t->total_data_size);
		texture_owner.free(p_rid);
		return true;
	}
	if (sky_owner.get_or_null(p_rid)) {
		sky_set_texture(p_rid, RID(), 256);
		sky_owner.free(p_rid);
		return true;
	}
	if (CanvasOccluder *co = canvas_occluder_owner.get_or_null(p_rid)) {
		canvas_occluder_delete_buffers(co->vertex_id, co->index_id);
		canvas_occluder_owner.free(p_rid);
		return true;
	}
	if (canvas_light_shadow_free(canvas_light_shadow_owner, p_rid)) {
		return true;
	}
	return false;
}

// ---- freeing the records instances are built on ----

bool RasterizerStorageGLES2::_free_scene_record(RID p_rid) {
	// The || stops at the first kind that recognises the handle, so the later ones are not asked.
	return _free_mesh(p_rid) || _free_multimesh(p_rid) || _free_skeleton(p_rid);
}

bool RasterizerStorageGLES2::has_os_feature(const String &p_feature) const {
	if (p_feature == "pvrtc") {
		return caps.pvrtc;
	}
	if (p_feature == "s3tc") {
		return caps.s3tc;
	}
	if (p_feature == "etc") {
		return caps.etc;
	}
	if (p_feature == "skinning_fallback") {
		return caps.skinning_fallback;
	}
	return false;
}

void RasterizerStorageGLES2::update_dirty_resources() {
	// Shaders first: a compile puts its materials on their list again, and
	// they are updated in this same flush. The head is always taken, so the
	// record marked last goes first.
	while (SelfList<Shader> *s = shader_dirty_list.first()) {
		// The update has to take the shader off the list, otherwise first() returns it again and
		// the loop does not end.
		_update_shader(s->self());
	}
	while (SelfList<Material> *m = material_dirty_list.first()) {
		_update_material(m->self());
	}
	update_dirty_skeletons();
	update_dirty_multimeshes();
}

String RasterizerStorageGLES2::get_video_adapter_name() const {
	// Checks the entry point as well as its result, so asking before GL is loaded gives an empty
	// string instead of a call through null.
	const char *name = GLLoader::gl.GetString ? (const char *)GLLoader::gl.GetString(GL_RENDERER) : nullptr;
	return name ? String(name) : String();
}

String RasterizerStorageGLES2::get_video_adapter_vendor() const {
	const char *name = GLLoader::gl.GetString ? (const char *)GLLoader::gl.GetString(GL_VENDOR) : nullptr;
	return name ? String(name) : String();
}

void RasterizerStorageGLES2::bind_quad_array() const {
	const GLFunctions &gl = GLLoader::gl;
	// Must come before the pointer calls, which record whichever buffer is bound at that moment. A
	// vertex is 16 bytes, with the uv starting at byte 8. Buffer and arrays stay enabled for the
	// caller.
	gl.BindBuffer(GL_ARRAY_BUFFER, defaults.quad_buffer);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
	gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)(sizeof(float) * 2));
	gl.EnableVertexAttribArray(0);
	gl.EnableVertexAttribArray(4);
}

// Draws triangles 0-1-2 and 0-2-3 with whatever program, viewport and framebuffer are current.
// Folding a shadow cube calls it twice, with the viewport set to a different half of the slot each
// time.
void RasterizerStorageGLES2::_copy_screen() {
	bind_quad_array();
	GLLoader::gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
}
