// Path2D and PathFollow2D: the curve's signal hookup, offset wrapping and
// clamping, unit offsets, placement with rotation and side shifts (look
// behind at an open end, look across the join of a closed path), the tie to
// the parent path, and the stored form.

#include "scene/2d/path_2d.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class PathFollowTest : public Canvas2DFixture {
protected:
	Path2D *path = nullptr;
	PathFollow2D *follow = nullptr;

	// A path through the points in order, with a follower under it.
	void make_path(std::initializer_list<Vector2> p_points) {
		path = memnew(Path2D);
		for (const Vector2 &p : p_points) {
			path->get_curve()->add_point(p);
		}
		follow = memnew(PathFollow2D);
		path->add_child(follow);
		root()->add_child(path);
	}
	void TearDown() override {
		if (path) {
			memdelete(path);
		}
		Canvas2DFixture::TearDown();
	}
};

void expect_near(const Vector2 &p_got, const Vector2 &p_want, const char *p_what) {
	// Baked sampling is good to a fraction of a unit.
	EXPECT_NEAR(p_got.x, p_want.x, 0.05) << p_what;
	EXPECT_NEAR(p_got.y, p_want.y, 0.05) << p_what;
}

} // namespace

TEST_F(PathFollowTest, OffsetsWrapWithLoopAndClampWithout) {
	make_path({ { 0, 0 }, { 100, 0 } });
	const float length = path->get_curve()->get_baked_length();
	struct Case {
		bool loop;
		float set_laps, set_extra; // offset set: laps * length + extra
		float stored_laps, stored_extra;
	};
	const Case cases[] = {
		{ true, 2, 50, 0, 50 },
		{ true, 0, -30, 1, -30 },
		{ true, 1, 0, 1, 0 }, // a whole lap lands at the end
		{ true, 2, 0, 1, 0 },
		{ true, 0, 0, 0, 0 },
		{ true, 1, 10, 0, 10 },
		{ false, 0, -5, 0, 0 },
		{ false, 1, 5, 1, 0 },
		{ false, 0, 40, 0, 40 },
	};
	for (const Case &c : cases) {
		follow->set_loop(c.loop);
		follow->set_offset(c.set_laps * length + c.set_extra);
		EXPECT_NEAR(follow->get_offset(), c.stored_laps * length + c.stored_extra, 1e-3) << c.set_laps << "L+" << c.set_extra << " loop " << c.loop;
	}
	follow->set_loop(true);
	follow->set_unit_offset(-0.25);
	EXPECT_NEAR(follow->get_unit_offset(), 0.75, 1e-5);
	follow->set_unit_offset(2);
	EXPECT_NEAR(follow->get_unit_offset(), 1, 1e-5);
}

TEST_F(PathFollowTest, PlacementTurnsAndShiftsAlongThePath) {
	// An L: along +x, then down +y.
	make_path({ { 0, 0 }, { 100, 0 }, { 100, 100 } });
	follow->set_offset(50);
	expect_near(follow->get_position(), Vector2(50, 0), "on the first leg");
	EXPECT_NEAR(follow->get_rotation(), 0, 1e-4);
	follow->set_v_offset(10); // across: to the path's left-hand normal (0, 1)
	follow->set_h_offset(5);
	expect_near(follow->get_position(), Vector2(55, 10), "shifted");
	follow->set_offset(path->get_curve()->get_baked_length() - 50);
	EXPECT_NEAR(follow->get_rotation(), Math_PI / 2, 1e-4);
	expect_near(follow->get_position(), Vector2(90, 55), "second leg shifted");

	// The open end looks behind instead of turning to angle 0.
	follow->set_h_offset(0);
	follow->set_v_offset(0);
	follow->set_loop(false);
	follow->set_offset(1000);
	expect_near(follow->get_position(), Vector2(100, 100), "end");
	EXPECT_NEAR(follow->get_rotation(), Math_PI / 2, 1e-4);

	// Without rotate the shifts are along x and y and the rotation stays.
	follow->set_rotate(false);
	follow->set_h_offset(3);
	follow->set_v_offset(4);
	follow->set_offset(50);
	expect_near(follow->get_position(), Vector2(53, 4), "unrotated");
	EXPECT_NEAR(follow->get_rotation(), Math_PI / 2, 1e-4);
}

TEST_F(PathFollowTest, ClosedPathLooksAcrossTheJoin) {
	make_path({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } });
	const float length = path->get_curve()->get_baked_length();
	follow->set_offset(length - 2); // lookahead 4 reaches across the join
	const Vector2 dir = Vector2(std::cos(follow->get_rotation()), std::sin(follow->get_rotation()));
	// Ahead lands at (2, 0): the direction points from (0, 2) to it.
	expect_near(dir, Vector2(2, -2).normalized(), "across the join");
	follow->set_loop(false);
	follow->set_offset(length - 2);
	EXPECT_NEAR(follow->get_rotation(), -Math_PI / 2, 1e-4);
}

TEST_F(PathFollowTest, FollowerIsTiedToAPathParentOnlyInTheTree) {
	// Stored unwrapped before the tree; placed (clamped by sampling) on entry.
	path = memnew(Path2D);
	path->get_curve()->add_point(Vector2(0, 0));
	path->get_curve()->add_point(Vector2(100, 0));
	follow = memnew(PathFollow2D);
	follow->set_offset(250);
	EXPECT_EQ(follow->get_offset(), 250);
	path->add_child(follow);
	root()->add_child(path);
	EXPECT_EQ(follow->get_offset(), 250);
	expect_near(follow->get_position(), Vector2(100, 0), "clamped to the end");

	// Under a plain node: stores anything, never moves.
	Node2D *plain = memnew(Node2D);
	PathFollow2D *stray = memnew(PathFollow2D);
	plain->add_child(stray);
	root()->add_child(plain);
	stray->set_offset(-30);
	stray->set_unit_offset(0.5);
	EXPECT_EQ(stray->get_offset(), -30);
	EXPECT_EQ(stray->get_unit_offset(), 0);
	EXPECT_EQ(stray->get_position(), Vector2());
	EXPECT_EQ(stray->get_configuration_warning(), String());
	memdelete(plain);

	// A path too short to have a length: unit offsets change nothing.
	Path2D *dot = memnew(Path2D);
	dot->get_curve()->add_point(Vector2(5, 5));
	PathFollow2D *f = memnew(PathFollow2D);
	dot->add_child(f);
	root()->add_child(dot);
	f->set_unit_offset(0.5);
	EXPECT_EQ(f->get_offset(), 0);
	EXPECT_EQ(f->get_unit_offset(), 0);
	memdelete(dot);
}

TEST_F(PathFollowTest, CurveSignalAndPropertyList) {
	make_path({ { 0, 0 }, { 300, 0 } });
	// A new path carries its own tint, which a saved scene leaves out as the
	// class default.
	EXPECT_EQ(path->get_self_modulate(), Color(0.5, 0.6, 1.0, 0.7));
	Ref<Curve2D> old = path->get_curve();
	EXPECT_TRUE(old->is_connected("changed", path, "_curve_changed"));
	Ref<Curve2D> other;
	other.instance();
	path->set_curve(other);
	EXPECT_FALSE(old->is_connected("changed", path, "_curve_changed"));
	EXPECT_TRUE(other->is_connected("changed", path, "_curve_changed"));
	path->set_curve(old);

	List<PropertyInfo> props;
	follow->get_property_list(&props);
	int seen = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "offset") {
			EXPECT_EQ(E->get().hint_string, "0," + String::num(path->get_curve()->get_baked_length()) + ",0.01,or_lesser,or_greater");
			EXPECT_NE(E->get().hint_string, "0,10000,0.01,or_lesser,or_greater");
			EXPECT_TRUE(E->get().usage & PROPERTY_USAGE_STORAGE);
			seen++;
		} else if (E->get().name == "unit_offset") {
			EXPECT_FALSE(E->get().usage & PROPERTY_USAGE_STORAGE);
			seen++;
		}
	}
	EXPECT_EQ(seen, 2);
}

} // namespace QV_TEST_UNIT
