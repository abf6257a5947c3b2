#include "modules/opensimplex/open_simplex_kit.h"

#include <cmath>

namespace {

// Stretch maps a point onto the hypercubic lattice; squish maps back:
// (1/sqrt(n+1) - 1)/n and (sqrt(n+1) - 1)/n.
const double OSN_STRETCH[5] = { 0, 0, -0.211324865405187, -1.0 / 6.0, -0.138196601125011 };
const double OSN_SQUISH[5] = { 0, 0, 0.366025403784439, 1.0 / 3.0, 0.309016994374947 };
const double OSN_NORM[5] = { 0, 0, 47.0, 103.0, 30.0 };

const int8_t osn_gradients_2d[16] = {
	5, 2, 2, 5,
	-5, 2, -2, 5,
	5, -2, 2, -5,
	-5, -2, -2, -5
};

// The 24 edge midpoints of a cube, as three triples per sign pattern.
const int8_t osn_gradients_3d[72] = {
	-11, 4, 4, -4, 11, 4, -4, 4, 11,
	11, 4, 4, 4, 11, 4, 4, 4, 11,
	-11, -4, 4, -4, -11, 4, -4, -4, 11,
	11, -4, 4, 4, -11, 4, 4, -4, 11,
	-11, 4, -4, -4, 11, -4, -4, 4, -11,
	11, 4, -4, 4, 11, -4, 4, 4, -11,
	-11, -4, -4, -4, -11, -4, -4, -4, -11,
	11, -4, -4, 4, -11, -4, 4, -4, -11
};

// The permutations of (3, 1, 1, 1) under every sign pattern: 64 quads.
struct OsnGradients4D {
	int8_t g[256] = {};
	constexpr OsnGradients4D() {
		for (int signs = 0; signs < 16; signs++) {
			for (int big = 0; big < 4; big++) {
				for (int axis = 0; axis < 4; axis++) {
					const int8_t mag = axis == big ? 3 : 1;
					g[signs * 16 + big * 4 + axis] = (signs >> axis) & 1 ? -mag : mag;
				}
			}
		}
	}
};
constexpr OsnGradients4D osn_gradients_4d;

template <int N>
inline double osn_gradient_dot(const osn_context *p_ctx, const int *p_vertex, const double *p_d) {
	if (N == 2) {
		const int i = p_ctx->perm[(p_ctx->perm[p_vertex[0] & 0xFF] + p_vertex[1]) & 0xFF] & 0x0E;
		return osn_gradients_2d[i] * p_d[0] + osn_gradients_2d[i + 1] * p_d[1];
	}
	if (N == 3) {
		const int i = p_ctx->perm_grad_index_3d[(p_ctx->perm[(p_ctx->perm[p_vertex[0] & 0xFF] + p_vertex[1]) & 0xFF] + p_vertex[2]) & 0xFF];
		return osn_gradients_3d[i] * p_d[0] + osn_gradients_3d[i + 1] * p_d[1] + osn_gradients_3d[i + 2] * p_d[2];
	}
	const int i = p_ctx->perm[(p_ctx->perm[(p_ctx->perm[(p_ctx->perm[p_vertex[0] & 0xFF] + p_vertex[1]) & 0xFF] + p_vertex[2]) & 0xFF] + p_vertex[3]) & 0xFF] & 0xFC;
	const int8_t *g = osn_gradients_4d.g + i;
	return g[0] * p_d[0] + g[1] * p_d[1] + g[2] * p_d[2] + g[3] * p_d[3];
}

// Every vertex within the kernel radius lies at an offset of -1 to 2 from the
// cell's base on each axis, and only where that axis alone is within it:
// the distance in point space is never shorter than in lattice space.
template <int N>
double osn_eval(const osn_context *p_ctx, const double *p_point) {
	double sum = 0;
	for (int i = 0; i < N; i++) {
		sum += p_point[i];
	}
	const double stretch = sum * OSN_STRETCH[N];
	int base[N];
	double frac[N];
	int first[N];
	int count[N];
	for (int i = 0; i < N; i++) {
		const double s = p_point[i] + stretch;
		if (!(std::fabs(s) < 1e9)) {
			return 0; // not finite, or beyond the lattice's integer range
		}
		const double b = std::floor(s);
		base[i] = (int)b;
		frac[i] = s - b;
		first[i] = frac[i] < 0.41422 ? -1 : 0;
		const int last = frac[i] > 0.58578 ? 2 : 1;
		count[i] = last - first[i] + 1;
	}
	int total = 1;
	for (int i = 0; i < N; i++) {
		total *= count[i];
	}
	double value = 0;
	for (int c = 0; c < total; c++) {
		int vertex[N];
		int rest = c;
		int vertex_sum = 0;
		for (int i = 0; i < N; i++) {
			vertex[i] = base[i] + first[i] + rest % count[i];
			rest /= count[i];
			vertex_sum += vertex[i];
		}
		const double squish = vertex_sum * OSN_SQUISH[N];
		double d[N];
		double attn = 2;
		for (int i = 0; i < N; i++) {
			d[i] = p_point[i] - (vertex[i] + squish);
			attn -= d[i] * d[i];
		}
		if (attn > 0) {
			attn *= attn;
			value += attn * attn * osn_gradient_dot<N>(p_ctx, vertex, d);
		}
	}
	return value / OSN_NORM[N];
}

} // namespace

int open_simplex_noise(int64_t p_seed, osn_context *r_ctx) {
	const uint64_t mul = 6364136223846793005ULL;
	const uint64_t add = 1442695040888963407ULL;
	int16_t source[256];
	for (int i = 0; i < 256; i++) {
		source[i] = (int16_t)i;
	}
	uint64_t seed = (uint64_t)p_seed;
	seed = seed * mul + add;
	seed = seed * mul + add;
	seed = seed * mul + add;
	for (int i = 255; i >= 0; i--) {
		seed = seed * mul + add;
		// The remainder of the seed taken as signed, made non-negative.
		int r = (int)((int64_t)(seed + 31) % (i + 1));
		if (r < 0) {
			r += i + 1;
		}
		r_ctx->perm[i] = source[r];
		r_ctx->perm_grad_index_3d[i] = (int16_t)((r_ctx->perm[i] % 24) * 3);
		source[r] = source[i];
	}
	return 0;
}

double open_simplex_noise2(const osn_context *p_ctx, double p_x, double p_y) {
	const double p[2] = { p_x, p_y };
	return osn_eval<2>(p_ctx, p);
}

double open_simplex_noise3(const osn_context *p_ctx, double p_x, double p_y, double p_z) {
	const double p[3] = { p_x, p_y, p_z };
	return osn_eval<3>(p_ctx, p);
}

double open_simplex_noise4(const osn_context *p_ctx, double p_x, double p_y, double p_z, double p_w) {
	const double p[4] = { p_x, p_y, p_z, p_w };
	return osn_eval<4>(p_ctx, p);
}
