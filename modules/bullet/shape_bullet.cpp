/*
 * Turns shape data held by the physics server into Bullet collision shapes, one class per shape
 * type, picked by a factory. An accepted set_data stores the new values and ends in
 * notifyShapeChanged, which tells the registered owners, so that they can replace the Bullet
 * shapes they built from the old data. create_bt_shape makes a new Bullet shape per call from the
 * stored data, the given scale and, for some types, an extra edge, and passes it through prepare
 * for the margin and back pointer. Convex, concave and height map shapes lend their own storage to
 * what they build, so they must outlive it.
 */
#include "modules/bullet/shape_bullet.h"

#include "core/classes/image.h"
#include "core/config/project_settings.h"
#include "modules/bullet/bt_ray_shape.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/shape_owner_bullet.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cstring>
#include <vector>

// A type with no class here gives null, so the caller has to check the result. A new shape has its
// default data until set_data is called.
ShapeBullet *ShapeBullet::create(PhysicsServer::ShapeType p_type) {
	switch (p_type) {
		case PhysicsServer::SHAPE_PLANE:
			return memnew(PlaneShapeBullet);
		case PhysicsServer::SHAPE_RAY:
			return memnew(RayShapeBullet);
		case PhysicsServer::SHAPE_SPHERE:
			return memnew(SphereShapeBullet);
		case PhysicsServer::SHAPE_BOX:
			return memnew(BoxShapeBullet);
		case PhysicsServer::SHAPE_CAPSULE:
			return memnew(CapsuleShapeBullet);
		case PhysicsServer::SHAPE_CYLINDER:
			return memnew(CylinderShapeBullet);
		case PhysicsServer::SHAPE_CONVEX_POLYGON:
			return memnew(ConvexPolygonShapeBullet);
		case PhysicsServer::SHAPE_CONCAVE_POLYGON:
			return memnew(ConcavePolygonShapeBullet);
		case PhysicsServer::SHAPE_HEIGHTMAP:
			return memnew(HeightMapShapeBullet);
		default:
			return nullptr;
	}
}

// The user pointer leads from a Bullet shape back to the ShapeBullet that made it. It is a void
// pointer, hence the const_cast in a const method. The argument is returned so that builders can
// wrap a new expression directly.
btCollisionShape *ShapeBullet::prepare(btCollisionShape *p_shape) const {
	p_shape->setUserPointer(const_cast<ShapeBullet *>(this));
	p_shape->setMargin(margin);
	return p_shape;
}

void ShapeBullet::notifyShapeChanged() {
	// An owner rebuilding may detach and re-attach; walk a copy of the keys.
	std::vector<ShapeOwnerBullet *> to_notify;
	to_notify.reserve(owners.size());
	// The map has one entry per owner, so an owner holding this shape several times is still
	// called once.
	for (const auto &entry : owners) {
		to_notify.push_back(entry.first);
	}
	for (ShapeOwnerBullet *owner : to_notify) {
		// An earlier shape_changed call may have removed this owner from the map, and its copied
		// pointer must then not be followed.
		if (owners.count(owner)) {
			owner->shape_changed(owner->find_shape(this));
		}
	}
}

// operator[] starts a new owner at 0, so its first attachment counts 1 and a second use of the
// same shape by that owner counts 2.
void ShapeBullet::add_owner(ShapeOwnerBullet *p_owner) {
	owners[p_owner] += 1;
}

void ShapeBullet::remove_owner(ShapeOwnerBullet *p_owner, bool p_permanently) {
	auto entry = owners.find(p_owner);
	if (entry == owners.end()) {
		return;
	}
	// An owner counted twice stays registered with 1 after one ordinary removal. A permanent
	// removal erases the entry whatever the count.
	entry->second -= 1;
	if (p_permanently || entry->second <= 0) {
		owners.erase(entry);
	}
}

void ShapeBullet::set_margin(real_t p_margin) {
	margin = p_margin;
	// Bullet shapes already built got the old margin in prepare, so their owners have to hear of
	// the change.
	notifyShapeChanged();
}

/* Plane */

btCollisionShape *PlaneShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	// Bullet takes the plane as the points where normal · x equals the constant, here d. The scale
	// and extra edge are not used.
	return prepare(new btStaticPlaneShape(G_TO_B(plane.normal), plane.d));
}

void PlaneShapeBullet::set_data(const Variant &p_data) {
	plane = p_data.get_type() == Variant::PLANE ? Plane(p_data) : Plane(Vector3(), 0);
	notifyShapeChanged();
}

/* Ray */

btCollisionShape *RayShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	// Only the Y scale stretches the ray, and the edge is added after scaling: length 2, scale 1.5
	// and edge 0.1 give 3.1.
	btRayShape *ray = new btRayShape(length * p_implicit_scale.y() + p_extra_edge);
	ray->setSlipsOnSlope(slips_on_slope);
	return prepare(ray);
}

void RayShapeBullet::set_data(const Variant &p_data) {
	const Dictionary d = p_data.get_type() == Variant::DICTIONARY ? Dictionary(p_data) : Dictionary();
	// A missing key resets its field to 0 or false; it does not keep the previous value.
	length = d.has("length") ? real_t(d["length"]) : 0;
	slips_on_slope = d.has("slips_on_slope") ? bool(d["slips_on_slope"]) : false;
	notifyShapeChanged();
}

Variant RayShapeBullet::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

/* Sphere */

btCollisionShape *SphereShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	// A sphere has a single radius, so only the X scale counts.
	return prepare(new btSphereShape(radius * p_implicit_scale.x() + p_extra_edge));
}

void SphereShapeBullet::set_data(const Variant &p_data) {
	radius = p_data;
	notifyShapeChanged();
}

/* Box */

btCollisionShape *BoxShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	const btVector3 edge(p_extra_edge, p_extra_edge, p_extra_edge);
	return prepare(new btBoxShape(G_TO_B(half_extents) * p_implicit_scale + edge));
}

void BoxShapeBullet::set_data(const Variant &p_data) {
	if (p_data.get_type() == Variant::VECTOR2) {
		const Vector2 v = p_data;
		// A 2D value gives a box with no half extent along Z; a type that is neither vector gives
		// a zero box.
		half_extents = Vector3(v.x, v.y, 0);
	} else if (p_data.get_type() == Variant::VECTOR3) {
		half_extents = p_data;
	} else {
		half_extents = Vector3();
	}
	notifyShapeChanged();
}

/* Capsule and cylinder */

void RoundShapeBullet::set_data(const Variant &p_data) {
	const Dictionary d = p_data.get_type() == Variant::DICTIONARY ? Dictionary(p_data) : Dictionary();
	// Both keys are checked before either field is written, so incomplete data leaves the old size
	// in place and no owner is notified.
	ERR_FAIL_COND(!d.has("radius"));
	ERR_FAIL_COND(!d.has("height"));
	radius = d["radius"];
	height = d["height"];
	notifyShapeChanged();
}

Variant RoundShapeBullet::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

btCollisionShape *CapsuleShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	// The capsule lies along Z. Bullet's height is the distance between the cap centres, so radius
	// 0.5 and height 1 make a capsule 2 long at scale 1 with no edge.
	return prepare(new btCapsuleShapeZ(radius * p_implicit_scale.x() + p_extra_edge, height * p_implicit_scale.y() + p_extra_edge));
}

btCollisionShape *CylinderShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	const btScalar r = radius * p_implicit_scale.x() + p_extra_edge;
	const btScalar h = height * p_implicit_scale.y() + p_extra_edge;
	// Bullet wants half extents with the axis along Y: radius 0.5 and height 2, unscaled and with
	// no edge, become (0.5, 1, 0.5).
	return prepare(new btCylinderShape(btVector3(r, h / 2.0, r)));
}

/* Convex polygon */

btCollisionShape *ConvexPolygonShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	if (vertices.size() == 0) {
		// With no points there is no first element to address, so an empty shape stands in and the
		// owner still gets a valid pointer.
		return prepare(new btEmptyShape);
	}
	// The cloud keeps this pointer and does not copy the points, so vertices must stay in place
	// for as long as the cloud is used.
	btConvexPointCloudShape *cloud = new btConvexPointCloudShape(&vertices[0], vertices.size(), btVector3(1, 1, 1));
	cloud->setLocalScaling(p_implicit_scale);
	return prepare(cloud);
}

void ConvexPolygonShapeBullet::set_data(const Variant &p_data) {
	const PoolVector<Vector3> points = p_data;
	// Resizing can move the array that existing clouds point into, which is why the owners must be
	// notified once it is filled.
	vertices.resize(points.size());
	PoolVector<Vector3>::Read r = points.read();
	for (int i = 0; i < points.size(); i++) {
		vertices[i] = G_TO_B(r[i]);
	}
	notifyShapeChanged();
}

Variant ConvexPolygonShapeBullet::get_data() const {
	PoolVector<Vector3> points;
	points.resize(vertices.size());
	PoolVector<Vector3>::Write w = points.write();
	for (int i = 0; i < vertices.size(); i++) {
		w[i] = B_TO_G(vertices[i]);
	}
	// Ends the write access before the array is copied into the returned Variant.
	w.release();
	return points;
}

/* Concave polygon */

ConcavePolygonShapeBullet::~ConcavePolygonShapeBullet() {
	destroy_mesh();
}

void ConcavePolygonShapeBullet::destroy_mesh() {
	if (!meshShape) {
		return;
	}
	// The map and the mesh interface are reached through meshShape, so it is deleted last. The map
	// is null unless smooth collision was on when the mesh was built, and deleting null does
	// nothing.
	delete meshShape->getTriangleInfoMap();
	delete meshShape->getMeshInterface();
	delete meshShape;
	meshShape = nullptr;
}

int ConcavePolygonShapeBullet::get_triangle_count() const {
	// The cast holds because setup builds meshShape on a btTriangleMesh and nothing else.
	return meshShape ? static_cast<const btTriangleMesh *>(meshShape->getMeshInterface())->getNumTriangles() : 0;
}

btCollisionShape *ConcavePolygonShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	btCollisionShape *shape;
	if (!meshShape) {
		shape = prepare(new btEmptyShape);
	} else {
		// The triangle tree is costly to build, so the owners share one meshShape, and each gets a
		// light wrapper with its own scale. The wrapper does not own the mesh.
		btScaledBvhTriangleMeshShape *scaled = new btScaledBvhTriangleMeshShape(meshShape, btVector3(1, 1, 1));
		scaled->setLocalScaling(p_implicit_scale);
		shape = prepare(scaled);
	}
	// Triangle meshes collide at their surfaces, without a margin.
	shape->setMargin(0);
	return shape;
}

void ConcavePolygonShapeBullet::set_data(const Variant &p_data) {
	setup(p_data);
}

// Takes three points per triangle. Zero points, or a count such as 7 that is not a multiple of 3,
// leaves no mesh; the owners are still notified and then get an empty shape from create_bt_shape.
void ConcavePolygonShapeBullet::setup(const PoolVector<Vector3> &p_faces) {
	faces = p_faces;
	destroy_mesh();
	const int src_face_count = faces.size();
	if (src_face_count == 0) {
		ERR_PRINT("The faces count are 0, the mesh shape cannot be created");
	} else if (src_face_count % 3) {
		ERR_PRINT("Condition \"src_face_count % 3\" is true.");
	} else {
		btTriangleMesh *mesh = new btTriangleMesh(true, true);
		PoolVector<Vector3>::Read r = faces.read();
		for (int i = 0; i < src_face_count; i += 3) {
			// The corners go in reversed order, which flips the winding and with it the triangle's
			// normal. Duplicate vertices are not merged.
			mesh->addTriangle(G_TO_B(r[i + 2]), G_TO_B(r[i + 1]), G_TO_B(r[i]), false);
		}
		// The constructor builds the bounding volume tree at once, so all triangles have to be in
		// the mesh by now.
		meshShape = new btBvhTriangleMeshShape(mesh, true, true);
		if (GLOBAL_DEF("physics/3d/smooth_trimesh_collision", false)) {
			btTriangleInfoMap *info = new btTriangleInfoMap();
			// This attaches the map to meshShape, where destroy_mesh later finds it. The setting
			// is read per build, so changing it does not affect meshes that already exist.
			btGenerateInternalEdgeInfo(meshShape, info);
		}
	}
	notifyShapeChanged();
}

/* Height map */

btCollisionShape *HeightMapShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	if (heights.size() == 0 || width < 2 || depth < 2) {
		// An empty field: nothing to collide with.
		return prepare(new btEmptyShape);
	}
	PoolVector<real_t>::Read r = heights.read();
	// Bullet reads the samples in place, so the field depends on the storage of heights. Y is up,
	// and Bullet centres the field vertically between min_height and max_height, so these bounds
	// also decide where the surface sits.
	btHeightfieldTerrainShape *field = new btHeightfieldTerrainShape(width, depth, r.ptr(), 1, min_height, max_height, 1, PHY_FLOAT, false);
	field->buildAccelerator(16);
	field->setLocalScaling(p_implicit_scale);
	return prepare(field);
}

void HeightMapShapeBullet::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::DICTIONARY);
	const Dictionary d = p_data;
	ERR_FAIL_COND(!d.has("width"));
	ERR_FAIL_COND(!d.has("depth"));
	ERR_FAIL_COND(!d.has("heights"));
	// Either key turns off the scan below, and the one left out counts as 0: min_height 1 alone
	// fails the order check, since 1 > 0.
	const bool range_given = d.has("min_height") || d.has("max_height");
	real_t l_min_height = d.has("min_height") ? real_t(d["min_height"]) : 0;
	real_t l_max_height = d.has("max_height") ? real_t(d["max_height"]) : 0;
	ERR_FAIL_COND(l_min_height > l_max_height);
	const int l_width = d["width"];
	const int l_depth = d["depth"];
	ERR_FAIL_COND(l_width < 2);
	ERR_FAIL_COND(l_depth < 2);

	PoolVector<real_t> l_heights;
	const Variant l_heights_v = d["heights"];
	if (l_heights_v.get_type() == Variant::POOL_REAL_ARRAY) {
		l_heights = l_heights_v;
	} else if (l_heights_v.get_type() == Variant::OBJECT) {
		Ref<Image> l_image = l_heights_v;
		// An object that is not an Image leaves the reference null.
		ERR_FAIL_COND(l_image.is_null());
		// This format has one 32-bit float per pixel, so the bytes can be copied as samples
		// without conversion.
		ERR_FAIL_COND(l_image->get_format() != Image::FORMAT_RF);
		const PoolVector<uint8_t> bytes = l_image->get_data();
		const int count = l_image->get_width() * l_image->get_height();
		l_heights.resize(count);
		PoolVector<real_t>::Write w = l_heights.write();
		PoolVector<uint8_t>::Read r = bytes.read();
		memcpy(w.ptr(), r.ptr(), count * sizeof(float));
	} else {
		ERR_FAIL();
	}
	// Compared in 64 bits: a width times depth past the int range must not wrap into a match.
	if (int64_t(l_heights.size()) != int64_t(l_width) * int64_t(l_depth)) {
		ERR_PRINT("Condition \"l_heights.size() != (l_width * l_depth)\" is true.");
		return;
	}

	// The scan starts from 0 on both sides, so the range always includes 0: samples from 2 to 5
	// give 0 to 5, and samples from -3 to -1 give -3 to 0.
	if (!range_given) {
		PoolVector<real_t>::Read r = l_heights.read();
		for (int i = 0; i < l_heights.size(); i++) {
			if (r[i] < l_min_height) {
				l_min_height = r[i];
			} else if (r[i] > l_max_height) {
				l_max_height = r[i];
			}
		}
	}
	// Fields are written only after every check has passed, so rejected data leaves the previous
	// height map whole.
	heights = l_heights;
	width = l_width;
	depth = l_depth;
	min_height = l_min_height;
	max_height = l_max_height;
	notifyShapeChanged();
}

Variant HeightMapShapeBullet::get_data() const {
	ERR_FAIL_V(Variant());
}
