// Drives the 2D narrow phase with shapes built from the input bytes: shape
// data of every kind (also ill-formed, degenerate, huge, NaN or infinite
// values, which set_data must refuse or store without harm), transforms,
// motions and margins. Every pair goes through the solver both ways, the
// point and segment tests, and a cast bisection. Finite input must give
// finite contacts; anything must give no crash.

#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/register_core_types.h"
#include "core/templates/pool_vector.h"
#include "tests/support/test_os.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself): without
// the core set up, every pool array would be refused its memory.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	// Mostly ordinary values; now and then a raw float, which may be anything.
	real_t number() {
		const uint8_t kind = byte();
		if (kind < 200) {
			return (real_t(byte()) - 128.0f) * 0.25f + real_t(kind) * 0.01f;
		}
		float f = 0;
		uint8_t raw[4] = { byte(), byte(), byte(), byte() };
		memcpy(&f, raw, 4);
		return f;
	}
	Vector2 vec() {
		const real_t x = number();
		return Vector2(x, number());
	}
};

Shape2DSW *make_shape(Reader &r) {
	const int kind = r.byte() % 8;
	Shape2DSW *s = nullptr;
	switch (kind) {
		case 0: {
			s = memnew(LineShape2DSW);
			Array a;
			const int n = r.byte() % 4; // 2 is the accepted size
			for (int i = 0; i < n; i++) {
				a.push_back(i == 0 ? Variant(r.vec()) : Variant(r.number()));
			}
			s->set_data(a);
		} break;
		case 1: {
			s = memnew(RayShape2DSW);
			Dictionary d;
			d["length"] = r.number();
			d["slips_on_slope"] = bool(r.byte() & 1);
			s->set_data((r.byte() & 7) ? Variant(d) : Variant(r.number()));
		} break;
		case 2:
			s = memnew(SegmentShape2DSW);
			s->set_data((r.byte() & 7) ? Variant(Rect2(r.vec(), r.vec())) : Variant(r.vec()));
			break;
		case 3:
			s = memnew(CircleShape2DSW);
			s->set_data((r.byte() & 7) ? Variant(r.number()) : Variant(r.vec()));
			break;
		case 4:
			s = memnew(RectangleShape2DSW);
			s->set_data((r.byte() & 7) ? Variant(r.vec()) : Variant(r.number()));
			break;
		case 5:
			s = memnew(CapsuleShape2DSW);
			s->set_data(r.vec());
			break;
		case 6: {
			s = memnew(ConvexPolygonShape2DSW);
			const int n = r.byte() % 12;
			if (r.byte() & 1) {
				PoolVector<Vector2> pts;
				for (int i = 0; i < n; i++) {
					pts.push_back(r.vec());
				}
				s->set_data(pts);
			} else {
				PoolVector<real_t> raw;
				for (int i = 0; i < n * 2; i++) {
					raw.push_back(r.number());
				}
				s->set_data(raw);
			}
		} break;
		default: {
			s = memnew(ConcavePolygonShape2DSW);
			const int n = r.byte() % 40;
			PoolVector<Vector2> pts;
			for (int i = 0; i < n; i++) {
				pts.push_back(r.vec() * 4);
			}
			s->set_data(pts);
		} break;
	}
	return s;
}

bool finite(const Vector2 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y);
}

struct Check {
	bool inputs_finite;
};

void on_contact(const Vector2 &p_a, const Vector2 &p_b, void *p_check) {
	const Check *check = static_cast<const Check *>(p_check);
	if (check->inputs_finite && (!finite(p_a) || !finite(p_b))) {
		fprintf(stderr, "narrow phase: a non-finite contact from finite input\n");
		abort();
	}
}

bool finite_shape(const Shape2DSW *p_shape) {
	const Rect2 r = p_shape->get_aabb();
	return finite(r.position) && finite(r.size) && Math::abs(r.position.x) < 1e6 && Math::abs(r.position.y) < 1e6 && r.size.x < 1e6 && r.size.y < 1e6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Reader r{ data, size };
	Shape2DSW *a = make_shape(r);
	Shape2DSW *b = make_shape(r);
	const Transform2D xa(r.number(), r.vec());
	const Transform2D xb(r.number(), r.vec());
	const Vector2 ma = (r.byte() & 1) ? r.vec() : Vector2();
	const Vector2 mb = (r.byte() & 1) ? r.vec() : Vector2();
	const real_t margin = (r.byte() & 1) ? Math::abs(r.number()) * 0.1f : 0;

	Check check;
	check.inputs_finite = finite(xa[0]) && finite(xa[1]) && finite(xa[2]) && finite(xb[0]) && finite(xb[1]) && finite(xb[2]) && finite(ma) && finite(mb) && std::isfinite(margin) && finite_shape(a) && finite_shape(b) && a->is_configured() && b->is_configured();

	if (a->is_configured() && b->is_configured()) {
		Vector2 axis;
		CollisionSolver2DSW::solve(a, xa, ma, b, xb, mb, on_contact, &check, &axis, margin, margin);
		CollisionSolver2DSW::solve(b, xb, mb, a, xa, ma, on_contact, &check, nullptr, margin, 0);
		// A cast bisection as the space queries run it.
		real_t low = 0, hi = 1;
		for (int i = 0; i < 8; i++) {
			const real_t mid = (low + hi) * 0.5f;
			if (CollisionSolver2DSW::solve(a, xa, ma * mid, b, xb, Vector2(), nullptr, nullptr)) {
				hi = mid;
			} else {
				low = mid;
			}
		}
	}
	Vector2 point, normal;
	a->intersect_segment(r.vec(), r.vec(), point, normal);
	a->contains_point(r.vec());
	Vector2 supports[2];
	int count = 0;
	a->get_supports(r.vec().normalized(), supports, count);
	(void)a->get_moment_of_inertia(r.number(), r.vec());

	memdelete(a);
	memdelete(b);
	return 0;
}
