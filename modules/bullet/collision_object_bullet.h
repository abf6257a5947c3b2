#ifndef QV_COLLISION_OBJECT_BULLET_H
#define QV_COLLISION_OBJECT_BULLET_H

// CollisionObjectBullet: the base of every body, area and soft body of the
// Bullet server. It owns the Bullet collision object, whose user pointer
// names this object and whose user index holds its kind, and keeps what
// Bullet does not: the node it serves, layer and mask, exceptions, the
// scale split off its transform and the areas it is inside. Bullet never
// sees a scaled transform: the scale goes into the shapes instead.
//
// RigidCollisionObjectBullet adds attached shapes, from which it builds the
// one Bullet shape Bullet sees: an attachment's own shape when there is one
// at the identity, else a compound of all of them.

#include "core/math/transform.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"
#include "core/variant/variant_fwd.h"
#include "modules/bullet/rid_bullet.h"
#include "modules/bullet/shape_owner_bullet.h"

#include <LinearMath/btTransform.h>

#include <set>
#include <vector>

class AreaBullet;
class ShapeBullet;
class SpaceBullet;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;

class CollisionObjectBullet : public RIDBullet {
public:
	enum Type {
		TYPE_AREA = 0,
		TYPE_RIGID_BODY,
		TYPE_SOFT_BODY,
	};
	typedef Type CollisionObjectKind;
	static const CollisionObjectKind KIND_AREA = TYPE_AREA;
	static const CollisionObjectKind KIND_RIGID_BODY = TYPE_RIGID_BODY;
	static const CollisionObjectKind KIND_SOFT_BODY = TYPE_SOFT_BODY;

protected:
	CollisionObjectKind objectKind;
	ObjectID attachedInstanceId = 0;
	uint32_t collisionLayerBits = 0;
	uint32_t collisionMaskBits = 0;
	bool contactResponseEnabled = true;
	bool staticInWorld = false; // massless static or kinematic: a plain collision object in the world
	bool rayPickable = false;
	btCollisionObject *bulletObject = nullptr; // owned
	Vector3 bodyScale = Vector3(1, 1, 1);
	bool rebuildShapes = false; // the next reload recreates every Bullet shape
	SpaceBullet *ownerSpace = nullptr;
	std::set<RID> exceptionRids; // objects never collided with, by handle identity
	std::vector<AreaBullet *> overlappingAreas; // maintained by the areas
	bool transformDirty = false; // changed since last reported

	void clean_cached_pairs();

public:
	explicit CollisionObjectBullet(CollisionObjectKind p_kind);
	~CollisionObjectBullet() override;

	CollisionObjectKind getType() const { return objectKind; }
	btCollisionObject *get_bt_collision_object() const { return bulletObject; }
	void attach_bullet_object(btCollisionObject *p_object);

	void set_instance_id(ObjectID p_id) { attachedInstanceId = p_id; }
	ObjectID get_instance_id() const { return attachedInstanceId; }
	void set_ray_pickable(bool p_enable) { rayPickable = p_enable; }
	bool is_ray_pickable() const { return rayPickable; }
	bool is_static() const { return staticInWorld; }

	uint32_t get_collision_layer() const { return collisionLayerBits; }
	uint32_t get_collision_mask() const { return collisionMaskBits; }
	void set_collision_layer(uint32_t p_layer);
	void set_collision_mask(uint32_t p_mask);
	bool test_collision_mask(const CollisionObjectBullet *p_other) const {
		return (collisionLayerBits & p_other->collisionMaskBits) || (p_other->collisionLayerBits & collisionMaskBits);
	}
	bool passes_layer_filter(uint32_t p_layer, uint32_t p_mask) const {
		return (collisionLayerBits & p_mask) || (p_layer & collisionMaskBits);
	}

	void add_collision_exception(const CollisionObjectBullet *p_other);
	void remove_collision_exception(const CollisionObjectBullet *p_other);
	bool has_collision_exception(const CollisionObjectBullet *p_other) const;
	void get_collision_exceptions(List<RID> *r_list) const;

	SpaceBullet *get_space() const { return ownerSpace; }

	void set_transform(const Transform &p_transform);
	Transform get_transform() const;
	void update_body_scale(const Vector3 &p_scale);
	const Vector3 &get_body_scale() const { return bodyScale; }
	bool is_transform_changed() const { return transformDirty; }

	std::vector<AreaBullet *> &get_overlapping_areas() { return overlappingAreas; }

	virtual void body_scale_changed();
	virtual void on_collision_filters_change() = 0;
	virtual void reload_body() = 0;
	virtual void set_space(SpaceBullet *p_space) = 0;
	virtual void on_collision_checker_start() = 0;
	virtual void on_collision_checker_end() = 0;
	virtual void dispatch_callbacks() = 0;
	virtual void on_enter_area(AreaBullet *p_area) = 0;
	virtual void on_exit_area(AreaBullet *p_area);
	virtual void set_transform__bullet(const btTransform &p_transform);
	virtual const btTransform &get_transform__bullet() const;
	virtual void notify_transform_changed();
};

class RigidCollisionObjectBullet : public CollisionObjectBullet, public ShapeOwnerBullet {
public:
	struct ShapeWrapper {
		ShapeBullet *shape = nullptr; // not owned
		btCollisionShape *bt_shape = nullptr; // owned; none until the next reload builds it
		btTransform transform = btTransform::getIdentity(); // without its scale
		btVector3 scale = btVector3(1, 1, 1); // the scale taken out
		bool active = true; // false: disabled, an empty shape stands in

		btTransform get_adjusted_transform() const;
	};

protected:
	btCollisionShape *mainShape = nullptr; // an attachment's shape, or a compound owned here
	// The engine's Vector, never copied: an attachment it cannot make room
	// for is refused with a report instead of ending the game.
	Vector<ShapeWrapper> shapes;

	void destroy_bt_shape(ShapeWrapper &r_wrapper);
	void internal_shape_destroy(int p_index, bool p_permanentlyFromThisBody = false);
	void build_wrapper_shape(ShapeWrapper &r_wrapper);

public:
	explicit RigidCollisionObjectBullet(CollisionObjectKind p_kind) :
			CollisionObjectBullet(p_kind) {}
	~RigidCollisionObjectBullet() override;

	btCollisionShape *get_main_shape() const { return mainShape; }

	void add_shape(ShapeBullet *p_shape, const Transform &p_transform = Transform(), bool p_disabled = false);
	void set_shape(int p_index, ShapeBullet *p_shape);
	int get_shape_count() const { return int(shapes.size()); }
	ShapeBullet *get_shape(int p_index) const;
	btCollisionShape *get_bt_shape(int p_index) const;
	const ShapeWrapper &get_shape_wrapper(int p_index) const { return shapes[p_index]; }
	void set_shape_transform(int p_index, const Transform &p_transform);
	Transform get_shape_transform(int p_index) const;
	void set_shape_disabled(int p_index, bool p_disabled);
	bool is_shape_disabled(int p_index) const;
	void remove_shape_full(int p_index);
	void remove_all_shapes(bool p_permanentlyFromThisBody = false, bool p_force_not_reload = false);

	int find_shape(ShapeBullet *p_shape) const override;
	void shape_changed(int p_shape_index) override;
	void reload_shapes() override;
	void remove_shape_full(ShapeBullet *p_shape) override;
	void body_scale_changed() override;

	virtual void main_shape_changed() = 0;
};

DECLARE_RELOCATABLE(RigidCollisionObjectBullet::ShapeWrapper) // plain values and pointers, none into itself

#endif // QV_COLLISION_OBJECT_BULLET_H
