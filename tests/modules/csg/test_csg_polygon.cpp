// The polygon node: depth extrusion and spin as closed solids, bad outlines,
// setter guards and the mode-dependent property list; the path sweep, its
// section count and the tracking of the Path node's signals.

#include "modules/csg/csg_polygon.h"
#include "scene/3d/path.h"
#include "tests/modules/csg/csg_scene_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

class CSGPolygonTest : public CSGSceneFixture {
protected:
	CSGBrush built(CSGShape *p_shape) {
		flush();
		return brush_of(p_shape);
	}
	static CSGBrush welded(const CSGBrush &p_brush) {
		CSGBrush out;
		CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_UNION, p_brush, CSGBrush(), out, 0.001);
		return out;
	}
	static Vector<Vector2> outline(std::initializer_list<Vector2> p_points) {
		Vector<Vector2> v;
		for (const Vector2 &p : p_points) {
			v.push_back(p);
		}
		return v;
	}
	static bool listed(Object *p_object, const char *p_name) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next()) {
			if (e->get().name == p_name) {
				return e->get().usage != 0;
			}
		}
		return false;
	}
	Path *straight_path(float p_length) {
		Path *path = add<Path>(root());
		Ref<Curve3D> curve;
		curve.instance();
		curve->add_point(Vector3());
		curve->add_point(Vector3(0, 0, -p_length));
		path->set_curve(curve);
		return path;
	}
};

TEST_F(CSGPolygonTest, DepthAndSpinMakeClosedSolids) {
	CSGPolygon *poly = add<CSGPolygon>(root());
	CSGBrush brush = built(poly);
	ASSERT_EQ(brush.faces.size(), 12);
	EXPECT_EQ(brush.faces[0].vertices[0].z, -1);
	EXPECT_EQ(brush.faces[2].vertices[0].z, 0);
	EXPECT_EQ(brush.faces[4].uvs[0], Vector2(0, 1)); // V flipped
	EXPECT_EQ(brush.faces[4].uvs[2], Vector2(1, 0));
	EXPECT_TRUE(brush.faces[4].smooth == false && brush.faces[0].smooth == false);
	EXPECT_TRUE(csg_is_closed(welded(brush)));
	EXPECT_NEAR(csg_volume(brush), 1.0, 1e-5);

	// Counter-clockwise is turned round first: same solid.
	poly->set_polygon(outline({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(0, 1) }));
	poly->set_depth(3);
	EXPECT_NEAR(csg_volume(built(poly)), 6.0, 1e-5);

	poly->set_polygon(outline({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) }));
	poly->set_depth(1);
	poly->set_mode(CSGPolygon::MODE_SPIN);
	brush = built(poly);
	EXPECT_EQ(brush.faces.size(), 64);
	const CSGBrush ring = welded(brush);
	EXPECT_TRUE(csg_is_closed(ring));
	EXPECT_NEAR(csg_volume(ring), 0.5 * 8 * std::sin(Math_PI / 4), 1e-4); // an octagonal prism
	poly->set_spin_degrees(180);
	brush = built(poly);
	EXPECT_EQ(brush.faces.size(), 68);
	EXPECT_EQ(brush.faces[8].vertices[0].z, 0); // start cap after side 0
	EXPECT_TRUE(csg_is_closed(welded(brush)));

	poly->set_mode(5);
	EXPECT_EQ(built(poly).faces.size(), 0);
	EXPECT_EQ(errors.count(), 0u);

	// Outlines with nothing to fill give no brush: too few points, or all on
	// one line (the triangulator still returns a triangle there), also where
	// the floats of points written on one line give them an area just off
	// zero.
	poly->set_mode(CSGPolygon::MODE_DEPTH);
	const Vector<Vector2> nothing_to_fill[] = {
		outline({ Vector2(0, 0), Vector2(1, 1) }),
		outline({ Vector2(0, 0), Vector2(1, 1), Vector2(2, 2) }),
		outline({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(1, 0) }),
		outline({ Vector2(0.5, 0.25), Vector2(1.5, 0.75), Vector2(-2.5, -1.25) }),
		outline({ Vector2(0.1, 0.7), Vector2(0.3, 2.1), Vector2(0.7, 4.9) }),
		outline({ Vector2(0, 0), Vector2(0.1, 0.3), Vector2(0.2, 0.6), Vector2(0.7, 2.1) }),
		outline({ Vector2(1000.1, -3.3), Vector2(1000.3, -9.9), Vector2(1000.7, -23.1) }),
		outline({ Vector2(1000, 7), Vector2(1000, 7), Vector2(-3000, 7), Vector2(0.125, 7) }),
		outline({ Vector2(2, 2), Vector2(2, 2), Vector2(2, 2) }),
	};
	for (const Vector<Vector2> &bad : nothing_to_fill) {
		poly->set_polygon(bad);
		flush();
		EXPECT_EQ(poly->_get_brush(), nullptr) << bad[1].x << " " << bad[1].y << " " << bad[2].x;
	}
	// Thin is not flat: a point off the line by more than rounding encloses
	// an area, and the outline is built as given, however long and thin.
	struct Thin {
		Vector<Vector2> points;
		int faces;
		double volume; // 0: too small to check
	};
	const Thin thin[] = {
		{ outline({ Vector2(0, 0), Vector2(1000, 0), Vector2(500, 0.0004) }), 8, 0.2 },
		{ outline({ Vector2(0, 0), Vector2(100, 0), Vector2(50, 0.00004) }), 8, 0.002 },
		{ outline({ Vector2(0, 0), Vector2(1000, 0), Vector2(1000, 0.001), Vector2(0, 0.001) }), 12, 1 },
	};
	for (const Thin &t : thin) {
		poly->set_polygon(t.points);
		errors.clear();
		const CSGBrush brush = built(poly);
		const String at = String::num(t.points[1].x) + " " + String::num(t.points[2].y);
		EXPECT_NE(poly->_get_brush(), nullptr) << at.utf8().get_data();
		if (t.faces > 0) {
			EXPECT_EQ(brush.faces.size(), t.faces) << at.utf8().get_data();
		}
		if (t.volume > 0) {
			EXPECT_NEAR(std::fabs(csg_volume(brush)), t.volume, t.volume * 1e-2) << at.utf8().get_data();
		}
		EXPECT_EQ(errors.count(), 0u) << at.utf8().get_data();
	}
}

TEST_F(CSGPolygonTest, GuardsAndModeDependentProperties) {
	CSGPolygon *poly = add<CSGPolygon>(root());
	flush();
	poly->set_spin_sides(2);
	poly->set_spin_degrees(0.005);
	poly->set_spin_degrees(361);
	poly->set_depth(0.0005);
	poly->set_path_interval(0);
	EXPECT_FALSE(poly->is_dirty());
	for (const char *guard : { "p_spin_sides < 3", "p_spin_degrees < 0.01 || p_spin_degrees > 360", "p_depth < 0.001", "p_interval < 0.001" }) {
		EXPECT_TRUE(errors.has(std::string("Condition \"") + guard + "\" is true.")) << guard;
	}
	EXPECT_EQ(poly->get_spin_sides(), 8);
	EXPECT_EQ(poly->get_depth(), 1);
	poly->set_spin_degrees(360);
	poly->set_spin_sides(3);
	EXPECT_EQ(poly->get_spin_sides(), 3);

	// A spin whose corners a 32-bit count cannot hold is refused before
	// anything is allocated.
	poly->set_mode(CSGPolygon::MODE_SPIN);
	poly->set_spin_sides(1 << 30);
	flush();
	EXPECT_EQ(brush_of(poly).faces.size(), 0);
	EXPECT_TRUE(errors.has("CSG primitive settings ask for too many faces; the primitive is left empty."));
	poly->set_spin_sides(3);
	poly->set_mode(CSGPolygon::MODE_DEPTH);

	EXPECT_TRUE(listed(poly, "depth"));
	EXPECT_FALSE(listed(poly, "spin_degrees"));
	EXPECT_FALSE(listed(poly, "path_interval"));
	EXPECT_TRUE(listed(poly, "polygon") && listed(poly, "material"));
	poly->set_mode(CSGPolygon::MODE_SPIN);
	EXPECT_TRUE(listed(poly, "spin_sides"));
	EXPECT_FALSE(listed(poly, "depth"));
}

TEST_F(CSGPolygonTest, PathSweepAndTracking) {
	Path *path = straight_path(10);
	CSGPolygon *poly = add<CSGPolygon>(root());
	poly->set_mode(CSGPolygon::MODE_PATH);
	EXPECT_EQ(built(poly).faces.size(), 0); // no path yet: no brush
	EXPECT_EQ(poly->_get_brush(), nullptr);

	poly->set_path_node(poly->get_path_to(path));
	CSGBrush brush = built(poly);
	EXPECT_EQ(brush.faces.size(), 4 + 80);
	const CSGBrush sweep = welded(brush);
	EXPECT_TRUE(csg_is_closed(sweep));
	EXPECT_NEAR(std::fabs(csg_volume(sweep)), 10.0, 1e-3);
	EXPECT_TRUE(poly->is_tracking_path());

	poly->set_path_joined(true);
	EXPECT_EQ(built(poly).faces.size(), 80);
	poly->set_path_joined(false);
	poly->set_path_interval(4);
	EXPECT_EQ(built(poly).faces.size(), 4 + 2 * 4 * 3);

	// Continuous U grows with the distance swept.
	poly->set_path_interval(1);
	poly->set_path_continuous_u(true);
	brush = built(poly);
	EXPECT_NEAR(brush.faces[2 + 2 * 4 * 9].uvs[2].x, 10, 1e-3);

	// The curve's edits rebuild the sweep.
	path->get_curve()->set_point_position(1, Vector3(0, 0, -5));
	EXPECT_TRUE(poly->is_dirty());
	const int sections = MAX(2, int(std::ceil(path->get_curve()->get_baked_length())));
	EXPECT_EQ(built(poly).faces.size(), 4 + 8 * sections);
	EXPECT_LT(sections, 7);

	// The path leaving the tree only drops the tracking; this node leaving drops the connections.
	errors.clear(); // the pathless build above reported "!n"
	root()->remove_child(path);
	EXPECT_FALSE(poly->is_tracking_path());
	root()->add_child(path);
	flush();
	EXPECT_FALSE(poly->is_tracking_path()); // until the next build
	poly->set_smooth_faces(true);
	flush();
	EXPECT_TRUE(poly->is_tracking_path());
	// The kept connections are refused a second time, each with a report.
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(errors.has("Method failed. Returning: ERR_INVALID_PARAMETER"));
	EXPECT_TRUE(path->is_connected("curve_changed", poly, "_path_changed"));
	root()->remove_child(poly);
	EXPECT_FALSE(path->is_connected("curve_changed", poly, "_path_changed"));
	EXPECT_FALSE(path->is_connected("tree_exited", poly, "_path_exited"));
	memdelete(poly);
	flush();
}

} // namespace QV_TEST_UNIT
