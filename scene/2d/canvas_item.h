#ifndef QV_CANVAS_ITEM_H
#define QV_CANVAS_ITEM_H

// CanvasItem: the base of everything drawn in 2D. Each item owns one
// rendering-server canvas item for its whole life and keeps it attached to
// its parent item (or to the viewport's canvas for a root or top-level item),
// in draw order, with visibility, modulation, light mask and the
// draw-behind-parent flag mirrored into it.
//
// Drawing is retained: commands are recorded only during a redraw, which
// runs once per `update` request batch through the message queue
// (`_update_callback`), never per frame. An idle frame records nothing.
//
// The global transform is cached and made dirty down the branch of child
// items when a local transform changes; a branch walk stops at items already
// dirty and at top-level children. Items that asked for it get one
// NOTIFICATION_TRANSFORM_CHANGED per flush of the scene tree's list.

#include "core/math/color.h"
#include "core/math/transform_2d.h"
#include "core/object/reference.h"
#include "core/templates/list.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "core/templates/self_list.h"
#include "scene/main/node.h"
#include "scene/resources/texture.h"

class Font;
class Mesh;
class MultiMesh;
class StyleBox;

class InputEvent;
class Material;
class CanvasLayer;
class Viewport;
class World2D;

class CanvasItem : public Node {
	QVCLASS(CanvasItem, Node);

public:
	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};

	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 2000, // the scene tree's flush sends it
		NOTIFICATION_DRAW = 30,
		NOTIFICATION_VISIBILITY_CHANGED = 31,
		NOTIFICATION_ENTER_CANVAS = 32,
		NOTIFICATION_EXIT_CANVAS = 33,
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 35,
	};

private:
	mutable SelfList<Node> xform_change; // link in the tree's transform-change list
	RID canvas_item; // the server item; owned, fixed for the node's life
	// "root_canvas<id>" while a root item of a canvas, else empty. Interned
	// once on entering the canvas: every move of a root item among its
	// siblings queues a group call by this name, and a removal moves every
	// later sibling.
	StringName group;
	Color modulate = Color(1, 1, 1, 1);
	Color self_modulate = Color(1, 1, 1, 1);
	List<CanvasItem *> children_items; // child items inside the tree, in entering order
	List<CanvasItem *>::Element *parent_entry = nullptr; // our entry in the parent item's list, or null
	int light_mask = 1;
	bool first_draw = false; // set on entering the tree; the first redraw sends VISIBILITY_CHANGED
	bool visible = true;
	// In the tree: visible, and so is every item above up to a top-level one
	// or a parent that is no item. Set on entering the tree and kept on every
	// change of a flag it reads; meaningless outside the tree.
	bool visible_in_tree = false;
	bool pending_update = false; // a redraw is queued and has not finished
	bool toplevel = false;
	bool drawing = false; // only during this item's redraw
	bool block_transform_notify = false;
	bool behind = false; // draw behind the parent item
	bool use_parent_material = false;
	bool notify_local_transform = false;
	bool notify_transform = false;

	Ref<Material> material; // sent to the server item on every set

	mutable Transform2D global_transform;
	mutable bool global_invalid = true; // the cache above must be recomputed

	static CanvasItem *current_item_drawn; // the item whose redraw runs, else null

	void _toplevel_raise_self();
	void _reset_canvas_sort_index();
	void _propagate_visibility_changed(bool p_visible);
	// Recomputes visible_in_tree here and below, where it changes.
	void _refresh_visible_in_tree();
	void _update_callback();
	void _queue_update();
	// Runs the queued redraw of p_item (a CanvasItem) as the call by name of
	// `_update_callback` would.
	static void _run_queued_update(Object *p_item);
	void _enter_canvas();
	void _exit_canvas();
	void _notify_transform(CanvasItem *p_node);
	// The canvas this item draws on: its layer's, or its viewport's own.
	RID _viewport_canvas() const;
	// The canvas layer this item draws on (a root item finds it when it
	// enters its canvas, a child item takes its parent's); null on the
	// viewport's own canvas.
	CanvasLayer *canvas_layer = nullptr;
	CanvasLayer *_find_canvas_layer() const;

	void _set_on_top(bool p_on_top) { set_draw_behind_parent(!p_on_top); }
	bool _is_on_top() const { return !behind; }
	// Script forms taking pooled arrays.
	void _draw_polyline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased);
	void _draw_polyline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased);
	void _draw_multiline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased);
	void _draw_multiline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased);
	void _draw_primitive(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, float p_width, const Ref<Texture> &p_normal_map);
	void _draw_polygon(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased);
	void _draw_colored_polygon(const PoolVector<Vector2> &p_points, const Color &p_color, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased);
	Ref<InputEvent> _make_input_local_bind(const Ref<InputEvent> &p_event) const;

protected:
	void _notify_transform() {
		if (!is_inside_tree()) {
			return;
		}
		_notify_transform(this);
		if (!block_transform_notify && notify_local_transform) {
			notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
		}
	}
	void item_rect_changed(bool p_size_changed = true);
	// A redraw of this item is queued and has not begun: what a redraw
	// sends the server is sent then.
	bool _redraw_ahead() const { return pending_update && !drawing; }
	void _notification(int p_what);
	static void _bind_methods();
	static void _bind_draw_methods();

public:
	// Membership and draw order.
	CanvasItem *get_parent_item() const;
	void set_as_toplevel(bool p_toplevel);
	bool is_set_as_toplevel() const { return toplevel; }
	RID get_canvas_item() const { return canvas_item; }

	// Visibility.
	void set_visible(bool p_visible);
	bool is_visible() const { return visible; }
	// Read for every child of every sort and every redraw: inline.
	bool is_visible_in_tree() const { return is_inside_tree() && visible_in_tree; }
	void show() { set_visible(true); }
	void hide() { set_visible(false); }

	// Mirrored properties.
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_self_modulate(const Color &p_self_modulate);
	Color get_self_modulate() const { return self_modulate; }
	virtual void set_light_mask(int p_light_mask);
	int get_light_mask() const { return light_mask; }
	void set_draw_behind_parent(bool p_enable);
	bool is_draw_behind_parent_enabled() const { return behind; }
	virtual void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const;
	virtual void set_use_parent_material(bool p_use_parent_material);
	bool get_use_parent_material() const { return use_parent_material; }
	void set_notify_local_transform(bool p_enable) { notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return notify_local_transform; }
	void set_notify_transform(bool p_enable);
	bool is_transform_notification_enabled() const { return notify_transform; }
	void set_transform_notify_blocked(bool p_blocked);

	// Redraw. Asked many times per item per frame (every fit asks), and
	// queued at most once: the asks after the first stop inline.
	void update() {
		if (!pending_update && is_inside_tree()) {
			_queue_update();
		}
	}
	bool is_drawing() const { return drawing; }
	static CanvasItem *get_current_item_drawn() { return current_item_drawn; }

	// Transforms and coordinates.
	virtual Transform2D get_transform() const = 0;
	virtual Transform2D get_global_transform() const;
	virtual Transform2D get_global_transform_with_canvas() const;
	virtual Rect2 get_anchorable_rect() const { return Rect2(0, 0, 0, 0); }
	void force_update_transform();
	Transform2D get_canvas_transform() const;
	Ref<World2D> get_world_2d() const;
	// The canvas layer this item's canvas belongs to; null on the
	// viewport's own canvas or outside the tree.
	CanvasLayer *get_canvas_layer() const;
	Transform2D get_viewport_transform() const;
	Rect2 get_viewport_rect() const;
	RID get_canvas() const;
	Vector2 make_canvas_position_local(const Vector2 &p_pos) const;
	Ref<InputEvent> make_input_local(const Ref<InputEvent> &p_event) const;
	Vector2 get_global_mouse_position() const;
	Vector2 get_local_mouse_position() const;

	// Drawing commands: only during this item's redraw (see the source).
	void draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_arc(const Vector2 &p_center, float p_radius, float p_start_angle, float p_end_angle, int p_point_count, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled = true, float p_width = 1.0, bool p_antialiased = false);
	void draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color);
	void draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true);
	void draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture = Ref<Texture>(), float p_width = 1, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect);
	// p_pos is on the baseline; a negative p_clip_w does not clip.
	void draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1, 1), int p_clip_w = -1);
	// Draws the first character of p_char (which must be one character
	// long), kerned against the first of p_next; returns its advance.
	float draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next = "", const Color &p_modulate = Color(1, 1, 1, 1));
	// Unlike the other commands these two record also outside a redraw
	// (the next redraw clears them).
	void draw_mesh(const Ref<Mesh> &p_mesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>(), const Transform2D &p_transform = Transform2D(), const Color &p_modulate = Color(1, 1, 1, 1));
	void draw_multimesh(const Ref<MultiMesh> &p_multimesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale);
	void draw_set_transform_matrix(const Transform2D &p_matrix);

	CanvasItem();
	~CanvasItem() override;
};

#endif // QV_CANVAS_ITEM_H
