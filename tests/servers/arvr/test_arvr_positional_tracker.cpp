// The positional tracker: its start state, the ids its type and hand give
// it, positions scaled by the world scale, the recentred transform, the
// rumble floor, and its reports without an XR server.

#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "tests/servers/arvr/xr_fakes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

Array args(const Variant &p_value) {
	Array a;
	a.push_back(p_value);
	return a;
}

class TrackerTest : public testing::Test {
protected:
	ErrorCapture errors{ true };
	ARVRServer *server = nullptr;
	ARVRPositionalTracker *t = nullptr;

	void SetUp() override {
		server = memnew(ARVRServer);
		t = memnew(ARVRPositionalTracker);
	}
	void TearDown() override {
		memdelete(t);
		if (server) {
			memdelete(server);
		}
	}
};

} // namespace

TEST_F(TrackerTest, StartsUnknownAndTakesIdsFromItsTypeAndHand) {
	EXPECT_EQ(t->get_type(), ARVRServer::TRACKER_UNKNOWN);
	EXPECT_EQ(t->get_tracker_id(), 0);
	EXPECT_EQ(t->get("name"), Variant()); // not a property
	EXPECT_EQ(String(t->call("get_name")), String("Unknown"));
	EXPECT_EQ(t->get_joy_id(), -1);
	EXPECT_EQ(t->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	EXPECT_EQ(t->get_rumble(), 0);
	EXPECT_EQ(t->get_orientation(), Basis());
	EXPECT_EQ(t->get_position(), Vector3());
	EXPECT_FALSE(t->get_tracks_orientation());
	EXPECT_FALSE(t->get_tracks_position());
	EXPECT_TRUE(t->get_mesh().is_null());

	t->callv("_set_type", args(ARVRServer::TRACKER_CONTROLLER));
	EXPECT_EQ(t->get_tracker_id(), 3);
	t->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	EXPECT_EQ(t->get_tracker_id(), 1);
	t->set_hand(ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	EXPECT_EQ(t->get_tracker_id(), 2);
	t->set_type(ARVRServer::TRACKER_CONTROLLER); // the same type: nothing changes
	EXPECT_EQ(t->get_tracker_id(), 2);
	EXPECT_EQ(t->get_hand(), ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	server->add_tracker(t);

	// Id 2 is taken, so the other right hand keeps its own id.
	ARVRPositionalTracker *other = memnew(ARVRPositionalTracker);
	other->set_type(ARVRServer::TRACKER_CONTROLLER);
	other->set_hand(ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	EXPECT_EQ(other->get_hand(), ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	EXPECT_EQ(other->get_tracker_id(), 3);
	memdelete(other);

	// A listed anchor that turns base station counts itself with its old id.
	server->remove_tracker(t);
	t->set_type(ARVRServer::TRACKER_ANCHOR);
	EXPECT_EQ(t->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	server->add_tracker(t);
	EXPECT_EQ(t->get_tracker_id(), 1);
	t->set_type(ARVRServer::TRACKER_BASESTATION);
	EXPECT_EQ(t->get_tracker_id(), 2);
	errors.clear();
	t->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	EXPECT_EQ(errors.last(), "Condition \"(type != ARVRServer::TRACKER_CONTROLLER) && (p_hand != ARVRPositionalTracker::TRACKER_HAND_UNKNOWN)\" is true.");
	EXPECT_EQ(t->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	t->set_hand(ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	EXPECT_EQ(errors.count(), 1u);

	// A type without a name is kept and counts its own ids, as any type.
	t->callv("_set_type", args(0x100));
	EXPECT_EQ(t->get_type(), 0x100);
	EXPECT_EQ(t->get_tracker_id(), 1);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TrackerType(0x100), 1), t);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(TrackerTest, PositionsScaleWithTheWorldAndTransformsTakeTheReferenceFrame) {
	server->set_world_scale(2);
	t->callv("_set_rw_position", args(Vector3(1, 2, 3)));
	EXPECT_TRUE(t->get_tracks_position());
	EXPECT_EQ(t->get_position(), Vector3(2, 4, 6));
	t->set_position(Vector3(4, 8, 12));
	EXPECT_EQ(t->get_position(), Vector3(4, 8, 12));
	server->set_world_scale(1);
	EXPECT_EQ(t->get_position(), Vector3(2, 4, 6));

	// Recentering on a head 1.7 up moves the tracked pose down by as much.
	Ref<FakeXR> xr;
	xr.instance();
	xr->initialized = true;
	xr->head = Transform(Basis(), Vector3(0, 1.7f, 0));
	server->set_primary_interface(xr);
	server->center_on_hmd(ARVRServer::DONT_RESET_ROTATION, false);
	t->set_rw_position(Vector3(0, 1.7f, 0));
	t->set_orientation(Basis(Vector3(0, 1, 0), 0.5f));
	EXPECT_TRUE(t->get_tracks_orientation());
	EXPECT_TRUE(t->get_transform(true).origin.is_equal_approx(Vector3()));
	EXPECT_EQ(t->get_transform(false), Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(0, 1.7f, 0)));

	const struct {
		float set, got;
	} rumbles[] = { { -0.5f, 0 }, { 0.7f, 0.7f }, { 2, 2 }, { NAN, 0 } };
	for (const auto &c : rumbles) {
		t->set("rumble", c.set);
		EXPECT_EQ(float(t->get("rumble")), c.got) << c.set;
	}

	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TrackerTest, WithoutAnXRServerReportsAndKeepsWhatItCan) {
	t->set_rw_position(Vector3(1, 2, 3));
	memdelete(server);
	server = nullptr;
	const std::string missing = "Parameter \"arvr_server\" is null.";

	t->set_type(ARVRServer::TRACKER_CONTROLLER);
	EXPECT_EQ(errors.last(), missing);
	EXPECT_EQ(t->get_type(), ARVRServer::TRACKER_CONTROLLER);
	EXPECT_EQ(t->get_tracker_id(), 0);
	errors.clear();
	t->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	t->set_position(Vector3(9, 9, 9));
	EXPECT_EQ(t->get_position(), Vector3(1, 2, 3));
	EXPECT_EQ(t->get_transform(true).origin, Vector3(1, 2, 3));
	EXPECT_EQ(errors.count(), 5u);
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.error, missing);
	}
	EXPECT_EQ(t->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
}

} // namespace QV_TEST_UNIT
