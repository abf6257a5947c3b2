#ifndef QV_RASTERIZER_CANVAS_COMMON_H
#define QV_RASTERIZER_CANVAS_COMMON_H

// RasterizerCanvasCommon: what both GL drivers' 2D renderers keep that
// makes no GL call: the frame facts a pass gathers (screen copied, TIME
// redraws asked for), the item-state row a flush draws with, the material
// an item draws with, the unshaded rule of a shader's modes, a light's
// values as the programs read them, and the rect and scissor arithmetic
// of a target. Each driver's base derives from it and adds its GL objects
// and calls; the item groups over it are RasterizerCanvasGroups.
//
// Used on the thread that owns the GL context, as the drivers are.

#include "drivers/gles_common/canvas_light_rules.h"
#include "drivers/gles_common/rasterizer_canvas_batcher.h"
#include "servers/visual/rasterizer.h"

// A light's values as both drivers' canvas programs read them.
struct CanvasLightValues {
	Color color; // times its energy
	float shadow_pixel_size = 0; // one texel of its shadow map, grown by its smoothing
	float shadow_gradient = 0; // the gradient length over the reach of its map (0: none)
	float shadow_distance_mult = 0; // the distance its map's values are normalized by
	float outside_alpha = 0; // 1 for a mask light: what it does not reach stays visible
};

// A GL scissor box: origin at the bottom-left, whole pixels.
struct CanvasScissorBox {
	int x = 0, y = 0;
	int width = 0, height = 0; // never negative
};

class RasterizerCanvasCommon : public RasterizerCanvas {
public:
	// The state a flush draws with, as far as both drivers keep it alike;
	// T_SHADER is the driver's shader record.
	template <class T_SHADER>
	struct ItemStateRow {
		CanvasClipState clip;
		RID material;
		const T_SHADER *shader = nullptr; // the material's canvas item shader, or null
		bool stale = false; // the next item applies its state even if it matches
		int formats = BFVF_REGULAR; // the batch format the program reads
		uint32_t flags = 0; // the batch flags it was chosen for
		bool sends_transforms = false; // transform commands reach the program as its extra matrix
	};

	// A canvas item shader's modes, as both drivers' shader records number them.
	enum ShaderBlendMode {
		SHADER_BLEND_MIX,
		SHADER_BLEND_ADD,
		SHADER_BLEND_SUB,
		SHADER_BLEND_MUL,
		SHADER_BLEND_PREMULT_ALPHA,
	};
	enum ShaderLightMode {
		SHADER_LIGHT_NORMAL,
		SHADER_LIGHT_UNSHADED,
		SHADER_LIGHT_ONLY,
	};

	bool screen_texture_copied = false; // the screen copy holds this pass's picture
	uint32_t time_redraw_requests = 0; // redraws asked for by programs that read TIME (tests read it)

	// The material an item draws with: its material owner's, else its own.
	static RID item_material(const Item *p_item) {
		const Item *owner = p_item->material_owner ? p_item->material_owner : p_item;
		return owner->material;
	}
	// Unshaded (no light passes and no canvas modulate): the shader says
	// so, or it blends other than mix or premultiplied alpha.
	static bool shader_modes_unshaded(int p_blend_mode, int p_light_mode) {
		return p_light_mode == SHADER_LIGHT_UNSHADED || (p_blend_mode != SHADER_BLEND_MIX && p_blend_mode != SHADER_BLEND_PREMULT_ALPHA);
	}
	static CanvasLightValues light_values(const Light *p_light);

	// A program that reads TIME changes its picture every frame: the
	// server must draw the next one even when nothing else changes.
	void request_time_redraw();

	// A rect of a target (pixels, y down) that GL's integer boxes can take:
	// as it is when every number is well inside the int range, else cut to
	// the target; a rect that is not a number becomes empty.
	static Rect2 safe_rect(const Rect2 &p_rect, const Size2 &p_target_size);
	// The scissor box of a rect of a target: GL's origin is the
	// bottom-left, canvas rects are y down unless the target is flipped.
	static CanvasScissorBox scissor_box(const Rect2 &p_rect, const Size2 &p_target_size, bool p_target_vflip);

	// The UVs of a primitive or polygon drawn one by one: the first
	// p_points of a list that holds at least one per point. A shorter list
	// is dropped (drawn without UVs): read per point, the later points
	// would read past its end.
	static const Vector2 *streamed_point_uvs(const Vector<Vector2> &p_uvs, int p_points) {
		return p_points > 0 && p_uvs.size() >= p_points ? p_uvs.ptr() : nullptr;
	}
	// The colours of a primitive or polygon drawn one by one: null for
	// none (white), one colour for every point (r_single), else a colour
	// per point. A list shorter than the points would be read past its end
	// for the later points: those take the last listed colour, as in a
	// batch, so the picture is the same either way (filled in r_scratch).
	static const Color *streamed_point_colors(const Vector<Color> &p_colors, int p_points, LocalVector<Color, uint32_t> &r_scratch, bool &r_single) {
		const int listed = p_colors.size();
		r_single = listed == 1;
		if (listed == 0 || listed == 1 || listed >= p_points) {
			return listed ? p_colors.ptr() : nullptr;
		}
		r_scratch.resize(uint32_t(p_points));
		for (int i = 0; i < p_points; i++) {
			r_scratch[uint32_t(i)] = p_colors[MIN(i, listed - 1)];
		}
		return r_scratch.ptr();
	}
	LocalVector<Color, uint32_t> scratch_point_colors; // streamed_point_colors' list for short colour lists
	// The corners of a polygon drawn one by one, as an index list: among
	// its first `count` indices (its points in order when it has none),
	// the whole triangles whose three corners are among its points. The
	// server keeps a command's indices and count as given: a count past the
	// list would read past the indices, one below zero names nothing, and
	// an index past the points would have GL fetch a vertex outside those
	// uploaded. Sets r_count (0: nothing to draw); the list is the
	// polygon's own when it is taken whole, else r_scratch.
	static const int *streamed_polygon_indices(const Item::CommandPolygon *p_poly, int &r_count, LocalVector<int, uint32_t> &r_scratch);

	// A driver that sends a light's values as plain uniforms keeps no
	// record of its own per light.
	RID light_internal_create() override { return RID(); }
	void light_internal_update(RID p_rid, Light *p_light) override {}
	void light_internal_free(RID p_rid) override {}
};

// The lighting conditionals of a driver's canvas program for a light's
// pass (null: lighting off). A shadow filter is on only for a pass with
// shadows; with p_keep_filter a pass without them leaves the filters as
// they were (it does not read them).
template <class T_PROGRAM>
void canvas_light_conditionals(T_PROGRAM &r_program, const RasterizerCanvas::Light *p_light, bool p_shadows, bool p_keep_filter) {
	// By CanvasLightShadowFilter.
	static const typename T_PROGRAM::Conditionals FILTERS[] = {
		T_PROGRAM::SHADOW_FILTER_NEAREST,
		T_PROGRAM::SHADOW_FILTER_PCF3,
		T_PROGRAM::SHADOW_FILTER_PCF5,
		T_PROGRAM::SHADOW_FILTER_PCF7,
		T_PROGRAM::SHADOW_FILTER_PCF9,
		T_PROGRAM::SHADOW_FILTER_PCF13,
	};
	const bool shadows = p_light && p_shadows;
	r_program.set_conditional(T_PROGRAM::USE_LIGHTING, p_light != nullptr);
	r_program.set_conditional(T_PROGRAM::USE_SHADOWS, shadows);
	if (shadows) {
		r_program.set_conditional(T_PROGRAM::SHADOW_USE_GRADIENT, p_light->shadow_gradient_length > 0);
	}
	if (p_light && !p_shadows && p_keep_filter) {
		return;
	}
	for (int i = 0; i < int(sizeof(FILTERS) / sizeof(FILTERS[0])); i++) {
		r_program.set_conditional(FILTERS[i], shadows && int(p_light->shadow_filter) == i);
	}
}

#endif // QV_RASTERIZER_CANVAS_COMMON_H
