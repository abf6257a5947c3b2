/*
 * Answers Bullet's support, bounds and inertia queries for a segment running from the origin to a
 * cached tip. Changes to length or margin go through reload_cache, and the queries read the cached
 * tip, not m_length.
 */
#include "modules/bullet/bt_ray_shape.h"

#include <LinearMath/btAabbUtil2.h>

btRayShape::btRayShape(btScalar p_length) :
		btConvexInternalShape(), m_length(p_length) {
	m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
	setLocalScaling(btVector3(1, 1, 1));
	reload_cache();
}

void btRayShape::setLength(btScalar p_length) {
	m_length = p_length;
	reload_cache();
}

void btRayShape::setMargin(btScalar p_margin) {
	btConvexInternalShape::setMargin(p_margin);
	reload_cache();
}

void btRayShape::reload_cache() {
	// A length of 2 with a z scale of 1.5 puts the tip at (0, 0, 3).
	m_cacheScaledLength = m_length * m_localScaling[2];
	m_cacheSupportPoint.setValue(0, 0, m_cacheScaledLength);
}

btVector3 btRayShape::localGetSupportingVertex(const btVector3 &p_dir) const {
	return localGetSupportingVertexWithoutMargin(p_dir) + btVector3(0, 0, getMargin());
}

btVector3 btRayShape::localGetSupportingVertexWithoutMargin(const btVector3 &p_dir) const {
	// The farthest point of a segment is one of its ends; a sideways direction (z of 0) ties and
	// takes the origin.
	return p_dir.z() > 0 ? m_cacheSupportPoint : btVector3(0, 0, 0);
}

void btRayShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3 *p_vectors, btVector3 *r_out, int p_count) const {
	for (int i = 0; i < p_count; i++) {
		r_out[i] = localGetSupportingVertexWithoutMargin(p_vectors[i]);
		r_out[i][3] = 0;
	}
}

void btRayShape::getAabb(const btTransform &p_t, btVector3 &r_min, btVector3 &r_max) const {
	btTransformAabb(btVector3(0, 0, 0), m_cacheSupportPoint, getMargin(), p_t, r_min, r_max);
}

void btRayShape::calculateLocalInertia(btScalar p_mass, btVector3 &r_inertia) const {
	// Zero for every mass, which Bullet turns into a zero inverse inertia.
	r_inertia.setValue(0, 0, 0);
}
