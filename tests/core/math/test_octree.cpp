// Octree: root growth, where elements are stored, the pairing rules and the
// callbacks' order and data, query limits and order, convex culls, the
// cached form, guard reports, and the limits that keep the index whole (ids
// past 2^32, where the roots stop growing, boxes too small to split around,
// blocks the allocator refuses). Whole-tree
// behaviour against a brute-force list is in test_octree_differential.cpp.

#include "core/math/camera_matrix.h"
#include "tests/core/math/test_octree_model.h"
#include "tests/support/budget_allocator.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef OctreeProbe<Octree<OctreeTestObject, true>> PairTree;

AABB cube(real_t p_x, real_t p_size) {
	return AABB(Vector3(p_x, p_x, p_x), Vector3(p_size, p_size, p_size));
}

// The side of every octant holding an element (they share one size class).
template <class Tree>
std::vector<real_t> holder_sides(const Tree &p_tree, OctreeElementID p_id) {
	std::vector<real_t> sides;
	for (auto *O = p_tree.element(p_id)->octant_owners.front(); O; O = O->next()) {
		sides.push_back(O->get().octant->aabb.size.x);
	}
	return sides;
}

// Records the callbacks; the pair callback returns a new token each time,
// or null while refuse is set.
struct CallbackLog {
	struct Event {
		bool pair;
		OctreeElementID a, b;
		OctreeTestObject *object_a;
		void *data;
	};
	std::vector<Event> events;
	uintptr_t next_token = 100;
	bool refuse = false;

	static void *on_pair(void *p_log, OctreeElementID a, OctreeTestObject *oa, int, OctreeElementID b, OctreeTestObject *, int) {
		CallbackLog *log = (CallbackLog *)p_log;
		void *token = log->refuse ? nullptr : (void *)log->next_token++;
		log->events.push_back({ true, a, b, oa, token });
		return token;
	}
	static void on_unpair(void *p_log, OctreeElementID a, OctreeTestObject *oa, int, OctreeElementID b, OctreeTestObject *, int, void *data) {
		((CallbackLog *)p_log)->events.push_back({ false, a, b, oa, data });
	}
	template <class Tree>
	void attach(Tree &p_tree) {
		p_tree.set_pair_callback(on_pair, this);
		p_tree.set_unpair_callback(on_unpair, this);
	}
};

/* Root growth and placement */

TEST(Octree, FirstRootIsTheSmallestCubeAroundTheOriginThatEnclosesTheBox) {
	struct Case {
		AABB box;
		real_t position, side;
	} cases[] = {
		{ cube(0.2f, 0.5f), 0, 1 },
		{ cube(0, 1), -1, 4 }, // [0, 1] does not enclose [0, 1]: the upper bound is strict
		{ cube(0.5f, 1), -1, 4 },
		{ cube(2, 1), -5, 16 },
	};
	for (const Case &c : cases) {
		PairTree tree;
		OctreeTestObject o;
		tree.create(&o, c.box, 0, true, 1, 1);
		ASSERT_NE(tree.root, nullptr);
		EXPECT_EQ(tree.root->aabb, cube(c.position, c.side)) << "root side " << c.side;
	}
}

TEST(Octree, GrownRootKeepsTheOldRootAsCornerChild) {
	PairTree tree;
	OctreeTestObject a, b;
	tree.create(&a, cube(0.2f, 0.5f), 0, true, 1, 1); // root [0, 1]
	auto *first_root = tree.root;
	tree.create(&b, cube(2, 1), 0, true, 1, 1);
	// [0,1] -> [-1,1] (old one in slot 7) -> [-1,3] (slot 0) -> [-5,3] (slot 7) -> [-5,11] (slot 0).
	EXPECT_EQ(tree.root->aabb, cube(-5, 16));
	auto *o = tree.root;
	for (int slot : { 0, 7, 0, 7 }) {
		ASSERT_NE(o->children[slot], nullptr);
		EXPECT_EQ(o->children[slot]->parent, o);
		o = o->children[slot];
	}
	EXPECT_EQ(o, first_root);
}

TEST(Octree, ElementsStayAtTheDepthOfTheirSize) {
	// The smallest longest side whose size (times 1.01, in double) is exactly a
	// quarter of 4: it goes down, the comparison being strict.
	float quarter = 0.99f;
	while ((float)(quarter * 1.01) < 1.0f) {
		quarter = std::nextafter(quarter, 2.0f);
	}
	ASSERT_EQ((float)(quarter * 1.01), 1.0f);

	struct Case {
		real_t side, holder_side;
	} cases[] = { { 10, 16 }, { 1, 4 }, { 0.99f, 2 }, { quarter, 2 } };
	for (const Case &c : cases) {
		PairTree tree;
		OctreeTestObject anchor, o;
		tree.create(&anchor, cube(2, 1), 0, false, 0, 0); // root [-5, 11]
		OctreeElementID id = tree.create(&o, AABB(Vector3(0.1f, 0.1f, 0.1f), Vector3(c.side, c.side * 0.5f, 0)), 0, false, 0, 0);
		for (real_t side : holder_sides(tree, id)) {
			EXPECT_EQ(side, c.holder_side) << "longest side " << c.side;
		}
	}
}

TEST(Octree, BoxesWithoutSurfaceAreKeptOutOfTheTree) {
	struct Case {
		Vector3 size;
		bool in_tree;
	} cases[] = {
		{ Vector3(0, 0, 0), false },
		{ Vector3(-1, -2, 0), false },
		{ Vector3(1, 0, 1), true },
		{ Vector3(0, 0.5f, 0), true },
	};
	for (const Case &c : cases) {
		PairTree tree;
		OctreeTestObject o;
		OctreeElementID id = tree.create(&o, AABB(Vector3(1, 1, 1), c.size), 3, true, 1, 1);
		EXPECT_EQ(id, 1u);
		EXPECT_EQ(tree.element(id)->octant_owners.size() > 0, c.in_tree);
		OctreeTestObject *found[2];
		EXPECT_EQ(tree.cull_aabb(cube(-10, 20), found, 2), c.in_tree ? 1 : 0);
		EXPECT_EQ(tree.get(id), &o);
		EXPECT_EQ(tree.get_subindex(id), 3);
	}
}

// A box with surface and a negative side is indexed like any other: held by
// an octant, found by a query that meets it, paired, moved and erased.
TEST(Octree, BoxesWithANegativeSideAreHeld) {
	const AABB boxes[] = {
		AABB(Vector3(0, 0, 0), Vector3(1, -1, 1)),
		AABB(Vector3(2.5f, 2.25f, 2.25f), Vector3(-0.5f, 1, 1)),
		AABB(Vector3(0.25f, 5, 0.25f), Vector3(0.5f, -3, 0.25f)),
	};
	for (const AABB &box : boxes) {
		SCOPED_TRACE(testing::PrintToString(box.size.y));
		PairTree tree;
		ErrorCapture capture;
		OctreeTestObject anchor, cover, o;
		tree.create(&anchor, cube(2, 1), 0, false, 0, 0); // so that the root splits; meets nothing
		tree.create(&cover, cube(-10, 20), 0, true, 1, 1);
		OctreeElementID id = tree.create(&o, box, 0, true, 1, 1);
		ASSERT_NE(id, 0u);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		EXPECT_GT(tree.element(id)->octant_owners.size(), 0);
		EXPECT_EQ(tree.get_intersecting_pair_count(), 1);
		OctreeTestObject *found[4];
		EXPECT_EQ(tree.cull_aabb(cube(-8, 16), found, 4, nullptr, 1), 2);

		// Moved out to where only a grown root reaches, then erased.
		AABB far = box;
		far.position += Vector3(40, 40, 40);
		tree.move(id, far);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		EXPECT_EQ(tree.cull_aabb(AABB(far.position - Vector3(4, 4, 4), Vector3(8, 8, 8)), found, 4, nullptr, 1), 1);
		EXPECT_EQ(tree.get_intersecting_pair_count(), 0);
		tree.erase(id);
		EXPECT_EQ(tree.cull_aabb(cube(-100, 200), found, 4, nullptr, 1), 1);
	}
}

TEST(Octree, EmptiedTreeStartsOverFromTheUnitCube) {
	PairTree tree;
	OctreeTestObject o;
	OctreeElementID id = tree.create(&o, cube(100, 1), 0, false, 0, 0);
	EXPECT_GT(tree.get_octant_count(), 1);
	tree.erase(id);
	EXPECT_EQ(tree.root, nullptr);
	EXPECT_EQ(tree.get_octant_count(), 0);
	tree.create(&o, cube(0.2f, 0.5f), 0, false, 0, 0);
	EXPECT_EQ(tree.root->aabb, cube(0, 1));
	EXPECT_EQ(tree.get_octant_count(), 1);
}

TEST(Octree, SplitBalanceKeepsElementsHighUntilTheListIsFull) {
	struct Case {
		real_t balance;
		int threshold;
	} cases[] = { { -1, 0 }, { 0, 0 }, { 0.5f, 506 }, { 1, 8096 }, { 2, 8096 }, { NAN, 0 } };
	for (const Case &c : cases) {
		PairTree tree;
		tree.set_split_balance(c.balance);
		EXPECT_EQ(tree.split_threshold, c.threshold) << c.balance;
	}

	// With room for one element, the first stays in the root whatever its size.
	PairTree tree;
	tree.set_split_balance(0.12f); // 0.12^4 * 8096 = 1.67
	OctreeTestObject a, b;
	OctreeElementID kept = tree.create(&a, cube(0.1f, 0.1f), 0, false, 0, 0); // root [0, 1]
	OctreeElementID passed = tree.create(&b, cube(0.1f, 0.1f), 0, false, 0, 0);
	EXPECT_EQ(holder_sides(tree, kept), std::vector<real_t>{ 1 });
	EXPECT_EQ(holder_sides(tree, passed), std::vector<real_t>{ 0.5f }); // an empty child takes it
}

/* Pairing */

TEST(Octree, PairingRules) {
	struct Side {
		bool pairable;
		uint32_t type, mask;
		int object; // objects[object]; -1 for null
		real_t x;
	};
	struct Case {
		const char *what;
		Side a, b;
		bool pair;
	} cases[] = {
		{ "matching masks", { true, 1, 1, 0, 0 }, { true, 1, 1, 1, 0.5f }, true },
		{ "one side's mask suffices", { true, 1, 0, 0, 0 }, { true, 2, 1, 1, 0.5f }, true },
		{ "no mask matches", { true, 1, 2, 0, 0 }, { true, 1, 2, 1, 0.5f }, false },
		{ "shapes of one object", { true, 1, 1, 0, 0 }, { true, 1, 1, 0, 0.5f }, false },
		{ "null objects pair", { true, 1, 1, -1, 0 }, { true, 1, 1, -1, 0.5f }, true },
		{ "plain with pairable", { false, 1, 1, 0, 0 }, { true, 1, 1, 1, 0.5f }, true },
		{ "plain with plain", { false, 1, 1, 0, 0 }, { false, 1, 1, 1, 0.5f }, false },
		{ "touching faces", { true, 1, 1, 0, 0 }, { true, 1, 1, 1, 1 }, true },
		{ "apart", { true, 1, 1, 0, 0 }, { true, 1, 1, 1, 1.01f }, false },
	};
	for (const Case &c : cases) {
		for (bool a_first : { true, false }) {
			PairTree tree;
			CallbackLog log;
			log.attach(tree);
			OctreeTestObject objects[2];
			const Side *sides[2] = { a_first ? &c.a : &c.b, a_first ? &c.b : &c.a };
			for (const Side *s : sides) {
				tree.create(s->object < 0 ? nullptr : &objects[s->object], cube(s->x, 1), 0, s->pairable, s->type, s->mask);
			}
			SCOPED_TRACE(std::string(c.what) + (a_first ? "" : ", reversed"));
			EXPECT_EQ(log.events.size(), c.pair ? 1u : 0u);
			EXPECT_EQ(tree.get_intersecting_pair_count(), c.pair ? 1 : 0);
		}
	}
}

TEST(Octree, CallbacksNameTheRecordsElementsAndCarryTheirData) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	OctreeTestObject oa, ob;
	OctreeElementID a = tree.create(&oa, cube(0.5f, 0.2f), 0, true, 1, 1);
	OctreeElementID b = tree.create(&ob, cube(0.6f, 0.2f), 0, true, 1, 1);
	// b's insertion made the record, so b comes first.
	ASSERT_EQ(log.events.size(), 1u);
	EXPECT_TRUE(log.events[0].pair);
	EXPECT_EQ(log.events[0].a, b);
	EXPECT_EQ(log.events[0].object_a, &ob);
	void *first_token = log.events[0].data;

	// Apart, but still inside the octants b is stored in: no tree work, one unpair.
	auto *owners_before = tree.element(b)->octant_owners.front()->get().octant;
	tree.move(b, cube(0.75f, 0.2f));
	EXPECT_EQ(tree.element(b)->octant_owners.front()->get().octant, owners_before);
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_FALSE(log.events[1].pair);
	EXPECT_EQ(log.events[1].a, b);
	EXPECT_EQ(log.events[1].data, first_token);
	EXPECT_EQ(tree.get_intersecting_pair_count(), 0);

	// Back together: a new pair callback, whose result the erase hands back.
	tree.move(b, cube(0.6f, 0.2f));
	ASSERT_EQ(log.events.size(), 3u);
	void *second_token = log.events[2].data;
	EXPECT_NE(second_token, first_token);
	tree.erase(a);
	ASSERT_EQ(log.events.size(), 4u);
	EXPECT_FALSE(log.events[3].pair);
	EXPECT_EQ(log.events[3].a, a); // the erased element first
	EXPECT_EQ(log.events[3].b, b);
	EXPECT_EQ(log.events[3].data, second_token);
}

// The pair callbacks of one move come in the age of the records, which
// decides the order the physics space makes its contact pairs in; a record
// that dies first must not move the younger ones about.
TEST(Octree, PairCallbacksKeepTheRecordsAgeAfterTheOldestDies) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	OctreeTestObject ox, oa, ob, oc;
	auto box = [](real_t p_x, real_t p_y) { return AABB(Vector3(p_x, p_y, 0), Vector3(0.3f, 0.3f, 0.3f)); };
	// All in the root, none touching: x's records name a, b, c in that order.
	OctreeElementID x = tree.create(&ox, box(0, 0.7f), 0, true, 1, 1);
	OctreeElementID a = tree.create(&oa, box(0, 0), 0, true, 1, 1);
	OctreeElementID b = tree.create(&ob, box(0.35f, 0), 0, true, 1, 1);
	OctreeElementID c = tree.create(&oc, box(0.7f, 0), 0, true, 1, 1);
	tree.erase(a);
	ASSERT_TRUE(log.events.empty());

	tree.move(x, box(0.5f, 0)); // over b and c at once
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_EQ(log.events[0].a, b);
	EXPECT_EQ(log.events[1].a, c);
	EXPECT_EQ(log.events[1].b, x);
}

// Offering an element's refused pairs again calls the pair callback for
// those that overlap and got null, in the records' order, and keeps what it
// returns for the unpair; pairs holding data, pairs of other elements and
// elements apart are left alone.
TEST(Octree, RefusedPairsAreOfferedAgainWhileTheyOverlap) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	OctreeTestObject ox, oa, ob, oc, od, oe;
	auto box = [](real_t p_x0, real_t p_x1, real_t p_y0, real_t p_y1) { return AABB(Vector3(p_x0, p_y0, 0), Vector3(p_x1 - p_x0, p_y1 - p_y0, 0.3f)); };
	// a, c and d each overlap x on one side and touch no other; b is apart;
	// e overlaps a only.
	log.refuse = true;
	const OctreeElementID x = tree.create(&ox, box(0.3f, 0.6f, 0.3f, 0.6f), 0, true, 1, 1);
	const OctreeElementID a = tree.create(&oa, box(0.2f, 0.35f, 0.4f, 0.5f), 0, true, 1, 1);
	const OctreeElementID b = tree.create(&ob, box(0.8f, 0.9f, 0.4f, 0.5f), 0, true, 1, 1);
	log.refuse = false;
	const OctreeElementID c = tree.create(&oc, box(0.55f, 0.7f, 0.4f, 0.5f), 0, true, 1, 1);
	log.refuse = true;
	const OctreeElementID d = tree.create(&od, box(0.4f, 0.5f, 0.2f, 0.35f), 0, true, 1, 1);
	tree.create(&oe, box(0.1f, 0.25f, 0.4f, 0.5f), 0, true, 1, 1);
	log.refuse = false;
	ASSERT_EQ(tree.get_intersecting_pair_count(), 4);
	ASSERT_EQ(log.events.size(), 4u);
	void *const kept = log.events[1].data; // c's, the only one accepted
	ASSERT_NE(kept, nullptr);
	log.events.clear();

	tree.offer_refused_pairs(x);
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_TRUE(log.events[0].pair);
	EXPECT_EQ(log.events[0].a, a); // as first offered: the record's maker first
	EXPECT_EQ(log.events[0].b, x);
	EXPECT_TRUE(log.events[1].pair);
	EXPECT_EQ(log.events[1].a, d);
	EXPECT_EQ(log.events[1].b, x);
	tree.offer_refused_pairs(x); // nothing of x's is refused any more
	EXPECT_EQ(log.events.size(), 2u);

	tree.erase(x);
	std::map<OctreeElementID, void *> handed_back;
	for (size_t i = 2; i < log.events.size(); i++) {
		EXPECT_FALSE(log.events[i].pair);
		EXPECT_EQ(log.events[i].a, x);
		handed_back[log.events[i].b] = log.events[i].data;
	}
	EXPECT_EQ(handed_back, (std::map<OctreeElementID, void *>{ { a, log.events[0].data }, { c, kept }, { d, log.events[1].data } }));
	EXPECT_EQ(handed_back.count(b), 0u);
	EXPECT_EQ(tree.get_intersecting_pair_count(), 1); // e's with a, still refused
}

TEST(Octree, SurfacelessElementPairsOnlyWhileItHasSurface) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	OctreeTestObject oa, ob;
	tree.create(&oa, cube(0, 1), 0, true, 1, 1);
	OctreeElementID b = tree.create(&ob, AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3()), 0, true, 1, 1);
	EXPECT_TRUE(log.events.empty());
	tree.move(b, cube(0.5f, 1));
	ASSERT_EQ(log.events.size(), 1u);
	tree.move(b, AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3()));
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_FALSE(log.events[1].pair);
	EXPECT_EQ(log.events[1].data, log.events[0].data);
	EXPECT_TRUE(tree.element(b)->octant_owners.empty());
}

TEST(Octree, SetPairableReinsertsOnlyOnAChange) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	OctreeTestObject oa, ob;
	tree.create(&oa, cube(0, 1), 0, true, 1, 1);
	OctreeElementID b = tree.create(&ob, cube(0.5f, 1), 0, false, 1, 1);
	ASSERT_EQ(log.events.size(), 1u);
	tree.set_pairable(b, false, 1, 1); // unchanged: nothing happens
	EXPECT_EQ(log.events.size(), 1u);
	tree.set_pairable(b, true, 2, 0); // a's mask no longer matches b's type, nor b's mask a's
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_FALSE(log.events[1].pair);
	EXPECT_TRUE(tree.is_pairable(b));
	tree.set_pairable(b, true, 1, 0);
	EXPECT_EQ(log.events.size(), 3u);
	EXPECT_TRUE(log.events[2].pair);
}

TEST(Octree, DestructionCallsNoCallback) {
	CallbackLog log;
	{
		PairTree tree;
		log.attach(tree);
		OctreeTestObject oa, ob;
		tree.create(&oa, cube(0, 1), 0, true, 1, 1);
		tree.create(&ob, cube(0.5f, 1), 0, true, 1, 1);
	}
	EXPECT_EQ(log.events.size(), 1u);
}

/* Queries */

TEST(Octree, FullQueryStopsAtItsLimitInWalkOrder) {
	PairTree tree;
	OctreeTestObject o[5];
	for (int i = 0; i < 5; i++) {
		o[i].tag = i;
	}
	// Large boxes stay in the root: plain 0 and 2, pairable 1; small 3 and 4 go below.
	tree.create(&o[0], cube(0, 1), 0, false, 1, 1);
	tree.create(&o[1], cube(0, 1), 1, true, 1, 1);
	tree.create(&o[2], cube(0, 1), 2, false, 1, 1);
	tree.create(&o[3], cube(0.1f, 0.1f), 3, false, 1, 1);
	tree.create(&o[4], cube(0.1f, 0.1f), 4, true, 1, 1);

	OctreeTestObject *found[8];
	int subindices[8];
	const int expected_order[] = { 0, 2, 1 };
	for (int limit = 0; limit <= 3; limit++) {
		for (int repeat = 0; repeat < 2; repeat++) { // the next query starts over
			ASSERT_EQ(tree.cull_aabb(cube(-1, 3), found, limit, subindices), limit);
			for (int i = 0; i < limit; i++) {
				EXPECT_EQ(subindices[i], expected_order[i]);
				EXPECT_EQ(found[i], &o[expected_order[i]]);
			}
		}
	}
	EXPECT_EQ(tree.cull_aabb(cube(-1, 3), found, 8), 5);
	EXPECT_EQ(tree.cull_aabb(cube(-1, 3), found, -1), 0);
}

// Box, point and segment queries on a tree; a straddles the octant borders
// at 0.5, so several octants hold it.
template <class Tree>
std::vector<int> touching_counts(Tree &p_tree) {
	OctreeTestObject *found[4];
	return {
		p_tree.cull_aabb(AABB(Vector3(0.75f, 0, 0), Vector3(1, 1, 1)), found, 4), // touches a face of a
		p_tree.cull_point(Vector3(0.75f, 0.75f, 0.75f), found, 4), // a's corner
		p_tree.cull_segment(Vector3(0.5f, 0.5f, -1), Vector3(0.5f, 0.5f, 0.25f), found, 4), // ends on a's face
		p_tree.cull_segment(Vector3(0, 0, 0), Vector3(3, 3, 3), found, 4), // through a, ends on b's corner
		p_tree.cull_segment(Vector3(0, 0, 0.9f), Vector3(3, 0, 0.9f), found, 4), // misses both
	};
}

TEST(Octree, QueriesCountTouchingAndReportEachElementOnce) {
	Octree<OctreeTestObject, true> paired;
	Octree<OctreeTestObject, false> plain;
	OctreeTestObject a, b;
	AABB box_a(Vector3(0.25f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f));
	paired.create(&a, box_a, 0, true, 2, 0);
	paired.create(&b, cube(2, 1), 0, true, 4, 0);
	plain.create(&a, box_a, 0, true, 2, 0);
	plain.create(&b, cube(2, 1), 0, true, 4, 0);
	const std::vector<int> expected = { 1, 1, 1, 2, 0 };
	EXPECT_EQ(touching_counts(paired), expected);
	EXPECT_EQ(touching_counts(plain), expected);

	// With pairing the mask selects by type; without, it is ignored.
	OctreeTestObject *found[4];
	EXPECT_EQ(paired.cull_aabb(cube(-5, 10), found, 4, nullptr, 4), 1);
	EXPECT_EQ(found[0], &b);
	EXPECT_EQ(paired.cull_aabb(cube(-5, 10), found, 4, nullptr, 1), 0);
	EXPECT_EQ(plain.cull_aabb(cube(-5, 10), found, 4, nullptr, 1), 2);
}

// Camera at the origin looking down -z.
Vector<Plane> camera_planes() {
	CameraMatrix camera;
	camera.set_perspective(60, 1, 0.1f, 50);
	return camera.get_projection_planes(Transform());
}

TEST(Octree, ConvexCull) {
	PairTree tree;
	OctreeTestObject front, behind, side;
	tree.create(&front, AABB(Vector3(-0.5f, -0.5f, -10), Vector3(1, 1, 1)), 0, false, 1, 1);
	tree.create(&behind, AABB(Vector3(-0.5f, -0.5f, 5), Vector3(1, 1, 1)), 0, false, 1, 1);
	tree.create(&side, AABB(Vector3(40, -0.5f, -10), Vector3(1, 1, 1)), 0, false, 1, 1);
	OctreeTestObject *found[4];
	EXPECT_EQ(tree.cull_convex(camera_planes(), found, 4), 1);
	EXPECT_EQ(found[0], &front);

	EXPECT_EQ(tree.cull_convex(Vector<Plane>(), found, 4), 0);
	// An inverted box: every corner lies outside another plane.
	Vector<Plane> none;
	none.push_back(Plane(1, 0, 0, -1));
	none.push_back(Plane(-1, 0, 0, -1));
	none.push_back(Plane(0, 1, 0, 1));
	none.push_back(Plane(0, -1, 0, 1));
	none.push_back(Plane(0, 0, 1, 1));
	none.push_back(Plane(0, 0, -1, 1));
	EXPECT_EQ(tree.cull_convex(none, found, 4), 0);
}

TEST(Octree, CachedFormSeesBoxesMovedWithinTheirOctants) {
	OctreeProbe<Octree_CL<OctreeTestObject, true>> tree;
	OctreeTestObject anchor, o;
	tree.create(&anchor, cube(-8, 16), 0, false, 1, 1); // stays in the root
	AABB box(Vector3(0.25f, 0.25f, 0.05f), Vector3(0.5f, 0.25f, 0.25f)); // held by the octant [0, 1]
	OctreeElementID id = tree.create(&o, box, 0, false, 1, 1);
	// Looking down -z from z = 5, seeing as far as z = 0.5.
	CameraMatrix camera;
	camera.set_perspective(60, 1, 0.1f, 4.5f);
	Vector<Plane> planes = camera.get_projection_planes(Transform(Basis(), Vector3(0.5f, 0.5f, 5)));
	OctreeTestObject *found[4];
	EXPECT_EQ(tree.cull_convex(planes, found, 4), 1);

	// Within the element's octant: only the caches hold the box elsewhere.
	AABB moved = box;
	moved.position.z = 0.6f;
	ASSERT_TRUE(tree.element(id)->owners_box.encloses(moved));
	tree.move(id, moved);
	EXPECT_EQ(tree.cull_convex(planes, found, 4), 2);
	EXPECT_EQ(tree.cull_aabb(moved, found, 4), 2);
}

/* Reports and refusals */

TEST(Octree, UnknownIdsAreReported) {
	PairTree tree;
	ErrorCapture capture;
	tree.move(7, cube(0, 1));
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true.");
	tree.erase(7);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true.");
	tree.set_pairable(7, true, 1, 1);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true.");
	EXPECT_EQ(tree.get(7), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true. Returned: __null");
	EXPECT_EQ(tree.get_subindex(7), -1);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true. Returned: -1");
	EXPECT_FALSE(tree.is_pairable(7));
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true. Returned: false");
	tree.offer_refused_pairs(7);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true.");
	EXPECT_EQ(capture.count(), 7u);
}

// Boxes no cube of float edge encloses: a NaN or infinite bound, or one past
// the largest first root. Each is held by a root that stopped growing, and
// every query tests it there; a move of a placed element to one keeps the
// old box.
TEST(Octree, BoxesNoCubeEnclosesAreHeldByTheRoot) {
	const AABB boxes[] = {
		AABB(Vector3(NAN, 0, 0), Vector3(1, 1, 1)),
		AABB(Vector3(0, 0, 0), Vector3(1, INFINITY, 1)),
		AABB(Vector3(-INFINITY, 0, 0), Vector3(1, 1, 1)),
		AABB(Vector3(0, 1e38f, 0), Vector3(1, 1, 1)), // finite: the largest first root ends near 5.7e37
	};
	for (const AABB &box : boxes) {
		SCOPED_TRACE(testing::PrintToString(box.position.y));

		// On an empty tree the first root's doubling would never end (the edge
		// overflows to infinity): a child, so that such a loop fails the test.
		// Created with the box, or created without surface and moved to it
		// (as the physics broadphase does).
		const int status = run_with_cpu_limit(20, [&]() {
			for (int moved = 0; moved < 2; moved++) {
				PairTree tree;
				ErrorCapture capture;
				OctreeTestObject o, small;
				const OctreeElementID id = tree.create(&o, moved ? AABB() : box, 0, true, 1, 1);
				if (moved) {
					tree.move(id, box);
				}
				if (!id || capture.count() != 1 || capture.last() != "No cube of finite edge encloses the box; the first root stops growing.") {
					return 1;
				}
				const AABB &root = tree.root->aabb;
				if (!std::isfinite(root.position.x + root.size.x) || holder_sides(tree, id) != std::vector<real_t>{ root.size.x }) {
					return 2;
				}
				// The tree below such a root still splits and answers.
				const OctreeElementID s = tree.create(&small, cube(0.2f, 0.5f), 0, true, 2, 2);
				OctreeTestObject *found[4];
				if (holder_sides(tree, s) != std::vector<real_t>{ 2 } || tree.cull_point(Vector3(0.4f, 0.4f, 0.4f), found, 4, nullptr, 2) != 1 || capture.count() != 1) {
					return 3;
				}
			}
			return 0;
		});
		EXPECT_TRUE(exited_cleanly(status)) << "wait status " << status;

		// On a tree with a root, that root grows to its limit and holds it.
		{
			PairTree tree;
			ErrorCapture capture;
			OctreeTestObject anchor, o;
			tree.create(&anchor, cube(0, 1), 0, true, 2, 2);
			const OctreeElementID id = tree.create(&o, box, 0, true, 1, 1);
			ASSERT_NE(id, 0u);
			EXPECT_EQ(capture.count(), 1u);
			EXPECT_EQ(capture.last(), "Condition \"base.size.x > 1e15\" is true.");
			EXPECT_EQ(holder_sides(tree, id), std::vector<real_t>{ tree.root->aabb.size.x });
			OctreeTestObject *found[4];
			EXPECT_EQ(tree.cull_point(Vector3(0.5f, 0.5f, 0.5f), found, 4, nullptr, 2), 1);
		}

		// A placed element moved to it: the root grows to its limit, no
		// ancestor of the holders encloses the box, and the element keeps its
		// box and pairs. The roots grown for it go at the next compaction.
		{
			PairTree tree;
			CallbackLog log;
			log.attach(tree);
			OctreeTestObject a, b;
			const OctreeElementID ia = tree.create(&a, cube(0, 1), 0, true, 1, 1);
			const OctreeElementID ib = tree.create(&b, cube(0.5f, 2), 0, true, 1, 1);
			const int octants = tree.get_octant_count();
			ErrorCapture capture;
			tree.move(ia, box);
			ASSERT_EQ(capture.count(), 2u);
			EXPECT_EQ(capture.errors[0].error, "Condition \"base.size.x > 1e15\" is true.");
			EXPECT_EQ(capture.errors[1].error, "Condition \"!common_parent\" is true.");
			EXPECT_EQ(tree.element(ia)->aabb, cube(0, 1));
			EXPECT_EQ(log.events.size(), 1u); // the pair made at creation, still overlapping
			OctreeTestObject *found[4];
			EXPECT_EQ(tree.cull_point(Vector3(0.25f, 0.25f, 0.25f), found, 4), 1);
			EXPECT_EQ(tree.cull_aabb(cube(-1, 4), found, 4), 2);
			EXPECT_GT(tree.get_octant_count(), octants);
			tree.erase(ib);
			EXPECT_EQ(tree.root->aabb, cube(-1, 4)); // as for cube(0, 1) alone
			EXPECT_EQ(tree.get_octant_count(), 1);
			EXPECT_EQ(log.events.size(), 2u);
		}
	}
}

TEST(Octree, RootStopsGrowingAndHoldsWhatItCannotEnclose) {
	PairTree tree;
	CallbackLog log;
	log.attach(tree);
	ErrorCapture capture;
	OctreeTestObject near, far1, far2;
	tree.create(&near, cube(0, 1), 0, true, 1, 1);
	AABB far_box = cube(1e20f, 1e5f);
	OctreeElementID far = tree.create(&far1, far_box, 0, true, 1, 1);
	EXPECT_EQ(capture.last(), "Condition \"base.size.x > 1e15\" is true.");
	EXPECT_GT((double)tree.root->aabb.size.x, 1e15);
	EXPECT_LT((double)tree.root->aabb.size.x, 1e16);
	// Held by the root, where every query tests it.
	EXPECT_EQ(holder_sides(tree, far), std::vector<real_t>{ tree.root->aabb.size.x });
	OctreeTestObject *found[4];
	EXPECT_EQ(tree.cull_point(far_box.position, found, 4), 1);
	EXPECT_EQ(found[0], &far1);

	// It pairs; a move further out than the root can reach is refused and
	// leaves it where it was; it moves back in.
	tree.create(&far2, far_box, 0, true, 1, 1);
	EXPECT_EQ(log.events.size(), 1u);
	tree.move(far, cube(2e20f, 1));
	EXPECT_EQ(capture.last(), "Condition \"!common_parent\" is true.");
	EXPECT_EQ(tree.element(far)->aabb, far_box);
	EXPECT_EQ(log.events.size(), 1u);
	EXPECT_EQ(tree.cull_point(Vector3(2e20f, 2e20f, 2e20f), found, 4), 0);
	EXPECT_EQ(tree.cull_point(far_box.position, found, 4), 2);
	tree.move(far, cube(0.5f, 1));
	EXPECT_EQ(tree.cull_point(Vector3(1, 1, 1), found, 4), 2);
	EXPECT_EQ(log.events.size(), 3u);
}

// The first root has no size limit: it doubles until it encloses the box,
// however far that is, up to the largest cube of float edge.
TEST(Octree, FirstRootGrowsToEncloseAnyBoxAFloatCubeCan) {
	const AABB boxes[] = {
		AABB(Vector3(-1e20f, -1e20f, -1e20f), Vector3(2e20f, 2e20f, 2e20f)),
		cube(1e20f, 1e5f),
		AABB(Vector3(-1.1e38f, -1.1e38f, -1.1e38f), Vector3(1.6e38f, 1.6e38f, 1.6e38f)), // the largest cube, edge 2^127
	};
	for (const AABB &box : boxes) {
		SCOPED_TRACE(testing::PrintToString(box.position.x));
		PairTree tree;
		ErrorCapture capture;
		OctreeTestObject o, small;
		ASSERT_NE(tree.create(&o, box, 0, true, 1, 1), 0u);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		EXPECT_TRUE(tree.root->aabb.encloses(box));
		OctreeTestObject *found[4];
		EXPECT_EQ(tree.cull_point(box.position + box.size * 0.5f, found, 4), 1);
		// Elements of ordinary size still reach their size class below it.
		const OctreeElementID s = tree.create(&small, cube(0.2f, 0.5f), 0, true, 2, 2);
		EXPECT_EQ(holder_sides(tree, s), std::vector<real_t>{ 2 });
		EXPECT_EQ(tree.cull_point(Vector3(0.4f, 0.4f, 0.4f), found, 4, nullptr, 2), 1);
	}
}

TEST(Octree, IdsAreRefusedOnceTheCounterWouldWrap) {
	PairTree tree;
	OctreeTestObject a, b;
	tree.next_element_id = 0xFFFFFFFF;
	OctreeElementID last = tree.create(&a, cube(0, 1), 0, false, 1, 0);
	EXPECT_EQ(last, 0xFFFFFFFFu);
	ErrorCapture capture;
	EXPECT_EQ(tree.create(&b, cube(0, 1), 0, false, 0, 0), 0u);
	EXPECT_EQ(capture.last(), "Condition \"next_element_id == 0\" is true. Returned: 0");
	EXPECT_EQ(tree.create(&b, cube(0, 1), 0, false, 0, 0), 0u);
	EXPECT_EQ(tree.get(last), &a);
	OctreeTestObject *found[4];
	EXPECT_EQ(tree.cull_aabb(cube(0, 1), found, 4), 1);
}

TEST(Octree, SmallBoxesFarOutDoNotMultiplyOctants) {
	// Below a float step of their position, octants cannot be halved exactly;
	// splitting on would make ever more overlapping octants.
	for (float at : { 1.0f, 1000.0f, 100000.0f }) {
		PairTree tree;
		OctreeTestObject o;
		AABB box = cube(at, 1e-6f);
		tree.create(&o, box, 0, false, 1, 0);
		EXPECT_LT(tree.get_octant_count(), 300) << at;
		OctreeTestObject *found[2];
		EXPECT_EQ(tree.cull_point(box.position, found, 2), 1) << at;
	}
}

TEST(Octree, UnitSizeMustBeAPositiveFiniteEdge) {
	for (real_t unit : { 0.0f, -1.0f, NAN, INFINITY }) {
		ErrorCapture capture;
		PairTree tree(unit);
		EXPECT_EQ(capture.count(), 1u) << unit;
		OctreeTestObject o;
		tree.create(&o, cube(0.2f, 0.5f), 0, false, 0, 0);
		EXPECT_EQ(tree.root->aabb, cube(0, 1)) << unit;
	}
	// Any finite edge above 0 is taken as it is, a huge one too.
	for (real_t unit : { 4.0f, 1e16f, 1e30f }) {
		ErrorCapture capture;
		PairTree tree(unit);
		OctreeTestObject o;
		tree.create(&o, cube(0.2f, 0.5f), 0, false, 0, 0);
		EXPECT_EQ(tree.root->aabb, cube(0, unit)) << unit;
		EXPECT_EQ(capture.count(), 0u) << unit << ": " << capture.last();
	}
}

/* Refused blocks */

// Overlapping pairable cubes made until the allocator refuses one: that
// creation gives 0 with a report and leaves nothing of itself (no pair, no
// octant), the others still cull and pair, and creation works again once
// blocks are granted. A refused move keeps the old box; a refused pairing
// change leaves the element out of the tree until a move puts it back.
TEST(Octree, WhatTheAllocatorRefusesIsNotMade) {
	typedef OctreeProbe<Octree<OctreeTestObject, true, BudgetAllocator>> BudgetTree;
	const int live = BudgetAllocator::live;
	{
		BudgetTree tree;
		CallbackLog log;
		log.attach(tree);
		OctreeTestObject objects[64];
		std::vector<OctreeElementID> made;
		BudgetAllocator::reset(60);
		ErrorCapture capture;
		for (int i = 0; i < 64; i++) {
			const OctreeElementID id = tree.create(&objects[i], cube(0.05f * i, 1), 0, true, 1, 1);
			if (!id) {
				break;
			}
			made.push_back(id);
		}
		const int n = (int)made.size();
		ASSERT_GT(n, 2);
		ASSERT_LT(n, 64);
		EXPECT_GE(capture.count(), 1u);
		EXPECT_EQ(capture.errors.back().message, "Out of memory inserting an octree element; it is not created.");
		BudgetAllocator::reset(INT_MAX);

		OctreeTestObject *found[64];
		EXPECT_EQ(tree.cull_aabb(cube(-1, 10), found, 64), n);
		EXPECT_EQ(tree.get_intersecting_pair_count(), n * (n - 1) / 2);
		EXPECT_EQ(tree.pair_table.size(), n * (n - 1) / 2);
		EXPECT_EQ((int)log.events.size(), n * (n - 1) / 2);
		EXPECT_EQ(tree.element_table.size(), n);
		EXPECT_NE(tree.create(&objects[n], cube(0.05f * n, 1), 0, true, 1, 1), 0u);
		EXPECT_EQ(tree.get_intersecting_pair_count(), (n + 1) * n / 2);

		// A move far away needs new octants and entries.
		const AABB far = cube(40, 1);
		BudgetAllocator::reset(0);
		capture.clear();
		tree.move(made[0], far);
		EXPECT_EQ(capture.errors.back().message, "Out of memory moving an octree element; it keeps its old box.");
		BudgetAllocator::reset(INT_MAX);
		EXPECT_EQ(tree.cull_aabb(far, found, 64), 0);
		EXPECT_EQ(tree.cull_point(Vector3(0.5f, 0.5f, 0.5f), found, 64), n + 1);
		EXPECT_EQ(tree.get_intersecting_pair_count(), (n + 1) * n / 2);

		BudgetAllocator::reset(0);
		capture.clear();
		tree.set_pairable(made[1], true, 1, 3);
		EXPECT_EQ(capture.errors.back().message, "Out of memory reinserting an octree element; it is out of the tree until it is moved.");
		BudgetAllocator::reset(INT_MAX);
		EXPECT_EQ(tree.cull_point(Vector3(0.5f, 0.5f, 0.5f), found, 64), n);
		EXPECT_EQ(tree.get_intersecting_pair_count(), n * (n - 1) / 2);
		tree.move(made[1], cube(0.05f, 1));
		EXPECT_EQ(tree.cull_point(Vector3(0.5f, 0.5f, 0.5f), found, 64), n + 1);
		EXPECT_EQ(tree.get_intersecting_pair_count(), (n + 1) * n / 2);
		for (OctreeElementID id : made) {
			tree.erase(id);
		}
	}
	EXPECT_EQ(BudgetAllocator::live, live);
}

/* No allocation in queries */

struct CountingAllocator {
	static int allocations;
	static void *alloc(size_t p_bytes) {
		allocations++;
		return Memory::alloc_static(p_bytes, false);
	}
	static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};
int CountingAllocator::allocations = 0;

template <class Tree>
void expect_queries_allocate_nothing() {
	Tree tree;
	OctreeTestObject objects[64];
	OctreeTestRandom rng(5);
	for (OctreeTestObject &o : objects) {
		AABB box(Vector3(rng.grid(-40, 40, 0.25f), rng.grid(-40, 40, 0.25f), rng.grid(-40, 40, 0.25f)), Vector3(1, 2, 1.5f));
		tree.create(&o, box, 0, rng.range(0, 1), 1, 1);
	}
	Vector<Plane> planes = camera_planes();
	OctreeTestObject *found[64];
	int subindices[64];
	const int allocations = CountingAllocator::allocations;
	const uint64_t blocks = Memory::get_alloc_count();
	// The first queries meet freshly dirtied caches in the cached form.
	int seen = tree.cull_aabb(cube(-20, 40), found, 64, subindices);
	seen += tree.cull_point(Vector3(1, 1, 1), found, 64);
	seen += tree.cull_segment(Vector3(-10, -10, -10), Vector3(10, 10, 10), found, 64);
	// Enough convex culls of the unchanged tree for it to lay itself out flat.
	for (int i = 0; i < 6; i++) {
		seen += tree.cull_convex(planes, found, 64);
	}
	EXPECT_GT(seen, 0);
	EXPECT_EQ(CountingAllocator::allocations, allocations);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

// An unchanged tree answers convex culls from a flat copy after a few
// culls: the answers (and their order, which decides what a full query
// keeps) must be those of the walk over the octants, also for an element
// moved within its octants (held by one it no longer touches), one the root
// holds because it cannot enclose it, limits, masks, and after changes.
template <class Tree>
void expect_flat_culls_match_the_walk() {
	Tree tree;
	OctreeTestObject objects[300];
	std::vector<OctreeElementID> ids;
	OctreeTestRandom rng(11);
	for (int i = 0; i < 300; i++) {
		const Vector3 size(rng.grid(1, 12, 0.25f), rng.grid(1, 12, 0.25f), rng.grid(1, 12, 0.25f));
		AABB box(Vector3(rng.grid(-120, 120, 0.25f), rng.grid(-120, 120, 0.25f), rng.grid(-120, 120, 0.25f)), size);
		ids.push_back(tree.create(&objects[i], box, 0, i % 3 == 0, 1u << (i % 2), 3));
	}
	CameraMatrix camera;
	camera.set_perspective(70, 1.5f, 0.1f, 50);
	std::vector<Vector<Plane>> views;
	for (int v = 0; v < 4; v++) {
		views.push_back(camera.get_projection_planes(Transform(Basis(Vector3(0, 1, 0), v * 1.3f), Vector3(v * 3.0f, 1, 20 - v * 9.0f))));
	}
	auto culls = [&](int p_limit, uint32_t p_mask) {
		std::vector<std::vector<OctreeTestObject *>> all;
		for (const Vector<Plane> &planes : views) {
			std::vector<OctreeTestObject *> found(300);
			found.resize(tree.cull_convex(planes, found.data(), p_limit, p_mask));
			all.push_back(found);
		}
		return all;
	};
	auto check = [&](const char *p_when) {
		for (int limit : { 300, 7 }) {
			for (uint32_t mask : { 0xFFFFFFFFu, 2u }) {
				// The first rounds walk the octants; later ones the flat copy.
				const auto walked = culls(limit, mask);
				for (int round = 0; round < 3; round++) {
					EXPECT_EQ(culls(limit, mask), walked) << p_when << ", limit " << limit << ", mask " << mask;
				}
			}
		}
	};
	check("as built");
	for (int i = 0; i < 300; i += 7) {
		const AABB owners = tree.element(ids[i])->owners_box;
		if (i % 2) {
			// Within its octants: they all stay its holders, some no longer touched.
			tree.move(ids[i], AABB(owners.position, owners.size * 0.05f));
		} else {
			tree.move(ids[i], AABB(Vector3(rng.grid(-120, 120, 0.25f), rng.grid(-120, 120, 0.25f), rng.grid(-120, 120, 0.25f)), Vector3(1, 1, 1)));
		}
	}
	check("after moves");
	OctreeTestObject wide;
	tree.create(&wide, AABB(Vector3(-100, -2, -100), Vector3(200, 4, 200)), 0, false, 3, 3);
	tree.erase(ids[5]);
	check("after a create and an erase");
}

// A holder the element no longer touches, inside the volume: the element,
// outside it, must not be reported through that holder.
TEST(Octree, FlatCullsTestElementsHeldWhereTheyNoLongerReach) {
	PairTree tree;
	OctreeTestObject anchor, o;
	tree.create(&anchor, cube(-8, 16), 0, false, 1, 1); // the root is [-21, 11]
	// Held by the octants [-1, 1] and [1, 3] (on x; [-1, 1] on y and z).
	OctreeElementID id = tree.create(&o, AABB(Vector3(0.75f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)), 0, false, 1, 1);
	ASSERT_EQ(tree.root->aabb, cube(-21, 32));
	ASSERT_EQ(holder_sides(tree, id), (std::vector<real_t>{ 2, 2 }));
	tree.move(id, AABB(Vector3(-0.9f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)));
	ASSERT_EQ(holder_sides(tree, id), (std::vector<real_t>{ 2, 2 })) << "moved within its octants";
	// The box [0.9, 3.1] x [-1.1, 1.1] x [-1.1, 1.1]: the octant [1, 3] lies well inside.
	Vector<Plane> box;
	box.push_back(Plane(Vector3(1, 0, 0), 3.1f));
	box.push_back(Plane(Vector3(-1, 0, 0), -0.9f));
	for (int a = 1; a < 3; a++) {
		Vector3 n;
		n[a] = 1;
		box.push_back(Plane(n, 1.1f));
		box.push_back(Plane(-n, 1.1f));
	}
	for (int i = 0; i < 6; i++) {
		OctreeTestObject *found[4];
		ASSERT_EQ(tree.cull_convex(box, found, 4), 1) << "cull " << i;
		EXPECT_EQ(found[0], &anchor);
	}
}

TEST(Octree, FlatCullsMatchTheWalk) {
	expect_flat_culls_match_the_walk<PairTree>();
	expect_flat_culls_match_the_walk<OctreeProbe<Octree_CL<OctreeTestObject, true>>>();
}

TEST(Octree, QueriesAllocateNothing) {
	expect_queries_allocate_nothing<Octree<OctreeTestObject, true, CountingAllocator>>();
	expect_queries_allocate_nothing<Octree_CL<OctreeTestObject, true, CountingAllocator>>();
	expect_queries_allocate_nothing<Octree<OctreeTestObject, false, CountingAllocator>>();
}

} // namespace

} // namespace QV_TEST_UNIT
