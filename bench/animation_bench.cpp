// Animation hot paths beside their alternatives: the 44 easing curves
// (11 transitions x in, out, in_out, out_in) against Tweeny's and glm's
// easing functions over the same times (out_in composed from their out and
// in halves, which neither library has); one AnimationPlayer step of 1,000
// value tracks against the limit of a plain std::upper_bound + lerp over the
// same keys; a 1,000-segment Curve2D bake and 10^6 interpolate_baked
// against lib2geom's arc-length parametrisation and evaluation.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/2d/node_2d.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/easing_equations.h"
#include "scene/main/viewport.h"
#include "scene/resources/animation.h"
#include "scene/resources/curve_2d.h"

#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/easing.hpp>

#ifdef QV_HAVE_ANIMATION_REFERENCES
#include <2geom/path.h>
#include <2geom/sbasis-geometric.h>
#include <tweeny/tweeny.h>
#endif

#include <algorithm>
#include <vector>

namespace {

// Evaluations per curve and iteration; 1,000 iterations make 10^7 per curve.
const int EASE_POINTS = 10000;
const int EASE_ITERATIONS = 1000;
// Start, change and duration, shared by both sides of the comparison: a value runs from 1 to 3
// over a time of 1, so linear at t = 0.25 gives 1 + 2 * 0.25 = 1.5.
const float B = 1, C = 2, D = 1;

// The standard curves, normalised: f(u) for u in 0..1.
typedef float (*Unit)(float);

// E is the type of one of Tweeny's easing objects; fixing the range at 0 to 1 makes its static run
// fit Unit.
template <class E>
float tweeny_unit(float u) {
	return E::run(u, 0.0f, 1.0f);
}

// out_in from out over the first half and in over the second, as the engine composes it.
template <Unit Out, Unit In>
float out_in(float u) {
	// u = 0.25 gives half of Out(0.5); u = 0.75 gives 0.5 plus half of In(0.5). The middle, u =
	// 0.5, takes the second branch as 0.5 + In(0) * 0.5, so the halves join where In(0) is 0 and
	// Out(1) is 1.
	return u < 0.5f ? Out(u * 2) * 0.5f : 0.5f + In(u * 2 - 1) * 0.5f;
}

#ifdef QV_HAVE_ANIMATION_REFERENCES
using TE = tweeny::easing;
// One transition's four entries in the order in, out, in_out, out_in. decltype turns each Tweeny
// object into its type, which is what tweeny_unit takes.
#define QV_TWEENY_ROW(m_in, m_out, m_in_out)                                              \
	tweeny_unit<decltype(TE::m_in)>, tweeny_unit<decltype(TE::m_out)>, tweeny_unit<decltype(TE::m_in_out)>, \
			out_in<tweeny_unit<decltype(TE::m_out)>, tweeny_unit<decltype(TE::m_in)>>
const Unit TWEENY[44] = {
	QV_TWEENY_ROW(linear, linear, linear),
	QV_TWEENY_ROW(sinusoidalIn, sinusoidalOut, sinusoidalInOut),
	QV_TWEENY_ROW(quinticIn, quinticOut, quinticInOut),
	QV_TWEENY_ROW(quarticIn, quarticOut, quarticInOut),
	QV_TWEENY_ROW(quadraticIn, quadraticOut, quadraticInOut),
	QV_TWEENY_ROW(exponentialIn, exponentialOut, exponentialInOut),
	QV_TWEENY_ROW(elasticIn, elasticOut, elasticInOut),
	QV_TWEENY_ROW(cubicIn, cubicOut, cubicInOut),
	QV_TWEENY_ROW(circularIn, circularOut, circularInOut),
	QV_TWEENY_ROW(bounceIn, bounceOut, bounceInOut),
	QV_TWEENY_ROW(backIn, backOut, backInOut),
};
#undef QV_TWEENY_ROW

#endif

// glm's easings take their argument by const reference, so their addresses don't fit Unit. The
// curve is a template argument, which lets the compiler inline it into the wrapper.
template <float (*F)(float const &)>
float glm_unit(float u) {
	return F(u);
}
#define QV_GLM_ROW(m_in, m_out, m_in_out) \
	glm_unit<glm::m_in<float>>, glm_unit<glm::m_out<float>>, glm_unit<glm::m_in_out<float>>, out_in<glm_unit<glm::m_out<float>>, glm_unit<glm::m_in<float>>>
const Unit GLM[44] = {
	QV_GLM_ROW(linearInterpolation, linearInterpolation, linearInterpolation),
	QV_GLM_ROW(sineEaseIn, sineEaseOut, sineEaseInOut),
	QV_GLM_ROW(quinticEaseIn, quinticEaseOut, quinticEaseInOut),
	QV_GLM_ROW(quarticEaseIn, quarticEaseOut, quarticEaseInOut),
	QV_GLM_ROW(quadraticEaseIn, quadraticEaseOut, quadraticEaseInOut),
	QV_GLM_ROW(exponentialEaseIn, exponentialEaseOut, exponentialEaseInOut),
	QV_GLM_ROW(elasticEaseIn, elasticEaseOut, elasticEaseInOut),
	QV_GLM_ROW(cubicEaseIn, cubicEaseOut, cubicEaseInOut),
	QV_GLM_ROW(circularEaseIn, circularEaseOut, circularEaseInOut),
	QV_GLM_ROW(bounceEaseIn, bounceEaseOut, bounceEaseInOut),
	QV_GLM_ROW(backEaseIn, backEaseOut, backEaseInOut),
};
#undef QV_GLM_ROW

void BM_Easing_All44(benchmark::State &state) {
	for (auto _ : state) {
		float sum = 0;
		for (int cell = 0; cell < 44; cell++) {
			// cell walks the table row by row: cell 30 is transition 30 / 4 = 7, ease 30 % 4 = 2.
			// The pointer is read once per curve, so the lookup isn't part of each evaluation.
			const easing::Interpolater f = easing::interpolaters[cell / 4][cell % 4];
			for (int i = 0; i < EASE_POINTS; i++) {
				sum += f(i * (D / EASE_POINTS), B, C, D);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	// One item is one curve evaluation, 440,000 per iteration.
	state.SetItemsProcessed(state.iterations() * 44 * EASE_POINTS);
}
BENCHMARK(BM_Easing_All44)->Iterations(EASE_ITERATIONS);

// Runs the loops of the engine row over a table of unit curves. p_table must hold 44 entries; a
// shorter one would be read past its end.
void ease_standard(benchmark::State &state, const Unit *p_table) {
	for (auto _ : state) {
		float sum = 0;
		for (int cell = 0; cell < 44; cell++) {
			const Unit f = p_table[cell];
			for (int i = 0; i < EASE_POINTS; i++) {
				// The unit curves know nothing of start, change and duration, so that arithmetic
				// is done here to cover the same range as the engine's four-argument call.
				sum += B + C * f(i * (D / EASE_POINTS) / D);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 44 * EASE_POINTS);
}
#ifdef QV_HAVE_ANIMATION_REFERENCES
void BM_Tweeny_All44(benchmark::State &state) {
	ease_standard(state, TWEENY);
}
BENCHMARK(BM_Tweeny_All44)->Iterations(EASE_ITERATIONS);
#endif
void BM_GlmEasing_All44(benchmark::State &state) {
	ease_standard(state, GLM);
}
BENCHMARK(BM_GlmEasing_All44)->Iterations(EASE_ITERATIONS);

// The same engine row read against the second library under its own name.
void BM_Easing_All44_ForGlm(benchmark::State &state) {
	BM_Easing_All44(state);
}
BENCHMARK(BM_Easing_All44_ForGlm)->Iterations(EASE_ITERATIONS);
#ifdef QV_HAVE_ANIMATION_REFERENCES
QV_BENCH_RATIO("BM_Easing_All44", "BM_Tweeny_All44");
#endif
QV_BENCH_RATIO("BM_Easing_All44_ForGlm", "BM_GlmEasing_All44");

// 1,000 value tracks of 16 keys each over one second, each on a node of its own.
const int TRACKS = 1000;
const int KEYS = 16;

// Whole numbers from 0 to 96: track 10, key 15 gives (70 + 195) % 97 = 71. As 97 is prime, the 16
// keys of a track all differ, so neighbouring keys have a real slope between them.
float key_value(int p_track, int p_key) {
	return float((p_track * 7 + p_key * 13) % 97);
}

void BM_AnimationPlayer_Step1000Tracks(benchmark::State &state) {
	BenchScene scene;
	Node *parent = memnew(Node);
	scene.tree->get_root()->add_child(parent);
	Ref<Animation> anim;
	anim.instance();
	anim->set_length(1);
	// Steps of 0.0137 pass the length of 1 at the 73rd step, so without the loop the animation
	// would run out early in the benchmark.
	anim->set_loop(true);
	for (int t = 0; t < TRACKS; t++) {
		Node2D *n = memnew(Node2D);
		n->set_name("N" + itos(t));
		parent->add_child(n);
		const int track = anim->add_track(Animation::TYPE_VALUE);
		// The path and the node's name are both built from t and must stay equal for the track to
		// find its node; the property follows the colon.
		anim->track_set_path(track, NodePath("N" + itos(t) + ":rotation"));
		for (int k = 0; k < KEYS; k++) {
			anim->track_insert_key(track, float(k) / KEYS, key_value(t, k));
		}
	}
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
	parent->add_child(player);
	player->add_animation("a", anim);
	player->play("a");
	player->advance(0); // resolves the tracks once
	for (auto _ : state) {
		player->advance(0.0137f);
	}
	state.SetItemsProcessed(state.iterations() * TRACKS);
}
BENCHMARK(BM_AnimationPlayer_Step1000Tracks);

// The limit: the keys in flat arrays, a binary search and a lerp per track,
// written to a float each.
void BM_UpperBoundLerp_Step1000Tracks(benchmark::State &state) {
	std::vector<float> times(KEYS);
	for (int k = 0; k < KEYS; k++) {
		times[k] = float(k) / KEYS;
	}
	std::vector<std::vector<float>> values(TRACKS, std::vector<float>(KEYS));
	for (int t = 0; t < TRACKS; t++) {
		for (int k = 0; k < KEYS; k++) {
			values[t][k] = key_value(t, k);
		}
	}
	std::vector<float> out(TRACKS);
	float pos = 0;
	for (auto _ : state) {
		pos += 0.0137f;
		// Keeps pos at 0 or above and below 1. As times[0] is 0, upper_bound then gives at least
		// index 1, and prev can't become -1.
		if (pos >= 1) {
			pos -= 1;
		}
		for (int t = 0; t < TRACKS; t++) {
			const auto it = std::upper_bound(times.begin(), times.end(), pos);
			const int next = int(it - times.begin());
			const int prev = next - 1;
			// Past the last key the loop closes on the first one, placed at time 1. At pos = 0.97,
			// next is 16 and prev 15, so w = (0.97 - 0.9375) / 0.0625 = 0.52 between values 15 and
			// 0.
			const float t1 = next < KEYS ? times[next] : 1.0f;
			const float v1 = values[t][next < KEYS ? next : 0];
			const float w = (pos - times[prev]) / (t1 - times[prev]);
			out[t] = values[t][prev] + (v1 - values[t][prev]) * w;
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * TRACKS);
}
BENCHMARK(BM_UpperBoundLerp_Step1000Tracks);
QV_BENCH_RATIO("BM_AnimationPlayer_Step1000Tracks", "BM_UpperBoundLerp_Step1000Tracks");

// A wave of 1,000 cubic segments, 20 units wide each.
const int SEGMENTS = 1000;
const int QUERIES = 1000000;

Vector2 wave_point(int i) {
	return Vector2(i * 20.0f, (i % 2) ? 15.0f : -15.0f);
}

Ref<Curve2D> wave_curve() {
	Ref<Curve2D> c;
	c.instance();
	// One point more than segments: 1,001 points bound 1,000 curves.
	for (int i = 0; i <= SEGMENTS; i++) {
		c->add_point(wave_point(i), Vector2(-8, 0), Vector2(8, 0));
	}
	return c;
}

#ifdef QV_HAVE_ANIMATION_REFERENCES
Geom::Path wave_path() {
	Geom::Path p(Geom::Point(wave_point(0).x, wave_point(0).y));
	for (int i = 1; i <= SEGMENTS; i++) {
		const Vector2 a = wave_point(i - 1), b = wave_point(i);
		// CubicBezier takes absolute control points where Curve2D took offsets, so the handles are
		// added here. The first segment runs (0, -15), (8, -15), (12, 15), (20, 15), as in
		// wave_curve.
		p.appendNew<Geom::CubicBezier>(Geom::Point(a.x + 8, a.y), Geom::Point(b.x - 8, b.y), Geom::Point(b.x, b.y));
	}
	return p;
}

#endif

void BM_Curve2D_Bake1000Segments(benchmark::State &state) {
	Ref<Curve2D> c = wave_curve();
	for (auto _ : state) {
		// Has to stay inside the loop: with a clean cache, later passes would only read the length
		// of the first bake.
		c->set_bake_interval(5); // marks the cache dirty
		benchmark::DoNotOptimize(c->get_baked_length());
	}
}
BENCHMARK(BM_Curve2D_Bake1000Segments)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_ANIMATION_REFERENCES
void BM_2Geom_ArcLength1000Segments(benchmark::State &state) {
	const Geom::Path p = wave_path();
	for (auto _ : state) {
		// The conversion to s-basis form is timed with the parametrisation. The result is a
		// function of arc length, so its last cut is the length of the whole path, the counterpart
		// of get_baked_length.
		Geom::Piecewise<Geom::D2<Geom::SBasis>> pw = Geom::arc_length_parametrization(p.toPwSb(), 3, 0.01);
		benchmark::DoNotOptimize(pw.cuts.back());
	}
}
BENCHMARK(BM_2Geom_ArcLength1000Segments)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Curve2D_Bake1000Segments", "BM_2Geom_ArcLength1000Segments");
#endif

void BM_Curve2D_InterpolateBaked1M(benchmark::State &state) {
	Ref<Curve2D> c = wave_curve();
	// Asking for the length bakes the curve before timing starts, so the loop times lookups alone.
	// The bake interval is left at the curve's default.
	const float length = c->get_baked_length();
	for (auto _ : state) {
		Vector2 sum;
		for (int i = 0; i < QUERIES; i++) {
			sum += c->interpolate_baked(length * (float(i) / QUERIES));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * QUERIES);
}
BENCHMARK(BM_Curve2D_InterpolateBaked1M)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_ANIMATION_REFERENCES
void BM_2Geom_ValueAt1M(benchmark::State &state) {
	// Done once ahead of the loop, as the bake is in the engine's row, so that only valueAt is
	// timed.
	const Geom::Piecewise<Geom::D2<Geom::SBasis>> pw = Geom::arc_length_parametrization(wave_path().toPwSb(), 3, 0.01);
	const double length = pw.cuts.back();
	for (auto _ : state) {
		Geom::Point sum;
		for (int i = 0; i < QUERIES; i++) {
			sum += pw.valueAt(length * (double(i) / QUERIES));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * QUERIES);
}
BENCHMARK(BM_2Geom_ValueAt1M)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Curve2D_InterpolateBaked1M", "BM_2Geom_ValueAt1M");
#endif

} // namespace
