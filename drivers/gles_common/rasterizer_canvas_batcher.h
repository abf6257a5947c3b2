#ifndef QV_RASTERIZER_CANVAS_BATCHER_H
#define QV_RASTERIZER_CANVAS_BATCHER_H

// RasterizerCanvasBatcher: turns the draw commands of many canvas items
// into a few large vertex batches, so that thousands of sprites cost a
// handful of draw calls. Vertices are transformed on the CPU into canvas
// space (position, uv, colour with the item's and the canvas's modulate
// baked in), so consecutive items join as long as their clip, material and
// blend state match; within one flush a change of texture only starts a
// new batch (one draw call), while a change of state flushes.
//
// T_CANVAS is the driver's 2D renderer (derived from this class); it gives:
//   bool batch_state_differs(const Item *) — the item needs other GL state
//   void batch_apply_state(const Item *) — make that state current (after a flush)
//   void render_batches() — upload bdata.vertices and draw bdata.batches
//   BatchTexture batch_texture_lookup(RID) — the GL texture and its size
//   bool batch_vertices_local() — the current item's vertices stay in item space
//   void batch_draw_geometry(const Item *, const Transform2D &, const Color &, const Command *)
//     — draws a mesh, multimesh or particles command from the storage's
//       buffers (after the pending vertices were flushed)
// T_STORAGE is the driver's storage. No GL call is made here.

#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/templates/local_vector.h"
#include "servers/visual/rasterizer.h"

// Pure rules of the settings, outside the template so they test alone.
struct BatchSettings {
	bool use_batching = true;
	uint32_t max_join_item_commands = 16;
	float colored_vertex_format_threshold = 0.25f;
	uint32_t item_reordering_lookahead = 4;
	uint32_t light_max_join_items = 32;
	bool single_rect_fallback = false;
	bool use_software_skinning = true;
	int ninepatch_mode = 0;
	bool uv_contract = false;
	float uv_contract_amount = 0.0001f;
	bool light_scissor_on = false;
	float light_scissor_area_threshold = 1.0f;
	int batch_buffer_size = 16384;
	bool flash_batching = false;
	bool diagnose_frame = false;

	uint32_t quad_capacity = 0, vertex_capacity = 0, vertex_buffer_bytes = 0, index_capacity = 0, index_buffer_bytes = 0;

	// The quads one flush holds for a buffer size setting.
	static uint32_t quads_for_buffer_size(int p_batch_buffer_size) {
		if (p_batch_buffer_size < 32) {
			return 8;
		}
		if (p_batch_buffer_size >= 65536) {
			return 16383;
		}
		return uint32_t(p_batch_buffer_size / 4);
	}
	// Reads the settings (undeclared ones keep their defaults) and derives
	// the capacities.
	void read();
	// Derives thresholds and capacities from the values read.
	void derive(float p_raw_scissor_threshold, int p_max_join, int p_lookahead, int p_light_max_join);
};

inline void BatchSettings::derive(float p_raw_scissor_threshold, int p_max_join, int p_lookahead, int p_light_max_join) {
	light_scissor_on = p_raw_scissor_threshold <= 0.999f;
	light_scissor_area_threshold = light_scissor_on ? p_raw_scissor_threshold * p_raw_scissor_threshold * p_raw_scissor_threshold * p_raw_scissor_threshold : p_raw_scissor_threshold;
	light_scissor_area_threshold = CLAMP(light_scissor_area_threshold, 0.0f, 1.0f);
	max_join_item_commands = uint32_t(CLAMP(p_max_join, 0, 65535));
	item_reordering_lookahead = uint32_t(CLAMP(p_lookahead, 0, 65535));
	light_max_join_items = uint32_t(CLAMP(p_light_max_join, 0, 65535));
	colored_vertex_format_threshold = CLAMP(colored_vertex_format_threshold, 0.0f, 1.0f);
	if (!use_batching) {
		flash_batching = false;
		diagnose_frame = false;
	}
	// Above 0.995 the colored format is never chosen.
	if (colored_vertex_format_threshold > 0.995f) {
		colored_vertex_format_threshold = 1.01f;
	}
	quad_capacity = quads_for_buffer_size(batch_buffer_size);
	if (use_batching) {
		vertex_capacity = quad_capacity * 4;
		vertex_buffer_bytes = quad_capacity * 64;
		index_capacity = quad_capacity * 6;
		index_buffer_bytes = quad_capacity * 12;
	} else {
		vertex_capacity = vertex_buffer_bytes = index_capacity = index_buffer_bytes = 0;
	}
}

inline void BatchSettings::read() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	auto get = [ps](const char *p_key, const Variant &p_default) -> Variant {
		return ps && ps->has_setting(p_key) ? ps->get(p_key) : p_default;
	};
	use_batching = get("rendering/batching/options/use_batching", true);
	const int max_join = get("rendering/batching/parameters/max_join_item_commands", 16);
	colored_vertex_format_threshold = get("rendering/batching/parameters/colored_vertex_format_threshold", 0.25);
	const int lookahead = get("rendering/batching/parameters/item_reordering_lookahead", 4);
	const int light_max_join = get("rendering/batching/lights/max_join_items", 32);
	single_rect_fallback = get("rendering/batching/options/single_rect_fallback", false);
	use_software_skinning = get("rendering/quality/2d/use_software_skinning", true);
	ninepatch_mode = get("rendering/quality/2d/ninepatch_mode", 0);
	uv_contract = get("rendering/batching/precision/uv_contract", false);
	uv_contract_amount = float(int(get("rendering/batching/precision/uv_contract_amount", 100))) / 1000000.0f;
	const float scissor = get("rendering/batching/lights/scissor_area_threshold", 1.0);
	batch_buffer_size = get("rendering/batching/parameters/batch_buffer_size", 16384);
	flash_batching = get("rendering/batching/debug/flash_batching", false);
	diagnose_frame = use_batching ? bool(get("rendering/batching/debug/diagnose_frame", false)) : false;
	derive(scissor, max_join, lookahead, light_max_join);
}

// One vertex as the GPU reads it (the colored format: 32 bytes).
struct BatchVertexColored {
	float pos[2];
	float uv[2];
	float col[4];
};
static_assert(sizeof(BatchVertexColored) == 32, "The vertex arrays read 32-byte vertices.");

// A texture as a batch binds it.
struct BatchTexture {
	uint32_t gl_id = 0;
	float tex_pixel_size[2] = { 1, 1 }; // 1/width, 1/height; 1 without a texture
	bool repeat_ok = false; // the texture's own wrap repeats
	bool valid = false; // a real texture (not the white stand-in)
};

template <class T_CANVAS, class T_STORAGE>
class RasterizerCanvasBatcher {
public:
	typedef RasterizerCanvas::Item Item;

	enum BatchType : uint16_t {
		BTYPE_RECT, // quads: 4 vertices each, drawn through the quad index buffer
		BTYPE_TRIANGLES, // independent triangles
		BTYPE_LINES, // independent lines
		BTYPE_POINTS,
	};

	struct Batch {
		BatchType type;
		bool tile = false; // sample with repeat although the texture clamps
		uint32_t gl_texture = 0;
		float tex_pixel_size[2] = { 1, 1 };
		uint32_t first_vert = 0;
		uint32_t num_verts = 0;
	};

	struct BatchData {
		BatchSettings settings;
		LocalVector<BatchVertexColored, uint32_t> vertices; // of the current flush
		LocalVector<Batch, uint32_t> batches;
		uint32_t vertex_count = 0; // used entries of vertices
		uint32_t flush_count = 0; // flushes since the start (tests read it)
	} bdata;

protected:
	// The per-item state the filler works with.
	struct FillState {
		Transform2D xform; // item transform times the command transform
		Transform2D item_xform;
		Color modulate; // item final modulate times the canvas modulate
		const Item *item = nullptr;
	};

	T_CANVAS *get_this() { return static_cast<T_CANVAS *>(this); }

	void batch_initialize() {
		bdata.settings.read();
		// Without batching a flush still holds one item's commands.
		const uint32_t capacity = bdata.settings.use_batching ? bdata.settings.vertex_capacity : 4096;
		bdata.vertices.resize(capacity);
		bdata.vertex_count = 0;
	}

	uint32_t batch_vertex_capacity() const { return bdata.vertices.size(); }

	// Draws what is pending and starts an empty flush.
	void batch_flush() {
		if (bdata.vertex_count) {
			get_this()->render_batches();
			bdata.flush_count++;
		}
		bdata.vertex_count = 0;
		bdata.batches.clear();
	}

	// Room for p_count vertices of a batch of p_type with p_texture: the
	// first vertex to write, after a flush when the buffer is full.
	BatchVertexColored *_batch_request(BatchType p_type, const BatchTexture &p_texture, bool p_tile, uint32_t p_count) {
		if (bdata.vertex_count + p_count > bdata.vertices.size()) {
			batch_flush();
			if (p_count > bdata.vertices.size()) {
				return nullptr;
			}
		}
		Batch *last = bdata.batches.size() ? &bdata.batches[bdata.batches.size() - 1] : nullptr;
		if (!last || last->type != p_type || last->gl_texture != p_texture.gl_id || last->tile != p_tile) {
			Batch b;
			b.type = p_type;
			b.gl_texture = p_texture.gl_id;
			b.tex_pixel_size[0] = p_texture.tex_pixel_size[0];
			b.tex_pixel_size[1] = p_texture.tex_pixel_size[1];
			b.tile = p_tile;
			b.first_vert = bdata.vertex_count;
			bdata.batches.push_back(b);
			last = &bdata.batches[bdata.batches.size() - 1];
		}
		BatchVertexColored *v = &bdata.vertices[bdata.vertex_count];
		bdata.vertex_count += p_count;
		last->num_verts += p_count;
		return v;
	}

	static void _put(BatchVertexColored &r_v, const Vector2 &p_pos, float p_u, float p_v, const Color &p_color) {
		r_v.pos[0] = p_pos.x;
		r_v.pos[1] = p_pos.y;
		r_v.uv[0] = p_u;
		r_v.uv[1] = p_v;
		r_v.col[0] = p_color.r;
		r_v.col[1] = p_color.g;
		r_v.col[2] = p_color.b;
		r_v.col[3] = p_color.a;
	}

	// A quad of local corners (in order around) with their uvs.
	void _add_quad(const FillState &p_state, const BatchTexture &p_tex, bool p_tile, const Vector2 p_points[4], const Vector2 p_uvs[4], const Color &p_color) {
		BatchVertexColored *v = _batch_request(BTYPE_RECT, p_tex, p_tile, 4);
		if (!v) {
			return;
		}
		for (int i = 0; i < 4; i++) {
			_put(v[i], p_state.xform.xform(p_points[i]), p_uvs[i].x, p_uvs[i].y, p_color);
		}
	}

	void _fill_rect(const FillState &p_state, const Item::CommandRect *p_rect) {
		const Color color = p_rect->modulate * p_state.modulate;
		const BatchTexture tex = get_this()->batch_texture_lookup(p_rect->texture);
		const Rect2 &r = p_rect->rect;
		Vector2 points[4] = { r.position, Vector2(r.position.x + r.size.x, r.position.y), r.position + r.size, Vector2(r.position.x, r.position.y + r.size.y) };
		Rect2 src(0, 0, 1, 1);
		bool tile = false;
		if (tex.valid && (p_rect->flags & Item::FLAG_REGION)) {
			src = Rect2(p_rect->source.position.x * tex.tex_pixel_size[0], p_rect->source.position.y * tex.tex_pixel_size[1],
					p_rect->source.size.x * tex.tex_pixel_size[0], p_rect->source.size.y * tex.tex_pixel_size[1]);
			tile = (p_rect->flags & Item::FLAG_TILE) && !tex.repeat_ok;
		}
		float u0 = src.position.x, v0 = src.position.y, u1 = src.position.x + src.size.x, v1 = src.position.y + src.size.y;
		if (p_rect->flags & Item::FLAG_FLIP_H) {
			SWAP(u0, u1);
		}
		if (p_rect->flags & Item::FLAG_FLIP_V) {
			SWAP(v0, v1);
		}
		Vector2 uvs[4] = { Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1) };
		if (p_rect->flags & Item::FLAG_TRANSPOSE) {
			SWAP(uvs[1], uvs[3]);
		}
		_add_quad(p_state, tex, tile, points, uvs, color);
	}

	void _fill_ninepatch(const FillState &p_state, const Item::CommandNinePatch *p_np) {
		const BatchTexture tex = get_this()->batch_texture_lookup(p_np->texture);
		if (!tex.valid) {
			return;
		}
		const Color color = p_np->color * p_state.modulate;
		Rect2 source = p_np->source;
		if (source.size.x == 0 || source.size.y == 0) {
			source.size = Vector2(1.0f / tex.tex_pixel_size[0], 1.0f / tex.tex_pixel_size[1]);
		}
		const Rect2 &r = p_np->rect;
		const float *m = p_np->margin; // left, top, right, bottom
		const float xs[4] = { r.position.x, r.position.x + m[0], r.position.x + r.size.x - m[2], r.position.x + r.size.x };
		const float ys[4] = { r.position.y, r.position.y + m[1], r.position.y + r.size.y - m[3], r.position.y + r.size.y };
		const float us[4] = { source.position.x, source.position.x + m[0], source.position.x + source.size.x - m[2], source.position.x + source.size.x };
		const float vs[4] = { source.position.y, source.position.y + m[1], source.position.y + source.size.y - m[3], source.position.y + source.size.y };
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 3; x++) {
				if (x == 1 && y == 1 && !p_np->draw_center) {
					continue;
				}
				const Vector2 points[4] = { Vector2(xs[x], ys[y]), Vector2(xs[x + 1], ys[y]), Vector2(xs[x + 1], ys[y + 1]), Vector2(xs[x], ys[y + 1]) };
				const float u0 = us[x] * tex.tex_pixel_size[0], u1 = us[x + 1] * tex.tex_pixel_size[0];
				const float v0 = vs[y] * tex.tex_pixel_size[1], v1 = vs[y + 1] * tex.tex_pixel_size[1];
				const Vector2 uvs[4] = { Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1) };
				_add_quad(p_state, tex, false, points, uvs, color);
			}
		}
	}

	// Independent triangles (or lines, points) from a vertex list, through
	// indices when given; split across flushes at whole primitives.
	void _fill_list(const FillState &p_state, BatchType p_type, const BatchTexture &p_tex, const Vector2 *p_points, int p_point_count, const int *p_indices, int p_count, const Color *p_colors, int p_color_count, const Vector2 *p_uvs) {
		const uint32_t per = p_type == BTYPE_TRIANGLES ? 3 : p_type == BTYPE_LINES ? 2 : 1;
		int done = 0;
		while (done < p_count) {
			uint32_t room = bdata.vertices.size() - bdata.vertex_count;
			if (room < per) {
				batch_flush();
				room = bdata.vertices.size();
			}
			const uint32_t chunk = MIN(uint32_t(p_count - done), room - room % per);
			BatchVertexColored *v = _batch_request(p_type, p_tex, false, chunk);
			if (!v) {
				return;
			}
			for (uint32_t i = 0; i < chunk; i++) {
				const int index = p_indices ? p_indices[done + i] : done + int(i);
				if (index < 0 || index >= p_point_count) {
					// Never reached with server-checked commands; degenerate rather than read outside.
					_put(v[i], Vector2(), 0, 0, Color(0, 0, 0, 0));
					continue;
				}
				const Color c = (p_color_count == 0 ? Color(1, 1, 1, 1) : p_color_count == 1 ? p_colors[0] : p_colors[index]) * p_state.modulate;
				const Vector2 uv = p_uvs ? p_uvs[index] : Vector2();
				_put(v[i], p_state.xform.xform(p_points[index]), uv.x, uv.y, c);
			}
			done += int(chunk);
		}
	}

	void _fill_line(const FillState &p_state, const Item::CommandLine *p_line) {
		const Color color = p_line->color;
		if (p_line->width <= 1) {
			const Vector2 points[2] = { p_line->from, p_line->to };
			_fill_list(p_state, BTYPE_LINES, get_this()->batch_texture_lookup(RID()), points, 2, nullptr, 2, &color, 1, nullptr);
			return;
		}
		Vector2 t = (p_line->to - p_line->from).normalized().tangent() * (p_line->width * 0.5f);
		const Vector2 points[4] = { p_line->from + t, p_line->to + t, p_line->to - t, p_line->from - t };
		Vector2 uvs[4];
		_add_quad(p_state, get_this()->batch_texture_lookup(RID()), false, points, uvs, color * p_state.modulate);
	}

	// A strip or a fan as independent triangles.
	void _fill_strip(const FillState &p_state, const Vector<Point2> &p_points, const Vector<Color> &p_colors, bool p_fan) {
		const int n = p_points.size();
		if (n < 3) {
			return;
		}
		LocalVector<int, uint32_t> &indices = scratch_indices;
		indices.clear();
		for (int i = 0; i + 2 < n; i++) {
			if (p_fan) {
				indices.push_back(0);
				indices.push_back(i + 1);
				indices.push_back(i + 2);
			} else {
				indices.push_back(i);
				indices.push_back(i + 1);
				indices.push_back(i + 2);
			}
		}
		_fill_list(p_state, BTYPE_TRIANGLES, get_this()->batch_texture_lookup(RID()), p_points.ptr(), n, indices.ptr(), int(indices.size()), p_colors.ptr(), p_colors.size(), nullptr);
	}

	void _fill_polyline(const FillState &p_state, const Item::CommandPolyLine *p_pline) {
		if (p_pline->triangles.size()) {
			_fill_strip(p_state, p_pline->triangles, p_pline->triangle_colors, false);
			return;
		}
		const int n = p_pline->lines.size();
		if (p_pline->multiline) {
			_fill_list(p_state, BTYPE_LINES, get_this()->batch_texture_lookup(RID()), p_pline->lines.ptr(), n, nullptr, n - n % 2, p_pline->line_colors.ptr(), p_pline->line_colors.size(), nullptr);
			return;
		}
		LocalVector<int, uint32_t> &indices = scratch_indices;
		indices.clear();
		for (int i = 0; i + 1 < n; i++) {
			indices.push_back(i);
			indices.push_back(i + 1);
		}
		_fill_list(p_state, BTYPE_LINES, get_this()->batch_texture_lookup(RID()), p_pline->lines.ptr(), n, indices.ptr(), int(indices.size()), p_pline->line_colors.ptr(), p_pline->line_colors.size(), nullptr);
	}

	void _fill_primitive(const FillState &p_state, const Item::CommandPrimitive *p_prim) {
		const int n = p_prim->points.size();
		const BatchTexture tex = get_this()->batch_texture_lookup(p_prim->texture);
		const Vector2 *uvs = p_prim->uvs.size() == n ? p_prim->uvs.ptr() : nullptr;
		if (n == 1) {
			_fill_list(p_state, BTYPE_POINTS, tex, p_prim->points.ptr(), 1, nullptr, 1, p_prim->colors.ptr(), p_prim->colors.size(), uvs);
		} else if (n == 2) {
			_fill_list(p_state, BTYPE_LINES, tex, p_prim->points.ptr(), 2, nullptr, 2, p_prim->colors.ptr(), p_prim->colors.size(), uvs);
		} else {
			static const int FAN[6] = { 0, 1, 2, 0, 2, 3 };
			_fill_list(p_state, BTYPE_TRIANGLES, tex, p_prim->points.ptr(), n, FAN, n == 3 ? 3 : 6, p_prim->colors.ptr(), p_prim->colors.size(), uvs);
		}
	}

	// Poses the points of a polygon by the item's 2D skeleton, each by its
	// four weighted bones, into canvas space (r_points, n entries). Points
	// whose weights sum below 0.01 stay as they are; mismatched bone or
	// weight lists leave every point at the origin (nothing visible).
	void _software_skin_poly(const FillState &p_state, const Item::CommandPolygon *p_poly, Vector2 *r_points) {
		RasterizerStorage *storage = RasterizerStorage::base_singleton;
		const Item *item = p_state.item;
		const int n = p_poly->points.size();
		const int bone_count = storage->skeleton_get_bone_count(item->skeleton);
		scratch_bones.resize(uint32_t(MAX(bone_count, 0)));
		for (int i = 0; i < bone_count; i++) {
			scratch_bones[i] = storage->skeleton_bone_get_transform_2d(item->skeleton, i);
		}
		if (p_poly->bones.size() != n * 4 || p_poly->weights.size() != p_poly->bones.size()) {
			for (int i = 0; i < n; i++) {
				r_points[i] = Vector2();
			}
			return;
		}
		const Transform2D &xform = item->transform;
		for (int i = 0; i < n; i++) {
			const Vector2 p = p_poly->points[i];
			const Vector2 q = xform.xform(p);
			Vector2 acc;
			float total = 0;
			for (int k = 0; k < 4; k++) {
				const float w = p_poly->weights[i * 4 + k];
				const int bone = p_poly->bones[i * 4 + k];
				// A bone the skeleton does not have adds nothing.
				if (w == 0 || bone < 0 || bone >= bone_count) {
					continue;
				}
				total += w;
				acc += scratch_bones[bone].xform(q) * w;
			}
			const Vector2 posed = total >= 0.01f ? xform.xform_inv(acc / total) : p;
			r_points[i] = p_state.xform.xform(posed);
		}
	}

	void _fill_polygon(const FillState &p_state, const Item::CommandPolygon *p_poly) {
		const BatchTexture tex = get_this()->batch_texture_lookup(p_poly->texture);
		const int n = p_poly->points.size();
		const Vector2 *uvs = p_poly->uvs.size() == n ? p_poly->uvs.ptr() : nullptr;
		const int *indices = p_poly->indices.size() ? p_poly->indices.ptr() : nullptr;
		const int available = indices ? p_poly->indices.size() : n;
		const int count = MIN(p_poly->count, available);
		if (p_state.item && p_state.item->skeleton.is_valid() && bdata.settings.use_software_skinning && RasterizerStorage::base_singleton) {
			scratch_points.resize(uint32_t(n));
			_software_skin_poly(p_state, p_poly, scratch_points.ptr());
			FillState posed = p_state;
			posed.xform = Transform2D(); // the points are in canvas space already
			_fill_list(posed, BTYPE_TRIANGLES, tex, scratch_points.ptr(), n, indices, count - count % 3, p_poly->colors.ptr(), p_poly->colors.size(), uvs);
			return;
		}
		_fill_list(p_state, BTYPE_TRIANGLES, tex, p_poly->points.ptr(), n, indices, count - count % 3, p_poly->colors.ptr(), p_poly->colors.size(), uvs);
	}

	void _fill_circle(const FillState &p_state, const Item::CommandCircle *p_circle) {
		enum { SEGMENTS = 64 };
		Vector2 points[SEGMENTS + 1];
		points[0] = p_circle->pos;
		for (int i = 0; i < SEGMENTS; i++) {
			const float angle = float(i) / SEGMENTS * float(Math_PI) * 2.0f;
			points[i + 1] = p_circle->pos + Vector2(Math::sin(angle), Math::cos(angle)) * p_circle->radius;
		}
		int indices[SEGMENTS * 3];
		for (int i = 0; i < SEGMENTS; i++) {
			indices[i * 3 + 0] = 0;
			indices[i * 3 + 1] = i + 1;
			indices[i * 3 + 2] = (i + 1) % SEGMENTS + 1;
		}
		_fill_list(p_state, BTYPE_TRIANGLES, get_this()->batch_texture_lookup(RID()), points, SEGMENTS + 1, indices, SEGMENTS * 3, &p_circle->color, 1, nullptr);
	}

	// Adds every command of an item to the current flush (flushing first
	// when the item needs other state).
	void batch_fill_item(const Item *p_item, const Color &p_canvas_modulate) {
		if (get_this()->batch_state_differs(p_item)) {
			batch_flush();
			get_this()->batch_apply_state(p_item);
		}
		FillState state;
		// A program that reads VERTEX gets the item's own coordinates.
		state.item_xform = get_this()->batch_vertices_local() ? Transform2D() : p_item->final_transform;
		state.xform = state.item_xform;
		state.modulate = p_item->final_modulate * p_canvas_modulate;
		state.item = p_item;
		const uint32_t count = p_item->commands.size();
		for (uint32_t i = 0; i < count; i++) {
			const Item::Command *c = p_item->commands[i];
			switch (c->type) {
				case Item::Command::TYPE_RECT:
					_fill_rect(state, static_cast<const Item::CommandRect *>(c));
					break;
				case Item::Command::TYPE_NINEPATCH:
					_fill_ninepatch(state, static_cast<const Item::CommandNinePatch *>(c));
					break;
				case Item::Command::TYPE_LINE:
					_fill_line(state, static_cast<const Item::CommandLine *>(c));
					break;
				case Item::Command::TYPE_POLYLINE:
					_fill_polyline(state, static_cast<const Item::CommandPolyLine *>(c));
					break;
				case Item::Command::TYPE_PRIMITIVE:
					_fill_primitive(state, static_cast<const Item::CommandPrimitive *>(c));
					break;
				case Item::Command::TYPE_POLYGON:
					_fill_polygon(state, static_cast<const Item::CommandPolygon *>(c));
					break;
				case Item::Command::TYPE_CIRCLE:
					_fill_circle(state, static_cast<const Item::CommandCircle *>(c));
					break;
				case Item::Command::TYPE_TRANSFORM:
					state.xform = state.item_xform * static_cast<const Item::CommandTransform *>(c)->xform;
					break;
				case Item::Command::TYPE_CLIP_IGNORE:
					batch_flush();
					get_this()->batch_set_clip_ignore(p_item, static_cast<const Item::CommandClipIgnore *>(c)->ignore);
					break;
				case Item::Command::TYPE_MESH:
				case Item::Command::TYPE_MULTIMESH:
				case Item::Command::TYPE_PARTICLES:
					// Storage geometry draws from its own buffers, in command order.
					batch_flush();
					get_this()->batch_draw_geometry(p_item, state.xform, state.modulate, c);
					break;
				default:
					break;
			}
		}
		if (!bdata.settings.use_batching) {
			batch_flush();
		}
	}

	LocalVector<int, uint32_t> scratch_indices;
	LocalVector<Vector2, uint32_t> scratch_points; // posed polygon points
	LocalVector<Transform2D, uint32_t> scratch_bones;
};

#endif // QV_RASTERIZER_CANVAS_BATCHER_H
