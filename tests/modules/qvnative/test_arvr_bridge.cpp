// The XR bridge: a library's interface record behind an XR server
// interface (forwarding, the record versions, primary interface and
// lifetime), and the C entries for the XR server, blits and controllers
// that reach the game as joypads.

#include "core/object/class_db.h"
#include "core/os/input_default.h"
#include "modules/qvnative/arvr/arvr_interface_qvnative.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "tests/modules/qvnative/native_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

// What the test library saw, in call order.
struct XRLibraryLog {
	// Holds only calls that do something; plain queries such as the name or the capabilities leave
	// no entry.
	std::vector<std::string> calls;
	bool initialized = false;
	// Taken inside the library's uninitialize, so a test can tell whether the server had already
	// dropped its primary interface by then.
	bool primary_at_uninitialize = false;
	Transform camera_seen;
	RID target_seen;
	Rect2 rect_seen;
	bool write_projection = false;
	int constructed = 0, destructed = 0;
	std::function<void()> during_process; // run inside the record's process
};
// The address of this global doubles as the data pointer of the record's functions. Every
// interface made from these records therefore shares one log and one initialized flag.
XRLibraryLog xr_log;

quoven_string xr_string(const char *p_text) {
	return qvn_image<quoven_string>(String(p_text));
}

void *xr_constructor(quoven_object *) {
	xr_log.calls.push_back("constructor");
	xr_log.constructed++;
	return &xr_log;
}
void xr_destructor(void *p_data) {
	// The bridge must hand back the very pointer the constructor returned.
	EXPECT_EQ(p_data, &xr_log);
	xr_log.calls.push_back("destructor");
	xr_log.destructed++;
}
quoven_string xr_get_name(const void *) { return xr_string("Test headset"); }
quoven_int xr_get_capabilities(const void *) { return ARVRInterface::ARVR_STEREO | ARVRInterface::ARVR_EXTERNAL; }
quoven_bool xr_get_anchor(const void *) { return true; }
void xr_set_anchor(void *, quoven_bool p_enable) { xr_log.calls.push_back(p_enable ? "anchor on" : "anchor off"); }
quoven_bool xr_is_stereo(const void *) { return true; }
quoven_bool xr_is_initialized(const void *) { return xr_log.initialized; }
quoven_bool xr_initialize(void *) {
	xr_log.calls.push_back("initialize");
	xr_log.initialized = true;
	return true;
}
void xr_uninitialize(void *) {
	xr_log.calls.push_back("uninitialize");
	// Asks the server singleton, so an interface may only be uninitialized while a server exists.
	xr_log.primary_at_uninitialize = ARVRServer::get_singleton()->get_primary_interface().is_valid();
	xr_log.initialized = false;
}
quoven_vector2 xr_target_size(const void *) { return qvn_image<quoven_vector2>(Vector2(1280, 720)); }
quoven_transform xr_eye_transform(void *, quoven_int p_eye, quoven_transform *p_camera) {
	xr_log.camera_seen = *qvn_value<Transform>(p_camera);
	// The answer leaves the camera out on purpose of the checks: what was passed in is read from
	// camera_seen, and what came back is only the eye's offset of 0.03 to its side.
	return qvn_image<quoven_transform>(Transform(Basis(), Vector3(p_eye == ARVRInterface::EYE_LEFT ? -0.03 : 0.03, 0, 0)));
}
void xr_fill_projection(void *, quoven_real *p_projection, quoven_int p_eye, quoven_real p_aspect, quoven_real, quoven_real) {
	if (xr_log.write_projection) {
		// Element 5 of the flat array is matrix[1][1], since 1 * 4 + 1 = 5. Storing the eye number
		// there shows that the eye reached the library.
		p_projection[0] = p_aspect;
		p_projection[5] = float(p_eye);
	}
}
void xr_commit(void *, quoven_int p_eye, quoven_rid *p_target, quoven_rect2 *p_rect) {
	xr_log.calls.push_back("commit " + std::to_string(p_eye));
	xr_log.target_seen = *qvn_value<RID>(p_target);
	xr_log.rect_seen = *qvn_value<Rect2>(p_rect);
}
void xr_process(void *) {
	xr_log.calls.push_back("process");
	// Runs on whichever thread called process, before that call returns, so a test can act in the
	// middle of a frame.
	if (xr_log.during_process) {
		xr_log.during_process();
	}
}
// Offset by 40 so that the answer shows which eye was asked for: 41 for left, 42 for right.
quoven_int xr_external_texture(void *, quoven_int p_eye) { return 40 + p_eye; }
void xr_notification(void *, quoven_int p_what) { xr_log.calls.push_back("notification " + std::to_string(p_what)); }
quoven_int xr_camera_feed(void *) { return 7; }

bool xr_is_identity(const CameraMatrix &p_m) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			// An exact comparison is fine here, because the elements are expected to be untouched
			// rather than computed.
			if (p_m.matrix[i][j] != (i == j ? 1.0f : 0.0f)) {
				return false;
			}
		}
	}
	return true;
}

quoven_arvr_interface_qvnative xr_record(uint32_t p_major, uint32_t p_minor) {
	// Zeroes every field first, so a function not assigned below is a null pointer and not
	// garbage.
	quoven_arvr_interface_qvnative r = {};
	r.version = { p_major, p_minor };
	r.constructor = xr_constructor;
	r.destructor = xr_destructor;
	r.get_name = xr_get_name;
	r.get_capabilities = xr_get_capabilities;
	r.get_anchor_detection_is_enabled = xr_get_anchor;
	r.set_anchor_detection_is_enabled = xr_set_anchor;
	r.is_stereo = xr_is_stereo;
	r.is_initialized = xr_is_initialized;
	r.initialize = xr_initialize;
	r.uninitialize = xr_uninitialize;
	r.get_render_targetsize = xr_target_size;
	r.get_transform_for_eye = xr_eye_transform;
	r.fill_projection_for_eye = xr_fill_projection;
	r.commit_for_eye = xr_commit;
	r.process = xr_process;
	// A 1.0 record ends here: the fields after stay null, so reading them
	// would crash.
	if (p_major > 1 || p_minor >= 1) {
		// Reached by 1.1 and 1.9 through the minor version and by 10.0 through the major one.
		r.get_external_texture_for_eye = xr_external_texture;
		r.notification = xr_notification;
		r.get_camera_feed_id = xr_camera_feed;
	}
	return r;
}

// Records the blits the bridge asks of the rasterizer.
class BlitRecorder : public RasterizerRecording {
public:
	std::vector<RID> current_targets;
	std::vector<Rect2> blits;
	// Only the handle is kept, so a test can see what was made current without any rendering.
	void set_current_render_target(RID p_render_target) override { current_targets.push_back(p_render_target); }
	void blit_render_target_to_screen(RID, const Rect2 &p_screen_rect, int p_screen) override {
		// The bridge is expected to blit to the first screen only.
		EXPECT_EQ(p_screen, 0);
		blits.push_back(p_screen_rect);
	}
};

// Points the rendering globals at a recording rasterizer for a scope.
struct RecordingRasterizerScope {
	// Member initializers run before the constructor's body, so these hold the globals as they
	// were before the swap.
	Rasterizer *saved_rasterizer = RedoruRezizeGlobals::rasterizer;
	RasterizerStorage *saved_storage = RedoruRezizeGlobals::storage;
	explicit RecordingRasterizerScope(RasterizerRecording &p_rasterizer) {
		RedoruRezizeGlobals::rasterizer = &p_rasterizer;
		// The storage has to be swapped together with the rasterizer, or the two globals would
		// refer to different drivers.
		RedoruRezizeGlobals::storage = p_rasterizer.get_storage();
	}
	~RecordingRasterizerScope() {
		// The recorder must outlive this scope; after the restore the globals no longer point at
		// it.
		RedoruRezizeGlobals::rasterizer = saved_rasterizer;
		RedoruRezizeGlobals::storage = saved_storage;
	}
};

// Gives each test its own XR server and input, both reachable through their singletons by the C
// entries, and a fresh library log.
class ARVRBridgeTest : public testing::Test {
protected:
	const quoven_arvr_api_struct &api = qvnative_api_extension_arvr;
	ARVRServer *server = nullptr;
	InputDefault *input = nullptr;
	// Registered records are used by address for as long as their interface lives. As members they
	// are destroyed only after TearDown has deleted the server.
	quoven_arvr_interface_qvnative record_1_1 = xr_record(1, 1);
	quoven_arvr_interface_qvnative record_1_0 = xr_record(1, 0);
	RID_Data rid_data[2]; // handles that only travel, never resolved
	// More records; like the two above they outlive the server's interfaces.
	std::vector<quoven_arvr_interface_qvnative> records;

	void SetUp() override {
		// Assigns in place, so the log keeps its address and loses what the previous test left,
		// including during_process.
		xr_log = XRLibraryLog();
		ClassDB::register_class<ARVRInterfaceQVNative>();
		server = memnew(ARVRServer);
		input = memnew(InputDefault);
	}
	void TearDown() override {
		// Controllers belong to the library, which removes them.
		while (server->get_tracker_count()) {
			// Removing a tracker shrinks the list, so the next one is again at index 0 until none
			// are left.
			api.quoven_arvr_remove_controller(server->get_tracker(0)->get_tracker_id());
		}
		// Input goes after the controllers, because removing one also disconnects its joypad.
		memdelete(input);
		memdelete(server);
	}
	Ref<ARVRInterfaceQVNative> registered(const quoven_arvr_interface_qvnative &p_record) {
		const int before = server->get_interface_count();
		api.quoven_arvr_register_interface(&p_record);
		EXPECT_EQ(server->get_interface_count(), before + 1);
		// A new interface is appended, so the old count is its index.
		return server->get_interface(before);
	}
	quoven_int controller(const char *p_name, int p_hand, bool p_orientation = true, bool p_position = true) {
		// The entry takes a writable char pointer, hence the copy. It is gone once this returns,
		// yet tests read the tracker's name later, so the entry must not depend on the buffer.
		std::string name(p_name);
		return api.quoven_arvr_add_controller(&name[0], p_hand, p_orientation, p_position);
	}
};

TEST_F(ARVRBridgeTest, RegistrationChecksTheMajorVersionOnly) {
	struct Case {
		uint32_t major, minor;
		bool accepted;
	};
	// 0 and 11 lie just outside the accepted major versions and 1 and 10 are the ends of the
	// range. Minor 5 does not save major 0, and minor 9 does not spoil major 1.
	const Case cases[] = { { 0, 5, false }, { 11, 0, false }, { 1, 0, true }, { 1, 9, true }, { 10, 0, true } };
	for (const Case &c : cases) {
		// All records are made before the first is registered: a growing vector moves its
		// elements, which would leave the server with pointers to freed memory.
		records.push_back(xr_record(c.major, c.minor));
	}
	for (size_t i = 0; i < records.size(); i++) {
		const Case &c = cases[i];
		ErrorCapture errors;
		const int before = server->get_interface_count();
		api.quoven_arvr_register_interface(&records[i]);
		EXPECT_EQ(server->get_interface_count() - before, c.accepted ? 1 : 0) << c.major << "." << c.minor;
		// The report has to appear for a refused version and must be absent for an accepted one.
		EXPECT_EQ(errors.has("Condition \"(p_interface->version.major == 0) || (p_interface->version.major > 10)\" is true."), !c.accepted);
	}
	// The library saw its constructor first, and the server asked the name.
	ASSERT_FALSE(xr_log.calls.empty());
	EXPECT_EQ(xr_log.calls.front(), "constructor");
	EXPECT_EQ(String(server->get_interface(0)->get_name()), "Test headset");
	EXPECT_TRUE(server->find_interface("Test headset").is_valid());
}

TEST_F(ARVRBridgeTest, OperationsForwardToTheRecord) {
	Ref<ARVRInterfaceQVNative> xr = registered(record_1_1);
	EXPECT_EQ(xr->get_capabilities(), ARVRInterface::ARVR_STEREO | ARVRInterface::ARVR_EXTERNAL);
	EXPECT_TRUE(xr->is_stereo());
	EXPECT_TRUE(xr->get_anchor_detection_is_enabled());
	xr->set_anchor_detection_is_enabled(false);
	EXPECT_EQ(xr->get_render_targetsize(), Size2(1280, 720));
	const Transform camera(Basis(), Vector3(1, 2, 3));
	// The library's offset comes back as it is; the camera is not added by the bridge.
	EXPECT_EQ(xr->get_transform_for_eye(ARVRInterface::EYE_LEFT, camera).origin, Vector3(-0.03, 0, 0));
	EXPECT_EQ(xr_log.camera_seen.origin, camera.origin);

	// The matrix starts as the identity: writing nothing keeps it.
	EXPECT_TRUE(xr_is_identity(xr->get_projection_for_eye(ARVRInterface::EYE_RIGHT, 1.5, 0.1, 100)));
	xr_log.write_projection = true;
	// The aspect lands in [0][0] and the right eye's number, 2, in [1][1]. [3][3] was not written,
	// so it still shows the identity the matrix started from.
	const CameraMatrix written = xr->get_projection_for_eye(ARVRInterface::EYE_RIGHT, 1.5, 0.1, 100);
	EXPECT_FLOAT_EQ(written.matrix[0][0], 1.5);
	EXPECT_FLOAT_EQ(written.matrix[1][1], 2.0);
	EXPECT_FLOAT_EQ(written.matrix[3][3], 1.0);

	// The handle is only compared, so it can point at plain test data instead of a render target.
	const RID target = RID(&rid_data[0]);
	xr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2(0, 0, 640, 720));
	EXPECT_EQ(xr_log.target_seen, target);
	EXPECT_EQ(xr_log.rect_seen, Rect2(0, 0, 640, 720));
	xr->process();
	EXPECT_EQ(xr->get_external_texture_for_eye(ARVRInterface::EYE_RIGHT), 42u);
	EXPECT_EQ(xr->get_camera_feed_id(), 7);
	xr->notification(3);
	// Only the last four entries are compared, since the registration logged its constructor
	// before them. The queries in between add nothing.
	const std::vector<std::string> tail(xr_log.calls.end() - 4, xr_log.calls.end());
	EXPECT_EQ(tail, (std::vector<std::string>{ "anchor off", "commit 1", "process", "notification 3" }));
}

// The rendering thread runs the library's process while the main thread
// lists the XR server's interfaces, which asks each its name under the
// server's list lock; a name that waited for the interface would hang both.
TEST_F(ARVRBridgeTest, ListingInterfacesDuringAFrameDoesNotWaitForIt) {
	Ref<ARVRInterfaceQVNative> xr = registered(record_1_1);
	Array listed;
	// The second thread is started and joined inside process, so the listing has to finish while
	// the frame is still running. If the name waited for the frame, the join would never return
	// and the test would hang instead of failing.
	xr_log.during_process = [&] {
		std::thread main_thread([&] { listed = server->get_interfaces(); });
		main_thread.join();
	};
	xr->process();
	// Reading the list here needs no lock: the join has already ordered the other thread's write
	// before it.
	ASSERT_EQ(listed.size(), 1);
	EXPECT_EQ(String(Dictionary(listed[0])["name"]), "Test headset");
}

TEST_F(ARVRBridgeTest, AVersionOneZeroRecordIsNotReadPastProcess) {
	Ref<ARVRInterfaceQVNative> xr = registered(record_1_0);
	// The constructor is already logged, so the count is compared with this one and not with zero.
	const size_t calls = xr_log.calls.size();
	// The functions of a 1.1 record would answer 41 and 7. Zero shows that the bridge went by the
	// version and did not reach for the fields.
	EXPECT_EQ(xr->get_external_texture_for_eye(ARVRInterface::EYE_LEFT), 0u);
	EXPECT_EQ(xr->get_camera_feed_id(), 0);
	xr->notification(1);
	EXPECT_EQ(xr_log.calls.size(), calls);
}

TEST_F(ARVRBridgeTest, AnInterfaceWithoutARecordAnswersNeutrally) {
	Object *made = ClassDB::instance("ARVRInterfaceQVNative");
	ASSERT_NE(made, nullptr);
	// The class database hands out a bare object; the reference takes charge of it and frees it at
	// the end of the test.
	Ref<ARVRInterfaceQVNative> xr(Object::cast_to<ARVRInterfaceQVNative>(made));
	// Collects the reports of all the calls below. They are matched as a set afterwards, one text
	// for each kind of neutral answer, so their order and number do not matter.
	ErrorCapture errors;
	EXPECT_EQ(String(xr->get_name()), "");
	EXPECT_EQ(xr->get_capabilities(), 0);
	EXPECT_FALSE(xr->is_initialized());
	EXPECT_FALSE(xr->initialize());
	xr->uninitialize();
	EXPECT_EQ(xr->get_render_targetsize(), Size2());
	// The camera is deliberately not the identity, so returning it unchanged would fail the check.
	EXPECT_EQ(xr->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform(Basis(), Vector3(1, 1, 1))), Transform());
	EXPECT_TRUE(xr_is_identity(xr->get_projection_for_eye(ARVRInterface::EYE_MONO, 1, 0.1, 10)));
	EXPECT_EQ(xr->get_external_texture_for_eye(ARVRInterface::EYE_MONO), 0u);
	xr->process();
	for (const char *text : { "Condition \"interface == __null\" is true. Returned: StringName()", "Condition \"interface == __null\" is true. Returned: 0",
				 "Condition \"interface == __null\" is true. Returned: false", "Condition \"interface == __null\" is true.",
				 "Condition \"interface == __null\" is true. Returned: Size2()", "Condition \"interface == __null\" is true. Returned: Transform()",
				 "Condition \"interface == __null\" is true. Returned: CameraMatrix()" }) {
		EXPECT_TRUE(errors.has(text)) << text;
	}
	// Without a record there is no library function to call, not even a constructor.
	EXPECT_TRUE(xr_log.calls.empty());
	// The class records its two property defaults.
	EXPECT_EQ(ClassDB::class_get_default_property_value("ARVRInterfaceQVNative", "interface_is_initialized"), Variant(false));
	EXPECT_EQ(ClassDB::class_get_default_property_value("ARVRInterfaceQVNative", "ar_is_anchor_detection_enabled"), Variant(false));
}

TEST_F(ARVRBridgeTest, TheFirstToInitializeIsPrimaryAndLetsGoBeforeShutdown) {
	Ref<ARVRInterfaceQVNative> first = registered(record_1_1);
	Ref<ARVRInterfaceQVNative> second = registered(record_1_1);
	// The interface registered last is initialized first, which shows that the order of
	// initialization decides and not that of registration.
	EXPECT_TRUE(second->initialize());
	EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(second));
	// A later interface still initializes successfully; it just does not take the primary place.
	EXPECT_TRUE(first->initialize());
	EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(second));
	second->uninitialize();
	// The server had already let go when the library's uninitialize ran, so a device is not shut
	// down while it is still the view.
	EXPECT_FALSE(xr_log.primary_at_uninitialize);
	// The place stays empty: it does not pass on to the other interface, although that one was
	// initialized too.
	EXPECT_TRUE(server->get_primary_interface().is_null());
}

TEST_F(ARVRBridgeTest, DestroyingAnInitializedInterfaceUninitializesThenDestructs) {
	{
		Ref<ARVRInterfaceQVNative> xr;
		xr.instance();
		// Set directly instead of registered, so the server's list holds no reference that would
		// keep the interface alive past this block.
		xr->set_interface(&record_1_1);
		EXPECT_TRUE(xr->initialize());
		// Initializing made it the primary interface. The server has to drop it here, so that the
		// end of the block destroys it.
		server->clear_primary_interface_if(xr.ptr());
		// Forgets the constructor and initialize entries, leaving only what the destruction does.
		xr_log.calls.clear();
	}
	EXPECT_EQ(xr_log.calls, (std::vector<std::string>{ "uninitialize", "destructor" }));
	// A replaced record gets its destructor before the new constructor.
	Ref<ARVRInterfaceQVNative> xr;
	xr.instance();
	xr->set_interface(&record_1_1);
	xr->set_interface(&record_1_0);
	xr.unref();
	// The counters are not reset by clearing the calls: one record in the block above and two here
	// make three, each with its own destructor.
	EXPECT_EQ(xr_log.constructed, 3);
	EXPECT_EQ(xr_log.destructed, 3);
}

TEST_F(ARVRBridgeTest, ControllerIdsFollowHandsAndBecomeJoypads) {
	// Hand 1 is offered id 1 and hand 2 id 2. A second left wand finds 1 taken and gets the first
	// free id from 3 on, and an unhanded one starts there too, so it gets 4. The right wand comes
	// last and still finds 2 free.
	const quoven_int left = controller("Left wand", 1);
	const quoven_int left_again = controller("Spare wand", 1);
	const quoven_int unhanded = controller("Puck", 0);
	const quoven_int right = controller("Right wand", 2);
	EXPECT_EQ(left, 1);
	EXPECT_EQ(left_again, 3);
	EXPECT_EQ(unhanded, 4);
	EXPECT_EQ(right, 2);

	ARVRPositionalTracker *tracker = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, left);
	ASSERT_NE(tracker, nullptr);
	EXPECT_EQ(String(tracker->get_name()), "Left wand");
	// Joypad slots follow the order of creation and not the ids: controller 1 has slot 0.
	EXPECT_EQ(tracker->get_joy_id(), 0);
	EXPECT_TRUE(tracker->get_tracks_orientation());
	EXPECT_TRUE(tracker->get_tracks_position());
	EXPECT_EQ(input->get_joy_name(0), "Left wand");
	EXPECT_EQ(input->get_connected_joypads().size(), 4);

	api.quoven_arvr_set_controller_button(left, 2, true);
	// The entry was given controller id 1, and the press shows on that controller's joypad, slot
	// 0.
	EXPECT_TRUE(input->is_joy_button_pressed(0, 2));

	api.quoven_arvr_remove_controller(left_again);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, left_again), nullptr);
	EXPECT_EQ(input->get_connected_joypads().size(), 3);
	// The freed joypad slot and id go to the next controller.
	EXPECT_EQ(controller("New wand", 1), 3);
	// The removed wand had been the second controller, so slot 1 is the one that came free.
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 3)->get_joy_id(), 1);
}

TEST_F(ARVRBridgeTest, AxesMapTriggersAndSticks) {
	const quoven_int id = controller("Wand", 1);
	struct Case {
		float value;
		bool can_be_negative;
		float axis;
	};
	// A value that cannot be negative is a trigger and is mapped by value * 2 - 1: released 0
	// gives -1, half way gives 0, fully pulled gives 1. A stick's value passes through unchanged.
	const Case cases[] = { { 1.0f, false, 1.0f }, { 0.5f, false, 0.0f }, { 0.0f, false, -1.0f }, { 0.25f, true, 0.25f }, { -0.75f, true, -0.75f } };
	for (const Case &c : cases) {
		api.quoven_arvr_set_controller_axis(id, 1, c.value, c.can_be_negative);
		EXPECT_FLOAT_EQ(input->get_joy_axis(0, 1), c.axis) << c.value << " " << c.can_be_negative;
	}
	ErrorCapture errors;
	// Axis 10 is out of range and is reported once.
	api.quoven_arvr_set_controller_axis(id, 10, 0.5f, true);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(ARVRBridgeTest, AControllerBeyondSixteenJoypadsHasNone) {
	// Takes every joypad slot, so that none is left for the controller.
	for (int i = 0; i < 16; i++) {
		input->joy_connection_changed(i, true, "Pad", "");
	}
	const quoven_int id = controller("Wand", 0, false, false);
	ARVRPositionalTracker *tracker = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, id);
	ASSERT_NE(tracker, nullptr);
	// The controller is still tracked by the server; -1 marks that it has no joypad.
	EXPECT_EQ(tracker->get_joy_id(), -1);
	EXPECT_FALSE(tracker->get_tracks_orientation());
	EXPECT_FALSE(tracker->get_tracks_position());
	// Input for a controller without a joypad must be dropped. The loop below looks at all sixteen
	// pads to make sure that it did not land on someone else's.
	api.quoven_arvr_set_controller_button(id, 0, true);
	api.quoven_arvr_set_controller_axis(id, 0, 0.5f, true);
	for (int i = 0; i < 16; i++) {
		EXPECT_FALSE(input->is_joy_button_pressed(i, 0));
		EXPECT_FLOAT_EQ(input->get_joy_axis(i, 0), 0.0f);
	}
}

TEST_F(ARVRBridgeTest, TransformsRumbleAndUnknownIds) {
	server->set_world_scale(2.0);
	// Created without orientation and position, so the tracking flags start out false.
	const quoven_int id = controller("Wand", 2, false, false);
	ARVRPositionalTracker *tracker = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, id);
	quoven_transform pose = qvn_image<quoven_transform>(Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3)));
	// With both flags off the pose is ignored, and the tracker goes on reporting that it tracks
	// neither.
	api.quoven_arvr_set_controller_transform(id, &pose, false, false);
	EXPECT_FALSE(tracker->get_tracks_orientation());
	EXPECT_FALSE(tracker->get_tracks_position());
	api.quoven_arvr_set_controller_transform(id, &pose, true, true);
	EXPECT_TRUE(tracker->get_orientation().is_equal_approx(Basis(Vector3(0, 1, 0), 0.5)));
	EXPECT_EQ(tracker->get_position(), Vector3(2, 4, 6)); // real-world units, scaled when read

	tracker->set_rumble(0.25);
	// Rumble travels the other way: the game sets it on the tracker and the library reads it by
	// id.
	EXPECT_FLOAT_EQ(api.quoven_arvr_get_controller_rumble(id), 0.25f);
	EXPECT_FLOAT_EQ(api.quoven_arvr_get_controller_rumble(99), 0.0f);
	ErrorCapture errors;
	// An id that names no controller is ignored without a report by all three setters and
	// removers, and the rumble above reads as zero.
	api.quoven_arvr_set_controller_transform(99, &pose, true, true);
	api.quoven_arvr_set_controller_button(99, 0, true);
	api.quoven_arvr_remove_controller(99);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FLOAT_EQ(api.quoven_arvr_get_worldscale(), 2.0f);
}

TEST_F(ARVRBridgeTest, BlitsSplitTheRectanglePerEyeOfARealTarget) {
	BlitRecorder recorder;
	RecordingRasterizerScope scope(recorder);
	// The handle is a real one made by the recorder's storage, which is why it is freed through
	// that storage at the end.
	quoven_rid target = qvn_image<quoven_rid>(recorder.get_storage()->render_target_create());
	// Eye 1 gets the left 640 of the 1280 wide rectangle and eye 2 the right 640, starting at x =
	// 640. Any other number, such as 0 or 9, gets the whole width.
	for (int eye : { 1, 2, 0, 9 }) {
		quoven_rect2 rect = qvn_image<quoven_rect2>(Rect2(0, 0, 1280, 720));
		api.quoven_arvr_blit(eye, &target, &rect);
	}
	EXPECT_EQ(recorder.blits, (std::vector<Rect2>{ Rect2(0, 0, 640, 720), Rect2(640, 0, 640, 720), Rect2(0, 0, 1280, 720), Rect2(0, 0, 1280, 720) }));
	// Each blit first makes the empty handle current, so the library's target is no longer bound
	// when it is drawn to the screen.
	EXPECT_EQ(recorder.current_targets, std::vector<RID>(4, RID()));

	// Any handle goes on to the rasterizer, whose blit refuses one that
	// names no render target.
	ErrorCapture errors;
	// This handle was never made by the storage. The recorder notes the blit without resolving it,
	// so no error is expected, and half of 8 gives a width of 4.
	quoven_rid stray = qvn_image<quoven_rid>(RID(&rid_data[1]));
	quoven_rect2 rect = qvn_image<quoven_rect2>(Rect2(0, 0, 8, 8));
	api.quoven_arvr_blit(1, &stray, &rect);
	ASSERT_EQ(recorder.blits.size(), 5u);
	EXPECT_EQ(recorder.blits[4], Rect2(0, 0, 4, 8));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	recorder.get_storage()->free(*qvn_value<RID>(&target));
}

// A record may leave empty a function its library is never asked for: it
// registers and the rest of it works. An operation whose function is empty
// reports it and answers as without a record, instead of calling through
// null. Each case empties one field of a 1.1 record; its call checks the
// answer and that the library was not reached.
TEST_F(ARVRBridgeTest, ARecordWithAnEmptyFunctionRegistersAndThatOperationAnswersNeutrally) {
	using Record = quoven_arvr_interface_qvnative;
	using XR = Ref<ARVRInterfaceQVNative>;
	// Declared outside the table because the commit case captures it by reference.
	const RID target = RID(&rid_data[0]);
	struct Case {
		// The name must match the record's field exactly, since the expected report is built from
		// it.
		std::string field;
		std::function<void(Record &)> empty;
		std::function<void(XR &)> call; // after the registration
		std::string returned; // what the report names as returned; "" for none
	};
	const Case cases[] = {
		// The registration is the constructor's call, and the name's.
		{ "constructor", [](Record &r) { r.constructor = nullptr; r.destructor = [](void *p_data) { EXPECT_EQ(p_data, nullptr); }; }, [](XR &) {}, "" },
		{ "get_name", [](Record &r) { r.get_name = nullptr; }, [](XR &xr) { EXPECT_EQ(String(xr->get_name()), ""); }, "StringName()" },
		// Replacing the record is the old one's destructor call.
		{ "destructor", [](Record &r) { r.destructor = nullptr; }, [&](XR &xr) { xr->set_interface(&record_1_1); }, "" },
		{ "get_capabilities", [](Record &r) { r.get_capabilities = nullptr; }, [](XR &xr) { EXPECT_EQ(xr->get_capabilities(), 0); }, "0" },
		{ "get_anchor_detection_is_enabled", [](Record &r) { r.get_anchor_detection_is_enabled = nullptr; }, [](XR &xr) { EXPECT_FALSE(xr->get_anchor_detection_is_enabled()); }, "false" },
		{ "set_anchor_detection_is_enabled", [](Record &r) { r.set_anchor_detection_is_enabled = nullptr; }, [](XR &xr) { xr->set_anchor_detection_is_enabled(true); }, "" },
		{ "is_stereo", [](Record &r) { r.is_stereo = nullptr; }, [](XR &xr) { EXPECT_FALSE(xr->is_stereo()); }, "false" },
		{ "is_initialized", [](Record &r) { r.is_initialized = nullptr; }, [](XR &xr) { EXPECT_FALSE(xr->is_initialized()); }, "false" },
		{ "initialize", [](Record &r) { r.initialize = nullptr; },
				[&](XR &xr) {
					// Nothing was started, so the interface must not become the primary one
					// either.
					EXPECT_FALSE(xr->initialize());
					EXPECT_TRUE(server->get_primary_interface().is_null());
				},
				"false" },
		// The device stays up, and so the view stays with it.
		{ "uninitialize", [](Record &r) { r.uninitialize = nullptr; },
				[&](XR &xr) {
					ASSERT_TRUE(xr->initialize());
					xr->uninitialize();
					EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(xr));
					// The primary place and the shared initialized flag are put back by hand,
					// because the library's own uninitialize never ran. Otherwise both would carry
					// over into the following cases.
					server->clear_primary_interface_if(xr.ptr());
					xr_log.initialized = false;
				},
				"" },
		{ "get_render_targetsize", [](Record &r) { r.get_render_targetsize = nullptr; }, [](XR &xr) { EXPECT_EQ(xr->get_render_targetsize(), Size2()); }, "Size2()" },
		{ "get_transform_for_eye", [](Record &r) { r.get_transform_for_eye = nullptr; }, [](XR &xr) { EXPECT_EQ(xr->get_transform_for_eye(ARVRInterface::EYE_LEFT, Transform(Basis(), Vector3(1, 2, 3))), Transform()); }, "Transform()" },
		{ "fill_projection_for_eye", [](Record &r) { r.fill_projection_for_eye = nullptr; }, [](XR &xr) { EXPECT_TRUE(xr_is_identity(xr->get_projection_for_eye(ARVRInterface::EYE_LEFT, 1.5, 0.1, 100))); }, "CameraMatrix()" },
		{ "commit_for_eye", [](Record &r) { r.commit_for_eye = nullptr; }, [&](XR &xr) { xr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2(0, 0, 640, 720)); }, "" },
		{ "process", [](Record &r) { r.process = nullptr; }, [](XR &xr) { xr->process(); }, "" },
		{ "get_external_texture_for_eye", [](Record &r) { r.get_external_texture_for_eye = nullptr; }, [](XR &xr) { EXPECT_EQ(xr->get_external_texture_for_eye(ARVRInterface::EYE_RIGHT), 0u); }, "0" },
		{ "notification", [](Record &r) { r.notification = nullptr; }, [](XR &xr) { xr->notification(3); }, "" },
		{ "get_camera_feed_id", [](Record &r) { r.get_camera_feed_id = nullptr; }, [](XR &xr) { EXPECT_EQ(xr->get_camera_feed_id(), 0); }, "0" },
	};
	// Made in full first: a registered record must stay where it is.
	for (const Case &c : cases) {
		// A full 1.1 record, from which the case then takes a single function.
		records.push_back(xr_record(1, 1));
		c.empty(records.back());
	}
	for (size_t i = 0; i < records.size(); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.field);
		// Cleared for every case, as the whole table shares one log.
		xr_log.calls.clear();
		// Has to be in place before the registration, because an empty constructor or get_name is
		// already reported there.
		ErrorCapture errors;
		XR xr = registered(records[i]);
		ASSERT_TRUE(xr.is_valid());
		c.call(xr);
		// At least one and not exactly one: the server may ask for the name more than once.
		ASSERT_GE(errors.count(), 1u);
		// For is_stereo this builds: Condition "interface->is_stereo == nullptr" is true.
		// Returned: false. Operations that return nothing leave the last part out.
		const std::string report = "Condition \"interface->" + c.field + " == nullptr\" is true." + (c.returned.empty() ? "" : " Returned: " + c.returned);
		for (const CapturedError &e : errors.errors) {
			// Every report is compared, so an unrelated error fails the case as well.
			EXPECT_EQ(e.error, report);
		}
		// The library saw none of the empty operation's effects, and the
		// rest of its record still answers.
		for (const char *effect : { "anchor on", "commit 1", "process", "notification 3" }) {
			EXPECT_EQ(std::count(xr_log.calls.begin(), xr_log.calls.end(), effect), 0) << effect;
		}
		// Each of these two checks is left out when its own function is the missing one.
		if (c.field != "is_stereo") {
			EXPECT_TRUE(xr->is_stereo());
		}
		if (c.field != "get_name") {
			EXPECT_EQ(String(xr->get_name()), "Test headset");
		}
	}
	// No case was turned away: an empty function does not stop a record from being registered.
	EXPECT_EQ(server->get_interface_count(), int(records.size()));
}

// A library's null pointer is refused with a report naming it, instead of
// being read.
TEST_F(ARVRBridgeTest, NullPointersFromTheLibraryAreRefused) {
	// In place although nothing should be drawn: a blit that got through in spite of its null
	// argument would be recorded and fail the last check.
	BlitRecorder recorder;
	RecordingRasterizerScope scope(recorder);
	// Each case passes null for one argument and something usable for the rest, so the report can
	// only be about the null one.
	quoven_rid target = qvn_image<quoven_rid>(RID(&rid_data[1]));
	quoven_rect2 rect = qvn_image<quoven_rect2>(Rect2(0, 0, 8, 8));
	const quoven_int id = controller("Wand", 2);
	struct Case {
		const char *parameter;
		std::function<void()> call;
	};
	const Case cases[] = {
		{ "p_interface", [&] { api.quoven_arvr_register_interface(nullptr); } },
		{ "p_render_target", [&] { api.quoven_arvr_blit(1, nullptr, &rect); } },
		{ "p_rect", [&] { api.quoven_arvr_blit(1, &target, nullptr); } },
		{ "p_render_target", [&] { EXPECT_EQ(api.quoven_arvr_get_texid(nullptr), 0); } },
		{ "p_transform", [&] { api.quoven_arvr_set_controller_transform(id, nullptr, true, true); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.parameter);
		ErrorCapture errors;
		c.call();
		// Exactly one report also means that the call stopped there and did not run on into
		// further errors.
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), std::string("Parameter \"") + c.parameter + "\" is null.");
	}
	EXPECT_EQ(server->get_interface_count(), 0);
	EXPECT_TRUE(recorder.blits.empty());
}

TEST_F(ARVRBridgeTest, WithoutServersTheEntriesReportAndAnswerNeutrally) {
	// The input goes first while the server stays, to see the report that only a missing input
	// gives.
	memdelete(input);
	// TearDown deletes this pointer again, so it must not be left dangling if the test ends early.
	input = nullptr;
	{
		ErrorCapture errors;
		// Zero is not the id of any controller; the ids start at 1.
		EXPECT_EQ(controller("Wand", 1), 0);
		EXPECT_TRUE(errors.has("Parameter \"input\" is null."));
	}
	// Input is restored before the server goes, so the reports below come from the missing server
	// alone.
	input = memnew(InputDefault);
	memdelete(server);
	server = nullptr;
	ErrorCapture errors;
	// The neutral scale is 1 and not 0, so a library that multiplies by it still gets usable
	// lengths.
	EXPECT_FLOAT_EQ(api.quoven_arvr_get_worldscale(), 1.0f);
	const quoven_transform frame = api.quoven_arvr_get_reference_frame();
	EXPECT_EQ(*qvn_value<Transform>(&frame), Transform());
	EXPECT_EQ(controller("Wand", 1), 0);
	EXPECT_FLOAT_EQ(api.quoven_arvr_get_controller_rumble(1), 0.0f);
	api.quoven_arvr_remove_controller(1);
	// Five entries ran without a server, yet four reports are expected in all, so not each of them
	// reports.
	EXPECT_EQ(errors.count(), 4u);
	EXPECT_TRUE(errors.has("Parameter \"arvr_server\" is null."));
	// A record registered without the server is made and let go again.
	errors.clear();
	api.quoven_arvr_register_interface(&record_1_0);
	EXPECT_EQ(errors.last(), "Parameter \"server\" is null.");
	// The interface is built around the record before the server is looked for, so the constructor
	// does run. Nothing holds the interface afterwards, and its release runs the destructor.
	EXPECT_EQ(xr_log.constructed, 1);
	EXPECT_EQ(xr_log.destructed, 1);
	// TearDown asks the server for its trackers, so it needs one to exist again.
	server = memnew(ARVRServer);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The same bridge driven by a C library built from the shipped header.
class ARVRLibraryTest : public NativeFixture {};

TEST_F(ARVRLibraryTest, AHeadsetLibraryRendersAndDrivesAController) {
	// The native fixture creates neither a server nor an input, so the test makes both and has to
	// delete them itself.
	ARVRServer *server = memnew(ARVRServer);
	InputDefault *input = memnew(InputDefault);
	// Has to come before xr_register, which copies the scale once. The value differs from the
	// neutral 1, so reading it back proves it came from this server.
	server->set_world_scale(1.5);
	// Not load-once, so terminating closes the library; the fixture fails a test that leaves a
	// load-once one open.
	Ref<QVNative> native = native_for(describe("res://libxr.so", false));
	ASSERT_TRUE(native->initialize());
	// Looks up the function's address and calls it straight away. The library passes its static
	// record to the server in there.
	symbol<void()>(native, "xr_register")();
	EXPECT_FLOAT_EQ(*symbol<float>(native, "xr_worldscale"), 1.5f);
	Ref<ARVRInterface> xr = server->find_interface("Kitchen headset");
	ASSERT_TRUE(xr.is_valid());
	EXPECT_TRUE(xr->initialize());
	EXPECT_EQ(server->get_primary_interface(), xr);
	EXPECT_EQ(xr->get_render_targetsize(), Size2(1600, 900));
	EXPECT_FLOAT_EQ(xr->get_projection_for_eye(ARVRInterface::EYE_LEFT, 0.5, 0.1, 50).matrix[0][0], 0.5f);
	xr->process();
	xr->process();
	// The library counts its frames from zero, because its constructor clears the headset.
	EXPECT_EQ(symbol<int()>(native, "xr_frames")(), 2);

	// The library's commit blits each eye onto its half of the window.
	BlitRecorder recorder;
	{
		RecordingRasterizerScope scope(recorder);
		const RID target = recorder.get_storage()->render_target_create();
		// Control goes out and back: the bridge calls the library's commit, which calls the blit
		// entry, which ends in the recorder.
		xr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2(0, 0, 1600, 900));
		xr->commit_for_eye(ARVRInterface::EYE_RIGHT, target, Rect2(0, 0, 1600, 900));
		recorder.get_storage()->free(target);
	}
	EXPECT_EQ(recorder.blits, (std::vector<Rect2>{ Rect2(0, 0, 800, 900), Rect2(800, 0, 800, 900) }));

	symbol<void()>(native, "xr_add_wand")();
	// The wand is for the right hand, so it gets id 2 although it is the only controller; its
	// joypad is still slot 0.
	EXPECT_EQ(*symbol<int>(native, "xr_controller"), 2);
	EXPECT_TRUE(input->is_joy_button_pressed(0, 15));
	EXPECT_FLOAT_EQ(input->get_joy_axis(0, 2), 0.5f); // a 0..1 trigger at 0.75
	// Must run while the server and the input both exist, since it takes away the tracker and its
	// joypad.
	symbol<void()>(native, "xr_remove_wand")();
	EXPECT_EQ(server->get_tracker_count(), 0);
	EXPECT_EQ(input->get_connected_joypads().size(), 0);

	// The test's own reference goes first, so deleting the server releases the last one and the
	// interface is destroyed right there.
	xr.unref();
	memdelete(server); // lets go of the interface: the library's record must still be loaded
	// The log lives in the library's memory and has to be read before terminate. It holds no entry
	// for the two frames, and its end shows uninitialize running before the destructor.
	EXPECT_EQ(std::string(symbol<char>(native, "xr_log")), "constructor;initialize;commit left;commit right;uninitialize;destructor;");
	native->terminate();
	memdelete(input);
}

} // namespace QV_TEST_UNIT
