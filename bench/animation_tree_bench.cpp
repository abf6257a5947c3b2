// One frame of 100 AnimationTrees, each blending 8 animations of 60
// transform tracks through a blend tree of Blend2 nodes (every animation at
// weight 1/8), against a plain loop that samples the same keys and folds
// them with glm's mix and slerp into one matrix per track. The frame budget
// is 1 ms.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/animation.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <vector>

namespace {

const int TREES = 100;
const int ANIMATIONS = 8;
const int TRACKS = 60;
const int KEYS = 4;
const float LENGTH = 1;
const float FRAME = 0.0167f;

// A key's location, rotation angle (about y) and scale, from its numbers.
Vector3 key_location(int p_anim, int p_track, int p_key) {
	return Vector3(float((p_anim * 3 + p_track + p_key * 5) % 11), float(p_key), float(p_track % 7));
}
float key_angle(int p_anim, int p_track, int p_key) {
	return 0.1f * float((p_anim + p_track * 3 + p_key * 7) % 31);
}
float key_scale(int p_anim, int p_key) {
	return 1.0f + 0.1f * float((p_anim + p_key) % 5);
}

// Takes the transforms the tree writes, as a 3D node would, by name.
class BenchSpatialBase : public Node {
	QVCLASS(BenchSpatialBase, Node);

protected:
	static void _bind_methods() { ClassDB::bind_method("set_transform", &BenchSpatialBase::set_transform); }

public:
	Transform transform;
	void set_transform(const Transform &p_xform) { transform = p_xform; }
};
class BenchSpatial : public BenchSpatialBase {
public:
	bool is_class(const String &p_class) const override { return p_class == "Spatial" || BenchSpatialBase::is_class(p_class); }
};

Ref<AnimationNodeAnimation> leaf(const String &p_animation) {
	Ref<AnimationNodeAnimation> n;
	n.instance();
	n->set_animation(p_animation);
	return n;
}

// Output <- a binary tree of seven Blend2 at 0.5 over the eight animations.
Ref<AnimationNodeBlendTree> make_graph() {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	for (int i = 0; i < ANIMATIONS; i++) {
		bt->add_node("A" + itos(i), leaf("a" + itos(i)));
	}
	for (int i = 1; i < ANIMATIONS; i++) {
		Ref<AnimationNodeBlend2> mix;
		mix.instance();
		bt->add_node("M" + itos(i), mix);
	}
	// Mixer i takes children 2i and 2i + 1; indices from 8 up are the animations.
	auto name_of = [](int p_index) { return p_index >= ANIMATIONS ? "A" + itos(p_index - ANIMATIONS) : "M" + itos(p_index); };
	for (int i = 1; i < ANIMATIONS; i++) {
		bt->connect_node(name_of(i), 0, name_of(2 * i));
		bt->connect_node(name_of(i), 1, name_of(2 * i + 1));
	}
	bt->connect_node("output", 0, "M1");
	return bt;
}

void BM_AnimationTree_Frame100Trees(benchmark::State &state) {
	BenchScene scene;
	ClassDB::register_class<BenchSpatialBase>();
	Node *world = memnew(Node);
	scene.tree->get_root()->add_child(world);
	// One set of animations for every rig, as instances of one scene share
	// the resources of its file (and as the reference loop shares its keys).
	std::vector<Ref<Animation>> animations;
	for (int a = 0; a < ANIMATIONS; a++) {
		Ref<Animation> anim;
		anim.instance();
		anim->set_length(LENGTH);
		anim->set_loop(true);
		for (int t = 0; t < TRACKS; t++) {
			const int track = anim->add_track(Animation::TYPE_TRANSFORM);
			anim->track_set_path(track, NodePath("B" + itos(t)));
			for (int k = 0; k < KEYS; k++) {
				const Vector3 s = Vector3(1, 1, 1) * key_scale(a, k);
				anim->transform_track_insert_key(track, LENGTH * k / KEYS, key_location(a, t, k), Quat(Vector3(0, 1, 0), key_angle(a, t, k)), s);
			}
		}
		animations.push_back(anim);
	}
	std::vector<AnimationTree *> trees;
	for (int tr = 0; tr < TREES; tr++) {
		Node *rig = memnew(Node);
		world->add_child(rig);
		for (int t = 0; t < TRACKS; t++) {
			BenchSpatial *bone = memnew(BenchSpatial);
			bone->set_name("B" + itos(t));
			rig->add_child(bone);
		}
		AnimationPlayer *player = memnew(AnimationPlayer);
		player->set_name("Player");
		rig->add_child(player);
		for (int a = 0; a < ANIMATIONS; a++) {
			player->add_animation("a" + itos(a), animations[a]);
		}
		AnimationTree *tree = memnew(AnimationTree);
		tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
		rig->add_child(tree);
		tree->set_animation_player(NodePath("../Player"));
		tree->set_tree_root(make_graph());
		for (int i = 1; i < ANIMATIONS; i++) {
			tree->set("parameters/M" + itos(i) + "/blend_amount", 0.5f);
		}
		tree->advance(0); // builds the records and the parameters once
		trees.push_back(tree);
	}
	for (auto _ : state) {
		for (AnimationTree *tree : trees) {
			tree->advance(FRAME);
		}
	}
	state.SetItemsProcessed(state.iterations() * TREES * ANIMATIONS * TRACKS);
	memdelete(world);
	animations.clear();
}
BENCHMARK(BM_AnimationTree_Frame100Trees)->Unit(benchmark::kMicrosecond);

// The same keys in flat arrays, sampled by binary search with mix and slerp,
// folded as the tree folds (location and scale by the weight, rotation by its
// share of the weights), one matrix written per track and tree.
struct GlmTrack {
	float times[KEYS];
	glm::vec3 loc[KEYS];
	glm::quat rot[KEYS];
	glm::vec3 scale[KEYS];
};

void BM_GlmMixSlerp_Frame100Trees(benchmark::State &state) {
	std::vector<GlmTrack> tracks(ANIMATIONS * TRACKS);
	for (int a = 0; a < ANIMATIONS; a++) {
		for (int t = 0; t < TRACKS; t++) {
			GlmTrack &g = tracks[a * TRACKS + t];
			for (int k = 0; k < KEYS; k++) {
				const Vector3 l = key_location(a, t, k);
				g.times[k] = LENGTH * k / KEYS;
				g.loc[k] = glm::vec3(l.x, l.y, l.z);
				g.rot[k] = glm::angleAxis(key_angle(a, t, k), glm::vec3(0, 1, 0));
				g.scale[k] = glm::vec3(key_scale(a, k));
			}
		}
	}
	std::vector<glm::mat4> out(TREES * TRACKS);
	std::vector<float> pos(TREES, 0.0f);
	const float w = 1.0f / ANIMATIONS;
	for (auto _ : state) {
		for (int tr = 0; tr < TREES; tr++) {
			pos[tr] = std::fmod(pos[tr] + FRAME, LENGTH);
			const float p = pos[tr];
			for (int t = 0; t < TRACKS; t++) {
				glm::vec3 loc(0), scale(0);
				glm::quat rot(1, 0, 0, 0);
				float weight_sum = 0;
				for (int a = 0; a < ANIMATIONS; a++) {
					const GlmTrack &g = tracks[a * TRACKS + t];
					const int next = int(std::upper_bound(g.times, g.times + KEYS, p) - g.times);
					const int prev = next - 1;
					const int n = next < KEYS ? next : 0; // loops back to the first key
					const float t1 = next < KEYS ? g.times[next] : LENGTH;
					const float c = (p - g.times[prev]) / (t1 - g.times[prev]);
					const glm::vec3 l = glm::mix(g.loc[prev], g.loc[n], c);
					const glm::quat r = glm::slerp(g.rot[prev], g.rot[n], c);
					const glm::vec3 s = glm::mix(g.scale[prev], g.scale[n], c);
					if (a == 0) {
						loc = l;
						rot = r;
						scale = s;
						weight_sum = w;
						continue;
					}
					loc = glm::mix(loc, l, w);
					const float total = weight_sum + w;
					rot = glm::normalize(glm::slerp(r, rot, weight_sum / total));
					weight_sum = total;
					scale = glm::mix(scale, s, w);
				}
				glm::mat4 m = glm::translate(glm::mat4(1), loc) * glm::mat4_cast(rot);
				out[tr * TRACKS + t] = glm::scale(m, scale);
			}
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * TREES * ANIMATIONS * TRACKS);
}
BENCHMARK(BM_GlmMixSlerp_Frame100Trees)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_AnimationTree_Frame100Trees", "BM_GlmMixSlerp_Frame100Trees");

} // namespace
