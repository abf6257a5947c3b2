// The math value types beside glm (float, same flags): vector products,
// basis and transform products and inverses, quaternion slerp and Color
// packing and HSV conversion. Each pair works on the same 256 inputs so the
// ratio can be read in one run.

#include "core/math/color.h"
#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/math/transform.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/color_space.hpp>

#include <cmath>

namespace {

// N must stay a power of two, because the loops wrap their index with a mask: (255 + 1) & 255 is
// 0, so they start over without a division. With a size such as 300 the mask would skip entries.
const int N = 256;

// The members starting with g hold the same values as the engine arrays at the same index, so both
// rows of a pair do their work on equal numbers.
struct Inputs {
	Vector3 v[N];
	Basis b[N];
	Transform t[N];
	Quat q[N];
	Color c[N];
	glm::vec3 gv[N];
	glm::mat3 gb[N];
	glm::mat4 gt[N];
	glm::quat gq[N];
	glm::vec4 gc[N];

	Inputs() {
		for (int i = 0; i < N; i++) {
			// The parameter runs from 0.1 at index 0 to 2.65 at index 255, so no two entries are
			// alike.
			float a = 0.01f * i + 0.1f;
			v[i] = Vector3(a, 1.0f - a, 0.5f + a);
			// The axis is normalized because a rotation is built from a unit axis. The uneven
			// scale keeps the matrix from being a pure rotation, whose inverse would be just its
			// transpose. The scale factors multiply to 1 + a, so the determinant stays between
			// about 1.1 and 3.65 and each inverse exists.
			b[i] = Basis(Vector3(a, 0.3f, 0.7f).normalized(), a * 3).scaled(Vector3(1 + a, 2, 0.5f));
			t[i] = Transform(b[i], v[i]);
			// The angle grows by 0.02 radians per entry and the axis turns slightly, so slerp
			// between neighbours covers a short arc, except for the wrapping pair 255 and 0.
			q[i] = Quat(Vector3(0.2f, a, 0.9f).normalized(), a * 2);
			// Red runs from 0.09 to about 2.39 and blue from 0.95 down to about -0.33, so later
			// entries leave the 0 to 1 range and the packing rows also meet values that need
			// clamping.
			c[i] = Color(a * 0.9f, 0.5f, 1.0f - a * 0.5f, 1);

			gv[i] = glm::vec3(v[i].x, v[i].y, v[i].z);
			// The indices are swapped because glm takes the column first: row 0, column 2 of the
			// basis lands in gb[i][2][0]. A straight copy would hand glm the transposed matrix.
			for (int r = 0; r < 3; r++) {
				for (int col = 0; col < 3; col++) {
					gb[i][col][r] = b[i][r][col]; // glm is column-major
				}
			}
			// Widening a mat3 fills the added row and column from the identity. The last column is
			// then replaced by the position with w = 1, which makes the matrix the counterpart of
			// the Transform.
			gt[i] = glm::mat4(gb[i]);
			gt[i][3] = glm::vec4(gv[i], 1);
			// This glm constructor takes w first, unlike the x, y, z, w order often used
			// elsewhere.
			gq[i] = glm::quat(q[i].w, q[i].x, q[i].y, q[i].z);
			gc[i] = glm::vec4(c[i].r, c[i].g, c[i].b, c[i].a);
		}
	}
};

// The set is built on the first call and shared by all rows. Each benchmark calls this before its
// timing loop, so construction is not measured.
const Inputs &inputs() {
	static Inputs in;
	return in;
}

void BM_Vector3_CrossNormalize_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// Neighbouring vectors lie on a straight line that misses the origin, so their cross
		// product is about 0.01 * (1.5, 0.5, -1) and never zero, which leaves normalize a usable
		// length.
		Vector3 r = in.v[i].cross(in.v[(i + 1) & (N - 1)]).normalized();
		// Nothing else reads the result, so without this the compiler could drop the calculation
		// and the loop would time nothing.
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Vector3_CrossNormalize_Engine);

void BM_Vector3_CrossNormalize_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		glm::vec3 r = glm::normalize(glm::cross(in.gv[i], in.gv[(i + 1) & (N - 1)]));
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Vector3_CrossNormalize_Glm);
// The rows are matched by name, so these strings must follow any renaming of the benchmark
// functions.
QV_BENCH_RATIO("BM_Vector3_CrossNormalize_Engine", "BM_Vector3_CrossNormalize_Glm");

void BM_Basis_Product_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Basis r = in.b[i] * in.b[(i + 1) & (N - 1)];
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Basis_Product_Engine);

void BM_Basis_Product_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		glm::mat3 r = in.gb[i] * in.gb[(i + 1) & (N - 1)];
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Basis_Product_Glm);
QV_BENCH_RATIO("BM_Basis_Product_Engine", "BM_Basis_Product_Glm");

void BM_Basis_Inverse_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Basis r = in.b[i].inverse();
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Basis_Inverse_Engine);

void BM_Basis_Inverse_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		glm::mat3 r = glm::inverse(in.gb[i]);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Basis_Inverse_Glm);
QV_BENCH_RATIO("BM_Basis_Inverse_Engine", "BM_Basis_Inverse_Glm");

void BM_Transform_Product_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Transform r = in.t[i] * in.t[(i + 1) & (N - 1)];
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_Product_Engine);

void BM_Transform_Product_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// This is a full 4x4 product, including the constant bottom row, while a Transform is a
		// basis and an origin. The ratio therefore also reflects the difference in representation.
		glm::mat4 r = in.gt[i] * in.gt[(i + 1) & (N - 1)];
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_Product_Glm);
QV_BENCH_RATIO("BM_Transform_Product_Engine", "BM_Transform_Product_Glm");

void BM_Transform_Xform_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// The offset of 7 avoids pairing a transform with the vector used as its own origin; index
		// 250 takes vector 257 & 255 = 1.
		Vector3 r = in.t[i].xform(in.v[(i + 7) & (N - 1)]);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_Xform_Engine);

void BM_Transform_Xform_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// With w = 1 the translation column is added; with 0 the point would only be rotated and
		// scaled.
		glm::vec4 r = in.gt[i] * glm::vec4(in.gv[(i + 7) & (N - 1)], 1);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_Xform_Glm);
QV_BENCH_RATIO("BM_Transform_Xform_Engine", "BM_Transform_Xform_Glm");

void BM_Transform_AffineInverse_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Transform r = in.t[i].affine_inverse();
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_AffineInverse_Engine);

void BM_Transform_AffineInverse_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// The affine inverse: the 3x3 inverse and the moved origin.
		glm::mat3 ib = glm::inverse(glm::mat3(in.gt[i]));
		// Solving y = B * x + o for x gives inv(B) * y - inv(B) * o, so the new origin is the
		// negated old one passed through the inverted 3x3 part.
		glm::vec3 o = ib * -glm::vec3(in.gt[i][3]);
		glm::mat4 r(ib);
		r[3] = glm::vec4(o, 1);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Transform_AffineInverse_Glm);
QV_BENCH_RATIO("BM_Transform_AffineInverse_Engine", "BM_Transform_AffineInverse_Glm");

void BM_Quat_Slerp_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Quat r = in.q[i].slerp(in.q[(i + 1) & (N - 1)], 0.3f);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Quat_Slerp_Engine);

void BM_Quat_Slerp_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		glm::quat r = glm::slerp(in.gq[i], in.gq[(i + 1) & (N - 1)], 0.3f);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Quat_Slerp_Glm);
QV_BENCH_RATIO("BM_Quat_Slerp_Engine", "BM_Quat_Slerp_Glm");

void BM_Color_PackRGBA32_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		uint32_t r = in.c[i].to_rgba32();
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_PackRGBA32_Engine);

void BM_Color_PackRGBA32_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// glm clamps each channel to 0 to 1, scales it by 255 and rounds, with red in the lowest
		// byte: 0.09 becomes 23. Only the time is compared; the packed value is not checked
		// against the engine's.
		uint32_t r = glm::packUnorm4x8(in.gc[i]);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_PackRGBA32_Glm);
QV_BENCH_RATIO("BM_Color_PackRGBA32_Engine", "BM_Color_PackRGBA32_Glm");

void BM_Color_FromHsv_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		Color r = in.c[i].from_hsv(in.c[i].r, 0.7f, 0.8f, 1);
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_FromHsv_Engine);

void BM_Color_FromHsv_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// glm wants the hue in degrees, while the engine row passes it as a fraction of a turn, so
		// 0.09 becomes 32.4.
		glm::vec3 r = glm::rgbColor(glm::vec3(in.gc[i].r * 360.0f, 0.7f, 0.8f));
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_FromHsv_Glm);
QV_BENCH_RATIO("BM_Color_FromHsv_Engine", "BM_Color_FromHsv_Glm");

void BM_Color_ToHsv_Engine(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		// The engine side makes three separate calls, one per component, where glm yields all
		// three from one conversion. Each value is kept alive on its own so that none of the calls
		// can be dropped.
		float h = in.c[i].get_h();
		float s = in.c[i].get_s();
		float v = in.c[i].get_v();
		benchmark::DoNotOptimize(h);
		benchmark::DoNotOptimize(s);
		benchmark::DoNotOptimize(v);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_ToHsv_Engine);

void BM_Color_ToHsv_Glm(benchmark::State &state) {
	const Inputs &in = inputs();
	int i = 0;
	for (auto _ : state) {
		glm::vec3 r = glm::hsvColor(glm::vec3(in.gc[i]));
		benchmark::DoNotOptimize(r);
		i = (i + 1) & (N - 1);
	}
}
BENCHMARK(BM_Color_ToHsv_Glm);
QV_BENCH_RATIO("BM_Color_ToHsv_Engine", "BM_Color_ToHsv_Glm");

} // namespace
