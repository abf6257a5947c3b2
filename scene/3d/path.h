#ifndef QV_PATH_H
#define QV_PATH_H

// Path: a 3D node holding a curve in its own local space, for the path
// followers below it; inside the tree it passes every change of its curve
// on as "curve_changed".

#include "scene/3d/spatial.h"
#include "scene/resources/curve_3d.h"

class Path : public Spatial {
	QVCLASS(Path, Spatial);

	Ref<Curve3D> curve; // its "changed" is connected to _curve_changed while held

protected:
	static void _bind_methods();

public:
	void _curve_changed();
	void set_curve(const Ref<Curve3D> &p_curve);
	Ref<Curve3D> get_curve() const { return curve; }

	Path();
};

#endif // QV_PATH_H
