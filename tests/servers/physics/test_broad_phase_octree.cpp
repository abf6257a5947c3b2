// The octree broadphase of 3D spaces: which elements pair, how pair events
// reach the space, and its lookups and culls.

#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Runs the octree broadphase against real bodies and areas and logs what it reports back. The
// fixture connects the log's two static functions as callbacks with the log itself as user data,
// so pair events arrive during move, set_static and remove calls. Each pair is answered with a
// number disguised as a pointer, counted up from 1, and the broadphase must hand that number back
// when the pair ends. Starting at 1 keeps a logged pair's data distinct from the null seen when no
// pair callback is set.
struct PairLog3D {
	std::vector<std::pair<int, int>> paired; // subindices, in callback order
	std::vector<void *> unpaired_data;
	int next_data = 1;

	static void *pair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self) {
		PairLog3D *log = static_cast<PairLog3D *>(p_self);
		log->paired.push_back({ p_sub_a, p_sub_b });
		return reinterpret_cast<void *>(uintptr_t(log->next_data++));
	}
	static void unpair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_self) {
		static_cast<PairLog3D *>(p_self)->unpaired_data.push_back(p_data);
	}
};

class BroadPhase3D : public testing::Test {
protected:
	SelfList<CollisionObjectSW>::List pending;
	BroadPhaseSW *bp = nullptr;
	PairLog3D log;

	void SetUp() override {
		bp = BroadPhaseOctree::_create();
		bp->set_pair_callback(PairLog3D::pair, &log);
		bp->set_unpair_callback(PairLog3D::unpair, &log);
	}
	void TearDown() override { memdelete(bp); }

	// Sets the static flag before the box, so that the first overlap is already judged by the
	// final flag. Moved first, a static element could be paired as a moving one and leave extra
	// entries in the log.
	BroadPhaseSW::ID element(CollisionObjectSW *p_object, int p_subindex, bool p_static, const AABB &p_box) {
		const BroadPhaseSW::ID id = bp->create(p_object, p_subindex);
		bp->set_static(id, p_static);
		bp->move(id, p_box);
		return id;
	}
};

TEST_F(BroadPhase3D, AFreshBroadphaseFindsNothingAndNumbersElementsFromOne) {
	CollisionObjectSW *hits[4];
	EXPECT_EQ(bp->cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), hits, 4), 0);
	EXPECT_EQ(bp->cull_point(Vector3(), hits, 4), 0);
	EXPECT_EQ(bp->cull_segment(Vector3(-5, 0, 0), Vector3(5, 0, 0), hits, 4), 0);
	BodySW body(&pending);
	EXPECT_EQ(bp->create(&body, 0), 1u);
	EXPECT_EQ(bp->create(&body, 1), 2u);
	EXPECT_TRUE(log.paired.empty());
}

TEST_F(BroadPhase3D, OnlyElementsOfDifferentObjectsThatAreNotBothStaticPair) {
	const AABB box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	struct Case {
		bool a_area, a_static, b_area, b_static, same_object;
		bool pairs;
	};
	const Case cases[] = {
		{ false, true, false, true, false, false }, // two static bodies
		{ false, true, false, false, false, true }, // static and rigid body
		{ false, false, false, false, false, true }, // two moving bodies
		{ true, true, false, true, false, false }, // quiet area, static body
		{ true, true, false, false, false, true }, // quiet area, moving body
		{ true, false, true, false, false, true }, // two monitorable areas
		{ false, false, false, false, true, false }, // two shapes of one body
	};
	// Every case gets its own broadphase and log, so elements of an earlier case cannot pair with
	// the later ones.
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a_area << c.a_static << c.b_area << c.b_static << c.same_object);
		BroadPhaseSW *fresh = BroadPhaseOctree::_create();
		PairLog3D pairs;
		fresh->set_pair_callback(PairLog3D::pair, &pairs);
		BodySW body_a(&pending), body_b(&pending);
		AreaSW area_a(&pending), area_b(&pending);
		// The cast gives both branches a common type, since pointers to an area and to a body do
		// not convert to each other.
		CollisionObjectSW *a = c.a_area ? static_cast<CollisionObjectSW *>(&area_a) : &body_a;
		// With same_object both elements belong to a, and b_area is ignored. That row has the
		// flags of the two moving bodies that do pair, so only the shared owner can prevent it.
		CollisionObjectSW *b = c.same_object ? a : (c.b_area ? static_cast<CollisionObjectSW *>(&area_b) : &body_b);
		for (int i = 0; i < 2; i++) {
			const BroadPhaseSW::ID id = fresh->create(i == 0 ? a : b, i);
			fresh->set_static(id, i == 0 ? c.a_static : c.b_static);
			// Both elements get the same box, so the overlap is certain and begins with the second
			// move.
			fresh->move(id, box);
		}
		EXPECT_EQ(pairs.paired.size(), c.pairs ? 1u : 0u);
		memdelete(fresh);
	}
}

TEST_F(BroadPhase3D, PairsEndWhenBoxesPartOrElementsGoAndPassTheirData) {
	BodySW a(&pending), b(&pending);
	const BroadPhaseSW::ID ia = element(&a, 3, false, AABB(Vector3(), Vector3(1, 1, 1)));
	const BroadPhaseSW::ID ib = element(&b, 5, false, AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
	ASSERT_EQ(log.paired.size(), 1u);
	const std::pair<int, int> subs = log.paired[0];
	// Which element comes first in the callback is left open, so either order passes.
	EXPECT_TRUE((subs == std::pair<int, int>(3, 5)) || (subs == std::pair<int, int>(5, 3)));
	bp->move(ib, AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	ASSERT_EQ(log.unpaired_data.size(), 1u);
	EXPECT_EQ(log.unpaired_data[0], reinterpret_cast<void *>(uintptr_t(1)));
	// Overlapping again is a new pair with new data, 2, which removing ia must then return.
	bp->move(ib, AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
	bp->remove(ia);
	ASSERT_EQ(log.unpaired_data.size(), 2u);
	EXPECT_EQ(log.unpaired_data[1], reinterpret_cast<void *>(uintptr_t(2)));
	// Making an element static ends its pairs with static ones and keeps the rest.
	const BroadPhaseSW::ID ic = element(&a, 0, true, AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
	EXPECT_EQ(log.paired.size(), 3u);
	// ib and ic overlap and were paired while ib was moving; now both are static, so the third
	// pair ends.
	bp->set_static(ib, true);
	EXPECT_EQ(log.unpaired_data.size(), 3u);
	EXPECT_TRUE(bp->is_static(ic));
	EXPECT_EQ(bp->get_subindex(ib), 5);
	EXPECT_EQ(bp->get_object(ib), &b);

	CollisionObjectSW *hits[4];
	int subindices[4];
	// ib and ic both span 0.5 to 1.5 and are found although static. The removed ia also reached
	// (1, 1, 1) and would make it three.
	EXPECT_EQ(bp->cull_point(Vector3(1, 1, 1), hits, 4, subindices), 2);
}

TEST_F(BroadPhase3D, LookupsOfUnknownElementsAreReported) {
	ErrorCapture errors(true);
	// The reported false is not the answer of is_static, which is true for an unknown element.
	EXPECT_TRUE(bp->is_static(99));
	EXPECT_EQ(errors.last(), "Condition \"!E\" is true. Returned: false");
	EXPECT_EQ(bp->get_subindex(99), -1);
	EXPECT_EQ(errors.last(), "Condition \"!E\" is true. Returned: -1");
	errors.clear();
	EXPECT_EQ(bp->get_object(99), nullptr);
	ASSERT_EQ(errors.count(), 2u);
	// __null is how GCC and Clang spell NULL, so this text depends on the compiler.
	EXPECT_EQ(errors.errors[1].error, "Condition \"!it\" is true. Returned: __null");
	bp->set_static(99, true);
	EXPECT_EQ(errors.count(), 3u); // the octree's report only
}

TEST_F(BroadPhase3D, WithoutAPairCallbackPairsCarryNoData) {
	// Only the pair callback is cleared; the unpair callback from SetUp stays and still has to be
	// called, with null data.
	bp->set_pair_callback(nullptr, nullptr);
	BodySW a(&pending), b(&pending);
	element(&a, 0, false, AABB(Vector3(), Vector3(1, 1, 1)));
	const BroadPhaseSW::ID ib = element(&b, 0, false, AABB(Vector3(), Vector3(1, 1, 1)));
	bp->remove(ib);
	ASSERT_EQ(log.unpaired_data.size(), 1u);
	EXPECT_EQ(log.unpaired_data[0], nullptr);
}

} // namespace

} // namespace QV_TEST_UNIT
