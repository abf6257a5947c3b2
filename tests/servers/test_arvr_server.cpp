// The XR server: interface registration and the primary interface rules,
// tracker ids and their signals, recentering, and the frame hooks on the
// fake clock. Devices are FakeXR interfaces and hand-made trackers.

#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "tests/servers/arvr/xr_fakes.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Gives each test a new server, a signal log and an error capture that runs for the whole test, so
// error counts add up until clear() is called. The helpers make interfaces held by reference and
// trackers owned by the fixture. TearDown deletes whatever server points to, so a test that
// destroys the server must put a new one in its place.
class ARVRServerTest : public testing::Test {
protected:
	ErrorCapture errors{ true };
	ARVRServer *server = nullptr;
	XRSignalLog *log = nullptr;
	// Owns the trackers from tracker(), listed on the server or not. A test that deletes one
	// itself must erase it here first.
	std::vector<ARVRPositionalTracker *> made;

	void SetUp() override {
		XRSignalLog::register_fakes();
		server = memnew(ARVRServer);
		log = memnew(XRSignalLog);
	}
	void TearDown() override {
		// Trackers go first, while the server is alive: deleting a listed one takes it off the
		// list and announces it, so the log has to outlive them too.
		for (ARVRPositionalTracker *t : made) {
			memdelete(t);
		}
		memdelete(server);
		memdelete(log);
	}
	Ref<FakeXR> fake(const char *p_name, bool p_initialized = false) {
		Ref<FakeXR> xr;
		xr.instance();
		xr->name = p_name;
		xr->initialized = p_initialized;
		return xr;
	}
	ARVRPositionalTracker *tracker(ARVRServer::TrackerType p_type, const char *p_name, bool p_register = true) {
		ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
		// Name and type are set before registration because the announcement carries the name and
		// the id is counted by type.
		t->set_name(p_name);
		t->set_type(p_type);
		if (p_register) {
			server->add_tracker(t);
		}
		made.push_back(t);
		return t;
	}
};

} // namespace

TEST_F(ARVRServerTest, StartsEmptyAndKeepsTheWorldScaleInRange) {
	EXPECT_EQ(ARVRServer::get_singleton(), server);
	EXPECT_EQ(server->get_interface_count(), 0);
	EXPECT_EQ(server->get_tracker_count(), 0);
	EXPECT_EQ(server->get_interfaces().size(), 0);
	EXPECT_EQ(server->get_world_origin(), Transform());
	EXPECT_EQ(server->get_reference_frame(), Transform());
	EXPECT_EQ(server->get_hmd_transform(), Transform());
	EXPECT_TRUE(server->get_primary_interface().is_null());

	// The scale is clamped to 0.01 through 1000 without an error: 5000 becomes 1000, and both
	// 0.001 and -3 become 0.01.
	const struct {
		real_t set, got;
	} scales[] = { { 1, 1 }, { 0.001f, 0.01f }, { 5000, 1000 }, { 0.5f, 0.5f }, { -3, 0.01f } };
	for (const auto &c : scales) {
		server->set("world_scale", c.set);
		EXPECT_EQ(server->get_world_scale(), c.got) << c.set;
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(server);
	EXPECT_EQ(ARVRServer::get_singleton(), nullptr);
	server = memnew(ARVRServer);
}

TEST_F(ARVRServerTest, InterfacesAreListedOnceInOrderAndFoundByExactName) {
	log->watch(server, "interface_added", 1);
	Ref<FakeXR> a = fake("A"), b = fake("B");
	server->add_interface(a);
	server->add_interface(b);
	server->add_interface(a);
	EXPECT_EQ(errors.last(), "Interface was already added");
	server->add_interface(Ref<ARVRInterface>());
	EXPECT_EQ(errors.last(), "Condition \"p_interface.is_null()\" is true.");
	// Four add calls leave two entries in the log: the repeated and the null interface are refused
	// before anything is announced.
	EXPECT_EQ(log->seen, (std::vector<std::string>{ "interface_added A", "interface_added B" }));

	const Array listed = server->get_interfaces();
	ASSERT_EQ(listed.size(), 2);
	for (int i = 0; i < 2; i++) {
		const Dictionary d = listed[i];
		// The id is the list index and must be the first key, since a Dictionary keeps insertion
		// order.
		EXPECT_EQ(d.keys()[0], Variant("id"));
		EXPECT_EQ(int(d["id"]), i);
		EXPECT_EQ(String(d["name"]), String(i == 0 ? "A" : "B"));
	}
	EXPECT_EQ(server->find_interface("B"), Ref<ARVRInterface>(b));
	errors.clear();
	// Case matters, so "a" does not match "A". A miss reports an error besides returning null.
	EXPECT_TRUE(server->find_interface("a").is_null());
	EXPECT_EQ(errors.last(), "Condition \"idx == -1\" is true. Returned: __null");
	// With two interfaces listed, index 2 is the first one out of range.
	EXPECT_TRUE(server->get_interface(2).is_null());
	EXPECT_NE(errors.last().find("p_index"), std::string::npos);
	EXPECT_NE(errors.last().find("interfaces.size()"), std::string::npos);
}

TEST_F(ARVRServerTest, OnlyAnInitialisedInterfaceBecomesPrimaryAndOnlyThePrimaryGivesItUp) {
	Ref<FakeXR> a = fake("A", true), b = fake("B");
	server->add_interface(a);
	server->add_interface(b);
	a->set("interface_is_primary", true);
	EXPECT_TRUE(a->is_primary());
	EXPECT_EQ(server->get("primary_interface"), Variant(a));

	b->set("interface_is_primary", true);
	EXPECT_EQ(errors.last(), "Condition \"!is_initialized()\" is true.");
	EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(a));
	// Neither call may unseat a: b is not the primary, so its giving up the role changes nothing.
	b->set_is_primary(false);
	server->clear_primary_interface_if(b.ptr());
	EXPECT_TRUE(a->is_primary());

	// Initialising goes through initialize only when the state differs.
	b->set("interface_is_initialized", true);
	// The state is already true, so initialize_calls stays at 1.
	b->set_is_initialized(true);
	EXPECT_EQ(b->initialize_calls, 1);
	b->set_is_primary(true);
	EXPECT_TRUE(b->is_primary());
	EXPECT_FALSE(a->is_primary());
	// Uninitialising the primary leaves no primary at all; a, which held the role before, does not
	// get it back. The repeated call finds the state unchanged and is not counted.
	b->set_is_initialized(false);
	b->set_is_initialized(false);
	EXPECT_EQ(b->uninitialize_calls, 1);
	EXPECT_TRUE(server->get_primary_interface().is_null());

	a->set_is_primary(true);
	a->set_is_primary(false);
	EXPECT_TRUE(server->get_primary_interface().is_null());
	server->set_primary_interface(a);
	// A null interface is accepted here and clears the primary.
	server->set_primary_interface(Ref<ARVRInterface>());
	EXPECT_TRUE(server->get_primary_interface().is_null());

	// The base's own answers.
	Ref<PlainXR> plain;
	plain.instance();
	EXPECT_EQ(plain->call("get_name"), Variant("Unknown"));
	EXPECT_EQ(int(plain->call("get_tracking_status")), ARVRInterface::ARVR_UNKNOWN_TRACKING);
	EXPECT_EQ(int(plain->call("get_capabilities")), 6);
	EXPECT_EQ(int(plain->call("get_camera_feed_id")), 0);
	// The base class ignores the setting, so it still reads false.
	plain->set("ar_is_anchor_detection_enabled", true);
	EXPECT_FALSE(bool(plain->get("ar_is_anchor_detection_enabled")));

	memdelete(server);
	server = nullptr;
	errors.clear();
	// An interface may outlive the server. Asking for the role and claiming it then fail with an
	// error instead of using the freed server, two errors for the two calls.
	EXPECT_FALSE(a->is_primary());
	a->set_is_primary(true);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Parameter \"arvr_server\" is null.");
	server = memnew(ARVRServer);
}

TEST_F(ARVRServerTest, TrackerIdsAreCountedPerTypeAndAnnounced) {
	log->watch(server, "tracker_added", 3);
	log->watch(server, "tracker_removed", 3);
	// Controller ids start at 3 while the other types checked below start at 1, so the same id can
	// occur under different types.
	ARVRPositionalTracker *c3 = tracker(ARVRServer::TRACKER_CONTROLLER, "c3");
	ARVRPositionalTracker *c4 = tracker(ARVRServer::TRACKER_CONTROLLER, "c4");
	ARVRPositionalTracker *c5 = tracker(ARVRServer::TRACKER_CONTROLLER, "c5");
	EXPECT_EQ(c3->get_tracker_id(), 3);
	EXPECT_EQ(c5->get_tracker_id(), 5);
	ARVRPositionalTracker *station = tracker(ARVRServer::TRACKER_BASESTATION, "station");
	ARVRPositionalTracker *anchor = tracker(ARVRServer::TRACKER_ANCHOR, "anchor");
	EXPECT_EQ(station->get_tracker_id(), 1);
	EXPECT_EQ(anchor->get_tracker_id(), 1);
	EXPECT_EQ(log->seen.front(), "tracker_added c3 1 3");

	// A handler of the removal still finds the tracker listed.
	int listed_during = -1;
	log->on_signal = [&] { listed_during = server->get_tracker_count(); };
	server->remove_tracker(c4);
	// The handler holds a reference to a local variable, and TearDown still causes removal signals
	// after that variable is gone, so it must be unset.
	log->on_signal = nullptr;
	EXPECT_EQ(log->seen.back(), "tracker_removed c4 1 4");
	EXPECT_EQ(listed_during, 5);
	EXPECT_EQ(server->get_tracker_count(), 4);
	// Ids 3 and 5 are taken, so the id freed by c4 is the smallest one available.
	EXPECT_EQ(server->get_free_tracker_id_for_type(ARVRServer::TRACKER_CONTROLLER), 4);
	// Removal closes the gap: the list is now c3, c5, station, anchor.
	EXPECT_EQ(server->get_tracker(3), anchor);

	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 5), c5);
	// TRACKER_ANY does not act as a wildcard here: a controller with id 3 is listed, yet nothing
	// is found. Such a miss is silent, whereas id 0 below is an error.
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_ANY, 3), nullptr);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 0), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"p_tracker_id == 0\" is true. Returned: __null");
	const size_t seen = log->seen.size();
	server->remove_tracker(c4);
	EXPECT_EQ(errors.last(), "Condition \"idx == -1\" is true.");
	EXPECT_EQ(log->seen.size(), seen);
	// A null tracker is one that is not listed.
	server->remove_tracker(nullptr);
	EXPECT_EQ(errors.last(), "Condition \"idx == -1\" is true.");
	EXPECT_EQ(log->seen.size(), seen);
	EXPECT_EQ(server->get_tracker(9), nullptr);
	EXPECT_NE(errors.last().find("trackers.size()"), std::string::npos);

	// No duplicate check: listed twice, removed one entry at a time.
	server->add_tracker(c3);
	EXPECT_EQ(server->get_tracker_count(), 5);
	// The list is c3, c5, station, anchor, c3. The first match goes, which brings c5 to index 0
	// and leaves the later c3 entry.
	server->remove_tracker(c3);
	EXPECT_EQ(server->get_tracker(0), c5);

	// A tracker deleted while listed leaves no entry behind.
	made.erase(std::find(made.begin(), made.end(), c5));
	// It was erased from made first, or TearDown would delete it a second time.
	memdelete(c5);
	EXPECT_EQ(log->seen.back(), "tracker_removed c5 1 5");
	for (int i = 0; i < server->get_tracker_count(); i++) {
		EXPECT_NE(server->get_tracker(i), c5);
	}
}

TEST_F(ARVRServerTest, CenteringOnTheHeadInvertsItsPoseByMode) {
	Ref<FakeXR> xr = fake("X", true);
	server->add_interface(xr);
	xr->head = Transform(Basis(Vector3(0, 1, 0), 0.7f), Vector3(1, 1.7f, 2));
	server->center_on_hmd(ARVRServer::RESET_FULL_ROTATION, false);
	EXPECT_EQ(server->get_reference_frame(), Transform()); // no primary interface yet

	xr->set_is_primary(true);
	EXPECT_EQ(server->get_hmd_transform(), xr->head);
	// Only the position is undone, and the true argument keeps the height: a head at (1, 1.7, 2)
	// gives the origin (-1, 0, -2).
	server->center_on_hmd(ARVRServer::DONT_RESET_ROTATION, true);
	EXPECT_EQ(server->get_reference_frame().basis, Basis());
	EXPECT_TRUE(server->get_reference_frame().origin.is_equal_approx(Vector3(-1, 0, -2)));

	// With full rotation and the height included, the frame is the exact inverse of the head pose,
	// so their product is the identity.
	server->center_on_hmd(ARVRServer::RESET_FULL_ROTATION, false);
	EXPECT_TRUE((server->get_reference_frame() * xr->head).is_equal_approx(Transform()));

	// A mode without a name, as a script passes it, resets as the full one.
	for (int mode : { -1, 3, 1 << 20 }) {
		// Moves the frame away from the expected result first, so that a call that did nothing
		// could not pass on the previous round's frame.
		server->center_on_hmd(ARVRServer::DONT_RESET_ROTATION, true);
		ErrorCapture capture;
		Variant::CallError ce;
		const Variant args[2] = { mode, false };
		const Variant *argp[2] = { &args[0], &args[1] };
		server->call("center_on_hmd", argp, 2, ce);
		EXPECT_EQ(capture.count(), 0u) << mode;
		EXPECT_TRUE((server->get_reference_frame() * xr->head).is_equal_approx(Transform())) << mode;
	}

	// Keeping the tilt turns about the vertical only.
	xr->head = Transform(Basis(Vector3(1, 0, 0), 0.3f) * Basis(Vector3(0, 1, 0), 0.9f), Vector3());
	server->center_on_hmd(ARVRServer::RESET_BUT_KEEP_TILT, false);
	const Basis turn = server->get_reference_frame().basis;
	// The frame's up axis stays vertical although the head is also tilted by 0.3 about X, and a
	// determinant of 1 shows it is a pure rotation.
	EXPECT_TRUE(turn.get_axis(1).is_equal_approx(Vector3(0, 1, 0)));
	EXPECT_NEAR(turn.determinant(), 1, 1e-5);

	// Looking straight up there is no heading left: only the Y axis remains.
	xr->head = Transform(Basis(1, 0, 0, 0, 0, -1, 0, 1, 0), Vector3());
	// The head's Z axis is (0, -1, 0), with no horizontal part to take a heading from, so the X
	// and Z axes of the frame come out as zero.
	server->center_on_hmd(ARVRServer::RESET_BUT_KEEP_TILT, false);
	const Basis frame = server->get_reference_frame().basis;
	EXPECT_EQ(frame, Basis(0, 0, 0, 0, 1, 0, 0, 0, 0));
}

TEST_F(ARVRServerTest, FrameHooksProcessInitialisedInterfacesAndTimeTheCommit) {
	// The cast relies on the test program having installed TestOS as the OS singleton.
	TestOS *os = (TestOS *)OS::get_singleton();
	os->fake_time = true;
	os->fake_ticks = 1000;
	Ref<FakeXR> on = fake("on", true), off = fake("off");
	server->add_interface(on);
	server->add_interface(off);
	server->_process();
	EXPECT_EQ(on->process_calls, 1);
	EXPECT_EQ(off->process_calls, 0);
	EXPECT_EQ(server->get_last_process_usec(), 1000u);
	// The frame time runs from the last _process to the commit: 1250 - 1000 = 250.
	os->fake_ticks = 1250;
	server->_mark_commit();
	EXPECT_EQ(int(server->call("get_last_commit_usec")), 1250);
	EXPECT_EQ(int(server->call("get_last_frame_usec")), 250);
	// The OS object outlives this test, so the real clock is restored for the tests that follow.
	os->fake_time = false;
}

} // namespace QV_TEST_UNIT
