#ifndef QV_POSITION_3D_H
#define QV_POSITION_3D_H

// Position3D: a marker node that carries only a transform.

#include "scene/3d/spatial.h"

class Position3D : public Spatial {
	QVCLASS(Position3D, Spatial);

protected:
	static void _bind_methods() {}
};

#endif // QV_POSITION_3D_H
