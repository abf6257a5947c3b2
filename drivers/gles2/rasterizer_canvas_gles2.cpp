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

bool _gles2_is_power_of_2(float p_pixel_size) {
	const int size = p_pixel_size > 0 ? int(Math::round(1.0f / p_pixel_size)) : 0;
	return size > 0 && (size & (size - 1)) == 0;
}
} // namespace

void RasterizerCanvasGLES2::initialize() {
	const GLFunctions &gl = GLLoader::gl;
	batch_initialize();
	RasterizerCanvasBaseGLES2::initialize();
	const uint32_t capacity = batch_vertex_capacity();
	gl.GenBuffers(1, &batch_vertex_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity) * sizeof(BatchVertexLarge), nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	batch_index_buffer = canvas_gl_quad_index_buffer(capacity / 4);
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
	return item_state.stale || item_state.clip.differs(p_item) || item_material(p_item) != item_state.material;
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
		// A missing texture reads as its hint's default.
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
	// A light pass reads the item's axes, so its transform comes with the
	// vertices (normal maps turn with it); skinned points are posed on the
	// CPU and keep canvas coordinates.
	item_state.material = item_material(p_item);
	item_state.shader = item_canvas_shader(p_item);
	const S2::Shader *shader = item_state.shader;
	// A program that reads VERTEX gets item coordinates with the item's
	// transform beside them; one that reads COLOR or MODULATE gets the
	// colour with the modulate beside it.
	const bool local = (shader && shader->canvas_item.uses_vertex) || (light_pass.active && !p_item->skeleton.is_valid());
	item_state.formats = local ? BFVF_LARGE : shader && (shader->canvas_item.batch_flags & 1) ? BFVF_MODULATED : BFVF_REGULAR;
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
	canvas_program.bind();
	if (!canvas_program.is_ready()) {
		return false;
	}
	// Batched vertices are in canvas space with the item's colour in them.
	_send_draw_uniforms(Transform2D(), Color(1, 1, 1, 1));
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
	// The batches' colours hold their items' modulate and the uniform one
	// is white. Vertices without a colour of their own all take their
	// batch's (a program that names COLOR gets vertex colours): the colour
	// attribute is off and its constant value is the batch's colour.
	if (_bind_batch_program()) {
		_draw_batches(!bdata.colored_vertices_on);
	}
}

void RasterizerCanvasGLES2::_draw_batches(bool p_constant_color) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	// A new store with the data in one call: the driver never waits for
	// the draws of the previous flush.
	gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_upload_bytes()), batch_upload_data(), GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer);
	const int color_unit = storage->caps.max_texture_units - 1;
	BatchStateSeen seen;
	int64_t pointed_base = -1;
	for (uint32_t i = 0; i < bdata.batches.size(); i++) {
		const Batch &b = bdata.batches[i];
		if (!b.num_verts) {
			// Every vertex of it culled (nothing of it would show): the
			// batch is counted, not drawn.
			storage->info.current_counts.draw_calls_2d++;
			continue;
		}
		if (seen.take_normal_map(b)) {
			_bind_normal_map(b.normal_map);
		}
		if (seen.take_texture(b)) {
			gl.ActiveTexture(GL_TEXTURE0 + color_unit);
			gl.BindTexture(GL_TEXTURE_2D, b.gl_texture);
		}
		const Vector2 pixel_size(b.tex_pixel_size[0], b.tex_pixel_size[1]);
		if (seen.take_pixel_size(b)) {
			canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, pixel_size);
		}
		// Quads start anywhere: the pointers move onto their first vertex
		// so the shared quad indices fit them. Other kinds draw a range.
		const uint32_t base = b.type == BTYPE_RECT ? b.first_vert : 0;
		if (int64_t(base) != pointed_base) {
			_point_batch_attributes(bdata.current_fvf, base);
			pointed_base = base;
		}
		if (p_constant_color && seen.take_color(b)) {
			gl.VertexAttrib4f(3, b.color.r, b.color.g, b.color.b, b.color.a);
		}
		// Tiling a texture that clamps: by its wrap mode where this GL
		// repeats it, else by the program (sizes that are not powers of 2
		// on hardware without repeat for them). One such side is enough:
		// that hardware samples a texture whose width or height is not a
		// power of 2 as black under GL_REPEAT, so a 128 x 100 texture
		// tiled by its wrap mode would show nothing.
		const bool force_repeat = b.tile && !storage->caps.npot_repeat_mipmap && !(_gles2_is_power_of_2(b.tex_pixel_size[0]) && _gles2_is_power_of_2(b.tex_pixel_size[1]));
		if (force_repeat) {
			canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, true);
			_bind_batch_program();
			canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, pixel_size);
			canvas_program.set_uniform(CanvasShaderGLES2::USE_DEFAULT_NORMAL, bound_normal_map.is_valid());
		} else if (b.tile) {
			canvas_gl_tile_wrap(true);
		}
		if (b.type == BTYPE_RECT) {
			gl.DrawElements(GL_TRIANGLES, GLsizei(b.num_verts / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
		} else {
			canvas_gl_draw_vertex_range(b.type, b.first_vert, b.num_verts, b.smooth);
		}
		if (force_repeat) {
			canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_REPEAT, false);
			_bind_batch_program();
			seen.forget_program();
		} else if (b.tile) {
			canvas_gl_tile_wrap(false);
		}
		storage->info.current_counts.draw_calls_2d++;
	}
	_disable_batch_attributes();
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES2::batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_MODULATE, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_ATTRIB_LARGE_VERTEX, false);
	canvas_program.bind();
	if (canvas_program.is_ready()) {
		_send_draw_uniforms(p_xform, p_modulate);
		_bind_normal_map(p_rect->normal_map);
		const BatchTexture tex = batch_texture_lookup(p_rect->texture);
		gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
		gl.BindTexture(GL_TEXTURE_2D, tex.gl_id);
		canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(tex.tex_pixel_size[0], tex.tex_pixel_size[1]));
		gl.VertexAttrib4f(3, p_rect->modulate.r, p_rect->modulate.g, p_rect->modulate.b, p_rect->modulate.a);
		const CanvasLoneRect lone = canvas_lone_rect(p_rect, tex.valid, tex.tex_pixel_size, tex.repeat_ok);
		if (lone.tile) {
			canvas_gl_tile_wrap(true);
		}
		gl.BindBuffer(GL_ARRAY_BUFFER, quad_buffer);
		gl.EnableVertexAttribArray(0);
		gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
		gl.DisableVertexAttribArray(4);
		draw_generic_textured_rect(lone.dst, lone.src);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		if (lone.tile) {
			canvas_gl_tile_wrap(false);
		}
		gl.ActiveTexture(GL_TEXTURE0);
		storage->info.current_counts.draw_calls_2d++;
	}
	canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, false);
	// Back to the program the batched vertices are drawn with.
	_apply_program();
	_disable_batch_attributes();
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

