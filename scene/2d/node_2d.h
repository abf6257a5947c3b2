#ifndef QV_NODE_2D_H
#define QV_NODE_2D_H

// Node2D: a canvas item with a place in 2D space: position, rotation
// (radians), scale and a z index. The local transform is composed from the
// three components and pushed to the server item at once on every change,
// inside the tree or not. A whole transform assigned with set_transform is
// kept as given (stale components) and decomposed only when a component is
// next read or changed, so assigning transforms costs no trigonometry.

#include "scene/2d/canvas_item.h"

class Node2D : public CanvasItem {
	QVCLASS(Node2D, CanvasItem);

	mutable Point2 pos;
	mutable float angle = 0; // radians
	mutable Size2 _scale = Vector2(1, 1); // no component exactly 0 after a scale setter
	int z_index = 0; // in [CANVAS_ITEM_Z_MIN, CANVAS_ITEM_Z_MAX]
	bool z_relative = true;

	Transform2D _mat; // the local transform; what the server item holds
	mutable bool _xform_dirty = false; // _mat was assigned whole; the components are out of date

	void _update_transform();
	void _update_xform_values() const;

	void _set_rotd(float p_angle) { set_rotation_degrees(p_angle); }
	float _get_rotd() const { return get_rotation_degrees(); }
	void _set_global_rotd(float p_angle) { set_global_rotation_degrees(p_angle); }
	float _get_global_rotd() const { return get_global_rotation_degrees(); }

protected:
	static void _bind_methods();

public:
	void set_position(const Point2 &p_pos);
	void set_rotation(float p_radians);
	void set_rotation_degrees(float p_degrees);
	void set_scale(const Size2 &p_scale);

	void rotate(float p_radians);
	void move_x(float p_delta, bool p_scaled = false);
	void move_y(float p_delta, bool p_scaled = false);
	void translate(const Vector2 &p_amount);
	void global_translate(const Vector2 &p_amount);
	void apply_scale(const Size2 &p_amount);

	Point2 get_position() const;
	float get_rotation() const;
	float get_rotation_degrees() const;
	Size2 get_scale() const;

	Point2 get_global_position() const;
	float get_global_rotation() const;
	float get_global_rotation_degrees() const;
	Size2 get_global_scale() const;

	void set_transform(const Transform2D &p_transform);
	void set_global_transform(const Transform2D &p_transform);
	void set_global_position(const Point2 &p_pos);
	void set_global_rotation(float p_radians);
	void set_global_rotation_degrees(float p_degrees);
	void set_global_scale(const Size2 &p_scale);

	void set_z_index(int p_z);
	int get_z_index() const { return z_index; }
	void set_z_as_relative(bool p_enabled);
	bool is_z_relative() const { return z_relative; }

	void look_at(const Vector2 &p_pos);
	float get_angle_to(const Vector2 &p_pos) const;
	Point2 to_local(Point2 p_global) const;
	Point2 to_global(Point2 p_local) const;
	Transform2D get_relative_transform_to_parent(const Node *p_parent) const;

	Transform2D get_transform() const override { return _mat; }
};

#endif // QV_NODE_2D_H
