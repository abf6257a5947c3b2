#ifndef QV_TEST_ANIMATION_FIXTURE_H
#define QV_TEST_ANIMATION_FIXTURE_H

// Helpers of the Animation tests: an animation with its "changed" and
// "tracks_changed" signals recorded in order, and key-time readers.

#include "scene/resources/animation.h"
#include "tests/scene/scene_fixture.h"

#include <memory>

// Records an object's signals as "<signal>" entries, in emission order.
class SignalLog {
	LogNode *node;

public:
	explicit SignalLog(Object *p_source, std::initializer_list<const char *> p_signals) {
		node = memnew(LogNode("sig"));
		for (const char *s : p_signals) {
			Vector<Variant> binds;
			binds.push_back(String(s));
			p_source->connect(s, node, "_on_signal", binds);
		}
		scene_log().clear();
	}
	~SignalLog() { memdelete(node); }
	// The signal names recorded so far, then forgets them.
	std::vector<std::string> take() {
		std::vector<std::string> out;
		for (const std::string &s : scene_log()) {
			// Entries read sig:"name".
			out.push_back(s.substr(5, s.size() - 6));
		}
		scene_log().clear();
		return out;
	}
};

inline std::vector<float> key_times(const Ref<Animation> &p_anim, int p_track) {
	std::vector<float> out;
	for (int i = 0; i < p_anim->track_get_key_count(p_track); i++) {
		out.push_back(p_anim->track_get_key_time(p_track, i));
	}
	return out;
}

// Calls a method by name as a script does, with exactly these arguments.
inline Variant call_script(const Ref<Animation> &p_object, const char *p_method, std::initializer_list<Variant> p_args) {
	Array args;
	for (const Variant &v : p_args) {
		args.push_back(v);
	}
	return p_object->callv(p_method, args);
}

// A value as type and text: dictionaries compare by content this way.
inline std::string text_of(const Variant &p_value) {
	return std::string(Variant::get_type_name(p_value.get_type()).utf8().get_data()) + " " + String(p_value).utf8().get_data();
}

inline Array array_of(std::initializer_list<Variant> p_values) {
	Array arr;
	for (const Variant &v : p_values) {
		arr.push_back(v);
	}
	return arr;
}

inline Ref<Animation> make_animation() {
	Ref<Animation> a;
	a.instance();
	return a;
}

#endif // QV_TEST_ANIMATION_FIXTURE_H
