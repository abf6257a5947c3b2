// ProximityGroup: the grid groups a node joins for its cell and radius
// (names, ranges truncated toward zero, zero-radius axes), regrouping on
// moves, leaving on exit, refused radii, and broadcasts in both modes.

#include "scene/3d/proximity_group.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <algorithm>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Receives proxy-mode messages as its parent.
class ProximityReceiver : public Node {
	QVCLASS(ProximityReceiver, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("hello", &ProximityReceiver::hello);
		ClassDB::bind_method("ping", &ProximityReceiver::ping);
	}

public:
	std::vector<std::string> got;
	void hello(const Variant &p_arg) { got.push_back("hello " + std::string(String(p_arg).utf8().get_data())); }
	void ping() { got.push_back("ping"); }
};

class ProximityGroupTest : public SpatialFixture {
protected:
	void SetUp() override {
		SpatialFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<ProximityReceiver>();
		}
	}
	ProximityGroup *group(Node *p_parent, const Vector3 &p_at, const Vector3 &p_radius, const String &p_name = "g") {
		ProximityGroup *g = memnew(ProximityGroup);
		g->set_group_name(p_name);
		g->set_grid_radius(p_radius);
		g->set_translation(p_at);
		p_parent->add_child(g);
		flush();
		return g;
	}
	// The grid groups the node is in, sorted.
	static std::vector<std::string> groups_of(Node *p_node) {
		List<Node::GroupInfo> groups;
		p_node->get_groups(&groups);
		std::vector<std::string> names;
		for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			names.push_back(String(E->get().name).utf8().get_data());
		}
		std::sort(names.begin(), names.end());
		return names;
	}
	static std::vector<std::string> grid(const std::string &p_base, int x0, int x1, int y0, int y1, int z0, int z1) {
		std::vector<std::string> names;
		for (int x = x0; x <= x1; x++) {
			for (int y = y0; y <= y1; y++) {
				for (int z = z0; z <= z1; z++) {
					names.push_back(p_base + "|" + std::to_string(x) + "|" + std::to_string(y) + "|" + std::to_string(z));
				}
			}
		}
		return names;
	}
	static std::vector<std::string> sorted(std::vector<std::string> p_v) {
		std::sort(p_v.begin(), p_v.end());
		return p_v;
	}
};

} // namespace

TEST_F(ProximityGroupTest, NodesJoinTheGroupsOfTheCellsAroundThem) {
	ProximityGroup *g = group(root(), Vector3(0.4f, 2.6f, -1.5f), Vector3(1, 1, 1));
	EXPECT_EQ(groups_of(g), sorted(grid("g", -1, 1, 2, 4, -3, -1)));

	// Both ends of a range are truncated toward zero.
	g->set_grid_radius(Vector3(1.5f, 0, 0));
	g->set_translation(Vector3(3, 0, -3));
	flush();
	std::vector<std::string> expected;
	for (int x = 1; x <= 4; x++) {
		for (const std::string &y : { std::string(""), std::string("0") }) {
			for (const std::string &z : { std::string(""), std::string("-3") }) {
				expected.push_back("g|" + std::to_string(x) + "|" + y + "|" + z);
			}
		}
	}
	EXPECT_EQ(groups_of(g), sorted(expected));

	// A zero radius keeps what was joined; a negative one leaves it all.
	g->set_grid_radius(Vector3());
	g->set_translation(Vector3(50, 50, 50));
	flush();
	EXPECT_EQ(groups_of(g), sorted(expected));
	g->set_grid_radius(Vector3(1, -1, 1));
	g->set_translation(Vector3());
	flush();
	EXPECT_TRUE(groups_of(g).empty());

	// Moving into the next cell drops the far layer and joins a new one;
	// a teleport leaves more than a batch of stale groups.
	g->set_grid_radius(Vector3(2, 2, 2));
	flush();
	g->set_translation(Vector3(0.1f, 0, 0));
	flush();
	EXPECT_EQ(groups_of(g), sorted(grid("g", -2, 2, -2, 2, -2, 2)));
	g->set_translation(Vector3(1, 0, 0));
	flush();
	EXPECT_EQ(groups_of(g), sorted(grid("g", -1, 3, -2, 2, -2, 2)));
	g->set_translation(Vector3(100, 0, 0));
	flush();
	EXPECT_EQ(groups_of(g), sorted(grid("g", 98, 102, -2, 2, -2, 2)));

	root()->remove_child(g);
	EXPECT_TRUE(groups_of(g).empty());
	memdelete(g);
}

TEST_F(ProximityGroupTest, RadiiThatReachTooFarAreRefused) {
	ProximityGroup *g = group(root(), Vector3(), Vector3(1, 1, 1));
	const std::vector<std::string> before = groups_of(g);
	errors.clear();
	g->set_grid_radius(Vector3(1000, 1000, 1000));
	g->set_translation(Vector3(0.2f, 0, 0));
	flush();
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(groups_of(g), before);
	g->set_grid_radius(Vector3(1, 1, 1));
	g->set_translation(Vector3(1e20f, 0, 0));
	flush();
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(groups_of(g), before);

	// A range whose ends are no integers: its cells cannot be named or walked.
	g->set_translation(Vector3());
	flush();
	for (const Vector3 &radius : { Vector3(1e10f, 1, 1), Vector3(1, -3e9f, 1), Vector3(1, 1, NAN) }) {
		SCOPED_TRACE(String(Variant(radius)).utf8().get_data());
		g->set_grid_radius(radius);
		errors.clear();
		g->set_translation(Vector3(0.2f, 0, 0));
		flush();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].message, "Proximity group grid radius out of range.");
		EXPECT_EQ(groups_of(g), before);
		g->set_translation(Vector3());
		flush();
	}
}

TEST_F(ProximityGroupTest, BroadcastsReachNearbyGroupsOncePerSharedGroup) {
	ProximityReceiver *near_parent = memnew(ProximityReceiver);
	ProximityReceiver *far_parent = memnew(ProximityReceiver);
	ProximityReceiver *own_parent = memnew(ProximityReceiver);
	for (Node *n : { (Node *)near_parent, (Node *)far_parent, (Node *)own_parent }) {
		root()->add_child(n);
	}
	ProximityGroup *sender = group(own_parent, Vector3(), Vector3(0, 0, 1));
	group(near_parent, Vector3(0, 0, 2), Vector3(0, 0, 1));
	group(far_parent, Vector3(0, 0, 9), Vector3(0, 0, 1));
	// Each has x and y in {"", 0} and three z cells: the near one shares
	// the four groups of z = 1, the far one none, and the sender hears its
	// own message once per group.
	sender->broadcast("hello", 5);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(near_parent->got, std::vector<std::string>(4, "hello 5"));
	EXPECT_TRUE(far_parent->got.empty());
	EXPECT_EQ(own_parent->got.size(), 12u);

	// Null parameters count as no argument; a missing method is silent.
	near_parent->got.clear();
	sender->broadcast("ping", Variant());
	sender->broadcast("nothing_here", Variant());
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(near_parent->got.empty());
	EXPECT_EQ(near_parent->got[0], "ping");
	EXPECT_EQ(errors.count(), 0u);

	// Signal mode (and any other mode) emits instead.
	ProximityGroup *listener = Object::cast_to<ProximityGroup>(near_parent->get_child(0));
	listener->set_dispatch_mode(ProximityGroup::DispatchMode(2));
	LogNode *sink = add(root(), "sink");
	listener->connect("broadcast", sink, "_on_signal");
	scene_log().clear();
	sender->broadcast("hello", Variant());
	MessageQueue::get_singleton()->flush();
	ASSERT_FALSE(scene_log_with("sink").empty());
	EXPECT_EQ(scene_log_with("sink")[0], "sink:\"hello\"");
}

} // namespace QV_TEST_UNIT
