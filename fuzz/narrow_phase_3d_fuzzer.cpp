// Drives the 3D narrow phase with shapes built from the input bytes: shape
// data of every kind (also ill-formed, degenerate, huge, NaN or infinite
// values, which set_data must refuse or store without harm), placements
// (rotations, scales, raw and singular bases), margins and motions. Every
// pair goes through the contact solver both ways and the distance query
// (also swept), the contact generators get raw support sets, and the
// shapes answer every query. Contacts and closest points must be numbers;
// anything must give no crash and no hang.

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"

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
			return (real_t(byte()) - 128.0f) * 0.05f + real_t(kind) * 0.001f;
		}
		float f = 0;
		uint8_t raw[4] = { byte(), byte(), byte(), byte() };
		memcpy(&f, raw, 4);
		return f;
	}
	Vector3 vec() {
		const real_t x = number();
		const real_t y = number();
		return Vector3(x, y, number());
	}
	Transform xform() {
		Basis basis;
		switch (byte() % 4) {
			case 0:
				break;
			case 1: {
				const Vector3 axis = vec().normalized();
				basis = Basis(axis == Vector3() ? Vector3(0, 1, 0) : axis, number());
			} break;
			case 2: {
				const Vector3 axis = vec().normalized();
				basis = Basis(axis == Vector3() ? Vector3(0, 1, 0) : axis, number(), vec());
			} break;
			default:
				for (int i = 0; i < 3; i++) {
					basis.elements[i] = vec();
				}
				break;
		}
		return Transform(basis, vec());
	}
};

ShapeSW *make_shape(Reader &r) {
	ShapeSW *s = nullptr;
	switch (r.byte() % 9) {
		case 0:
			s = memnew(PlaneShapeSW);
			s->set_data((r.byte() & 7) ? Variant(Plane(r.vec().normalized(), r.number())) : Variant(r.vec()));
			break;
		case 1: {
			s = memnew(RayShapeSW);
			Dictionary d;
			d["length"] = r.number();
			d["slips_on_slope"] = bool(r.byte() & 1);
			s->set_data((r.byte() & 7) ? Variant(d) : Variant(r.number()));
		} break;
		case 2:
			s = memnew(SphereShapeSW);
			s->set_data(r.number());
			break;
		case 3:
			s = memnew(BoxShapeSW);
			s->set_data((r.byte() & 7) ? Variant(r.vec()) : Variant(r.number()));
			break;
		case 4: {
			s = memnew(CapsuleShapeSW);
			Dictionary d;
			if (r.byte() & 7) {
				d["radius"] = r.number();
			}
			if (r.byte() & 7) {
				d["height"] = r.number();
			}
			s->set_data(d);
		} break;
		case 5: {
			s = memnew(ConvexPolygonShapeSW);
			PoolVector<Vector3> pts;
			const int n = r.byte() % 24;
			for (int i = 0; i < n; i++) {
				// Now and then a repeat: duplicate and coplanar input.
				pts.push_back((i > 0 && (r.byte() & 3) == 0) ? pts[i - 1] : r.vec());
			}
			s->set_data(pts);
		} break;
		case 6: {
			s = memnew(ConcavePolygonShapeSW);
			PoolVector<Vector3> pts;
			const int n = r.byte() % 48;
			for (int i = 0; i < n; i++) {
				pts.push_back(r.vec() * 4);
			}
			s->set_data(pts);
		} break;
		case 7: {
			s = memnew(HeightMapShapeSW);
			Dictionary d;
			const int w = r.byte() % 6;
			const int h = r.byte() % 6;
			d["width"] = w;
			d["depth"] = h;
			d["cell_size"] = r.number();
			PoolVector<real_t> heights;
			const int n = (r.byte() & 7) ? w * h : r.byte() % 8;
			for (int i = 0; i < n; i++) {
				heights.push_back(r.number());
			}
			d["heights"] = heights;
			s->set_data(d);
		} break;
		default: {
			FaceShapeSW *f = memnew(FaceShapeSW);
			f->normal = r.vec().normalized();
			for (int i = 0; i < 3; i++) {
				f->vertex[i] = r.vec();
			}
			s = f;
		} break;
	}
	return s;
}

bool finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

void need_finite(const Vector3 &p_v, const char *p_what) {
	if (!finite(p_v)) {
		fprintf(stderr, "narrow phase: a non-finite %s\n", p_what);
		abort();
	}
}

void on_contact(const Vector3 &p_a, const Vector3 &p_b, void *p_count) {
	need_finite(p_a, "contact point");
	need_finite(p_b, "contact point");
	(*static_cast<int *>(p_count))++;
}

void on_face(void *p_count, ShapeSW *p_face) {
	(*static_cast<int *>(p_count))++;
}

void query(const ShapeSW *p_shape, Reader &r) {
	const Transform xform = r.xform();
	real_t min, max;
	p_shape->project_range(r.vec().normalized(), xform, min, max);
	Vector3 supports[16];
	int count = 0;
	p_shape->get_supports(r.vec().normalized(), 1 + r.byte() % 16, supports, count);
	if (count < 0 || count > 16) {
		abort();
	}
	(void)p_shape->get_support(r.vec().normalized());
	(void)p_shape->get_closest_point_to(r.vec());
	Vector3 point, normal;
	p_shape->intersect_segment(r.vec(), r.vec(), point, normal);
	(void)p_shape->intersect_point(r.vec());
	(void)p_shape->get_moment_of_inertia(r.number());
	(void)p_shape->get_area();
	(void)p_shape->get_data();
	if (p_shape->is_concave()) {
		int faces = 0;
		const Vector3 at = r.vec();
		static_cast<const ConcaveShapeSW *>(p_shape)->cull(AABB(at, r.vec().abs() * 4), on_face, &faces);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	Reader r{ data, size };
	ShapeSW *a = make_shape(r);
	ShapeSW *b = make_shape(r);
	const Transform xa = r.xform();
	const Transform xb = r.xform();
	const real_t margin = (r.byte() & 1) ? Math::abs(r.number()) * 0.1f : 0;

	int contacts = 0;
	Vector3 axis = (r.byte() & 1) ? r.vec() : Vector3();
	CollisionSolverSW::solve_static(a, xa, b, xb, on_contact, &contacts, &axis, margin, 0);
	CollisionSolverSW::solve_static(b, xb, a, xa, on_contact, &contacts, nullptr, margin, margin);
	CollisionSolverSW::solve_static(a, xa, b, xb, nullptr, nullptr);

	// The distance query, plain and with A swept as the motion queries do.
	Vector3 pa, pb;
	const AABB hint = (r.byte() & 1) ? AABB(r.vec(), r.vec()) : AABB();
	// Against a plane the answer is "apart" also for a NaN placement, shape
	// or plane (it never touches), with the points as they come out: only
	// the other shapes' searches promise finite points with that answer.
	const bool plane_b = b->get_type() == PhysicsServer::SHAPE_PLANE;
	if (CollisionSolverSW::solve_distance(a, xa, b, xb, pa, pb, hint) && !plane_b) {
		need_finite(pa, "closest point");
		need_finite(pb, "closest point");
	}
	MotionShapeSW swept;
	swept.shape = a;
	swept.motion = r.vec() * 4;
	if (CollisionSolverSW::solve_distance(&swept, xa, b, xb, pa, pb, hint) && !plane_b) {
		need_finite(pa, "swept closest point");
		need_finite(pb, "swept closest point");
	}

	// Raw support sets straight to the generators.
	Vector3 set_a[16], set_b[16];
	const int count_a = 1 + r.byte() % 16;
	const int count_b = 1 + r.byte() % 16;
	for (int i = 0; i < count_a; i++) {
		set_a[i] = r.vec();
	}
	for (int i = 0; i < count_b; i++) {
		set_b[i] = r.vec();
	}
	sat_generate_contacts(set_a, count_a, set_b, count_b, r.vec().normalized(), on_contact, &contacts, r.byte() & 1);

	query(a, r);
	query(&swept, r);

	memdelete(a);
	memdelete(b);
	return 0;
}
