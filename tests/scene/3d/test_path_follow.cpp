// PathFollow: the offset's wrapping and clamping along its Path's baked
// length, the five rotation modes (the incremental ones turning on top of
// the node's basis as the offset moves, the oriented one building a frame
// of its own), the updates that move it and those that do not, and what
// scripts see.

#include "scene/3d/path_follow.h"

#include "scene/3d/path.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/error_capture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class PathFollow3DTest : public SpatialFixture {
protected:
	Path *path = nullptr;

	// A path through the given points (straight segments).
	Path *make_path(std::initializer_list<Vector3> p_points, Node *p_parent = nullptr) {
		Path *p = memnew(Path);
		Ref<Curve3D> curve;
		curve.instance();
		for (const Vector3 &v : p_points) {
			curve->add_point(v);
		}
		p->set_curve(curve);
		(p_parent ? p_parent : root())->add_child(p);
		return p;
	}
	PathFollow *follower(Node *p_parent) {
		PathFollow *f = memnew(PathFollow);
		p_parent->add_child(f);
		return f;
	}
	// Baked curves are polylines a little off the ideal one.
	static void expect_vec(const Vector3 &p_got, const Vector3 &p_want, const char *p_what, float p_tolerance = 0.005f) {
		EXPECT_NEAR(p_got.x, p_want.x, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.y, p_want.y, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.z, p_want.z, p_tolerance) << p_what;
	}
};

} // namespace

TEST_F(PathFollow3DTest, OffsetWrapsOrClampsAlongTheBakedLength) {
	path = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0) });
	PathFollow *f = follower(path);
	const float L = path->get_curve()->get_baked_length();
	ASSERT_NEAR(L, 10.0f, 0.01);
	struct Case {
		bool loop;
		float set, offset;
	};
	const Case cases[] = {
		{ true, L, L }, { true, 2 * L, L }, { true, 0, 0 }, { true, -1, L - 1 }, { true, L + 3, 3 },
		{ false, -5, 0 }, { false, L + 5, L }, { false, 4, 4 },
	};
	for (const Case &c : cases) {
		f->set_loop(c.loop);
		f->set_offset(c.set);
		EXPECT_NEAR(f->get_offset(), c.offset, 1e-4) << "set_offset(" << c.set << ") loop " << c.loop;
	}
	f->set_unit_offset(0.25f);
	EXPECT_NEAR(f->get_offset(), 0.25f * L, 1e-4);
	EXPECT_NEAR(f->get_unit_offset(), 0.25f, 1e-5);

	// Outside any Path: stored as given, no wrap, no unit offset.
	PathFollow *loose = memnew(PathFollow);
	loose->set_offset(25);
	loose->set_unit_offset(0.5f);
	EXPECT_EQ(loose->get_offset(), 25.0f);
	EXPECT_EQ(loose->get_unit_offset(), 0.0f);
	memdelete(loose);

	// A new Path's empty curve has no length: a looping follower keeps a
	// finite offset instead of the remainder by zero.
	Path *empty = make_path({});
	PathFollow *e = follower(empty);
	e->set_offset(3);
	EXPECT_EQ(e->get_offset(), 3.0f);
	EXPECT_EQ(e->get_transform(), Transform());
	e->set_loop(false);
	e->set_offset(3);
	EXPECT_EQ(e->get_offset(), 0.0f);
}

// Only an offset change (or a later update reusing its step) moves the
// node; ROTATION_NONE keeps the basis and shifts along the Path's axes.
TEST_F(PathFollow3DTest, WhatMovesTheFollower) {
	path = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0) });
	PathFollow *f = follower(path);
	EXPECT_EQ(f->get_transform(), Transform()); // a new follower is not moved
	Basis tilted(Vector3(1, 0, 0), 0.3f);
	f->set_transform(Transform(tilted, Vector3()));
	f->set_rotation_mode(PathFollow::ROTATION_NONE);
	f->set_h_offset(1); // no offset change yet: stored only
	EXPECT_EQ(f->get_transform().origin, Vector3());
	f->set_v_offset(2);
	f->set_offset(4);
	expect_vec(f->get_transform().origin, Vector3(5, 2, 0), "none: shifted along the path's axes");
	EXPECT_EQ(f->get_transform().basis, tilted);
	f->set_offset(4); // the same value: a step of 0 moves nothing
	f->set_h_offset(0);
	expect_vec(f->get_transform().origin, Vector3(5, 2, 0), "a zero step");

	// A stored offset moves a follower as it enters (the incremental modes
	// keep its basis).
	PathFollow *stored = memnew(PathFollow);
	stored->set_offset(5);
	stored->set_transform(Transform(tilted, Vector3()));
	path->add_child(stored);
	expect_vec(stored->get_transform().origin, Vector3(5, 0, 0), "entering with a stored offset");
	EXPECT_EQ(stored->get_transform().basis, tilted);
	path->remove_child(stored);
	stored->set_offset(7); // outside: not moved
	expect_vec(stored->get_transform().origin, Vector3(5, 0, 0), "outside the tree");
	memdelete(stored);
}

// The incremental modes turn by the bend between the step behind and the
// step ahead: a right-angle corner in the XZ plane yaws the node a quarter
// turn; ROTATION_Y keeps only the yaw of a climbing turn. A setter that does
// not move the offset turns nothing, and the curve's tilt is the node's roll
// at its offset, however many updates led there.
TEST_F(PathFollow3DTest, IncrementalModesTurnByTheBend) {
	path = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10) });
	PathFollow *f = follower(path);
	f->set_cubic_interpolation(false);
	for (int offset = 2; offset <= 6; offset += 2) {
		f->set_offset(offset);
	}
	EXPECT_EQ(f->get_transform().basis, Basis()); // straight: no turn
	f->set_offset(10); // from 6 to the corner: the step ahead runs along +z
	const Basis quarter(Vector3(0, -1, 0), (float)Math_PI / 2);
	const Basis &b = f->get_transform().basis;
	// The baked polyline cuts the corner a little: within a degree or two.
	for (int i = 0; i < 3; i++) {
		expect_vec(b.get_axis(i), quarter.get_axis(i), "a quarter turn about -y", 0.03f);
	}
	// No offset change, no further turn: the sideways shift runs along the
	// turned X axis, whatever the number of calls.
	f->set_h_offset(1);
	f->set_h_offset(1);
	f->set_v_offset(0);
	f->set_rotation_mode(PathFollow::ROTATION_XYZ);
	for (int i = 0; i < 3; i++) {
		expect_vec(f->get_transform().basis.get_axis(i), quarter.get_axis(i), "still a quarter turn", 0.03f);
	}
	expect_vec(f->get_transform().origin, f->get_transform().basis.get_axis(0) + Vector3(10, 0, 0), "shifted sideways", 0.05f);

	Path *climb = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 10) });
	PathFollow *y = follower(climb);
	y->set_rotation_mode(PathFollow::ROTATION_Y);
	y->set_cubic_interpolation(false);
	y->set_offset(8);
	y->set_offset(14);
	expect_vec(y->get_transform().basis.get_axis(1), Vector3(0, 1, 0), "only yaw");
	EXPECT_NE(y->get_transform().basis.get_axis(0).x, 1.0f);

	// The roll follows the tilt at the offset: a constant tilt holds, a
	// rising one (0 to 1 along the path) rolls forward and back with it.
	struct TiltCase {
		float start, end;
		float offsets[4];
	};
	const TiltCase tilts[] = {
		{ 0.25f, 0.25f, { 2, 4, 6, 8 } },
		{ 0, 1, { 5, 8, 3, 2 } },
	};
	for (const TiltCase &c : tilts) {
		Path *tilted = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0) });
		tilted->get_curve()->set_point_tilt(0, c.start);
		tilted->get_curve()->set_point_tilt(1, c.end);
		PathFollow *t = follower(tilted);
		for (float offset : c.offsets) {
			t->set_offset(offset);
			t->set_v_offset(0);
		}
		const float roll = tilted->get_curve()->interpolate_baked_tilt(c.offsets[3]);
		EXPECT_GT(roll, 0.1f);
		expect_vec(t->get_transform().basis.get_axis(1), Basis(Vector3(1, 0, 0), roll).get_axis(1), "the roll at the offset");
	}
}

// ROTATION_ORIENTED: +Z along the travel, +Y the curve's up, the node's
// scale kept; the end of an open path falls back to +Z; a vertical stretch
// still gives a full basis.
TEST_F(PathFollow3DTest, OrientedFrame) {
	path = make_path({ Vector3(0, 0, 0), Vector3(10, 0, 0) });
	PathFollow *f = follower(path);
	f->set_rotation_mode(PathFollow::ROTATION_ORIENTED);
	f->set_scale(Vector3(2, 3, 4));
	f->set_h_offset(1);
	f->set_v_offset(0.5f);
	f->set_offset(5);
	const Basis &b = f->get_transform().basis;
	expect_vec(b.get_axis(2), Vector3(4, 0, 0), "forward, scaled");
	expect_vec(b.get_axis(1), Vector3(0, 3, 0), "up, scaled");
	expect_vec(b.get_axis(0), Vector3(0, 0, -2), "sideways, scaled");
	expect_vec(f->get_transform().origin, Vector3(5, 0.5f, -1), "shifted by unit axes");

	f->set_scale(Vector3(1, 1, 1));
	f->set_h_offset(0);
	f->set_v_offset(0);
	f->set_loop(false);
	f->set_offset(10);
	expect_vec(f->get_transform().basis.get_axis(2), Vector3(0, 0, 1), "at the end: forward falls back");

	Path *shaft = make_path({ Vector3(0, 0, 0), Vector3(0, 10, 0) });
	PathFollow *v = follower(shaft);
	v->set_rotation_mode(PathFollow::ROTATION_ORIENTED);
	v->set_offset(5);
	const Basis &vb = v->get_transform().basis;
	expect_vec(vb.get_axis(2), Vector3(0, 1, 0), "forward up the shaft");
	EXPECT_NEAR(std::fabs(vb.determinant()), 1.0f, 1e-4) << "a full basis on a vertical stretch";
}

TEST_F(PathFollow3DTest, ScriptInterfaceHintAndWarnings) {
	PathFollow *loose = memnew(PathFollow);
	struct Case {
		const char *property;
		Variant value;
	};
	const Case defaults[] = {
		{ "offset", 0.0 }, { "unit_offset", 0.0 }, { "h_offset", 0.0 }, { "v_offset", 0.0 },
		{ "rotation_mode", 3 }, { "cubic_interp", true }, { "loop", true },
	};
	for (const Case &c : defaults) {
		EXPECT_EQ(loose->get(c.property), c.value) << c.property;
	}
	EXPECT_EQ(ClassDB::get_integer_constant("PathFollow", "ROTATION_ORIENTED"), 4);
	const auto offset_hint = [](PathFollow *p_follower) {
		List<PropertyInfo> props;
		p_follower->get_property_list(&props);
		for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
			if (e->get().name == "offset") {
				return e->get().hint_string;
			}
		}
		return String();
	};
	EXPECT_EQ(offset_hint(loose), "0,10000,0.01,or_lesser,or_greater");
	path = make_path({ Vector3(0, 0, 0), Vector3(12.5f, 0, 0) });
	path->add_child(loose);
	EXPECT_EQ(offset_hint(loose), "0," + String::num(path->get_curve()->get_baked_length()) + ",0.01,or_lesser,or_greater");
	EXPECT_EQ(loose->get_configuration_warning(), "");

	Spatial *plain = memnew(Spatial);
	root()->add_child(plain);
	PathFollow *stray = follower(plain);
	EXPECT_EQ(stray->get_configuration_warning(), "");
}

} // namespace QV_TEST_UNIT
