// Skies: a panorama filtered on the GPU into a 32×64 irradiance map for
// diffuse light and a radiance map of six roughness steps for reflections,
// both as dual-paraboloid images (the z_flip = 0 half in the lower rows);
// and the same six steps filtered from a cube map into a new cube map.
// The three roughest steps are filtered from the step before rather than
// from the panorama, and the irradiance is computed small and then read
// through a mip level, which keeps a sky change affordable.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/config/project_settings.h"

namespace {

// Render format of every map (half floats always render on 3.3).
const GLenum sky_internal_format = GL_RGBA16F;
// The component type GL pairs with the format above. Each map here is allocated with a null
// pointer, so no texels are converted from it.
const GLenum sky_type = GL_HALF_FLOAT;

// Falls back to the default when the settings singleton does not exist or lacks the name, so a sky
// can be filtered without project settings.
Variant sky_setting(const char *p_name, const Variant &p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) ? settings->get_setting(p_name) : p_default;
}

// Counts right shifts until 1 is left, which rounds down: 1024 gives 10 and 1000 gives 9. Zero,
// negative values and 1 give 0.
int sky_log2(int p_value) {
	int l = 0;
	while (p_value > 1) {
		p_value >>= 1;
		l++;
	}
	return l;
}

// The bound filter over one square of the bound framebuffer.
void filter_draw_square(GLuint p_quad, int p_y, int p_size) {
	// The viewport alone picks the square, so the same four vertices serve each target size. It
	// stays changed after the call.
	GLLoader::gl.Viewport(0, p_y, p_size, p_size);
	GLLoader::gl.BindVertexArray(p_quad);
	GLLoader::gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	GLLoader::gl.BindVertexArray(0);
}

// Both hemispheres of one filtered image: z_flip 0 into the lower rows.
void sky_draw_halves(CubemapFilterShaderGLES3 &p_filter, GLuint p_quad, int p_width, float p_roughness, bool p_set_roughness) {
	for (int k = 0; k < 2; k++) {
		// The loop index is both the hemisphere flag and the row offset: with a width of 128, k =
		// 0 fills rows 0 to 127 and k = 1 rows 128 to 255.
		p_filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, k);
		// The irradiance pass sends false, and its roughness argument is then ignored.
		if (p_set_roughness) {
			p_filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, p_roughness);
		}
		filter_draw_square(p_quad, k * p_width, p_width);
	}
}

// Every filter pass covers whole images: nothing may cull, test or blend.
void filter_state() {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindVertexArray(0);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_DEPTH_TEST);
	// Scissoring would cut the blits in _sky_build_radiance as well as the draws.
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_BLEND);
}

// Face i of a cube in the filter's face order (-X, +X, -Y, +Y, -Z, +Z):
// GL numbers each axis positive first, so the pairs swap.
GLenum filter_face(int p_index) {
	// XOR with 1 swaps inside each pair: index 0 gives POSITIVE_X + 1, which is NEGATIVE_X, and
	// index 1 gives POSITIVE_X.
	return GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + (p_index ^ 1));
}

// Six roughness steps, one per level: 0 is the source itself, 1 the roughest.
const int radiance_levels = 6;

} // namespace

RID RasterizerStorageGLES3::sky_create() {
	return sky_owner.make_rid(sky_owner.create());
}

// Draws both hemispheres into a temporary image, reduces that through its mip chain and copies one
// level into the final 32×64 map. It needs the panorama bound on unit 0 with its mip levels built,
// which sky_set_texture() does first.
void RasterizerStorageGLES3::_sky_build_irradiance(Sky *p_sky, const Texture *p_source, int p_radiance_size) {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE1);
	gl.GenTextures(1, &p_sky->irradiance);
	gl.BindTexture(GL_TEXTURE_2D, p_sky->irradiance);
	// fbo[0] targets the final map and fbo[1] the temporary image. Two framebuffers allow
	// switching targets without attaching again.
	GLuint fbo[2];
	gl.GenFramebuffers(2, fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
	gl.TexImage2D(GL_TEXTURE_2D, 0, sky_internal_format, 32, 64, 0, GL_RGBA, sky_type, nullptr);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	// Only level 0 is allocated, so the range ends there and the texture counts as complete
	// without a mip chain.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
	gl.TexParameteri(p_source->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_source->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_sky->irradiance, 0);

	const int size = sky_irradiance_size(int(sky_setting("rendering/quality/reflections/irradiance_max_size", 128)), p_radiance_size);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
	GLuint temp = 0;
	gl.GenTextures(1, &temp);
	gl.BindTexture(GL_TEXTURE_2D, temp);
	gl.TexImage2D(GL_TEXTURE_2D, 0, sky_internal_format, size, size * 2, 0, GL_RGBA, sky_type, nullptr);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
	// The copy below asks for a chosen level. With a min filter that ignores mipmaps, GL would
	// sample level 0 whatever level is asked for.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	// Conditionals go before bind() and uniforms after it, because the conditionals select the
	// program that the uniforms are then written to.
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, true);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
	filter.set_conditional(CubemapFilterShaderGLES3::COMPUTE_IRRADIANCE, true);
	filter.bind();
	// Reads the panorama from the level that is about 1024 wide: a width of 4096 gives 12 - 10 =
	// 2, and 4096 >> 2 is 1024. Narrower sources clamp to level 0.
	filter.set_uniform(CubemapFilterShaderGLES3::SOURCE_MIP_LEVEL, float(MAX(sky_log2(p_source->width) - 10, 0)));
	sky_draw_halves(filter, resources.quad_vertex_array, size, 0, false);
	// Unit 1 is still active with the temporary image bound, so this fills that image's levels,
	// after both halves are drawn.
	gl.GenerateMipmap(GL_TEXTURE_2D);
	// The copy samples unit 0, so the temporary image takes the panorama's place there until the
	// end of the method.
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, temp);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	filter.set_conditional(CubemapFilterShaderGLES3::COMPUTE_IRRADIANCE, false);

	// The level of the small image that measures 32×64.
	shaders.copy.set_conditional(CopyShaderGLES3::USE_LOD, true);
	shaders.copy.bind();
	// For a size of 128 this is 7 - 5 = 2, and level 2 of the 128×256 image measures 32×64. For a
	// size of 16 it clamps to 0, and the 16×32 image is stretched over the target.
	shaders.copy.set_uniform(CopyShaderGLES3::MIP_LEVEL, float(MAX(sky_log2(size) - 5, 0)));
	gl.Viewport(0, 0, 32, 64);
	gl.BindVertexArray(resources.quad_vertex_array);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);
	shaders.copy.set_conditional(CopyShaderGLES3::USE_LOD, false);

	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	// Puts the panorama back on unit 0, which is the active unit here.
	gl.BindTexture(p_source->target, p_source->tex_id);
	gl.DeleteFramebuffers(2, fbo);
	gl.DeleteTextures(1, &temp);
}

// Selects the source for one roughness step, binds the filter and sets the uniforms that depend on
// the source. The caller binds the framebuffer and sets the roughness. Steps 0 to 2 use the
// panorama, the later ones the radiance map under construction, so the steps must run in ascending
// order.
void RasterizerStorageGLES3::_sky_filter_from(CubemapFilterShaderGLES3 &p_filter, const Texture *p_source, GLuint p_radiance, int p_step, bool p_array) {
	const GLFunctions &gl = GLLoader::gl;
	const CubemapFilterShaderGLES3::Conditionals rough_source = p_array ? CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY : CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID;
	const bool from_panorama = p_step <= 2;
	// Written on each call, not only on a change: step 3 has to switch the panorama off in the
	// same call that switches the rough source on.
	p_filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, from_panorama);
	p_filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
	p_filter.set_conditional(rough_source, !from_panorama);
	p_filter.bind();
	gl.ActiveTexture(GL_TEXTURE0);
	if (from_panorama) {
		gl.BindTexture(p_source->target, p_source->tex_id);
		// Integer division: a panorama 4096 wide is described to the filter as 1024.
		p_filter.set_uniform(CubemapFilterShaderGLES3::SOURCE_RESOLUTION, float(p_source->width / 4));
	} else if (p_array) {
		gl.BindTexture(GL_TEXTURE_2D_ARRAY, p_radiance);
		// Step 3 reads layer 2, which the caller has already copied into the array.
		p_filter.set_uniform(CubemapFilterShaderGLES3::SOURCE_ARRAY_INDEX, p_step - 1);
	} else {
		gl.BindTexture(GL_TEXTURE_2D, p_radiance);
		p_filter.set_uniform(CubemapFilterShaderGLES3::SOURCE_MIP_LEVEL, float(p_step - 1));
	}
}

// Filters each step into a temporary image and then blits it into its place in the radiance map.
// The detour is needed because the later steps sample the radiance map itself, and in GL sampling
// a texture that is also the render target can give undefined results.
void RasterizerStorageGLES3::_sky_build_radiance(Sky *p_sky, const Texture *p_source, int p_size) {
	const GLFunctions &gl = GLLoader::gl;
	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	const bool use_array = config.use_texture_array_reflections;
	gl.ActiveTexture(GL_TEXTURE1);
	gl.GenTextures(1, &p_sky->radiance);
	GLuint fbo[2]; // [0] receives the finished step, [1] is drawn into
	gl.GenFramebuffers(2, fbo);
	GLuint temp = 0;
	gl.GenTextures(1, &temp);
	// Two layouts for the same six steps. The array keeps each step at full size in its own layer,
	// so one temporary image serves them all; otherwise each step is a mip level and the temporary
	// image shrinks along with it.
	if (use_array) {
		gl.BindTexture(GL_TEXTURE_2D_ARRAY, p_sky->radiance);
		gl.TexImage3D(GL_TEXTURE_2D_ARRAY, 0, sky_internal_format, p_size, p_size * 2, 6, 0, GL_RGBA, sky_type, nullptr);
		gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		gl.BindTexture(GL_TEXTURE_2D, temp);
		gl.TexImage2D(GL_TEXTURE_2D, 0, sky_internal_format, p_size, p_size * 2, 0, GL_RGBA, sky_type, nullptr);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
	} else {
		gl.BindTexture(GL_TEXTURE_2D, p_sky->radiance);
		for (int j = 0; j < 6; j++) {
			// GL halves each dimension per level, rounding down but never below 1, and the chain
			// is complete only if the sizes match that. A p_size of 256 goes from 256×512 down to
			// 8×16 at level 5.
			gl.TexImage2D(GL_TEXTURE_2D, j, sky_internal_format, MAX(p_size >> j, 1), MAX((p_size * 2) >> j, 1), 0, GL_RGBA, sky_type, nullptr);
		}
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		// A size of 256 could have more levels than the six allocated, and without this limit the
		// texture would count as incomplete.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		gl.BindTexture(GL_TEXTURE_2D, temp);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	}

	// Width of the current step. It stays at p_size for the array and halves per step for the mip
	// chain, in line with the levels allocated above.
	int w = p_size;
	for (int step = 0; step < 6; step++) {
		if (!use_array) {
			gl.ActiveTexture(GL_TEXTURE1);
			gl.BindTexture(GL_TEXTURE_2D, temp);
			gl.TexImage2D(GL_TEXTURE_2D, 0, sky_internal_format, w, w * 2, 0, GL_RGBA, sky_type, nullptr);
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
		if (!use_array) {
			// On this path the temporary image is not attached before the loop, so it is attached
			// here once its storage for this step exists.
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
		}
		_sky_filter_from(filter, p_source, p_sky->radiance, step, use_array);
		// Step / 5 spreads the roughness evenly from 0 to 1: step 3 gets 0.6. The call follows
		// _sky_filter_from() because the uniforms need the bound program.
		sky_draw_halves(filter, resources.quad_vertex_array, w, step / 5.0f, true);

		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[0]);
		if (use_array) {
			gl.FramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, p_sky->radiance, 0, step);
		} else {
			gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_sky->radiance, step);
		}
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		// Source and target have the same size, so this is a texel-for-texel copy and nearest
		// filtering loses nothing. Both hemispheres go across in one blit, hence the height of w *
		// 2.
		gl.BlitFramebuffer(0, 0, w, w * 2, 0, 0, w, w * 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		// With both bindings released, the radiance map is no longer attached to the current
		// framebuffer. system_fbo is bound again only after the last step.
		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		if (!use_array && w > 1) {
			w >>= 1;
		}
	}
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	// Both rough-step sources go off: left on, the next filter of another
	// kind would sample the wrong source.
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID, false);

	const GLenum target = use_array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(target, p_sky->radiance);
	// Only the array gets generated mipmaps, which reduce each layer separately. In the other
	// layout the call would overwrite the roughness steps stored in levels 1 to 5.
	if (use_array) {
		gl.GenerateMipmap(GL_TEXTURE_2D_ARRAY);
	} else {
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
	}
	// In the mip layout, blending between levels means blending between neighbouring roughness
	// steps.
	gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	gl.DeleteFramebuffers(2, fbo);
	gl.DeleteTextures(1, &temp);
}

// Rounds the setting down to a power of two and caps it at the radiance size, which is not
// rounded: 200 and 256 give 128, 128 and 64 give 64. Raising both inputs to at least 1 also keeps
// a negative value from becoming a huge unsigned one.
int RasterizerStorageGLES3::sky_irradiance_size(int p_max_setting, int p_radiance_size) {
	return int(MIN(previous_power_of_2(uint32_t(MAX(p_max_setting, 1))), uint32_t(MAX(p_radiance_size, 1))));
}

// Replaces the sky's panorama and rebuilds both maps from it. The old maps are released first, and
// an invalid p_panorama stops there, which is how _free_sky() clears a sky. The filtering changes
// GL state and the panorama's own sampling parameters.
void RasterizerStorageGLES3::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	Sky *sky = sky_owner.get_or_null(p_sky);
	ERR_FAIL_COND(!sky);
	const GLFunctions &gl = GLLoader::gl;
	if (sky->panorama.is_valid()) {
		sky->panorama = RID();
		// The builders generate new names into these fields, so the old textures must go first or
		// they would leak. Zeroing the fields makes a repeated release harmless, since
		// glDeleteTextures ignores 0.
		gl.DeleteTextures(1, &sky->radiance);
		gl.DeleteTextures(1, &sky->irradiance);
		sky->radiance = 0;
		sky->irradiance = 0;
	}
	sky->panorama = p_panorama;
	if (!p_panorama.is_valid()) {
		return;
	}
	Texture *source = texture_resolve(p_panorama);
	// A handle that names no texture: filtering would read its sampling
	// and size through a null record.
	ERR_FAIL_COND(!source);

	filter_state();

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(source->target, source->tex_id);
	gl.TexParameteri(source->target, GL_TEXTURE_BASE_LEVEL, 0);
	// Opens the whole chain before it is generated: a width of 4096 allows levels up to 12. The
	// irradiance pass reads one of these reduced levels.
	gl.TexParameteri(source->target, GL_TEXTURE_MAX_LEVEL, sky_log2(source->width));
	gl.GenerateMipmap(source->target);
	// The left and right edges of a panorama meet, so repeating lets filtering blend across that
	// seam.
	gl.TexParameteri(source->target, GL_TEXTURE_WRAP_S, GL_REPEAT);
	gl.TexParameteri(source->target, GL_TEXTURE_WRAP_T, GL_REPEAT);
	gl.TexParameteri(source->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(source->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// Radiance and irradiance are linear light: filtered from decoded texels.
	texture_srgb_decode_on(source);

	_sky_build_irradiance(sky, source, p_radiance_size);
	_sky_build_radiance(sky, source, p_radiance_size);
	if (!config.use_texture_array_reflections) {
		texture_set_flags(p_panorama, source->flags);
	}
	// Unit 1 kept the maps bound while building; the renderers expect it free.
	gl.ActiveTexture(GL_TEXTURE1);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.BindTexture(GL_TEXTURE_2D_ARRAY, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	gl.ActiveTexture(GL_TEXTURE0);
}

// Returns false and changes nothing when the handle is not a sky.
bool RasterizerStorageGLES3::_free_sky(RID p_rid) {
	if (!sky_owner.owns(p_rid)) {
		return false;
	}
	// An empty panorama deletes both GL textures while the record still holds their names. The
	// size is not used, as the call returns before any filtering.
	sky_set_texture(p_rid, RID(), 256);
	sky_owner.free(p_rid);
	return true;
}

// Filters a cube map into a new cube texture whose six mip levels hold rising roughness, and
// returns a handle to it. The source stays a separate texture. A handle that is unknown or names
// another type gives an empty RID before any GL object is made.
RID RasterizerStorageGLES3::texture_create_radiance_cubemap(RID p_source, int p_resolution) {
	Texture *texture = texture_owner.get_or_null(p_source);
	ERR_FAIL_COND_V(!texture, RID());
	ERR_FAIL_COND_V(texture->type != RedoruRezize::TEXTURE_TYPE_CUBEMAP, RID());
	const Texture *source = texture;
	// Only a negative resolution selects the source's own width.
	const int resolution = p_resolution < 0 ? source->width : p_resolution;
	const GLFunctions &gl = GLLoader::gl;
	filter_state();
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, source->tex_id);
	texture_srgb_decode_on(texture);

	gl.ActiveTexture(GL_TEXTURE1);
	GLuint cube = 0;
	gl.GenTextures(1, &cube);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
	// Storage for all six levels of all six faces comes before the first draw, so each image can
	// be attached when its turn comes. A resolution of 256 gives 256, 128, 64, 32, 16 and 8.
	for (int level = 0, size = resolution; level < radiance_levels; level++, size = MAX(size >> 1, 1)) {
		for (int face = 0; face < 6; face++) {
			gl.TexImage2D(filter_face(face), level, sky_internal_format, size, size, 0, GL_RGBA, sky_type, nullptr);
		}
	}
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, radiance_levels - 1);

	GLuint fbo = 0;
	gl.GenFramebuffers(1, &fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	// No other source and no paraboloid: cube faces from the cube on unit 0.
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	filter.bind();
	// Unlike the sky's rough steps, each level is filtered from the source cube. Source and target
	// are different textures, so the faces can be drawn in place without a temporary image.
	for (int level = 0, size = resolution; level < radiance_levels; level++, size = MAX(size >> 1, 1)) {
		// Level 0 gets roughness 0 and level 5 gets 1. The value holds for all six faces of the
		// level.
		filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, level / float(radiance_levels - 1));
		for (int face = 0; face < 6; face++) {
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, filter_face(face), cube, level);
			// The shader gets the plain index and the attachment the swapped one; both must come
			// from the same face, or the directions would land on the wrong side of the cube.
			filter.set_uniform(CubemapFilterShaderGLES3::FACE_ID, face);
			filter_draw_square(resources.quad_vertex_array, 0, size);
		}
	}
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	gl.DeleteFramebuffers(1, &fbo);
	// The new cube stays bound on unit 1, the active unit: whoever draws
	// next binds the units it samples.

	Texture *radiance = texture_owner.create();
	radiance->width = radiance->alloc_width = resolution;
	radiance->height = radiance->alloc_height = resolution;
	radiance->format = Image::FORMAT_RGBAH;
	radiance->type = RedoruRezize::TEXTURE_TYPE_CUBEMAP;
	// The mipmap flag matches the trilinear filter set above; the levels hold roughness steps, not
	// plain reductions of level 0.
	radiance->flags = RedoruRezize::TEXTURE_FLAG_MIPMAPS | RedoruRezize::TEXTURE_FLAG_FILTER;
	radiance->target = GL_TEXTURE_CUBE_MAP;
	radiance->gl_internal_format_cache = sky_internal_format;
	radiance->gl_format_cache = GL_RGBA;
	radiance->gl_type_cache = sky_type;
	radiance->active = true;
	radiance->mipmaps_ready = true;
	radiance->mipmaps = radiance_levels;
	// Binary 111111, one bit for each of the six faces.
	radiance->uploaded_layers = 0x3F;
	radiance->tex_id = cube;
	return texture_owner.make_rid(radiance);
}
