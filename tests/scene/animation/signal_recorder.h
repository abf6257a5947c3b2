#ifndef QV_TEST_SIGNAL_RECORDER_H
#define QV_TEST_SIGNAL_RECORDER_H

// Records signals with their arguments into the shared scene log as
// "signal(arg,arg)", nodes by name, then runs the hook a test set, so a
// test can act from inside a handler. Connect with the signal's name as
// the last bound argument to the method of the signal's argument count.

#include "scene/main/node.h"
#include "tests/scene/scene_fixture.h"

#include <functional>
#include <string>

class SignalRecorder : public Object {
	QVCLASS(SignalRecorder, Object);

	static std::string text(const Variant &p_value) {
		if (Node *n = Object::cast_to<Node>(p_value.operator Object *())) {
			return String(n->get_name()).utf8().get_data();
		}
		return String(p_value).utf8().get_data();
	}
	void record(const String &p_signal, std::initializer_list<const Variant *> p_args) {
		std::string entry = std::string(p_signal.utf8().get_data()) + "(";
		const char *sep = "";
		for (const Variant *v : p_args) {
			entry += sep + text(*v);
			sep = ",";
		}
		entry += ")";
		scene_log().push_back(entry);
		if (hook) {
			hook(entry);
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("rec0", &SignalRecorder::rec0);
		ClassDB::bind_method("rec1", &SignalRecorder::rec1);
		ClassDB::bind_method("rec2", &SignalRecorder::rec2);
		ClassDB::bind_method("rec4", &SignalRecorder::rec4);
	}

public:
	std::function<void(const std::string &)> hook;

	void rec0(const String &p_signal) { record(p_signal, {}); }
	void rec1(const Variant &p_a, const String &p_signal) { record(p_signal, { &p_a }); }
	void rec2(const Variant &p_a, const Variant &p_b, const String &p_signal) { record(p_signal, { &p_a, &p_b }); }
	void rec4(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const String &p_signal) { record(p_signal, { &p_a, &p_b, &p_c, &p_d }); }

	// Connects p_signal of p_source to the method for p_argc arguments.
	void listen(Object *p_source, const char *p_signal, int p_argc) {
		static const char *const methods[] = { "rec0", "rec1", "rec2", "", "rec4" };
		p_source->connect(p_signal, this, methods[p_argc], varray(String(p_signal)));
	}
	static void register_once() {
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SignalRecorder>();
			registered = true;
		}
	}
};

#endif // QV_TEST_SIGNAL_RECORDER_H
