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

inline Ref<Animation> make_animation() {
	Ref<Animation> a;
	a.instance();
	return a;
}

#endif // QV_TEST_ANIMATION_FIXTURE_H
