// Path: its own curve from the start, and "curve_changed" for every curve
// change or install while inside the tree (shared curves tell each holder),
// never outside it.

#include "scene/3d/path.h"

#include "core/object/object_connection.h"

#include <algorithm>
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class PathTest : public SpatialFixture {
protected:
	LogNode *sink = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		sink = add(root(), "log");
	}
	Path *path(const String &p_name, Node *p_parent) {
		Path *p = Object::cast_to<Path>(ClassDB::instance("Path"));
		p->set_name(p_name);
		Vector<Variant> binds;
		binds.push_back(p_name);
		p->connect("curve_changed", sink, "_on_signal", binds);
		if (p_parent) {
			p_parent->add_child(p);
		}
		return p;
	}
	static int connections(const Ref<Curve3D> &p_curve) {
		List<Object::Connection> list;
		p_curve->get_signal_connection_list("changed", &list);
		return list.size();
	}
	static std::vector<std::string> heard() {
		std::vector<std::string> out = scene_log_with("log:");
		scene_log().clear();
		return out;
	}
};

} // namespace

TEST_F(PathTest, CurveChangesReachTheSignalOnlyInsideTheTree) {
	Path *a = path("a", root());
	Path *b = path("b", root());
	ASSERT_TRUE(a->get_curve().is_valid());
	EXPECT_EQ(a->get_curve()->get_point_count(), 0);
	heard();

	// Shared: one edit tells both; reinstalling the same curve tells once.
	Ref<Curve3D> shared = a->get_curve();
	b->set_curve(shared);
	EXPECT_EQ(heard(), (std::vector<std::string>{ "log:\"b\"" }));
	shared->add_point(Vector3(1, 2, 3));
	std::vector<std::string> both = heard();
	std::sort(both.begin(), both.end());
	EXPECT_EQ(both, (std::vector<std::string>{ "log:\"a\"", "log:\"b\"" }));
	a->set_curve(shared);
	EXPECT_EQ(heard(), (std::vector<std::string>{ "log:\"a\"" }));
	EXPECT_EQ(connections(shared), 2);

	// Emptied: the connection goes, the signal still comes.
	b->set_curve(Ref<Curve3D>());
	EXPECT_TRUE(b->get_curve().is_null());
	EXPECT_EQ(heard(), (std::vector<std::string>{ "log:\"b\"" }));
	EXPECT_EQ(connections(shared), 1);

	// Outside the tree edits are silent, then and later.
	root()->remove_child(a);
	shared->add_point(Vector3());
	root()->add_child(a);
	EXPECT_EQ(heard(), std::vector<std::string>());
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
