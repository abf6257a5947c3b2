#ifndef QV_RASTERIZER_CANVAS_GLES2_H
#define QV_RASTERIZER_CANVAS_GLES2_H

// RasterizerCanvasGLES2: the OpenGL 2.1 driver's 2D renderer. Canvas items
// go through the shared batcher as on the OpenGL 3.3 driver: runs of items
// that draw alike are joined and drawn as one item, their commands in one
// vertex flush, and each flush is one upload and one draw per run of a
// texture and primitive kind. GL 2.1 has no vertex arrays, uniform buffers or base vertices:
// the attribute pointers are set for every batch (offset to its first
// vertex), and the light values are plain uniforms of the bound program.
//
// An item whose material has a canvas item shader draws with that shader's
// code in the canvas program, its material's values and textures, and the
// shader's blend; others draw with the built-in program and mix blending.
// Meshes and multimeshes draw from the storage's buffers between flushes
// (rasterizer_canvas_geometry_gles2.cpp); particles draw nothing.
//
// GL thread only, between canvas_begin and canvas_end of a pass.

#include "drivers/gles2/rasterizer_canvas_base_gles2.h"
#include "drivers/gles_common/rasterizer_canvas_groups.h"

class RasterizerCanvasGLES2 : public RasterizerCanvasGroups<RasterizerCanvasGLES2, RasterizerStorageGLES2, RasterizerCanvasBaseGLES2, RasterizerCanvasCommon::ItemStateRow<RasterizerStorageGLES2::Shader>> {
	friend class RasterizerCanvasBatcher<RasterizerCanvasGLES2, RasterizerStorageGLES2>;
	friend class RasterizerCanvasLightRuns<RasterizerCanvasGLES2>;

	GLuint batch_index_buffer = 0; // 16-bit quad indices 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
	Size2 target_size = Size2(1, 1); // pixels of the current target
	bool target_vflip = false;
	// The extra matrix the program applies before the item's transform:
	// the last transform command of an item whose program reads VERTEX.
	Transform2D extra_matrix;

	// Batcher hooks.
	bool batch_state_differs(const Item *p_item) const;
	void batch_apply_state(const Item *p_item);
	BatchTexture batch_texture_lookup(RID p_texture);
	// Uploads the flush and draws its batches in order: rect, polygon and
	// line batches from the batch vertices, default batches command by
	// command (batch_draw_command).
	void render_batches();
	void _bind_batch_texture(const BatchTex &p_tex);
	void _batch_render_rects(const Batch &p_batch);
	void _batch_render_polys(const Batch &p_batch);
	void _batch_render_lines(const Batch &p_batch, bool p_anti_alias);
	// One command of a default batch, under p_xform with p_modulate.
	void batch_draw_command(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// A line, polyline, primitive, polygon, circle or nine-patch through the
	// streamed buffers (rasterizer_canvas_geometry_gles2.cpp).
	void _draw_command_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// A nine-patch as 16 vertices on a 4 x 4 grid, its middle parts stretched.
	void _draw_ninepatch(const Item::CommandNinePatch *p_np);
	// The storage's record a batch texture measures (after its proxy).
	const RasterizerStorageGLES2::Texture *batch_storage_texture(RID p_texture) const {
		const RasterizerStorageGLES2::Texture *texture = storage->texture_owner.get_or_null(p_texture);
		return texture && texture->proxy ? texture->proxy : texture;
	}
	bool batch_npot_repeat() const { return storage->caps.npot_repeat_mipmap; }
	// A tiled rect whose texture this GL cannot repeat: the program tiles it
	// (USE_FORCE_REPEAT) instead of the texture's wrap.
	bool _rect_tiles_in_program(const Item::CommandRect *p_rect) const;
	void batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	// Under the rect flicker workaround: a rect as four streamed corners.
	void _draw_rect_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	// The modelview of one command drawn on its own: a flush whose vertices
	// carry the item's transform left it out of p_xform.
	Transform2D _command_modelview(const Item *p_item, const Transform2D &p_xform) const {
		return item_state.formats == BFVF_LARGE ? p_item->final_transform * p_xform : p_xform;
	}
	// Without batching: draws a rect (through the unit quad, or four
	// streamed corners under the flicker workaround), line, polyline,
	// primitive, polygon, nine-patch or circle command at once, after what
	// is pending; false leaves the command to the batch vertices (a polygon
	// its item's skeleton poses, other kinds).
	bool batch_draw_streamed(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// A transform command of an item whose program reads VERTEX: the
	// program's extra matrix from the next flush on.
	void batch_set_extra_matrix(const Transform2D &p_xform) { extra_matrix = p_xform; }

	// Points the canvas program's attributes at the batch buffer, the
	// first vertex at p_base_vertex (GL 2.1 draws have no base vertex).
	void _point_batch_attributes(int p_fvf, uint32_t p_base_vertex);
	void _disable_batch_attributes();
	// Binds the program for the flush and sends its common uniforms.
	bool _bind_batch_program();
	// Rect batches of normal-mapped rects hand each rect's turn and flips
	// in their vertices' light angle, which only the program's light-angle
	// version reads: without it a joined item (its modelview the identity)
	// is lit as if unturned. Switches the version when p_on differs from
	// the bound one; false when the program is not ready.
	bool _batch_light_angles(bool p_on);
	// The bound program's common uniforms for a draw (the light pass's
	// too), then the item's material.
	void _send_draw_uniforms(const Transform2D &p_modelview, const Color &p_modulate);
	void _bind_normal_map(RID p_normal_map);
	void _apply_program(); // the program version of the item state, bound, its uniforms sent
	// The material step: the shader's code, screen copy, textures, values.
	void _apply_material();

	// Storage geometry (rasterizer_canvas_geometry_gles2.cpp).
	void _draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh);
	void _draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh);
	// This driver keeps no particle storage to draw from.
	void _draw_particles(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandParticles *p_particles) {}
	// The canvas program in its plain vertex form with the geometry's
	// transform, modulate and textures; false when it is not ready.
	bool _bind_geometry_program(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, RID p_texture, RID p_normal_map);
	// Back to the program and constants the batched vertices are drawn with.
	void _restore_batch_program();

	// Joining: this driver's program has no state of its own beyond the material's.
	bool batch_join_program_differs(const Item *p_item, RenderItemState &r_ris) const { return false; }
	// Light-run hooks (rasterizer_canvas_light_pass_gles2.cpp).
	void light_run_begin(const Item *p_item, bool p_joined, bool p_draws);
	// Every light may draw a pass: its values are plain uniforms.
	bool light_usable(const Light *p_light) const { return true; }
	void light_pass_program(const Light *p_light, bool p_shadows);
	void _apply_light_pass_state();

public:
	GLuint batch_vertex_buffer = 0; // each flush's vertices, in the flush's format
	void initialize();
	Size2 canvas_target_size() const { return target_size; }
	bool canvas_target_vflip() const { return target_vflip; }
	// A valid canvas item shader of the material (or the item's), or null.
	const RasterizerStorageGLES2::Shader *material_canvas_shader(RID p_material) const;
	const RasterizerStorageGLES2::Shader *item_canvas_shader(const Item *p_item) const { return material_canvas_shader(item_material(p_item)); }

	void canvas_begin() override;
	void canvas_end() override;
	// Each group copies the screen again for the first item that reads it.
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	// Item by item, each z level's first reader of the screen copies it again.
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
};

#endif // QV_RASTERIZER_CANVAS_GLES2_H
