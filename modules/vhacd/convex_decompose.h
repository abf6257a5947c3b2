#ifndef QV_CONVEX_DECOMPOSE_H
#define QV_CONVEX_DECOMPOSE_H

// convex_decompose: splits a triangle soup into approximately convex pieces,
// each returned as its own triangle list in the decomposer's order. Every
// face brings its own three points (shared vertices are not merged on the
// way in). Nothing in the engine calls it yet.

#include "core/math/face3.h"
#include "core/templates/vector.h"

Vector<Vector<Face3>> convex_decompose(const Vector<Face3> &p_faces);

#endif // QV_CONVEX_DECOMPOSE_H
