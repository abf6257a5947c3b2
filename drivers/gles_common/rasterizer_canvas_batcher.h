#ifndef QV_RASTERIZER_CANVAS_BATCHER_H
#define QV_RASTERIZER_CANVAS_BATCHER_H

// RasterizerCanvasBatcher: turns the draw commands of many canvas items
// into a few large vertex batches, so that thousands of sprites cost a
// handful of draw calls. An item group is recorded first, single-rect items
// are moved next to others of their texture where nothing overlapping is
// passed, and then runs of consecutive items that draw alike are joined
// (join_sorted_items, try_join_item): the driver draws a joined item as one
// item, with one state set-up and one set of light passes.
//
// Filling (prefill_joined_item) turns rects, stretched nine-patches, thin
// lines and polygons into vertices of the regular format, placed on the
// CPU (but for an item alone, whose transform and modulate the program
// applies), and every other command into a default batch: a run of commands the
// driver draws one by one. A change of texture or colour starts a new
// batch; a change of batch kind, or a full vertex list, flushes first. At
// the flush (flush_render_batches) colours move into the vertices when that
// saves enough draws, the vertices are widened to the format the joined
// item's batch flags ask for (see BatchFVF), and the driver's
// render_batches draws the batches.
//
// T_CANVAS is the driver's 2D renderer (derived from this class and from a
// RasterizerCanvasCommon); it gives:
//   int batch_item_formats() — the BatchFVF the current program reads (the
//     one batch_flags_fvf gives for fill_flags, but where the driver needs
//     a wider one)
//   bool batch_item_sends_transforms() — its program takes transform
//     commands as its extra matrix (it reads VERTEX)
//   void render_batches() — upload batch_upload_data() and draw bdata.batches
//     (default batches through batch_draw_default)
//   void batch_draw_command(const Item *, const Transform2D &, const Color &, const Command *)
//     — draws one command of a default batch on its own
//   const T_STORAGE::Texture *batch_storage_texture(RID) — the record a
//     texture measures (after its proxy), or null
//   bool batch_npot_repeat() — the GL repeats textures of any size
//   bool batch_item_skeleton() — the current program poses the item's
//     points by its skeleton (software skinning off)
//   bool batch_draw_streamed(const Item *, const Transform2D &, const Color &, const Command *)
//     — without batching, draws the command at once on its own (after
//       flushing what is pending); false leaves it to the batch vertices
//   void batch_set_extra_matrix(const Transform2D &)
// and, for joining:
//   const T_STORAGE::Shader *material_canvas_shader(RID) — the material's
//     canvas item shader, or null
//   bool batch_skeleton_is_2d(RID) — a skeleton of the storage, in 2D
//   bool batch_skeleton_exists(RID) — a skeleton of the storage, 2D or not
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
		quad_capacity = vertex_capacity = vertex_buffer_bytes = index_capacity = index_buffer_bytes = 0;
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
	BFVF_NONE,
	BFVF_REGULAR,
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

// The angle a normal-mapped rect hands the lighting: minus the direction
// of its texture's x axis on screen (the programs read it so), plus one so
// that zero stays free for "none", negated when the rect shows mirrored
// (one flip, a transpose, or a mirroring transform).
inline float batch_rect_light_angle(const Transform2D &p_xform, bool p_flip_h, bool p_flip_v, bool p_transpose = false) {
	bool negate = p_flip_h != p_flip_v;
	const Vector2 x = p_xform.elements[0], y = p_xform.elements[1];
	const bool mirrored = x.x * y.y - x.y * y.x < 0;
	if (mirrored) {
		negate = !negate;
	}
	if (p_transpose) {
		// The texture's x runs along the rect's y axis (down it, or up it
		// when flipped vertically), its y along the rect's x: taken as
		// untransposed, a transposed normal map was lit from the wrong side.
		const bool up = p_flip_v != mirrored;
		float angle = -Math::atan2(x.y, x.x) + float(up ? Math_PI / 2 : -Math_PI / 2);
		angle = Math::fmod(angle, float(Math_TAU));
		if (angle < 0) {
			angle += float(Math_TAU);
		}
		angle += 1.0f;
		return negate ? angle : -angle;
	}
	// Measured on the x axis alone. atan2(y.x, x.x) is the same for a
	// turn and an even scale, but of a mirrored turned basis (y.x is then
	// +x.y) it gives the turn's other sign, and of an uneven scale a
	// skewed angle: such joined items were lit turned the wrong way,
	// unlike each drawn alone.
	float angle = -Math::atan2(x.y, x.x);
	if (angle < 0) {
		angle += float(Math_TAU);
	}
	if (p_flip_h) {
		angle = Math::fmod(angle + float(Math_PI), float(Math_TAU));
	}
	angle += 1.0f;
	return negate ? -angle : angle;
}

// A colour as batches and the per-vertex lists hold it.
struct BatchColor {
	float r, g, b, a;
	void set(const Color &p_c) {
		r = p_c.r;
		g = p_c.g;
		b = p_c.b;
		a = p_c.a;
	}
	bool equals(const Color &p_c) const { return r == p_c.r && g == p_c.g && b == p_c.b && a == p_c.a; }
	Color get() const { return Color(r, g, b, a); }
	const float *get_data() const { return &r; }
};

// A texture of a flush's batches, found by its texture, normal map and
// tiling (batch_textures; emptied at every flush).
struct BatchTex {
	enum TileMode : int {
		TILE_OFF,
		TILE_NORMAL, // tiled by the texture's wrap mode
		TILE_FORCE_REPEAT, // tiled by the program (sizes this GL cannot repeat)
	};
	RID texture;
	RID normal_map;
	int tile_mode = TILE_OFF;
	Vector2 tex_pixel_size = Vector2(1, 1); // 1/width, 1/height; (1, 1) without a texture
	uint32_t flags = 0; // the texture's flags
};

// A list of plain records with a fixed capacity (request() fails when it
// is full) that may also grow (request_with_grow doubles it); reset()
// keeps the storage.
template <class T>
class RasterizerArray {
	LocalVector<T, uint32_t> data;
	uint32_t used = 0;

public:
	void create(uint32_t p_count) {
		data.clear();
		data.resize(p_count);
		used = 0;
	}
	void reset() { used = 0; }
	T *request() {
		if (used >= data.size()) {
			return nullptr;
		}
		return &data[used++];
	}
	T *request_with_grow() {
		if (used >= data.size()) {
			data.resize(data.size() ? data.size() * 2 : 1);
		}
		return &data[used++];
	}
	// Sets the count of used records (at most the capacity).
	void reset_to(uint32_t p_used) { used = MIN(p_used, data.size()); }
	uint32_t size() const { return used; }
	uint32_t max_size() const { return data.size(); }
	bool is_full() const { return used >= data.size(); }
	T &operator[](uint32_t p_index) { return data[p_index]; }
	const T &operator[](uint32_t p_index) const { return data[p_index]; }
	T *get_data() { return data.ptr(); }
	const T *get_data() const { return data.ptr(); }
	void swap(RasterizerArray &r_other) {
		SWAP(data, r_other.data);
		SWAP(used, r_other.used);
	}
};

// The translated vertices of one flush: units of at most p_max_unit_bytes,
// their size chosen before each use.
class RasterizerStrideArray {
	LocalVector<uint8_t, uint32_t> data;
	uint32_t unit_capacity = 0, max_unit_bytes = 0, unit_bytes = 0, units = 0;

public:
	void create(uint32_t p_unit_capacity, uint32_t p_max_unit_bytes) {
		unit_capacity = p_unit_capacity;
		max_unit_bytes = p_max_unit_bytes;
		data.resize(p_unit_capacity * p_max_unit_bytes);
		unit_bytes = units = 0;
	}
	void prepare(uint32_t p_unit_bytes) {
		unit_bytes = p_unit_bytes;
		units = 0;
	}
	void reset() { units = 0; }
	template <class T>
	T *request() {
		if (units >= unit_capacity) {
			return nullptr;
		}
		return reinterpret_cast<T *>(data.ptr() + size_t(unit_bytes) * units++);
	}
	uint32_t size() const { return units; }
	uint32_t get_unit_bytes() const { return unit_bytes; }
	const uint8_t *get_data() const { return data.ptr(); }
};

template <class T_CANVAS, class T_STORAGE>
class RasterizerCanvasBatcher {
public:
	typedef RasterizerCanvas::Item Item;

	enum BatchType : uint16_t {
		BTYPE_DEFAULT, // a run of commands, drawn one by one by the driver
		BTYPE_RECT, // quads: 4 vertices each, drawn through the quad index buffer
		BTYPE_LINE,
		BTYPE_LINE_AA, // antialiased lines
		BTYPE_POLY, // triangles with their colours per vertex
		BTYPE_DUMMY, // stands before the first batch of a fill
	};

	// One contiguous run drawn with one state. num_commands counts quads
	// for rects, lines for lines, vertices for polygons and commands for
	// default batches.
	struct Batch {
		uint16_t type;
		uint16_t batch_texture_id; // in batch_textures; 0xFFFF for lines
		uint32_t first_command;
		uint32_t num_commands;
		uint32_t first_vert;
		BatchColor color;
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
		RasterizerArray<BatchVertex> vertices;
		// Per-vertex extras, appended as filling writes them and read in
		// the same order by the translation.
		RasterizerArray<float> vertex_light_angles;
		RasterizerArray<BatchColor> vertex_colors;
		RasterizerArray<BatchColor> vertex_final_modulates;
		RasterizerArray<BatchXform> vertex_xforms;
		RasterizerStrideArray wide_vertices; // the flush's vertices in a wider format
		RasterizerArray<Batch> batches;
		RasterizerArray<Batch> translated_batches;
		RasterizerArray<BatchTex> batch_textures;
		int current_fvf = BFVF_REGULAR; // the format the flush uploads
		bool colored_vertices_on = false; // the current flush carries colours per vertex
		bool light_angles_on = false; // normal-mapped rects hand their angles per vertex
		bool modulates_on = false; // vertices of the flush carry the item's modulate
		bool xforms_on = false; // vertices of the flush carry the item's transform
		LocalVector<BSortItem, uint32_t> sort_list; // the item group, in drawing order
		// The group's joined items and their items, in drawing order.
		LocalVector<BItemJoined, uint32_t> joined_items;
		LocalVector<BItemEntry, uint32_t> joined_item_entries;
		int quad_count = 0; // rect quads of the current flush
		int vertex_count = 0;
		int color_change_count = 0; // rects whose colour differs from the batch they follow
		uint32_t flush_count = 0; // flushes since the start (tests read it)
		int last_flush_fvf = 0; // the format the last flush uploaded (tests read it)
		uint32_t single_rect_fallbacks = 0; // lone rects drawn as default batches (tests read it)
	} bdata;

protected:
	enum {
		XFORM_NONE, // positions left as they are
		XFORM_FULL, // fill_transform applied to every corner
		XFORM_TRANSLATE, // fill_transform's basis is the identity: origin only
	};

	// What filling knows of the item (or joined item) being filled.
	struct FillState {
		uint32_t sequence_type_flags = 0; // BatchTypeFlags of the batches since the last flush
		Batch *current_batch = nullptr; // being extended; null at each flush run
		int current_tex_id = -1;
		bool hardware_transform = false; // the joined item holds one item
		bool contract_uvs = false;
		Vector2 texpixel_size = Vector2(1, 1);
		Color fill_modulate = Color(1, 1, 1, 1);
		int transform_mode = XFORM_NONE;
		int base_transform_mode = XFORM_NONE;
		bool extra_transform_sent = false; // transform commands go to the driver as commands
		int pending_extra_transform = 0; // index + 1 of a transform command applied to the vertices, not sent
		Transform2D fill_transform;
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

	void _batch_create_vertex_lists(uint32_t p_capacity) {
		bdata.vertices.create(p_capacity);
		bdata.vertex_light_angles.create(p_capacity);
		bdata.vertex_colors.create(p_capacity);
		bdata.vertex_final_modulates.create(p_capacity);
		bdata.vertex_xforms.create(p_capacity);
		bdata.wide_vertices.create(p_capacity, uint32_t(sizeof(BatchVertexLarge)));
	}

	// Without batching the vertex lists start empty, and the first polygon
	// the driver cannot draw alone (posed on the CPU, or beyond its stream
	// buffer), which goes through them, gives them room: with none,
	// _fill_polygon_in_parts would find none and never end.
	void _batch_ensure_unbatched_room() {
		if (bdata.vertices.max_size() == 0) {
			_batch_create_vertex_lists(4096);
		}
	}

	void batch_initialize() {
		bdata.settings.read();
		_batch_create_vertex_lists(bdata.settings.vertex_capacity);
		bdata.batches.create(1024);
		bdata.translated_batches.create(1024);
		bdata.batch_textures.create(32);
		_batch_reset_flush();
		if (bdata.settings.use_batching) {
			print_line(bdata.settings.report(OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()));
		}
	}

	uint32_t batch_vertex_capacity() const { return bdata.vertices.max_size(); }

	// The end of a flush: every per-flush list empty, the regular format.
	void _batch_reset_flush() {
		bdata.batches.reset();
		bdata.batch_textures.reset();
		bdata.vertices.reset();
		bdata.vertex_light_angles.reset();
		bdata.vertex_colors.reset();
		bdata.vertex_final_modulates.reset();
		bdata.vertex_xforms.reset();
		bdata.quad_count = 0;
		bdata.vertex_count = 0;
		bdata.color_change_count = 0;
		bdata.light_angles_on = false;
		bdata.modulates_on = false;
		bdata.xforms_on = false;
		bdata.current_fvf = BFVF_REGULAR;
		default_batch_item = nullptr;
	}

	// The next batch record; the batch list grows when full (the
	// translated list with it, its contents not kept).
	Batch *_batch_request_new(bool p_blank = true) {
		Batch *batch = bdata.batches.request();
		if (!batch) {
			const uint32_t translated = bdata.translated_batches.max_size();
			bdata.translated_batches.create(translated ? translated * 2 : 1);
			batch = bdata.batches.request_with_grow();
		}
		if (p_blank) {
			memset(batch, 0, sizeof(Batch));
		}
		return batch;
	}

	// The index of the flush's texture record for a texture, normal map and
	// tiling, added when the flush has none.
	int _batch_find_or_create_tex(const RID &p_texture, const RID &p_normal, bool p_tile, int p_previous_match) {
		if (p_previous_match > 0) {
			const BatchTex &match = bdata.batch_textures[uint32_t(p_previous_match)];
			if (match.texture == p_texture && match.normal_map == p_normal && (match.tile_mode != BatchTex::TILE_OFF) == p_tile) {
				return p_previous_match;
			}
		}
		for (uint32_t i = 0; i < bdata.batch_textures.size(); i++) {
			const BatchTex &match = bdata.batch_textures[i];
			if (match.texture == p_texture && match.normal_map == p_normal && (match.tile_mode != BatchTex::TILE_OFF) == p_tile) {
				return int(i);
			}
		}
		const int id = int(bdata.batch_textures.size());
		BatchTex *tex = bdata.batch_textures.request_with_grow();
		tex->texture = p_texture;
		tex->normal_map = p_normal;
		tex->flags = 0;
		tex->tex_pixel_size = Vector2(1, 1);
		tex->tile_mode = BatchTex::TILE_OFF;
		const typename T_STORAGE::Texture *texture = get_this()->batch_storage_texture(p_texture);
		if (texture) {
			tex->flags = texture->flags;
			// A texture of no size keeps the texel size of none: 1/0 would
			// make every UV of its batch infinite.
			if (texture->width && texture->height) {
				tex->tex_pixel_size = Vector2(1.0f / texture->width, 1.0f / texture->height);
			}
			if (p_tile) {
				// Tiled by the program when either side is not a power of
				// two: hardware without repeat for such sizes samples the
				// texture black under GL_REPEAT, so a 128 x 100 texture tiled
				// by its wrap mode would show nothing.
				tex->tile_mode = BatchTex::TILE_NORMAL;
				if (!get_this()->batch_npot_repeat() && !(_batch_is_po2(texture->alloc_width) && _batch_is_po2(texture->alloc_height))) {
					tex->tile_mode = BatchTex::TILE_FORCE_REPEAT;
				}
			}
		}
		return id;
	}
	static bool _batch_is_po2(int p_value) { return p_value <= 0 || (p_value & (p_value - 1)) == 0; }

	// ---- prefill: commands into batches and vertices ----

	// The placeholder the first batch of a fill follows: its colour
	// differs from every colour.
	Batch dummy_batch = { BTYPE_DUMMY, 0, 0, 0, 0, { 0, 0, 0, 0 } };
	// The item whose command list the flush's default batches index (null:
	// none yet); its modulate.
	const Item *default_batch_item = nullptr;
	Color default_batch_modulate;

	static bool _batch_color_differs(const Batch *p_batch, const Color &p_color) {
		return p_batch->type == BTYPE_DUMMY || !p_batch->color.equals(p_color);
	}

	// Fills from command r_command_start of the item. True: a flush is
	// needed first, r_command_start is where to resume; false: done.
	bool prefill_joined_item(FillState &r_fill, int &r_command_start, const Item *p_item, int p_command_end) {
		// The commands up to p_command_end (the item's count but for a
		// command filled alone).
		const int command_count = p_command_end;
		Item::Command *const *commands = p_item->commands.ptr();
		// Several items share the uniforms: each one's modulate goes into
		// its vertices' colours. An item alone keeps its modulate in the
		// uniform (see the driver's render_batches).
		const bool multiply_final_modulate = !r_fill.hardware_transform && r_fill.fill_modulate != Color(1, 1, 1, 1);
		if (!r_fill.current_batch) {
			r_fill.current_batch = &dummy_batch;
		}
		for (int command_num = r_command_start; command_num < command_count; command_num++) {
			const Item::Command *command = commands[command_num];
			bool flush = false;
			switch (command->type) {
				case Item::Command::TYPE_LINE: {
					const Item::CommandLine *line = static_cast<const Item::CommandLine *>(command);
					if (line->width > 1.0f) {
						flush = _prefill_default_batch(r_fill, command_num, p_item);
					} else {
						flush = _prefill_line(line, r_fill, r_command_start, command_num, command_count, p_item, multiply_final_modulate);
					}
				} break;
				case Item::Command::TYPE_RECT: {
					const Item::CommandRect *rect = static_cast<const Item::CommandRect *>(command);
					if (rect->normal_map.is_valid()) {
						flush = _prefill_rect<true>(rect, r_fill, r_command_start, command_num, command_count, commands, p_item, multiply_final_modulate);
					} else {
						flush = _prefill_rect<false>(rect, r_fill, r_command_start, command_num, command_count, commands, p_item, multiply_final_modulate);
					}
				} break;
				case Item::Command::TYPE_NINEPATCH: {
					const Item::CommandNinePatch *np = static_cast<const Item::CommandNinePatch *>(command);
					if (np->axis_x != RedoruRezize::NINE_PATCH_STRETCH || np->axis_y != RedoruRezize::NINE_PATCH_STRETCH) {
						flush = _prefill_default_batch(r_fill, command_num, p_item);
					} else {
						flush = _prefill_ninepatch(np, r_fill, r_command_start, command_num, command_count, commands, p_item, multiply_final_modulate);
					}
				} break;
				case Item::Command::TYPE_POLYGON: {
					const Item::CommandPolygon *poly = static_cast<const Item::CommandPolygon *>(command);
					// The driver's program poses the points of an item whose
					// skeleton it took on: such polygons are drawn by it one
					// by one, the others are posed here (software skinning)
					// or need no posing.
					if (!poly->normal_map.is_valid() && (bdata.settings.use_software_skinning || !get_this()->batch_item_skeleton())) {
						flush = _prefill_polygon(poly, r_fill, r_command_start, command_num, command_count, p_item, multiply_final_modulate);
					} else {
						flush = _prefill_default_batch(r_fill, command_num, p_item);
					}
				} break;
				case Item::Command::TYPE_TRANSFORM: {
					const Item::CommandTransform *transform = static_cast<const Item::CommandTransform *>(command);
					if (r_fill.extra_transform_sent) {
						// The driver's extra matrix places what follows.
						flush = _prefill_default_batch(r_fill, command_num, p_item);
						break;
					}
					_fill_set_transform(r_fill, transform->xform);
					r_fill.pending_extra_transform = command_num + 1;
				} break;
				default:
					flush = _prefill_default_batch(r_fill, command_num, p_item);
					break;
			}
			if (flush) {
				r_command_start = command_num;
				return true;
			}
		}
		r_command_start = command_count;
		return false;
	}
	// The item's transform followed by a transform command's: the
	// vertices are placed on the CPU. An item alone has its own transform
	// applied by the program: only the command's moves its vertices.
	void _fill_set_transform(FillState &r_fill, const Transform2D &p_xform) {
		r_fill.fill_transform = r_fill.hardware_transform ? p_xform : fill_item->final_transform * p_xform;
		const Transform2D &t = r_fill.fill_transform;
		r_fill.transform_mode = t.elements[0] == Vector2(1, 0) && t.elements[1] == Vector2(0, 1) ? XFORM_TRANSLATE : XFORM_FULL;
	}
	const Item *fill_item = nullptr; // the item being filled

	// A nine-patch whose both axes stretch: its nine cells as rects.
	bool _prefill_ninepatch(const Item::CommandNinePatch *p_np, FillState &r_fill, int &r_command_start, int p_command_num, int p_command_count, Item::Command *const *p_commands, const Item *p_item, bool p_multiply_final_modulate) {
		QV_REPORTS_AS("prefill_joined_item");
		const typename T_STORAGE::Texture *texture = get_this()->batch_storage_texture(p_np->texture);
		if (!texture) {
			WARN_PRINT("NinePatch without texture not supported yet in GLES2 backend, skipping.");
			return false;
		}
		if (texture->width == 0 || texture->height == 0) {
			WARN_PRINT("Cannot set empty texture to NinePatch.");
			return false;
		}
		if (bdata.vertices.max_size() - bdata.vertices.size() < 36) {
			return true;
		}
		// Its cells are rects: after batches of another kind the flush
		// comes first, here. A cell that asked for it would be left out
		// (the cells do not resume), losing the nine-patch.
		if (fill_state_needs_flush_for(r_fill, BTF_RECT)) {
			return true;
		}
		Vector2 source_size = p_np->source.size;
		if (source_size.x == 0 && source_size.y == 0) {
			source_size = Vector2(texture->width, texture->height);
		}
		const Rect2 &r = p_np->rect;
		float scale = 1.0f;
		if (bdata.settings.ninepatch_mode == 1 && source_size.x != 0 && source_size.y != 0) {
			scale = MIN(MIN(r.size.y / source_size.y, r.size.x / source_size.x), 1.0f);
		}
		const float *m = p_np->margin; // left, top, right, bottom
		const float xs[4] = { r.position.x, r.position.x + m[MARGIN_LEFT] * scale, r.position.x + r.size.x - m[MARGIN_RIGHT] * scale, r.position.x + r.size.x };
		const float ys[4] = { r.position.y, r.position.y + m[MARGIN_TOP] * scale, r.position.y + r.size.y - m[MARGIN_BOTTOM] * scale, r.position.y + r.size.y };
		const Vector2 sp = p_np->source.position;
		const float us[4] = { sp.x, sp.x + m[MARGIN_LEFT], sp.x + source_size.x - m[MARGIN_RIGHT], sp.x + source_size.x };
		const float vs[4] = { sp.y, sp.y + m[MARGIN_TOP], sp.y + source_size.y - m[MARGIN_BOTTOM], sp.y + source_size.y };
		Item::CommandRect cell;
		cell.texture = p_np->texture;
		cell.normal_map = p_np->normal_map;
		cell.modulate = p_np->color;
		cell.flags = Item::FLAG_REGION;
		const bool fallback = bdata.settings.single_rect_fallback;
		bdata.settings.single_rect_fallback = false;
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 3; x++) {
				if (x == 1 && y == 1 && !p_np->draw_center) {
					continue;
				}
				cell.rect = Rect2(xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]);
				cell.source = Rect2(us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]);
				if (p_np->normal_map.is_valid()) {
					_prefill_rect<true>(&cell, r_fill, r_command_start, p_command_num, p_command_count, p_commands, p_item, p_multiply_final_modulate);
				} else {
					_prefill_rect<false>(&cell, r_fill, r_command_start, p_command_num, p_command_count, p_commands, p_item, p_multiply_final_modulate);
				}
			}
		}
		bdata.settings.single_rect_fallback = fallback;
		return false;
	}

	// A batch of p_flag's kind would follow batches of another kind since
	// the last flush.
	static bool fill_state_needs_flush_for(const FillState &p_fill, uint32_t p_flag) {
		return p_fill.sequence_type_flags & ~p_flag;
	}

	template <bool SEND_LIGHT_ANGLES>
	bool _prefill_rect(const Item::CommandRect *p_rect, FillState &r_fill, int &r_command_start, int p_command_num, int p_command_count, Item::Command *const *p_commands, const Item *p_item, bool p_multiply_final_modulate) {
		bool change_batch = false;
		if (r_fill.current_batch->type != BTYPE_RECT) {
			// A change of batch kind within a flush draws what came before first.
			if (r_fill.sequence_type_flags & ~BTF_RECT) {
				return true;
			}
			r_fill.sequence_type_flags |= BTF_RECT;
			change_batch = true;
			if (bdata.settings.single_rect_fallback && r_fill.hardware_transform) {
				const bool last = p_command_num + 1 >= p_command_count;
				const int next = last ? -1 : p_commands[p_command_num + 1]->type;
				if (last || (next != Item::Command::TYPE_RECT && next != Item::Command::TYPE_TRANSFORM)) {
					// A lone rect draws through the driver's quad.
					bdata.single_rect_fallbacks++;
					return _prefill_default_batch(r_fill, p_command_num, p_item);
				}
			}
		}
		if (bdata.vertices.max_size() - bdata.vertices.size() < 4) {
			return true;
		}
		BatchVertex *bvs = &bdata.vertices[bdata.vertices.size()];
		bdata.vertices.reset_to(bdata.vertices.size() + 4);
		Color col = p_rect->modulate;
		// Not with the modulate per vertex either: a program that reads
		// COLOR or MODULATE would get the modulate twice.
		if (p_multiply_final_modulate && !bdata.xforms_on && !bdata.modulates_on) {
			col = batch_color_mul(col, r_fill.fill_modulate);
		}
		const bool tile = p_rect->flags & Item::FLAG_TILE;
		const int old_tex_id = r_fill.current_tex_id;
		r_fill.current_tex_id = _batch_find_or_create_tex(p_rect->texture, p_rect->normal_map, tile, old_tex_id);
		if (r_fill.current_tex_id != old_tex_id) {
			change_batch = true;
		}
		if (SEND_LIGHT_ANGLES) {
			bdata.light_angles_on = true;
		}
		if (_batch_color_differs(r_fill.current_batch, col)) {
			bdata.color_change_count++;
			change_batch = true;
		} else if (!change_batch) {
			r_fill.current_batch->num_commands++;
		}
		if (change_batch) {
			const BatchTex &tex = bdata.batch_textures[uint32_t(r_fill.current_tex_id)];
			r_fill.texpixel_size = tex.tex_pixel_size;
			if (bdata.settings.uv_contract) {
				r_fill.contract_uvs = !(tex.flags & RedoruRezize::TEXTURE_FLAG_FILTER);
			}
			r_fill.current_batch = _batch_request_new(false);
			r_fill.current_batch->type = BTYPE_RECT;
			r_fill.current_batch->batch_texture_id = uint16_t(r_fill.current_tex_id);
			r_fill.current_batch->first_command = uint32_t(p_command_num);
			r_fill.current_batch->num_commands = 1;
			r_fill.current_batch->first_vert = uint32_t(bdata.vertex_count);
			r_fill.current_batch->color.set(col);
		}
		Rect2 rect = p_rect->rect;
		if (r_fill.transform_mode == XFORM_TRANSLATE && !bdata.xforms_on) {
			rect.position = r_fill.fill_transform.xform(rect.position);
		}
		Vector2 corners[4];
		canvas_rect_corners(rect, corners);
		if (r_fill.transform_mode == XFORM_FULL && !bdata.xforms_on) {
			for (int i = 0; i < 4; i++) {
				corners[i] = r_fill.fill_transform.xform(corners[i]);
			}
		}
		Vector2 uvs[4];
		if (p_rect->flags & Item::FLAG_REGION) {
			const Vector2 &px = r_fill.texpixel_size;
			float left = p_rect->source.position.x * px.x;
			float top = p_rect->source.position.y * px.y;
			float right = (p_rect->source.position.x + p_rect->source.size.x) * px.x;
			float bottom = (p_rect->source.position.y + p_rect->source.size.y) * px.y;
			if (r_fill.contract_uvs) {
				const float c = bdata.settings.uv_contract_amount;
				left += c;
				top += c;
				right -= c;
				bottom -= c;
			}
			uvs[0] = Vector2(left, top);
			uvs[1] = Vector2(right, top);
			uvs[2] = Vector2(right, bottom);
			uvs[3] = Vector2(left, bottom);
		} else {
			uvs[0] = Vector2(0, 0);
			uvs[1] = Vector2(1, 0);
			uvs[2] = Vector2(1, 1);
			uvs[3] = Vector2(0, 1);
		}
		canvas_rect_orient_uvs(p_rect->flags, uvs);
		for (int i = 0; i < 4; i++) {
			_put(bvs[i], corners[i], uvs[i].x, uvs[i].y);
		}
		_put_extras(r_fill, 4);
		if (SEND_LIGHT_ANGLES) {
			// Vertices left in item space (an item alone, placed by the
			// program) still hand their flips: an angle of none there would
			// light a flipped normal map unmirrored, unlike the same rect
			// drawn on its own. The program turns the angle by its
			// modelview.
			const float angle = batch_rect_light_angle(r_fill.transform_mode == XFORM_NONE ? Transform2D() : r_fill.fill_transform, p_rect->flags & Item::FLAG_FLIP_H, p_rect->flags & Item::FLAG_FLIP_V, p_rect->flags & Item::FLAG_TRANSPOSE);
			for (int i = 0; i < 4; i++) {
				float *a = bdata.vertex_light_angles.request();
				if (a) {
					*a = angle;
				}
			}
		}
		bdata.quad_count++;
		bdata.vertex_count += 4;
		return false;
	}

	// The modulate and transform extras of p_count vertices, for the
	// formats that carry them.
	void _put_extras(const FillState &p_fill, int p_count) {
		if (bdata.modulates_on) {
			for (int i = 0; i < p_count; i++) {
				BatchColor *c = bdata.vertex_final_modulates.request();
				if (c) {
					c->set(p_fill.fill_modulate);
				}
			}
		}
		if (bdata.xforms_on) {
			const Transform2D &t = p_fill.fill_transform;
			const BatchXform x = { { t.elements[2].x, t.elements[2].y }, { t.elements[0].x, t.elements[1].x, t.elements[0].y, t.elements[1].y } };
			for (int i = 0; i < p_count; i++) {
				BatchXform *dst = bdata.vertex_xforms.request();
				if (dst) {
					*dst = x;
				}
			}
		}
	}

	static void _put(BatchVertex &r_v, const Vector2 &p_pos, float p_u, float p_v) {
		r_v.pos[0] = p_pos.x;
		r_v.pos[1] = p_pos.y;
		r_v.uv[0] = p_u;
		r_v.uv[1] = p_v;
	}

	// Whether the triangle from corner p_first of a polygon's index list
	// names none but the polygon's p_points points. The server keeps
	// indices as given, and one past the points would be read outside
	// them: such a triangle is left out of the batch (moving only its
	// missing corner would still draw a sliver of it).
	static bool _triangle_drawn(const Item::CommandPolygon *p_poly, int p_first, int p_points) {
		const int last = MIN(p_first + 3, p_poly->indices.size());
		for (int i = p_first; i < last; i++) {
			const int ind = p_poly->indices[i];
			if (ind < 0 || ind >= p_points) {
				return false;
			}
		}
		return true;
	}
	// The number of corners of the triangles drawn.
	static int _drawn_corners(const Item::CommandPolygon *p_poly) {
		const int num_inds = p_poly->indices.size();
		const int num_points = p_poly->points.size();
		int drawn = 0;
		for (int t = 0; t < num_inds; t += 3) {
			drawn += _triangle_drawn(p_poly, t, num_points) ? MIN(3, num_inds - t) : 0;
		}
		return drawn;
	}

	bool _prefill_polygon(const Item::CommandPolygon *p_poly, FillState &r_fill, int &r_command_start, int p_command_num, int p_command_count, const Item *p_item, bool p_multiply_final_modulate) {
		bool change_batch = false;
		if (r_fill.current_batch->type != BTYPE_POLY) {
			if (r_fill.sequence_type_flags & ~BTF_POLY) {
				return true;
			}
			r_fill.sequence_type_flags |= BTF_POLY;
			change_batch = true;
		}
		// A vertex for each corner drawn.
		const int num_inds = _drawn_corners(p_poly);
		if (num_inds == 0) {
			return false;
		}
		if (bdata.vertices.max_size() - bdata.vertices.size() < uint32_t(num_inds) || bdata.vertex_colors.max_size() - bdata.vertex_colors.size() < uint32_t(num_inds)) {
			return true;
		}
		// Not with the modulate per vertex: the program multiplies the
		// colour by that one, so baked in here too the item's modulate
		// would show twice (a 0.5 grey item drawn at 0.25).
		const Color modulate = p_multiply_final_modulate && !bdata.modulates_on ? r_fill.fill_modulate : Color(1, 1, 1, 1);
		const int old_tex_id = r_fill.current_tex_id;
		r_fill.current_tex_id = _batch_find_or_create_tex(p_poly->texture, p_poly->normal_map, false, old_tex_id);
		if (r_fill.current_tex_id == old_tex_id && !change_batch) {
			r_fill.current_batch->num_commands += uint32_t(num_inds);
		} else {
			const BatchTex &tex = bdata.batch_textures[uint32_t(r_fill.current_tex_id)];
			r_fill.texpixel_size = tex.tex_pixel_size;
			if (bdata.settings.uv_contract) {
				r_fill.contract_uvs = !(tex.flags & RedoruRezize::TEXTURE_FLAG_FILTER);
			}
			r_fill.current_batch = _batch_request_new(false);
			r_fill.current_batch->type = BTYPE_POLY;
			r_fill.current_batch->batch_texture_id = uint16_t(r_fill.current_tex_id);
			r_fill.current_batch->first_command = uint32_t(p_command_num);
			r_fill.current_batch->num_commands = uint32_t(num_inds);
			r_fill.current_batch->first_vert = uint32_t(bdata.vertex_count);
			r_fill.current_batch->color.set(modulate);
		}
		// The colours of the points once, not per index: listed ones times
		// the modulate, those beyond the list the last one's.
		const int num_points = p_poly->points.size();
		const int num_colors = p_poly->colors.size();
		LocalVector<BatchColor, uint32_t> &colors = scratch_colors;
		colors.resize(uint32_t(num_points));
		for (int i = 0; i < num_points; i++) {
			const Color c = num_colors ? batch_color_mul(p_poly->colors[MIN(i, num_colors - 1)], modulate) : modulate;
			colors[uint32_t(i)].set(c);
		}
		BatchVertex *bvs = &bdata.vertices[bdata.vertices.size()];
		BatchColor *vcs = &bdata.vertex_colors[bdata.vertex_colors.size()];
		bdata.vertices.reset_to(bdata.vertices.size() + uint32_t(num_inds));
		bdata.vertex_colors.reset_to(bdata.vertex_colors.size() + uint32_t(num_inds));
		if (!_software_skin_poly(p_poly, p_item, bvs, vcs, r_fill, colors.ptr())) {
			const int num_uvs = p_poly->uvs.size();
			const int listed = p_poly->indices.size();
			int v = 0;
			for (int t = 0; t < listed; t += 3) {
				if (!_triangle_drawn(p_poly, t, num_points)) {
					continue;
				}
				for (int i = t; i < MIN(t + 3, listed); i++, v++) {
					const int ind = p_poly->indices[i];
					Vector2 pos = p_poly->points[ind];
					if (r_fill.transform_mode != XFORM_NONE && !bdata.xforms_on) {
						pos = r_fill.fill_transform.xform(pos);
					}
					const Vector2 uv = ind < num_uvs ? p_poly->uvs[ind] : Vector2();
					_put(bvs[v], pos, uv.x, uv.y);
					vcs[v] = colors[uint32_t(ind)];
				}
			}
		}
		_put_extras(r_fill, num_inds);
		bdata.vertex_count += num_inds;
		return false;
	}

	// Poses a polygon's points by the item's skeleton on the CPU, each by
	// its four weighted bones; false when the item has no skeleton. A
	// skeleton that is not a 2D one has no 2D bones: the storage reports
	// each bone asked for and gives identity, so the points stay in place.
	// Points whose weights sum below 0.01 stay as they are; mismatched bone
	// or weight lists leave every point at the origin (nothing visible).
	bool _software_skin_poly(const Item::CommandPolygon *p_poly, const Item *p_item, BatchVertex *r_verts, BatchColor *r_colors, const FillState &p_fill, const BatchColor *p_point_colors) {
		if (!_pose_points(p_poly, p_item, scratch_points)) {
			return false;
		}
		LocalVector<Vector2, uint32_t> &posed = scratch_points;
		const int n = p_poly->points.size();
		// Not in the large format: its vertices carry the item's transform,
		// which the program applies to every point. Moved here as well, a
		// posed polygon of a joined item would be moved twice, away from
		// where it lands alone.
		if (p_fill.transform_mode != XFORM_NONE && !bdata.xforms_on) {
			for (int i = 0; i < n; i++) {
				posed[uint32_t(i)] = p_fill.fill_transform.xform(posed[uint32_t(i)]);
			}
		}
		// The corners of the triangles drawn, as _prefill_polygon counted them.
		const int listed = p_poly->indices.size();
		const int num_uvs = p_poly->uvs.size();
		int v = 0;
		for (int t = 0; t < listed; t += 3) {
			if (!_triangle_drawn(p_poly, t, n)) {
				continue;
			}
			for (int i = t; i < MIN(t + 3, listed); i++, v++) {
				const int ind = p_poly->indices[i];
				const Vector2 uv = ind < num_uvs ? p_poly->uvs[ind] : Vector2();
				_put(r_verts[v], posed[uint32_t(ind)], uv.x, uv.y);
				r_colors[v] = p_point_colors[ind];
			}
		}
		return true;
	}

	// The polygon's points posed by the item's skeleton, in the item's
	// space; false when the item has no skeleton.
	bool _pose_points(const Item::CommandPolygon *p_poly, const Item *p_item, LocalVector<Vector2, uint32_t> &r_posed) {
		if (!p_item->skeleton.is_valid() || !get_this()->batch_skeleton_exists(p_item->skeleton)) {
			return false;
		}
		RasterizerStorage *storage = RasterizerStorage::base_singleton;
		const int n = p_poly->points.size();
		const int bone_count = storage ? storage->skeleton_get_bone_count(p_item->skeleton) : 0;
		scratch_bones.resize(uint32_t(MAX(bone_count, 0)));
		for (int i = 0; i < bone_count; i++) {
			scratch_bones[uint32_t(i)] = storage->skeleton_bone_get_transform_2d(p_item->skeleton, i);
		}
		LocalVector<Vector2, uint32_t> &posed = r_posed;
		posed.resize(uint32_t(n));
		for (int i = 0; i < n; i++) {
			posed[uint32_t(i)] = Vector2();
		}
		const Transform2D &xform = p_item->transform;
		if (n > 0 && p_poly->bones.size() == n * 4 && p_poly->weights.size() == p_poly->bones.size()) {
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
					acc += scratch_bones[uint32_t(bone)].xform(q) * w;
				}
				posed[uint32_t(i)] = total >= 0.01f ? xform.xform_inv(acc / total) : p;
			}
		}
		return true;
	}

	bool _prefill_line(const Item::CommandLine *p_line, FillState &r_fill, int &r_command_start, int p_command_num, int p_command_count, const Item *p_item, bool p_multiply_final_modulate) {
		const uint16_t line_type = p_line->antialiased ? BTYPE_LINE_AA : BTYPE_LINE;
		const uint32_t line_flag = p_line->antialiased ? BTF_LINE_AA : BTF_LINE;
		bool change_batch = false;
		if (r_fill.current_batch->type != line_type) {
			if (r_fill.sequence_type_flags & ~line_flag) {
				return true;
			}
			r_fill.sequence_type_flags |= line_flag;
			change_batch = true;
		}
		Color col = p_line->color;
		// As for polygons: with the modulate per vertex the program applies
		// it; baked in as well it would show twice.
		if (p_multiply_final_modulate && !bdata.modulates_on) {
			col = batch_color_mul(col, r_fill.fill_modulate);
		}
		if (_batch_color_differs(r_fill.current_batch, col)) {
			change_batch = true;
		}
		r_fill.current_tex_id = -1;
		if (bdata.vertices.max_size() - bdata.vertices.size() < 2) {
			return true;
		}
		BatchVertex *bvs = &bdata.vertices[bdata.vertices.size()];
		bdata.vertices.reset_to(bdata.vertices.size() + 2);
		if (change_batch) {
			r_fill.current_batch = _batch_request_new(false);
			r_fill.current_batch->type = line_type;
			r_fill.current_batch->batch_texture_id = 0xFFFF;
			r_fill.current_batch->first_command = uint32_t(p_command_num);
			r_fill.current_batch->num_commands = 1;
			r_fill.current_batch->first_vert = uint32_t(bdata.vertex_count);
			r_fill.current_batch->color.set(col);
		} else {
			r_fill.current_batch->num_commands++;
		}
		Vector2 from = p_line->from, to = p_line->to;
		if (r_fill.transform_mode != XFORM_NONE && !bdata.xforms_on) {
			from = r_fill.fill_transform.xform(from);
			to = r_fill.fill_transform.xform(to);
		}
		_put(bvs[0], from, 0, 0);
		_put(bvs[1], to, 0, 0);
		_put_extras(r_fill, 2);
		bdata.vertex_count += 2;
		return false;
	}

	// The command joins (or starts) a default batch, after a pending
	// transform (one applied to the vertices and still to go to the
	// driver). True: the flush's default batches index another item's
	// commands, which the driver would draw from this item's list (other
	// commands, or past its end); flush first.
	bool _prefill_default_batch(FillState &r_fill, int p_command_num, const Item *p_item) {
		if (default_batch_item && default_batch_item != p_item) {
			// Default batches are drawn from one item's command list.
			return true;
		}
		default_batch_item = p_item;
		default_batch_modulate = r_fill.fill_modulate;
		if (r_fill.current_batch->type == BTYPE_DEFAULT) {
			if (!r_fill.pending_extra_transform) {
				r_fill.current_batch->num_commands++;
				return false;
			}
			if (r_fill.current_batch->num_commands == 0) {
				r_fill.current_batch->first_command += uint32_t(r_fill.pending_extra_transform - 1);
			}
			r_fill.current_batch->num_commands += 2;
			_fill_transform_sent(r_fill);
			return false;
		}
		if (r_fill.pending_extra_transform) {
			const int pending = r_fill.pending_extra_transform - 1;
			_fill_transform_sent(r_fill);
			Batch *batch = _batch_request_new();
			batch->type = BTYPE_DEFAULT;
			batch->first_command = uint32_t(pending);
			batch->num_commands = 1;
			r_fill.current_batch = batch;
			if (pending == p_command_num - 1) {
				batch->num_commands = 2;
				return false;
			}
		}
		Batch *batch = _batch_request_new();
		batch->type = BTYPE_DEFAULT;
		batch->first_command = uint32_t(p_command_num);
		batch->num_commands = 1;
		r_fill.current_batch = batch;
		return false;
	}

	// The pending transform command goes to the driver, whose extra matrix
	// applies it to everything the item draws after it: the vertices
	// filled from here on go back to the item's own placement. Also when
	// the transform joins a default batch already open: left in
	// fill_transform there, the vertices after it would take the command
	// twice, once here and once by the extra matrix.
	void _fill_transform_sent(FillState &r_fill) {
		r_fill.pending_extra_transform = 0;
		r_fill.extra_transform_sent = true;
		r_fill.transform_mode = r_fill.base_transform_mode;
		if (r_fill.transform_mode != XFORM_NONE) {
			r_fill.fill_transform = fill_item->final_transform;
		}
	}

	// ---- flush: the format, the translation, the upload and the draws ----

	// The vertices' colours alone into the colored format (polygons:
	// their colours are per vertex already).
	void _translate_batches_to_vertex_colored_FVF() {
		CRASH_COND(bdata.vertex_colors.size() != bdata.vertices.size());
		bdata.wide_vertices.prepare(sizeof(BatchVertexColored));
		const uint32_t count = bdata.vertices.size();
		for (uint32_t n = 0; n < count; n++) {
			BatchVertexColored *cv = bdata.wide_vertices.template request<BatchVertexColored>();
			const BatchVertex &v = bdata.vertices[n];
			memcpy(cv, &v, sizeof(BatchVertex));
			memcpy(cv->col, bdata.vertex_colors[n].get_data(), sizeof(float) * 4);
		}
	}

	// The vertices in a wider format: the batch colour (or a polygon's
	// vertex colours) in every vertex, and the extras the format carries.
	// Neighbouring rect batches of one texture then draw as one.
	template <class T_VERTEX, bool INCLUDE_LIGHT_ANGLES, bool INCLUDE_MODULATE, bool INCLUDE_LARGE>
	void _translate_batches_to_larger_FVF() {
		bdata.wide_vertices.prepare(sizeof(T_VERTEX));
		bdata.translated_batches.reset();
		Batch *dest_batch = nullptr;
		uint32_t light_angle = 0, modulate = 0, xform = 0, vertex_color = 0;
		for (uint32_t n = 0; n < bdata.batches.size(); n++) {
			const Batch &source = bdata.batches[n];
			const bool merge = dest_batch && source.type == BTYPE_RECT && dest_batch->type == BTYPE_RECT && source.batch_texture_id == dest_batch->batch_texture_id;
			if (merge) {
				dest_batch->num_commands += source.num_commands;
			} else {
				dest_batch = bdata.translated_batches.request_with_grow();
				*dest_batch = source;
				// The vertices are laid out again from the start, in order.
				dest_batch->first_vert = bdata.wide_vertices.size();
			}
			uint32_t vertices = 0;
			switch (source.type) {
				case BTYPE_RECT:
					vertices = source.num_commands * 4;
					break;
				case BTYPE_LINE:
				case BTYPE_LINE_AA:
					vertices = source.num_commands * 2;
					break;
				case BTYPE_POLY:
					vertices = source.num_commands;
					break;
				default:
					break; // default batches have none
			}
			const bool normal_mapped = source.type == BTYPE_RECT && bdata.batch_textures[source.batch_texture_id].normal_map.is_valid();
			for (uint32_t v = 0; v < vertices; v++) {
				T_VERTEX *cv = bdata.wide_vertices.template request<T_VERTEX>();
				if (!cv) {
					break;
				}
				const BatchVertex &bv = bdata.vertices[source.first_vert + v];
				memcpy(cv, &bv, sizeof(BatchVertex));
				if (source.type == BTYPE_POLY && vertex_color < bdata.vertex_colors.size()) {
					memcpy(cv->col, bdata.vertex_colors[vertex_color++].get_data(), sizeof(float) * 4);
				} else {
					memcpy(cv->col, source.color.get_data(), sizeof(float) * 4);
				}
				_translate_extras<T_VERTEX, INCLUDE_LIGHT_ANGLES, INCLUDE_MODULATE, INCLUDE_LARGE>(cv, normal_mapped, light_angle, modulate, xform);
			}
		}
		bdata.batches.swap(bdata.translated_batches);
	}

	template <class T_VERTEX, bool INCLUDE_LIGHT_ANGLES, bool INCLUDE_MODULATE, bool INCLUDE_LARGE>
	void _translate_extras(T_VERTEX *r_v, bool p_normal_mapped, uint32_t &r_light_angle, uint32_t &r_modulate, uint32_t &r_xform) {
		if constexpr (INCLUDE_LIGHT_ANGLES) {
			// Only normal-mapped rects have angles: the list advances for them alone.
			r_v->light_angle = p_normal_mapped && r_light_angle < bdata.vertex_light_angles.size() ? bdata.vertex_light_angles[r_light_angle++] : 0.0f;
		}
		if constexpr (INCLUDE_MODULATE) {
			const BatchColor white = { 1, 1, 1, 1 };
			const BatchColor &m = r_modulate < bdata.vertex_final_modulates.size() ? bdata.vertex_final_modulates[r_modulate++] : white;
			memcpy(r_v->modulate, m.get_data(), sizeof(float) * 4);
		}
		if constexpr (INCLUDE_LARGE) {
			const BatchXform identity = { { 0, 0 }, { 1, 0, 0, 1 } };
			const BatchXform &x = r_xform < bdata.vertex_xforms.size() ? bdata.vertex_xforms[r_xform++] : identity;
			memcpy(r_v->translate, x.translate, sizeof(x.translate));
			memcpy(r_v->basis, x.basis, sizeof(x.basis));
		}
	}

	// Chooses the flush's format, translates, uploads and has the driver
	// draw the batches.
	void flush_render_batches() {
		bdata.colored_vertices_on = false;
		switch (bdata.current_fvf) {
			case BFVF_REGULAR: {
				bool colored = false;
				if (bdata.quad_count && !(fill_flags & BATCH_NO_COLOR_BAKING)) {
					// One wider upload costs less than the draws that colour
					// changes alone split the quads into.
					colored = float(bdata.color_change_count - 1) / float(bdata.quad_count) >= bdata.settings.colored_vertex_format_threshold;
				}
				if (!colored && bdata.vertex_colors.size()) {
					colored = true;
				}
				if (colored) {
					bdata.colored_vertices_on = true;
					bdata.current_fvf = BFVF_COLORED;
					if (bdata.light_angles_on) {
						bdata.current_fvf = BFVF_LIGHT_ANGLED;
						_translate_batches_to_larger_FVF<BatchVertexLightAngled, true, false, false>();
					} else if (bdata.vertex_colors.size()) {
						_translate_batches_to_vertex_colored_FVF();
					} else {
						_translate_batches_to_larger_FVF<BatchVertexColored, false, false, false>();
					}
				} else if (bdata.light_angles_on) {
					// The colours go into the vertices in every wider format:
					// widening merges the rect batches of one texture, and a
					// merged batch drawn in one constant colour would show
					// its first run's colour over all its runs.
					bdata.colored_vertices_on = true;
					bdata.current_fvf = BFVF_LIGHT_ANGLED;
					_translate_batches_to_larger_FVF<BatchVertexLightAngled, true, false, false>();
				}
			} break;
			case BFVF_MODULATED:
				// Here and in the large format too, the widening merges
				// batches of one texture: their colours go in the vertices.
				bdata.colored_vertices_on = true;
				_translate_batches_to_larger_FVF<BatchVertexModulated, true, true, false>();
				break;
			case BFVF_LARGE:
				bdata.colored_vertices_on = true;
				_translate_batches_to_larger_FVF<BatchVertexLarge, true, true, true>();
				break;
			default:
				break;
		}
		flushing = true;
		get_this()->render_batches();
		flushing = false;
		bdata.flush_count++;
		bdata.last_flush_fvf = bdata.current_fvf;
	}

	// The flush holds an item alone, whose transform and modulate the
	// program applies: its modelview and final modulate uniforms (else the
	// vertices hold them, and the uniforms are the identity and white).
	// Only while a flush draws: the item filled last may be gone after.
	bool batch_hardware_transform(Transform2D &r_modelview, Color &r_modulate) const {
		if (!flushing || !fill_state.hardware_transform || !fill_item) {
			return false;
		}
		r_modelview = fill_item->final_transform;
		r_modulate = fill_state.fill_modulate;
		return true;
	}

	// The bytes the flush uploads, in its format.
	const void *batch_upload_data() const {
		return bdata.current_fvf == BFVF_REGULAR ? (const void *)bdata.vertices.get_data() : (const void *)bdata.wide_vertices.get_data();
	}
	size_t batch_upload_bytes() const {
		if (bdata.current_fvf == BFVF_REGULAR) {
			return size_t(bdata.vertices.size()) * sizeof(BatchVertex);
		}
		return size_t(bdata.wide_vertices.size()) * bdata.wide_vertices.get_unit_bytes();
	}

	// The fill of one joined item (or item alone) being drawn.
	FillState fill_state;
	bool flushing = false; // the driver's render_batches is drawing

	// The format the batch flags of a joined item ask for.
	static int batch_flags_fvf(uint32_t p_flags) {
		return (p_flags & BATCH_USE_LARGE_FVF) ? int(BFVF_LARGE) : (p_flags & BATCH_USE_MODULATED_FVF) ? int(BFVF_MODULATED) : int(BFVF_REGULAR);
	}
	// The batch flags of what is being drawn: the joined item's (those of
	// its first item), or those an item drawn without batching takes from
	// its program. Set before the item's state is made current, for the
	// driver picks its program's format by them.
	uint32_t fill_flags = 0;
	bool fill_joins_items = false; // what is being drawn is several joined items
	// The flags of an item drawn alone without batching: the widest its
	// program may need.
	uint32_t batch_program_flags(const Item *p_item) {
		const JoinShader *shader = get_this()->material_canvas_shader(T_CANVAS::item_material(p_item));
		if (!shader) {
			return 0;
		}
		const uint32_t flags = shader->canvas_item.batch_flags;
		if (flags & BATCH_NO_VERTEX_BAKING) {
			return flags | BATCH_USE_LARGE_FVF;
		}
		return (flags & BATCH_NO_COLOR_BAKING) ? flags | BATCH_USE_MODULATED_FVF : flags;
	}

	// The wide formats the program asks for, from the start of a fill and
	// again after each flush inside it: a flush that fell back to the
	// regular format for the rest of a joined item would feed a program
	// that reads its vertices in item space canvas positions (a plainly
	// wrong picture from the second flush on).
	void _fill_apply_formats() {
		const int formats = get_this()->batch_item_formats();
		bdata.xforms_on = formats == BFVF_LARGE;
		bdata.modulates_on = formats >= BFVF_MODULATED;
		bdata.current_fvf = bdata.xforms_on ? BFVF_LARGE : bdata.modulates_on ? BFVF_MODULATED : BFVF_REGULAR;
	}

	// A fill begins: p_one_item, the joined item holds one item.
	void batch_fill_begin(bool p_one_item) {
		fill_state = FillState();
		// Without batching every item is alone: the program places it, so
		// that the extra matrix of its transform commands comes first.
		fill_state.hardware_transform = p_one_item || !bdata.settings.use_batching;
		// A program that reads VERTEX gets the item's own coordinates: its
		// transform commands go to it as commands.
		fill_state.extra_transform_sent = get_this()->batch_item_sends_transforms();
		_fill_apply_formats();
	}

	// Draws what is pending (when anything is) and starts an empty flush;
	// the fill goes on from a fresh batch.
	void batch_flush() {
		if (bdata.batches.size()) {
			flush_render_batches();
		}
		_batch_reset_flush();
		fill_state.current_batch = nullptr;
		fill_state.current_tex_id = -1;
		fill_state.texpixel_size = Vector2(1, 1);
		fill_state.contract_uvs = false;
		fill_state.sequence_type_flags = 0;
		_fill_apply_formats();
	}

	// Adds an item's commands to the fill, p_modulate its modulate.
	// p_alone: the item is drawn alone.
	void batch_fill_item(const Item *p_item, const Color &p_modulate, bool p_alone = false) {
		const int count = p_item->commands.size();
		fill_item = p_item;
		FillState &fill = fill_state;
		fill.fill_modulate = p_modulate;
		if (fill.hardware_transform) {
			// The program places the item's vertices (its modelview): they
			// stay in item space.
			fill.fill_transform = Transform2D();
			fill.transform_mode = XFORM_NONE;
		} else {
			fill.fill_transform = p_item->final_transform;
			const Transform2D &t = fill.fill_transform;
			fill.transform_mode = t.elements[0] == Vector2(1, 0) && t.elements[1] == Vector2(0, 1) ? XFORM_TRANSLATE : XFORM_FULL;
		}
		fill.base_transform_mode = fill.transform_mode;
		fill.pending_extra_transform = 0;
		bool transform_sent = false;
		if (!bdata.settings.use_batching) {
			// Item by item: the driver draws each command itself under the
			// item's transform, its transform commands through its extra
			// matrix; only polygons it cannot draw alone fill the batch
			// vertices.
			const Transform2D xform = batch_command_xform(p_item);
			for (int i = 0; i < count; i++) {
				const Item::Command *c = p_item->commands[i];
				if (c->type > Item::Command::TYPE_CLIP_IGNORE) {
					continue;
				}
				transform_sent = transform_sent || c->type == Item::Command::TYPE_TRANSFORM;
				if (get_this()->batch_draw_streamed(p_item, xform, p_modulate, c)) {
					continue;
				}
				if (c->type == Item::Command::TYPE_POLYGON) {
					// Posed on the CPU, or too large for the driver's stream
					// buffer: through the batch vertices, in the item's space.
					_batch_ensure_unbatched_room();
					_fill_commands(p_item, i, i + 1);
					batch_flush();
					continue;
				}
				get_this()->batch_draw_command(p_item, xform, p_modulate, c);
			}
		} else {
			_fill_commands(p_item, 0, count);
			for (int i = 0; i < count && !transform_sent; i++) {
				transform_sent = p_item->commands[i]->type == Item::Command::TYPE_TRANSFORM && fill.extra_transform_sent;
			}
		}
		if (transform_sent) {
			// The next item starts without this one's transform.
			batch_flush();
			get_this()->batch_set_extra_matrix(Transform2D());
		}
	}

	// Prefills commands [p_start, p_end) of the item, flushing whenever the
	// filler asks for it.
	void _fill_commands(const Item *p_item, int p_start, int p_end) {
		int start = p_start;
		while (start < p_end) {
			if (!prefill_joined_item(fill_state, start, p_item, p_end)) {
				break;
			}
			if (!bdata.batches.size()) {
				// Nothing pending, and the command still does not fit:
				// flushing again would loop for ever. A polygon with more
				// indices than the buffer has vertices is drawn in parts of
				// whole triangles, a flush each; anything else (a nine-patch
				// in a buffer of fewer than 36 vertices) by the driver alone.
				if (p_item->commands[start]->type == Item::Command::TYPE_POLYGON) {
					_fill_polygon_in_parts(static_cast<const Item::CommandPolygon *>(p_item->commands[start]), start, p_item);
				} else {
					_prefill_default_batch(fill_state, start, p_item);
				}
				start++;
			}
			batch_flush();
		}
	}

	void _fill_polygon_in_parts(const Item::CommandPolygon *p_poly, int p_command_num, const Item *p_item) {
		const uint32_t room = bdata.vertices.max_size() - bdata.vertices.max_size() % 3;
		Item::CommandPolygon part = *p_poly;
		int start = 0;
		int dummy_start = 0;
		const int count = p_poly->indices.size();
		while (start < count) {
			const int n = MIN(int(room), count - start);
			if (!fill_state.current_batch) {
				fill_state.current_batch = &dummy_batch;
			}
			part.indices.resize(n);
			for (int i = 0; i < n; i++) {
				part.indices.write[i] = p_poly->indices[start + i];
			}
			_prefill_polygon(&part, fill_state, dummy_start, p_command_num, p_command_num + 1, p_item, !fill_state.hardware_transform && fill_state.fill_modulate != Color(1, 1, 1, 1));
			start += n;
			if (start < count) {
				batch_flush();
			}
		}
	}

	// The transform the driver's command-by-command draws take as their
	// modelview: the item's (none for vertices in item space, which the
	// program transforms). The item's transform commands reach those draws
	// through the driver's extra matrix, set at each of them: taken here
	// too, a command would move what follows it twice.
	Transform2D batch_command_xform(const Item *p_item) const {
		return bdata.xforms_on ? Transform2D() : p_item->final_transform;
	}

	// The commands of a default batch, one by one through the driver's
	// batch_draw_command, each under its transform.
	void batch_draw_default(const Batch &p_batch) {
		const Item *item = default_batch_item;
		if (!item) {
			return;
		}
		const uint32_t count = item->commands.size();
		for (uint32_t i = 0; i < p_batch.num_commands; i++) {
			const uint32_t c = p_batch.first_command + i;
			if (c >= count) {
				break;
			}
			const Item::Command *command = item->commands[c];
			if (command->type > Item::Command::TYPE_CLIP_IGNORE) {
				continue;
			}
			get_this()->batch_draw_command(item, batch_command_xform(item), default_batch_modulate, command);
		}
	}

	// ---- the item group: recording, look-ahead reordering, joining ----

	// The rect of an item that may move: its only command.
	static const Item::CommandRect *_sort_single_rect(const Item *p_item) {
		if (p_item->commands.size() != 1 || p_item->commands[0]->type != Item::Command::TYPE_RECT) {
			return nullptr;
		}
		return static_cast<const Item::CommandRect *>(p_item->commands[0]);
	}

	// The area an item draws on, for reordering: its global rect, which
	// measures a line by its centre line only. A line covers half its width
	// (at least half a pixel, and the smoothed edge beyond that) on each
	// side: without it, a rect just beside a wide horizontal line counts as
	// apart from it and is moved across it, drawn under the line it was
	// drawn over.
	static Rect2 _sort_drawn_rect(const Item *p_item) {
		Rect2 drawn = p_item->global_rect_cache;
		const Transform2D *pending = nullptr;
		for (uint32_t i = 0; i < p_item->commands.size(); i++) {
			const Item::Command *command = p_item->commands[i];
			if (command->type == Item::Command::TYPE_TRANSFORM) {
				pending = &static_cast<const Item::CommandTransform *>(command)->xform;
				continue;
			}
			if (command->type == Item::Command::TYPE_LINE) {
				const Item::CommandLine *line = static_cast<const Item::CommandLine *>(command);
				Rect2 covered(line->from, Size2());
				covered.expand_to(line->to);
				covered = covered.grow(MAX(line->width, 1.0f) * 0.5f + (line->antialiased ? 0.5f : 0.0f));
				if (pending) {
					covered = pending->xform(covered);
				}
				drawn = drawn.merge(p_item->final_transform.xform(covered));
			}
			pending = nullptr;
		}
		return drawn;
	}

	// Whether drawing entry p_a before entry p_b (of the sort list) could
	// change a pixel: touching edges do not count.
	bool _sort_overlaps(uint32_t p_a, uint32_t p_b) const { return sort_rects[p_a].intersects(sort_rects[p_b]); }
	LocalVector<Rect2, uint32_t> sort_rects; // the drawn rect of each sort list entry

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
		sort_rects.resize(count);
		for (uint32_t i = 0; i < count; i++) {
			sort_rects[i] = _sort_drawn_rect(list[i].item);
		}
		for (uint32_t s = 0; s + 2 < count; s++) {
			const Item::CommandRect *a = _sort_single_rect(list[s].item);
			if (!a || list[s].z_index != list[s + 1].z_index) {
				continue;
			}
			const Item *b = list[s + 1].item;
			const Item::CommandRect *b_rect = _sort_single_rect(b);
			if ((b_rect && b_rect->texture == a->texture) || _sort_reads_screen(b) || _sort_overlaps(s, s + 1)) {
				continue;
			}
			const uint32_t end = MIN(count, s + 2 + lookahead);
			for (uint32_t t = s + 2; t < end; t++) {
				const Item *c = list[t].item;
				if (list[t].z_index != list[s].z_index || _sort_overlaps(t, s + 1) || _sort_reads_screen(c)) {
					break;
				}
				const Item::CommandRect *c_rect = _sort_single_rect(c);
				if (!c_rect || c_rect->texture != a->texture) {
					continue;
				}
				bool passes = true;
				for (uint32_t u = s + 2; u < t && passes; u++) {
					passes = !_sort_overlaps(t, u);
				}
				if (passes) {
					SWAP(list[s + 1], list[t]);
					SWAP(sort_rects[s + 1], sort_rects[t]);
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
		// A joined item draws in its first item's format: joined to a
		// white one in the regular format, this item's modulate would be
		// baked into its colour, where a program that sets COLOR without
		// it loses the modulate (the item shows unmodulated, unlike alone).
		if (join && r_ris.joined_item && (item_batch_flags & BATCH_USE_MODULATED_FVF) && !(r_ris.joined_item->flags & (BATCH_USE_MODULATED_FVF | BATCH_USE_LARGE_FVF))) {
			join = false;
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

	LocalVector<int, uint32_t> scratch_indices; // the corners of a polygon drawn one by one
	LocalVector<BatchColor, uint32_t> scratch_colors; // a polygon's point colours
	LocalVector<Vector2, uint32_t> scratch_points; // posed polygon points
	LocalVector<Transform2D, uint32_t> scratch_bones;
};

#endif // QV_RASTERIZER_CANVAS_BATCHER_H
