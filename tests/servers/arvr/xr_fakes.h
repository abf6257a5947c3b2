/*
 * Test doubles for the XR server's two sides: an interface it can drive and a listener for what it
 * emits. The interface answers from public fields that a test may change between calls, and keeps
 * counters, lists and last arguments to check afterwards. The log turns each watched emission into
 * one line of text, so a whole sequence can be compared in order.
 */
#ifndef QV_TEST_XR_FAKES_H
#define QV_TEST_XR_FAKES_H

// FakeXR: an XR interface with no device: it reports the head pose and the
// projection a test sets and counts what the engine calls. XRSignalLog
// records signals with their arguments as text ("tracker_added Left 1 1").

#include "core/object/class_db.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr_server.h"

#include <functional>
#include <string>
#include <vector>

class FakeXR : public ARVRInterface {
	QVCLASS(FakeXR, ARVRInterface);

public:
	StringName name = "Fake";
	bool initialized = false;
	bool stereo = false;
	int initialize_calls = 0;
	int uninitialize_calls = 0;
	int process_calls = 0;
	std::vector<int> notifications;
	std::vector<int> committed_eyes;
	Transform head;
	real_t half_ipd = 0;
	CameraMatrix projection;
	Size2 target_size = Size2(64, 32);

	StringName get_name() const override { return name; }
	int get_capabilities() const override { return ARVR_STEREO | ARVR_AR; }
	bool is_initialized() const override { return initialized; }
	// Always succeeds. A test that needs a ready interface without a counted call can set the flag
	// directly.
	bool initialize() override {
		initialize_calls++;
		initialized = true;
		return true;
	}
	void uninitialize() override {
		uninitialize_calls++;
		initialized = false;
		// The server may already be gone when this runs, hence the check.
		if (ARVRServer::get_singleton()) {
			ARVRServer::get_singleton()->clear_primary_interface_if(this);
		}
	}
	Size2 get_render_targetsize() override { return target_size; }
	bool is_stereo() override { return stereo; }
	// The eyes sit half_ipd to either side of the head (0: one point).
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override {
		// With half_ipd 0.03 the left eye gets -0.03, the right 0.03 and any other eye 0. The
		// shift is the rightmost factor, so it follows the head's own x axis when the head turns.
		const real_t side = p_eye == EYE_LEFT ? -half_ipd : (p_eye == EYE_RIGHT ? half_ipd : 0);
		return p_cam_transform * head * Transform(Basis(), Vector3(side, 0, 0));
	}
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		// The arguments don't shape the result: both eyes get the same projection, and these
		// fields keep just the latest call.
		last_aspect = p_aspect;
		last_near = p_z_near;
		last_far = p_z_far;
		return projection;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override { committed_eyes.push_back(p_eye); }
	void process() override { process_calls++; }
	void notification(int p_what) override { notifications.push_back(p_what); }

	real_t last_aspect = 0, last_near = 0, last_far = 0;
};

// An implementation that keeps the base's name and AR switches.
class PlainXR : public FakeXR {
	QVCLASS(PlainXR, FakeXR);

public:
	StringName get_name() const override { return ARVRInterface::get_name(); }
};

class XRSignalLog : public Object {
	QVCLASS(XRSignalLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on1", &XRSignalLog::_on1);
		ClassDB::bind_method("_on3", &XRSignalLog::_on3);
	}

public:
	std::vector<std::string> seen;
	std::function<void()> on_signal; // runs inside the emission

	void _on1(const Variant &p_a, const String &p_signal) { _record(p_signal + " " + String(p_a)); }
	void _on3(const Variant &p_a, const Variant &p_b, const Variant &p_c, const String &p_signal) {
		_record(p_signal + " " + String(p_a) + " " + String(p_b) + " " + String(p_c));
	}
	void _record(const String &p_text) {
		// Stored before the callback runs, so on_signal finds the current signal already in seen,
		// and signals it sets off land after it.
		seen.push_back(p_text.utf8().get_data());
		if (on_signal) {
			on_signal();
		}
	}
	void watch(Object *p_source, const char *p_signal, int p_args) {
		Vector<Variant> binds;
		// Bound values arrive after the signal's own arguments, which is why p_signal comes last
		// in _on1 and _on3. Only signals with one or three arguments fit these handlers.
		binds.push_back(String(p_signal));
		p_source->connect(p_signal, this, p_args == 3 ? "_on3" : "_on1", binds);
	}

	static void register_fakes() {
		// Lets every test call this while the classes are registered once per process.
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<FakeXR>();
			ClassDB::register_class<PlainXR>();
			ClassDB::register_class<XRSignalLog>();
		}
	}
};

#endif // QV_TEST_XR_FAKES_H
