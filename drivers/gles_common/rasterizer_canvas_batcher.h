#ifndef QV_RASTERIZER_CANVAS_BATCHER_H
#define QV_RASTERIZER_CANVAS_BATCHER_H

// RasterizerCanvasBatcher: turns the draw commands of many canvas items
// into a few large vertex batches, so that thousands of sprites cost a
// handful of draw calls. Vertices are transformed on the CPU into canvas
// space; an item group is recorded first, single-rect items are moved next
// to others of their texture where nothing overlapping is passed, and then
// runs of consecutive items that draw alike are joined (join_sorted_items,
// try_join_item): the driver draws a joined item as one item, with one
// state set-up, one set of light passes and its commands in one flush.
// Within a flush a change of texture or colour starts a new batch (one
// draw call); at the flush colours move into the vertices when that saves
// enough draws, and the vertices are widened to the format the program
// reads (see BatchFVF).
//
// T_CANVAS is the driver's 2D renderer (derived from this class and from a
// RasterizerCanvasCommon); it gives:
//   int batch_item_formats() — the narrowest BatchFVF the current program reads
//   void render_batches() — upload batch_upload_data() and draw bdata.batches
//   BatchTexture batch_texture_lookup(RID) — the GL texture and its size
//   bool batch_item_reads_screen(const Item *) — its program reads the screen
//   void batch_draw_geometry(const Item *, const Transform2D &, const Color &, const Command *)
//     — draws a mesh, multimesh or particles command from the storage's
//       buffers (after the pending vertices were flushed)
//   void batch_draw_single_rect(const Item *, const Transform2D &, const Color &, const CommandRect *)
//     — draws a lone rect outside batches (single_rect_fallback)
//   bool batch_draw_streamed(const Item *, const Transform2D &, const Color &, const Command *)
//     — without batching, draws the command at once on its own (after
//       flushing what is pending); false leaves it to the batch vertices
//   bool batch_tiles_nine_patches() — the driver honours a nine-patch's tile
//     modes (false: the middle parts always stretch)
// and, for joining:
//   const T_STORAGE::Shader *material_canvas_shader(RID) — the material's
//     canvas item shader, or null
//   bool batch_skeleton_is_2d(RID) — a skeleton of the storage, in 2D
//   bool batch_join_program_differs(const Item *, RenderItemState &) — the
//     item needs another program than the items before it for a reason
//     of the driver's own (and it notes the item's)
//   void batch_item_joined(uint32_t joined, bool started) — an item was
//     added to joined item number `joined` (its first when started): the
//     joined items before it are complete
// T_STORAGE is the driver's storage. No GL call is made here.

#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/local_vector.h"
#include "drivers/gles_common/canvas_light_rules.h"
#include "servers/visual/rasterizer.h"

// Pure rules of the settings, outside the template so they test alone.
struct BatchSettings {
	bool use_batching = true;
	uint32_t max_join_item_commands = 16;
	float colored_vertex_format_threshold = 0.25f;
	// The threshold as set (clamped), before "never coloured" replaces it:
	// what the report shows.
	float colored_vertex_format_threshold_set = 0.25f;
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
	// Rects drawn from streamed vertices, never through the unit quad and
	// its rect uniforms (which some drivers draw flickering); only without
	// batching, since batches are streamed vertices already.
	bool nvidia_rect_flicker_workaround = false;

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
	// The start-up line (empty without batching); with p_options every value
	// follows on its own line.
	String report(bool p_options) const;
};

inline String BatchSettings::report(bool p_options) const {
	if (!use_batching) {
		return String(); // nothing is printed then
	}
	String text = "OpenGL ES Batching: ON";
	if (!p_options) {
		return text;
	}
	struct Row {
		const char *name;
		String value;
	};
	const Row rows[] = {
		{ "max_join_item_commands", itos(max_join_item_commands) },
		{ "colored_vertex_format_threshold", String(Variant(colored_vertex_format_threshold_set)) },
		{ "batch_buffer_size", itos(batch_buffer_size) },
		{ "light_scissor_area_threshold", String(Variant(light_scissor_area_threshold)) },
		{ "item_reordering_lookahead", itos(item_reordering_lookahead) },
		{ "light_max_join_items", itos(light_max_join_items) },
		{ "single_rect_fallback", String(Variant(single_rect_fallback)) },
		{ "debug_flash", String(Variant(flash_batching)) },
		{ "diagnose_frame", String(Variant(diagnose_frame)) },
	};
	text += "\n\tOPTIONS\n";
	const int count = int(sizeof(rows) / sizeof(rows[0]));
	for (int i = 0; i < count; i++) {
		text += String("\t") + rows[i].name + " " + rows[i].value;
		if (i + 1 < count) {
			text += "\n";
		}
	}
	return text;
}

inline void BatchSettings::derive(float p_raw_scissor_threshold, int p_max_join, int p_lookahead, int p_light_max_join) {
	light_scissor_on = p_raw_scissor_threshold <= 0.999f;
	light_scissor_area_threshold = light_scissor_on ? p_raw_scissor_threshold * p_raw_scissor_threshold * p_raw_scissor_threshold * p_raw_scissor_threshold : p_raw_scissor_threshold;
	light_scissor_area_threshold = CLAMP(light_scissor_area_threshold, 0.0f, 1.0f);
	max_join_item_commands = uint32_t(CLAMP(p_max_join, 0, 65535));
	item_reordering_lookahead = uint32_t(CLAMP(p_lookahead, 0, 65535));
	light_max_join_items = uint32_t(CLAMP(p_light_max_join, 0, 65535));
	colored_vertex_format_threshold = CLAMP(colored_vertex_format_threshold, 0.0f, 1.0f);
	colored_vertex_format_threshold_set = colored_vertex_format_threshold;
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
	nvidia_rect_flicker_workaround = !use_batching && bool(get("rendering/quality/2d/use_nvidia_rect_flicker_workaround", false));
	derive(scissor, max_join, lookahead, light_max_join);
}

// The vertex formats a flush can upload. Filling writes the regular one
// (position and uv); the colour of a run of vertices lives in its batch and
// reaches the program as a constant attribute. A flush widens the vertices
// only when it must: colours that change often enough (or per vertex), light
// angles of normal-mapped rects, a per-vertex modulate or transform.
struct BatchVertex {
	float pos[2];
	float uv[2];
};
struct BatchVertexColored {
	float pos[2];
	float uv[2];
	float col[4];
};
struct BatchVertexLightAngled {
	float pos[2];
	float uv[2];
	float col[4];
	float light_angle;
};
struct BatchVertexModulated {
	float pos[2];
	float uv[2];
	float col[4];
	float light_angle;
	float modulate[4];
};
struct BatchVertexLarge {
	float pos[2];
	float uv[2];
	float col[4];
	float light_angle;
	float modulate[4];
	float translate[2];
	float basis[4];
};
static_assert(sizeof(BatchVertex) == 16 && sizeof(BatchVertexColored) == 32 && sizeof(BatchVertexLightAngled) == 36 && sizeof(BatchVertexModulated) == 52 && sizeof(BatchVertexLarge) == 76, "The vertex arrays read these exact sizes.");

// A transform as a vertex carries it: origin, then the basis rows.
struct BatchXform {
	float translate[2];
	float basis[4];
};

enum BatchFVF {
	BFVF_REGULAR = 1,
	BFVF_COLORED,
	BFVF_LIGHT_ANGLED,
	BFVF_MODULATED,
	BFVF_LARGE,
	BFVF_MAX,
};

// Layout of each format (by BatchFVF - 1): the stride and the byte offset
// of each attribute, -1 when the format lacks it. The driver builds one
// vertex array per row; the translation writes the same offsets.
struct BatchFormatLayout {
	uint32_t stride;
	int color, light_angle, modulate, translate, basis;
};
static const BatchFormatLayout BATCH_FORMATS[BFVF_MAX - 1] = {
	{ 16, -1, -1, -1, -1, -1 },
	{ 32, 16, -1, -1, -1, -1 },
	{ 36, 16, 32, -1, -1, -1 },
	{ 52, 16, 32, 36, -1, -1 },
	{ 76, 16, 32, 36, 52, 60 },
};
static_assert(offsetof(BatchVertexLarge, light_angle) == 32 && offsetof(BatchVertexLarge, modulate) == 36 && offsetof(BatchVertexLarge, translate) == 52 && offsetof(BatchVertexLarge, basis) == 60, "The layout table follows the structs.");

// A texture as a batch binds it.
struct BatchTexture {
	uint32_t gl_id = 0;
	float tex_pixel_size[2] = { 1, 1 }; // 1/width, 1/height; 1 without a texture
	bool repeat_ok = false; // the texture's own wrap repeats
	bool valid = false; // a texture of the game's (not the default white one)
	bool exists = false; // the handle names a texture record (usable or not)
	bool filtered = true; // sampled linearly: uv contraction is for unfiltered ones
};

// The batch view of a texture record: p_usable (an active record of the
// driver) with a size is valid; without one the batch binds p_gl_id, the
// driver's default texture.
inline BatchTexture batch_texture_make(uint32_t p_gl_id, bool p_usable, int p_width, int p_height, uint32_t p_flags) {
	BatchTexture tex;
	tex.gl_id = p_gl_id;
	if (p_usable && p_width && p_height) {
		tex.valid = true;
		tex.tex_pixel_size[0] = 1.0f / p_width;
		tex.tex_pixel_size[1] = 1.0f / p_height;
		tex.repeat_ok = p_flags & (RedoruRezize::TEXTURE_FLAG_REPEAT | RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT);
		tex.filtered = p_flags & RedoruRezize::TEXTURE_FLAG_FILTER;
	}
	return tex;
}

// p_a * p_b per channel, as Color's operator* gives it, but inline: that
// operator lives in another unit and its call was a fifth of a sprite's fill.
inline Color batch_color_mul(const Color &p_a, const Color &p_b) {
	return Color(p_a.r * p_b.r, p_a.g * p_b.g, p_a.b * p_b.b, p_a.a * p_b.a);
}

// The angle a normal-mapped rect hands the lighting: the direction of its
// x axis on screen, plus one so that zero stays free for "none", negated
// when the rect shows mirrored (one flip, or a mirroring transform).
inline float batch_rect_light_angle(const Transform2D &p_xform, bool p_flip_h, bool p_flip_v) {
	bool negate = p_flip_h != p_flip_v;
	const Vector2 x = p_xform.elements[0], y = p_xform.elements[1];
	if (x.x * y.y - x.y * y.x < 0) {
		negate = !negate;
	}
	float angle = Math::atan2(y.x, x.x);
	if (angle < 0) {
		angle += float(Math_TAU);
	}
	if (p_flip_h) {
		angle = Math::fmod(angle + float(Math_PI), float(Math_TAU));
	}
	angle += 1.0f;
	return negate ? -angle : angle;
}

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
		bool vertex_colored = false; // colours per vertex in vertex_colors, `color` unused
		bool light_angled = false; // its vertices have angles in vertex_light_angles
		bool smooth = false; // lines drawn antialiased (the driver's line smoothing on)
		uint32_t gl_texture = 0;
		RID normal_map; // bound for the batch's draw; batches with other normal maps never merge
		float tex_pixel_size[2] = { 1, 1 };
		uint32_t first_vert = 0;
		uint32_t num_verts = 0;
		Color color; // of every vertex unless vertex_colored
	};

	typedef CanvasSortItem BSortItem;

	// What an item's commands are, as joining compares it with the item
	// that started the joined item (and a fill sequence with its batches).
	enum BatchTypeFlags : uint32_t {
		BTF_RECT = 2, // rects and nine-patches
		BTF_LINE = 4,
		BTF_LINE_AA = 8,
		BTF_POLY = 16,
	};
	// A joined item's batch flags: what its shader reads (as the shader
	// records say it) and the vertex format that asks for.
	enum BatchFlags : uint32_t {
		BATCH_NO_COLOR_BAKING = 1, // reads COLOR or MODULATE
		BATCH_NO_VERTEX_BAKING = 2, // reads VERTEX
		BATCH_USE_MODULATED_FVF = 4,
		BATCH_USE_LARGE_FVF = 8,
	};

	typedef CanvasJoinedItem BItemJoined;
	typedef CanvasJoinedEntry BItemEntry;

	struct BatchData {
		BatchSettings settings;
		// Filled in the regular format; fixed capacity, never grown.
		LocalVector<BatchVertex, uint32_t> vertices;
		// Per-vertex extras at the index of their vertex, written only for
		// the batches that carry them; read by the translation.
		LocalVector<Color, uint32_t> vertex_colors;
		LocalVector<float, uint32_t> vertex_light_angles;
		LocalVector<Color, uint32_t> vertex_final_modulates;
		LocalVector<BatchXform, uint32_t> vertex_xforms;
		LocalVector<uint8_t, uint32_t> wide_vertices; // the flush's vertices in a wider format
		LocalVector<Batch, uint32_t> batches;
		LocalVector<Batch, uint32_t> translated_batches;
		// Ranges of vertices (first, end) of the flush that draw no pixel.
		LocalVector<uint32_t, uint32_t> culled_vertices;
		LocalVector<BSortItem, uint32_t> sort_list; // the item group, in drawing order
		// The group's joined items and their items, in drawing order.
		LocalVector<BItemJoined, uint32_t> joined_items;
		LocalVector<BItemEntry, uint32_t> joined_item_entries;
		uint32_t vertex_count = 0; // used entries of vertices
		uint32_t quad_count = 0; // rect quads of the current flush
		uint32_t color_change_count = 0; // rects whose colour differs from the batch before (the first of a flush counts)
		int current_fvf = BFVF_REGULAR; // the format the flush uploads (chosen by it)
		bool colored_vertices_on = false; // the current flush carries colours per vertex
		bool light_angles_on = false; // some vertex of the flush has a light angle
		bool modulates_on = false; // vertices of the flush carry the item's modulate
		bool xforms_on = false; // vertices of the flush carry the item's transform
		uint32_t flush_count = 0; // flushes since the start (tests read it)
		int last_flush_fvf = 0; // the format the last flush uploaded (tests read it)
		uint32_t single_rect_fallbacks = 0; // rects drawn outside batches (tests read it)
	} bdata;

protected:
	// The per-item state the filler works with.
	struct FillState {
		Transform2D xform; // item transform times the command transform
		Transform2D item_xform;
		Color modulate; // item final modulate times the canvas modulate (1 when per vertex)
		Color vertex_modulate; // the modulate per-vertex formats carry
		Transform2D vertex_xform; // the transform the large format carries
		const Item *item = nullptr;
	};

	T_CANVAS *get_this() { return static_cast<T_CANVAS *>(this); }

	// A geometry command handed to the canvas's _draw_mesh, _draw_multimesh
	// or _draw_particles (a driver without particles draws none there).
	void batch_dispatch_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const typename Item::Command *p_command) {
		switch (p_command->type) {
			case Item::Command::TYPE_MESH:
				get_this()->_draw_mesh(p_item, p_xform, p_modulate, static_cast<const typename Item::CommandMesh *>(p_command));
				break;
			case Item::Command::TYPE_MULTIMESH:
				get_this()->_draw_multimesh(p_item, p_xform, p_modulate, static_cast<const typename Item::CommandMultiMesh *>(p_command));
				break;
			case Item::Command::TYPE_PARTICLES:
				get_this()->_draw_particles(p_item, p_xform, p_modulate, static_cast<const typename Item::CommandParticles *>(p_command));
				break;
			default:
				break;
		}
	}

	void batch_initialize() {
		bdata.settings.read();
		// Without batching a flush still holds one item's commands.
		const uint32_t capacity = bdata.settings.use_batching ? bdata.settings.vertex_capacity : 4096;
		bdata.vertices.resize(capacity);
		bdata.vertex_colors.resize(capacity);
		bdata.vertex_light_angles.resize(capacity);
		bdata.vertex_final_modulates.resize(capacity);
		bdata.vertex_xforms.resize(capacity);
		bdata.wide_vertices.resize(capacity * uint32_t(sizeof(BatchVertexLarge)));
		_batch_reset_flush();
		if (bdata.settings.use_batching) {
			print_line(bdata.settings.report(OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()));
		}
	}

	uint32_t batch_vertex_capacity() const { return bdata.vertices.size(); }

	void _batch_reset_flush() {
		bdata.vertex_count = 0;
		bdata.quad_count = 0;
		bdata.color_change_count = 0;
		bdata.batches.clear();
		bdata.culled_vertices.clear();
		bdata.colored_vertices_on = bdata.light_angles_on = false;
		bdata.current_fvf = BFVF_REGULAR;
	}

	// The format of the pending vertices: the narrowest that holds what they
	// carry. Colours move into the vertices when batches carry them per
	// vertex, or when colour changes alone split at least the threshold's
	// share of the quads into batches (one wider upload then costs less than
	// the draws).
	int _batch_choose_format() {
		bool colored = false;
		for (uint32_t i = 0; i < bdata.batches.size() && !colored; i++) {
			colored = bdata.batches[i].vertex_colored;
		}
		if (!colored && bdata.quad_count) {
			// Signed: rects that follow a batch of their own colour change
			// it no time, and (0 - 1) / quads stays below any threshold.
			colored = float(int64_t(bdata.color_change_count) - 1) / float(bdata.quad_count) >= bdata.settings.colored_vertex_format_threshold;
		}
		bdata.colored_vertices_on = colored || bdata.light_angles_on || bdata.modulates_on || bdata.xforms_on;
		if (bdata.xforms_on) {
			return BFVF_LARGE;
		}
		if (bdata.modulates_on) {
			return BFVF_MODULATED;
		}
		if (bdata.light_angles_on) {
			return BFVF_LIGHT_ANGLED;
		}
		return colored ? BFVF_COLORED : BFVF_REGULAR;
	}

	static void _put_floats(uint8_t *r_dst, int p_offset, const float *p_src, uint32_t p_count) {
		if (p_offset >= 0) {
			memcpy(r_dst + p_offset, p_src, p_count * sizeof(float));
		}
	}

	// Writes the pending vertices in the chosen wide format and merges
	// neighbouring batches that differed only by colour: once the colour is
	// in the vertices they draw as one.
	void _batch_translate(int p_fvf) {
		const BatchFormatLayout &layout = BATCH_FORMATS[p_fvf - 1];
		uint8_t *out = bdata.wide_vertices.ptr();
		bdata.translated_batches.clear();
		static const float NO_ANGLE = 0.0f;
		for (uint32_t b = 0; b < bdata.batches.size(); b++) {
			const Batch &src = bdata.batches[b];
			const uint32_t end = src.first_vert + src.num_verts;
			for (uint32_t v = src.first_vert; v < end; v++) {
				uint8_t *dst = out + size_t(v) * layout.stride;
				memcpy(dst, &bdata.vertices[v], sizeof(BatchVertex));
				const Color &c = src.vertex_colored ? bdata.vertex_colors[v] : src.color;
				_put_floats(dst, layout.color, &c.r, 4);
				_put_floats(dst, layout.light_angle, src.light_angled ? &bdata.vertex_light_angles[v] : &NO_ANGLE, 1);
				_put_floats(dst, layout.modulate, &bdata.vertex_final_modulates[v].r, 4);
				if (layout.translate >= 0) {
					_put_floats(dst, layout.translate, bdata.vertex_xforms[v].translate, 2);
					_put_floats(dst, layout.basis, bdata.vertex_xforms[v].basis, 4);
				}
			}
			Batch *last = bdata.translated_batches.size() ? &bdata.translated_batches[bdata.translated_batches.size() - 1] : nullptr;
			if (last && last->type == src.type && last->gl_texture == src.gl_texture && last->tile == src.tile && last->normal_map == src.normal_map && last->smooth == src.smooth && last->first_vert + last->num_verts == src.first_vert) {
				last->num_verts += src.num_verts;
			} else {
				bdata.translated_batches.push_back(src);
			}
		}
		SWAP(bdata.batches, bdata.translated_batches);
	}

	// Draws what is pending and starts an empty flush.
	void batch_flush() {
		if (bdata.vertex_count) {
			bdata.current_fvf = _batch_choose_format();
			if (bdata.current_fvf != BFVF_REGULAR) {
				_batch_translate(bdata.current_fvf);
			}
			if (bdata.culled_vertices.size()) {
				_batch_drop_culled();
			}
			get_this()->render_batches();
			bdata.flush_count++;
			bdata.last_flush_fvf = bdata.current_fvf;
		}
		_batch_reset_flush();
	}

	// Vertices [p_first, vertex_count) that would draw no pixel: they stay
	// in their batches (which are what they would be with them) but are
	// neither uploaded nor drawn.
	void batch_cull_vertices(uint32_t p_first) {
		if (p_first < bdata.vertex_count) {
			bdata.culled_vertices.push_back(p_first);
			bdata.culled_vertices.push_back(bdata.vertex_count);
		}
	}

	// Takes the culled vertices out of the upload, each batch keeping the
	// rest of its own (a batch may be left with none).
	void _batch_drop_culled() {
		const uint32_t stride = BATCH_FORMATS[bdata.current_fvf - 1].stride;
		uint8_t *data = bdata.current_fvf == BFVF_REGULAR ? reinterpret_cast<uint8_t *>(bdata.vertices.ptr()) : bdata.wide_vertices.ptr();
		const uint32_t *culled = bdata.culled_vertices.ptr();
		const uint32_t ranges = bdata.culled_vertices.size() / 2;
		uint32_t c = 0, w = 0;
		for (uint32_t i = 0; i < bdata.batches.size(); i++) {
			Batch &b = bdata.batches[i];
			uint32_t v = b.first_vert;
			const uint32_t end = v + b.num_verts;
			b.first_vert = w;
			while (v < end) {
				while (c < ranges && culled[c * 2 + 1] <= v) {
					c++;
				}
				if (c < ranges && culled[c * 2] <= v) {
					v = MIN(end, culled[c * 2 + 1]);
					continue;
				}
				const uint32_t stop = c < ranges ? MIN(end, culled[c * 2]) : end;
				if (w != v) {
					memmove(data + size_t(w) * stride, data + size_t(v) * stride, size_t(stop - v) * stride);
				}
				w += stop - v;
				v = stop;
			}
			b.num_verts = w - b.first_vert;
		}
		bdata.vertex_count = w;
	}

	// The bytes the flush uploads, in its format.
	const void *batch_upload_data() const {
		return bdata.current_fvf == BFVF_REGULAR ? (const void *)bdata.vertices.ptr() : (const void *)bdata.wide_vertices.ptr();
	}
	size_t batch_upload_bytes() const { return size_t(bdata.vertex_count) * BATCH_FORMATS[bdata.current_fvf - 1].stride; }

	// Room for p_count vertices of a batch of p_type with p_texture and one
	// colour (or colours per vertex): the index of the first vertex to
	// write, after a flush when the buffer is full; -1 when it never fits.
	int64_t _batch_request(BatchType p_type, const BatchTexture &p_texture, bool p_tile, uint32_t p_count, const Color &p_color, bool p_vertex_colored, RID p_normal_map = RID()) {
		if (bdata.vertex_count + p_count > bdata.vertices.size()) {
			batch_flush();
			if (p_count > bdata.vertices.size()) {
				return -1;
			}
		}
		Batch *last = bdata.batches.size() ? &bdata.batches[bdata.batches.size() - 1] : nullptr;
		const bool same_source = last && last->type == p_type && last->gl_texture == p_texture.gl_id && last->tile == p_tile && last->vertex_colored == p_vertex_colored && last->normal_map == p_normal_map && last->smooth == fill_smooth;
		// A rect counts as a colour change against whatever batch it
		// follows, also one of another texture or kind, and the first of a
		// flush follows none: every colour counts once per run.
		if (p_type == BTYPE_RECT && (!last || last->color != p_color)) {
			bdata.color_change_count++;
		}
		if (!same_source || (!p_vertex_colored && last->color != p_color)) {
			Batch b;
			b.type = p_type;
			b.gl_texture = p_texture.gl_id;
			b.tex_pixel_size[0] = p_texture.tex_pixel_size[0];
			b.tex_pixel_size[1] = p_texture.tex_pixel_size[1];
			b.tile = p_tile;
			b.vertex_colored = p_vertex_colored;
			b.normal_map = p_normal_map;
			b.smooth = fill_smooth;
			b.color = p_color;
			b.first_vert = bdata.vertex_count;
			bdata.batches.push_back(b);
			last = &bdata.batches[bdata.batches.size() - 1];
		}
		const uint32_t first = bdata.vertex_count;
		bdata.vertex_count += p_count;
		last->num_verts += p_count;
		return first;
	}

	// The extras of vertices [p_first, p_first + p_count) that the formats
	// of their item need.
	void _put_extras(const FillState &p_state, uint32_t p_first, uint32_t p_count) {
		if (bdata.modulates_on) {
			for (uint32_t i = 0; i < p_count; i++) {
				bdata.vertex_final_modulates[p_first + i] = p_state.vertex_modulate;
			}
		}
		if (bdata.xforms_on) {
			const Transform2D &t = p_state.vertex_xform;
			const BatchXform x = { { t.elements[2].x, t.elements[2].y }, { t.elements[0].x, t.elements[1].x, t.elements[0].y, t.elements[1].y } };
			for (uint32_t i = 0; i < p_count; i++) {
				bdata.vertex_xforms[p_first + i] = x;
			}
		}
	}

	static void _put(BatchVertex &r_v, const Vector2 &p_pos, float p_u, float p_v) {
		r_v.pos[0] = p_pos.x;
		r_v.pos[1] = p_pos.y;
		r_v.uv[0] = p_u;
		r_v.uv[1] = p_v;
	}

	// A quad of local corners (in order around) with their uvs; returns the
	// index of its first vertex, -1 when nothing was written.
	int64_t _add_quad(const FillState &p_state, const BatchTexture &p_tex, bool p_tile, const Vector2 p_points[4], const Vector2 p_uvs[4], const Color &p_color, RID p_normal_map = RID()) {
		const int64_t first = _batch_request(BTYPE_RECT, p_tex, p_tile, 4, p_color, false, p_normal_map);
		if (first < 0) {
			return first;
		}
		BatchVertex *v = &bdata.vertices[uint32_t(first)];
		for (int i = 0; i < 4; i++) {
			_put(v[i], p_state.xform.xform(p_points[i]), p_uvs[i].x, p_uvs[i].y);
		}
		bdata.quad_count++;
		_put_extras(p_state, uint32_t(first), 4);
		return first;
	}

	void _fill_rect(const FillState &p_state, const Item::CommandRect *p_rect) {
		const Color color = batch_color_mul(p_rect->modulate, p_state.modulate);
		const BatchTexture tex = get_this()->batch_texture_lookup(p_rect->texture);
		const Rect2 &r = p_rect->rect;
		Vector2 points[4] = { r.position, Vector2(r.position.x + r.size.x, r.position.y), r.position + r.size, Vector2(r.position.x, r.position.y + r.size.y) };
		Rect2 src(0, 0, 1, 1);
		bool tile = false;
		if (tex.valid && (p_rect->flags & Item::FLAG_REGION)) {
			src = Rect2(p_rect->source.position.x * tex.tex_pixel_size[0], p_rect->source.position.y * tex.tex_pixel_size[1],
					p_rect->source.size.x * tex.tex_pixel_size[0], p_rect->source.size.y * tex.tex_pixel_size[1]);
			tile = (p_rect->flags & Item::FLAG_TILE) && !tex.repeat_ok;
			// Unfiltered regions of an atlas may sample their neighbour's
			// edge on some hardware: shrink them by a hair when asked.
			if (bdata.settings.uv_contract && !tex.filtered) {
				const float c = bdata.settings.uv_contract_amount;
				src.position += Vector2(c, c);
				src.size -= Vector2(c, c) * 2;
			}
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
		const bool normal_mapped = p_rect->normal_map.is_valid();
		const int64_t first = _add_quad(p_state, tex, tile, points, uvs, color, normal_mapped ? p_rect->normal_map : RID());
		if (first < 0 || !normal_mapped) {
			return;
		}
		const float angle = batch_rect_light_angle(bdata.xforms_on ? p_state.vertex_xform * p_state.xform : p_state.xform, p_rect->flags & Item::FLAG_FLIP_H, p_rect->flags & Item::FLAG_FLIP_V);
		for (uint32_t i = 0; i < 4; i++) {
			bdata.vertex_light_angles[uint32_t(first) + i] = angle;
		}
		bdata.batches[bdata.batches.size() - 1].light_angled = true;
		bdata.light_angles_on = true;
	}

	// The nine-patch step of filling a joined item's commands.
	void _fill_ninepatch(const FillState &p_state, const Item::CommandNinePatch *p_np) {
		QV_REPORTS_AS("prefill_joined_item");
		const BatchTexture tex = get_this()->batch_texture_lookup(p_np->texture);
		if (!tex.valid) {
			if (tex.exists) {
				WARN_PRINT("Cannot set empty texture to NinePatch.");
			} else {
				WARN_PRINT("NinePatch without texture not supported yet in GLES2 backend, skipping.");
			}
			return;
		}
		const Color color = batch_color_mul(p_np->color, p_state.modulate);
		Rect2 source = p_np->source;
		// Only an empty source means the whole texture; a source empty on
		// one axis alone draws its one column or row stretched.
		if (source.size.x == 0 && source.size.y == 0) {
			source.size = Vector2(1.0f / tex.tex_pixel_size[0], 1.0f / tex.tex_pixel_size[1]);
		}
		const Rect2 &r = p_np->rect;
		// Scaling mode shrinks the borders with a patch drawn smaller than
		// its source, so that they never cross.
		float scale = 1.0f;
		if (bdata.settings.ninepatch_mode == 1 && source.size.x != 0 && source.size.y != 0) {
			scale = MIN(MIN(r.size.y / source.size.y, r.size.x / source.size.x), 1.0f);
		}
		const float *m = p_np->margin; // left, top, right, bottom
		const float xs[4] = { r.position.x, r.position.x + m[0] * scale, r.position.x + r.size.x - m[2] * scale, r.position.x + r.size.x };
		const float ys[4] = { r.position.y, r.position.y + m[1] * scale, r.position.y + r.size.y - m[3] * scale, r.position.y + r.size.y };
		const float us[4] = { source.position.x, source.position.x + m[0], source.position.x + source.size.x - m[2], source.position.x + source.size.x };
		const float vs[4] = { source.position.y, source.position.y + m[1], source.position.y + source.size.y - m[3], source.position.y + source.size.y };
		const bool tiles = get_this()->batch_tiles_nine_patches();
		RedoruRezize::NinePatchAxisMode axis_x = tiles ? p_np->axis_x : RedoruRezize::NINE_PATCH_STRETCH;
		RedoruRezize::NinePatchAxisMode axis_y = tiles ? p_np->axis_y : RedoruRezize::NINE_PATCH_STRETCH;
		// Each copy of the middle is a quad here: a one-texel middle tiled
		// both ways over a 16384-pixel rect would be 268 million of them
		// and hang the frame. Past the budget the axis with more copies
		// stretches.
		int copies_x = _nine_patch_copies(xs, us, axis_x), copies_y = _nine_patch_copies(ys, vs, axis_y);
		while (int64_t(MAX(copies_x, 1)) * MAX(copies_y, 1) > NINE_PATCH_MAX_QUADS) {
			if (copies_x >= copies_y) {
				axis_x = RedoruRezize::NINE_PATCH_STRETCH;
				copies_x = 0;
			} else {
				axis_y = RedoruRezize::NINE_PATCH_STRETCH;
				copies_y = 0;
			}
		}
		LocalVector<NinePatchSpan> &columns = nine_patch_columns;
		LocalVector<NinePatchSpan> &rows = nine_patch_rows;
		_nine_patch_spans(xs, us, axis_x, copies_x, columns);
		_nine_patch_spans(ys, vs, axis_y, copies_y, rows);
		const uint32_t column_count = columns.size(), row_count = rows.size();
		for (uint32_t y = 0; y < row_count; y++) {
			for (uint32_t x = 0; x < column_count; x++) {
				if (columns[x].inner && rows[y].inner && !p_np->draw_center) {
					continue;
				}
				const NinePatchSpan &cx = columns[x];
				const NinePatchSpan &cy = rows[y];
				const Vector2 points[4] = { Vector2(cx.from, cy.from), Vector2(cx.to, cy.from), Vector2(cx.to, cy.to), Vector2(cx.from, cy.to) };
				const float u0 = cx.src_from * tex.tex_pixel_size[0], u1 = cx.src_to * tex.tex_pixel_size[0];
				const float v0 = cy.src_from * tex.tex_pixel_size[1], v1 = cy.src_to * tex.tex_pixel_size[1];
				const Vector2 uvs[4] = { Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1) };
				_add_quad(p_state, tex, false, points, uvs, color, p_np->normal_map);
			}
		}
	}

	// One run of a nine-patch along an axis: the destination from..to
	// shows the texels src_from..src_to.
	struct NinePatchSpan {
		float from, to;
		float src_from, src_to;
		bool inner; // between the margins
	};
	// The middle quads one nine-patch may make (see _fill_ninepatch).
	static constexpr int64_t NINE_PATCH_MAX_QUADS = 1 << 16;
	LocalVector<NinePatchSpan> nine_patch_columns, nine_patch_rows;

	// The copies of the inner part along one axis from the four cuts of
	// the destination (p_d) and of the source (p_s): none when it
	// stretches, as many as its texel size needs (the last one cut) for
	// tiling, a whole number (rounded to nearest, at least one) for tile fit.
	static int _nine_patch_copies(const float p_d[4], const float p_s[4], RedoruRezize::NinePatchAxisMode p_mode) {
		const double length = double(p_d[2]) - p_d[1];
		const double patch = double(p_s[2]) - p_s[1];
		if (!(length > 0 && patch > 0)) {
			return 0;
		}
		// Whatever the count, it is above the budget past this.
		const double copies = p_mode == RedoruRezize::NINE_PATCH_TILE ? Math::ceil(length / patch) : p_mode == RedoruRezize::NINE_PATCH_TILE_FIT ? MAX(1.0, Math::floor(length / patch + 0.5)) : 0.0;
		return int(MIN(copies, double(NINE_PATCH_MAX_QUADS + 1)));
	}

	// The spans of one axis: the two borders round the inner part,
	// stretched (p_copies 0), repeated at its texel size with the last
	// copy cut, or repeated p_copies times scaled to fill exactly.
	static void _nine_patch_spans(const float p_d[4], const float p_s[4], RedoruRezize::NinePatchAxisMode p_mode, int p_copies, LocalVector<NinePatchSpan> &r_spans) {
		r_spans.clear();
		r_spans.push_back({ p_d[0], p_d[1], p_s[0], p_s[1], false });
		const float length = p_d[2] - p_d[1];
		const float patch = p_s[2] - p_s[1];
		if (p_copies < 1) {
			r_spans.push_back({ p_d[1], p_d[2], p_s[1], p_s[2], true });
		} else if (p_mode == RedoruRezize::NINE_PATCH_TILE) {
			for (int i = 0; i < p_copies; i++) {
				const float from = p_d[1] + i * patch;
				const float to = MIN(from + patch, p_d[2]);
				r_spans.push_back({ from, to, p_s[1], p_s[1] + (to - from), true });
			}
		} else {
			const float step = length / p_copies;
			for (int i = 0; i < p_copies; i++) {
				const float to = i == p_copies - 1 ? p_d[2] : p_d[1] + (i + 1) * step;
				r_spans.push_back({ p_d[1] + i * step, to, p_s[1], p_s[2], true });
			}
		}
		r_spans.push_back({ p_d[2], p_d[3], p_s[2], p_s[3], false });
	}

	// Independent triangles (or lines, points) from a vertex list, through
	// indices when given; split across flushes at whole primitives.
	void _fill_list(const FillState &p_state, BatchType p_type, const BatchTexture &p_tex, const Vector2 *p_points, int p_point_count, const int *p_indices, int p_count, const Color *p_colors, int p_color_count, const Vector2 *p_uvs, RID p_normal_map = RID()) {
		const uint32_t per = p_type == BTYPE_TRIANGLES ? 3 : p_type == BTYPE_LINES ? 2 : 1;
		int done = 0;
		while (done < p_count) {
			uint32_t room = bdata.vertices.size() - bdata.vertex_count;
			if (room < per) {
				batch_flush();
				room = bdata.vertices.size();
			}
			const uint32_t chunk = MIN(uint32_t(p_count - done), room - room % per);
			// One colour for all stays in the batch; several go per vertex,
			// and polygons always carry theirs per vertex: polygons of one
			// texture then share a batch whatever their colours.
			const bool per_vertex = p_color_count > 1 || fill_vertex_colored;
			const Color single = batch_color_mul(p_color_count == 1 ? p_colors[0] : Color(1, 1, 1, 1), p_state.modulate);
			const int64_t first = _batch_request(p_type, p_tex, false, chunk, per_vertex ? Color(1, 1, 1, 1) : single, per_vertex, p_normal_map);
			if (first < 0) {
				return;
			}
			BatchVertex *v = &bdata.vertices[uint32_t(first)];
			Color *colors = &bdata.vertex_colors[uint32_t(first)];
			for (uint32_t i = 0; i < chunk; i++) {
				const int index = p_indices ? p_indices[done + i] : done + int(i);
				if (index < 0 || index >= p_point_count) {
					// Never reached with server-checked commands; degenerate rather than read outside.
					_put(v[i], Vector2(), 0, 0);
					colors[i] = Color(0, 0, 0, 0);
					continue;
				}
				if (per_vertex) {
					// Points beyond the colour list take its last colour.
					colors[i] = batch_color_mul(p_color_count ? p_colors[MIN(index, p_color_count - 1)] : Color(1, 1, 1, 1), p_state.modulate);
				}
				const Vector2 uv = p_uvs ? p_uvs[index] : Vector2();
				_put(v[i], p_state.xform.xform(p_points[index]), uv.x, uv.y);
			}
			_put_extras(p_state, uint32_t(first), chunk);
			done += int(chunk);
		}
	}

	// Lines filled while p_smooth holds draw antialiased.
	void _fill_lines(const FillState &p_state, bool p_smooth, const BatchTexture &p_tex, const Vector2 *p_points, int p_point_count, const int *p_indices, int p_count, const Color *p_colors, int p_color_count, const Vector2 *p_uvs) {
		fill_smooth = p_smooth;
		_fill_list(p_state, BTYPE_LINES, p_tex, p_points, p_point_count, p_indices, p_count, p_colors, p_color_count, p_uvs);
		fill_smooth = false;
	}

	void _fill_line(const FillState &p_state, const Item::CommandLine *p_line) {
		const Color color = p_line->color;
		if (p_line->width <= 1) {
			const Vector2 points[2] = { p_line->from, p_line->to };
			_fill_lines(p_state, p_line->antialiased, get_this()->batch_texture_lookup(RID()), points, 2, nullptr, 2, &color, 1, nullptr);
			return;
		}
		Vector2 t = (p_line->to - p_line->from).normalized().tangent() * (p_line->width * 0.5f);
		const Vector2 points[4] = { p_line->from + t, p_line->to + t, p_line->to - t, p_line->from - t };
		Vector2 uvs[4];
		_add_quad(p_state, get_this()->batch_texture_lookup(RID()), false, points, uvs, batch_color_mul(color, p_state.modulate));
		if (p_line->antialiased) {
			// The quad's four edges, smoothed, soften its sides: a wide
			// line draws command by command, each edge a draw of its own.
			static const int EDGES[8] = { 0, 1, 1, 2, 2, 3, 3, 0 };
			for (int e = 0; e < 4; e++) {
				batch_flush();
				_fill_lines(p_state, true, get_this()->batch_texture_lookup(RID()), points, 4, EDGES + e * 2, 2, &color, 1, nullptr);
			}
		}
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

	// Index pairs of the lines joining p_count points (p_indices, or the
	// points in order when null) one after another, and the last back to
	// the first when p_loop.
	void _line_pairs(const int *p_indices, int p_count, bool p_loop) {
		LocalVector<int, uint32_t> &pairs = scratch_indices;
		pairs.clear();
		for (int i = 0; i + 1 < p_count || (p_loop && p_count > 2 && i < p_count); i++) {
			const int a = i, b = (i + 1) % p_count;
			pairs.push_back(p_indices ? p_indices[a] : a);
			pairs.push_back(p_indices ? p_indices[b] : b);
		}
	}

	void _fill_polyline(const FillState &p_state, const Item::CommandPolyLine *p_pline) {
		const int n = p_pline->lines.size();
		if (p_pline->triangles.size()) {
			_fill_strip(p_state, p_pline->triangles, p_pline->triangle_colors, false);
			// A wide line keeps its outline (an antialiased one has one),
			// smoothed, around the strip.
			if (!p_pline->multiline && n) {
				_line_pairs(nullptr, n, true);
				_fill_lines(p_state, true, get_this()->batch_texture_lookup(RID()), p_pline->lines.ptr(), n, scratch_indices.ptr(), int(scratch_indices.size()), p_pline->line_colors.ptr(), p_pline->line_colors.size(), nullptr);
			}
			return;
		}
		if (p_pline->multiline) {
			_fill_lines(p_state, p_pline->antialiased, get_this()->batch_texture_lookup(RID()), p_pline->lines.ptr(), n, nullptr, n - n % 2, p_pline->line_colors.ptr(), p_pline->line_colors.size(), nullptr);
			return;
		}
		_line_pairs(nullptr, n, false);
		_fill_lines(p_state, p_pline->antialiased, get_this()->batch_texture_lookup(RID()), p_pline->lines.ptr(), n, scratch_indices.ptr(), int(scratch_indices.size()), p_pline->line_colors.ptr(), p_pline->line_colors.size(), nullptr);
	}

	void _fill_primitive(const FillState &p_state, const Item::CommandPrimitive *p_prim) {
		const int n = p_prim->points.size();
		if (n < 1) {
			ERR_PRINT("Condition \"primitive->points.size() < 1\" is true. Continuing.");
			return;
		}
		const BatchTexture tex = get_this()->batch_texture_lookup(p_prim->texture);
		const Vector2 *uvs = p_prim->uvs.size() == n ? p_prim->uvs.ptr() : nullptr;
		if (n == 1) {
			_fill_list(p_state, BTYPE_POINTS, tex, p_prim->points.ptr(), 1, nullptr, 1, p_prim->colors.ptr(), p_prim->colors.size(), uvs, p_prim->normal_map);
		} else if (n == 2) {
			_fill_list(p_state, BTYPE_LINES, tex, p_prim->points.ptr(), 2, nullptr, 2, p_prim->colors.ptr(), p_prim->colors.size(), uvs, p_prim->normal_map);
		} else {
			static const int FAN[6] = { 0, 1, 2, 0, 2, 3 };
			_fill_list(p_state, BTYPE_TRIANGLES, tex, p_prim->points.ptr(), n, FAN, n == 3 ? 3 : 6, p_prim->colors.ptr(), p_prim->colors.size(), uvs, p_prim->normal_map);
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
		const bool skinned = p_state.item && p_state.item->skeleton.is_valid();
		// Posed here also when the project turns software skinning off: the
		// canvas programs of these drivers have no skeleton stage, and a
		// polygon left to one would show unposed.
		if (skinned && RasterizerStorage::base_singleton) {
			scratch_points.resize(uint32_t(n));
			_software_skin_poly(p_state, p_poly, scratch_points.ptr());
			FillState posed = p_state;
			posed.xform = Transform2D(); // the points are in canvas space already
			fill_vertex_colored = true;
			_fill_list(posed, BTYPE_TRIANGLES, tex, scratch_points.ptr(), n, indices, count - count % 3, p_poly->colors.ptr(), p_poly->colors.size(), uvs, p_poly->normal_map);
			fill_vertex_colored = false;
			_fill_polygon_outline(posed, tex, p_poly, scratch_points.ptr(), count, skinned);
			return;
		}
		fill_vertex_colored = true;
		_fill_list(p_state, BTYPE_TRIANGLES, tex, p_poly->points.ptr(), n, indices, count - count % 3, p_poly->colors.ptr(), p_poly->colors.size(), uvs, p_poly->normal_map);
		fill_vertex_colored = false;
		_fill_polygon_outline(p_state, tex, p_poly, p_poly->points.ptr(), count, skinned);
	}

	// An antialiased polygon's smoothed outline: through its indices when
	// it asks for that, else around its points. Only polygons drawn command
	// by command have one (all of them without batching; with it, those
	// with a normal map or a skeleton posed on the GPU): batches of
	// polygons carry their triangles alone.
	void _fill_polygon_outline(const FillState &p_state, const BatchTexture &p_tex, const Item::CommandPolygon *p_poly, const Vector2 *p_points, int p_count, bool p_skinned) {
		const bool by_command = !bdata.settings.use_batching || p_poly->normal_map.is_valid() || (p_skinned && !bdata.settings.use_software_skinning);
		if (!p_poly->antialiased || !by_command) {
			return;
		}
		const int n = p_poly->points.size();
		const Vector2 *uvs = p_poly->uvs.size() == n ? p_poly->uvs.ptr() : nullptr;
		if (p_poly->antialiasing_use_indices && p_poly->indices.size()) {
			_line_pairs(p_poly->indices.ptr(), MIN(p_count, p_poly->indices.size()), false);
		} else {
			_line_pairs(nullptr, n, true);
		}
		_fill_lines(p_state, true, p_tex, p_points, n, scratch_indices.ptr(), int(scratch_indices.size()), p_poly->colors.ptr(), p_poly->colors.size(), uvs);
	}

	// A circle is a 32-sided fan around its centre, the first corner
	// straight below it (sine for x, cosine for y), angles in double.
	void _fill_circle(const FillState &p_state, const Item::CommandCircle *p_circle) {
		enum { SEGMENTS = 32 };
		Vector2 points[SEGMENTS + 1];
		for (int i = 0; i < SEGMENTS; i++) {
			const double angle = i * Math_PI * 2.0 / SEGMENTS;
			points[i] = p_circle->pos + Vector2(float(Math::sin(angle)), float(Math::cos(angle))) * p_circle->radius;
		}
		points[SEGMENTS] = p_circle->pos;
		int indices[SEGMENTS * 3];
		for (int i = 0; i < SEGMENTS; i++) {
			indices[i * 3 + 0] = i;
			indices[i * 3 + 1] = (i + 1) % SEGMENTS;
			indices[i * 3 + 2] = SEGMENTS;
		}
		_fill_list(p_state, BTYPE_TRIANGLES, get_this()->batch_texture_lookup(RID()), points, SEGMENTS + 1, indices, SEGMENTS * 3, &p_circle->color, 1, nullptr);
	}

	// ---- the item group: recording, look-ahead reordering, joining ----

	// The rect of an item that may move: its only command. An item that
	// copies the back buffer stays where it is (it would copy another picture).
	static const Item::CommandRect *_sort_single_rect(const Item *p_item) {
		if (p_item->copy_back_buffer || p_item->commands.size() != 1 || p_item->commands[0]->type != Item::Command::TYPE_RECT) {
			return nullptr;
		}
		return static_cast<const Item::CommandRect *>(p_item->commands[0]);
	}

	// Whether drawing one item before the other could change a pixel. An
	// item without a known area counts as covering everything: moving it
	// is never safe.
	static bool _sort_overlaps(const Item *p_a, const Item *p_b) { return canvas_items_overlap(p_a, p_b); }

	// An item that copies or reads the screen sees what was drawn before it
	// anywhere on the target, not only under it: no item may pass it either way.
	bool _sort_reads_screen(const Item *p_item) {
		return p_item->copy_back_buffer || get_this()->batch_item_reads_screen(p_item);
	}

	// Single rects of one texture placed next to each other, so that they
	// join into one batch, as long as no item that overlaps or reads the
	// screen is passed: the picture stays the same.
	void batch_sort_items() {
		LocalVector<BSortItem, uint32_t> &list = bdata.sort_list;
		const uint32_t count = list.size();
		const uint32_t lookahead = bdata.settings.item_reordering_lookahead;
		if (count < 3 || lookahead == 0) {
			return;
		}
		for (uint32_t s = 0; s + 2 < count; s++) {
			const Item::CommandRect *a = _sort_single_rect(list[s].item);
			if (!a || list[s].z_index != list[s + 1].z_index) {
				continue;
			}
			const Item *b = list[s + 1].item;
			const Item::CommandRect *b_rect = _sort_single_rect(b);
			if ((b_rect && b_rect->texture == a->texture) || _sort_reads_screen(b) || _sort_overlaps(list[s].item, b)) {
				continue;
			}
			const uint32_t end = MIN(count, s + 2 + lookahead);
			for (uint32_t t = s + 2; t < end; t++) {
				const Item *c = list[t].item;
				if (list[t].z_index != list[s].z_index || _sort_overlaps(c, b) || _sort_reads_screen(c)) {
					break;
				}
				const Item::CommandRect *c_rect = _sort_single_rect(c);
				if (!c_rect || c_rect->texture != a->texture) {
					continue;
				}
				bool passes = true;
				for (uint32_t u = s + 2; u < t && passes; u++) {
					passes = !_sort_overlaps(c, list[u].item);
				}
				if (passes) {
					SWAP(list[s + 1], list[t]);
					break;
				}
			}
		}
	}

	// The part of p_item_rect a light reaches: the bounds of the light's
	// rect under its transform, cut to the item. False (r_rect untouched)
	// when they do not overlap.
	static bool light_find_intersection(const Rect2 &p_item_rect, const Transform2D &p_light_xform, const Rect2 &p_light_rect, Rect2 &r_rect) {
		const Vector2 corners[4] = { p_light_rect.position, p_light_rect.position + Vector2(p_light_rect.size.x, 0), p_light_rect.position + p_light_rect.size, p_light_rect.position + Vector2(0, p_light_rect.size.y) };
		Rect2 bounds(p_light_xform.xform(corners[0]), Size2());
		for (int i = 1; i < 4; i++) {
			bounds.expand_to(p_light_xform.xform(corners[i]));
		}
		if (!bounds.intersects(p_item_rect)) {
			return false;
		}
		r_rect = bounds.clip(p_item_rect);
		return true;
	}

	// The pixel area below which scissoring a light pass costs more than it
	// saves, for a target of p_width x p_height; -1 when every pass qualifies.
	void batch_light_scissor_begin(float p_width, float p_height) {
		light_scissor_min_area = -1;
		if (bdata.settings.light_scissor_on && bdata.settings.light_scissor_area_threshold >= 0.0001f) {
			light_scissor_min_area = p_width * p_height * bdata.settings.light_scissor_area_threshold;
		}
	}
	float light_scissor_min_area = -1; // set at each group begin

	// Flashing draws every other frame without batching, so that a user
	// sees what batching changes: odd frames unbatched.
	void batch_flash(uint64_t p_frames_drawn) {
		if (bdata.settings.flash_batching) {
			bdata.settings.use_batching = (p_frames_drawn & 1) == 0;
		}
	}

	// ---- joining: runs of consecutive items drawn as one ----

	typedef typename T_STORAGE::Shader JoinShader;
	typedef RasterizerCanvas::Light Light;

	// What joining knows of the items before the one it tests.
	struct RenderItemState {
		Item *current_clip = nullptr; // clip owner in force
		const JoinShader *cached_shader = nullptr; // canvas item shader of last_material, or null
		bool rebind_needed = true;
		bool skeleton_was_used = false;
		bool distance_field_was_used = false;
		int last_blend_mode = -1; // -1: none yet
		RID last_material;
		Color item_final_modulate = Color(-1, -1, -1, -1); // of the item last tested
		BItemJoined *joined_item = nullptr; // being extended
		bool join_break = false; // the next item starts a new joined item
		uint64_t light_mask_bits = 0; // lights (by place in the group's list) on the current run
		uint64_t shadow_mask_bits = 0; // of those, lights whose shadows fall on it
		bool light_bits_overflowed = false; // more than 64 lights
		uint32_t item_type_flags = 0; // BatchTypeFlags of the item last tested
		uint32_t joined_type_flags = 0; // of the item that started the joined item
		int group_z = 0; // z level being joined
		Color group_modulate = Color(1, 1, 1, 1);
		Light *group_lights = nullptr;
		Transform2D group_base_transform;
	} _render_item_state;
	// Every light of the group reaches every z level (or it has none):
	// items of different levels may join.
	bool lights_cover_all_z = true;
	uint32_t item_batch_flags = 0; // of the item last tested
	bool item_uses_skeleton = false; // the item last tested has a 2D skeleton
	// The lights on the last light mask and z level tested (of this group).
	bool light_bits_known = false;
	int light_bits_mask = 0, light_bits_z = 0;
	uint64_t light_bits = 0, shadow_bits = 0;

	// An item group begins: after the flashing toggle (batching off for
	// this group: nothing more), the light scissor's area for a target of
	// p_target_size, and joining starts afresh.
	void batch_canvas_render_items_begin(const Color &p_modulate, Light *p_lights, const Transform2D &p_base_transform, const Size2 &p_target_size, uint64_t p_frames_drawn) {
		batch_flash(p_frames_drawn);
		if (!bdata.settings.use_batching) {
			return;
		}
		batch_light_scissor_begin(p_target_size.x, p_target_size.y);
		RenderItemState &ris = _render_item_state;
		ris.last_material = RID();
		ris.current_clip = nullptr;
		ris.cached_shader = nullptr;
		ris.joined_item = nullptr;
		ris.item_final_modulate = Color(-1, -1, -1, -1);
		ris.rebind_needed = true;
		ris.skeleton_was_used = false;
		ris.distance_field_was_used = false;
		ris.last_blend_mode = -1;
		ris.item_type_flags = ris.joined_type_flags = 0;
		ris.group_z = 0;
		ris.join_break = false;
		ris.light_mask_bits = ris.shadow_mask_bits = 0;
		ris.light_bits_overflowed = false;
		ris.group_modulate = p_modulate;
		ris.group_lights = p_lights;
		ris.group_base_transform = p_base_transform;
		lights_cover_all_z = true;
		light_bits_known = false;
		int count = 0;
		for (const Light *light = p_lights; light; light = light->next_ptr) {
			if (light->z_min != RedoruRezize::CANVAS_ITEM_Z_MIN || light->z_max != RedoruRezize::CANVAS_ITEM_Z_MAX) {
				lights_cover_all_z = false;
			}
			if (++count > 64) {
				ris.light_bits_overflowed = true;
			}
		}
	}

	// Records a z level's items in list order.
	void batch_canvas_render_items(Item *p_item_list, int p_z) {
		for (Item *ci = p_item_list; ci; ci = ci->next) {
			bdata.sort_list.push_back({ ci, p_z });
		}
	}

	// Joins the recorded (and reordered) items into joined_items: each
	// item joins the one before it when try_join_item lets it.
	void join_sorted_items() {
		RenderItemState &ris = _render_item_state;
		const bool joining = bdata.settings.max_join_item_commands != 0;
		int z = RedoruRezize::CANVAS_ITEM_Z_MIN;
		ris.group_z = z;
		const uint32_t count = bdata.sort_list.size();
		for (uint32_t i = 0; i < count; i++) {
			const BSortItem &s = bdata.sort_list[i];
			batch_prefetch_ahead(i + 12 < count ? bdata.sort_list[i + 12].item : nullptr, i + 8 < count ? bdata.sort_list[i + 8].item : nullptr, i + 4 < count ? bdata.sort_list[i + 4].item : nullptr);
			Item *ci = s.item;
			if (s.z_index != z) {
				z = s.z_index;
				ris.group_z = z;
				// Under a light of fewer levels, items of two levels may be lit differently.
				if (!lights_cover_all_z) {
					ris.join_break = true;
				}
			}
			bool join = false;
			if (ris.join_break) {
				// Still tested, so that what joining knows is this item's.
				if (joining) {
					try_join_item(ci, ris, ris.join_break);
				}
			} else if (joining) {
				join = try_join_item(ci, ris, ris.join_break);
			}
			if (!join) {
				BItemJoined joined;
				joined.first_entry = bdata.joined_item_entries.size();
				joined.entry_count = 1;
				joined.bounding_rect = ci->global_rect_cache;
				joined.z_index = int16_t(z);
				joined.flags = uint16_t(item_batch_flags);
				bdata.joined_items.push_back(joined);
				ris.joined_item = &bdata.joined_items[bdata.joined_items.size() - 1];
				ris.joined_type_flags = ris.item_type_flags;
			} else {
				CRASH_COND(_render_item_state.joined_item == 0);
				ris.joined_item->entry_count++;
				ris.joined_item->bounding_rect = ris.joined_item->bounding_rect.merge(ci->global_rect_cache);
			}
			bdata.joined_item_entries.push_back({ ci, ris.item_final_modulate });
			get_this()->batch_item_joined(bdata.joined_items.size() - 1, !join);
		}
	}

	// Whether p_ci may join the joined item being extended; sets
	// r_batch_break when the item after it must not join it.
	bool try_join_item(Item *p_ci, RenderItemState &r_ris, bool &r_batch_break) {
		bool join = true;
		r_batch_break = false;
		if (p_ci->final_clip_owner != r_ris.current_clip) {
			r_ris.current_clip = p_ci->final_clip_owner;
			join = false;
		}
		if (p_ci->copy_back_buffer) {
			join = false;
		}
		// Skinned points are posed on the CPU with software skinning: an
		// item with a skeleton then draws like any other.
		const bool software_skinning = bdata.settings.use_software_skinning;
		const bool skeleton = p_ci->skeleton.is_valid() && get_this()->batch_skeleton_is_2d(p_ci->skeleton);
		if (skeleton != r_ris.skeleton_was_used) {
			if (!software_skinning) {
				r_ris.rebind_needed = true;
				join = false;
			}
			r_ris.skeleton_was_used = skeleton;
		} else if (skeleton && !software_skinning) {
			join = false;
		}
		item_uses_skeleton = skeleton;
		const RID material = T_CANVAS::item_material(p_ci);
		if (material != r_ris.last_material || r_ris.rebind_needed) {
			join = false;
			r_ris.last_material = material;
			r_ris.rebind_needed = false;
			r_ris.cached_shader = get_this()->material_canvas_shader(material);
		}
		if (get_this()->batch_join_program_differs(p_ci, r_ris)) {
			join = false;
		}
		const JoinShader *shader = r_ris.cached_shader;
		const int blend_mode = shader ? shader->canvas_item.blend_mode : int(T_CANVAS::SHADER_BLEND_MIX);
		const bool unshaded = shader && T_CANVAS::shader_modes_unshaded(blend_mode, shader->canvas_item.light_mode);
		r_ris.item_final_modulate = unshaded ? p_ci->final_modulate : batch_color_mul(p_ci->final_modulate, r_ris.group_modulate);
		if (blend_mode != r_ris.last_blend_mode) {
			r_ris.last_blend_mode = blend_mode;
			join = false;
		}
		item_batch_flags = 0;
		if (shader && (shader->canvas_item.batch_flags & (BATCH_NO_COLOR_BAKING | BATCH_NO_VERTEX_BAKING))) {
			const uint32_t reads = shader->canvas_item.batch_flags & (BATCH_NO_COLOR_BAKING | BATCH_NO_VERTEX_BAKING);
			if (reads == BATCH_NO_COLOR_BAKING) {
				if (r_ris.item_final_modulate != Color(1, 1, 1, 1)) {
					item_batch_flags = shader->canvas_item.batch_flags | BATCH_USE_MODULATED_FVF;
				}
			} else {
				item_batch_flags = shader->canvas_item.batch_flags | BATCH_USE_LARGE_FVF;
			}
		}
		if (unshaded || !r_ris.group_lights) {
			if (r_ris.light_mask_bits || r_ris.shadow_mask_bits) {
				r_ris.light_mask_bits = r_ris.shadow_mask_bits = 0;
				join = false;
			}
		} else {
			const uint32_t light_max_join = bdata.settings.light_max_join_items;
			if (light_max_join == 0 || r_ris.light_bits_overflowed) {
				r_batch_break = true;
				return false;
			}
			// The bits hang on the light mask and the z level alone: items
			// in a row mostly share both, and then the lights are not
			// walked again.
			if (!light_bits_known || p_ci->light_mask != light_bits_mask || r_ris.group_z != light_bits_z) {
				light_bits_known = true;
				light_bits_mask = p_ci->light_mask;
				light_bits_z = r_ris.group_z;
				light_bits = shadow_bits = 0;
				uint64_t bit = 1;
				for (const Light *light = r_ris.group_lights; light; light = light->next_ptr, bit <<= 1) {
					if ((p_ci->light_mask & light->item_mask) && r_ris.group_z >= light->z_min && r_ris.group_z <= light->z_max) {
						light_bits |= bit;
						if (light->shadow_buffer.is_valid() && (p_ci->light_mask & light->item_shadow_mask)) {
							shadow_bits |= bit;
						}
					}
				}
			}
			if (light_bits != r_ris.light_mask_bits || shadow_bits != r_ris.shadow_mask_bits) {
				r_ris.light_mask_bits = light_bits;
				r_ris.shadow_mask_bits = shadow_bits;
				r_batch_break = true;
				return false;
			}
			// A lit joined item draws its unlit pass over all its items
			// before any light pass: items of it may not cover one another.
			if (join && light_bits && r_ris.joined_item) {
				const BItemJoined &joined = *r_ris.joined_item;
				if (joined.entry_count > light_max_join) {
					r_batch_break = true;
					return false;
				}
				const BItemEntry *entries = &bdata.joined_item_entries[joined.first_entry];
				for (uint32_t i = 0; i < joined.entry_count; i++) {
					if (p_ci->global_rect_cache.intersects(entries[i].item->global_rect_cache)) {
						r_batch_break = true;
						return false;
					}
				}
			}
		}
		if (_detect_item_batch_break(r_ris, p_ci)) {
			r_batch_break = true;
			return false;
		}
		return join;
	}

	// Whether the item's commands keep it from joining, or the item after
	// it from joining it: too many of them, kinds the batches do not hold
	// (a line wider than 1, a repeating nine-patch, a polygon with a normal
	// map or with bones the GPU would pose, any other kind but a
	// transform), or kinds other than those of the joined item's first item.
	bool _detect_item_batch_break(RenderItemState &r_ris, Item *p_ci) {
		r_ris.item_type_flags = 0;
		const uint32_t count = p_ci->commands.size();
		if (count > bdata.settings.max_join_item_commands) {
			return true;
		}
		for (uint32_t i = 0; i < count; i++) {
			const Item::Command *command = p_ci->commands[i];
			CRASH_COND(!command);
			uint32_t flags = 0;
			switch (command->type) {
				case Item::Command::TYPE_LINE:
					if (static_cast<const Item::CommandLine *>(command)->width > 1.0f) {
						return true;
					}
					flags = BTF_LINE | BTF_LINE_AA;
					break;
				case Item::Command::TYPE_RECT:
					flags = BTF_RECT;
					break;
				case Item::Command::TYPE_NINEPATCH: {
					const Item::CommandNinePatch *np = static_cast<const Item::CommandNinePatch *>(command);
					if (np->axis_x != RedoruRezize::NINE_PATCH_STRETCH || np->axis_y != RedoruRezize::NINE_PATCH_STRETCH) {
						return true;
					}
					flags = BTF_RECT;
				} break;
				case Item::Command::TYPE_POLYGON: {
					const Item::CommandPolygon *poly = static_cast<const Item::CommandPolygon *>(command);
					if (poly->normal_map.is_valid() || (!bdata.settings.use_software_skinning && poly->bones.size())) {
						return true;
					}
					flags = BTF_POLY;
				} break;
				case Item::Command::TYPE_TRANSFORM:
					continue;
				default:
					return true;
			}
			r_ris.item_type_flags |= flags;
			if (r_ris.joined_type_flags & ~flags) {
				return true;
			}
		}
		return false;
	}

	// Adds every command of an item to the current flush, with p_modulate
	// as the item's modulate. p_alone: the item is drawn alone (its lone
	// rects may draw on their own, outside batches).
	void batch_fill_item(const Item *p_item, const Color &p_modulate, bool p_alone = false) {
		const uint32_t count = p_item->commands.size();
		const bool alone = bdata.settings.single_rect_fallback && bdata.settings.use_batching && !bdata.settings.nvidia_rect_flicker_workaround && p_alone;
		const int formats = get_this()->batch_item_formats();
		bdata.xforms_on = formats == BFVF_LARGE;
		bdata.modulates_on = formats >= BFVF_MODULATED;
		FillState state;
		// A program that reads VERTEX gets the item's own coordinates.
		state.item_xform = bdata.xforms_on ? Transform2D() : p_item->final_transform;
		state.xform = state.item_xform;
		state.vertex_modulate = p_modulate;
		state.vertex_xform = p_item->final_transform;
		// A program that reads COLOR sees it without the modulate, which
		// the vertices then carry apart.
		state.modulate = bdata.modulates_on ? Color(1, 1, 1, 1) : state.vertex_modulate;
		state.item = p_item;
		// A program that reads VERTEX (or skips the vertex transform) gets
		// the item's own coordinates: its transform commands are handed to
		// it as its extra matrix instead of moving the vertices.
		const bool send_transforms = get_this()->batch_item_sends_transforms();
		bool transform_sent = false;
		for (uint32_t i = 0; i < count; i++) {
			const Item::Command *c = p_item->commands[i];
			// Commands that batches do not hold draw command by command:
			// each in a flush of its own, so with its own draws (and every
			// command so without batching).
			const bool by_command = c->type != Item::Command::TYPE_TRANSFORM && (!bdata.settings.use_batching || _batch_command_by_command(p_item, c));
			if (by_command) {
				batch_flush();
			}
			if (!bdata.settings.use_batching && get_this()->batch_draw_streamed(p_item, state.xform, state.vertex_modulate, c)) {
				continue;
			}
			if (c->type == Item::Command::TYPE_TRANSFORM && send_transforms) {
				batch_flush();
				get_this()->batch_set_extra_matrix(static_cast<const Item::CommandTransform *>(c)->xform);
				transform_sent = true;
				continue;
			}
			switch (c->type) {
				case Item::Command::TYPE_RECT:
					if (alone && _batch_rect_is_lone(p_item, i)) {
						// A rect with no rect next to it in an item alone
						// draws through the driver's quad, outside batches.
						batch_flush();
						get_this()->batch_draw_single_rect(p_item, state.xform, state.vertex_modulate, static_cast<const Item::CommandRect *>(c));
						bdata.single_rect_fallbacks++;
						break;
					}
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
					get_this()->batch_draw_geometry(p_item, state.xform, state.vertex_modulate, c);
					break;
				default:
					break;
			}
			if (by_command) {
				batch_flush();
			}
		}
		if (transform_sent) {
			// The next item starts without this one's transform.
			batch_flush();
			get_this()->batch_set_extra_matrix(Transform2D());
		}
		if (!bdata.settings.use_batching) {
			batch_flush();
		}
	}

	// Whether a command is one that batches do not hold: a line wider
	// than 1, a nine-patch that tiles, a polygon with a normal map or
	// posed by a skeleton on the GPU, and every kind but rects, nine-
	// patches, lines, polygons and transforms.
	bool _batch_command_by_command(const Item *p_item, const Item::Command *p_command) {
		switch (p_command->type) {
			case Item::Command::TYPE_RECT:
			case Item::Command::TYPE_TRANSFORM:
				return false;
			case Item::Command::TYPE_LINE:
				return static_cast<const Item::CommandLine *>(p_command)->width > 1.0f;
			case Item::Command::TYPE_NINEPATCH: {
				const Item::CommandNinePatch *np = static_cast<const Item::CommandNinePatch *>(p_command);
				return np->axis_x != RedoruRezize::NINE_PATCH_STRETCH || np->axis_y != RedoruRezize::NINE_PATCH_STRETCH;
			}
			case Item::Command::TYPE_POLYGON:
				return static_cast<const Item::CommandPolygon *>(p_command)->normal_map.is_valid() || (!bdata.settings.use_software_skinning && p_item->skeleton.is_valid() && get_this()->batch_skeleton_is_2d(p_item->skeleton));
			default:
				return true;
		}
	}

	// A rect that no rect batch before or after it would extend: the one
	// before is not a rect, and it is the last command or the next one is
	// neither a rect nor a transform.
	static bool _batch_rect_is_lone(const Item *p_item, uint32_t p_index) {
		const uint32_t count = p_item->commands.size();
		if (p_index > 0) {
			const int before = p_item->commands[p_index - 1]->type;
			if (before == Item::Command::TYPE_RECT || before == Item::Command::TYPE_NINEPATCH) {
				return false;
			}
		}
		if (p_index + 1 >= count) {
			return true;
		}
		const int after = p_item->commands[p_index + 1]->type;
		return after != Item::Command::TYPE_RECT && after != Item::Command::TYPE_TRANSFORM;
	}

	// Filling is bound by loads: an item, the list of its commands and the
	// commands sit in three separate blocks. Callers walking a list of
	// items name the ones 12, 8 and 4 places ahead (or null), and each
	// block is asked for once the block that points to it has had time to
	// arrive. Only hints: nothing is read that the fill would not read.
	static void batch_prefetch_ahead(const Item *p_far, const Item *p_mid, const Item *p_near) {
		if (p_far) {
			__builtin_prefetch(p_far);
			__builtin_prefetch(&p_far->final_modulate);
		}
		if (p_mid && p_mid->commands.size()) {
			__builtin_prefetch(p_mid->commands.ptr());
		}
		if (p_near && p_near->commands.size()) {
			__builtin_prefetch(p_near->commands[0]);
		}
	}

	bool fill_smooth = false; // the lines being filled draw antialiased
	bool fill_vertex_colored = false; // the triangles being filled carry their colours per vertex
	LocalVector<int, uint32_t> scratch_indices;
	LocalVector<Vector2, uint32_t> scratch_points; // posed polygon points
	LocalVector<Transform2D, uint32_t> scratch_bones;
};

#endif // QV_RASTERIZER_CANVAS_BATCHER_H
