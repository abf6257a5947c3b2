/*
 * Ties each engine object to its Bullet collision object and turns its attached shapes into the
 * single Bullet shape that stands for it. Scale is split off every incoming transform and kept in
 * bodyScale, which is later baked into the shapes. A change to an attachment drops its Bullet
 * shape, then reload_shapes() builds whatever is missing and ends in main_shape_changed(), where
 * the subclass takes over the result. attach_bullet_object() has to run before the base transform
 * methods are used, because they go straight to bulletObject.
 */
#include "modules/bullet/collision_object_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

CollisionObjectBullet::CollisionObjectBullet(CollisionObjectKind p_kind) :
		objectKind(p_kind) {}

// Deleting null is harmless for an object that never got a Bullet object. Nothing here takes it
// out of a Bullet world, which holds plain pointers, so that must have happened before.
CollisionObjectBullet::~CollisionObjectBullet() {
	delete bulletObject;
}

// Takes ownership of p_object. The flags are read, changed and written back so that others already
// set on it, such as static or kinematic, survive. The custom material flag makes Bullet call the
// global contact-added callback for this object's contacts.
void CollisionObjectBullet::attach_bullet_object(btCollisionObject *p_object) {
	bulletObject = p_object;
	bulletObject->setUserPointer(this);
	bulletObject->setUserIndex(objectKind);
	int flags = bulletObject->getCollisionFlags();
	if (contactResponseEnabled) {
		flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
	} else {
		flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
	}
	bulletObject->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

void CollisionObjectBullet::set_collision_layer(uint32_t p_layer) {
	if (collisionLayerBits == p_layer) {
		return;
	}
	collisionLayerBits = p_layer;
	on_collision_filters_change();
}

void CollisionObjectBullet::set_collision_mask(uint32_t p_mask) {
	if (collisionMaskBits == p_mask) {
		return;
	}
	collisionMaskBits = p_mask;
	on_collision_filters_change();
}

// Frees the collision algorithms and contacts cached for this object's pairs, so a changed
// exception does not leave old contacts behind; the pairs themselves stay. Without a space or a
// broadphase handle there are no pairs to visit. Callers must have checked bulletObject.
void CollisionObjectBullet::clean_cached_pairs() {
	if (!ownerSpace || !ownerSpace->get_broadphase() || !bulletObject->getBroadphaseHandle()) {
		return;
	}
	ownerSpace->get_broadphase()->getOverlappingPairCache()->cleanProxyFromPairs(bulletObject->getBroadphaseHandle(), ownerSpace->get_dispatcher());
}

// A soft body has no Bullet object until it has a mesh: the exception is
// kept by handle and handed to Bullet when the object is built, since
// setting it on the missing object would crash.
void CollisionObjectBullet::add_collision_exception(const CollisionObjectBullet *p_other) {
	exceptionRids.insert(p_other->get_self());
	if (!bulletObject) {
		return;
	}
	bulletObject->setIgnoreCollisionCheck(p_other->bulletObject, true);
	clean_cached_pairs();
}

void CollisionObjectBullet::remove_collision_exception(const CollisionObjectBullet *p_other) {
	exceptionRids.erase(p_other->get_self());
	if (!bulletObject) {
		return;
	}
	bulletObject->setIgnoreCollisionCheck(p_other->bulletObject, false);
	clean_cached_pairs();
}

bool CollisionObjectBullet::has_collision_exception(const CollisionObjectBullet *p_other) const {
	return !bulletObject->checkCollideWith(p_other->bulletObject);
}

void CollisionObjectBullet::get_collision_exceptions(List<RID> *r_list) const {
	for (const RID &rid : exceptionRids) {
		r_list->push_back(rid);
	}
}

void CollisionObjectBullet::set_transform(const Transform &p_transform) {
	// The scale must be measured from the original basis, since the unscaling below removes it.
	// With column lengths (2, 1, 1), bodyScale becomes (2, 1, 1) and Bullet receives unit columns.
	update_body_scale(basis_column_lengths(p_transform.basis));
	btTransform bt_transform = G_TO_B(p_transform);
	UNSCALE_BT_BASIS(bt_transform);
	set_transform__bullet(bt_transform);
}

Transform CollisionObjectBullet::get_transform() const {
	Transform t = B_TO_G(get_transform__bullet());
	t.basis.scale(bodyScale);
	return t;
}

void CollisionObjectBullet::update_body_scale(const Vector3 &p_scale) {
	const Vector3 d = (p_scale - bodyScale).abs();
	// Column lengths carry rounding noise, and a rebuild of the shapes is costly, so small
	// differences are ignored. The comparison is with the stored scale, so slow drift still
	// counts: from 1, a value of 1.0005 is dropped, but a following 1.002 is taken.
	if (d.x > 0.001 || d.y > 0.001 || d.z > 0.001) {
		bodyScale = p_scale;
		body_scale_changed();
	}
}

// Only marks the shapes as outdated; the override for objects with shapes also reloads them.
void CollisionObjectBullet::body_scale_changed() {
	rebuildShapes = true;
}

void CollisionObjectBullet::on_exit_area(AreaBullet *p_area) {
	for (size_t i = 0; i < overlappingAreas.size(); i++) {
		if (overlappingAreas[i] == p_area) {
			overlappingAreas.erase(overlappingAreas.begin() + i);
			return;
		}
	}
}

void CollisionObjectBullet::set_transform__bullet(const btTransform &p_transform) {
	bulletObject->setWorldTransform(p_transform);
	notify_transform_changed();
}

const btTransform &CollisionObjectBullet::get_transform__bullet() const {
	return bulletObject->getWorldTransform();
}

void CollisionObjectBullet::notify_transform_changed() {
	transformDirty = true;
}

/* RigidCollisionObjectBullet */

btTransform RigidCollisionObjectBullet::ShapeWrapper::get_adjusted_transform() const {
	// Bullet centres a height field on the middle of its height range, so the origin is raised by
	// that middle to put the heights back in place. For heights from -2 to 6 the middle is 2, and
	// an origin at y 1 moves to 3.
	if (shape->get_type() != PhysicsServer::SHAPE_HEIGHTMAP) {
		return transform;
	}
	const HeightMapShapeBullet *hm = static_cast<const HeightMapShapeBullet *>(shape);
	const double middle = double(hm->min_height) + (double(hm->max_height) - double(hm->min_height)) * 0.5;
	btTransform adjusted = transform;
	adjusted.getOrigin().setY(adjusted.getOrigin().y() + btScalar(middle));
	return adjusted;
}

RigidCollisionObjectBullet::~RigidCollisionObjectBullet() {
	// Skips the reload because it would end in main_shape_changed(), which is pure virtual here
	// and whose subclass part is already destroyed. If mainShape was an attachment's own shape, it
	// is null after this call, so only a compound is left to delete.
	remove_all_shapes(true, true);
	if (mainShape && mainShape->isCompound()) {
		delete mainShape;
	}
	mainShape = nullptr;
}

// Splits a transform into the scale, which goes into the Bullet shape when it is built, and a
// rotation with origin, which places that shape.
static void fill_wrapper_transform(RigidCollisionObjectBullet::ShapeWrapper &r_wrapper, const Transform &p_transform) {
	r_wrapper.scale = G_TO_B(basis_column_lengths(p_transform.basis));
	r_wrapper.transform = G_TO_B(p_transform);
	UNSCALE_BT_BASIS(r_wrapper.transform);
}

void RigidCollisionObjectBullet::add_shape(ShapeBullet *p_shape, const Transform &p_transform, bool p_disabled) {
	ShapeWrapper wrapper;
	wrapper.shape = p_shape;
	fill_wrapper_transform(wrapper, p_transform);
	wrapper.active = !p_disabled;
	// A refused attachment (the list reports it) makes the object no owner
	// of the shape: an owner holding no attachment of it would never be
	// dropped, so freeing the shape would loop for good, and once the
	// object went the shape would still name it.
	if (!shapes.push_back(wrapper)) {
		// push_back() returns true on failure, so this is the path where the attachment was
		// stored.
		p_shape->add_owner(this);
	}
	reload_shapes();
}

void RigidCollisionObjectBullet::set_shape(int p_index, ShapeBullet *p_shape) {
	ERR_FAIL_INDEX(p_index, get_shape_count());
	ShapeWrapper &wrapper = shapes.ptrw()[p_index];
	wrapper.shape->remove_owner(this);
	// build_wrapper_shape() keeps any Bullet shape it finds, so without this the old geometry
	// would stay. The slot's transform, scale and disabled state carry over to the new shape.
	destroy_bt_shape(wrapper);
	wrapper.shape = p_shape;
	p_shape->add_owner(this);
	reload_shapes();
}

ShapeBullet *RigidCollisionObjectBullet::get_shape(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, get_shape_count(), nullptr);
	return shapes[p_index].shape;
}

btCollisionShape *RigidCollisionObjectBullet::get_bt_shape(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, get_shape_count(), nullptr);
	return shapes[p_index].bt_shape;
}

void RigidCollisionObjectBullet::set_shape_transform(int p_index, const Transform &p_transform) {
	ERR_FAIL_INDEX(p_index, get_shape_count());
	fill_wrapper_transform(shapes.ptrw()[p_index], p_transform);
	// The scale is baked into the Bullet shape, so a new transform needs a rebuild and not just a
	// new placement.
	shape_changed(p_index);
}

Transform RigidCollisionObjectBullet::get_shape_transform(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, get_shape_count(), Transform());
	return B_TO_G(shapes[p_index].transform);
}

void RigidCollisionObjectBullet::set_shape_disabled(int p_index, bool p_disabled) {
	ERR_FAIL_INDEX(p_index, get_shape_count());
	if (shapes[p_index].active == !p_disabled) {
		return;
	}
	shapes.ptrw()[p_index].active = !p_disabled;
	shape_changed(p_index);
}

bool RigidCollisionObjectBullet::is_shape_disabled(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, get_shape_count(), false);
	return !shapes[p_index].active;
}

void RigidCollisionObjectBullet::remove_shape_full(int p_index) {
	ERR_FAIL_INDEX(p_index, get_shape_count());
	// Has to come before the removal, as it reads the wrapper at this index.
	internal_shape_destroy(p_index);
	shapes.remove(p_index);
	reload_shapes();
}

void RigidCollisionObjectBullet::remove_shape_full(ShapeBullet *p_shape) {
	// Runs backwards because a removal shifts later entries down. Going forwards over A, A, B,
	// removing entry 0 would move the second A to index 0 and the loop would miss it.
	for (int i = get_shape_count() - 1; i >= 0; i--) {
		if (shapes[i].shape == p_shape) {
			internal_shape_destroy(i);
			shapes.remove(i);
		}
	}
	reload_shapes();
}

// With p_force_not_reload, mainShape may still be a compound naming deleted children, so the
// caller must replace or delete it, as the destructor does.
void RigidCollisionObjectBullet::remove_all_shapes(bool p_permanentlyFromThisBody, bool p_force_not_reload) {
	for (int i = get_shape_count() - 1; i >= 0; i--) {
		internal_shape_destroy(i, p_permanentlyFromThisBody);
	}
	shapes.resize(0);
	if (!p_force_not_reload) {
		reload_shapes();
	}
}

int RigidCollisionObjectBullet::find_shape(ShapeBullet *p_shape) const {
	for (int i = 0; i < get_shape_count(); i++) {
		if (shapes[i].shape == p_shape) {
			return i;
		}
	}
	return -1;
}

void RigidCollisionObjectBullet::shape_changed(int p_shape_index) {
	ERR_FAIL_INDEX(p_shape_index, get_shape_count());
	// A shape attached more than once is told once: every attachment of it
	// drops its Bullet shape, so none keeps one built from the old data.
	ShapeBullet *changed = shapes[p_shape_index].shape;
	ShapeWrapper *wrappers = shapes.ptrw();
	for (int i = 0; i < shapes.size(); i++) {
		if (wrappers[i].shape == changed) {
			destroy_bt_shape(wrappers[i]);
		}
	}
	reload_shapes();
}

void RigidCollisionObjectBullet::destroy_bt_shape(ShapeWrapper &r_wrapper) {
	if (!r_wrapper.bt_shape) {
		return;
	}
	// reload_shapes() asks mainShape whether it is a compound, so it must not be left pointing at
	// a deleted shape.
	if (mainShape == r_wrapper.bt_shape) {
		mainShape = nullptr;
	}
	delete r_wrapper.bt_shape;
	r_wrapper.bt_shape = nullptr;
}

void RigidCollisionObjectBullet::internal_shape_destroy(int p_index, bool p_permanentlyFromThisBody) {
	ShapeWrapper &wrapper = shapes.ptrw()[p_index];
	wrapper.shape->remove_owner(this, p_permanentlyFromThisBody);
	destroy_bt_shape(wrapper);
}

void RigidCollisionObjectBullet::build_wrapper_shape(ShapeWrapper &r_wrapper) {
	if (r_wrapper.bt_shape) {
		return;
	}
	if (r_wrapper.active) {
		// The two scales multiply per axis: an attachment scale of (2, 1, 1) on a body scale of
		// (1, 3, 1) builds the shape at (2, 3, 1).
		r_wrapper.bt_shape = r_wrapper.shape->create_bt_shape(r_wrapper.scale * G_TO_B(bodyScale), 0);
	} else {
		// A disabled attachment still gets a shape, so child indices in the compound match
		// attachment indices.
		r_wrapper.bt_shape = new btEmptyShape;
	}
}

void RigidCollisionObjectBullet::reload_shapes() {
	// Only a compound is owned through mainShape; a single attachment's shape belongs to its
	// wrapper and may be reused below.
	if (mainShape && mainShape->isCompound()) {
		delete mainShape;
	}
	mainShape = nullptr;

	const int count = shapes.size();
	ShapeWrapper *wrappers = shapes.ptrw();
	// Existing shapes have the old body scale baked in, so all are dropped before any is reused.
	if (rebuildShapes) {
		for (int i = 0; i < count; i++) {
			destroy_bt_shape(wrappers[i]);
		}
		rebuildShapes = false;
	}

	const btVector3 body_scale = G_TO_B(bodyScale);
	if (count == 1) {
		const btTransform t = wrappers[0].get_adjusted_transform();
		// The test is exact and uses the adjusted transform, so a height map whose middle is not
		// zero takes the compound path, as only a compound can hold an offset.
		if (t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity()) {
			build_wrapper_shape(wrappers[0]);
			mainShape = wrappers[0].bt_shape;
			main_shape_changed();
			return;
		}
	}

	// With no attachments this yields an empty compound, so mainShape is never null after a
	// reload.
	btCompoundShape *compound = new btCompoundShape(true, count);
	for (int i = 0; i < count; i++) {
		ShapeWrapper &wrapper = wrappers[i];
		build_wrapper_shape(wrapper);
		btTransform t = wrapper.get_adjusted_transform();
		// The children already include the body scale in their size, but their distance from the
		// centre does not: an origin of (1, 0, 0) under a body scale of (2, 1, 1) moves to (2, 0,
		// 0).
		t.setOrigin(t.getOrigin() * body_scale);
		compound->addChildShape(t, wrapper.bt_shape);
	}
	compound->recalculateLocalAabb();
	mainShape = compound;
	main_shape_changed();
}

void RigidCollisionObjectBullet::body_scale_changed() {
	// The base call sets rebuildShapes and must come first, or the reload would keep the shapes
	// built at the old scale.
	CollisionObjectBullet::body_scale_changed();
	reload_shapes();
}
