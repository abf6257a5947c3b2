// BitMap outlines: single pixels, full maps at the step limit, diagonal
// neighbours, separate areas and holes, clipping rectangles, and the
// simplification of long outlines.

#include "scene/resources/bit_map.h"

#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// A map from rows of "#" (set) and "." (clear).
Ref<BitMap> _map(std::initializer_list<const char *> p_rows) {
	const int h = int(p_rows.size());
	const int w = int(strlen(*p_rows.begin()));
	Ref<BitMap> m;
	m.instance();
	m->create(Size2(w, h));
	int y = 0;
	for (const char *row : p_rows) {
		for (int x = 0; x < w; x++) {
			m->set_bit(Point2(x, y), row[x] == '#');
		}
		y++;
	}
	return m;
}

std::string _text(const Vector<Vector<Vector2>> &p_polygons) {
	std::string s;
	for (int i = 0; i < p_polygons.size(); i++) {
		for (int j = 0; j < p_polygons[i].size(); j++) {
			s += "(" + std::to_string(int(p_polygons[i][j].x)) + "," + std::to_string(int(p_polygons[i][j].y)) + ")";
		}
		s += ";";
	}
	return s;
}

TEST(BitMapPolygons, Outlines) {
	const struct {
		Ref<BitMap> map;
		Rect2 rect;
		const char *polygons;
	} cases[] = {
		{ _map({ "...", ".#.", "..." }), Rect2(0, 0, 3, 3), "(1,2)(2,2)(2,1)(1,1);" },
		{ _map({ "...", ".#.", "..." }), Rect2(1, 1, 2, 2), "(0,1)(1,1)(1,0)(0,0);" },
		{ _map({ "####", "####", "####", "####" }), Rect2(0, 0, 4, 4), "(0,4)(4,4)(4,0)(0,0);" },
		// 9 pixels, 12 edges: the trace stops at its step limit.
		{ _map({ "###", "###", "###" }), Rect2(0, 0, 3, 3), "(0,3)(3,3)(3,0)(2,0);" },
		// Diagonal neighbours fill together; only the first pixel's square is traced.
		{ _map({ "#..", ".#.", "..." }), Rect2(0, 0, 3, 3), "(0,1)(1,1)(1,0)(0,0);" },
		{ _map({ ".#.", "#..", "..." }), Rect2(0, 0, 3, 3), "(1,1)(2,1)(2,0)(1,0);" },
		// Separate areas in row order of their first pixels.
		{ _map({ "....#", ".....", "#...." }), Rect2(0, 0, 5, 3), "(4,1)(5,1)(5,0)(4,0);(0,3)(1,3)(1,2)(0,2);" },
		// A ring: its outer outline only; the pixel inside the hole is its own area.
		{ _map({ "#####", "#...#", "#.#.#", "#...#", "#####" }), Rect2(0, 0, 5, 5), "(0,5)(5,5)(5,0)(0,0);(2,3)(3,3)(3,2)(2,2);" },
		// Cut by the rectangle: the outline runs along its border.
		{ _map({ "######", "######", "######", "######" }), Rect2(2, 0, 4, 4), "(0,4)(4,4)(4,0)(0,0);" },
		// Past the int range the rectangle still covers the map.
		{ _map({ "####", "####", "####", "####" }), Rect2(-1e10, -1e10, 3e10, 3e10), "(0,4)(4,4)(4,0)(0,0);" },
		{ _map({ "#" }), Rect2(0, 0, 1, 1), "" }, // the step limit of 1 leaves 2 points
		{ _map({ "##", "##" }), Rect2(5, 5, 2, 2), "" },
		{ _map({ "##", "##" }), Rect2(0, 0, -2, 2), "" },
		{ _map({ "..", ".." }), Rect2(0, 0, 2, 2), "" },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(_text(c.map->clip_opaque_to_polygons(c.rect, 2.0)), c.polygons) << c.polygons;
	}
}

TEST(BitMapPolygons, NeverCreatedAndScriptForm) {
	Ref<BitMap> m;
	m.instance();
	ErrorCapture errors;
	EXPECT_TRUE(m->clip_opaque_to_polygons(Rect2(0, 0, 10, 10)).empty());
	EXPECT_EQ(errors.last(), "Condition \"p_size.width < 1\" is true.");

	Ref<BitMap> dot = _map({ "...", ".#.", "..." });
	Array args;
	args.push_back(Rect2(0, 0, 3, 3));
	const Array result = dot->callv("opaque_to_polygons", args);
	ASSERT_EQ(result.size(), 1);
	const PoolVector<Vector2> points = result[0];
	ASSERT_EQ(points.size(), 4);
	EXPECT_EQ(points[0], Vector2(1, 2));
}

TEST(BitMapPolygons, LongOutlinesAreSimplified) {
	// A staircase of 8 steps: 32 corners reduce to the few that leave the
	// tolerance; with no tolerance every corner stays.
	Ref<BitMap> m;
	m.instance();
	m->create(Size2(40, 40));
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x <= y / 4; x++) {
			m->set_bit(Point2(x + 4, y + 4), true);
		}
	}
	const Vector<Vector<Vector2>> exact = m->clip_opaque_to_polygons(Rect2(0, 0, 40, 40), 0);
	const Vector<Vector<Vector2>> loose = m->clip_opaque_to_polygons(Rect2(0, 0, 40, 40), 2.0);
	const Vector<Vector<Vector2>> negative = m->clip_opaque_to_polygons(Rect2(0, 0, 40, 40), -3);
	ASSERT_EQ(exact.size(), 1);
	ASSERT_EQ(loose.size(), 1);
	EXPECT_EQ(exact[0].size(), 18); // one point per corner: 4 + 7 steps x 2
	EXPECT_LT(loose[0].size(), exact[0].size());
	EXPECT_GE(loose[0].size(), 3);
	EXPECT_EQ(_text(negative), _text(exact));

	// A long thin bar: its 4 corners stay whatever the tolerance.
	Ref<BitMap> bar;
	bar.instance();
	bar->create(Size2(2000, 3));
	bar->set_bit_rect(Rect2(0, 1, 2000, 1), true);
	EXPECT_EQ(_text(bar->clip_opaque_to_polygons(Rect2(0, 0, 2000, 3), 100)), "(0,2)(2000,2)(2000,1)(0,1);");
}

} // namespace

} // namespace QV_TEST_UNIT
