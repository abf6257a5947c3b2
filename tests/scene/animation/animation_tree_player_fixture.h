#ifndef QV_TEST_ANIMATION_TREE_PLAYER_FIXTURE_H
#define QV_TEST_ANIMATION_TREE_PLAYER_FIXTURE_H

// The tree player tests' scene: a parent holding a "Target" whose
// properties are whatever is set on it (so a track may animate a value of
// any type), a LogNode "Log" for method tracks, and the player, whose base
// path ".." reaches the parent. Animations write constant values, so a
// blended float property reads the weight its track got.

#include "scene/animation/animation_tree_player.h"
#include "scene/resources/animation.h"
#include "tests/scene/resources/animation_fixture.h"
#include "tests/scene/resources/text_fixture.h"

#include <initializer_list>
#include <utility>

class TreeProbe : public Node {
	QVCLASS(TreeProbe, Node);

	Dictionary values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		values[String(p_name)] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (!values.has(String(p_name))) {
			return false;
		}
		r_ret = values[String(p_name)];
		return true;
	}

public:
	static void register_once() {
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<TreeProbe>();
			registered = true;
		}
	}
};

class TreePlayerFixture : public TextSceneFixture {
protected:
	typedef AnimationTreePlayer ATP;
	Node *parent = nullptr;
	TreeProbe *target = nullptr;
	LogNode *log = nullptr;
	AnimationTreePlayer *player = nullptr;

	void SetUp() override {
		TextSceneFixture::SetUp();
		TreeProbe::register_once();
		parent = memnew(Node);
		parent->set_name("Parent");
		root()->add_child(parent);
		target = memnew(TreeProbe);
		target->set_name("Target");
		parent->add_child(target);
		log = add(parent, "Log");
		log->log_process = false;
		player = memnew(AnimationTreePlayer);
		player->set_name("Tree");
		parent->add_child(player);
		scene_log().clear();
		errors.clear();
	}

	// An animation of the given length whose value tracks hold each one key
	// at 0: property name and value.
	static Ref<Animation> anim(std::initializer_list<std::pair<const char *, Variant>> p_tracks, float p_length = 1, bool p_loop = false) {
		Ref<Animation> a;
		a.instance();
		a->set_length(p_length);
		a->set_loop(p_loop);
		for (const auto &t : p_tracks) {
			const int i = a->add_track(Animation::TYPE_VALUE);
			a->track_set_path(i, NodePath(String("Target:") + t.first));
			a->track_insert_key(i, 0, t.second);
		}
		return a;
	}
	// An animation node under p_name playing p_anim.
	void add_anim(const char *p_name, const Ref<Animation> &p_anim) {
		player->add_node(ATP::NODE_ANIMATION, p_name);
		player->animation_node_set_animation(p_name, p_anim);
	}
	// Sets each property of the target to 0.0.
	void zero(std::initializer_list<const char *> p_props) {
		for (const char *p : p_props) {
			target->set(p, 0.0);
		}
	}
	float val(const char *p_prop) const { return target->get(p_prop); }
	// Sets the stored graph: whether the player read all of it.
	static bool set_data(Object *p_player, const Variant &p_data) {
		bool valid = false;
		p_player->set("data", p_data, &valid);
		return valid;
	}
};

#endif // QV_TEST_ANIMATION_TREE_PLAYER_FIXTURE_H
