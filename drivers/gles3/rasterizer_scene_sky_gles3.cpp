/*
 * Fills the colour behind a 3D scene in up to three stages. _clear_background picks a linear clear
 * colour and, in camera mode, hands out the feed; _draw_background copies the canvas or that feed
 * over the clear, or looks up the sky and returns it; _draw_sky_panorama needs such a sky,
 * non-null, and draws it where no geometry lies. The draws share the storage's copy program, so
 * each switches its conditionals off again afterwards.
 */
#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "servers/camera_server.h"

#include <cmath>

// The background of a scene frame: the colour clear, the canvas or camera
// image behind the scene, and the panorama sky on the far plane.

namespace {

// sRGB to linear in double precision, alpha kept.
Color sky_color_to_linear(const Color &p_color) {
	// The curve has a straight foot below 0.04045: 0.04 gives about 0.0031, while 0.5 takes the
	// power branch and gives about 0.214.
	auto channel = [](double c) { return float(c < 0.04045 ? c * (1.0 / 12.92) : std::pow((c + 0.055) * (1.0 / 1.055), 2.4)); };
	return Color(channel(p_color.r), channel(p_color.g), channel(p_color.b), p_color.a);
}

// Blending, depth and culling off for a full-screen copy behind the scene,
// and back on after it.
void sky_copy_state(bool p_copying) {
	const GLFunctions &gl = GLLoader::gl;
	// Nothing is queried or saved, so the closing call turns all four on whatever they were before
	// the opening one.
	if (p_copying) {
		gl.Disable(GL_BLEND);
		gl.DepthMask(GL_FALSE);
		gl.Disable(GL_DEPTH_TEST);
		gl.Disable(GL_CULL_FACE);
	} else {
		gl.Enable(GL_BLEND);
		gl.DepthMask(GL_TRUE);
		gl.Enable(GL_DEPTH_TEST);
		gl.Enable(GL_CULL_FACE);
	}
}

} // namespace

// Draws the storage's quad with whatever program, textures, framebuffer and viewport are bound, so
// a caller sets all of these first.
void RasterizerSceneGLES3::_copy_screen(bool p_invalidate_color, bool p_invalidate_depth) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindVertexArray(storage->resources.quad_vertex_array);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);
}

// By every path clear_pending is false on return. The colour is returned even where ENV_BG_KEEP
// skips the clear, and r_feed stays as it came unless the mode is the camera one and a camera
// server exists.
Color RasterizerSceneGLES3::_clear_background(Environment *p_env, bool p_rendering_probe, Ref<CameraFeed> &r_feed) {
	RasterizerStorageGLES3::Frame &frame = storage->frame;
	RasterizerStorageGLES3::RenderTarget *rt = frame.current_rt;
	Color clear_color(0, 0, 0, 0);
	// Overdraw view and transparent targets start from zero colour and alpha; the environment's
	// colour is not looked at.
	if (state.debug_draw == RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW) {
		frame.clear_pending = false;
	} else if (!p_rendering_probe && rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		frame.clear_pending = false;
	} else if (!p_env || p_env->bg_mode == RedoruRezize::ENV_BG_CLEAR_COLOR) {
		// A colour whose clear was already served is not used again: the clear below then writes
		// zeros.
		if (frame.clear_pending) {
			clear_color = sky_color_to_linear(frame.clear_color);
			frame.clear_pending = false;
		}
	} else {
		switch (p_env->bg_mode) {
			case RedoruRezize::ENV_BG_CANVAS:
				if (frame.clear_pending && rt && !p_rendering_probe) {
					// The canvas copy reads what the canvas drew so far: a
					// clear nothing has drawn over yet belongs under it.
					// Not served first, the copy would read what the target
					// kept from the frame before, and that picture would
					// show behind the 3D scene.
					GLint draw_fbo = 0;
					// Serving the clear can leave another framebuffer bound, and ClearBufferfv at
					// the end writes to whichever is bound, so the present one is noted and bound
					// again.
					GLLoader::gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
					storage->render_target_serve_frame_clear();
					GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(draw_fbo));
				}
				clear_color = sky_color_to_linear(p_env->bg_color);
				break;
			case RedoruRezize::ENV_BG_COLOR:
			case RedoruRezize::ENV_BG_COLOR_SKY:
				clear_color = sky_color_to_linear(p_env->bg_color);
				break;
			case RedoruRezize::ENV_BG_CAMERA_FEED:
				if (CameraServer::get_singleton()) {
					r_feed = CameraServer::get_singleton()->get_feed_by_id(p_env->camera_feed_id);
				}
				break;
			default:
				break;
		}
		frame.clear_pending = false;
	}
	if (!p_env || p_env->bg_mode != RedoruRezize::ENV_BG_KEEP) {
		const float c[4] = { clear_color.r, clear_color.g, clear_color.b, clear_color.a };
		GLLoader::gl.ClearBufferfv(GL_COLOR, 0, c);
	}
	return clear_color;
}

// Returns the sky for the caller to draw, or null when there is none; canvas and camera images are
// drawn at once. A missing environment counts as clear colour mode.
RasterizerStorageGLES3::Sky *RasterizerSceneGLES3::_draw_background(Environment *p_env, ReflectionProbeInstance *p_probe, const Ref<CameraFeed> &p_feed) {
	const GLFunctions &gl = GLLoader::gl;
	RedoruRezize::EnvironmentBG mode = p_env ? p_env->bg_mode : RedoruRezize::ENV_BG_CLEAR_COLOR;
	if (p_probe && mode == RedoruRezize::ENV_BG_CANVAS) {
		mode = RedoruRezize::ENV_BG_CLEAR_COLOR;
	}
	CopyShaderGLES3 &copy = storage->shaders.copy;
	RasterizerStorageGLES3::Sky *sky = nullptr;
	switch (mode) {
		case RedoruRezize::ENV_BG_SKY:
		case RedoruRezize::ENV_BG_COLOR_SKY:
			sky = storage->sky_owner.get_or_null(p_env->sky);
			break;
		case RedoruRezize::ENV_BG_CANVAS: {
			RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
			if (!rt) {
				break;
			}
			sky_copy_state(true);
			gl.ActiveTexture(GL_TEXTURE0);
			gl.BindTexture(GL_TEXTURE_2D, rt->color);
			copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, true);
			copy.set_conditional(CopyShaderGLES3::SRGB_TO_LINEAR, true);
			copy.bind();
			_copy_screen();
			copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, false);
			copy.set_conditional(CopyShaderGLES3::SRGB_TO_LINEAR, false);
			sky_copy_state(false);
		} break;
		case RedoruRezize::ENV_BG_CAMERA_FEED: {
			if (p_feed.is_null() || p_feed->get_image_width() <= 0 || p_feed->get_image_height() <= 0) {
				break; // the background stays cleared
			}
			auto bind_feed = [&](RID p_texture, int p_unit) {
				gl.ActiveTexture(GL_TEXTURE0 + p_unit);
				gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(p_texture));
			};
			sky_copy_state(true);
			copy.set_conditional(CopyShaderGLES3::USE_DISPLAY_TRANSFORM, true);
			copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, true);
			copy.set_conditional(CopyShaderGLES3::SRGB_TO_LINEAR, true);
			switch (p_feed->get_data_type()) {
				case CameraFeed::FEED_RGB:
					bind_feed(p_feed->get_texture(CameraServer::FEED_RGBA_IMAGE), 0);
					break;
				case CameraFeed::FEED_YCBCR:
					bind_feed(p_feed->get_texture(CameraServer::FEED_YCBCR_IMAGE), 0);
					copy.set_conditional(CopyShaderGLES3::YCBCR_TO_SRGB, true);
					break;
				case CameraFeed::FEED_YCBCR_SEP:
					// Luma goes to unit 0 and chroma to unit 1, which leaves unit 1 selected;
					// hence the return to unit 0 before the draw.
					bind_feed(p_feed->get_texture(CameraServer::FEED_Y_IMAGE), 0);
					bind_feed(p_feed->get_texture(CameraServer::FEED_CBCR_IMAGE), 1);
					copy.set_conditional(CopyShaderGLES3::SEP_CBCR_TEXTURE, true);
					copy.set_conditional(CopyShaderGLES3::YCBCR_TO_SRGB, true);
					break;
				default:
					break;
			}
			gl.ActiveTexture(GL_TEXTURE0);
			copy.bind();
			const Transform2D t = p_feed->get_transform();
			const GLint location = copy._get_uniform(CopyShaderGLES3::DISPLAY_TRANSFORM);
			if (location >= 0) {
				// Column by column: the two axes, then z, then the origin. With y axis (0, -1) and
				// origin (0, 1), the point (0.25, 0.25) maps to (0.25, 0.75), a vertical flip.
				const GLfloat m[16] = {
					t.elements[0].x, t.elements[0].y, 0, 0,
					t.elements[1].x, t.elements[1].y, 0, 0,
					0, 0, 1, 0,
					t.elements[2].x, t.elements[2].y, 0, 1
				};
				gl.UniformMatrix4fv(location, 1, GL_FALSE, m);
			}
			_copy_screen();
			static const CopyShaderGLES3::Conditionals feed_conditionals[] = { CopyShaderGLES3::USE_DISPLAY_TRANSFORM, CopyShaderGLES3::DISABLE_ALPHA, CopyShaderGLES3::SRGB_TO_LINEAR, CopyShaderGLES3::SEP_CBCR_TEXTURE, CopyShaderGLES3::YCBCR_TO_SRGB };
			for (CopyShaderGLES3::Conditionals c : feed_conditionals) {
				copy.set_conditional(c, false);
			}
			sky_copy_state(false);
		} break;
		default:
			break;
	}
	// Interior probes see neither sky radiance nor a sky background.
	if (p_probe && p_probe->probe_record && p_probe->probe_record->interior) {
		sky = nullptr;
	}
	return sky;
}

// Draws a quad on the far plane. Past the early returns it leaves depth test and depth writes on,
// culling and blending off.
void RasterizerSceneGLES3::_draw_sky_panorama(RasterizerStorageGLES3::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, float p_custom_fov, float p_energy, const Basis &p_sky_orientation) {
	// A null sky would be dereferenced for its panorama: a crash.
	ERR_FAIL_COND(!p_sky);
	RasterizerStorageGLES3::Texture *texture = storage->texture_resolve(p_sky->panorama);
	if (!texture || !texture->active) {
		return; // a panorama without pixels yet shows no sky
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	// The sky is lit in linear space: an sRGB panorama is read decoded.
	storage->texture_srgb_decode_on(texture);

	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	// The quad's depth is 1, so it passes where the buffer still holds the far value; under
	// GL_LESS it would fail there too.
	gl.DepthFunc(GL_LEQUAL);
	gl.ColorMask(1, 1, 1, 1);

	CameraMatrix camera;
	// A custom field of view widens or narrows the sky alone, keeping the scene's aspect: half
	// extents of 1.6 and 0.9 give 1.78. Zero means the scene's own camera.
	if (p_custom_fov != 0.0f) {
		const Vector2 half = p_projection.get_viewport_half_extents();
		camera.set_perspective(p_custom_fov, half.x / half.y, p_projection.get_z_near(), p_projection.get_z_far(), false);
	} else {
		camera = p_projection;
	}
	// Off-centre terms of the projection; set_perspective leaves both at 0, so a custom field of
	// view takes the symmetrical path.
	const bool asymmetrical = camera.matrix[2][0] != 0.0f || camera.matrix[2][1] != 0.0f;

	// Corners on the far plane, each followed by its uv, or for a
	// symmetrical camera by the view ray through it.
	Vector3 vertices[8] = {
		Vector3(-1, -1, 1), Vector3(0, 1, 0),
		Vector3(1, -1, 1), Vector3(1, 1, 0),
		Vector3(1, 1, 1), Vector3(1, 0, 0),
		Vector3(-1, 1, 1), Vector3(0, 0, 0),
	};
	if (!asymmetrical) {
		const Vector2 half = camera.get_viewport_half_extents();
		const real_t near_distance = p_projection.get_z_near();
		for (int i = 0; i < 4; i++) {
			Vector3 uv = vertices[i * 2 + 1];
			// With half extents 1.6 and 0.9 and near 1, the lower left corner, uv (0, 1), becomes
			// (-1.6, -0.9, -1) before the rotation.
			Vector3 ray((uv.x * 2 - 1) * half.x, -(uv.y * 2 - 1) * half.y, -near_distance);
			ray = p_transform.basis.xform(ray);
			if (ray.length() > 0) {
				ray.normalize();
			} else {
				ray = Vector3();
			}
			// Mirrored after the rotation, so it is world z that flips, not the view axis.
			ray.z = -ray.z;
			vertices[i * 2 + 1] = ray;
		}
	}
	float data[24];
	for (int i = 0; i < 8; i++) {
		data[i * 3 + 0] = float(vertices[i].x);
		data[i * 3 + 1] = float(vertices[i].y);
		data[i * 3 + 2] = float(vertices[i].z);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, state.sky_vertex_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindVertexArray(state.sky_vertex_array);

	CopyShaderGLES3 &copy = storage->shaders.copy;
	copy.set_conditional(CopyShaderGLES3::USE_ASYM_PANO, asymmetrical);
	copy.set_conditional(CopyShaderGLES3::USE_PANORAMA, !asymmetrical);
	copy.set_conditional(CopyShaderGLES3::USE_MULTIPLIER, true);
	copy.bind();
	copy.set_uniform(CopyShaderGLES3::MULTIPLIER, p_energy);
	copy.set_uniform(CopyShaderGLES3::SKY_TRANSFORM, Transform(p_sky_orientation, Vector3()).affine_inverse());
	if (asymmetrical) {
		// An off-centre camera has no corner rays, so the shader gets the terms to rebuild them:
		// offset and scale for x, then for y.
		copy.set_uniform(CopyShaderGLES3::ASYM_PROJ, Color(camera.matrix[2][0], camera.matrix[0][0], camera.matrix[2][1], camera.matrix[1][1]));
		copy.set_uniform(CopyShaderGLES3::PANO_TRANSFORM, p_transform);
	}
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);
	gl.ColorMask(1, 1, 1, 1);
	copy.set_conditional(CopyShaderGLES3::USE_ASYM_PANO, false);
	copy.set_conditional(CopyShaderGLES3::USE_MULTIPLIER, false);
	copy.set_conditional(CopyShaderGLES3::USE_PANORAMA, false);
}
