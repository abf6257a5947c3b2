#ifndef QV_MESH_H
#define QV_MESH_H

// Mesh: geometry the rendering server draws, known to it by an RID.
//
// STAND-IN until meshes are built: the abstract resource, whose get_rid
// answers the server mesh (empty here; mesh kinds return their own).

#include "core/object/resource.h"

class Mesh : public Resource {
	QVCLASS(Mesh, Resource);
};

#endif // QV_MESH_H
