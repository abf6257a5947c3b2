#ifndef QV_OPEN_SIMPLEX_KIT_H
#define QV_OPEN_SIMPLEX_KIT_H

// OpenSimplex noise over caller-owned contexts: a context (two tables of 256
// 16-bit entries, filled from a 64-bit seed) is read-only once seeded, so any
// number of threads may evaluate one at once.
//
// The noise sums, over every lattice vertex of the stretched simplex
// lattice within the kernel radius of the point, the vertex's gradient
// dotted with the offset, weighted by (2 - distance^2)^4, then scaled to about
// -1..1. The gradient sets are those of the published OpenSimplex noise.

#include <cstdint>

struct osn_context {
	int16_t perm[256];
	int16_t perm_grad_index_3d[256];
};

// Always 0; the context is filled in place.
int open_simplex_noise(int64_t p_seed, osn_context *r_ctx);
double open_simplex_noise2(const osn_context *p_ctx, double p_x, double p_y);
double open_simplex_noise3(const osn_context *p_ctx, double p_x, double p_y, double p_z);
double open_simplex_noise4(const osn_context *p_ctx, double p_x, double p_y, double p_z, double p_w);

#endif // QV_OPEN_SIMPLEX_KIT_H
