// Curve and Gradient: exact and baked values worked out by hand from the
// cubic segment and the table lookup, point ordering, the value range, the
// stored forms and what a bad stored form leaves behind.

#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "tests/scene/resources/animation_fixture.h"

namespace QV_TEST_UNIT {

Ref<Curve> curve_of(std::initializer_list<Vector2> p_points, real_t p_right_tangent = 0) {
	Ref<Curve> c;
	c.instance();
	for (const Vector2 &p : p_points) {
		c->add_point(p, 0, p_right_tangent);
	}
	return c;
}

TEST(Curve, ExactAndBakedValues) {
	struct Case {
		const char *what;
		Ref<Curve> curve;
		float offset;
		float exact;
		float baked; // at the default resolution of 100
	};
	const Case cases[] = {
		{ "empty", curve_of({}), 0.3f, 0, 0 },
		{ "one point", curve_of({ Vector2(0.4f, 7) }), 0.9f, 7, 7 },
		{ "flat tangents, middle", curve_of({ Vector2(0, 0), Vector2(1, 1) }), 0.5f, 0.5f, 0.5f },
		{ "flat tangents, quarter", curve_of({ Vector2(0, 0), Vector2(1, 1) }), 0.25f, 0.15625f, 0.15625f },
		{ "right tangent 2", curve_of({ Vector2(0, 0), Vector2(1, 1) }, 2), 0.5f, 0.75f, 0.75f },
		{ "before the first point", curve_of({ Vector2(0.2f, 3), Vector2(0.8f, 5) }), 0.1f, 3, 3 },
		{ "after the last point", curve_of({ Vector2(0.2f, 3), Vector2(0.8f, 5) }), 0.9f, 5, 5 },
		{ "points closer than 1e-5", curve_of({ Vector2(0, 0), Vector2(0.5f, 1), Vector2(0.500001f, 4), Vector2(1, 4) }), 0.5000005f, 4, 4 },
	};
	for (const Case &c : cases) {
		EXPECT_NEAR(c.curve->interpolate(c.offset), c.exact, 1e-5f) << c.what;
		EXPECT_NEAR(c.curve->interpolate_baked(c.offset), c.baked, 0.02f) << c.what;
	}

	// Resolution 4 samples at i / 4 inside and holds the end values at both ends.
	Ref<Curve> c = curve_of({ Vector2(0, 0), Vector2(1, 1) });
	c->set_bake_resolution(4);
	const float baked[][2] = { { -0.1f, 0 }, { 0.3f, 0.225f }, { 0.6f, 0.5f + 0.5f * 0.4f }, { 0.9f, 1 }, { 1.5f, 1 } };
	for (const auto &b : baked) {
		EXPECT_NEAR(c->interpolate_baked(b[0]), b[1], 1e-5f) << b[0];
	}
	// Out of range resolutions are refused and the old one kept.
	for (int bad : { 0, 1001 }) {
		ErrorCapture errors(true);
		c->set_bake_resolution(bad);
		EXPECT_EQ(c->get_bake_resolution(), 4);
		EXPECT_EQ(errors.count(), 1);
	}
}

TEST(Curve, PointOrderTangentsAndDupes) {
	Ref<Curve> c = curve_of({ Vector2(0.5f, 0) });
	EXPECT_EQ(c->add_point(Vector2(0.5f, 1)), 0); // in front of the only point
	c = curve_of({ Vector2(0, 0), Vector2(0.5f, 0), Vector2(1, 0) });
	EXPECT_EQ(c->add_point(Vector2(0.5f, 1)), 2); // behind an equal offset
	EXPECT_EQ(c->add_point(Vector2(-2, 1)), 1); // clamped to 0, behind the point at 0
	EXPECT_FLOAT_EQ(c->get_point_position(1).x, 0);
	EXPECT_EQ(c->add_point(Vector2(1.5f, 1)), 4); // clamped to 1; the search stops at the segment ending there
	EXPECT_FLOAT_EQ(c->get_point_position(4).x, 1);

	// A linear side follows the slope to its neighbour; setting a tangent frees it.
	c = curve_of({ Vector2(0, 0), Vector2(1, 2) });
	c->set_point_left_mode(0, Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(0), 0);
	c->set_point_left_mode(1, Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(1), 2);
	c->set_point_left_tangent(1, 5);
	EXPECT_EQ(c->get_point_left_mode(1), Curve::TANGENT_FREE);
	// A mode outside the enumeration is stored as given, by the setters and
	// by add_point, and the stored form loads it again with every point.
	{
		ErrorCapture errors(true);
		c->set_point_right_mode(0, Curve::TangentMode(5));
		EXPECT_EQ(c->get_point_right_mode(0), Curve::TangentMode(5));
		const int added = c->add_point(Vector2(0.5f, 1), 0, 0, Curve::TANGENT_LINEAR, Curve::TangentMode(-1));
		EXPECT_EQ(c->get_point_left_mode(added), Curve::TANGENT_LINEAR);
		EXPECT_EQ(c->get_point_right_mode(added), Curve::TangentMode(-1));
		Ref<Curve> back;
		back.instance();
		back->set_data(c->get_data());
		EXPECT_EQ(back->get_point_count(), c->get_point_count());
		EXPECT_EQ(Variant(back->get_data()), Variant(c->get_data()));
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		c->remove_point(added);
	}

	// Moving a point keeps its tangents and modes and returns its new place.
	c = curve_of({ Vector2(0.2f, 0), Vector2(0.5f, 0), Vector2(1, 0) });
	c->set_point_right_tangent(2, 3);
	EXPECT_EQ(c->set_point_offset(2, 0), 0);
	EXPECT_FLOAT_EQ(c->get_point_right_tangent(0), 3);
	EXPECT_EQ(c->set_point_offset(0, 0.2f), 1);

	c = curve_of({ Vector2(0, 0), Vector2(0.000001f, 1), Vector2(0.5f, 2) });
	SignalLog dupes(c.ptr(), { "changed" });
	c->clean_dupes();
	EXPECT_EQ(c->get_point_count(), 2);
	EXPECT_EQ(dupes.take(), std::vector<std::string>({ "changed" }));
	c->clean_dupes();
	EXPECT_TRUE(dupes.take().empty());
}

TEST(Curve, ValueRangeKeepsItsGapAfterTheFirstSetting) {
	Ref<Curve> c;
	c.instance();
	SignalLog log(c.ptr(), { "changed", "range_changed" });
	c->set_min_value(5);
	EXPECT_FLOAT_EQ(c->get_min_value(), 5); // first setting unclamped, above the default maximum 1
	c->set_max_value(3);
	EXPECT_FLOAT_EQ(c->get_max_value(), 5.01f);
	c->set_min_value(6);
	EXPECT_FLOAT_EQ(c->get_min_value(), 5);
	EXPECT_EQ(log.take(), std::vector<std::string>({ "range_changed", "range_changed", "range_changed" }));
}

TEST(Curve, StoredFormRoundTripsAndBadFormsAreRefused) {
	Ref<Curve> c = curve_of({ Vector2(0.2f, 1), Vector2(0.8f, 3) });
	const Array data = c->get_data();
	ASSERT_EQ(data.size(), 10);
	EXPECT_EQ(data[0], Variant(Vector2(0.2f, 1)));
	EXPECT_EQ(data[2].get_type(), Variant::REAL);
	EXPECT_EQ(data[3].get_type(), Variant::INT);
	Ref<Curve> back;
	back.instance();
	back->set_data(data);
	EXPECT_EQ(Variant(back->get_data()), Variant(data));

	struct Bad {
		const char *what;
		int entry; // which entry of the first group to spoil
		Variant value;
		int points_after; // a wrong size keeps the points, a bad group empties them
	};
	const Bad bads[] = {
		{ "size not a multiple of 5", -1, Variant(), 2 },
		{ "position not a Vector2", 0, 1.0, 0 },
		{ "right tangent an int", 2, 1, 0 },
		{ "mode a float", 4, 1.0, 0 },
	};
	for (const Bad &b : bads) {
		Ref<Curve> target = curve_of({ Vector2(0, 4), Vector2(1, 4) });
		EXPECT_FLOAT_EQ(target->interpolate_baked(0.5f), 4);
		Array spoiled = data.duplicate();
		if (b.entry < 0) {
			spoiled.push_back(1);
		} else {
			spoiled[b.entry] = b.value;
		}
		ErrorCapture errors(true);
		target->set_data(spoiled);
		EXPECT_EQ(errors.count(), 1) << b.what;
		EXPECT_EQ(target->get_point_count(), b.points_after) << b.what;
		// No stale table survives the emptied points.
		EXPECT_FLOAT_EQ(target->interpolate_baked(0.5f), b.points_after ? 4 : 0) << b.what;
	}
}

std::vector<float> offsets(const Ref<Gradient> &p_gradient) {
	const Vector<float> v = p_gradient->get_offsets();
	return std::vector<float>(v.ptr(), v.ptr() + v.size());
}

template <class T>
Vector<T> vector_of(std::initializer_list<T> p_values) {
	Vector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}

TEST(Gradient, LookupsOrderAndStoredArrays) {
	Ref<Gradient> g;
	g.instance();
	const float at[][2] = { { -1, 0 }, { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 }, { 2, 1 } };
	for (const auto &a : at) {
		EXPECT_EQ(g->get_color_at_offset(a[0]), Color(a[1], a[1], a[1], 1)) << a[0];
	}
	g->add_point(0.5f, Color(1, 0, 0, 1));
	EXPECT_EQ(offsets(g), std::vector<float>({ 0, 1, 0.5f })); // stored order until sorted
	EXPECT_EQ(g->get_color_at_offset(0.25f), Color(0.5f, 0, 0, 1));
	EXPECT_EQ(g->get_color(2), Color(1, 1, 1, 1)); // indexes count in offset order
	EXPECT_EQ(offsets(g), std::vector<float>({ 0, 0.5f, 1 }));

	{
		ErrorCapture errors(true);
		EXPECT_FLOAT_EQ(g->get_offset(-1), 0);
		EXPECT_EQ(g->get_color(7), Color(0, 0, 0, 1));
		g->remove_point(5);
		EXPECT_EQ(errors.count(), 3);
		EXPECT_EQ(g->get_points_count(), 3);
	}
	// More colours than points adds points at offset 0.
	Ref<Gradient> h;
	h.instance();
	h->set_colors(vector_of({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) }));
	EXPECT_EQ(offsets(h), std::vector<float>({ 0, 1, 0 }));
	// The last point stays.
	h->set_offsets(vector_of({ 0.3f }));
	EXPECT_EQ(h->get_color_at_offset(0.9f), Color(1, 0, 0));
	{
		ErrorCapture errors(true);
		h->remove_point(0);
		EXPECT_EQ(errors.count(), 1);
		EXPECT_EQ(h->get_points_count(), 1);
	}
	h->set_offsets(Vector<float>());
	EXPECT_EQ(h->get_color_at_offset(0.5f), Color(0, 0, 0, 1));
}

} // namespace QV_TEST_UNIT
