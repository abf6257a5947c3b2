// Mesh and multimesh commands of the 2.1 canvas. Storage geometry brings
// its own vertex buffers: with no vertex arrays on this GL the attribute
// pointers are set from the surface's layout for every draw, and without
// instanced drawing a multimesh is drawn one instance at a time, its
// transform, colour and custom data handed over as constant attributes.
// Particle commands draw nothing on this driver.

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles_common/gl_objects.h"

#include <cstring>

namespace {
typedef RasterizerStorageGLES2 G2Storage;

// The instance attributes of the canvas program.
enum {
	GLES2_CANVAS_INSTANCE_XFORM0 = 8,
	GLES2_CANVAS_INSTANCE_XFORM2 = 10,
	GLES2_CANVAS_INSTANCE_COLOR = 11,
	GLES2_CANVAS_INSTANCE_CUSTOM = 12,
};

// Points the surface's eight arrays at its vertex buffer (and binds its
// indices); an array it lacks reads a constant: a normal facing the
// viewer, the colour given.
void gles2_canvas_bind_surface(const G2Storage::Surface *p_surface, const Color &p_color) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_buffer);
	if (p_surface->index_array_len > 0) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_buffer);
	}
	for (GLuint slot = 0; slot < 8; slot++) {
		const G2Storage::Surface::Attribute &a = p_surface->attributes[slot];
		if (a.enabled) {
			gl.EnableVertexAttribArray(slot);
			gl.VertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, (const void *)uintptr_t(a.offset));
			continue;
		}
		gl.DisableVertexAttribArray(slot);
		if (slot == RedoruRezize::ARRAY_NORMAL) {
			gl.VertexAttrib4f(slot, 0, 0, 1, 1);
		} else if (slot == RedoruRezize::ARRAY_COLOR) {
			gl.VertexAttrib4f(slot, p_color.r, p_color.g, p_color.b, p_color.a);
		}
	}
}

void gles2_canvas_draw_surface(const G2Storage::Surface *p_surface) {
	const GLFunctions &gl = GLLoader::gl;
	const GLenum primitive = gl_primitive_modes[p_surface->primitive];
	if (p_surface->index_array_len > 0) {
		const GLenum type = p_surface->array_len < 65536 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
		gl.DrawElements(primitive, p_surface->index_array_len, type, nullptr);
	} else {
		gl.DrawArrays(primitive, 0, p_surface->array_len);
	}
}

// A surface with something to draw and a primitive the table knows.
bool gles2_canvas_surface_drawable(const G2Storage::Surface *p_surface) {
	return p_surface && p_surface->array_len > 0 && p_surface->vertex_buffer && (p_surface->index_array_len == 0 || p_surface->index_buffer) && gl_primitive_known(p_surface->primitive);
}

void gles2_canvas_release_surface_arrays() {
	const GLFunctions &gl = GLLoader::gl;
	for (GLuint slot = 1; slot < 8; slot++) {
		gl.DisableVertexAttribArray(slot);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void gles2_canvas_attrib_floats(GLuint p_location, const float *p_values) {
	GLLoader::gl.VertexAttrib4f(p_location, p_values[0], p_values[1], p_values[2], p_values[3]);
}

// An instance's colour or custom data: four floats, or four bytes packed
// in one float slot.
void gles2_canvas_instance_channels(GLuint p_location, const float *p_slot, int p_float_count) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_float_count == 4) {
		gles2_canvas_attrib_floats(p_location, p_slot);
		return;
	}
	uint8_t bytes[4];
	memcpy(bytes, p_slot, 4);
	gl.VertexAttrib4f(p_location, float(bytes[0] / 255.0), float(bytes[1] / 255.0), float(bytes[2] / 255.0), float(bytes[3] / 255.0));
}

// Hands one instance's values to the program as constant attributes.
void gles2_canvas_instance_constants(const G2Storage::MultiMesh *p_multimesh, const float *p_block) {
	const GLFunctions &gl = GLLoader::gl;
	gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM0, p_block);
	gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM0 + 1, p_block + 4);
	if (p_multimesh->instance_layout.transform_floats == 12) {
		gles2_canvas_attrib_floats(GLES2_CANVAS_INSTANCE_XFORM2, p_block + 8);
	} else {
		// A 2D transform has two rows; the third keeps z.
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_XFORM2, 0, 0, 1, 0);
	}
	const float *color = p_block + p_multimesh->instance_layout.transform_floats;
	if (p_multimesh->instance_layout.color_floats) {
		gles2_canvas_instance_channels(GLES2_CANVAS_INSTANCE_COLOR, color, p_multimesh->instance_layout.color_floats);
	} else {
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_COLOR, 1, 1, 1, 1);
	}
	if (p_multimesh->instance_layout.custom_data_floats) {
		gles2_canvas_instance_channels(GLES2_CANVAS_INSTANCE_CUSTOM, color + p_multimesh->instance_layout.color_floats, p_multimesh->instance_layout.custom_data_floats);
	}
}
} // namespace

bool RasterizerCanvasGLES2::_bind_geometry_program(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, RID p_texture, RID p_normal_map) {
	// The surfaces' own arrays feed the plain vertex form: what the batch
	// formats put on attributes 5 to 7 is not there.
	_set_texture_rect_mode(false);
	use_texture_rect = false;
	canvas_program.bind();
	if (!canvas_program.is_ready()) {
		return false;
	}
	_send_draw_uniforms(_command_modelview(p_item, p_xform), p_modulate);
	// Bound afresh: the batches bind the normal unit on their own.
	bound_normal_map = RID();
	const G2Storage::Texture *texture = _bind_canvas_texture(p_texture, p_normal_map);
	if (texture && texture->width && texture->height) {
		canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, Vector2(float(1.0 / texture->width), float(1.0 / texture->height)));
	}
	return true;
}

void RasterizerCanvasGLES2::_restore_batch_program() {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, false);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, false);
	_apply_program();
	_disable_batch_attributes();
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES2::_draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh) {
	// One draw counts for the command, also when its mesh is gone.
	storage->info.current_counts.draw_calls_2d++;
	const G2Storage::Mesh *mesh = storage->mesh_owner.get_or_null(p_mesh->mesh);
	if (!mesh) {
		return;
	}
	// The command's own transform and modulate apply here as on the other
	// driver: left out, a mesh drawn with a transform would show at the
	// wrong place and in the wrong colour. The transform goes inside the
	// item's transform commands, as a multimesh's instances do: the
	// program applies the extra matrix first, so in the modelview it would
	// come outside them (a mesh after a turn would move along the unturned
	// axes). The batch program that follows sends the extra matrix again.
	if (_bind_geometry_program(p_item, p_xform, p_modulate, p_mesh->texture, p_mesh->normal_map)) {
		uniform_values.extra_matrix = extra_matrix * p_mesh->transform;
		canvas_program.set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, uniform_values.extra_matrix);
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const G2Storage::Surface *surface = mesh->surfaces[i];
			if (!gles2_canvas_surface_drawable(surface)) {
				continue;
			}
			// Surfaces without colours take the command's modulate as their colour.
			gles2_canvas_bind_surface(surface, p_mesh->modulate);
			gles2_canvas_draw_surface(surface);
		}
		gles2_canvas_release_surface_arrays();
	}
	_restore_batch_program();
}

void RasterizerCanvasGLES2::_draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh) {
	const G2Storage::MultiMesh *multimesh = storage->multimesh_owner.get_or_null(p_multimesh->multimesh);
	const G2Storage::Mesh *mesh = multimesh ? storage->mesh_owner.get_or_null(multimesh->mesh) : nullptr;
	if (!mesh) {
		return;
	}
	storage->info.current_counts.draw_calls_2d++;
	int amount = MIN(multimesh->size, multimesh->visible_instances);
	if (amount == -1) {
		amount = multimesh->size;
	}
	const int stride = multimesh->stride();
	// Never past the instance data, whatever the counts say.
	amount = stride > 0 ? CLAMP(amount, 0, multimesh->data.size() / stride) : 0;
	if (amount == 0) {
		return;
	}
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCING, true);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_INSTANCE_CUSTOM, multimesh->custom_data_format != RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	if (_bind_geometry_program(p_item, p_xform, p_modulate, p_multimesh->texture, p_multimesh->normal_map)) {
		const GLFunctions &gl = GLLoader::gl;
		for (GLuint slot = GLES2_CANVAS_INSTANCE_XFORM0; slot <= GLES2_CANVAS_INSTANCE_CUSTOM; slot++) {
			gl.DisableVertexAttribArray(slot);
		}
		const float *data = multimesh->data.ptr();
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const G2Storage::Surface *surface = mesh->surfaces[i];
			if (!gles2_canvas_surface_drawable(surface)) {
				continue;
			}
			gles2_canvas_bind_surface(surface, Color(1, 1, 1, 1));
			for (int instance = 0; instance < amount; instance++) {
				gles2_canvas_instance_constants(multimesh, data + size_t(instance) * stride);
				gles2_canvas_draw_surface(surface);
			}
		}
		gles2_canvas_release_surface_arrays();
		gl.VertexAttrib4f(GLES2_CANVAS_INSTANCE_COLOR, 1, 1, 1, 1);
	}
	_restore_batch_program();
}

// ---- the commands of default batches ----

namespace {
// The single-colour rule of streamed draws: one colour given for several
// points colours them all, and so does the first of a list shorter than the
// points, which would otherwise be uploaded and read past its end.
bool _gles2_single_color(const Vector<Color> &p_colors, int p_points) {
	return p_colors.size() == 1 || (p_colors.size() > 0 && p_colors.size() < p_points);
}
} // namespace

bool RasterizerCanvasGLES2::batch_draw_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	if (bdata.settings.use_batching) {
		return false;
	}
	switch (p_command->type) {
		case Item::Command::TYPE_RECT:
			// Each rect through the unit quad, but for drivers whose quad
			// uniforms flicker: those rects are four streamed points.
			batch_flush();
			if (bdata.settings.nvidia_rect_flicker_workaround) {
				_draw_rect_streamed(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
			} else {
				batch_draw_single_rect(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
			}
			return true;
		case Item::Command::TYPE_LINE:
		case Item::Command::TYPE_POLYLINE:
		case Item::Command::TYPE_PRIMITIVE:
		case Item::Command::TYPE_CIRCLE:
		case Item::Command::TYPE_NINEPATCH:
			break;
		case Item::Command::TYPE_POLYGON:
			if (p_item->skeleton.is_valid()) {
				return false; // posed on the CPU by the batcher
			}
			break;
		default:
			return false;
	}
	batch_flush();
	_draw_command_streamed(p_item, p_xform, p_modulate, p_command);
	return true;
}

void RasterizerCanvasGLES2::batch_draw_command(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	switch (p_command->type) {
		case Item::Command::TYPE_RECT:
			batch_draw_single_rect(p_item, p_xform, p_modulate, static_cast<const Item::CommandRect *>(p_command));
			break;
		case Item::Command::TYPE_MESH:
		case Item::Command::TYPE_MULTIMESH:
		case Item::Command::TYPE_PARTICLES:
			batch_draw_geometry(p_item, p_xform, p_modulate, p_command);
			break;
		case Item::Command::TYPE_TRANSFORM:
			// What the item draws after it, through the program's extra
			// matrix; the uniform goes now, for the program bound.
			extra_matrix = static_cast<const Item::CommandTransform *>(p_command)->xform;
			uniform_values.extra_matrix = extra_matrix;
			if (canvas_program.is_ready()) {
				canvas_program.set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, extra_matrix);
			}
			break;
		case Item::Command::TYPE_CLIP_IGNORE:
			break; // this driver keeps the clip
		default:
			_draw_command_streamed(p_item, p_xform, p_modulate, p_command);
			break;
	}
}

void RasterizerCanvasGLES2::_draw_command_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command) {
	QV_REPORTS_AS("render_batches"); // a step of drawing a batch
	const GLFunctions &gl = GLLoader::gl;
	RID texture, normal_map;
	if (p_command->type == Item::Command::TYPE_PRIMITIVE) {
		texture = static_cast<const Item::CommandPrimitive *>(p_command)->texture;
		normal_map = static_cast<const Item::CommandPrimitive *>(p_command)->normal_map;
	} else if (p_command->type == Item::Command::TYPE_POLYGON) {
		texture = static_cast<const Item::CommandPolygon *>(p_command)->texture;
		normal_map = static_cast<const Item::CommandPolygon *>(p_command)->normal_map;
	} else if (p_command->type == Item::Command::TYPE_NINEPATCH) {
		texture = static_cast<const Item::CommandNinePatch *>(p_command)->texture;
		normal_map = static_cast<const Item::CommandNinePatch *>(p_command)->normal_map;
	}
	if (!_bind_geometry_program(p_item, p_xform, p_modulate, texture, normal_map)) {
		_restore_batch_program();
		return;
	}
	gl.EnableVertexAttribArray(0);
	switch (p_command->type) {
		case Item::Command::TYPE_LINE: {
			const Item::CommandLine *line = static_cast<const Item::CommandLine *>(p_command);
			gl.DisableVertexAttribArray(3);
			gl.VertexAttrib4f(3, line->color.r, line->color.g, line->color.b, line->color.a);
			if (line->width <= 1) {
				const Vector2 points[2] = { line->from, line->to };
				if (line->antialiased) {
					gl.Enable(GL_LINE_SMOOTH);
				}
				_draw_gui_primitive(2, points, nullptr, nullptr);
				if (line->antialiased) {
					gl.Disable(GL_LINE_SMOOTH);
				}
				break;
			}
			const Vector2 t = (line->from - line->to).normalized().tangent() * (line->width * 0.5f);
			const Vector2 points[4] = { line->from - t, line->from + t, line->to + t, line->to - t };
			_draw_gui_primitive(4, points, nullptr, nullptr);
			if (line->antialiased) {
				gl.Enable(GL_LINE_SMOOTH);
				for (int e = 0; e < 4; e++) {
					const Vector2 edge[2] = { points[e], points[(e + 1) % 4] };
					_draw_gui_primitive(2, edge, nullptr, nullptr);
				}
				gl.Disable(GL_LINE_SMOOTH);
			}
		} break;
		case Item::Command::TYPE_POLYLINE: {
			const Item::CommandPolyLine *pline = static_cast<const Item::CommandPolyLine *>(p_command);
			const int lines = pline->lines.size();
			const Color *line_colors = pline->line_colors.size() ? pline->line_colors.ptr() : nullptr;
			const bool line_single = _gles2_single_color(pline->line_colors, lines);
			if (pline->triangles.size()) {
				const Color *colors = pline->triangle_colors.size() ? pline->triangle_colors.ptr() : nullptr;
				_draw_generic(GL_TRIANGLE_STRIP, pline->triangles.size(), pline->triangles.ptr(), nullptr, colors, _gles2_single_color(pline->triangle_colors, pline->triangles.size()));
				gl.Enable(GL_LINE_SMOOTH);
				if (!pline->multiline && lines) {
					_draw_generic(GL_LINE_LOOP, lines, pline->lines.ptr(), nullptr, line_colors, line_single);
				}
				gl.Disable(GL_LINE_SMOOTH);
				break;
			}
			if (pline->antialiased) {
				gl.Enable(GL_LINE_SMOOTH);
			}
			if (!pline->multiline) {
				_draw_generic(GL_LINE_STRIP, lines, pline->lines.ptr(), nullptr, line_colors, line_single);
			} else {
				// Pairs of points, as many pairs a draw as the buffer holds.
				const int pair_bytes = int(sizeof(Vector2) * 2 + (line_single || !line_colors ? 0 : sizeof(Color) * 2));
				const int per_draw = MAX(int(stream_buffer_size) / pair_bytes, 1) * 2;
				for (int done = 0; done + 1 < lines; done += per_draw) {
					const int count = MIN(per_draw, (lines - done) & ~1);
					const Color *colors = line_single || !line_colors ? line_colors : line_colors + done;
					_draw_generic(GL_LINES, count, pline->lines.ptr() + done, nullptr, colors, line_single);
				}
			}
			if (pline->antialiased) {
				gl.Disable(GL_LINE_SMOOTH);
			}
		} break;
		case Item::Command::TYPE_PRIMITIVE: {
			const Item::CommandPrimitive *prim = static_cast<const Item::CommandPrimitive *>(p_command);
			const int n = prim->points.size();
			if (n < 1) {
				ERR_PRINT("Condition \"primitive->points.size() < 1\" is true. Continuing.");
				break;
			}
			const Vector2 *uvs = streamed_point_uvs(prim->uvs, n);
			bool single = false;
			const Color *colors = streamed_point_colors(prim->colors, n, scratch_point_colors, single);
			if (n <= 4 && (!colors || single)) {
				const Color white(1, 1, 1, 1);
				_draw_gui_primitive(n, prim->points.ptr(), colors ? colors : &white, uvs);
			} else {
				// Colours per point: through the generic stream.
				static const GLenum MODES[5] = { GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };
				_draw_generic(MODES[MIN(n, 4)], MIN(n, 4), prim->points.ptr(), uvs, colors, single);
			}
		} break;
		case Item::Command::TYPE_POLYGON: {
			const Item::CommandPolygon *poly = static_cast<const Item::CommandPolygon *>(p_command);
			const int n = poly->points.size();
			const Vector2 *uvs = streamed_point_uvs(poly->uvs, n);
			bool single = false;
			const Color *colors = streamed_point_colors(poly->colors, n, scratch_point_colors, single);
			int corners = 0;
			const int *indices = streamed_polygon_indices(poly, corners, scratch_indices);
			if (corners == 0) {
				break;
			}
			_draw_polygon(indices, corners, n, poly->points.ptr(), uvs, colors, single);
			if (poly->antialiased) {
				gl.Enable(GL_LINE_SMOOTH);
				if (poly->antialiasing_use_indices) {
					_draw_generic_indices(GL_LINE_STRIP, indices, corners, n, poly->points.ptr(), uvs, colors, single);
				} else {
					_draw_generic(GL_LINE_LOOP, n, poly->points.ptr(), uvs, colors, single);
				}
				gl.Disable(GL_LINE_SMOOTH);
			}
		} break;
		case Item::Command::TYPE_CIRCLE: {
			const Item::CommandCircle *circle = static_cast<const Item::CommandCircle *>(p_command);
			CanvasCircleFan fan;
			canvas_circle_fan(circle, fan);
			_bind_canvas_texture(RID(), RID());
			_draw_polygon(fan.indices, CanvasCircleFan::SEGMENTS * 3, CanvasCircleFan::SEGMENTS + 1, fan.points, nullptr, &circle->color, true);
		} break;
		case Item::Command::TYPE_NINEPATCH:
			_draw_ninepatch(static_cast<const Item::CommandNinePatch *>(p_command));
			break;
		default:
			break;
	}
	_restore_batch_program();
}

void RasterizerCanvasGLES2::_draw_ninepatch(const Item::CommandNinePatch *p_np) {
	QV_REPORTS_AS("render_batches"); // a step of drawing a batch
	const GLFunctions &gl = GLLoader::gl;
	gl.DisableVertexAttribArray(3);
	gl.VertexAttrib4f(3, p_np->color.r, p_np->color.g, p_np->color.b, p_np->color.a);
	G2Storage::Texture *texture = nullptr;
	storage->texture_bind_id(p_np->texture, &texture);
	if (!texture) {
		WARN_PRINT("NinePatch without texture not supported yet in GLES2 backend, skipping.");
		return;
	}
	if (texture->width == 0 || texture->height == 0) {
		WARN_PRINT("Cannot set empty texture to NinePatch.");
		return;
	}
	const Vector2 pixel(float(1.0 / texture->width), float(1.0 / texture->height));
	canvas_program.set_uniform(CanvasShaderGLES2::COLOR_TEXPIXEL_SIZE, pixel);
	Rect2 source = p_np->source;
	if (source.size.x == 0 && source.size.y == 0) {
		source = Rect2(0, 0, texture->width, texture->height);
	}
	const Rect2 &r = p_np->rect;
	float s = 1.0f;
	if (bdata.settings.ninepatch_mode == 1 && source.size.x != 0 && source.size.y != 0) {
		s = MIN(1.0f, MIN(r.size.x / source.size.x, r.size.y / source.size.y));
	}
	const float *m = p_np->margin;
	const float xs[4] = { r.position.x, r.position.x + m[MARGIN_LEFT] * s, r.position.x + r.size.x - m[MARGIN_RIGHT] * s, r.position.x + r.size.x };
	const float ys[4] = { r.position.y, r.position.y + m[MARGIN_TOP] * s, r.position.y + r.size.y - m[MARGIN_BOTTOM] * s, r.position.y + r.size.y };
	const float us[4] = { source.position.x * pixel.x, (source.position.x + m[MARGIN_LEFT]) * pixel.x, (source.position.x + source.size.x - m[MARGIN_RIGHT]) * pixel.x, (source.position.x + source.size.x) * pixel.x };
	const float vs[4] = { source.position.y * pixel.y, (source.position.y + m[MARGIN_TOP]) * pixel.y, (source.position.y + source.size.y - m[MARGIN_BOTTOM]) * pixel.y, (source.position.y + source.size.y) * pixel.y };
	// 16 vertices (position, uv) on a 4 x 4 grid, row by row, in the
	// nine-patch's own buffer; the middle parts stretch. Its index list
	// holds the centre cell last.
	float vertices[16 * 4];
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			float *v = vertices + (y * 4 + x) * 4;
			v[0] = xs[x];
			v[1] = ys[y];
			v[2] = us[x];
			v[3] = vs[y];
		}
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, ninepatch_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ninepatch_index_buffer);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
	gl.EnableVertexAttribArray(4);
	gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (const void *)(2 * sizeof(float)));
	gl.DisableVertexAttribArray(6);
	gl.DisableVertexAttribArray(7);
	gl.DrawElements(GL_TRIANGLES, p_np->draw_center ? 54 : 48, GL_UNSIGNED_BYTE, nullptr);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	storage->info.current_counts.draw_calls_2d++;
}
