// Render targets of the OpenGL 2.1 storage (colour, depth, multisample
// copy, screen copy and the two post-effect chains) and the GL buffers of
// 2D lights: shadow buffers and occluder geometry.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "core/base/error_macros.h"
#include "core/string/print_string.h"
#include "core/templates/local_vector.h"

#include <cstdio>

namespace {
// Acts on whatever is bound to GL_TEXTURE_2D, so the caller binds the texture first. The minifying
// filter must be one without mipmaps: these textures get only level 0, and GL's default filter
// would treat them as incomplete. Clamping keeps samples at the border from picking up the
// opposite edge.
void _gles2_texture_params(GLenum p_filter) {
	const GLFunctions &gl = GLLoader::gl;
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(p_filter));
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(p_filter));
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The depth attachment of a target: a texture or a renderbuffer.
void _gles2_attach_depth(const RasterizerStorageGLES2::Capabilities &p_caps, GLuint p_depth) {
	// Attaches to the framebuffer bound at the time of the call. p_depth must have been generated
	// as the same kind of object, which holds as long as caps.depth_textures does not change
	// during the life of a target.
	const GLFunctions &gl = GLLoader::gl;
	if (p_caps.depth_textures) {
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_depth, 0);
	} else {
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, p_depth);
	}
}

// The one sized format of a target's depth, its multisample copy's
// included: resolving depth needs both alike, and GL refuses a blit between
// two depth formats (an unsized texture format may come out wider than the
// renderbuffer's).
GLenum _gles2_target_depth_format(const RasterizerStorageGLES2::Capabilities &p_caps) {
	if (!p_caps.depth_textures) {
		return p_caps.depth_buffer_internal_format;
	}
	// Only the unsized GL_DEPTH_COMPONENT is replaced; a format that is already sized passes
	// through unchanged.
	return p_caps.depth_internal_format == GL_DEPTH_COMPONENT ? GL_DEPTH_COMPONENT24 : p_caps.depth_internal_format;
}

// These limit each warning to one print per run, however many targets fail.
bool gles2_msaa_warned = false;
bool gles2_mipmap_warned = false;
} // namespace

// Makes the target and the texture record that stands for its colour, linked both ways. No GL
// object exists yet: the first render_target_set_size with a positive size creates them. The
// texture RID made here is kept across later resizes, so users of it need not fetch it again.
RID RasterizerStorageGLES2::render_target_create() {
	RenderTarget *rt = render_target_owner.create();
	Texture *t = texture_owner.create();
	t->type = RedoruRezize::TEXTURE_TYPE_2D;
	t->flags = 0;
	t->format = Image::FORMAT_R8;
	t->target = GL_TEXTURE_2D;
	t->mipmaps = 1;
	t->active = true;
	t->render_target = rt;
	rt->texture = texture_owner.make_rid(t);
	return render_target_owner.make_rid(rt);
}

// Builds the GL objects for the current size, flags and MSAA setting. The target must hold none
// when this is called, so callers run _render_target_clear first; otherwise the Gen calls would
// overwrite live names and leak them. The main framebuffer comes first because the later parts
// depend on its depth buffer and formats.
void RasterizerStorageGLES2::_render_target_allocate(RenderTarget *rt) {
	const GLFunctions &gl = GLLoader::gl;
	// An empty size is a valid state, not an error: the target simply has no buffers until a real
	// size arrives.
	if (rt->width <= 0 || rt->height <= 0) {
		return;
	}
	// A direct target borrows the system framebuffer and owns no texture, depth or effect chains.
	if (rt->flags[RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
		rt->fbo = system_fbo;
		return;
	}
	rt->dof_near_blur_used = false;
	rt->mip_chains_ready = false;
	Texture *texture = texture_owner.get_or_null(rt->texture);
	ERR_FAIL_COND(!texture);

	const bool transparent = rt->flags[RENDER_TARGET_FLAG_TRANSPARENT];
	const GLenum color_internal_format = transparent ? GL_RGBA8 : GL_RGB8;
	const GLenum color_format = transparent ? GL_RGBA : GL_RGB;

	gl.GenFramebuffers(1, &rt->fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	gl.GenTextures(1, &rt->color);
	gl.BindTexture(GL_TEXTURE_2D, rt->color);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(color_internal_format), rt->width, rt->height, 0, color_format, GL_UNSIGNED_BYTE, nullptr);
	// render_target_create starts the flags at 0, so sampling is nearest unless the filter flag
	// has been set on the texture since. The flags live in the texture record and so survive a
	// rebuild.
	_gles2_texture_params((texture->flags & RedoruRezize::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->color, 0);

	const GLenum depth_format = _gles2_target_depth_format(caps);
	if (caps.depth_textures) {
		gl.GenTextures(1, &rt->depth);
		gl.BindTexture(GL_TEXTURE_2D, rt->depth);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(depth_format), rt->width, rt->height, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		_gles2_texture_params(GL_NEAREST);
	} else {
		gl.GenRenderbuffers(1, &rt->depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, rt->depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, depth_format, rt->width, rt->height);
	}
	_gles2_attach_depth(caps, rt->depth);

	// Without a complete main framebuffer nothing else is built: the names made so far are deleted
	// and set to 0, so that _render_target_clear does not delete them a second time.
	GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		gl.DeleteFramebuffers(1, &rt->fbo);
		if (caps.depth_textures) {
			gl.DeleteTextures(1, &rt->depth);
		} else {
			gl.DeleteRenderbuffers(1, &rt->depth);
		}
		gl.DeleteTextures(1, &rt->color);
		rt->fbo = 0;
		// With the stored size at 0, a later render_target_set_size with the same size counts as a
		// change and tries again instead of returning early.
		rt->width = 0;
		rt->height = 0;
		rt->color = 0;
		rt->depth = 0;
		texture->tex_id = 0;
		texture->active = false;
		WARN_PRINT("Could not create framebuffer!!");
		gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		return;
	}

	texture->format = transparent ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
	texture->gl_format_cache = color_format;
	texture->gl_type_cache = GL_UNSIGNED_BYTE;
	texture->gl_internal_format_cache = color_format;
	// The record and the target now share one GL name. The target owns it: _render_target_clear
	// deletes it through rt->color and only zeroes tex_id.
	texture->tex_id = rt->color;
	texture->width = rt->width;
	texture->alloc_width = rt->width;
	texture->height = rt->height;
	texture->alloc_height = rt->height;
	texture->active = true;
	texture_set_flags(rt->texture, texture->flags);

	// Indexed by the distance from VIEWPORT_MSAA_DISABLED, so index 3 asks for 8 samples; if
	// GL_MAX_SAMPLES is 4, the request drops to 4 with a warning. Index 0 and values past the
	// table skip the multisample copy.
	static const int msaa_samples[] = { 0, 2, 4, 8, 16 };
	const int msaa_index = int(rt->msaa) - int(RedoruRezize::VIEWPORT_MSAA_DISABLED);
	if (caps.multisample && msaa_index >= 1 && msaa_index <= 4) {
		rt->msaa_active = true;
		int samples = msaa_samples[msaa_index];
		GLint max_samples = 0;
		gl.GetIntegerv(GL_MAX_SAMPLES, &max_samples);
		if (samples > max_samples) {
			WARN_PRINT("MSAA must be <= GL_MAX_SAMPLES, falling-back to GL_MAX_SAMPLES = " + itos(max_samples));
			samples = max_samples;
		}
		gl.GenFramebuffers(1, &rt->msaa_fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->msaa_fbo);
		gl.GenRenderbuffers(1, &rt->msaa_depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, rt->msaa_depth);
		// The multisample buffers repeat the size and the sized formats of the main framebuffer,
		// because GL requires matching sizes and depth formats when a multisample buffer is
		// resolved by a blit.
		gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_format, rt->width, rt->height);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->msaa_depth);
		gl.GenRenderbuffers(1, &rt->msaa_color);
		gl.BindRenderbuffer(GL_RENDERBUFFER, rt->msaa_color);
		gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color_internal_format, rt->width, rt->height);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rt->msaa_color);
		status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
		if (status != GL_FRAMEBUFFER_COMPLETE) {
			if (!gles2_msaa_warned) {
				gles2_msaa_warned = true;
				WARN_PRINT("Cannot allocate back framebuffer for MSAA");
			}
			printf("err status: %x\n", status);
			// Switches MSAA off for the whole storage, not just this target: targets allocated
			// later skip this block, and render_target_set_msaa then refuses changes. The target
			// itself carries on with its single-sample framebuffer.
			caps.multisample = false;
			rt->msaa_active = false;
			gl.DeleteFramebuffers(1, &rt->msaa_fbo);
			gl.DeleteRenderbuffers(1, &rt->msaa_depth);
			gl.DeleteRenderbuffers(1, &rt->msaa_color);
			rt->msaa_fbo = 0;
			rt->msaa_depth = 0;
			rt->msaa_color = 0;
		}
		gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	} else {
		rt->msaa_active = false;
	}

	gl.ClearColor(0, 0, 0, 0);
	gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	// The screen copy is a second colour texture of the same size. It exists because a shader
	// cannot reliably sample the texture that is being drawn to.
	if (!rt->flags[RENDER_TARGET_FLAG_NO_SAMPLING]) {
		gl.GenTextures(1, &rt->copy_screen_effect.color);
		gl.BindTexture(GL_TEXTURE_2D, rt->copy_screen_effect.color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(color_format), rt->width, rt->height, 0, color_format, GL_UNSIGNED_BYTE, nullptr);
		_gles2_texture_params(GL_LINEAR);
		gl.GenFramebuffers(1, &rt->copy_screen_effect.fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->copy_screen_effect.fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->copy_screen_effect.color, 0);
		gl.ClearColor(0, 0, 0, 0);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
		if (status != GL_FRAMEBUFFER_COMPLETE) {
			// A failed screen copy takes the whole target down, main framebuffer included, so no
			// half-built target is left for drawing.
			_render_target_clear(rt);
			gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
			ERR_FAIL_COND(status != 0x8CD5);
		}
	}

	// Both sides must be at least 2, because the second chain starts at half size and a side of 1
	// would shift down to 0.
	if (!rt->flags[RENDER_TARGET_FLAG_NO_3D] && rt->width > 1 && rt->height > 1) {
		for (int i = 0; i < 2; i++) {
			RenderTarget::MipMaps &chain = rt->mip_maps[i];
			// Expects the chains to have been emptied by _render_target_clear. Appending to an old
			// chain would mix levels of two sizes.
			if (chain.sizes.size()) {
				gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
				ERR_FAIL_COND(rt->mip_maps[i].sizes.size());
			}
			// The first chain starts at full size and the second at half, and each halves until
			// the next level would have a side below 2. A 16 x 8 target gets 16x8, 8x4 and 4x2 in
			// the first chain, and 8x4 and 4x2 in the second. The sizes are listed before any GL
			// object is made.
			int w = rt->width;
			int h = rt->height;
			if (i > 0) {
				w >>= 1;
				h >>= 1;
			}
			int level = 0;
			while (true) {
				RenderTarget::MipMaps::Size mm;
				mm.width = w;
				mm.height = h;
				chain.sizes.push_back(mm);
				w >>= 1;
				h >>= 1;
				if (w < 2 || h < 2) {
					break;
				}
				level++;
			}
			// glClear obeys the scissor and the write masks, so state left by earlier drawing
			// could keep the clears below from reaching the whole level. These settings are not
			// restored afterwards.
			gl.Disable(GL_SCISSOR_TEST);
			gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
			gl.DepthMask(GL_TRUE);
			for (int j = 0; j < chain.sizes.size(); j++) {
				RenderTarget::MipMaps::Size &mm = chain.sizes.write[j];
				gl.GenTextures(1, &mm.color);
				gl.BindTexture(GL_TEXTURE_2D, mm.color);
				gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(color_internal_format), MAX(1, mm.width), MAX(1, mm.height), 0, color_format, GL_UNSIGNED_BYTE, nullptr);
				_gles2_texture_params(GL_LINEAR);
				gl.GenFramebuffers(1, &mm.fbo);
				gl.BindFramebuffer(GL_FRAMEBUFFER, mm.fbo);
				gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mm.color, 0);
				// Only the first level of the first chain has the full size of the target, so it
				// alone shares the target's depth buffer and allows depth-tested drawing.
				if (i == 0 && j == 0) {
					_gles2_attach_depth(caps, rt->depth);
				}
				status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
				if (status != GL_FRAMEBUFFER_COMPLETE) {
					if (!gles2_mipmap_warned) {
						gles2_mipmap_warned = true;
						WARN_PRINT("Cannot allocate mipmaps for 3D post processing effects");
					}
					// The levels made so far stay listed in chain.sizes, where
					// _render_target_clear finds and deletes them. mip_chains_ready is still false
					// from the top of the method, while the main framebuffer remains usable.
					gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
					return;
				}
				gl.ClearColor(1.0, 0.0, 1.0, 0.0);
				gl.Clear(GL_COLOR_BUFFER_BIT);
				if (i == 0 && j == 0) {
					// This depth buffer is the target's own, so the clear also resets the depth
					// seen through rt->fbo.
					gl.ClearDepth(1.0);
					gl.Clear(GL_DEPTH_BUFFER_BIT);
				}
			}
			// Holds the index of the last level, one less than the number of sizes: 2 for the
			// three levels of the 16 x 8 example.
			chain.levels = level;
		}
		rt->mip_chains_ready = true;
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
}

// Deletes all that _render_target_allocate made and zeroes the names, so calling it twice is
// harmless. Size, flags and the MSAA setting are kept for the next allocation. The
// direct-to-screen flag must still describe the current buffers when this runs, because with it
// set rt->fbo is the system framebuffer and must not be deleted.
void RasterizerStorageGLES2::_render_target_clear(RenderTarget *rt) {
	const GLFunctions &gl = GLLoader::gl;
	if (rt->flags[RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
		return; // nothing of its own
	}
	if (rt->fbo) {
		gl.DeleteFramebuffers(1, &rt->fbo);
		gl.DeleteTextures(1, &rt->color);
		rt->fbo = 0;
		rt->color = 0;
	}
	// The external framebuffer uses this target's depth buffer, so it goes too. It is not rebuilt
	// by _render_target_allocate: after a resize the caller has to set the external texture again,
	// and until then render_target_get_texture returns the target's own texture.
	if (rt->external.fbo) {
		gl.DeleteFramebuffers(1, &rt->external.fbo);
		Texture *t = texture_owner.get_or_null(rt->external.texture);
		if (t) {
			t->alloc_width = t->alloc_height = t->width = t->height = 0;
			t->active = false;
			t->tex_id = 0; // the caller's texture: never deleted here
			t->render_target = nullptr;
			texture_owner.free(rt->external.texture);
		}
		rt->external.texture = RID();
		rt->external.fbo = 0;
		rt->external.color = 0;
	}
	if (rt->depth) {
		// Textures and renderbuffers have separate name spaces in GL, so the delete call must
		// match the kind that was generated.
		if (caps.depth_textures) {
			gl.DeleteTextures(1, &rt->depth);
		} else {
			gl.DeleteRenderbuffers(1, &rt->depth);
		}
		rt->depth = 0;
	}
	Texture *texture = texture_owner.get_or_null(rt->texture);
	if (texture) {
		// Only the contents are reset. The record and its RID stay, and the next allocation fills
		// them again.
		texture->alloc_height = texture->alloc_width = texture->height = texture->width = 0;
		texture->active = false;
		texture->tex_id = 0; // deleted with the colour buffer above
	}
	if (rt->copy_screen_effect.color) {
		gl.DeleteFramebuffers(1, &rt->copy_screen_effect.fbo);
		gl.DeleteTextures(1, &rt->copy_screen_effect.color);
		rt->copy_screen_effect.fbo = 0;
		rt->copy_screen_effect.color = 0;
	}
	for (int i = 0; i < 2; i++) {
		RenderTarget::MipMaps &chain = rt->mip_maps[i];
		if (chain.sizes.size()) {
			for (int j = 0; j < chain.sizes.size(); j++) {
				gl.DeleteFramebuffers(1, &chain.sizes[j].fbo);
				gl.DeleteTextures(1, &chain.sizes[j].color);
			}
			if (chain.color) {
				gl.DeleteTextures(1, &chain.color);
			}
			// An empty list is what _render_target_allocate checks for before it builds a chain.
			chain.sizes.resize(0);
			chain.levels = 0;
			chain.color = 0;
		}
	}
	if (rt->msaa_active) {
		gl.DeleteFramebuffers(1, &rt->msaa_fbo);
		gl.DeleteRenderbuffers(1, &rt->msaa_depth);
		gl.DeleteRenderbuffers(1, &rt->msaa_color);
		rt->msaa_fbo = 0;
		rt->msaa_depth = 0;
		rt->msaa_color = 0;
		rt->msaa_active = false;
	}
}

void RasterizerStorageGLES2::render_target_set_position(RID p_render_target, int p_x, int p_y) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	rt->x = p_x;
	rt->y = p_y;
}

// An unchanged size returns early and keeps the buffers with their contents. Any other size
// discards them. The old buffers are released before the new size is stored and allocated.
void RasterizerStorageGLES2::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (p_width == rt->width && p_height == rt->height) {
		return;
	}
	_render_target_clear(rt);
	rt->width = p_width;
	rt->height = p_height;
	_render_target_allocate(rt);
}

RID RasterizerStorageGLES2::render_target_get_texture(RID p_render_target) const {
	const RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND_V(!rt, RID());
	// The answer changes when an external texture is set or removed, so a RID fetched earlier may
	// no longer be the one drawn to.
	return rt->external.fbo == 0 ? rt->texture : rt->external.texture;
}

// Lets the target draw into a texture owned by the caller. The first non-zero id creates a
// framebuffer and a texture record to wrap it, later ids reuse both, and 0 removes them. The
// caller's GL texture is not deleted in any of these cases.
void RasterizerStorageGLES2::render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) {
	const GLFunctions &gl = GLLoader::gl;
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (p_texture_id == 0) {
		if (rt->external.fbo != 0) {
			gl.DeleteFramebuffers(1, &rt->external.fbo);
			if (rt->external.depth != 0) {
				gl.DeleteRenderbuffers(1, &rt->external.depth);
			}
			Texture *t = texture_owner.get_or_null(rt->external.texture);
			if (t) {
				t->alloc_height = t->alloc_width = t->width = t->height = 0;
				t->active = false;
				t->tex_id = 0; // the caller's texture survives
				t->render_target = nullptr;
				texture_owner.free(rt->external.texture);
			}
			rt->external.texture = RID();
			rt->external.fbo = 0;
			rt->external.color = 0;
			rt->external.depth = 0;
		}
		return;
	}
	Texture *t = nullptr;
	if (rt->external.fbo == 0) {
		gl.GenFramebuffers(1, &rt->external.fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->external.fbo);
		t = texture_owner.create();
		t->type = RedoruRezize::TEXTURE_TYPE_2D;
		t->flags = 0;
		t->format = Image::FORMAT_RGBA8;
		t->target = GL_TEXTURE_2D;
		t->mipmaps = 1;
		t->active = true;
		t->render_target = rt;
		rt->external.texture = texture_owner.make_rid(t);
	} else {
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->external.fbo);
		t = texture_owner.get_or_null(rt->external.texture);
		ERR_FAIL_COND(!t);
	}
	// Swapping to another id only changes the attachment and the record, so the RID of the wrapper
	// stays the same for a caller that alternates between several textures.
	t->tex_id = p_texture_id;
	rt->external.color = p_texture_id;
	t->width = t->alloc_width = rt->width;
	t->height = t->alloc_height = rt->height;
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture_id, 0);
	// Shares the target's own depth buffer, so the target needs its size set before this call.
	_gles2_attach_depth(caps, rt->depth);
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	// Rebinding comes before the status is judged, so a failed check does not leave the external
	// framebuffer bound.
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		printf("framebuffer fail, status: %x\n", status);
	}
	ERR_FAIL_COND(status != 0x8CD5);
}

void RasterizerStorageGLES2::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	// A flag past the table would be written past the target's flags.
	ERR_FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);
	if (p_flag == RENDER_TARGET_FLAG_DIRECT_TO_SCREEN) {
		if (p_value == rt->flags[p_flag]) {
			return;
		}
		// The old buffers must go while the flag still reads false. Once it is set,
		// _render_target_clear returns at once and they would leak. When the flag is being turned
		// off there is nothing to delete.
		if (!rt->flags[p_flag]) {
			_render_target_clear(rt);
		}
		rt->flags[p_flag] = p_value;
		if (p_value) {
			rt->fbo = system_fbo;
		}
		_render_target_allocate(rt);
		return;
	}
	rt->flags[p_flag] = p_value;
	switch (p_flag) {
		case RENDER_TARGET_FLAG_TRANSPARENT:
		case RENDER_TARGET_FLAG_NO_3D_EFFECTS:
		case RENDER_TARGET_FLAG_NO_3D:
		case RENDER_TARGET_FLAG_NO_SAMPLING:
		case RENDER_TARGET_FLAG_HDR:
			// These flags take effect by rebuilding the buffers, so the target's contents are
			// lost. Flags that fall to the default case are only stored.
			_render_target_clear(rt);
			_render_target_allocate(rt);
			break;
		default:
			break;
	}
}

void RasterizerStorageGLES2::render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (rt->msaa == p_msaa) {
		return;
	}
	// An unsupported request leaves rt->msaa as it was, so the stored setting keeps matching the
	// buffers.
	if (!caps.multisample) {
		ERR_PRINT("MSAA not supported on this hardware.");
		return;
	}
	_render_target_clear(rt);
	rt->msaa = p_msaa;
	_render_target_allocate(rt);
}

// ---- 2D light buffers ----

// 2.1 takes only unsized texture formats.
RID RasterizerStorageGLES2::canvas_light_shadow_buffer_create(int p_width) {
	return canvas_light_shadow_create(canvas_light_shadow_owner, p_width, caps.max_texture_size, { caps.depth_buffer_internal_format, caps.rgba_2d_shadows, GL_RGBA }, system_fbo);
}

RID RasterizerStorageGLES2::canvas_light_occluder_create() {
	CanvasOccluder *co = canvas_occluder_owner.create();
	return canvas_occluder_owner.make_rid(co);
}

// Takes points in pairs, each pair being one separate segment, and turns every segment into a quad
// with its own four vertices. The GL buffers are kept while the number of points stays the same
// and remade when it changes.
void RasterizerStorageGLES2::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasOccluder *co = canvas_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!co);
	co->lines = p_lines;
	// glBufferSubData cannot grow a buffer, so a new length means new buffers. Zeroing the ids
	// sends the upload code below down its creating branch.
	if (p_lines.size() != co->len) {
		if (co->index_id) {
			gl.DeleteBuffers(1, &co->index_id);
		}
		if (co->vertex_id) {
			gl.DeleteBuffers(1, &co->vertex_id);
		}
		co->index_id = 0;
		co->vertex_id = 0;
		co->len = 0;
	}
	// An empty list ends here with the buffers already deleted and len at 0.
	if (p_lines.size() == 0) {
		return;
	}
	const int lc = p_lines.size();
	// Sized for the points: a last unpaired point makes no segment.
	LocalVector<float, uint32_t> geometry;
	LocalVector<uint16_t, uint32_t> indices;
	// A segment needs 4 vertices of 3 floats and 6 indices, which is 6 floats and 3 indices per
	// point. Four points give 24 floats and 12 indices. With five, the last 6 floats and 3 indices
	// are never written by the loop, so the clearing below is what defines them.
	geometry.resize(uint32_t(lc) * 6);
	indices.resize(uint32_t(lc) * 3);
	memset(geometry.ptr(), 0, geometry.size() * sizeof(float));
	memset(indices.ptr(), 0, indices.size() * sizeof(uint16_t));
	PoolVector<Vector2>::Read lr = p_lines.read();
	float *vw = geometry.ptr();
	uint16_t *iw = indices.ptr();
	const int max = lc / 2;
	for (int i = 0; i < max; i++) {
		const Vector2 &a = lr[i * 2 + 0];
		const Vector2 &b = lr[i * 2 + 1];
		// The quad stands on the segment: a and b at z = 16384, then b and a at z = -16384. Going
		// round in this order lets the indices below split it along one diagonal.
		const float v[12] = { a.x, a.y, 16384, b.x, b.y, 16384, b.x, b.y, -16384, a.x, a.y, -16384 };
		for (int k = 0; k < 12; k++) {
			vw[i * 12 + k] = v[k];
		}
		// Two triangles that share the corners base and base + 2. For i = 1 the base is 4 and the
		// indices are 4, 5, 6 and 6, 7, 4.
		const uint16_t base = uint16_t(i * 4);
		const uint16_t idx[6] = { base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3), base };
		for (int k = 0; k < 6; k++) {
			iw[i * 6 + k] = idx[k];
		}
	}
	if (!co->vertex_id) {
		gl.GenBuffers(1, &co->vertex_id);
		gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		gl.BufferData(GL_ARRAY_BUFFER, lc * 6 * sizeof(float), geometry.ptr(), GL_STATIC_DRAW);
	} else {
		gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		// Reached only when the point count equals co->len, so the data exactly fills the existing
		// buffer.
		gl.BufferSubData(GL_ARRAY_BUFFER, 0, lc * 6 * sizeof(float), geometry.ptr());
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	if (!co->index_id) {
		gl.GenBuffers(1, &co->index_id);
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, lc * 3 * sizeof(uint16_t), indices.ptr(), GL_DYNAMIC_DRAW);
	} else {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, lc * 3 * sizeof(uint16_t), indices.ptr());
	}
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	// Stored last, once both buffers hold this many points; the next call compares against it.
	co->len = lc;
}
