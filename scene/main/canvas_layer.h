#ifndef QV_CANVAS_LAYER_H
#define QV_CANVAS_LAYER_H

// CanvasLayer: a node that gives the 2D nodes below it a canvas of their
// own, attached to a viewport beside the viewport's own canvas with a
// stacking layer and a transform of its own (a heads-up display, a fixed
// background). It attaches to its own viewport, or to a custom one; it can
// follow the viewport's canvas with a scale. While inside the tree it is
// listed in the viewport's canvas layers, which picking queries.
//
// `transform` is authoritative; offset, rotation and scale are its parts,
// recomputed on demand after a transform was set.

#include "core/math/transform_2d.h"
#include "core/templates/rid.h"
#include "scene/main/node.h"

class CanvasLayer : public Node {
	QVCLASS(CanvasLayer, Node);

	mutable bool decomposition_dirty = false; // the three parts are stale
	mutable Vector2 offset;
	mutable Vector2 scale = Vector2(1, 1);
	mutable real_t rotation = 0;
	int layer = 1;
	Transform2D transform;
	RID canvas; // owned, for the node's life
	ObjectID custom_viewport_instance_id = 0; // to learn whether custom_viewport still exists
	Viewport *custom_viewport = nullptr; // valid only while its id resolves
	RID attached_viewport_rid; // not empty exactly while attached
	ObjectID attached_viewport_id = 0; // the viewport the layer is entered in
	bool follow_viewport_enable = false;
	float follow_viewport_scale = 1.0;
	int canvas_sort_index = 0; // next draw index handed to a root canvas item of this layer's canvas

	void _update_locrotscale() const;
	void _update_xform();
	void _apply_follow();
	Viewport *_attached_viewport() const;
	void _attach(Viewport *p_viewport);
	void _detach();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_layer(int p_layer);
	int get_layer() const { return layer; }
	void set_transform(const Transform2D &p_transform);
	Transform2D get_transform() const { return transform; }
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;
	void set_rotation(real_t p_radians);
	real_t get_rotation() const;
	void set_rotation_degrees(real_t p_degrees);
	real_t get_rotation_degrees() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const;
	void set_follow_viewport(bool p_enable);
	bool is_following_viewport() const { return follow_viewport_enable; }
	void set_follow_viewport_scale(float p_ratio);
	float get_follow_viewport_scale() const { return follow_viewport_scale; }
	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;
	RID get_canvas() const { return canvas; }
	// The root canvas items of the layer's canvas are numbered by this
	// counter, as the viewport's counter numbers those of its own canvas.
	int take_canvas_sort_index() { return canvas_sort_index++; }
	void reset_canvas_sort_index() { canvas_sort_index = 0; }
	RID get_viewport_rid() const { return attached_viewport_rid; } // invalid while not attached

	CanvasLayer();
	~CanvasLayer() override;
};

#endif // QV_CANVAS_LAYER_H
