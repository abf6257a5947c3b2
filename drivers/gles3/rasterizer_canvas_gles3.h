#ifndef QV_RASTERIZER_CANVAS_GLES3_H
#define QV_RASTERIZER_CANVAS_GLES3_H

// RasterizerCanvasGLES3: draws the canvas items of a pass through the
// batcher: runs of items that draw alike are joined and drawn as one item,
// their commands in one vertex flush; each flush is one buffer upload and
// one draw call per run of one texture and primitive kind. A lit joined
// item draws its unlit pass, then each light's pass over all its items.
// Without batching an item's commands are drawn one by one instead: rects
// through the unit quad, lines, polygons and the like from the streamed
// buffers (batch_draw_streamed).
//
// GL thread only, between canvas_begin and canvas_end of a pass.

#include "drivers/gles3/rasterizer_canvas_base_gles3.h"
#include "drivers/gles_common/rasterizer_canvas_groups.h"

// The GL state a flush of this driver draws with.
struct CanvasItemStateGLES3 : RasterizerCanvasCommon::ItemStateRow<RasterizerStorageGLES3::Shader> {
	bool local = false; // vertices in item space, transformed by the program
	bool distance_field = false; // the program reads coverage from a distance field
	RID skeleton; // the item's 2D skeleton when software skinning is off
	bool posed = false; // the program poses points by it (USE_SKELETON)
};

class RasterizerCanvasGLES3 : public RasterizerCanvasGroups<RasterizerCanvasGLES3, RasterizerStorageGLES3, RasterizerCanvasBaseGLES3, CanvasItemStateGLES3> {
	friend class RasterizerCanvasBatcher<RasterizerCanvasGLES3, RasterizerStorageGLES3>;
	friend class RasterizerCanvasLightRuns<RasterizerCanvasGLES3>;

	// Batcher hooks.
	bool batch_state_differs(const Item *p_item) const;
	// The program poses the points of polygons with bones.
	bool batch_item_skeleton() const { return item_state.posed; }
	// The item's skeleton the program would pose by: a 2D one, with
	// software skinning off; else none.
	RID _item_gpu_skeleton(const Item *p_item) const;
	// Binds the posing skeleton's bones on their unit and sends its frame
	// (under the group's base transform) and that frame's inverse.
	void _send_skeleton();
	Transform2D group_base_transform; // of the item group being drawn
	void batch_apply_state(const Item *p_item);
	BatchTexture batch_texture_lookup(RID p_texture);
	// Uploads the flush and draws its batches in order: rect, polygon and
	// line batches from the batch vertices, default batches command by
	// command (batch_draw_command).
	void render_batches();
	void _batch_render_lines(const Batch &p_batch, bool p_anti_alias);
	void _bind_batch_texture(const BatchTex &p_tex);
	// A tiled batch of a texture that clamps: repeat by the wrap mode for its draw.
	bool _batch_tiles_by_wrap(const BatchTex &p_tex) const;
	// One command of a default batch, under p_xform with p_modulate.
	void batch_draw_command(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// The storage's record a batch texture measures (after its proxy).
	const RasterizerStorageGLES3::Texture *batch_storage_texture(RID p_texture) const { return storage->texture_resolve(p_texture); }
	// This GL repeats textures of any size.
	bool batch_npot_repeat() const { return true; }
	void batch_draw_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// Without batching: draws a line, polyline, primitive, polygon,
	// nine-patch or circle command at once through the streamed buffers, and a rect
	// through the unit quad, after what is pending; false leaves the
	// command to the batch vertices (another kind, a skinned polygon, one
	// too large for the buffers).
	bool batch_draw_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// A transform command of an item whose program reads VERTEX: the
	// program's extra matrix from the next flush on.
	void batch_set_extra_matrix(const Transform2D &p_xform);
	// A line, polyline, primitive, polygon or circle command through the
	// streamed buffers, nothing flushed first; false when it does not fit.
	bool _draw_command_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// The streamed draw of one command with the program and uniforms set.
	bool _stream_command(const Item::Command *p_command);
	// Draws one rect through the unit quad (the program's rect mode), with
	// p_xform as its transform and p_modulate as the item's modulate.
	void batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	// Under the flicker workaround: one rect as a fan of four streamed
	// points, its uvs per corner (and a normal-mapped one's light angle).
	void _draw_rect_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	void _rebind_plain_program();
	// Draws one nine-patch through the unit quad, its cells mapped by the
	// program (without batching; batches cut nine-patches into quads).
	void batch_draw_ninepatch(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandNinePatch *p_np);
	// Joining: items of a joined item draw with its first item's program,
	// and a distance-field program thresholds every texture's alpha.
	bool batch_join_program_differs(const Item *p_item, RenderItemState &r_ris) const;
	// Light-run hooks (rasterizer_canvas_light_pass_gles3.cpp).
	void light_run_begin(const Item *p_item, bool p_joined, bool p_draws);
	// A light without its GL values would draw with no block bound.
	bool light_usable(const Light *p_light) const { return light_internal_owner.get_or_null(p_light->light_internal) != nullptr; }
	void light_pass_program(const Light *p_light, bool p_shadows);

	void _draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh);
	void _draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh);
	// A GPU particle system as one textured quad per particle, asking the
	// storage to step it for the next frame.
	void _draw_particles(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandParticles *p_particles);
	// Binds a command's texture on unit 0 and sends its pixel size, and
	// its normal map.
	void _bind_geometry_texture(RID p_texture, RID p_normal_map);
	// The normal map of the commands drawn next (none: the flat default),
	// and whether the program reads it.
	void _bind_normal_map(RID p_normal_map);
	// The item's modelview (its transform when its program keeps vertices
	// local, else none) times p_xform, and the modulate of storage geometry.
	void _set_geometry_uniforms(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate);

	// Lights, normal maps and the back buffer (rasterizer_canvas_light_pass_gles3.cpp).
	void _apply_light_pass_state();
	// Copies the target (or p_rect of it, canvas pixels; empty: all of it)
	// into level 0 of its screen chain and blurs each further level from
	// the one above with the two Gaussian passes.
	void _copy_texscreen(const Rect2 &p_rect);
	void _bind_screen_texture();
	// The Gaussian passes of the screen copy.
	EffectBlurShaderGLES3 blur_program;

	void _apply_blend_mode(int p_mode);
	void _apply_material(const Item *p_item);
	// The material's sampler slots from unit 1 up; a slot without a
	// texture reads the default its hint names.
	void _bind_material_textures();

public:
	void initialize();
	void finalize();
	Size2 canvas_target_size() const { return state.target_size; }
	bool canvas_target_vflip() const { return state.target_vflip; }
	const RasterizerStorageGLES3::Shader *material_canvas_shader(RID p_material) const { return storage->get_canvas_shader_of_material(p_material); }
	const RasterizerStorageGLES3::Shader *item_canvas_shader(const Item *p_item) const { return material_canvas_shader(item_material(p_item)); }

	// The target's clear waits for the pass's first items: a pass that
	// draws none leaves it owed, and the target can then reach the window
	// as its clear colour without a copy.
	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_render_items_end() override;
};

#endif // QV_RASTERIZER_CANVAS_GLES3_H
