// NaNs and infinities given to the Bullet server: refused where Bullet would
// carry them into objects the caller never touched (the solver spreads them
// to the bodies in contact or joined; a box of them in the broadphase tree of
// static objects hides the floor beside it from rays and from falling
// bodies), stored as given where they reach nothing else.

#include "scene/resources/mesh.h"
#include "servers/redoru_rezize.h"
#include "tests/modules/bullet/arrays_mesh.h"
#include "tests/modules/bullet/bullet_program_run.h"
#include "tests/modules/bullet/physics_servers_fixture.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
const real_t inf = std::numeric_limits<real_t>::infinity();

bool finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

Transform at(const Vector3 &p_origin) {
	return Transform(Basis(), p_origin);
}
Transform basis_x(real_t p_value, const Vector3 &p_origin = Vector3()) {
	return Transform(Basis(Vector3(p_value, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), p_origin);
}

// A box resting on a box on the floor, and a small ball above them: the
// values go to the upper box (or a joint between it and the ball), and the
// lower box, which nothing touches but the upper one, is watched.
struct Pile {
	ServerWorld3D w{ "Bullet" };
	RID lower;
	RID upper;
	RID ball;

	Pile() {
		w.floor();
		lower = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.5, 0));
		upper = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 1.5, 0));
		ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.2), Vector3(0, 3, 0));
		for (const RID &b : { lower, upper, ball }) {
			w.server->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, false);
		}
		w.run(30);
	}
};

// A floor and a box of 1 at (-3, 0, 0) beside it: a body of the given mode,
// or an area. Nothing else is in the world when the value comes: where a
// box of NaNs lands in the broadphase tree, and so whether it hides this
// floor, depends on what else is there.
struct FloorBeside {
	ServerWorld3D w{ "Bullet" };
	RID object;

	FloorBeside(bool p_area, PS::BodyMode p_mode) {
		w.body(PS::BODY_MODE_STATIC, w.box_shape(Vector3(10, 0.5, 10)), Vector3(0, -0.5, 0));
		const RID box = w.box_shape(Vector3(1, 1, 1));
		object = p_area ? w.area(box, Vector3(-3, 0, 0)) : w.body(p_mode, box, Vector3(-3, 0, 0));
		w.run(2);
	}

	// A box dropped on the floor rests on it, and a ray down onto it meets it.
	void expect_floor_whole() {
		const RID dropped = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.3, 0.3, 0.3)), Vector3(5, 2, 0));
		w.run(90);
		EXPECT_NEAR(w.pos(dropped).y, 0.3, 0.05);
		PhysicsDirectSpaceState::RayResult hit;
		EXPECT_TRUE(w.space_state()->intersect_ray(Vector3(3, 5, 0), Vector3(3, -5, 0), hit));
	}
};

// A soft sheet of 3 x 3 points, 0.8 wide.
Ref<Mesh> sheet_mesh() {
	std::vector<Vector3> points;
	std::vector<int> triangles;
	for (int i = 0; i < 9; i++) {
		points.push_back(Vector3((i % 3) * 0.4 - 0.4, 0, (i / 3) * 0.4 - 0.4));
	}
	for (int i : { 0, 1, 3, 4 }) {
		for (int corner : { i, i + 1, i + 4, i, i + 4, i + 3 }) {
			triangles.push_back(corner);
		}
	}
	return memnew(bullet_test_meshes::ArraysMesh(points, triangles));
}

std::string refusal(const ErrorCapture &p_errors) {
	return p_errors.errors.empty() ? std::string() : p_errors.errors.back().message;
}

} // namespace

// Each value, taken, turns the lower box NaN within a second: it is refused
// with a report. The joints are between the upper box and the ball.
TEST(BulletNonFiniteValues, ThoseTheSolverWouldSpreadAreRefused) {
	if (!ClassDB::class_exists("MonitorRecorder3D")) {
		ClassDB::register_class<MonitorRecorder3D>();
	}
	ErrorCapture errors(true);
	MonitorRecorder3D watcher; // makes the areas below monitor, so their gravity acts
	const Vector3 nan_v(nan, 0, 0);
	const Vector3 inf_v(inf, 0, 0);
	struct Case {
		const char *what;
		std::function<void(Pile &)> give;
	};
	const auto param = [](PS::BodyParameter p_param, real_t p_value) {
		return [=](Pile &p) { p.w.server->body_set_param(p.upper, p_param, p_value); };
	};
	const auto joint = [](std::function<RID(PS *, RID, RID)> p_make) {
		return [=](Pile &p) {
			const RID j = p_make(p.w.server, p.upper, p.ball);
			if (j.is_valid()) {
				p.w.own(j);
			}
		};
	};
	const Case cases[] = {
		{ "NaN bounce, landing on the lower box", [](Pile &p) {
			 p.w.server->body_set_param(p.upper, PS::BODY_PARAM_BOUNCE, nan);
			 p.w.server->body_set_state(p.upper, PS::BODY_STATE_TRANSFORM, at(Vector3(0, 3, 0)));
		 } },
		{ "NaN mass", param(PS::BODY_PARAM_MASS, nan) },
		{ "NaN gravity scale", param(PS::BODY_PARAM_GRAVITY_SCALE, nan) },
		{ "infinite gravity scale", param(PS::BODY_PARAM_GRAVITY_SCALE, inf) },
		{ "negative infinite gravity scale", param(PS::BODY_PARAM_GRAVITY_SCALE, -inf) },
		{ "NaN linear damping", param(PS::BODY_PARAM_LINEAR_DAMP, nan) },
		{ "NaN angular damping", param(PS::BODY_PARAM_ANGULAR_DAMP, nan) },
		// The point of an area's gravity goes with the area: at infinity it
		// pulls the upper box, which is inside, with a NaN gravity.
		{ "point-gravity area around the upper box, moved to infinity", [&](Pile &p) {
			 const RID area = p.w.area(p.w.box_shape(Vector3(0.6, 0.4, 0.6)), Vector3(0, 1.5, 0));
			 p.w.server->area_set_space_override_mode(area, PS::AREA_SPACE_OVERRIDE_REPLACE);
			 p.w.server->area_set_param(area, PS::AREA_PARAM_GRAVITY_IS_POINT, true);
			 p.w.server->area_set_monitor_callback(area, &watcher, "event");
			 p.w.run(5);
			 p.w.server->area_set_transform(area, at(Vector3(inf, 1.5, 0)));
		 } },
		{ "pin, NaN point in A", joint([&](PS *s, RID a, RID b) { return s->joint_create_pin(a, nan_v, b, Vector3()); }) },
		{ "pin, infinite point in B", joint([&](PS *s, RID a, RID b) { return s->joint_create_pin(a, Vector3(), b, inf_v); }) },
		{ "hinge, NaN frame A", joint([&](PS *s, RID a, RID b) { return s->joint_create_hinge(a, at(nan_v), b, Transform()); }) },
		{ "hinge, infinite frame B", joint([&](PS *s, RID a, RID b) { return s->joint_create_hinge(a, Transform(), b, at(inf_v)); }) },
		{ "hinge by axes, NaN pivot A", joint([&](PS *s, RID a, RID b) { return s->joint_create_hinge_simple(a, nan_v, Vector3(0, 0, 1), b, Vector3(), Vector3(0, 0, 1)); }) },
		{ "hinge by axes, infinite axis B", joint([&](PS *s, RID a, RID b) { return s->joint_create_hinge_simple(a, Vector3(), Vector3(0, 0, 1), b, Vector3(), inf_v); }) },
		{ "slider, NaN frame B", joint([&](PS *s, RID a, RID b) { return s->joint_create_slider(a, Transform(), b, at(nan_v)); }) },
		{ "slider, infinite basis B", joint([&](PS *s, RID a, RID b) { return s->joint_create_slider(a, Transform(), b, basis_x(inf)); }) },
		{ "cone twist, NaN frame A", joint([&](PS *s, RID a, RID b) { return s->joint_create_cone_twist(a, at(nan_v), b, Transform()); }) },
		{ "cone twist, infinite frame A", joint([&](PS *s, RID a, RID b) { return s->joint_create_cone_twist(a, at(inf_v), b, Transform()); }) },
		{ "six axes, NaN frame B", joint([&](PS *s, RID a, RID b) { return s->joint_create_generic_6dof(a, Transform(), b, at(nan_v)); }) },
		{ "six axes, infinite frame B", joint([&](PS *s, RID a, RID b) { return s->joint_create_generic_6dof(a, Transform(), b, at(inf_v)); }) },
		{ "pin to the world, NaN point", joint([&](PS *s, RID a, RID) { return s->joint_create_pin(a, nan_v, RID(), Vector3()); }) },
		{ "pin moved to a NaN point in A", joint([&](PS *s, RID a, RID b) {
			  const RID j = s->joint_create_pin(a, Vector3(0, 1.5, 0), b, Vector3());
			  s->pin_joint_set_local_a(j, nan_v);
			  return j;
		  }) },
		{ "pin moved to an infinite point in B", joint([&](PS *s, RID a, RID b) {
			  const RID j = s->joint_create_pin(a, Vector3(0, 1.5, 0), b, Vector3());
			  s->pin_joint_set_local_b(j, inf_v);
			  return j;
		  }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Pile p;
		errors.clear();
		c.give(p);
		EXPECT_EQ(refusal(errors), "A value holding a NaN or an infinity is refused.");
		p.w.run(60);
		EXPECT_TRUE(finite(p.w.pos(p.lower)) && finite(p.w.velocity(p.lower))) << p.w.pos(p.lower).y;
	}
}

// A static or kinematic body, or an area, whose box in the broadphase would
// hold a NaN, beside a floor: taken, rays down onto the floor miss it and a
// box dropped on it falls through. Refused, the floor stays whole.
TEST(BulletNonFiniteValues, ThoseThatWouldHideTheFloorBesideAreRefused) {
	ErrorCapture errors(true);
	struct Case {
		const char *what;
		std::function<void(ServerWorld3D &, RID)> give; // to a box of 1 at (-3, 0, 0)
		bool area;
		PS::BodyMode mode;
	};
	const Case cases[] = {
		{ "static body, NaN origin", [](ServerWorld3D &w, RID o) { w.server->body_set_state(o, PS::BODY_STATE_TRANSFORM, at(Vector3(nan, 0, 0))); }, false, PS::BODY_MODE_STATIC },
		{ "static body, infinite basis", [](ServerWorld3D &w, RID o) { w.server->body_set_state(o, PS::BODY_STATE_TRANSFORM, basis_x(inf, Vector3(-3, 0, 0))); }, false, PS::BODY_MODE_STATIC },
		{ "kinematic body, NaN basis", [](ServerWorld3D &w, RID o) { w.server->body_set_state(o, PS::BODY_STATE_TRANSFORM, basis_x(nan, Vector3(-3, 0, 0))); }, false, PS::BODY_MODE_KINEMATIC },
		{ "static body, shape added at infinity", [](ServerWorld3D &w, RID o) { w.server->body_add_shape(o, w.box_shape(Vector3(1, 1, 1)), at(Vector3(inf, 0, 0))); }, false, PS::BODY_MODE_STATIC },
		{ "static body, shape moved to infinity", [](ServerWorld3D &w, RID o) { w.server->body_set_shape_transform(o, 0, at(Vector3(-inf, 0, 0))); }, false, PS::BODY_MODE_STATIC },
		{ "area, NaN origin", [](ServerWorld3D &w, RID o) { w.server->area_set_transform(o, at(Vector3(nan, 0, 0))); }, true, PS::BODY_MODE_STATIC },
		{ "area, infinite basis", [](ServerWorld3D &w, RID o) { w.server->area_set_transform(o, basis_x(inf, Vector3(-3, 0, 0))); }, true, PS::BODY_MODE_STATIC },
		{ "area, shape added at infinity", [](ServerWorld3D &w, RID o) { w.server->area_add_shape(o, w.box_shape(Vector3(1, 1, 1)), at(Vector3(inf, 0, 0))); }, true, PS::BODY_MODE_STATIC },
		{ "area, shape moved to infinity", [](ServerWorld3D &w, RID o) { w.server->area_set_shape_transform(o, 0, at(Vector3(inf, 0, 0))); }, true, PS::BODY_MODE_STATIC },
		{ "area, sphere added with an infinite scale", [](ServerWorld3D &w, RID o) { w.server->area_add_shape(o, w.sphere_shape(0.5), basis_x(inf)); }, true, PS::BODY_MODE_STATIC },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FloorBeside f(c.area, c.mode);
		errors.clear();
		c.give(f.w, f.object);
		EXPECT_EQ(refusal(errors), "A value holding a NaN or an infinity is refused.");
		f.expect_floor_whole();
	}
}

// An area's shape offset holding NaNs but no infinity: Bullet leaves the
// shape's box of NaNs out of the area's, so the floor beside it stays
// whole. The offset is stored as given, without a report.
TEST(BulletNonFiniteValues, AreaShapeOffsetsHoldingOnlyNaNsAreStoredAsGiven) {
	ErrorCapture errors(true);
	struct Case {
		const char *what;
		std::function<real_t(ServerWorld3D &, RID)> give; // to the area of FloorBeside; the part read back that was given NaN
	};
	const Case cases[] = {
		{ "shape added at a NaN offset", [](ServerWorld3D &w, RID a) {
			 w.server->area_add_shape(a, w.sphere_shape(0.5), at(Vector3(nan, 0, 0)));
			 return w.server->area_get_shape_transform(a, 1).origin.x;
		 } },
		{ "shape moved to a NaN offset", [](ServerWorld3D &w, RID a) {
			 w.server->area_set_shape_transform(a, 0, at(Vector3(0, nan, 0)));
			 return w.server->area_get_shape_transform(a, 0).origin.y;
		 } },
		{ "shape given a NaN basis", [](ServerWorld3D &w, RID a) {
			 w.server->area_set_shape_transform(a, 0, basis_x(nan));
			 return w.server->area_get_shape_transform(a, 0).basis.elements[0][0];
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FloorBeside f(true, PS::BODY_MODE_STATIC);
		errors.clear();
		const real_t read = c.give(f.w, f.object);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_TRUE(std::isnan(read)) << read;
		f.expect_floor_whole();
	}
}

// The same from a script, through the executable on Bullet: of an area's
// shape offsets, one holding only a NaN is kept and one holding an
// infinity is refused; a NaN area transform is refused and the old one
// kept; and the floor beside the area still meets a ray.
TEST(BulletNonFiniteValues, AreaValuesFromAScript) {
	const char *const program = R"(extends SceneTree

var ps = PhysicsServer

func _init():
	call_deferred("_run")

func _run():
	var space = root.world.space
	var ground_box = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(ground_box, Vector3(10, 0.5, 10))
	var ground = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	ps.body_add_shape(ground, ground_box, Transform(Basis(), Vector3(0, -0.5, 0)))
	ps.body_set_space(ground, space)
	var box = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(box, Vector3(1, 1, 1))
	var area = ps.area_create()
	ps.area_add_shape(area, box)
	ps.area_set_transform(area, Transform(Basis(), Vector3(-3, 0, 0)))
	ps.area_set_space(area, space)
	yield(self, "physics_frame")
	ps.area_add_shape(area, box, Transform(Basis(), Vector3(NAN, 0, 0)))
	ps.area_set_shape_transform(area, 0, Transform(Basis(), Vector3(0, NAN, 0)))
	print("shapes: ", ps.area_get_shape_count(area))
	print("NaN offsets read back: ", is_nan(ps.area_get_shape_transform(area, 1).origin.x), " ", is_nan(ps.area_get_shape_transform(area, 0).origin.y))
	ps.area_add_shape(area, box, Transform(Basis(), Vector3(INF, 0, 0)))
	print("shapes after an infinite offset: ", ps.area_get_shape_count(area))
	ps.area_set_transform(area, Transform(Basis(), Vector3(NAN, 0, 0)))
	print("origin after a NaN one: ", ps.area_get_transform(area).origin)
	for i in range(30):
		yield(self, "physics_frame")
	var hit = ps.space_get_direct_state(space).intersect_ray(Vector3(3, 5, 0), Vector3(3, -5, 0))
	print("a ray meets the floor: ", hit.has("position"))
	ps.free_rid(area)
	ps.free_rid(ground)
	ps.free_rid(box)
	ps.free_rid(ground_box)
	quit()
)";
	const QuovenRun r = bullet_test_runs::run_on_bullet("area_values.qv", program);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n"
							  << r.err;
	EXPECT_EQ(quoven_after_banner(r.out),
			"shapes: 2\n"
			"NaN offsets read back: True True\n"
			"shapes after an infinite offset: 2\n"
			"origin after a NaN one: (-3, 0, 0)\n"
			"a ray meets the floor: True\n")
			<< r.err;
	// The two refusals, and no other report.
	const std::string refused = "A value holding a NaN or an infinity is refused.";
	const size_t first = r.err.find("ERROR: area_add_shape: " + refused);
	EXPECT_NE(first, std::string::npos) << r.err;
	EXPECT_NE(r.err.find("ERROR: area_set_transform: " + refused, first), std::string::npos) << r.err;
	size_t reports = 0;
	for (size_t at = r.err.find("ERROR"); at != std::string::npos; at = r.err.find("ERROR", at + 1)) {
		reports++;
	}
	EXPECT_EQ(reports, 2u) << r.err;
	for (const char *bad : { "LeakSanitizer", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
}

// Values that reach no other object: friction (the solver clamps what a
// contact takes from it), an infinite bounce (the combined restitution is
// clamped), mass or damping (Bullet clamps damping, and an infinite mass
// does not move), and a soft body's parameters, transform and points (its
// nodes turn NaN, and nothing it touches does). They are stored as given,
// with no report, and the lower box of the pile stays as it was.
TEST(BulletNonFiniteValues, ThoseThatReachNothingElseAreStoredAsGiven) {
	ErrorCapture errors(true);
	struct Case {
		const char *what;
		std::function<real_t(Pile &)> give; // the value read back, or NaN where none is
		real_t read;
	};
	const auto param = [](PS::BodyParameter p_param, real_t p_value) {
		return [=](Pile &p) {
			p.w.server->body_set_param(p.upper, p_param, p_value);
			return p.w.server->body_get_param(p.upper, p_param);
		};
	};
	// A sheet lying on the upper box; p_give gives it the value.
	const auto sheet = [](std::function<real_t(PS *, RID)> p_give) {
		return [=](Pile &p) {
			const RID soft = p.w.server->soft_body_create();
			p.w.own(soft);
			p.w.server->soft_body_set_mesh(soft, sheet_mesh());
			p.w.server->soft_body_set_transform(soft, at(Vector3(0, 2.1, 0)));
			p.w.server->soft_body_set_space(soft, p.w.space);
			p.w.run(30);
			return p_give(p.w.server, soft);
		};
	};
	typedef void (PS::*SoftSetter)(RID, real_t);
	typedef real_t (PS::*SoftGetter)(RID);
	const auto soft_param = [&](SoftSetter p_set, SoftGetter p_get, real_t p_value) {
		return sheet([=](PS *s, RID soft) {
			(s->*p_set)(soft, p_value);
			return (s->*p_get)(soft);
		});
	};
	const Case cases[] = {
		{ "NaN friction", param(PS::BODY_PARAM_FRICTION, nan), nan },
		{ "infinite friction", param(PS::BODY_PARAM_FRICTION, inf), inf },
		{ "infinite bounce", param(PS::BODY_PARAM_BOUNCE, inf), inf },
		{ "negative infinite bounce", param(PS::BODY_PARAM_BOUNCE, -inf), -inf },
		{ "infinite mass", param(PS::BODY_PARAM_MASS, inf), 0 }, // no inverse mass: read as none
		{ "infinite linear damping", param(PS::BODY_PARAM_LINEAR_DAMP, inf), inf },
		{ "infinite angular damping", param(PS::BODY_PARAM_ANGULAR_DAMP, inf), inf },
		{ "soft body, NaN total mass", soft_param(&PS::soft_body_set_total_mass, &PS::soft_body_get_total_mass, nan), nan },
		{ "soft body, NaN linear stiffness", soft_param(&PS::soft_body_set_linear_stiffness, &PS::soft_body_get_linear_stiffness, nan), nan },
		{ "soft body, infinite area stiffness", soft_param(&PS::soft_body_set_areaAngular_stiffness, &PS::soft_body_get_areaAngular_stiffness, inf), inf },
		{ "soft body, NaN volume stiffness", soft_param(&PS::soft_body_set_volume_stiffness, &PS::soft_body_get_volume_stiffness, nan), nan },
		{ "soft body, infinite pressure", soft_param(&PS::soft_body_set_pressure_coefficient, &PS::soft_body_get_pressure_coefficient, inf), inf },
		{ "soft body, NaN pose matching", soft_param(&PS::soft_body_set_pose_matching_coefficient, &PS::soft_body_get_pose_matching_coefficient, nan), nan },
		{ "soft body, NaN damping", soft_param(&PS::soft_body_set_damping_coefficient, &PS::soft_body_get_damping_coefficient, nan), nan },
		{ "soft body, infinite drag", soft_param(&PS::soft_body_set_drag_coefficient, &PS::soft_body_get_drag_coefficient, inf), inf },
		{ "soft body, NaN transform", sheet([](PS *s, RID soft) {
			  s->soft_body_set_transform(soft, at(Vector3(nan, 2.1, 0)));
			  return s->soft_body_get_point_global_position(soft, 0).x;
		  }),
				nan },
		{ "soft body, infinite basis", sheet([](PS *s, RID soft) {
			  s->soft_body_set_transform(soft, basis_x(inf, Vector3(0, 2.1, 0)));
			  return real_t(finite(s->soft_body_get_point_global_position(soft, 2)));
		  }),
				0 },
		{ "soft body, point moved to NaN", sheet([](PS *s, RID soft) {
			  s->soft_body_move_point(soft, 4, Vector3(nan, 2.1, 0));
			  return s->soft_body_get_point_global_position(soft, 4).x;
		  }),
				nan },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Pile p;
		errors.clear();
		const real_t read = c.give(p);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		if (std::isnan(c.read)) {
			EXPECT_TRUE(std::isnan(read)) << read;
		} else {
			EXPECT_EQ(read, c.read);
		}
		p.w.run(60);
		EXPECT_TRUE(finite(p.w.pos(p.lower)) && finite(p.w.velocity(p.lower))) << p.w.pos(p.lower).y;
		EXPECT_NEAR(p.w.pos(p.lower).y, 0.5, 0.05);
		PhysicsDirectSpaceState::RayResult hit;
		EXPECT_TRUE(p.w.space_state()->intersect_ray(Vector3(3, 5, 0), Vector3(3, -5, 0), hit));
	}
}

} // namespace QV_TEST_UNIT
