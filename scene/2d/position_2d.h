#ifndef QV_POSITION_2D_H
#define QV_POSITION_2D_H

// Position2D: a point in a scene for scripts to read. Its one setting, the
// size of its marker, lives in the metadata entry "_gizmo_extents_", absent
// while it has the default 10, so saved scenes carry it only when changed.
// It draws nothing of its own.

#include "scene/2d/node_2d.h"

class Position2D : public Node2D {
	QVCLASS(Position2D, Node2D);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_gizmo_extents(float p_extents);
	float get_gizmo_extents() const;
};

#endif // QV_POSITION_2D_H
