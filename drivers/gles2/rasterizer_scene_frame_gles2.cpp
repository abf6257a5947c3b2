// One 3D view of the 2.1 renderer: the pass's light and probe arrays, the
// target and its clear, the background (colour, canvas, camera feed), the
// opaque half, the sky behind it, the alpha half, then the hand-over to the
// post effects. Also the full-screen texture copy the frame uses.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "core/os/os.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "servers/camera_server.h"

namespace {

typedef RasterizerStorageGLES2 Gles2FrameStorage;

// The render list keeps light slots in 8 bits and 255 means none.
const int GLES2_MAX_VIEW_LIGHTS = 255;

void gles2_frame_matrix(CopyShaderGLES2 &p_copy, CopyShaderGLES2::Uniforms p_which, const Transform &p_t) {
	p_copy.set_uniform(p_which, p_t);
}

} // namespace

void RasterizerSceneGLES2::_copy_texture_to_buffer(GLuint p_texture, GLuint p_fbo) {
	const GLFunctions &gl = GLLoader::gl;
	const Gles2FrameStorage::RenderTarget *rt = storage->frame.current_rt;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	gl.DepthMask(GL_FALSE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	gl.DepthFunc(GL_LEQUAL);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_texture);
	if (rt) { // without a current target there is no size to read: the viewport stays
		gl.Viewport(0, 0, rt->width, rt->height);
	}
	storage->programs.copy.bind();
	storage->bind_quad_array();
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerSceneGLES2::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2FrameStorage::RenderTarget *rt = storage->frame.current_rt;
	Environment *env = environment_owner.get_or_null(p_environment);
	ReflectionProbeInstance *probe_instance = reflection_probe_instance_owner.get_or_null(p_reflection_probe);
	if (!probe_instance) {
		// A camera view draws into the current target and reads it throughout:
		// without one it would be read through a null pointer.
		ERR_FAIL_COND(!rt);
	}
	storage->info.current_counts.objects += p_cull_count;

	Transform cam_transform = p_cam_transform;
	bool reverse_cull = false;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP]) {
		cam_transform.basis.set_axis(1, -cam_transform.basis.get_axis(1));
		reverse_cull = true;
	}

	GLuint target_fbo = 0;
	int vp_x = 0, vp_y = 0, vp_w = 0, vp_h = 0;
	const bool direct_to_screen = !probe_instance && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_DIRECT_TO_SCREEN];
	bool interior_probe = false;
	if (probe_instance) {
		const Gles2FrameStorage::ReflectionProbe *probe = probe_instance->probe_ptr;
		state.render_no_shadows = !probe->enable_shadows;
		interior_probe = probe->interior;
		if (interior_probe) {
			env = nullptr;
		}
		// One framebuffer per cube face: another pass would read past them.
		ERR_FAIL_INDEX(p_reflection_probe_pass, 6);
		target_fbo = probe_instance->fbo[p_reflection_probe_pass];
		// The size the faces were built at by begin_render, not the probe's
		// resolution as it is now: a resolution changed since would set a
		// viewport of another size than the face's, which then holds a
		// cropped or shrunken view. Before any begin_render the faces have
		// no size and nothing is drawn (below).
		vp_w = vp_h = probe_instance->current_resolution;
	} else {
		state.render_no_shadows = false;
		if (rt->msaa_active) {
			target_fbo = rt->msaa_fbo;
		} else if (rt->external.fbo != 0) {
			target_fbo = rt->external.fbo;
		} else {
			target_fbo = rt->fbo;
		}
		vp_x = rt->x;
		vp_y = rt->y;
		vp_w = rt->width;
		vp_h = rt->height;
		if (direct_to_screen && OS::get_singleton()) { // without an OS there is no window height to read (a null pointer)
			vp_y = int(OS::get_singleton()->get_window_size().height - rt->height - rt->y);
		}
	}
	// A target without a size has no framebuffer: 0 would be the window,
	// which the view would clear and draw on, and the pixel size would
	// divide by zero. Nothing is drawn.
	if (vp_w <= 0 || vp_h <= 0) {
		return;
	}
	state.viewport_size = Vector2(vp_w, vp_h);
	state.screen_pixel_size = Vector2(1.0f / vp_w, 1.0f / vp_h);
	state.used_screen_texture = false;

	// Directional lights come last in the cull result; the pass wants them first.
	LightInstance *lights[GLES2_MAX_VIEW_LIGHTS];
	const int light_count = MIN(p_light_cull_count, GLES2_MAX_VIEW_LIGHTS);
	render_light_instance_count = 0;
	render_directional_lights = 0;
	for (int i = 0; i < light_count; i++) {
		LightInstance *li = light_instance_owner.get_or_null(p_light_cull_result[light_count - 1 - i]);
		// A handle that names no light instance would be read through a null
		// pointer, here and by the draw loop: reported and left out.
		if (!li) {
			ERR_PRINT("Condition \"!li\" is true. Continuing.");
			continue;
		}
		li->light_index = uint16_t(render_light_instance_count);
		lights[render_light_instance_count++] = li;
		if (li->light_record->type == RedoruRezize::LIGHT_DIRECTIONAL) {
			render_directional_lights++;
		}
	}
	render_light_instances = lights;

	// On the heap: the probe count has no bound of its own, and an array in
	// the call's frame sized by it could overflow the stack.
	Vector<ReflectionProbeInstance *> probes;
	probes.resize(MAX(p_reflection_probe_cull_count, 0));
	for (int i = 0; i < probes.size(); i++) {
		ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_reflection_probe_cull_result[i]);
		probes.write[i] = rpi;
		if (!rpi) {
			ERR_PRINT("Condition \"!rpi\" is true. Continuing.");
			continue;
		}
		rpi->index = i;
		rpi->listed_pass = pass_counter + 1;
	}
	reflection_probe_instances = probes.ptrw();
	reflection_probe_count = probes.size();

	const RedoruRezize::EnvironmentBG bg_mode = env ? env->bg_mode : RedoruRezize::ENV_BG_CLEAR_COLOR;
	if (env && bg_mode == RedoruRezize::ENV_BG_CANVAS && rt) { // a probe face may have no current target to read
		_copy_texture_to_buffer(rt->color, rt->copy_screen_effect.fbo);
	}

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, false, false);

	gl.BindFramebuffer(GL_FRAMEBUFFER, target_fbo);
	gl.Viewport(vp_x, vp_y, vp_w, vp_h);
	if (direct_to_screen) {
		gl.Scissor(vp_x, vp_y, vp_w, vp_h);
		gl.Enable(GL_SCISSOR_TEST);
	}
	gl.DepthFunc(GL_LEQUAL);
	gl.DepthMask(GL_TRUE);
	gl.ClearDepth(1.0f);
	gl.Enable(GL_DEPTH_TEST);
	gl.Clear(GL_DEPTH_BUFFER_BIT);

	Ref<CameraFeed> feed;
	const Color clear = _view_clear_color(rt, env, feed);
	if (!(env && bg_mode == RedoruRezize::ENV_BG_KEEP)) {
		gl.ClearColor(clear.r, clear.g, clear.b, clear.a);
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	state.default_ambient = state.default_bg = Color(clear.r, clear.g, clear.b, 1);
	if (direct_to_screen) {
		gl.Disable(GL_SCISSOR_TEST);
	}
	gl.VertexAttrib4f(RedoruRezize::ARRAY_COLOR, 1, 1, 1, 1);
	gl.BlendEquation(GL_FUNC_ADD);
	gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	GLuint base_env = 0;
	Gles2FrameStorage::Sky *sky = nullptr;
	if (env) {
		switch (bg_mode) {
			case RedoruRezize::ENV_BG_CANVAS:
				if (rt) { // a probe face may have no current target to read
					_copy_texture_to_buffer(rt->copy_screen_effect.color, target_fbo);
				}
				break;
			case RedoruRezize::ENV_BG_SKY:
			case RedoruRezize::ENV_BG_COLOR_SKY:
				sky = storage->sky_owner.get_or_null(env->sky);
				base_env = sky ? sky->radiance : 0;
				break;
			case RedoruRezize::ENV_BG_CAMERA_FEED:
				if (feed.is_valid() && feed->get_image_width() > 0 && feed->get_image_height() > 0) {
					_draw_camera_feed(feed);
				}
				break;
			default:
				break;
		}
	}
	if (interior_probe) {
		state.default_ambient = state.default_bg = Color(0, 0, 0, 1);
		base_env = 0;
	}

	render_list.sort_by_key(false);
	_render_render_list(render_list.elements, render_list.element_count, cam_transform, p_cam_projection, p_shadow_atlas, env, base_env, 0.0f, 0.0f, reverse_cull, false, false);

	const bool transparent = rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
	if (env && bg_mode == RedoruRezize::ENV_BG_SKY && !transparent && sky && storage->texture_owner.owns(sky->panorama)) {
		_draw_sky(sky, p_cam_projection, cam_transform, env);
	}

	if (rt && state.used_screen_texture) {
		_copy_opaque_for_screen_texture(rt, target_fbo, vp_w, vp_h);
	}

	gl.BlendEquation(GL_FUNC_ADD);
	gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	render_list.sort_by_reverse_depth_and_priority(true);
	_render_render_list(&render_list.elements[render_list.capacity - render_list.alpha_element_count], render_list.alpha_element_count, cam_transform, p_cam_projection, p_shadow_atlas, env, base_env, 0.0f, 0.0f, reverse_cull, true, false);

	// The 2D renderer and the copies after this view bind only the arrays
	// they use: a surface's array left enabled would be read by their draws
	// past the end of its buffer, or from client memory once that buffer is
	// gone (a crash in the GL driver).
	for (int i = 0; i < 16; i++) {
		gl.DisableVertexAttribArray(i);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	// The arrays lived in this call only.
	render_light_instances = nullptr;
	render_light_instance_count = 0;
	render_directional_lights = 0;
	reflection_probe_instances = nullptr;
	reflection_probe_count = 0;

	if (!probe_instance) {
		_post_process(rt, env, p_cam_projection);
	}
}

Color RasterizerSceneGLES2::_view_clear_color(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, Ref<CameraFeed> &r_feed) {
	Gles2FrameStorage::Frame &frame = storage->frame;
	if (p_rt && p_rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		frame.clear_requested = false;
		return Color(0, 0, 0, 0);
	}
	const RedoruRezize::EnvironmentBG bg = p_env ? p_env->bg_mode : RedoruRezize::ENV_BG_CLEAR_COLOR;
	switch (bg) {
		case RedoruRezize::ENV_BG_CLEAR_COLOR:
		case RedoruRezize::ENV_BG_SKY:
			if (frame.clear_requested) {
				frame.clear_requested = false;
				return frame.clear_color;
			}
			return Color(0, 0, 0, 1);
		case RedoruRezize::ENV_BG_COLOR:
		case RedoruRezize::ENV_BG_COLOR_SKY:
		case RedoruRezize::ENV_BG_CANVAS:
			frame.clear_requested = false;
			return p_env->bg_color;
		case RedoruRezize::ENV_BG_CAMERA_FEED:
			frame.clear_requested = false;
			if (CameraServer::get_singleton()) { // without the server there is no feed to look up (a null pointer)
				r_feed = CameraServer::get_singleton()->get_feed_by_id(p_env->camera_feed_id);
			}
			return Color(0, 0, 0, 1);
		default:
			frame.clear_requested = false;
			return Color(0, 0, 0, 1);
	}
}

void RasterizerSceneGLES2::_copy_opaque_for_screen_texture(RasterizerStorageGLES2::RenderTarget *p_rt, GLuint p_target_fbo, int p_width, int p_height) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_rt->msaa_active) {
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_rt->msaa_fbo);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, p_rt->fbo);
		gl.BlitFramebuffer(0, 0, p_rt->width, p_rt->height, 0, 0, p_rt->width, p_rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	}
	if (storage->canvas) { // before the canvas renderer is set up there is none to copy with (a null pointer)
		storage->canvas->_copy_screen(Rect2());
	}
	if (p_rt->msaa_active) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_target_fbo);
		gl.Viewport(0, 0, p_width, p_height);
	}
}

void RasterizerSceneGLES2::_draw_camera_feed(const Ref<CameraFeed> &p_feed) {
	const GLFunctions &gl = GLLoader::gl;
	CopyShaderGLES2 &copy = storage->programs.copy;
	gl.Disable(GL_BLEND);
	gl.DepthMask(GL_FALSE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, true);
	copy.set_conditional(CopyShaderGLES2::USE_DISPLAY_TRANSFORM, true);
	switch (p_feed->get_data_type()) {
		case CameraFeed::FEED_RGB:
			storage->texture_bind(p_feed->get_texture(0), 0);
			break;
		case CameraFeed::FEED_YCBCR:
			storage->texture_bind(p_feed->get_texture(0), 0);
			copy.set_conditional(CopyShaderGLES2::YCBCR_TO_RGB, true);
			break;
		case CameraFeed::FEED_YCBCR_SEP:
			storage->texture_bind(p_feed->get_texture(0), 0);
			storage->texture_bind(p_feed->get_texture(1), 1);
			copy.set_conditional(CopyShaderGLES2::SEP_CBCR_TEXTURE, true);
			copy.set_conditional(CopyShaderGLES2::YCBCR_TO_RGB, true);
			break;
		default:
			break;
	}
	copy.bind();
	copy.set_uniform(CopyShaderGLES2::DISPLAY_TRANSFORM, p_feed->get_transform());
	storage->bind_quad_array();
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.DisableVertexAttribArray(RedoruRezize::ARRAY_VERTEX);
	gl.DisableVertexAttribArray(RedoruRezize::ARRAY_TEX_UV);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	copy.set_conditional(CopyShaderGLES2::SEP_CBCR_TEXTURE, false);
	copy.set_conditional(CopyShaderGLES2::YCBCR_TO_RGB, false);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	copy.set_conditional(CopyShaderGLES2::USE_DISPLAY_TRANSFORM, false);
	gl.Enable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Enable(GL_CULL_FACE);
}

void RasterizerSceneGLES2::_draw_sky(RasterizerStorageGLES2::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, Environment *p_env) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2FrameStorage::Texture *panorama = storage->texture_owner.get_or_null(p_sky->panorama);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(panorama->target, panorama->tex_id);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	gl.DepthFunc(GL_LEQUAL);

	CameraMatrix camera = p_projection;
	if (p_env->sky_custom_fov != 0) {
		const Vector2 half = p_projection.get_viewport_half_extents();
		// A projection without height would divide by zero: a square aspect then.
		camera.set_perspective(p_env->sky_custom_fov, half.y != 0 ? half.x / half.y : 1.0f, p_projection.get_z_near(), p_projection.get_z_far());
	}
	const bool asymmetric = camera.matrix[2][0] != 0 || camera.matrix[2][1] != 0;

	// Position (x, y, z) then texture coordinate or view direction.
	float vertices[24] = {
		-1, -1, 1, 0, 1, 0,
		1, -1, 1, 1, 1, 0,
		1, 1, 1, 1, 0, 0,
		-1, 1, 1, 0, 0, 0
	};
	if (!asymmetric) {
		const Vector2 half = camera.get_viewport_half_extents();
		const double near_plane = p_projection.get_z_near();
		for (int i = 0; i < 4; i++) {
			float *v = vertices + i * 6;
			const Vector3 d(float((2.0 * v[3] - 1.0) * half.x), float(-(2.0 * v[4] - 1.0) * half.y), float(-near_plane));
			Vector3 dir = p_transform.basis.xform(d);
			const float len = dir.length();
			dir = len > 0 ? dir / len : Vector3();
			v[3] = dir.x;
			v[4] = dir.y;
			v[5] = -dir.z;
		}
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, state.sky_vertex_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_DYNAMIC_DRAW);
	gl.VertexAttribPointer(RedoruRezize::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
	gl.VertexAttribPointer(RedoruRezize::ARRAY_TEX_UV, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void *>(uintptr_t(12)));
	gl.EnableVertexAttribArray(RedoruRezize::ARRAY_VERTEX);
	gl.EnableVertexAttribArray(RedoruRezize::ARRAY_TEX_UV);

	CopyShaderGLES2 &copy = storage->programs.copy;
	copy.set_conditional(CopyShaderGLES2::USE_ASYM_PANO, asymmetric);
	copy.set_conditional(CopyShaderGLES2::USE_PANORAMA, !asymmetric);
	copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, true);
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	copy.set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, false);
	copy.bind();
	copy.set_uniform(CopyShaderGLES2::MULTIPLIER, p_env->bg_energy);
	gles2_frame_matrix(copy, CopyShaderGLES2::SKY_TRANSFORM, Transform(p_env->sky_orientation.inverse(), Vector3()));
	if (asymmetric) {
		copy.set_uniform(CopyShaderGLES2::ASYM_PROJ, camera.matrix[2][0], camera.matrix[0][0], camera.matrix[2][1], camera.matrix[1][1]);
		gles2_frame_matrix(copy, CopyShaderGLES2::PANO_TRANSFORM, p_transform);
	}
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.DisableVertexAttribArray(RedoruRezize::ARRAY_VERTEX);
	gl.DisableVertexAttribArray(RedoruRezize::ARRAY_TEX_UV);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	copy.set_conditional(CopyShaderGLES2::USE_ASYM_PANO, false);
	copy.set_conditional(CopyShaderGLES2::USE_PANORAMA, false);
	copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, false);
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
}
