#ifndef QV_TEST_ANIMATION_TREE_FIXTURE_H
#define QV_TEST_ANIMATION_TREE_FIXTURE_H

// The animation tree tests' scene: a parent holding a Node2D "Target", a
// recording "Probe" target, an AnimationPlayer "Player" and a manual
// AnimationTree. ProbeNode is a root node that blends named children with
// the settings a test gives and keeps what they returned; RecordingTarget
// stands for the audio players the tree drives by method name.

#include "scene/2d/node_2d.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/resources/animation.h"
#include "tests/scene/scene_fixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Blends its children in order; a test may make the next ordinary pass a seek.
class ProbeNode : public AnimationRootNode {
	QVCLASS(ProbeNode, AnimationRootNode);

public:
	struct Child {
		StringName name;
		Ref<AnimationNode> node;
		float blend = 1.0;
	};
	std::vector<Child> children;
	FilterAction action = FILTER_IGNORE;
	bool optimize = true;
	bool filter_support = false;
	bool seek_next = false; // the next ordinary pass seeks to seek_to instead
	float seek_to = 0;
	std::vector<float> results; // what each child returned in the last run
	std::map<std::string, int> slots; // the last run's slot of each track path
	std::function<void(ProbeNode *)> on_process; // run first in each pass when set

	void get_child_nodes(List<ChildNode> *r_child_nodes) override {
		for (const Child &c : children) {
			ChildNode child;
			child.name = c.name;
			child.node = c.node;
			r_child_nodes->push_back(child);
		}
	}
	bool has_filter() const override { return filter_support; }
	float process(float p_time, bool p_seek) override {
		if (on_process) {
			on_process(this);
		}
		if (seek_next && !p_seek) {
			p_time = seek_to;
			p_seek = true;
			seek_next = false;
		}
		slots.clear();
		const HashMap<NodePath, int> &map = get_state()->track_map;
		for (const NodePath *K = map.next(nullptr); K; K = map.next(K)) {
			slots[String(*K).utf8().get_data()] = map.get(*K);
		}
		results.clear();
		for (const Child &c : children) {
			results.push_back(blend_node(c.name, c.node, p_time, p_seek, c.blend, action, optimize));
		}
		return results.empty() ? 0 : results[0];
	}
	Child &add(const char *p_name, const Ref<AnimationNode> &p_node, float p_blend = 1.0) {
		children.push_back({ p_name, p_node, p_blend });
		emit_signal("tree_changed");
		return children.back();
	}
	static void register_once() {
		static bool done = false;
		if (!done) {
			ClassDB::register_class<ProbeNode>();
			done = true;
		}
	}
};

// Records the calls the tree makes by name into the scene log as
// "Name.method(args)", and runs a test's hook on every "value" set.
class RecordingTargetBase : public Node {
	QVCLASS(RecordingTargetBase, Node);

	void log(const String &p_call) { scene_log().push_back((String(get_name()) + "." + p_call).utf8().get_data()); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_transform", &RecordingTargetBase::set_transform);
		ClassDB::bind_method("set_bone_pose", &RecordingTargetBase::set_bone_pose);
		ClassDB::bind_method("find_bone", &RecordingTargetBase::find_bone);
		ClassDB::bind_method("get_bone_rest", &RecordingTargetBase::get_bone_rest);
		ClassDB::bind_method("set_stream", &RecordingTargetBase::set_stream);
		ClassDB::bind_method("play", &RecordingTargetBase::play);
		ClassDB::bind_method("stop", &RecordingTargetBase::stop);
		ClassDB::bind_method("set_volume_db", &RecordingTargetBase::set_volume_db);
		ClassDB::bind_method("set_value", &RecordingTargetBase::set_value);
		ClassDB::bind_method("get_value", &RecordingTargetBase::get_value);
		ClassDB::bind_method("touch", &RecordingTargetBase::touch);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	}

public:
	Transform transform;
	Transform bone_rest; // of bone 0, "hip"
	Transform bone_pose;
	float value = 0;
	std::function<void(float)> on_value;

	void set_transform(const Transform &p_xform) { transform = p_xform; }
	void set_bone_pose(int p_bone, const Transform &p_pose) {
		bone_pose = p_pose;
		log("set_bone_pose(" + itos(p_bone) + ")");
	}
	int find_bone(const String &p_name) const { return p_name == "hip" ? 0 : -1; }
	Transform get_bone_rest(int p_bone) const { return bone_rest; }
	void set_stream(const RES &p_stream) { log("set_stream"); }
	void play(float p_from) { log("play(" + String::num(p_from) + ")"); }
	void stop() { log("stop"); }
	void set_volume_db(float p_db) { log("set_volume_db(" + String::num(p_db) + ")"); }
	void set_value(float p_value) {
		value = p_value;
		if (on_value) {
			on_value(p_value);
		}
	}
	float get_value() const { return value; }
	void touch(int p_a, int p_b, int p_c, int p_d, int p_e) { log("touch(" + itos(p_a + p_b + p_c + p_d + p_e) + ")"); }

	static void register_once() {
		static bool done = false;
		if (!done) {
			ClassDB::register_class<RecordingTargetBase>();
			done = true;
		}
	}
};

class RecordingTarget : public RecordingTargetBase {
};

class AnimationTreeFixture : public SceneFixture {
protected:
	Node *parent = nullptr;
	Node2D *target = nullptr;
	RecordingTarget *probe = nullptr;
	AnimationPlayer *player = nullptr;
	AnimationTree *tree = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		ProbeNode::register_once();
		RecordingTargetBase::register_once();
		parent = memnew(Node);
		root()->add_child(parent);
		target = memnew(Node2D);
		target->set_name("Target");
		parent->add_child(target);
		probe = memnew(RecordingTarget);
		probe->set_name("Probe");
		parent->add_child(probe);
		player = memnew(AnimationPlayer);
		player->set_name("Player");
		parent->add_child(player);
		tree = memnew(AnimationTree);
		tree->set_name("Tree");
		tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
		parent->add_child(tree);
		tree->set_animation_player(NodePath("../Player"));
		scene_log().clear();
	}

	// A linear value track on p_path from p_from at 0 to p_to at p_length.
	static int add_ramp(const Ref<Animation> &p_anim, const char *p_path, float p_from, float p_to) {
		const int t = p_anim->add_track(Animation::TYPE_VALUE);
		p_anim->track_set_path(t, NodePath(p_path));
		p_anim->track_insert_key(t, 0, p_from);
		if (p_anim->get_length() > 0) {
			p_anim->track_insert_key(t, p_anim->get_length(), p_to);
		}
		return t;
	}
	// An animation in the player whose Target:position:x ramps from p_from to p_to.
	Ref<Animation> ramp(const char *p_name, float p_from, float p_to, float p_length = 1, bool p_loop = false) {
		Ref<Animation> a;
		a.instance();
		a->set_length(p_length);
		a->set_loop(p_loop);
		add_ramp(a, "Target:position:x", p_from, p_to);
		player->add_animation(p_name, a);
		return a;
	}
	static Ref<AnimationNodeAnimation> anim_node(const char *p_animation) {
		Ref<AnimationNodeAnimation> n;
		n.instance();
		n->set_animation(p_animation);
		return n;
	}
	float x() const { return target->get_position().x; }
	std::vector<std::string> take_log() {
		std::vector<std::string> out = scene_log();
		scene_log().clear();
		return out;
	}
};

// A blend tree under a probe root, with animation nodes of lengths 1, 2
// and 4 (x ramps 0-1) to feed the node under test.
class BlendTreeFixture : public AnimationTreeFixture {
protected:
	Ref<AnimationNodeBlendTree> bt;
	Ref<ProbeNode> top;
	Ref<AnimationNodeAnimation> inputs[3];

	void SetUp() override {
		AnimationTreeFixture::SetUp();
		const char *names[] = { "one", "two", "four" };
		for (int i = 0; i < 3; i++) {
			ramp(names[i], 0, 1, float(1 << i));
			inputs[i] = anim_node(names[i]);
		}
		bt.instance();
		top.instance();
		top->add("BT", bt);
		tree->set_tree_root(top);
	}
	// Places p_mixer under the output with input i fed by inputs[i].
	void use(const Ref<AnimationNode> &p_mixer) {
		bt->add_node("Mix", p_mixer);
		bt->connect_node("output", 0, "Mix");
		const char *names[] = { "In0", "In1", "In2" };
		for (int i = 0; i < p_mixer->get_input_count(); i++) {
			bt->add_node(names[i], inputs[i]);
			bt->connect_node("Mix", i, names[i]);
		}
		top->emit_signal("tree_changed");
	}
};

#endif // QV_TEST_ANIMATION_TREE_FIXTURE_H
