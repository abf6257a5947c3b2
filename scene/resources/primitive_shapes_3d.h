#ifndef QV_PRIMITIVE_SHAPES_3D_H
#define QV_PRIMITIVE_SHAPES_3D_H

// The 3D shape resources with a few numbers each: plane, ray, sphere, box,
// capsule (axis Z) and cylinder (axis Y). Every setter stores its value
// unchecked, sends the whole data to the server shape, emits "changed" and
// tells the owners.

#include "core/math/plane.h"
#include "scene/resources/shape.h"

class PlaneShape : public Shape {
	QVCLASS(PlaneShape, Shape);

	Plane plane = Plane(0, 1, 0, 0);

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_plane(const Plane &p_plane);
	Plane get_plane() const { return plane; }

	PlaneShape();
};

class RayShape : public Shape {
	QVCLASS(RayShape, Shape);

	real_t length = 1;
	bool slips_on_slope = false;

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_slips_on_slope(bool p_active);
	bool get_slips_on_slope() const { return slips_on_slope; }

	RayShape();
};

class SphereShape : public Shape {
	QVCLASS(SphereShape, Shape);

	real_t radius = 1;

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }

	SphereShape();
};

class BoxShape : public Shape {
	QVCLASS(BoxShape, Shape);

	Vector3 extents = Vector3(1, 1, 1); // half the size on each axis

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const { return extents; }

	BoxShape();
};

class CapsuleShape : public Shape {
	QVCLASS(CapsuleShape, Shape);

	real_t radius = 1;
	real_t height = 1; // of the straight middle part

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }

	CapsuleShape();
};

class CylinderShape : public Shape {
	QVCLASS(CylinderShape, Shape);

	real_t radius = 1;
	real_t height = 2;

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }

	CylinderShape();
};

#endif // QV_PRIMITIVE_SHAPES_3D_H
