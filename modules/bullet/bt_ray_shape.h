#ifndef QV_BT_RAY_SHAPE_H
#define QV_BT_RAY_SHAPE_H

// btRayShape: the ray shape as a Bullet convex shape, a segment from the
// shape origin along local +Z. Its contacts come from the ray algorithm of
// the collision pipeline, which holds the owner at the ray's tip.

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

ATTRIBUTE_ALIGNED16(class)
btRayShape : public btConvexInternalShape {
	btScalar m_length = 0;
	bool slipsOnSlope = false;
	// The tip, from the length and the scaling's z when the cache was made.
	btVector3 m_cacheSupportPoint;
	btScalar m_cacheScaledLength = 0;

	void reload_cache();

public:
	BT_DECLARE_ALIGNED_ALLOCATOR();

	explicit btRayShape(btScalar p_length);

	btScalar getLength() const { return m_length; }
	void setLength(btScalar p_length);
	btScalar getScaledLength() const { return m_cacheScaledLength; }
	const btVector3 &getSupportPoint() const { return m_cacheSupportPoint; }
	void setSlipsOnSlope(bool p_slips) { slipsOnSlope = p_slips; }
	bool getSlipsOnSlope() const { return slipsOnSlope; }

	void setMargin(btScalar p_margin) override;
	btVector3 localGetSupportingVertex(const btVector3 &p_dir) const override;
	btVector3 localGetSupportingVertexWithoutMargin(const btVector3 &p_dir) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3 *p_vectors, btVector3 *r_out, int p_count) const override;
	void getAabb(const btTransform &p_t, btVector3 &r_min, btVector3 &r_max) const override;
	void calculateLocalInertia(btScalar p_mass, btVector3 &r_inertia) const override;
	int getNumPreferredPenetrationDirections() const override { return 0; }
	void getPreferredPenetrationDirection(int p_index, btVector3 &r_direction) const override { r_direction.setValue(0, 0, 0); }
	const char *getName() const override { return "RayZ"; }
};

#endif // QV_BT_RAY_SHAPE_H
