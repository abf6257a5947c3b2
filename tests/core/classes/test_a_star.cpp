// AStar and AStar2D: the point graph's bookkeeping, its reports, the exact
// route chosen among equally cheap ones, script cost hooks, and the graph's
// refusal to be edited from inside its own search.

#include "core/classes/a_star.h"
#include "core/classes/a_star_2d.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/script_language.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<int> ids(const PoolVector<int> &p_path) {
	std::vector<int> out;
	for (int i = 0; i < p_path.size(); i++) {
		out.push_back(p_path[i]);
	}
	return out;
}

std::vector<int> ids(const Array &p_array) {
	std::vector<int> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

typedef std::vector<int> Ids;

// A script instance that offers the two cost hooks through callbacks and logs each call.
class CostScript : public ScriptInstance {
public:
	std::function<real_t(int, int)> estimate;
	std::function<real_t(int, int)> compute;
	std::vector<std::string> log;

	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	Variant::Type get_property_type(const StringName &, bool *) const override { return Variant::NIL; }
	void get_method_list(List<MethodInfo> *) const override {}
	bool has_method(const StringName &p_method) const override {
		return (p_method == StringName("_estimate_cost") && estimate) || (p_method == StringName("_compute_cost") && compute);
	}
	Ref<Script> get_script() const override { return Ref<Script>(); }
	ScriptLanguage *get_language() override { return nullptr; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		EXPECT_EQ(p_argcount, 2);
		EXPECT_EQ(p_args[0]->get_type(), Variant::INT);
		EXPECT_EQ(p_args[1]->get_type(), Variant::INT);
		int a = *p_args[0];
		int b = *p_args[1];
		r_error.error = Variant::CallError::CALL_OK;
		bool est = p_method == StringName("_estimate_cost");
		log.push_back(std::string(est ? "e" : "c") + std::to_string(a) + ">" + std::to_string(b));
		return est ? estimate(a, b) : compute(a, b);
	}
	void notification(int) override {}
};

// Points 1 (0,0,0), 2 (1,0,0), 3 (2,0,0), 4 (1,2,0) joined two-way 1-2, 2-3, 1-4, 4-3.
void make_diamond(AStar &p_astar) {
	p_astar.add_point(1, Vector3(0, 0, 0));
	p_astar.add_point(2, Vector3(1, 0, 0));
	p_astar.add_point(3, Vector3(2, 0, 0));
	p_astar.add_point(4, Vector3(1, 2, 0));
	p_astar.connect_points(1, 2);
	p_astar.connect_points(2, 3);
	p_astar.connect_points(1, 4);
	p_astar.connect_points(4, 3);
}

} // namespace

TEST(AStar, RegisteredForScripts) {
	for (const char *cls : { "AStar", "AStar2D" }) {
		ASSERT_TRUE(ClassDB::can_instance(cls)) << cls;
		EXPECT_EQ(String(ClassDB::get_parent_class(cls)), String("Reference")) << cls;
		for (const char *m : { "get_available_point_id", "add_point", "get_point_position", "set_point_position",
					 "get_point_weight_scale", "set_point_weight_scale", "remove_point", "has_point",
					 "get_point_connections", "get_points", "set_point_disabled", "is_point_disabled",
					 "connect_points", "disconnect_points", "are_points_connected", "get_point_count",
					 "get_point_capacity", "reserve_space", "clear", "get_closest_point",
					 "get_closest_position_in_segment", "get_point_path", "get_id_path" }) {
			EXPECT_NE(ClassDB::get_method(cls, m), nullptr) << cls << "." << m;
		}
		// The cost hooks are found on the script, not in the registry.
		EXPECT_EQ(ClassDB::get_method(cls, "_compute_cost"), nullptr) << cls;
	}
	EXPECT_EQ(ClassDB::get_method("AStar", "disconnect_points")->get_argument_count(), 3);
	EXPECT_EQ(ClassDB::get_method("AStar2D", "disconnect_points")->get_argument_count(), 2);
	EXPECT_EQ(ClassDB::get_method("AStar2D", "are_points_connected")->get_argument_count(), 2);
}

TEST(AStar, AvailableIds) {
	AStar a;
	EXPECT_EQ(a.get_available_point_id(), 1);
	a.add_point(0, Vector3());
	a.add_point(1, Vector3());
	a.add_point(2, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 3);
	a.remove_point(1);
	EXPECT_EQ(a.get_available_point_id(), 1);
	a.clear();
	EXPECT_EQ(a.get_available_point_id(), 1);
	a.add_point(5, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 0);

	// The hint may sit on the largest id; it goes on from 0 instead of overflowing.
	AStar top;
	top.add_point(AStar::MAX_POINT_ID, Vector3());
	top.remove_point(AStar::MAX_POINT_ID);
	top.add_point(AStar::MAX_POINT_ID, Vector3());
	top.add_point(0, Vector3());
	EXPECT_EQ(top.get_available_point_id(), 1);
}

TEST(AStar, IdsBeyondThirtyTwoBitsAreRefusedNotTruncated) {
	Ref<AStar> a = Object::cast_to<AStar>(ClassDB::instance("AStar"));
	ASSERT_TRUE(a.is_valid());
	a->add_point(1, Vector3(1, 1, 1));
	int64_t wide = (int64_t(1) << 32) + 1; // truncates to 1

	ErrorCapture capture;
	// Through the script binding, as a script integer.
	Variant id = wide;
	Variant pos = Vector3(9, 9, 9);
	const Variant *args[2] = { &id, &pos };
	Variant::CallError ce;
	a->call("add_point", args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(capture.last(), "Condition \"p_id > MAX_POINT_ID\" is true.");
	EXPECT_EQ(a->get_point_position(1), Vector3(1, 1, 1));
	EXPECT_EQ(a->get_point_count(), 1);

	// Every other entry point treats such an id as missing.
	EXPECT_FALSE(a->has_point(wide));
	a->get_point_position(wide);
	EXPECT_EQ(capture.last(), "Condition \"!p_exists\" is true. Returned: Vector3()");
	a->add_point(2, Vector3());
	a->connect_points(wide, 2);
	EXPECT_EQ(capture.last(), "Condition \"!from_exists\" is true.");
	a->connect_points(1, 2);
	EXPECT_FALSE(a->are_points_connected(wide, 2));
	a->remove_point(wide);
	EXPECT_TRUE(a->has_point(1));
	EXPECT_EQ(ids(a->get_id_path(wide, 2)), Ids());
	EXPECT_EQ(capture.last(), "Condition \"!from_exists\" is true. Returned: PoolVector<int>()");
}

TEST(AStar, AddPointUpdatesOnlyPositionAndWeight) {
	AStar a;
	ErrorCapture capture;
	a.add_point(-1, Vector3());
	EXPECT_EQ(capture.last(), "Condition \"p_id < 0\" is true.");
	a.add_point(3, Vector3(), 0.5);
	EXPECT_EQ(capture.last(), "Condition \"p_weight_scale < 1\" is true.");
	EXPECT_EQ(a.get_point_count(), 0);

	a.add_point(1, Vector3(1, 2, 3), 2);
	a.add_point(2, Vector3());
	a.connect_points(1, 2);
	a.set_point_disabled(1);
	a.add_point(1, Vector3(4, 5, 6), 3);
	EXPECT_EQ(a.get_point_position(1), Vector3(4, 5, 6));
	EXPECT_EQ(a.get_point_weight_scale(1), 3);
	EXPECT_TRUE(a.is_point_disabled(1));
	EXPECT_TRUE(a.are_points_connected(1, 2));
}

TEST(AStar, MissingPointReports) {
	AStar a;
	a.add_point(1, Vector3());
	ErrorCapture capture;
	struct Case {
		std::function<void()> op;
		const char *report;
	} cases[] = {
		{ [&] { EXPECT_EQ(a.get_point_position(9), Vector3()); }, "Condition \"!p_exists\" is true. Returned: Vector3()" },
		{ [&] { a.set_point_position(9, Vector3()); }, "Condition \"!p_exists\" is true." },
		{ [&] { EXPECT_EQ(a.get_point_weight_scale(9), 0); }, "Condition \"!p_exists\" is true. Returned: 0" },
		{ [&] { a.set_point_weight_scale(9, 0.5); }, "Condition \"!p_exists\" is true." }, // existence first
		{ [&] { a.set_point_weight_scale(1, 0.5); }, "Condition \"p_weight_scale < 1\" is true." },
		{ [&] { a.remove_point(9); }, "Condition \"!p_exists\" is true." },
		{ [&] { a.set_point_disabled(9); }, "Condition \"!p_exists\" is true." },
		{ [&] { EXPECT_FALSE(a.is_point_disabled(9)); }, "Condition \"!p_exists\" is true. Returned: false" },
		{ [&] { EXPECT_EQ(a.get_point_connections(9).size(), 0); }, "Condition \"!p_exists\" is true. Returned: PoolVector<int>()" },
		{ [&] { a.connect_points(1, 1); }, "Condition \"p_id == p_with_id\" is true." },
		{ [&] { a.connect_points(9, 1); }, "Condition \"!from_exists\" is true." },
		{ [&] { a.connect_points(1, 9); }, "Condition \"!to_exists\" is true." },
		{ [&] { a.disconnect_points(9, 1); }, "Condition \"!a_exists\" is true." },
		{ [&] { a.disconnect_points(1, 9); }, "Condition \"!b_exists\" is true." },
		{ [&] { a.reserve_space(0); }, "Condition \"p_num_nodes <= 0\" is true." },
		{ [&] { a.reserve_space(10); }, "Condition \"(uint32_t)p_num_nodes < points.get_capacity()\" is true." },
		{ [&] { a.get_id_path(9, 1); }, "Condition \"!from_exists\" is true. Returned: PoolVector<int>()" },
		{ [&] { a.get_id_path(1, 9); }, "Condition \"!to_exists\" is true. Returned: PoolVector<int>()" },
		{ [&] { a.get_point_path(9, 1); }, "Condition \"!from_exists\" is true. Returned: PoolVector<Vector3>()" },
		{ [&] { a.get_point_path(1, 9); }, "Condition \"!to_exists\" is true. Returned: PoolVector<Vector3>()" },
		{ [&] { EXPECT_EQ(a._estimate_cost(9, 1), 0); }, "Condition \"!from_exists\" is true. Returned: 0" },
		{ [&] { EXPECT_EQ(a._compute_cost(1, 9), 0); }, "Condition \"!to_exists\" is true. Returned: 0" },
	};
	for (Case &c : cases) {
		capture.clear();
		c.op();
		EXPECT_EQ(capture.count(), 1u) << c.report;
		EXPECT_EQ(capture.last(), c.report);
		EXPECT_EQ(capture.errors.back().file.find("a_star.cpp") != std::string::npos, true) << c.report;
	}
	EXPECT_EQ(a.get_point_count(), 1);

	// The default hooks report under their own names, in both classes.
	AStar2D plane;
	const struct {
		std::function<void()> op;
		const char *function;
	} hooks[] = {
		{ [&] { a._estimate_cost(9, 1); }, "_estimate_cost" },
		{ [&] { a._compute_cost(1, 9); }, "_compute_cost" },
		{ [&] { plane._estimate_cost(9, 1); }, "_estimate_cost" },
		{ [&] { plane._compute_cost(1, 9); }, "_compute_cost" },
	};
	for (const auto &h : hooks) {
		capture.clear();
		h.op();
		ASSERT_EQ(capture.count(), 1u) << h.function;
		EXPECT_EQ(capture.errors.back().function, h.function);
	}

	// Silent answers.
	capture.clear();
	EXPECT_FALSE(a.has_point(9));
	EXPECT_FALSE(a.are_points_connected(1, 9));
	a.add_point(2, Vector3());
	a.disconnect_points(1, 2); // not connected
	EXPECT_EQ(capture.count(), 0u);
}

TEST(AStar, ConnectionDirections) {
	AStar a;
	for (int i = 1; i <= 3; i++) {
		a.add_point(i, Vector3((real_t)i, 0, 0));
	}
	a.connect_points(1, 2, false);
	EXPECT_TRUE(a.are_points_connected(1, 2, false));
	EXPECT_FALSE(a.are_points_connected(2, 1, false));
	EXPECT_TRUE(a.are_points_connected(2, 1));
	EXPECT_EQ(ids(a.get_point_connections(1)), Ids({ 2 }));
	EXPECT_EQ(ids(a.get_point_connections(2)), Ids());
	EXPECT_EQ(ids(a.get_id_path(1, 2)), Ids({ 1, 2 }));
	EXPECT_EQ(ids(a.get_id_path(2, 1)), Ids());

	// The opposite one-way connection makes it two-way.
	a.connect_points(2, 1, false);
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	EXPECT_EQ(ids(a.get_id_path(2, 1)), Ids({ 2, 1 }));

	// Taking one direction off a two-way pair leaves the other.
	a.disconnect_points(1, 2, false);
	EXPECT_FALSE(a.are_points_connected(1, 2, false));
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	a.disconnect_points(1, 2, false); // a direction that is not there
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	a.disconnect_points(2, 1, false);
	EXPECT_FALSE(a.are_points_connected(1, 2));

	// Removing a point leaves no trace in its neighbours' tables: after it
	// comes back under the same id, nothing leads to or from it.
	a.connect_points(1, 2, false);
	a.connect_points(3, 2, false);
	a.connect_points(2, 3, false); // 2-3 two-way
	a.remove_point(2);
	a.add_point(2, Vector3(2, 0, 0));
	EXPECT_EQ(ids(a.get_point_connections(1)), Ids());
	EXPECT_EQ(ids(a.get_point_connections(3)), Ids());
	EXPECT_FALSE(a.are_points_connected(1, 2));
	EXPECT_FALSE(a.are_points_connected(2, 3));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(2, 1, 0)), Vector3());
	// A one-way connection made afterwards is removed cleanly by a two-way disconnect.
	a.connect_points(1, 2, false);
	a.disconnect_points(2, 1);
	EXPECT_FALSE(a.are_points_connected(1, 2));
	a.remove_point(1);
	EXPECT_EQ(ids(a.get_point_connections(2)), Ids());
}

TEST(AStar, CapacityAndListingOrder) {
	AStar a;
	EXPECT_EQ(a.get_point_capacity(), 64);
	a.reserve_space(64); // equal is allowed
	a.reserve_space(100); // exactly, not a power of two
	EXPECT_EQ(a.get_point_capacity(), 100);
	// Listings follow the slots: ids land at id modulo the capacity.
	for (int id : { 150, 3, 99, 101 }) {
		a.add_point(id, Vector3());
	}
	EXPECT_EQ(ids(a.get_points()), Ids({ 101, 3, 150, 99 }));
	a.clear();
	EXPECT_EQ(a.get_point_capacity(), 100);
	EXPECT_EQ(a.get_point_count(), 0);

	// Neighbour tables start with 4 slots and double past 90% load.
	AStar b;
	for (int id = 0; id <= 9; id++) {
		b.add_point(id, Vector3());
	}
	for (int id : { 9, 6, 3, 5 }) {
		b.connect_points(0, id);
	}
	// 9, 6 and 3 take slots 1 to 3 of four; 5 grows the table to eight
	// slots, and by id modulo eight the order becomes 9, 3, 5, 6.
	EXPECT_EQ(ids(b.get_point_connections(0)), Ids({ 9, 3, 5, 6 }));
}

TEST(AStar, AReserveTheIdTableCannotHoldIsRefusedAndTheGraphGoesOn) {
	// Slots whose arrays would pass the largest block: nothing is
	// allocated, the table keeps its slots and its points.
	for (AStar2D *plane : { (AStar2D *)nullptr, memnew(AStar2D) }) {
		AStar a;
		a.add_point(1, Vector3());
		a.add_point(2, Vector3(1, 0, 0));
		a.connect_points(1, 2);
		ErrorCapture capture;
		if (plane) {
			plane->reserve_space(2147483647);
			EXPECT_EQ(plane->get_point_capacity(), 64);
			memdelete(plane);
		} else {
			a.reserve_space(2147483647);
			a.reserve_space(1 << 29);
		}
		ASSERT_GE(capture.count(), 1u);
		for (const CapturedError &e : capture.errors) {
			EXPECT_EQ(e.error, "Condition \"!_fits(p_capacity)\" is true. Returned: false");
			EXPECT_EQ(e.message, "A table of that many slots would pass the largest array.");
		}
		EXPECT_EQ(a.get_point_capacity(), 64);
		a.add_point(3, Vector3(2, 0, 0));
		a.connect_points(2, 3);
		EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 2, 3 }));
	}
}

TEST(AStar, ClosestPointAndSegment) {
	AStar a;
	EXPECT_EQ(a.get_closest_point(Vector3()), -1);
	a.add_point(7, Vector3(1, 0, 0));
	a.add_point(3, Vector3(-1, 0, 0));
	EXPECT_EQ(a.get_closest_point(Vector3()), 3); // tie: lower id
	a.set_point_disabled(3);
	EXPECT_EQ(a.get_closest_point(Vector3()), 7);
	a.set_point_disabled(7);
	EXPECT_EQ(a.get_closest_point(Vector3()), -1);
	EXPECT_EQ(a.get_closest_point(Vector3(), true), 3);
	a.set_point_disabled(3, false);
	a.set_point_disabled(7, false);

	// A segment from (-1,0,0) to (1,0,0): projections, clamped ends.
	a.connect_points(3, 7);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(0.5, 2, 0)), Vector3(0.5, 0, 0));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(5, 1, 0)), Vector3(1, 0, 0));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(-5, 1, 0)), Vector3(-1, 0, 0));
	a.set_point_disabled(7);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(0.5, 2, 0)), Vector3());
	a.set_point_disabled(7, false);
	// A zero-length segment answers with its point.
	a.add_point(8, Vector3(0, 3, 0));
	a.add_point(9, Vector3(0, 3, 0));
	a.connect_points(9, 8);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(0, 2.5, 0)), Vector3(0, 3, 0));
}

TEST(AStar, CheapestRouteWithWeightsAndDisabledPoints) {
	AStar a;
	make_diamond(a);
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 2, 3 }));
	PoolVector<Vector3> positions = a.get_point_path(1, 3);
	ASSERT_EQ(positions.size(), 3);
	EXPECT_EQ(positions[1], Vector3(1, 0, 0));

	a.set_point_weight_scale(2, 10);
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 4, 3 }));
	a.set_point_weight_scale(2, 1);
	a.set_point_weight_scale(1, 10); // the begin point's weight never counts
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 2, 3 }));
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 2, 3 })); // stale scratch is ignored

	a.set_point_disabled(2);
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 4, 3 }));
	a.set_point_disabled(3);
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids());
	a.set_point_disabled(3, false);
	a.set_point_disabled(1); // a disabled start still searches
	EXPECT_EQ(ids(a.get_id_path(1, 3)), Ids({ 1, 4, 3 }));
	EXPECT_EQ(ids(a.get_id_path(1, 1)), Ids({ 1 })); // no search at all
	EXPECT_EQ(a.get_point_path(1, 1).size(), 1);

	a.add_point(9, Vector3());
	ErrorCapture capture;
	EXPECT_EQ(ids(a.get_id_path(1, 9)), Ids()); // unreachable: silent
	EXPECT_EQ(capture.count(), 0u);
}

TEST(AStar, EqualRoutesFollowSlotOrderAndHeapSteps) {
	// A unit square from 1 to 4 through either corner: both routes cost 2.
	// The corner found first in 1's neighbour table is expanded first, and
	// the end point then wins the heap on its larger g at an equal f.
	struct Case {
		int right, up; // ids of the corners at (1,0) and (0,1)
		Ids expected;
	} cases[] = {
		{ 2, 3, { 1, 2, 4 } },
		{ 3, 2, { 1, 2, 4 } }, // slot 2 before slot 3, whatever the position
		{ 5, 2, { 1, 5, 4 } }, // 5 lands in slot 1 of four
		{ 6, 2, { 1, 6, 4 } }, // 6 and 2 share slot 2: the first connected keeps it
		{ 2, 6, { 1, 2, 4 } },
	};
	for (const Case &c : cases) {
		AStar a;
		a.add_point(1, Vector3(0, 0, 0));
		a.add_point(c.right, Vector3(1, 0, 0));
		a.add_point(c.up, Vector3(0, 1, 0));
		a.add_point(4, Vector3(1, 1, 0));
		a.connect_points(1, c.right);
		a.connect_points(1, c.up);
		a.connect_points(c.right, 4);
		a.connect_points(c.up, 4);
		EXPECT_EQ(ids(a.get_id_path(1, 4)), c.expected) << c.right << "," << c.up;
	}
}

TEST(AStar, ScriptHooksAndTheReopenStep) {
	Ref<AStar> a = Object::cast_to<AStar>(ClassDB::instance("AStar"));
	for (int i = 1; i <= 4; i++) {
		a->add_point(i, Vector3());
	}
	a->connect_points(1, 2, false);
	a->connect_points(1, 3, false);
	a->connect_points(2, 3, false);
	a->connect_points(3, 4, false);
	CostScript *script = memnew(CostScript);
	a->set_script_instance(script);
	script->estimate = [](int, int) { return 0; };
	script->compute = [](int p_from, int p_to) { return (p_from == 1 && p_to == 3) ? 10 : 1; };

	// 3 is opened from 1 at cost 10, then reached from 2 at cost 2 while still open.
	EXPECT_EQ(ids(a->get_id_path(1, 4)), Ids({ 1, 2, 3, 4 }));
	EXPECT_EQ(script->log, (std::vector<std::string>{ "e1>4", "c1>2", "e2>4", "c1>3", "e3>4", "c2>3", "e3>4", "c3>4", "e4>4" }));

	// Fewest steps once every step costs the same, whatever the positions.
	Ref<AStar> b = Object::cast_to<AStar>(ClassDB::instance("AStar"));
	b->add_point(1, Vector3(0, 0, 0));
	b->add_point(2, Vector3(0, 100, 0));
	b->add_point(3, Vector3(1, 0, 0));
	b->add_point(4, Vector3(2, 0, 0));
	b->add_point(5, Vector3(3, 0, 0));
	b->connect_points(1, 2);
	b->connect_points(2, 5);
	b->connect_points(1, 3);
	b->connect_points(3, 4);
	b->connect_points(4, 5);
	EXPECT_EQ(ids(b->get_id_path(1, 5)), Ids({ 1, 3, 4, 5 }));
	CostScript *steps = memnew(CostScript);
	steps->estimate = [](int, int) { return 0; };
	steps->compute = [](int, int) { return 1; };
	b->set_script_instance(steps);
	EXPECT_EQ(ids(b->get_id_path(1, 5)), Ids({ 1, 2, 5 }));
}

TEST(AStar, EditsFromACostHookAreRefused) {
	Ref<AStar> a = Object::cast_to<AStar>(ClassDB::instance("AStar"));
	make_diamond(*a.ptr());
	a->add_point(5, Vector3(3, 0, 0));
	a->connect_points(3, 5);
	CostScript *script = memnew(CostScript);
	a->set_script_instance(script);
	ErrorCapture capture;
	std::vector<std::string> reports;
	script->estimate = [&](int p_from, int p_to) { return a->get_point_position(p_from).distance_to(a->get_point_position(p_to)); };
	script->compute = [&](int p_from, int p_to) {
		// Each would free records the search holds or reshape the neighbour
		// table it walks (p_from's).
		a->remove_point(p_to);
		a->clear();
		a->disconnect_points(p_from, p_to);
		a->connect_points(p_from, 5);
		a->get_id_path(1, 3); // a nested search would overwrite the scratch
		a->get_point_path(1, 3);
		// Field writes, a new point and a rebuilt id table (the search holds
		// records, not slots) are harmless and go through.
		a->add_point(10, Vector3());
		a->set_point_weight_scale(4, 5);
		a->reserve_space(a->get_point_capacity() * 2);
		return a->get_point_position(p_from).distance_to(a->get_point_position(p_to));
	};
	EXPECT_EQ(ids(a->get_id_path(1, 5)), Ids({ 1, 2, 3, 5 }));
	ASSERT_GE(capture.count(), 6u);
	std::vector<std::string> first;
	for (size_t i = 0; i < 6; i++) {
		first.push_back(capture.errors[i].error);
	}
	EXPECT_EQ(first, (std::vector<std::string>{ "Condition \"searching\" is true.", "Condition \"searching\" is true.",
							 "Condition \"searching && (a == walking || (bidirectional && b == walking))\" is true.",
							 "Condition \"searching && walked_table_grows\" is true.",
							 "Condition \"searching\" is true. Returned: PoolVector<int>()",
							 "Condition \"searching\" is true. Returned: PoolVector<Vector3>()" }));
	EXPECT_EQ(a->get_point_count(), 6);
	EXPECT_EQ(a->get_point_weight_scale(4), 5);
	EXPECT_GE(a->get_point_capacity(), 128);
	a->set_script_instance(nullptr);
	// Editing works again once the search is over.
	a->remove_point(5);
	EXPECT_FALSE(a->has_point(5));
}

TEST(AStar2D, PlaneGraphWithItsOwnHooks) {
	Ref<AStar2D> a = Object::cast_to<AStar2D>(ClassDB::instance("AStar2D"));
	ASSERT_TRUE(a.is_valid());
	a->add_point(1, Vector2(0, 0));
	a->add_point(2, Vector2(1, 0));
	a->add_point(3, Vector2(2, 0));
	a->add_point(4, Vector2(1, 2));
	a->connect_points(1, 2);
	a->connect_points(2, 3);
	a->connect_points(1, 4);
	a->connect_points(4, 3);
	EXPECT_EQ(a->get_point_position(4), Vector2(1, 2));
	EXPECT_EQ(a->get_closest_point(Vector2(1.1f, 1.8f)), 4);
	EXPECT_EQ(a->get_closest_position_in_segment(Vector2(0.5f, -1)), Vector2(0.5f, 0));
	EXPECT_EQ(ids(a->get_id_path(1, 3)), Ids({ 1, 2, 3 }));
	PoolVector<Vector2> path = a->get_point_path(1, 3);
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[2], Vector2(2, 0));

	// The hooks of the AStar2D itself steer its search.
	CostScript *script = memnew(CostScript);
	script->estimate = [](int, int) { return 0; };
	script->compute = [](int, int p_to) { return p_to == 2 ? 100 : 1; };
	a->set_script_instance(script);
	EXPECT_EQ(ids(a->get_id_path(1, 3)), Ids({ 1, 4, 3 }));
	// A search from its own hook is refused, as for AStar: it would move the
	// search count under the running one.
	std::vector<std::string> nested;
	script->compute = [&](int, int p_to) {
		ErrorCapture inner;
		EXPECT_EQ(a->get_id_path(1, 3).size(), 0);
		EXPECT_EQ(a->get_point_path(1, 3).size(), 0);
		for (const auto &e : inner.errors) {
			nested.push_back(e.error);
		}
		return p_to == 2 ? 100 : 1;
	};
	EXPECT_EQ(ids(a->get_id_path(1, 3)), Ids({ 1, 4, 3 }));
	ASSERT_GE(nested.size(), 2u);
	EXPECT_EQ(nested[0], "Condition \"astar.searching\" is true. Returned: PoolVector<int>()");
	EXPECT_EQ(nested[1], "Condition \"astar.searching\" is true. Returned: PoolVector<Vector2>()");
	a->set_script_instance(nullptr);

	// Disconnecting and asking act on both directions.
	a->disconnect_points(2, 3);
	EXPECT_FALSE(a->are_points_connected(3, 2));
	a->connect_points(2, 3, false);
	EXPECT_TRUE(a->are_points_connected(3, 2));
	a->disconnect_points(3, 2);
	EXPECT_FALSE(a->are_points_connected(2, 3));

	ErrorCapture capture;
	EXPECT_EQ(a->get_point_position(9), Vector2());
	EXPECT_EQ(capture.last(), "Condition \"!p_exists\" is true. Returned: Vector3()");
	EXPECT_EQ(a->get_point_path(9, 1).size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"!from_exists\" is true. Returned: PoolVector<Vector2>()");
	EXPECT_EQ(a->get_point_path(1, 9).size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"!to_exists\" is true. Returned: PoolVector<Vector2>()");
	EXPECT_EQ(a->_compute_cost(1, 9), 0);
	EXPECT_EQ(capture.last(), "Condition \"!to_exists\" is true. Returned: 0");
}

} // namespace QV_TEST_UNIT
