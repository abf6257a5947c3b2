#ifndef QV_SHAPE_BULLET_H
#define QV_SHAPE_BULLET_H

// ShapeBullet: the server shape behind a shape handle. It keeps its data in
// engine types and hands every owner a Bullet shape of its own, built for
// the owner's scale (create_bt_shape); each change of data or margin makes
// every owner rebuild. Convex clouds, height fields and triangle meshes
// keep their arrays here, and the owners' Bullet shapes read them, so those
// arrays change only on paths that end by notifying the owners.

#include "core/math/plane.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btVector3.h>

#include <map>

class ShapeOwnerBullet;
class btCollisionShape;
class btBvhTriangleMeshShape;

class ShapeBullet : public RIDBullet {
	std::map<ShapeOwnerBullet *, int> owners; // owner -> its attachments of this shape (> 0)
	real_t margin = 0.04;

protected:
	// Sets the engine shape as the Bullet shape's user pointer and gives it
	// the margin.
	btCollisionShape *prepare(btCollisionShape *p_shape) const;
	void notifyShapeChanged();

public:
	// A new Bullet shape the caller owns: stretched by p_implicit_scale and
	// grown by p_extra_edge as the type allows.
	virtual btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) = 0;
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;
	virtual PhysicsServer::ShapeType get_type() const = 0;

	void add_owner(ShapeOwnerBullet *p_owner);
	void remove_owner(ShapeOwnerBullet *p_owner, bool p_permanently = false);
	bool is_owner(ShapeOwnerBullet *p_owner) const { return owners.count(p_owner) != 0; }
	const std::map<ShapeOwnerBullet *, int> &get_owners() const { return owners; }

	void set_margin(real_t p_margin);
	real_t get_margin() const { return margin; }

	// Makes the shape class of a type; null for SHAPE_CUSTOM and unknowns.
	static ShapeBullet *create(PhysicsServer::ShapeType p_type);
};

class PlaneShapeBullet : public ShapeBullet {
	Plane plane;

public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return plane; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_PLANE; }
};

class RayShapeBullet : public ShapeBullet {
public:
	real_t length = 1.0;
	bool slips_on_slope = false;

	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_RAY; }
};

class SphereShapeBullet : public ShapeBullet {
	real_t radius = 0;

public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return radius; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_SPHERE; }
};

class BoxShapeBullet : public ShapeBullet {
	Vector3 half_extents;

public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return half_extents; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_BOX; }
};

// Capsules and cylinders share their data: a radius and a height.
class RoundShapeBullet : public ShapeBullet {
protected:
	real_t height = 0;
	real_t radius = 0;

public:
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

class CapsuleShapeBullet : public RoundShapeBullet {
public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CAPSULE; }
};

class CylinderShapeBullet : public RoundShapeBullet {
public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CYLINDER; }
};

class ConvexPolygonShapeBullet : public ShapeBullet {
	btAlignedObjectArray<btVector3> vertices; // read in place by every owner's point cloud

public:
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
};

class ConcavePolygonShapeBullet : public ShapeBullet {
	btBvhTriangleMeshShape *meshShape = nullptr; // with its mesh and edge info; wrapped by every owner
	PoolVector<Vector3> faces; // as last given, three corners per triangle

	void destroy_mesh();
	void setup(const PoolVector<Vector3> &p_faces);

public:
	~ConcavePolygonShapeBullet() override;
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override { return faces; }
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	int get_triangle_count() const;
};

class HeightMapShapeBullet : public ShapeBullet {
public:
	PoolVector<real_t> heights; // width * depth samples, read in place by every owner's field
	int width = 0;
	int depth = 0;
	real_t min_height = 0;
	real_t max_height = 0;

	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge = 0) override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_HEIGHTMAP; }
};

#endif // QV_SHAPE_BULLET_H
