#ifndef QV_CSG_MEND_H
#define QV_CSG_MEND_H

// Mends a boolean result of two closed operands along the cut, where the
// face-by-face cut, weld and ray test leave it open: misjudged faces,
// corners lying on a neighbour's edge, small holes. Faces are the merge's,
// with welded corner indices, each as it is (or would be) written out.

#include "modules/csg/csg.h"

#include "core/templates/local_vector.h"

// True when every directed edge is met as often the other way round.
bool csg_faces_closed(const LocalVector<CSGBrushOperation::MeshMerge::Face> &p_faces);
// Whether an operand, welded as the merge welds it, is a closed surface.
bool csg_operand_closed(const CSGBrush &p_brush, float p_snap);
// p_left_out: the faces the operation dropped, turned as they would be kept.
void csg_mend_cut(const Vector<Vector3> &p_points, float p_snap, LocalVector<CSGBrushOperation::MeshMerge::Face> &r_kept, const LocalVector<CSGBrushOperation::MeshMerge::Face> &p_left_out);

#endif // QV_CSG_MEND_H
