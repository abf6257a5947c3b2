/*
 * Draws 2D canvas content through GLES2, from buffer and shader setup to the individual draw
 * calls. After initialize, a canvas is opened by canvas_begin, which picks the framebuffer, clears
 * it if asked, sends the projection and attaches a unit quad, and it is closed by canvas_end.
 * Rects reuse that quad, while primitives and polygons copy their vertices into one shared stream
 * buffer that is orphaned before each upload. Shader switches, uniform_values and the bound
 * texture records are kept as members, so code that binds another program, as the screen copy
 * does, has to bind the canvas program and send its state again.
 */
#include "drivers/gles2/rasterizer_canvas_base_gles2.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/object/property_info.h"
#include "core/os/os.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "drivers/gles_common/gl_objects.h"

namespace {
// Registers the setting before reading it, so a project that never set it gets 128. The range hint
// guides the editor and does not limit the stored value, which is why the result is still clamped:
// 64 gives 64, -5 gives 0. Without a ProjectSettings singleton the default is returned directly.
uint32_t _gles2_buffer_kb_setting(const char *p_name) {
	GLOBAL_DEF(p_name, 128);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return 128;
	}
	settings->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, "0,256,1,or_greater"));
	const int kb = settings->get(p_name);
	// A negative size taken as unsigned would ask GL for some 4 GiB, which
	// it refuses (or the process runs out of memory): none instead.
	return uint32_t(MAX(kb, 0));
}

// Gives an empty size when there is no OS singleton.
Size2 _gles2_window_size() {
	return OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
}

// Set at the first refused screen copy and never cleared, so the message is printed once per
// process and not once per frame.
bool gles2_direct_copy_warned = false;
} // namespace

// Needs a current GL context, and storage must already be set with its caps filled in, because the
// shadow conditional is read from them. Each buffer is unbound after its upload so that later code
// does not write into it by accident.
void RasterizerCanvasBaseGLES2::initialize() {
	const GLFunctions &gl = GLLoader::gl;
	// Corners of a unit square in triangle fan order. The shader places it with DST_RECT and
	// SRC_RECT, so this one static buffer serves every rect.
	static const float quad[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	gl.GenBuffers(1, &quad_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, quad_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	// The floor of 128 bytes keeps the largest upload of _draw_gui_primitive within the buffer
	// even if the setting is 0: four vertices of five floats take 4 * 5 * 4 = 80 bytes.
	stream_buffer_size = MAX(_gles2_buffer_kb_setting("rendering/limits/buffers/canvas_polygon_buffer_size_kb") * 1024u, 128u);
	gl.GenBuffers(1, &stream_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, stream_buffer_size, nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	stream_index_buffer_size = _gles2_buffer_kb_setting("rendering/limits/buffers/canvas_polygon_index_buffer_size_kb") * 1024u;
	gl.GenBuffers(1, &stream_index_buffer);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer);
	gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size, nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	gl.GenBuffers(1, &ninepatch_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, ninepatch_buffer);
	// Room for the 16 grid points at 16 bytes each, that is four floats per point.
	gl.BufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	// A 4x4 grid row by row; the centre quad last, so the first 48 indices
	// draw the frame alone.
	static const uint8_t ninepatch_indices[54] = {
		0, 1, 5, 5, 4, 0,
		1, 2, 6, 6, 5, 1,
		2, 3, 7, 7, 6, 2,
		4, 5, 9, 9, 8, 4,
		6, 7, 11, 11, 10, 6,
		8, 9, 13, 13, 12, 8,
		9, 10, 14, 14, 13, 9,
		10, 11, 15, 15, 14, 10,
		5, 6, 10, 10, 9, 5
	};
	// The indices are stored as bytes, so a draw from this buffer has to pass GL_UNSIGNED_BYTE.
	// The highest index is 15, well within a byte.
	gl.GenBuffers(1, &ninepatch_index_buffer);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ninepatch_index_buffer);
	gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(ninepatch_indices), ninepatch_indices, GL_STATIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	shadow_program.init();
	canvas_program.init();
	_set_texture_rect_mode(true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_RGBA_SHADOWS, storage->caps.rgba_2d_shadows);
	canvas_program.bind();
	lens_program.init();

	const bool pixel_snap = GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_PIXEL_SNAP, pixel_snap);

	light_pass_light = nullptr;
	transparent_target = false;
	use_skeleton = false;
}

// Selects the canvas shader variant for the next draws. The three attribute switches are compared
// with their cached members and passed on only when they change, so those members must always
// agree with the program's conditionals. The change applies to the program through its
// conditionals, so callers set the mode before binding.
void RasterizerCanvasBaseGLES2::_set_texture_rect_mode(bool p_texture_rect, bool p_light_angle, bool p_modulate, bool p_large_vertex) {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, p_texture_rect);
	if (p_light_angle != use_attrib_light_angle) {
		use_attrib_light_angle = p_light_angle;
		canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LIGHT_ANGLE, p_light_angle);
	}
	if (p_modulate != use_attrib_modulate) {
		use_attrib_modulate = p_modulate;
		canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_MODULATE, p_modulate);
	}
	if (p_large_vertex != use_attrib_large_vertex) {
		use_attrib_large_vertex = p_large_vertex;
		canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LARGE_VERTEX, p_large_vertex);
	}
}

// Puts GL and the cached members into a known state for a new canvas. The attribute flags and
// their shader conditionals are reset as pairs; resetting only one side would make
// _set_texture_rect_mode skip a change that is needed.
void RasterizerCanvasBaseGLES2::canvas_begin() {
	const GLFunctions &gl = GLLoader::gl;
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	transparent_target = false;
	use_attrib_light_angle = false;
	use_attrib_modulate = false;
	use_attrib_large_vertex = false;
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LIGHT_ANGLE, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_MODULATE, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LARGE_VERTEX, false);
	canvas_program.bind();

	if (rt) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
		transparent_target = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
		if (rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
			// GL counts window rows from the bottom, while the target's y counts from the top. In
			// a window 600 high, a target 200 high at y 100 starts at GL row 600 - 200 - 100 =
			// 300.
			const int y = int(_gles2_window_size().height - rt->height - rt->y);
			gl.Scissor(rt->x, y, rt->width, rt->height);
			gl.Viewport(rt->x, y, rt->width, rt->height);
			// glClear obeys the scissor but ignores the viewport. The test has to be on before the
			// clear below, or the clear would wipe the whole window and not just this target's
			// area.
			gl.Enable(GL_SCISSOR_TEST);
		}
	}
	if (storage->frame.clear_requested) {
		const Color &c = storage->frame.clear_color;
		// An opaque target is cleared to alpha 1 whatever the requested colour says; only a
		// transparent one keeps the requested alpha.
		gl.ClearColor(c.r, c.g, c.b, transparent_target ? c.a : 1.0f);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		// The request is used up here, so a second canvas_begin in the same frame does not erase
		// what was drawn in between.
		storage->frame.clear_requested = false;
	}
	reset_canvas();

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->defaults.white_tex);
	// With its array disabled, attribute 3 supplies this constant to every vertex, so draws
	// without vertex colours are multiplied by white.
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
	gl.DisableVertexAttribArray(3);

	// Maps canvas pixels to clip space: the centre is moved to the origin, then the size is scaled
	// to 2. On a 200x100 target without the flip, (0, 0) becomes (-1, 1) and (200, 100) becomes
	// (1, -1); with the flip the sign of y is reversed.
	Transform canvas_transform;
	if (rt) {
		const float csy = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP] ? 1.0f : -1.0f;
		canvas_transform.translate(-(rt->width / 2.0f), -(rt->height / 2.0f), 0.0f);
		canvas_transform.scale(Vector3(2.0f / rt->width, csy * 2.0f / rt->height, 1.0f));
	} else {
		const Size2 window = _gles2_window_size();
		canvas_transform.translate(-(window.width / 2.0f), -(window.height / 2.0f), 0.0f);
		canvas_transform.scale(Vector3(2.0f / window.width, -2.0f / window.height, 1.0f));
	}
	uniform_values.projection_matrix = canvas_transform;
	uniform_values.modelview_matrix = Transform2D();
	uniform_values.extra_matrix = Transform2D();
	uniform_values.final_modulate = Color(1, 1, 1, 1);
	_set_uniforms();

	gl.BindBuffer(GL_ARRAY_BUFFER, quad_buffer);
	gl.EnableVertexAttribArray(0);
	// The pointer records the buffer bound at this moment, so quad_buffer has to be bound first.
	// Streamed draws point attribute 0 elsewhere, and the quad must be attached again before the
	// next rect.
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Enabled attribute arrays outlive the canvas in the GL context, and a later draw would fetch from
// whatever buffer they still point to, so they are switched off here. A direct-to-screen target
// also gets the full window back as viewport and scissor box.
void RasterizerCanvasBaseGLES2::canvas_end() {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	for (int i = 0; i <= 8; i++) {
		gl.DisableVertexAttribArray(i);
	}
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
		const Size2 window = _gles2_window_size();
		gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
		gl.Scissor(0, 0, GLsizei(window.width), GLsizei(window.height));
	}
	use_texture_rect = false;
	use_ninepatch = false;
	use_skeleton = false;
	transparent_target = false;
}

void RasterizerCanvasBaseGLES2::reset_canvas() {
	const GLFunctions &gl = GLLoader::gl;
	gl_disable_culling_depth_scissor();
	gl.Disable(GL_DITHER);
	gl.Enable(GL_BLEND);
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		// Colour blends as usual, but alpha is accumulated with a source factor of one. Drawing
		// alpha 0.5 over an empty pixel leaves 0.5; the plain function below would leave 0.5 * 0.5
		// = 0.25, making the target too transparent when it is composited later.
		gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Binds the colour texture to the last texture unit and the normal map to the one before it,
// counting down from the top to stay clear of the low units. Returns the texture record, or null
// when the RID is empty or unknown, in which case white is bound and bound_texture is emptied.
RasterizerStorageGLES2::Texture *RasterizerCanvasBaseGLES2::_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map) {
	const GLFunctions &gl = GLLoader::gl;
	const int units = storage->caps.max_texture_units;
	RasterizerStorageGLES2::Texture *record = nullptr;
	if (p_texture.is_valid()) {
		RasterizerStorageGLES2::Texture *t = storage->texture_owner.get_or_null(p_texture);
		if (t) {
			// The record pointer is passed by address and may be changed by the call, so it is
			// stored only afterwards.
			const GLuint id = storage->texture_bind_id(p_texture, &t);
			gl.ActiveTexture(GL_TEXTURE0 + units - 1);
			gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.white_tex);
			bound_texture = p_texture;
			record = t;
		} else {
			bound_texture = RID();
			gl.ActiveTexture(GL_TEXTURE0 + units - 1);
			gl.BindTexture(GL_TEXTURE_2D, storage->defaults.white_tex);
		}
	} else {
		bound_texture = RID();
		gl.ActiveTexture(GL_TEXTURE0 + units - 1);
		gl.BindTexture(GL_TEXTURE_2D, storage->defaults.white_tex);
	}
	bound_texture_record = record;

	// An unchanged normal map is not bound again, which relies on other code leaving unit units -
	// 2 alone. The uniform is sent even so, since the program variant may have changed. It is true
	// when a valid normal map is bound and false when the default normal texture stands in.
	if (p_normal_map == bound_normal_map) {
		canvas_program.set_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL, bound_normal_map.is_valid());
	} else if (p_normal_map.is_valid() && storage->texture_owner.get_or_null(p_normal_map)) {
		const GLuint id = storage->texture_bind_id(p_normal_map);
		gl.ActiveTexture(GL_TEXTURE0 + units - 2);
		gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.normal_tex);
		bound_normal_map = p_normal_map;
		canvas_program.set_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL, true);
	} else {
		bound_normal_map = RID();
		gl.ActiveTexture(GL_TEXTURE0 + units - 2);
		gl.BindTexture(GL_TEXTURE_2D, storage->defaults.normal_tex);
		canvas_program.set_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL, false);
	}
	return record;
}

// Sends the cached values to the bound canvas program, so bind comes first, as in canvas_begin and
// _copy_texscreen. Skeleton values go out only while use_skeleton is set, and the light block only
// during a light pass.
void RasterizerCanvasBaseGLES2::_set_uniforms() {
	const GLFunctions &gl = GLLoader::gl;
	canvas_program.set_uniform(CanvasShaderGLES2::PROJECTION_MATRIX, uniform_values.projection_matrix);
	canvas_program.set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, uniform_values.modelview_matrix);
	canvas_program.set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, uniform_values.extra_matrix);
	canvas_program.set_uniform(CanvasShaderGLES2::FINAL_MODULATE, uniform_values.final_modulate);
	canvas_program.set_uniform(CanvasShaderGLES2::TIME, storage->frame.shader_time[0]);
	if (RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt) {
		// Size of one pixel in 0 to 1 coordinates: a target 800 wide gives 1 / 800 = 0.00125.
		canvas_program.set_uniform(CanvasShaderGLES2::SCREEN_PIXEL_SIZE, Vector2(float(1.0 / rt->width), float(1.0 / rt->height)));
	}
	if (use_skeleton) {
		canvas_program.set_uniform(CanvasShaderGLES2::SKELETON_TRANSFORM, skeleton_transform);
		canvas_program.set_uniform(CanvasShaderGLES2::SKELETON_TRANSFORM_INVERSE, skeleton_transform_inverse);
		canvas_program.set_uniform(CanvasShaderGLES2::SKELETON_TEXTURE_SIZE, skeleton_texture_size[0], skeleton_texture_size[1]);
	}
	if (!light_pass_light) {
		return;
	}
	const Light *light = light_pass_light;
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_MATRIX, light->light_shader_xform);
	// The inverse is reduced to unit axes and its offset is zeroed, so vectors multiplied by it
	// are turned but neither scaled nor moved.
	Transform2D basis_inverse = light->light_shader_xform.affine_inverse().orthonormalized();
	basis_inverse.elements[2] = Vector2();
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_MATRIX_INVERSE, basis_inverse);
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_LOCAL_MATRIX, light->xform_cache.affine_inverse());
	const CanvasLightValues values = light_values(light);
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_COLOR, values.color);
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_POS, light->light_shader_pos);
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_HEIGHT, light->height);
	canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_OUTSIDE_ALPHA, values.outside_alpha);
	if (light_pass_shadow) {
		RasterizerStorageGLES2::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer);
		gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 5);
		// If the shadow buffer no longer exists, texture 0 is bound, so the unit does not keep the
		// shadow map of an earlier light.
		gl.BindTexture(GL_TEXTURE_2D, cls ? cls->distance : 0);
		canvas_program.set_uniform(CanvasShaderGLES2::SHADOW_MATRIX, light->shadow_matrix_cache);
		canvas_program.set_uniform(CanvasShaderGLES2::LIGHT_SHADOW_COLOR, light->shadow_color);
		canvas_program.set_uniform(CanvasShaderGLES2::SHADOWPIXEL_SIZE, values.shadow_pixel_size);
		canvas_program.set_uniform(CanvasShaderGLES2::SHADOW_GRADIENT, values.shadow_gradient);
		canvas_program.set_uniform(CanvasShaderGLES2::SHADOW_DISTANCE_MULT, values.shadow_distance_mult);
	}
}

// Draws four vertices from whatever attribute 0 points to, so the unit quad must be attached and
// the canvas program bound.
void RasterizerCanvasBaseGLES2::draw_generic_textured_rect(const Rect2 &p_dst, const Rect2 &p_src) {
	canvas_program.set_uniform(CanvasShaderGLES2::DST_RECT, p_dst.position.x, p_dst.position.y, p_dst.size.x, p_dst.size.y);
	canvas_program.set_uniform(CanvasShaderGLES2::SRC_RECT, p_src.position.x, p_src.position.y, p_src.size.x, p_src.size.y);
	GLLoader::gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// Fills the borders around the content, with an image where one is given and otherwise with black.
// There must be no current render target: canvas_begin would bind that target's framebuffer in
// place of the window's.
void RasterizerCanvasBaseGLES2::draw_window_margins(int *p_margins, RID *p_margin_textures) {
	const GLFunctions &gl = GLLoader::gl;
	const Size2 window = _gles2_window_size();
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
	canvas_begin();
	const float W = window.width, H = window.height;
	// Left, right, top, bottom: side index, destination, source extent.
	struct Side {
		// Index into both parameter arrays, which run left, top, right, bottom; the table below is
		// in drawing order instead.
		int index;
		Rect2 dst;
		Size2 extent; // what the source covers in pixels
	};
	// Left and right span the full height, top and bottom the full width, so they overlap in the
	// corners. Top and bottom come later and are drawn over the sides there.
	const Side sides[4] = {
		{ 0, Rect2(0, 0, p_margins[0], H), Size2(p_margins[0], H) },
		{ 2, Rect2(W - p_margins[2], 0, p_margins[2], H), Size2(p_margins[2], H) },
		{ 1, Rect2(0, 0, W, p_margins[1]), Size2(W, p_margins[1]) },
		{ 3, Rect2(0, H - p_margins[3], W, p_margins[3]), Size2(W, p_margins[3]) },
	};
	for (const Side &side : sides) {
		const RID image = p_margin_textures[side.index];
		if (image.is_valid()) {
			_bind_canvas_texture(image, RID());
			const float tw = storage->texture_get_width(image);
			const float th = storage->texture_get_height(image);
			// The source extent is measured in image sizes, so the image keeps its scale and is
			// not stretched: a margin 64 pixels wide with an image 32 wide gives 2.
			draw_generic_textured_rect(side.dst, Rect2(0, 0, side.extent.x / tw, side.extent.y / th));
		} else if (p_margins[side.index]) {
			gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
			gl.BindTexture(GL_TEXTURE_2D, storage->defaults.black_tex);
			draw_generic_textured_rect(side.dst, Rect2(0, 0, 1, 1));
		}
	}
	canvas_end();
}

// ---- streamed draws ----

namespace {
// Gives the bound buffer fresh storage of the same size. The driver can keep the old storage for
// draws still in flight, so the next write need not wait for them.
void _gles2_orphan(GLenum p_target, uint32_t p_size) {
	GLLoader::gl.BufferData(p_target, p_size, nullptr, GL_DYNAMIC_DRAW);
}
} // namespace

// Packs one to four vertices interleaved as position, then UV, then light angle, leaving out what
// is null. Attribute 0 is only pointed at the new data; its array must already be enabled, as
// canvas_begin does.
void RasterizerCanvasBaseGLES2::_draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs, const float *p_light_angles) {
	const GLFunctions &gl = GLLoader::gl;
	// The vertices are packed into a stack array of four: more would write
	// past it.
	ERR_FAIL_COND(p_points < 1 || p_points > 4);
	// Indexed by the point count, so entry 0 is never used: the check above has already refused
	// it.
	static const GLenum prims[5] = { 0, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };
	int stride = 2;
	if (p_uvs) {
		stride += 2;
	}
	if (p_light_angles) {
		stride += 1;
	}
	float buffer[4 * 5];
	for (int i = 0; i < p_points; i++) {
		int o = i * stride;
		buffer[o++] = p_vertices[i].x;
		buffer[o++] = p_vertices[i].y;
		if (p_uvs) {
			buffer[o++] = p_uvs[i].x;
			buffer[o++] = p_uvs[i].y;
		}
		if (p_light_angles) {
			buffer[o++] = p_light_angles[i];
		}
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	_gles2_orphan(GL_ARRAY_BUFFER, stream_buffer_size);
	gl.BufferSubData(GL_ARRAY_BUFFER, 0, p_points * stride * sizeof(float), buffer);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride * sizeof(float), nullptr);
	if (p_colors) {
		gl.VertexAttrib4f(3, p_colors[0].r, p_colors[0].g, p_colors[0].b, p_colors[0].a);
	}
	if (p_uvs) {
		gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride * sizeof(float), (const void *)(2 * sizeof(float)));
		gl.EnableVertexAttribArray(4);
	} else {
		gl.DisableVertexAttribArray(4);
	}
	if (p_light_angles) {
		// The angle follows the UV if there is one. With both present a vertex is 5 floats, or 20
		// bytes, and the angle starts at byte 16; without UVs it starts at byte 8.
		const size_t ofs = (p_uvs ? 4 : 2) * sizeof(float);
		gl.VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride * sizeof(float), (const void *)ofs);
		gl.EnableVertexAttribArray(2);
	}
	gl.DrawArrays(prims[p_points], 0, p_points);
	// Switched off again at once, because later draws do not set this attribute and would read
	// stale angles from the stream buffer.
	if (p_light_angles) {
		gl.DisableVertexAttribArray(2);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	storage->info.current_counts.draw_calls_2d++;
}

// Places whole arrays one after another instead of interleaving them. Three vertices with colours
// and UVs put positions at byte 0, colours at 24 and UVs at 72, ending at 96. Callers check the
// capacity beforehand and unbind the array buffer afterwards. p_colors must not be null when
// p_singlecolor is set.
void RasterizerCanvasBaseGLES2::_upload_stream_arrays(int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const float *p_weights, const int *p_bones) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	_gles2_orphan(GL_ARRAY_BUFFER, stream_buffer_size);
	uint32_t offset = 0;
	uint32_t size = p_vertex_count * sizeof(Vector2);
	gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, p_vertices);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);
	offset += size;
	if (p_singlecolor) {
		// A single colour becomes a constant attribute and takes no buffer space, which is why the
		// capacity checks leave it out.
		gl.DisableVertexAttribArray(3);
		const Color c = p_colors[0];
		gl.VertexAttrib4f(3, c.r, c.g, c.b, c.a);
	} else if (!p_colors) {
		gl.DisableVertexAttribArray(3);
		gl.VertexAttrib4f(3, 1, 1, 1, 1);
	} else {
		size = p_vertex_count * sizeof(Color);
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, p_colors);
		gl.EnableVertexAttribArray(3);
		gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Color), (const void *)uintptr_t(offset));
		offset += size;
	}
	if (p_uvs) {
		size = p_vertex_count * sizeof(Vector2);
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, p_uvs);
		gl.EnableVertexAttribArray(4);
		gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), (const void *)uintptr_t(offset));
		offset += size;
	} else {
		// An array left enabled by an earlier draw would still point into the stream buffer and
		// read this draw's data as UVs.
		gl.DisableVertexAttribArray(4);
	}
	// Weights and bones are used only as a pair, four of each per vertex; if either is missing,
	// both arrays are disabled.
	if (p_weights && p_bones) {
		size = p_vertex_count * sizeof(float) * 4;
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, p_weights);
		gl.EnableVertexAttribArray(7);
		gl.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)uintptr_t(offset));
		offset += size;
		size = p_vertex_count * sizeof(int) * 4;
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, p_bones);
		gl.EnableVertexAttribArray(6);
		gl.VertexAttribPointer(6, 4, GL_UNSIGNED_INT, GL_FALSE, sizeof(int) * 4, (const void *)uintptr_t(offset));
		offset += size;
	} else {
		gl.DisableVertexAttribArray(7);
		gl.DisableVertexAttribArray(6);
	}
}

// Expects the vertices to be uploaded already. The index buffer must stay bound during the draw,
// since the null pointer passed to glDrawElements means offset 0 in it.
void RasterizerCanvasBaseGLES2::_draw_indexed(GLuint p_primitive, const int *p_indices, int p_index_count) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer);
	_gles2_orphan(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size);
	if (storage->caps.indices_32bit) {
		gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(int) * p_index_count, p_indices);
		gl.DrawElements(p_primitive, p_index_count, GL_UNSIGNED_INT, nullptr);
	} else {
		// Without 32-bit index support the indices are narrowed first, so on this path they must
		// not exceed 65535.
		Vector<uint16_t> small;
		small.resize(p_index_count);
		for (int i = 0; i < p_index_count; i++) {
			small.write[i] = uint16_t(p_indices[i]);
		}
		gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(uint16_t) * p_index_count, small.ptr());
		gl.DrawElements(p_primitive, p_index_count, GL_UNSIGNED_SHORT, nullptr);
	}
	// Also releases the array buffer that _upload_stream_arrays left bound.
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	storage->info.current_counts.draw_calls_2d++;
}

namespace {
// Whether the arrays of a streamed draw fit the stream buffer. The buffer
// is orphaned at its own size, so a larger upload writes past its end: GL
// refuses that write (GL_INVALID_VALUE) and the draw would then read
// vertices that were never uploaded. Such a draw is refused instead.
bool _gles2_stream_fits(uint32_t p_capacity, int p_vertex_count, bool p_colors, bool p_uvs, bool p_bones) {
	uint64_t per_vertex = sizeof(Vector2);
	per_vertex += p_colors ? sizeof(Color) : 0;
	per_vertex += p_uvs ? sizeof(Vector2) : 0;
	per_vertex += p_bones ? sizeof(float) * 8 : 0;
	// Computed in 64 bits so that a large count cannot wrap round and appear to fit. A negative
	// count becomes a huge value and is refused. With 128 KiB, vertices with colour and UV take 32
	// bytes each, so 4096 fit; bones and weights add another 32 bytes and halve that.
	return uint64_t(p_vertex_count) * per_vertex <= p_capacity;
}
// Whether the indices fit the index buffer at the width _draw_indexed
// uploads them: more would not be uploaded (GL refuses the write past its
// end) and the draw would then read indices outside what the buffer holds.
bool _gles2_indices_fit(uint32_t p_capacity, int p_index_count, bool p_32bit) {
	// A buffer of 128 KiB holds 32768 indices of 32 bits or 65536 of 16 bits.
	return uint64_t(p_index_count) * (p_32bit ? sizeof(int) : sizeof(uint16_t)) <= p_capacity;
}
} // namespace

// The check comes before the upload, so a refused draw leaves the buffers and attributes
// untouched.
void RasterizerCanvasBaseGLES2::_draw_generic(GLuint p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor) {
	ERR_FAIL_COND(!_gles2_stream_fits(stream_buffer_size, p_vertex_count, p_colors && !p_singlecolor, p_uvs, false));
	_upload_stream_arrays(p_vertex_count, p_vertices, p_uvs, p_colors, p_singlecolor, nullptr, nullptr);
	GLLoader::gl.DrawArrays(p_primitive, 0, p_vertex_count);
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	storage->info.current_counts.draw_calls_2d++;
}

void RasterizerCanvasBaseGLES2::_draw_generic_indices(GLuint p_primitive, const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor) {
	ERR_FAIL_COND(!_gles2_stream_fits(stream_buffer_size, p_vertex_count, p_colors && !p_singlecolor, p_uvs, false));
	ERR_FAIL_COND(!_gles2_indices_fit(stream_index_buffer_size, p_index_count, storage->caps.indices_32bit));
	_upload_stream_arrays(p_vertex_count, p_vertices, p_uvs, p_colors, p_singlecolor, nullptr, nullptr);
	_draw_indexed(p_primitive, p_indices, p_index_count);
}

// Binds no program, so it draws with whichever one is current. _copy_screen relies on this to draw
// with the copy shader.
void RasterizerCanvasBaseGLES2::_draw_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const float *p_weights, const int *p_bones) {
	ERR_FAIL_COND(!_gles2_stream_fits(stream_buffer_size, p_vertex_count, p_colors && !p_singlecolor, p_uvs, p_weights && p_bones));
	ERR_FAIL_COND(!_gles2_indices_fit(stream_index_buffer_size, p_index_count, storage->caps.indices_32bit));
	_upload_stream_arrays(p_vertex_count, p_vertices, p_uvs, p_colors, p_singlecolor, p_weights, p_bones);
	_draw_indexed(GL_TRIANGLES, p_indices, p_index_count);
}

// ---- screen copy ----

void RasterizerCanvasBaseGLES2::_copy_screen(const Rect2 &p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	if (rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_DIRECT_TO_SCREEN]) {
		if (!gles2_direct_copy_warned) {
			gles2_direct_copy_warned = true;
			ERR_PRINT("Cannot use screen texture copying in render target set to render direct to screen.");
		}
		return;
	}
	ERR_FAIL_COND(storage->frame.current_rt->copy_screen_effect.color == 0);

	// The copy has to replace the old pixels; with blending on, translucent ones would mix with
	// the previous copy.
	gl.Disable(GL_BLEND);
	CopyShaderGLES2 &copy = storage->programs.copy;
	// An empty rect stands for the whole screen. Both conditionals are set before copy.bind(),
	// which picks the matching variant.
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, p_rect != Rect2());
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, !transparent_target);
	// What is drawn on: the external texture once a 3D view drew there.
	const bool external = rt->external.fbo && storage->frame.draw_fbo == rt->external.fbo;
	// The copy goes into a separate framebuffer because GL does not define the result of sampling
	// a texture while drawing to it.
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->copy_screen_effect.fbo);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, external ? rt->external.color : rt->color);
	copy.bind();
	// The section in GL's rows (bottom up unless the target is flipped):
	// taken as the canvas's rows it would copy the mirrored band, and the
	// item would read what lies elsewhere.
	const bool vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
	// For a target 600 high without the flip, a rect at y 100 and 50 high starts at 600 - 150 =
	// 450, which is sent as 0.75. With the flip, 100 is used as it is.
	const float top = vflip ? p_rect.position.y : rt->height - (p_rect.position.y + p_rect.size.y);
	copy.set_uniform(CopyShaderGLES2::COPY_SECTION, p_rect.position.x / rt->width, top / rt->height, p_rect.size.x / rt->width, p_rect.size.y / rt->height);

	// These corners are already in clip space, so the quad covers the viewport without a
	// projection.
	static const Vector2 vertices[4] = { Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1) };
	static const Vector2 uvs[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
	static const int indices[6] = { 0, 1, 2, 2, 3, 0 };
	_draw_polygon(indices, 6, 4, vertices, uvs, nullptr, false);

	// The copy program is shared through storage, so its switches are put back for the next user.
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
	gl.Enable(GL_BLEND);
}

// Copies the screen and then restores the canvas state that the copy disturbed. The flag is set
// first, so it stays true even when _copy_screen refuses the copy.
void RasterizerCanvasBaseGLES2::_copy_texscreen(const Rect2 &p_rect) {
	screen_texture_copied = true;
	_copy_screen(p_rect);
	// The copy left attribute 0 pointing at the stream buffer, so the unit quad no longer counts
	// as attached.
	use_texture_rect = false;
	canvas_program.bind();
	// Bound again from the remembered RIDs once the canvas program is current, so that the
	// uniforms set here and in _set_uniforms reach that program and not the copy shader.
	_bind_canvas_texture(bound_texture, bound_normal_map);
	_set_uniforms();
}
