#ifndef QV_SHAPE_OWNER_BULLET_H
#define QV_SHAPE_OWNER_BULLET_H

// What a shape needs of the bodies and areas that attached it: to find its
// attachment, to have it rebuilt, and to be dropped entirely.

class ShapeBullet;

class ShapeOwnerBullet {
public:
	virtual int find_shape(ShapeBullet *p_shape) const = 0;
	virtual void shape_changed(int p_shape_index) = 0;
	virtual void reload_shapes() = 0;
	virtual void remove_shape_full(ShapeBullet *p_shape) = 0;
	virtual ~ShapeOwnerBullet() {}
};

#endif // QV_SHAPE_OWNER_BULLET_H
