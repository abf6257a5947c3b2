#ifndef QV_SHAPE_2D_H
#define QV_SHAPE_2D_H

// Shape2D: the base of the 2D collision shape resources. Each one owns one
// shape of the 2D physics server (made by the concrete class, freed with the
// resource) and keeps it in step with its properties; nodes hand its RID to
// bodies and areas. The base also answers collision queries between two
// shapes through the server.

#include "core/math/color.h"
#include "core/object/resource.h"
#include "core/variant/array.h"
#include "servers/physics_2d_server.h"

class Shape2D : public Resource {
	QVCLASS(Shape2D, Resource);

	RID shape; // the server shape; owned, fixed at construction
	real_t custom_bias = 0;

	Array _collide_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);

protected:
	static void _bind_methods();
	Shape2D(const RID &p_rid);

public:
	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const { return get_rect().has_point(p_point); }
	// Debug drawing into a canvas item of the rendering server.
	virtual void draw(const RID &p_to_rid, const Color &p_color) {}
	virtual Rect2 get_rect() const { return Rect2(); }

	RID get_rid() const override { return shape; }
	// Every 2D shape is saved as a "Shape2D".
	String get_save_class() const override { return "Shape2D"; }

	void set_custom_solver_bias(real_t p_bias);
	real_t get_custom_solver_bias() const { return custom_bias; }

	bool collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);
	bool collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);
	Array collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);
	Array collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);

	~Shape2D() override;
};

#endif // QV_SHAPE_2D_H
