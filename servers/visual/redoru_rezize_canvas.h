#ifndef QV_REDORU_REZIZE_CANVAS_H
#define QV_REDORU_REZIZE_CANVAS_H

// RedoruRezizeCanvas: the 2D side of the working server: canvases, the
// tree of canvas items with their draw commands, 2D lights, light occluders
// and occluder polygons, and the pass that turns a canvas into z-ordered
// item lists for the 2D renderer.
//
// Every handle is looked up in the owner of its kind before use, so a
// freed handle or one of another kind fails the operation's guard. The item
// tree stays acyclic: parenting an item under itself or one of its
// descendants is refused. Runs on the server's thread only; takes no lock.
//
// Scratch memory of the pass (the z buckets, the y-sort arrays) belongs to
// the server and is reused from frame to frame.
//
// An item knows its slot in its parent's child list, so it leaves in O(1):
// its slot is emptied, and the holes are closed (keeping the order of the
// others) before the list is next walked, or once they are half of it.
// Freeing n siblings costs O(n), not O(n^2).

#include "core/templates/rid_owner.h"
#include "core/templates/set.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_viewport.h"

class RedoruRezizeCanvas {
public:
	struct Item : public RasterizerCanvas::Item {
		RID parent; // a canvas, an item, or empty
		// The parent's children_order_dirty (an item's or a canvas's) while
		// parent is set: a draw index is set for every later sibling when a
		// node leaves its parent, so that call looks nothing up.
		bool *parent_order_dirty = nullptr;
		int z_index = 0;
		bool z_relative = true;
		bool sort_children_by_y = false;
		Color modulate = Color(1, 1, 1, 1);
		Color self_modulate = Color(1, 1, 1, 1);
		bool use_parent_material = false;
		int draw_index = 0;
		bool children_order_dirty = true;
		int ysort_children_count = -1; // -1: stale
		Color ysort_modulate = Color(0, 0, 0, 1);
		Transform2D ysort_xform;
		Vector2 ysort_pos;
		int ysort_index = 0;
		int slot_in_parent = -1; // index in the parent's child list (an item's or a canvas's); -1 without a parent
		Vector<Item *> child_items; // sorted by draw_index once drawn; null in the slots of children that went
		int child_holes = 0; // null slots in child_items, closed before the next walk over them
	};

	// Orders items by their y in the space of their y-sorting ancestor; items
	// on one row keep the order in which they were collected.
	struct ItemPtrSort {
		bool operator()(const Item *p_left, const Item *p_right) const;
	};

	struct ItemIndexSort {
		bool operator()(const Item *p_left, const Item *p_right) const { return p_left->draw_index < p_right->draw_index; }
	};

	struct LightOccluderPolygon : public RID_Data {
		Rect2 aabb;
		RedoruRezize::CanvasOccluderPolygonCullMode cull_mode = RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		RID occluder; // the storage's segment buffer
		Set<RasterizerCanvas::LightOccluderInstance *> owners;
	};

	// Orders records by creation (their ids), so sets of them draw the same
	// way every run.
	template <class T>
	struct ByIdLess {
		bool operator()(const T *p_a, const T *p_b) const { return p_a->get_id() < p_b->get_id(); }
	};

	struct Canvas : public RedoruRezizeViewport::CanvasBase {
		struct ChildItem {
			Point2 mirror;
			Item *item = nullptr;
		};

		Set<RID> viewports; // viewports that show this canvas
		Set<RasterizerCanvas::Light *, ByIdLess<RasterizerCanvas::Light>> lights;
		Set<RasterizerCanvas::LightOccluderInstance *, ByIdLess<RasterizerCanvas::LightOccluderInstance>> occluders;
		bool children_order_dirty = true;
		Vector<ChildItem> child_items; // item null in the slots of items that went
		int child_holes = 0; // such slots, closed before the next walk over them
		Color modulate = Color(1, 1, 1, 1);
		RID parent;
		float parent_scale = 1.0;
	};

	RID_Owner<LightOccluderPolygon> canvas_light_occluder_polygon_owner;
	RID_Owner<RasterizerCanvas::LightOccluderInstance> canvas_light_occluder_owner;
	RID_Owner<Canvas> canvas_owner;
	RID_Owner<Item> canvas_item_owner;
	RID_Owner<RasterizerCanvas::Light> canvas_light_owner;

	bool disable_scale = false;

private:
	enum {
		Z_RANGE = RedoruRezize::CANVAS_ITEM_Z_MAX - RedoruRezize::CANVAS_ITEM_Z_MIN + 1,
	};

	// The z buckets of a pass (heads and tails), with the range of buckets
	// the pass filled, so only that range is read and cleared again.
	struct ZBuckets {
		Item **first = nullptr; // Z_RANGE heads
		Item **last = nullptr; // Z_RANGE tails
		int used_min = Z_RANGE; // lowest bucket index filled, Z_RANGE when none
		int used_max = -1;
		void reset();
		void append(Item *p_item, int p_z);
	};
	ZBuckets plain_buckets; // for plain canvases
	ZBuckets mirror_buckets; // for the copies of a mirrored canvas's items
	// Y-sort scratch, one array per nesting level of y-sorted items.
	LocalVector<LocalVector<Item *, uint32_t> *, uint32_t> ysort_scratch;
	uint32_t ysort_depth = 0;
	LocalVector<Item *, uint32_t> merge_scratch;
	void _render_canvas_item_tree(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights);
	void _render_canvas_item(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, ZBuckets &r_buckets, Item *p_canvas_clip, Item *p_material_owner);
	void _collect_ysort_children(Item *p_canvas_item, Transform2D p_transform, Item *p_material_owner, const Color p_modulate, LocalVector<Item *, uint32_t> *r_items, int &r_index);
	void _light_mask_canvas_items(int p_z, Item *p_canvas_item, RasterizerCanvas::Light *p_masked_lights, int p_canvas_layer_id);
	void _render_buckets(ZBuckets &p_buckets, const Color &p_modulate, RasterizerCanvas::Light *p_lights, const Transform2D &p_transform, RasterizerCanvas::Light *p_masked_lights, int p_canvas_layer_id);
	void _sort_children(Vector<Item *> &p_items);
	void _sort_by_y(LocalVector<Item *, uint32_t> &p_items);
	// Marks the y-sort counts stale from p_item up through y-sorting parents.
	void _mark_ysort_dirty(Item *p_item);
	// Whether p_ancestor is p_item or above it in the tree.
	bool _is_self_or_ancestor(const Item *p_ancestor, const Item *p_item) const;
	void _detach_from_parent(Item *p_item);

public:
	void render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect, int p_canvas_layer_id);

	RID canvas_create();
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring);
	void canvas_set_modulate(RID p_canvas, const Color &p_color);
	void canvas_set_parent(RID p_canvas, RID p_parent, float p_scale);
	void canvas_set_disable_scale(bool p_disable);

	RID canvas_item_create();
	void canvas_item_set_parent(RID p_item, RID p_parent);
	void canvas_item_set_visible(RID p_item, bool p_visible);
	void canvas_item_set_light_mask(RID p_item, int p_mask);
	void canvas_item_set_update_when_visible(RID p_item, bool p_update);
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_set_clip(RID p_item, bool p_clip);
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable);
	void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect);
	void canvas_item_set_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable);

	void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased);
	void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color);
	void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color);
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map);
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv);
	// p_count > 0: the glyph-by-glyph calls' commands, the item found once.
	void canvas_item_add_glyph_run(RID p_item, RID p_texture, const RedoruRezize::GlyphRect *p_glyphs, int p_count, const Color &p_modulate);
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, RedoruRezize::NinePatchAxisMode p_x_axis_mode, RedoruRezize::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map);
	void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map);
	void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased);
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map, bool p_antialiased, bool p_antialiasing_use_indices);
	void canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform, const Color &p_modulate, RID p_texture, RID p_normal_map);
	void canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map);
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map);
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore);
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable);
	void canvas_item_set_z_index(RID p_item, int p_z);
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable);
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect);
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton);
	void canvas_item_clear(RID p_item);
	void canvas_item_set_draw_index(RID p_item, int p_index);
	void canvas_item_set_material(RID p_item, RID p_material);
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable);

	RID canvas_light_create();
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas);
	void canvas_light_set_enabled(RID p_light, bool p_enabled);
	void canvas_light_set_scale(RID p_light, float p_scale);
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform);
	void canvas_light_set_texture(RID p_light, RID p_texture);
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset);
	void canvas_light_set_color(RID p_light, const Color &p_color);
	void canvas_light_set_height(RID p_light, float p_height);
	void canvas_light_set_energy(RID p_light, float p_energy);
	void canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z);
	void canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer);
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_mode(RID p_light, RedoruRezize::CanvasLightMode p_mode);
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enabled);
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size);
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length);
	void canvas_light_set_shadow_filter(RID p_light, RedoruRezize::CanvasLightShadowFilter p_filter);
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color);
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth);

	RID canvas_light_occluder_create();
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas);
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled);
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon);
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform);
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask);

	RID canvas_occluder_polygon_create();
	void canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed);
	void canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape);
	void canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, RedoruRezize::CanvasOccluderPolygonCullMode p_mode);

	// Frees a canvas object; false when p_rid is not one of this server's.
	bool free(RID p_rid);

	RedoruRezizeCanvas();
	~RedoruRezizeCanvas();
};

#endif // QV_REDORU_REZIZE_CANVAS_H
