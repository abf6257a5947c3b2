#include "drivers/gles3/rasterizer_canvas_gles3.h"
#include "drivers/gles_common/canvas_gl_steps.h"

#include "servers/visual/redoru_rezize_raster.h"
#include "drivers/gles_common/gl_objects.h"

#include <cmath>

#ifndef GL_TEXTURE_SRGB_DECODE_EXT
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif

namespace {

typedef ShaderLanguage::ShaderNode::Uniform CanvasUniform;

} // namespace

void RasterizerCanvasGLES3::initialize() {
	batch_initialize();
	RasterizerCanvasBaseGLES3::initialize(bdata.settings.vertex_buffer_bytes, bdata.settings.quad_capacity);
	storage->canvas_shader = &state.canvas_shader;
	blur_program.init();
}

void RasterizerCanvasGLES3::finalize() {
	blur_program.finalize();
	RasterizerCanvasBaseGLES3::finalize();
}

BatchTexture RasterizerCanvasGLES3::batch_texture_lookup(RID p_texture) {
	RasterizerStorageGLES3::Texture *texture = nullptr;
	const GLuint id = storage->texture_bind_id(p_texture, &texture);
	BatchTexture tex = texture ? batch_texture_make(id, texture->active, texture->width, texture->height, texture->flags) : batch_texture_make(id, false, 0, 0, 0);
	tex.exists = texture != nullptr;
	return tex;
}

bool RasterizerCanvasGLES3::batch_state_differs(const Item *p_item) const {
	return item_state.stale || item_state.flags != fill_flags || item_state.clip.differs(p_item) || item_material(p_item) != item_state.material || p_item->distance_field != item_state.distance_field || _item_gpu_skeleton(p_item) != item_state.skeleton;
}

RID RasterizerCanvasGLES3::_item_gpu_skeleton(const Item *p_item) const {
	if (bdata.settings.use_software_skinning || !p_item->skeleton.is_valid() || !batch_skeleton_is_2d(p_item->skeleton)) {
		return RID();
	}
	return p_item->skeleton;
}

void RasterizerCanvasGLES3::_send_skeleton() {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	const RasterizerStorageGLES3::Skeleton *skeleton = storage->skeleton_owner.get_or_null(item_state.skeleton);
	if (!skeleton) {
		return;
	}
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::skeleton_texture_unit(max_texture_units()));
	gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
	gl.ActiveTexture(GL_TEXTURE0);
	const Transform2D frame = group_base_transform * skeleton->base_transform_2d;
	shader.set_uniform(CanvasShaderGLES3::SKELETON_TRANSFORM, frame);
	shader.set_uniform(CanvasShaderGLES3::SKELETON_TRANSFORM_INVERSE, frame.affine_inverse());
}

bool RasterizerCanvasGLES3::batch_join_program_differs(const Item *p_item, RenderItemState &r_ris) const {
	// Kept apart though joining compares only the material: a joined item
	// draws with its first item's program, and one with the distance-field
	// threshold would cut every other item's texture to its alpha's edge (a
	// plainly wrong picture).
	if (p_item->distance_field == r_ris.distance_field_was_used) {
		return false;
	}
	r_ris.distance_field_was_used = p_item->distance_field;
	return true;
}

void RasterizerCanvasGLES3::batch_apply_state(const Item *p_item) {
	item_state.clip.take(p_item);
	item_state.stale = false;
	_apply_scissor();
	_apply_material(p_item);
}

void RasterizerCanvasGLES3::_apply_blend_mode(int p_mode) {
	const GLFunctions &gl = GLLoader::gl;
	typedef RasterizerStorageGLES3 S;
	// Blending is off only where the target keeps the alpha written; an
	// opaque target mixes.
	if (p_mode == S::BLEND_MODE_MIX || (p_mode == S::BLEND_MODE_DISABLED && !state.target_transparent)) {
		set_blend_mix();
		return;
	}
	if (p_mode == S::BLEND_MODE_DISABLED) {
		gl.Disable(GL_BLEND);
		return;
	}
	// Colour factors by mode; the alpha of an opaque target stays (ZERO, ONE).
	canvas_gl_item_blend(p_mode, state.target_transparent);
}

void RasterizerCanvasGLES3::_apply_material(const Item *p_item) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	item_state.material = item_material(p_item);
	item_state.shader = storage->get_canvas_shader_of_material(item_state.material);
	// Distance-field textures (such fonts' pages) give coverage by a
	// threshold of their alpha.
	item_state.distance_field = p_item->distance_field;
	shader.set_conditional(CanvasShaderGLES3::USE_DISTANCE_FIELD, item_state.distance_field);
	// The vertex format the program reads, as the batch flags say, in the
	// unlit pass and the light passes alike: a program that reads VERTEX
	// (or skips the vertex transform) gets item coordinates with the
	// item's transform beside them; one that reads COLOR gets the colour
	// with the modulate beside it where that modulate is not white.
	item_state.flags = fill_flags;
	item_state.formats = batch_flags_fvf(fill_flags);
	// But a light pass over several joined items whose program sets
	// NORMAL takes the items' transforms with the vertices: the program
	// gives that normal in its item's axes, and with the modelview of a
	// joined item (the identity) a turned item would be lit as if
	// unturned, unlike the same item alone. Not for an item with a
	// skeleton, whose points are posed in canvas coordinates.
	if (light_pass.active && fill_joins_items && item_state.shader && item_state.shader->canvas_item.uses_normal && !p_item->skeleton.is_valid()) {
		item_state.formats = BFVF_LARGE;
	}
	item_state.local = item_state.formats == BFVF_LARGE;
	item_state.sends_transforms = item_state.shader && (item_state.shader->canvas_item.uses_vertex || item_state.shader->canvas_item.skips_transform);
	shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_MODULATE, item_state.formats >= BFVF_MODULATED);
	shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LARGE_VERTEX, item_state.formats == BFVF_LARGE);
	// Bones and the wide format's transform share their attributes: a
	// variant with both declares locations 6 and 7 twice and fails to
	// build, so the item would draw nothing. A program that reads VERTEX
	// therefore keeps the points posed on the CPU.
	item_state.skeleton = _item_gpu_skeleton(p_item);
	item_state.posed = item_state.skeleton.is_valid() && item_state.formats != BFVF_LARGE;
	shader.set_conditional(CanvasShaderGLES3::USE_SKELETON, item_state.posed);
	use_skeleton = item_state.posed;
	reset_batch_constants();
	shader.select_custom_code(item_state.shader ? item_state.shader->code_id : 0);
	if (item_state.shader && item_state.shader->canvas_item.uses_time) {
		request_time_redraw();
	}
	shader.bind();
	if (!shader.is_bound()) {
		return;
	}
	_upload_projection();
	if (!item_state.shader) {
		if (light_pass.active) {
			_apply_light_pass_state();
		} else {
			set_blend_mix();
		}
		return;
	}
	// The material's values are one std140 block in a buffer of its own.
	const GLuint block = storage->material_uniform_buffer(item_state.material);
	if (block) {
		gl.BindBufferBase(GL_UNIFORM_BUFFER, ShaderGLES3::MATERIAL_UNIFORM_BLOCK_BINDING, block);
	}
	_bind_material_textures();
	gl.ActiveTexture(GL_TEXTURE0);
	if (light_pass.active) {
		_apply_light_pass_state();
	} else {
		_apply_blend_mode(item_state.shader->canvas_item.blend_mode);
	}
}

void RasterizerCanvasGLES3::_bind_material_textures() {
	typedef RasterizerStorageGLES3 S;
	const GLFunctions &gl = GLLoader::gl;
	// Up to date here: the uniform buffer was just asked for.
	const S::Material *material = storage->material_owner.get_or_null(item_state.material);
	if (!material) {
		return;
	}
	const Vector<CanvasUniform::Hint> &hints = item_state.shader->texture_hints;
	for (int i = 0; i < material->textures.size(); i++) {
		gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::MATERIAL_TEXTURE_BASE + i);
		S::Texture *texture = nullptr;
		// Marks a target's texture used (and serves its owed clear) on the way.
		storage->texture_bind_id(material->textures[i], &texture);
		// A texture without storage yet reads as missing, its GL name left
		// unbound: bound here it would be made a 2D texture for good, and
		// the cube map or layered texture it is allocated as later would
		// fail to bind (GL_INVALID_OPERATION), its storage and data going
		// to whatever texture unit 0 had bound on that target.
		if (!texture || !texture->active || texture->target != GL_TEXTURE_2D) {
			// A layered texture sits beside the default: a 2D sampler handed
			// one reads the default, not what the unit held before.
			gl.BindTexture(GL_TEXTURE_2D, storage->resources.hint_texture(i < hints.size() ? hints[i] : CanvasUniform::HINT_NONE));
		}
		if (!texture || !texture->active) {
			continue;
		}
		gl.BindTexture(texture->target, texture->tex_id);
		// 2D shaders take colours as they are stored: a texture the 3D
		// side left decoding reads its bytes again.
		if (storage->config.srgb_decode_supported && texture->srgb_decode_on) {
			gl.TexParameteri(texture->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
			texture->srgb_decode_on = false;
		}
	}
}

void RasterizerCanvasGLES3::batch_set_extra_matrix(const Transform2D &p_xform) {
	const Transform2D &t = p_xform;
	const float m[16] = { t.elements[0].x, t.elements[0].y, 0, 0, t.elements[1].x, t.elements[1].y, 0, 0, 0, 0, 1, 0, t.elements[2].x, t.elements[2].y, 0, 1 };
	memcpy(state.extra_matrix, m, sizeof(m));
	// Sent with the uniforms of every flush and streamed draw after this.
}

void RasterizerCanvasGLES3::render_batches() {
	const GLFunctions &gl = GLLoader::gl;
	if (bdata.vertices.size()) {
		// A new store with the data in one call: the driver never waits for
		// the draws of the previous flush.
		gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_upload_bytes()), batch_upload_data(), GL_DYNAMIC_DRAW);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	CanvasShaderGLES3 &shader = state.canvas_shader;
	bool light_angles = false; // the program's light-angle version is bound
	// The batches' colours hold their items' modulate and the uniform one
	// is white (sent with the uniforms the batches read); an item alone
	// has its transform and modulate in the uniforms.
	Transform2D modelview;
	Color modulate;
	const bool hardware = batch_hardware_transform(modelview, modulate);
	auto batch_program = [&](bool p_light_angles) {
		if (p_light_angles != light_angles || !shader.is_bound()) {
			shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LIGHT_ANGLE, p_light_angles);
			light_angles = p_light_angles;
		}
		shader.bind();
		if (shader.is_bound()) {
			_upload_projection();
			if (hardware) {
				const Transform2D &t = modelview;
				const float m[16] = { t.elements[0].x, t.elements[0].y, 0, 0, t.elements[1].x, t.elements[1].y, 0, 0, 0, 0, 1, 0, t.elements[2].x, t.elements[2].y, 0, 1 };
				gl.UniformMatrix4fv(shader.get_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX), 1, GL_FALSE, m);
				gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::FINAL_MODULATE), modulate.r, modulate.g, modulate.b, modulate.a);
				// A program that takes the modulate per vertex reads its
				// own list; the constant stays for the others.
			}
		}
		return shader.is_bound();
	};
	for (uint32_t i = 0; i < bdata.batches.size(); i++) {
		const Batch &batch = bdata.batches[i];
		switch (batch.type) {
			case BTYPE_RECT: {
				if (batch.num_commands <= 0) {
					ERR_PRINT("Condition \"p_batch.num_commands <= 0\" is true.");
					break;
				}
				if (bdata.current_fvf == BFVF_NONE || !batch_program(bdata.light_angles_on)) {
					break;
				}
				gl.BindVertexArray(batch_vertex_arrays[bdata.current_fvf - 1]);
				const BatchTex &tex = bdata.batch_textures[batch.batch_texture_id];
				_bind_batch_texture(tex);
				if (!bdata.colored_vertices_on) {
					gl.DisableVertexAttribArray(3);
					gl.VertexAttrib4f(3, batch.color.r, batch.color.g, batch.color.b, batch.color.a);
				}
				const bool tile = _batch_tiles_by_wrap(tex);
				if (tile) {
					canvas_gl_tile_wrap(true);
				}
				gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), tex.tex_pixel_size.x, tex.tex_pixel_size.y);
				// Quad batches start on a multiple of 4: the byte offset of
				// their first index is first_vert * 3 (6 two-byte indices per
				// 4 vertices).
				gl.DrawElements(GL_TRIANGLES, GLsizei(batch.num_commands * 6), GL_UNSIGNED_SHORT, (void *)uintptr_t(batch.first_vert * 3));
				storage->info.current_counts.draw_calls_2d++;
				if (tile) {
					canvas_gl_tile_wrap(false);
				}
				gl.BindVertexArray(0);
			} break;
			case BTYPE_POLY: {
				if (batch.num_commands <= 0) {
					ERR_PRINT("Condition \"p_batch.num_commands <= 0\" is true.");
					break;
				}
				if (!batch_program(false)) {
					break;
				}
				// Read at the flush's own format: a wider flush (a program
				// that reads COLOR or VERTEX) read at the colored format's
				// stride would draw scrambled triangles.
				gl.BindVertexArray(batch_vertex_arrays[MAX(bdata.current_fvf, int(BFVF_COLORED)) - 1]);
				const BatchTex &tex = bdata.batch_textures[batch.batch_texture_id];
				_bind_batch_texture(tex);
				gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), tex.tex_pixel_size.x, tex.tex_pixel_size.y);
				gl.DrawArrays(GL_TRIANGLES, GLint(batch.first_vert), GLsizei(batch.num_commands));
				storage->info.current_counts.draw_calls_2d++;
				gl.BindVertexArray(0);
			} break;
			case BTYPE_LINE:
			case BTYPE_LINE_AA:
				if (batch_program(false)) {
					_batch_render_lines(batch, batch.type == BTYPE_LINE_AA);
				}
				break;
			default:
				if (light_angles) {
					// The commands draw with the program's plain version.
					shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LIGHT_ANGLE, false);
					light_angles = false;
				}
				batch_draw_default(batch);
				break;
		}
	}
	if (light_angles) {
		shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LIGHT_ANGLE, false);
		_rebind_plain_program();
	}
	reset_batch_constants();
	gl.ActiveTexture(GL_TEXTURE0);
}

// The program's version without light angles, bound again with the
// projection it reads.
void RasterizerCanvasGLES3::_rebind_plain_program() {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.bind();
	if (shader.is_bound()) {
		_upload_projection();
	}
}

void RasterizerCanvasGLES3::_bind_batch_texture(const BatchTex &p_tex) {
	const GLFunctions &gl = GLLoader::gl;
	_bind_normal_map(p_tex.normal_map);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(p_tex.texture));
}

bool RasterizerCanvasGLES3::_batch_tiles_by_wrap(const BatchTex &p_tex) const {
	// A texture that repeats or mirrors keeps its own wrap: set to repeat
	// and back to clamp, a mirrored texture would lose its mirroring for
	// every later draw.
	return p_tex.tile_mode == BatchTex::TILE_NORMAL && !(p_tex.flags & (RedoruRezize::TEXTURE_FLAG_REPEAT | RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT));
}

void RasterizerCanvasGLES3::_batch_render_lines(const Batch &p_batch, bool p_anti_alias) {
	const GLFunctions &gl = GLLoader::gl;
	_bind_normal_map(RID());
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(RID()));
	// Read at the flush's own format (see polygons).
	gl.BindVertexArray(batch_vertex_arrays[bdata.current_fvf - 1]);
	gl.DisableVertexAttribArray(3);
	gl.VertexAttrib4f(3, p_batch.color.r, p_batch.color.g, p_batch.color.b, p_batch.color.a);
	if (p_anti_alias) {
		gl.Enable(GL_LINE_SMOOTH);
	}
	gl.DrawArrays(GL_LINES, GLint(p_batch.first_vert), GLsizei(p_batch.num_commands * 2));
	storage->info.current_counts.draw_calls_2d++;
	gl.BindVertexArray(0);
	if (p_anti_alias) {
		gl.Disable(GL_LINE_SMOOTH);
	}
}

void RasterizerCanvasGLES3::batch_draw_command(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	switch (p_command->type) {
		case Item::Command::TYPE_RECT:
			batch_draw_single_rect(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
			break;
		case Item::Command::TYPE_NINEPATCH:
			batch_draw_ninepatch(p_item, p_xform, p_modulate, static_cast<const Item::CommandNinePatch *>(p_command));
			break;
		case Item::Command::TYPE_MESH:
		case Item::Command::TYPE_MULTIMESH:
		case Item::Command::TYPE_PARTICLES:
			batch_draw_geometry(p_item, p_xform, p_modulate, p_command);
			break;
		case Item::Command::TYPE_TRANSFORM:
			// What the item draws after it, through the program's extra
			// matrix; the uniform goes now, for the program bound.
			batch_set_extra_matrix(static_cast<const Item::CommandTransform *>(p_command)->xform);
			if (state.canvas_shader.is_bound()) {
				GLLoader::gl.UniformMatrix4fv(state.canvas_shader.get_uniform(CanvasShaderGLES3::EXTRA_MATRIX), 1, GL_FALSE, state.extra_matrix);
			}
			break;
		case Item::Command::TYPE_CLIP_IGNORE:
			batch_set_clip_ignore(p_item, static_cast<const Item::CommandClipIgnore *>(p_command)->ignore);
			break;
		default:
			_draw_command_streamed(p_item, p_xform, p_modulate, p_command);
			break;
	}
}

void RasterizerCanvasGLES3::canvas_begin() {
	const bool clear_pending = storage->frame.clear_pending;
	storage->frame.clear_pending = false;
	RasterizerCanvasBaseGLES3::canvas_begin();
	storage->frame.clear_pending = clear_pending;
	item_state = ItemState();
	batch_set_extra_matrix(Transform2D());
	light_pass = LightPass();
	screen_texture_copied = false;
	_bind_screen_texture();
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_MODULATE, false);
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LARGE_VERTEX, false);
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_DISTANCE_FIELD, false);
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_SKELETON, false);
	use_skeleton = false;
	reset_batch_constants();
	state.canvas_shader.select_custom_code(0);
	_batch_reset_flush();
}

void RasterizerCanvasGLES3::canvas_end() {
	groups_flush_pass();
	RasterizerCanvasBaseGLES3::canvas_end();
}

void RasterizerCanvasGLES3::canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	group_base_transform = p_base_transform;
	light_group_begin(p_modulate, p_light, p_base_transform, state.target_size);
}

void RasterizerCanvasGLES3::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	if (storage->frame.clear_pending) {
		storage->render_target_serve_frame_clear();
	}
	if (!bdata.settings.use_batching) {
		// The level draws now: its items read the canvas block as this
		// canvas set it, whatever drew in between.
		_upload_canvas_item_data();
	}
	RasterizerCanvasGroups::canvas_render_items(p_item_list, p_z, p_modulate, p_light, p_base_transform);
}

void RasterizerCanvasGLES3::canvas_render_items_end() {
	if (bdata.settings.use_batching) {
		// The group draws now (see canvas_render_items).
		_upload_canvas_item_data();
	}
	RasterizerCanvasGroups::canvas_render_items_end();
}


void RasterizerCanvasGLES3::batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
	shader.bind();
	if (shader.is_bound()) {
		// Another program version: every uniform it reads is sent again.
		_upload_projection();
		_set_geometry_uniforms(p_item, p_xform, p_modulate);
		_bind_normal_map(p_rect->normal_map);
		const BatchTexture tex = batch_texture_lookup(p_rect->texture);
		gl.BindTexture(GL_TEXTURE_2D, tex.gl_id);
		gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), tex.tex_pixel_size[0], tex.tex_pixel_size[1]);
		// The rect's own colour; the item's modulate is the program's.
		gl.VertexAttrib4f(3, p_rect->modulate.r, p_rect->modulate.g, p_rect->modulate.b, p_rect->modulate.a);
		const CanvasLoneRect lone = canvas_lone_rect(p_rect, tex.valid, tex.tex_pixel_size, tex.repeat_ok);
		const Rect2 &dst = lone.dst, &src = lone.src;
		const bool tile = lone.tile;
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::DST_RECT), dst.position.x, dst.position.y, dst.size.x, dst.size.y);
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::SRC_RECT), src.position.x, src.position.y, src.size.x, src.size.y);
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::CLIP_RECT_UV), tex.valid && (p_rect->flags & Item::FLAG_CLIP_UV) ? 1 : 0);
		if (tile) {
			canvas_gl_tile_wrap(true);
		}
		gl.BindVertexArray(quad_array);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		if (tile) {
			canvas_gl_tile_wrap(false);
		}
		storage->info.current_counts.draw_calls_2d++;
	}
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, false);
	// Back to the program and constants the batched vertices are drawn with.
	shader.bind();
	if (shader.is_bound()) {
		_upload_projection();
	}
	reset_batch_constants();
}

void RasterizerCanvasGLES3::_draw_rect_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	const BatchTexture tex = batch_texture_lookup(p_rect->texture);
	RasterizerStorageGLES3::Texture *normal = nullptr;
	storage->texture_bind_id(p_rect->normal_map, &normal);
	// A normal-mapped rect hands its flips to the lighting as a light
	// angle: the program's light-angle version reads it.
	const bool angled = tex.valid && normal && normal->active;
	shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LIGHT_ANGLE, angled);
	shader.bind();
	if (shader.is_bound()) {
		_upload_projection();
		_set_geometry_uniforms(p_item, p_xform, p_modulate);
		_bind_geometry_texture(p_rect->texture, p_rect->normal_map);
		const Rect2 &r = p_rect->rect;
		Vector2 points[4] = { r.position, r.position + Vector2(r.size.x, 0), r.position + r.size, r.position + Vector2(0, r.size.y) };
		bool tile = false;
		Vector2 uvs[4];
		if (tex.valid) {
			canvas_rect_corners(r, points);
			// Turned as the batched corners are, so that the workaround
			// changes no picture.
			canvas_rect_source_uvs(p_rect, tex.tex_pixel_size, uvs);
			tile = (p_rect->flags & Item::FLAG_TILE) && !tex.repeat_ok;
			gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::CLIP_RECT_UV), (p_rect->flags & Item::FLAG_CLIP_UV) ? 1 : 0);
			if (angled) {
				// The same angle on all four corners: the rect's axes are
				// the item's, turned by the program's modelview.
				gl.DisableVertexAttribArray(2);
				gl.VertexAttrib4f(2, batch_rect_light_angle(Transform2D(), p_rect->flags & Item::FLAG_FLIP_H, p_rect->flags & Item::FLAG_FLIP_V, p_rect->flags & Item::FLAG_TRANSPOSE), 0, 0, 1);
			}
		} else {
			gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::CLIP_RECT_UV), 0);
		}
		if (tile) {
			canvas_gl_tile_wrap(true);
		}
		_draw_streamed(GL_TRIANGLE_FAN, 4, points, tex.valid ? uvs : nullptr, &p_rect->modulate, true);
		if (tile) {
			canvas_gl_tile_wrap(false);
		}
	}
	if (angled) {
		shader.set_conditional(CanvasShaderGLES3::USE_ATTRIB_LIGHT_ANGLE, false);
	}
	// Back to the program and constants the batched vertices are drawn with.
	_rebind_plain_program();
	reset_batch_constants();
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::batch_draw_ninepatch(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandNinePatch *p_np) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	// One quad over the whole rect: the program maps each pixel to its
	// cell of the texture, stretching or tiling the middle ones.
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
	shader.set_conditional(CanvasShaderGLES3::USE_NINEPATCH, true);
	shader.bind();
	if (shader.is_bound()) {
		_upload_projection();
		_set_geometry_uniforms(p_item, p_xform, p_modulate);
		_bind_normal_map(p_np->normal_map);
		const BatchTexture tex = batch_texture_lookup(p_np->texture);
		gl.BindTexture(GL_TEXTURE_2D, tex.gl_id);
		gl.VertexAttrib4f(3, p_np->color.r, p_np->color.g, p_np->color.b, p_np->color.a);
		Vector2 pixel(1, 1);
		Rect2 src(0, 0, 1, 1);
		if (tex.valid) {
			if (p_np->source != Rect2()) {
				pixel = Vector2(1.0f / p_np->source.size.x, 1.0f / p_np->source.size.y);
				src = Rect2(p_np->source.position.x * tex.tex_pixel_size[0], p_np->source.position.y * tex.tex_pixel_size[1], p_np->source.size.x * tex.tex_pixel_size[0], p_np->source.size.y * tex.tex_pixel_size[1]);
			} else {
				pixel = Vector2(tex.tex_pixel_size[0], tex.tex_pixel_size[1]);
			}
		}
		gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), pixel.x, pixel.y);
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::SRC_RECT), src.position.x, src.position.y, src.size.x, src.size.y);
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::CLIP_RECT_UV), 0);
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::NP_REPEAT_H), int(p_np->axis_x));
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::NP_REPEAT_V), int(p_np->axis_y));
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::NP_DRAW_CENTER), p_np->draw_center ? 1 : 0);
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::NP_MARGINS), p_np->margin[MARGIN_LEFT], p_np->margin[MARGIN_TOP], p_np->margin[MARGIN_RIGHT], p_np->margin[MARGIN_BOTTOM]);
		const Rect2 &dst = p_np->rect;
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::DST_RECT), dst.position.x, dst.position.y, dst.size.x, dst.size.y);
		gl.BindVertexArray(quad_array);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		storage->info.current_counts.draw_calls_2d++;
	}
	shader.set_conditional(CanvasShaderGLES3::USE_NINEPATCH, false);
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, false);
	shader.bind();
	if (shader.is_bound()) {
		_upload_projection();
	}
	reset_batch_constants();
}

// ---- storage geometry: meshes and multimeshes ----

namespace {
// One draw of a surface whose vertex array is bound; p_instances 0 draws
// without instancing. A surface of a primitive past the known kinds has no
// GL mode: it draws nothing (its draw is still counted).
void _draw_surface(const RasterizerStorageGLES3::Surface *p_surface, int p_instances) {
	const GLFunctions &gl = GLLoader::gl;
	if (!gl_primitive_known(p_surface->primitive)) {
		return;
	}
	const GLenum primitive = gl_primitive_modes[p_surface->primitive];
	if (p_surface->index_array_len > 0) {
		const GLenum type = p_surface->array_len < 65536 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
		if (p_instances) {
			gl.DrawElementsInstanced(primitive, p_surface->index_array_len, type, nullptr, p_instances);
		} else {
			gl.DrawElements(primitive, p_surface->index_array_len, type, nullptr);
		}
	} else if (p_instances) {
		gl.DrawArraysInstanced(primitive, 0, p_surface->array_len, p_instances);
	} else {
		gl.DrawArrays(primitive, 0, p_surface->array_len);
	}
}

// Feeds an instance attribute from the buffer (p_floats 1: four bytes,
// 4: four floats) or, without data, holds the constant.
void _instance_attribute(GLuint p_location, int p_floats, uint32_t p_offset, GLsizei p_stride, const float p_constant[4]) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_floats == 0) {
		gl.DisableVertexAttribArray(p_location);
		gl.VertexAttrib4f(p_location, p_constant[0], p_constant[1], p_constant[2], p_constant[3]);
		return;
	}
	gl.EnableVertexAttribArray(p_location);
	if (p_floats == 1) {
		gl.VertexAttribPointer(p_location, 4, GL_UNSIGNED_BYTE, GL_TRUE, p_stride, (const void *)uintptr_t(p_offset));
	} else {
		gl.VertexAttribPointer(p_location, 4, GL_FLOAT, GL_FALSE, p_stride, (const void *)uintptr_t(p_offset));
	}
	gl.VertexAttribDivisor(p_location, 1);
}
} // namespace

void RasterizerCanvasGLES3::_bind_normal_map(RID p_normal_map) {
	const GLFunctions &gl = GLLoader::gl;
	RasterizerStorageGLES3::Texture *normal = nullptr;
	const GLuint normal_id = storage->texture_bind_id(p_normal_map, &normal);
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::NORMAL_TEXTURE_UNIT);
	gl.BindTexture(GL_TEXTURE_2D, normal_id);
	gl.Uniform1i(state.canvas_shader.get_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL), normal && normal->active ? 1 : 0);
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::_bind_geometry_texture(RID p_texture, RID p_normal_map) {
	const GLFunctions &gl = GLLoader::gl;
	const BatchTexture tex = batch_texture_lookup(p_texture);
	_bind_normal_map(p_normal_map);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, tex.gl_id);
	gl.Uniform2f(state.canvas_shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), tex.tex_pixel_size[0], tex.tex_pixel_size[1]);
}

void RasterizerCanvasGLES3::_set_geometry_uniforms(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	const Transform2D t = item_state.local ? p_item->final_transform * p_xform : p_xform;
	const float m[16] = { t.elements[0].x, t.elements[0].y, 0, 0, t.elements[1].x, t.elements[1].y, 0, 0, 0, 0, 1, 0, t.elements[2].x, t.elements[2].y, 0, 1 };
	gl.UniformMatrix4fv(shader.get_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX), 1, GL_FALSE, m);
	gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::FINAL_MODULATE), p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a);
	// A program that takes the modulate per vertex reads this constant instead.
	gl.VertexAttrib4f(5, p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a);
}

void RasterizerCanvasGLES3::_draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh) {
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES3::Mesh *mesh = storage->mesh_owner.get_or_null(p_mesh->mesh);
	if (!mesh || !state.canvas_shader.get_program()) {
		return;
	}
	_bind_geometry_texture(p_mesh->texture, p_mesh->normal_map);
	_set_geometry_uniforms(p_item, p_xform, p_modulate);
	// The mesh's own transform inside the item's transform commands, as a
	// multimesh's instances are: the program applies the extra matrix
	// first, so in the modelview the mesh's transform would come outside
	// them (a mesh after a turn would move along the unturned axes).
	const float *e = state.extra_matrix;
	const Transform2D t = Transform2D(e[0], e[1], e[4], e[5], e[12], e[13]) * p_mesh->transform;
	const float m[16] = { t.elements[0].x, t.elements[0].y, 0, 0, t.elements[1].x, t.elements[1].y, 0, 0, 0, 0, 1, 0, t.elements[2].x, t.elements[2].y, 0, 1 };
	const GLint extra = state.canvas_shader.get_uniform(CanvasShaderGLES3::EXTRA_MATRIX);
	gl.UniformMatrix4fv(extra, 1, GL_FALSE, m);
	for (uint32_t i = 0; i < mesh->surfaces.size(); i++) {
		const RasterizerStorageGLES3::Surface *surface = mesh->surfaces[i];
		gl.BindVertexArray(surface->vertex_array);
		// Surfaces without colours take the command's modulate as their colour.
		gl.VertexAttrib4f(3, p_mesh->modulate.r, p_mesh->modulate.g, p_mesh->modulate.b, p_mesh->modulate.a);
		_draw_surface(surface, 0);
		storage->info.current_counts.draw_calls_2d++;
	}
	gl.BindVertexArray(0);
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
	gl.UniformMatrix4fv(extra, 1, GL_FALSE, state.extra_matrix);
}

void RasterizerCanvasGLES3::_draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh) {
	const GLFunctions &gl = GLLoader::gl;
	typedef RasterizerStorageGLES3 S;
	const S::MultiMesh *multimesh = storage->multimesh_owner.get_or_null(p_multimesh->multimesh);
	const S::Mesh *mesh = multimesh ? storage->mesh_owner.get_or_null(multimesh->mesh) : nullptr;
	if (!mesh) {
		return;
	}
	// The instance values must be on the GPU before the draw reads them.
	storage->update_dirty_multimeshes();
	int amount = MIN(multimesh->size, multimesh->visible_instances);
	if (amount == -1) {
		amount = multimesh->size;
	}
	if (amount <= 0 || !multimesh->buffer) {
		// No instance to draw: each surface's draw of none still counts.
		// The GL draw is left out, as an empty multimesh has no buffer to
		// point the instance attributes into.
		storage->info.current_counts.draw_calls_2d += mesh->surfaces.size();
		return;
	}
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCING, true);
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, multimesh->custom_data_format != RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	_apply_material(p_item);
	if (shader.get_program()) {
		_bind_geometry_texture(p_multimesh->texture, p_multimesh->normal_map);
		_set_geometry_uniforms(p_item, p_xform, p_modulate);
		const GLsizei stride = GLsizei(multimesh->stride() * 4);
		const uint32_t color_offset = uint32_t(multimesh->instance_layout.transform_floats * 4);
		const uint32_t custom_offset = color_offset + uint32_t(multimesh->instance_layout.color_floats * 4);
		static const float ROW2[4] = { 0, 0, 1, 0 };
		static const float WHITE[4] = { 1, 1, 1, 1 };
		for (uint32_t i = 0; i < mesh->surfaces.size(); i++) {
			const S::Surface *surface = mesh->surfaces[i];
			gl.BindVertexArray(surface->instancing_vertex_array);
			gl.VertexAttrib4f(3, 1, 1, 1, 1);
			gl.BindBuffer(GL_ARRAY_BUFFER, multimesh->buffer);
			_instance_attribute(8, 4, 0, stride, WHITE);
			_instance_attribute(9, 4, 16, stride, WHITE);
			_instance_attribute(10, multimesh->instance_layout.transform_floats == 12 ? 4 : 0, 32, stride, ROW2);
			_instance_attribute(11, multimesh->instance_layout.color_floats, color_offset, stride, WHITE);
			_instance_attribute(12, multimesh->instance_layout.custom_data_floats, custom_offset, stride, WHITE);
			_draw_surface(surface, amount);
			storage->info.current_counts.draw_calls_2d++;
		}
		gl.BindVertexArray(0);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCING, false);
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, false);
	_apply_material(p_item);
}

void RasterizerCanvasGLES3::_draw_particles(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandParticles *p_particles) {
	const GLFunctions &gl = GLLoader::gl;
	typedef RasterizerStorageGLES3 S;
	const S::Particles *particles = storage->particles_owner.get_or_null(p_particles->particles);
	if (!particles || (particles->inactive && !particles->emitting)) {
		return;
	}
	// Drawn particles keep moving: the next frame steps and draws them again.
	RedoruRezizeRaster::redraw_request();
	storage->particles_request_process(p_particles->particles);
	if (particles->amount <= 0) {
		// No particle to draw: in index order the draw of none still
		// counts (lifetime order splits none into no draw).
		if (particles->draw_order != RedoruRezize::PARTICLES_DRAW_ORDER_LIFETIME) {
			storage->info.current_counts.draw_calls_2d++;
		}
		return;
	}
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCING, true);
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, true);
	shader.set_conditional(CanvasShaderGLES3::USE_PARTICLES, true);
	_apply_material(p_item);
	if (shader.get_program()) {
		_bind_geometry_texture(p_particles->texture, p_particles->normal_map);
		const BatchTexture tex = batch_texture_lookup(p_particles->texture);
		if (!tex.valid) {
			// Without a texture each particle is one pixel wide.
			gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE), 1, 1);
		}
		Transform2D xform = p_xform;
		if (!particles->use_local_coordinates) {
			// Particles in the world were placed by the emitter's transform;
			// the item's own transform applies to them only once.
			const Basis &b = particles->emission_transform.basis;
			const Vector3 &o = particles->emission_transform.origin;
			xform = p_xform * Transform2D(b.elements[0][0], b.elements[1][0], b.elements[0][1], b.elements[1][1], o.x, o.y).affine_inverse();
		}
		_set_geometry_uniforms(p_item, xform, p_modulate);
		gl.BindVertexArray(particle_quad_array);
		gl.VertexAttrib4f(3, 1, 1, 1, 1);
		gl.BindBuffer(GL_ARRAY_BUFFER, particles->buffers[0]);
		const int amount = particles->amount;
		int split = 0;
		if (particles->draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_LIFETIME) {
			// The oldest particles first: those after the emission point, then those before it.
			// A phase gone bad (a NaN speed or lifetime) must not turn
			// into a count: it draws from the start like phase 0.
			const float phase = particles->phase;
			split = phase > 0 ? MIN(int(std::ceil(amount * MIN(phase, 1.0f))), amount) : 0;
		}
		const struct {
			int first, count;
		} runs[2] = { { split, amount - split }, { 0, split } };
		static const float NONE[4] = { 0, 0, 0, 0 };
		for (const auto &run : runs) {
			if (run.count <= 0) {
				continue;
			}
			const uint32_t base = uint32_t(run.first) * 96;
			_instance_attribute(8, 4, base + 48, 96, NONE);
			_instance_attribute(9, 4, base + 64, 96, NONE);
			_instance_attribute(10, 4, base + 80, 96, NONE);
			_instance_attribute(11, 4, base + 0, 96, NONE);
			_instance_attribute(12, 4, base + 32, 96, NONE);
			gl.DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, run.count);
			storage->info.current_counts.draw_calls_2d++;
		}
		gl.BindVertexArray(0);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCING, false);
	shader.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, false);
	shader.set_conditional(CanvasShaderGLES3::USE_PARTICLES, false);
	_apply_material(p_item);
}

namespace {
// Whether the streamed path takes p_command: its kinds, and polygons that
// the item's skeleton does not pose and whose indices name their points.
// (Rects go through the unit quad there.)
bool _streamable(const RasterizerCanvas::Item *p_item, const RasterizerCanvas::Item::Command *p_command) {
	typedef RasterizerCanvas::Item Item;
	switch (p_command->type) {
		case Item::Command::TYPE_RECT:
		case Item::Command::TYPE_NINEPATCH:
		case Item::Command::TYPE_LINE:
		case Item::Command::TYPE_POLYLINE:
		case Item::Command::TYPE_PRIMITIVE:
		case Item::Command::TYPE_CIRCLE:
			return true;
		case Item::Command::TYPE_POLYGON:
			// Posed by the batcher, or by the program in a default batch.
			return !p_item->skeleton.is_valid();
		default:
			return false;
	}
}

// The single-colour rule of streamed draws: one colour given for several
// points colours them all.
bool _single_color(const Vector<Color> &p_colors, int p_points) {
	return p_colors.size() == 1 || (p_colors.size() > 0 && p_colors.size() < p_points);
}

// An antialiased draw: line smoothing on for p_draw only.
template <class F>
bool _smoothed(bool p_smooth, F p_draw) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_smooth) {
		gl.Enable(GL_LINE_SMOOTH);
	}
	const bool drawn = p_draw();
	if (p_smooth) {
		gl.Disable(GL_LINE_SMOOTH);
	}
	return drawn;
}
} // namespace

bool RasterizerCanvasGLES3::batch_draw_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	if (bdata.settings.use_batching || !_streamable(p_item, p_command)) {
		return false;
	}
	if (p_command->type == Item::Command::TYPE_RECT) {
		// Each rect through the unit quad, but for drivers whose quad
		// uniforms flicker: those rects are four streamed points.
		batch_flush();
		if (bdata.settings.nvidia_rect_flicker_workaround) {
			_draw_rect_streamed(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
			return true;
		}
		batch_draw_single_rect(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
		return true;
	}
	if (p_command->type == Item::Command::TYPE_NINEPATCH) {
		batch_flush();
		batch_draw_ninepatch(p_item, p_xform, p_modulate, static_cast<const Item::CommandNinePatch *>(p_command));
		return true;
	}
	// What the item drew before lands first.
	batch_flush();
	return _draw_command_streamed(p_item, p_xform, p_modulate, p_command);
}

bool RasterizerCanvasGLES3::_draw_command_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.bind();
	if (!shader.get_program()) {
		return true; // the item's program failed: it draws nothing
	}
	RID texture, normal_map;
	if (p_command->type == Item::Command::TYPE_PRIMITIVE) {
		texture = static_cast<const Item::CommandPrimitive *>(p_command)->texture;
		normal_map = static_cast<const Item::CommandPrimitive *>(p_command)->normal_map;
	} else if (p_command->type == Item::Command::TYPE_POLYGON) {
		texture = static_cast<const Item::CommandPolygon *>(p_command)->texture;
		normal_map = static_cast<const Item::CommandPolygon *>(p_command)->normal_map;
	}
	_bind_geometry_texture(texture, normal_map);
	_set_geometry_uniforms(p_item, p_xform, p_modulate);
	if (item_state.posed) {
		_send_skeleton();
	}
	const bool drawn = _stream_command(p_command);
	// Back to the uniforms and constants the batched vertices are drawn with.
	_upload_projection();
	reset_batch_constants();
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	return drawn;
}

bool RasterizerCanvasGLES3::_stream_command(const Item::Command *p_command) {
	QV_REPORTS_AS("render_batches"); // a step of drawing a batch
	switch (p_command->type) {
		case Item::Command::TYPE_LINE: {
			const Item::CommandLine *line = static_cast<const Item::CommandLine *>(p_command);
			if (line->width <= 1) {
				const Vector2 points[2] = { line->from, line->to };
				return _smoothed(line->antialiased, [&]() { return _draw_streamed(GL_LINES, 2, points, nullptr, &line->color, true); });
			}
			const Vector2 t = (line->from - line->to).normalized().tangent() * (line->width * 0.5f);
			const Vector2 points[4] = { line->from - t, line->from + t, line->to + t, line->to - t };
			if (!_draw_streamed(GL_TRIANGLE_FAN, 4, points, nullptr, &line->color, true)) {
				return false;
			}
			// Its four edges, smoothed, soften the quad's sides: each a
			// draw of its own.
			_smoothed(line->antialiased, [&]() {
				for (int e = 0; line->antialiased && e < 4; e++) {
					const Vector2 edge[2] = { points[e], points[(e + 1) % 4] };
					_draw_streamed(GL_LINES, 2, edge, nullptr, &line->color, true);
				}
				return true;
			});
			return true;
		}
		case Item::Command::TYPE_POLYLINE: {
			const Item::CommandPolyLine *pline = static_cast<const Item::CommandPolyLine *>(p_command);
			const int lines = pline->lines.size();
			const bool line_single = _single_color(pline->line_colors, lines);
			const Color *line_colors = pline->line_colors.size() ? pline->line_colors.ptr() : nullptr;
			if (pline->triangles.size()) {
				// A wide line: its strip, then its outline smoothed.
				const int n = pline->triangles.size();
				const Color *colors = pline->triangle_colors.size() ? pline->triangle_colors.ptr() : nullptr;
				if (!_draw_streamed(GL_TRIANGLE_STRIP, n, pline->triangles.ptr(), nullptr, colors, _single_color(pline->triangle_colors, n))) {
					return false;
				}
				// (An outline too large for the buffer is left out: the
				// strip is drawn already.)
				if (!pline->multiline && lines) {
					_smoothed(true, [&]() { return _draw_streamed(GL_LINE_LOOP, lines, pline->lines.ptr(), nullptr, line_colors, line_single); });
				}
				return true;
			}
			if (!pline->multiline) {
				return _smoothed(pline->antialiased, [&]() { return _draw_streamed(GL_LINE_STRIP, lines, pline->lines.ptr(), nullptr, line_colors, line_single); });
			}
			// Pairs of points, as many pairs a draw as the buffer holds.
			const int pair_bytes = int(streamed_bytes(2, !line_single, false));
			const int per_draw = MAX(int(stream_buffer_size) / pair_bytes, 1) * 2;
			return _smoothed(pline->antialiased, [&]() {
				for (int done = 0; done + 1 < lines; done += per_draw) {
					const int count = MIN(per_draw, (lines - done) & ~1);
					const Color *colors = line_single || !line_colors ? line_colors : line_colors + done;
					if (!_draw_streamed(GL_LINES, count, pline->lines.ptr() + done, nullptr, colors, line_single)) {
						return done > 0; // drawn in part: the rest cannot go the other way
					}
				}
				return true;
			});
		}
		case Item::Command::TYPE_PRIMITIVE: {
			const Item::CommandPrimitive *prim = static_cast<const Item::CommandPrimitive *>(p_command);
			const int n = prim->points.size();
			if (n < 1) {
				ERR_PRINT("Condition \"primitive->points.size() < 1\" is true. Continuing.");
				return true;
			}
			static const GLenum MODES[5] = { GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };
			if (n > 4) {
				return false;
			}
			bool single = false;
			const Color *colors = streamed_point_colors(prim->colors, n, scratch_point_colors, single);
			return _draw_streamed(MODES[n], n, prim->points.ptr(), streamed_point_uvs(prim->uvs, n), colors, single);
		}
		case Item::Command::TYPE_POLYGON: {
			const Item::CommandPolygon *poly = static_cast<const Item::CommandPolygon *>(p_command);
			const int n = poly->points.size();
			const Vector2 *uvs = streamed_point_uvs(poly->uvs, n);
			bool single = false;
			const Color *colors = streamed_point_colors(poly->colors, n, scratch_point_colors, single);
			int triangles = 0;
			const int *indices = streamed_polygon_indices(poly, triangles, scratch_indices);
			if (triangles == 0) {
				return true;
			}
			// Posed by the program when it poses and every point has its
			// four bones and weights; else the points draw as they are.
			const bool skinned = use_skeleton && poly->bones.size() == n * 4 && poly->weights.size() == n * 4;
			const int *bones = skinned ? poly->bones.ptr() : nullptr;
			const float *weights = skinned ? poly->weights.ptr() : nullptr;
			if (!_draw_streamed(GL_TRIANGLES, n, poly->points.ptr(), uvs, colors, single, indices, triangles, bones, weights)) {
				return false;
			}
			if (!poly->antialiased) {
				return true;
			}
			// The outline, smoothed: through the indices when the polygon
			// asks for that, else around its points.
			_smoothed(true, [&]() {
				if (poly->antialiasing_use_indices && poly->indices.size()) {
					return _draw_streamed(GL_LINE_STRIP, n, poly->points.ptr(), uvs, colors, single, indices, triangles, bones, weights);
				}
				return _draw_streamed(GL_LINE_LOOP, n, poly->points.ptr(), uvs, colors, single, nullptr, 0, bones, weights);
			});
			return true;
		}
		case Item::Command::TYPE_CIRCLE: {
			const Item::CommandCircle *circle = static_cast<const Item::CommandCircle *>(p_command);
			CanvasCircleFan fan;
			canvas_circle_fan(circle, fan);
			return _draw_streamed(GL_TRIANGLES, CanvasCircleFan::SEGMENTS + 1, fan.points, nullptr, &circle->color, true, fan.indices, CanvasCircleFan::SEGMENTS * 3);
		}
		default:
			return false;
	}
}

void RasterizerCanvasGLES3::batch_draw_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.bind();
	if (!shader.is_bound()) {
		return;
	}
	batch_dispatch_geometry(p_item, p_xform, p_modulate, p_command);
	// Back to the uniforms and constants the batched vertices are drawn with.
	_upload_projection();
	reset_batch_constants();
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
}
