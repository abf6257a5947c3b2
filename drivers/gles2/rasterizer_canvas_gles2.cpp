#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles_common/canvas_gl_steps.h"

#include "core/os/os.h"

namespace {
typedef RasterizerStorageGLES2 S2;

// The canvas program's attributes a batch format feeds: location,
// components, and the byte offset of the field in the format (by layout).
struct BatchAttribute {
	GLuint location;
	GLint size;
	int BatchFormatLayout::*offset; // null: the position and uv, at fixed offsets
	int fixed_offset;
};
const BatchAttribute BATCH_ATTRIBUTES[] = {
	{ 0, 2, nullptr, 0 }, // vertex
	{ 4, 2, nullptr, 8 }, // uv
	{ 3, 4, &BatchFormatLayout::color, 0 },
	{ 2, 1, &BatchFormatLayout::light_angle, 0 },
	{ 5, 4, &BatchFormatLayout::modulate, 0 },
	{ 6, 2, &BatchFormatLayout::translate, 0 },
	{ 7, 4, &BatchFormatLayout::basis, 0 },
};

} // namespace

void RasterizerCanvasGLES2::initialize() {
	batch_initialize();
	RasterizerCanvasBaseGLES2::initialize();
	batch_vertex_buffer = canvas_gl_batch_vertex_buffer(bdata.settings.vertex_buffer_bytes);
	batch_index_buffer = canvas_gl_quad_index_buffer(bdata.settings.quad_capacity);
}

BatchTexture RasterizerCanvasGLES2::batch_texture_lookup(RID p_texture) {
	S2::Texture *texture = nullptr;
	const GLuint id = storage->texture_bind_id(p_texture, &texture);
	// No texture binds the white one, as the program expects.
	const GLuint bound = id ? id : storage->defaults.white_tex;
	BatchTexture tex = id && texture ? batch_texture_make(bound, true, texture->width, texture->height, texture->flags) : batch_texture_make(bound, false, 0, 0, 0);
	tex.exists = texture != nullptr;
	return tex;
}

bool RasterizerCanvasGLES2::batch_state_differs(const Item *p_item) const {
	return item_state.stale || item_state.flags != fill_flags || item_state.clip.differs(p_item) || item_material(p_item) != item_state.material;
}

const RasterizerStorageGLES2::Shader *RasterizerCanvasGLES2::material_canvas_shader(RID p_material) const {
	const S2::Shader *shader = storage->get_shader_of_material(p_material);
	return shader && shader->mode == RedoruRezize::SHADER_CANVAS_ITEM && shader->custom_code_id ? shader : nullptr;
}

static_assert(int(S2::Shader::BLEND_MODE_PMALPHA) == RasterizerCanvasCommon::SHADER_BLEND_PREMULT_ALPHA && int(S2::Shader::LIGHT_MODE_LIGHT_ONLY) == RasterizerCanvasCommon::SHADER_LIGHT_ONLY, "The shared rules read this driver's shader modes.");

void RasterizerCanvasGLES2::_apply_material() {
	const S2::Shader *shader = item_state.shader;
	if (!shader) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const S2::RenderTarget *rt = storage->frame.current_rt;
	if (shader->canvas_item.uses_screen_texture && rt && rt->copy_screen_effect.color) {
		gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 4);
		gl.BindTexture(GL_TEXTURE_2D, rt->copy_screen_effect.color);
	}
	static const Map<StringName, Variant> no_params;
	const Map<StringName, Variant> *params = storage->material_params(item_state.material);
	if (!params) {
		params = &no_params;
	}
	typedef ShaderLanguage::ShaderNode::Uniform U;
	for (int i = 0; i < shader->texture_names.size(); i++) {
		gl.ActiveTexture(GL_TEXTURE0 + i);
		const Map<StringName, Variant>::Element *value = params->find(shader->texture_names[i]);
		S2::Texture *texture = nullptr;
		const GLuint id = value && value->value().get_type() == Variant::_RID ? storage->texture_bind_id(value->value(), &texture) : 0;
		if (id && texture) {
			gl.BindTexture(texture->target, id);
			continue;
		}
		// A missing texture reads as its hint's default, and so does one
		// without storage yet (no id): its GL name bound here would be made
		// a 2D texture for good, and the cube map it is allocated as later
		// would fail to bind (GL_INVALID_OPERATION), its faces going to
		// whatever cube map unit 0 had bound.
		const U::Hint hint = i < shader->texture_hints.size() ? shader->texture_hints[i] : U::HINT_NONE;
		GLuint fallback = storage->defaults.white_tex;
		if (hint == U::HINT_BLACK || hint == U::HINT_BLACK_ALBEDO) {
			fallback = storage->defaults.black_tex;
		} else if (hint == U::HINT_NORMAL) {
			fallback = storage->defaults.normal_tex;
		} else if (hint == U::HINT_ANISO) {
			fallback = storage->defaults.aniso_tex;
		}
		gl.BindTexture(GL_TEXTURE_2D, fallback);
	}
	gl.ActiveTexture(GL_TEXTURE0);
	canvas_program.use_material(shader->uniforms, *params);
}

void RasterizerCanvasGLES2::batch_apply_state(const Item *p_item) {
	item_state.clip.take(p_item);
	item_state.stale = false;
	_apply_scissor();
	item_state.material = item_material(p_item);
	item_state.shader = item_canvas_shader(p_item);
	const S2::Shader *shader = item_state.shader;
	// The vertex format the program reads, as the batch flags say, in the
	// unlit pass and the light passes alike: a program that reads VERTEX
	// gets item coordinates with the item's transform beside them; one
	// that reads COLOR or MODULATE gets the colour with the modulate
	// beside it where that modulate is not white.
	item_state.flags = fill_flags;
	item_state.formats = batch_flags_fvf(fill_flags);
	// But a light pass over several joined items whose program sets
	// NORMAL takes the items' transforms with the vertices: the program
	// gives that normal in its item's axes, and with the modelview of a
	// joined item (the identity) a turned item would be lit as if
	// unturned, unlike the same item alone. Not for an item with a
	// skeleton, whose points are posed on the CPU in canvas coordinates.
	if (light_pass.active && fill_joins_items && shader && shader->canvas_item.uses_normal && !p_item->skeleton.is_valid()) {
		item_state.formats = BFVF_LARGE;
	}
	// Such a program also sees VERTEX before the item's transform
	// commands, which it gets as its extra matrix.
	item_state.sends_transforms = shader && shader->canvas_item.uses_vertex;
	if (shader && shader->canvas_item.uses_time) {
		request_time_redraw();
	}
	_apply_program();
	if (light_pass.active) {
		_apply_light_pass_state();
	} else {
		canvas_gl_item_blend(shader ? shader->canvas_item.blend_mode : S2::Shader::BLEND_MODE_MIX, transparent_target);
	}
}

void RasterizerCanvasGLES2::_apply_program() {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_MODULATE, item_state.formats >= BFVF_MODULATED);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LARGE_VERTEX, item_state.formats == BFVF_LARGE);
	use_attrib_modulate = item_state.formats >= BFVF_MODULATED;
	use_attrib_large_vertex = item_state.formats == BFVF_LARGE;
	canvas_program.set_custom_code(item_state.shader ? item_state.shader->custom_code_id : 0);
	_bind_batch_program();
}

bool RasterizerCanvasGLES2::_bind_batch_program() {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, false);
	use_texture_rect = false;
	// The item's own code: a shader brought up to date since (joining reads
	// the materials of the items after it) builds and selects its version.
	canvas_program.set_custom_code(item_state.shader ? item_state.shader->custom_code_id : 0);
	canvas_program.bind();
	if (!canvas_program.is_ready()) {
		return false;
	}
	// Batched vertices are in canvas space with the item's colour in them;
	// an item alone has its transform and modulate in the uniforms.
	Transform2D modelview;
	Color modulate(1, 1, 1, 1);
	batch_hardware_transform(modelview, modulate);
	_send_draw_uniforms(modelview, modulate);
	return true;
}

void RasterizerCanvasGLES2::_send_draw_uniforms(const Transform2D &p_modelview, const Color &p_modulate) {
	uniform_values.modelview_matrix = p_modelview;
	// Every draw of the item after a transform command it was handed.
	uniform_values.extra_matrix = extra_matrix;
	uniform_values.final_modulate = p_modulate;
	light_pass_light = light_pass.active ? light_pass.light : nullptr;
	light_pass_shadow = light_pass.active && light_pass.shadows;
	_set_uniforms();
	_apply_material();
}

void RasterizerCanvasGLES2::_point_batch_attributes(int p_fvf, uint32_t p_base_vertex) {
	const GLFunctions &gl = GLLoader::gl;
	const BatchFormatLayout &layout = BATCH_FORMATS[p_fvf - 1];
	const uintptr_t base = uintptr_t(p_base_vertex) * layout.stride;
	for (const BatchAttribute &a : BATCH_ATTRIBUTES) {
		const int offset = a.offset ? layout.*(a.offset) : a.fixed_offset;
		if (offset < 0) {
			// The format lacks it: the program reads the constant value.
			gl.DisableVertexAttribArray(a.location);
			continue;
		}
		gl.EnableVertexAttribArray(a.location);
		gl.VertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, GLsizei(layout.stride), (const void *)(base + uintptr_t(offset)));
	}
}

void RasterizerCanvasGLES2::_disable_batch_attributes() {
	const GLFunctions &gl = GLLoader::gl;
	for (const BatchAttribute &a : BATCH_ATTRIBUTES) {
		if (a.location != 0) {
			gl.DisableVertexAttribArray(a.location);
		}
	}
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
	gl.VertexAttrib4f(5, 1, 1, 1, 1);
	gl.VertexAttrib4f(6, 0, 0, 0, 1);
	gl.VertexAttrib4f(7, 1, 0, 0, 1);
}

void RasterizerCanvasGLES2::_bind_normal_map(RID p_normal_map) {
	const GLFunctions &gl = GLLoader::gl;
	S2::Texture *normal = nullptr;
	const GLuint id = storage->texture_bind_id(p_normal_map, &normal);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 2);
	gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.normal_tex);
	// The program reads the normal texture only when told one is bound.
	canvas_program.set_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL, id != 0);
	bound_normal_map = id ? p_normal_map : RID();
}

void RasterizerCanvasGLES2::render_batches() {
	const GLFunctions &gl = GLLoader::gl;
	if (bdata.vertices.size()) {
		// A new store with the data in one call: the driver never waits for
		// the draws of the previous flush.
		gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_upload_bytes()), batch_upload_data(), GL_DYNAMIC_DRAW);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	// The batches' colours hold their items' modulate and the uniform one
	// is white.
	if (!_bind_batch_program()) {
		return;
	}
	for (uint32_t i = 0; i < bdata.batches.size(); i++) {
		const Batch &batch = bdata.batches[i];
		switch (batch.type) {
			case BTYPE_RECT:
				if (batch.num_commands <= 0) {
					ERR_PRINT("Condition \"p_batch.num_commands <= 0\" is true.");
					break;
				}
				if (bdata.current_fvf == BFVF_NONE || !_batch_light_angles(bdata.light_angles_on)) {
					break;
				}
				_batch_render_rects(batch);
				break;
			case BTYPE_POLY:
				if (_batch_light_angles(false)) {
					_batch_render_polys(batch);
				}
				break;
			case BTYPE_LINE:
			case BTYPE_LINE_AA:
				if (_batch_light_angles(false)) {
					_batch_render_lines(batch, batch.type == BTYPE_LINE_AA);
				}
				break;
			default:
				// The commands draw with the program's plain version.
				_batch_light_angles(false);
				batch_draw_default(batch);
				// The commands may have left another program version bound.
				_bind_batch_program();
				break;
		}
	}
	_batch_light_angles(false);
	_disable_batch_attributes();
	gl.ActiveTexture(GL_TEXTURE0);
}

bool RasterizerCanvasGLES2::_batch_light_angles(bool p_on) {
	if (p_on == use_attrib_light_angle) {
		return true;
	}
	use_attrib_light_angle = p_on;
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LIGHT_ANGLE, p_on);
	return _bind_batch_program();
}

void RasterizerCanvasGLES2::_bind_batch_texture(const BatchTex &p_tex) {
	const GLFunctions &gl = GLLoader::gl;
	_bind_normal_map(p_tex.normal_map);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
	gl.BindTexture(GL_TEXTURE_2D, batch_texture_lookup(p_tex.texture).gl_id);
}

void RasterizerCanvasGLES2::_batch_render_rects(const Batch &p_batch) {
	const GLFunctions &gl = GLLoader::gl;
	const BatchTex &tex = bdata.batch_textures[p_batch.batch_texture_id];
	const bool force_repeat = tex.tile_mode == BatchTex::TILE_FORCE_REPEAT;
	if (force_repeat) {
		canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, true);
		_bind_batch_program();
	}
	_bind_batch_texture(tex);
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer);
	_point_batch_attributes(bdata.current_fvf, 0);
	if (!bdata.colored_vertices_on) {
		gl.DisableVertexAttribArray(3);
		gl.VertexAttrib4f(3, p_batch.color.r, p_batch.color.g, p_batch.color.b, p_batch.color.a);
	}
	// A texture that repeats or mirrors keeps its own wrap: set to repeat
	// and back to clamp, a mirrored texture would lose its mirroring for
	// every later draw.
	const bool wrap = tex.tile_mode == BatchTex::TILE_NORMAL && !(tex.flags & (RedoruRezize::TEXTURE_FLAG_REPEAT | RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT));
	if (wrap) {
		gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
	}
	canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, tex.tex_pixel_size);
	// 6 two-byte indices per 4 vertices: the batch's first index is at
	// byte first_vert * 3.
	gl.DrawElements(GL_TRIANGLES, GLsizei(p_batch.num_commands * 6), GL_UNSIGNED_SHORT, (const void *)uintptr_t(p_batch.first_vert * 3));
	storage->info.current_counts.draw_calls_2d++;
	if (wrap) {
		gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
	if (force_repeat) {
		canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, false);
		_bind_batch_program();
	}
	_disable_batch_attributes();
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RasterizerCanvasGLES2::_batch_render_polys(const Batch &p_batch) {
	const GLFunctions &gl = GLLoader::gl;
	_bind_batch_texture(bdata.batch_textures[p_batch.batch_texture_id]);
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer);
	// Read at the flush's own format: a wider flush (a program that reads
	// COLOR or VERTEX) read at the colored format's stride would draw
	// scrambled triangles.
	_point_batch_attributes(MAX(bdata.current_fvf, int(BFVF_COLORED)), 0);
	gl.DrawArrays(GL_TRIANGLES, GLint(p_batch.first_vert), GLsizei(p_batch.num_commands));
	storage->info.current_counts.draw_calls_2d++;
	_disable_batch_attributes();
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RasterizerCanvasGLES2::_batch_render_lines(const Batch &p_batch, bool p_anti_alias) {
	const GLFunctions &gl = GLLoader::gl;
	_bind_normal_map(RID());
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
	gl.BindTexture(GL_TEXTURE_2D, storage->defaults.white_tex);
	if (p_anti_alias) {
		gl.Enable(GL_LINE_SMOOTH);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer);
	// Read at the flush's own format (see polygons).
	_point_batch_attributes(bdata.current_fvf, 0);
	gl.DisableVertexAttribArray(3);
	gl.VertexAttrib4f(3, p_batch.color.r, p_batch.color.g, p_batch.color.b, p_batch.color.a);
	gl.DisableVertexAttribArray(4);
	gl.DrawArrays(GL_LINES, GLint(p_batch.first_vert), GLsizei(p_batch.num_commands * 2));
	storage->info.current_counts.draw_calls_2d++;
	_disable_batch_attributes();
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	if (p_anti_alias) {
		gl.Disable(GL_LINE_SMOOTH);
	}
}

bool RasterizerCanvasGLES2::_rect_tiles_in_program(const Item::CommandRect *p_rect) const {
	if (!p_rect->texture.is_valid() || !(p_rect->flags & Item::FLAG_TILE) || storage->caps.npot_repeat_mipmap) {
		return false;
	}
	// Either side, as for batched rects, not only both: hardware without
	// repeat for such sizes samples the texture black under GL_REPEAT, so a
	// 128 x 100 texture tiled by its wrap would show nothing.
	const S2::Texture *texture = batch_storage_texture(p_rect->texture);
	return texture && !(_batch_is_po2(texture->alloc_width) && _batch_is_po2(texture->alloc_height));
}

void RasterizerCanvasGLES2::batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_MODULATE, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LARGE_VERTEX, false);
	const bool force_repeat = _rect_tiles_in_program(p_rect);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, force_repeat);
	canvas_program.bind();
	if (canvas_program.is_ready()) {
		_send_draw_uniforms(_command_modelview(p_item, p_xform), p_modulate);
		_bind_normal_map(p_rect->normal_map);
		const BatchTexture tex = batch_texture_lookup(p_rect->texture);
		gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
		gl.BindTexture(GL_TEXTURE_2D, tex.gl_id);
		canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(tex.tex_pixel_size[0], tex.tex_pixel_size[1]));
		gl.VertexAttrib4f(3, p_rect->modulate.r, p_rect->modulate.g, p_rect->modulate.b, p_rect->modulate.a);
		const CanvasLoneRect lone = canvas_lone_rect(p_rect, tex.valid, tex.tex_pixel_size, tex.repeat_ok);
		const bool wrap = lone.tile && !force_repeat;
		if (wrap) {
			canvas_gl_tile_wrap(true);
		}
		gl.BindBuffer(GL_ARRAY_BUFFER, quad_buffer);
		gl.EnableVertexAttribArray(0);
		gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
		gl.DisableVertexAttribArray(4);
		draw_generic_textured_rect(lone.dst, lone.src);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		if (wrap) {
			canvas_gl_tile_wrap(false);
		}
		gl.ActiveTexture(GL_TEXTURE0);
		storage->info.current_counts.draw_calls_2d++;
	}
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, false);
	// Back to the program the batched vertices are drawn with.
	_apply_program();
	_disable_batch_attributes();
}

void RasterizerCanvasGLES2::_draw_rect_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	const BatchTexture tex = batch_texture_lookup(p_rect->texture);
	// A normal-mapped rect hands its flips to the lighting as a light
	// angle. Its own normal map decides, not the one the command before it
	// left bound: by that one, a flipped normal-mapped sprite after a plain
	// one would be lit as unflipped (its bumps lit from the wrong side).
	const bool angled = tex.valid && p_rect->normal_map.is_valid() && storage->texture_owner.get_or_null(p_rect->normal_map);
	_set_texture_rect_mode(false, angled);
	use_texture_rect = false;
	const bool force_repeat = _rect_tiles_in_program(p_rect);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, force_repeat);
	canvas_program.bind();
	if (canvas_program.is_ready()) {
		_send_draw_uniforms(_command_modelview(p_item, p_xform), p_modulate);
		bound_normal_map = RID();
		_bind_canvas_texture(p_rect->texture, p_rect->normal_map);
		gl.DisableVertexAttribArray(3);
		gl.VertexAttrib4f(3, p_rect->modulate.r, p_rect->modulate.g, p_rect->modulate.b, p_rect->modulate.a);
		Vector2 points[4];
		canvas_rect_corners(p_rect->rect, points);
		// Without a texture the corners get the unit square's UVs.
		Vector2 uvs[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
		bool tile = false;
		float angles[4] = { 1, 1, 1, 1 };
		if (tex.valid) {
			canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(tex.tex_pixel_size[0], tex.tex_pixel_size[1]));
			// Turned as the batched corners are, so that the workaround
			// changes no picture.
			canvas_rect_source_uvs(p_rect, tex.tex_pixel_size, uvs);
			tile = (p_rect->flags & Item::FLAG_TILE) && !tex.repeat_ok && !force_repeat;
			// The same angle on all four corners: the rect's axes are the
			// item's, turned by the program's modelview.
			const float angle = batch_rect_light_angle(Transform2D(), p_rect->flags & Item::FLAG_FLIP_H, p_rect->flags & Item::FLAG_FLIP_V, p_rect->flags & Item::FLAG_TRANSPOSE);
			for (float &a : angles) {
				a = angle;
			}
		} else {
			canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(0, 0));
		}
		if (tile) {
			canvas_gl_tile_wrap(true);
		}
		gl.EnableVertexAttribArray(0);
		_draw_gui_primitive(4, points, nullptr, uvs, angled ? angles : nullptr);
		if (tile) {
			canvas_gl_tile_wrap(false);
		}
	}
	// Back to the program the batched vertices are drawn with.
	canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, false);
	_set_texture_rect_mode(false);
	_restore_batch_program();
}

// ---- passes and groups ----

void RasterizerCanvasGLES2::canvas_begin() {
	RasterizerCanvasBaseGLES2::canvas_begin();
	const S2::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		target_size = Size2(MAX(rt->width, 1), MAX(rt->height, 1));
		target_vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
	} else {
		const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2(1, 1);
		target_size = Size2(MAX(window.width, 1.0f), MAX(window.height, 1.0f));
		target_vflip = false;
	}
	// The base left the unit quad pointed at attribute 0; batches point
	// their own arrays.
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	item_state = ItemState();
	extra_matrix = Transform2D();
	light_pass = LightPass();
	light_pass_light = nullptr;
	light_pass_shadow = false;
	screen_texture_copied = false;
	_disable_batch_attributes();
	_batch_reset_flush();
}

void RasterizerCanvasGLES2::canvas_end() {
	groups_flush_pass();
	canvas_gl_scissor_off();
	RasterizerCanvasBaseGLES2::canvas_end();
}

void RasterizerCanvasGLES2::canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	light_group_begin(p_modulate, p_light, p_base_transform, target_size);
	screen_texture_copied = false;
}

void RasterizerCanvasGLES2::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	if (!bdata.settings.use_batching) {
		screen_texture_copied = false;
	}
	RasterizerCanvasGroups::canvas_render_items(p_item_list, p_z, p_modulate, p_light, p_base_transform);
}

