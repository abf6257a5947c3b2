// AnimationPlayer track targets: each track path resolved once into a
// record shared by every track that reaches the same object (and bone),
// kept until anything may have invalidated it.

#include "scene/animation/animation_player.h"

#include "scene/3d/skeleton.h"
#include "scene/scene_string_names.h"

void AnimationPlayer::_ensure_node_caches(AnimationData *p_anim) {
	Animation *a = p_anim->animation.ptr();
	// A path changed in place keeps the count; only clear_caches picks it up.
	if (p_anim->node_cache.size() == a->get_track_count()) {
		return;
	}
	Node *parent = get_node(root);
	ERR_FAIL_COND(!parent);

	p_anim->node_cache.resize(a->get_track_count());
	for (int i = 0; i < a->get_track_count(); i++) {
		p_anim->node_cache.write[i] = nullptr;
		const NodePath path = a->track_get_path(i);
		RES resource;
		Vector<StringName> leftover_path;
		Node *child = parent->get_node_and_resource(path, resource, leftover_path);
		ERR_CONTINUE(!child);

		TrackNodeCacheKey key;
		key.id = resource.is_valid() ? resource->get_instance_id() : child->get_instance_id();
		// One subname on a skeleton names a bone, for every track type.
		Skeleton *sk = path.get_subname_count() == 1 ? Object::cast_to<Skeleton>(child) : nullptr;
		const bool names_bone = sk;
		if (names_bone) {
			key.bone_idx = sk->find_bone(path.get_subname(0));
			if (key.bone_idx == -1) {
				continue;
			}
		}

		if (!child->is_connected(SceneStringNames::get_singleton()->tree_exiting, this, "_node_removed")) {
			child->connect(SceneStringNames::get_singleton()->tree_exiting, this, "_node_removed", make_binds(child), CONNECT_ONESHOT);
		}

		TrackNodeCache *nc = &node_cache_map[key];
		p_anim->node_cache.write[i] = nc;
		nc->node = child;
		nc->node_id = child->get_instance_id();
		nc->resource = resource;
		Object *target = resource.is_valid() ? static_cast<Object *>(resource.ptr()) : child;

		switch (a->track_get_type(i)) {
			case Animation::TYPE_TRANSFORM: {
				nc->spatial = Object::cast_to<Spatial>(child);
				nc->skeleton = names_bone;
				if (names_bone) {
					nc->bone_idx = key.bone_idx;
				}
			} break;
			case Animation::TYPE_VALUE: {
				const StringName concat = path.get_concatenated_subnames();
				if (!nc->property_anim.has(concat)) {
					TrackNodeCache::PropertyAnim pa;
					pa.subpath = leftover_path;
					pa.object = target;
					pa.object_id = target->get_instance_id();
					pa.owner = nc;
					nc->property_anim[concat] = pa;
				}
			} break;
			case Animation::TYPE_BEZIER: {
				if (leftover_path.size()) {
					const StringName concat = path.get_concatenated_subnames();
					if (!nc->bezier_anim.has(concat)) {
						TrackNodeCache::BezierAnim ba;
						ba.bezier_property = leftover_path;
						ba.object = target;
						ba.object_id = target->get_instance_id();
						ba.owner = nc;
						nc->bezier_anim[concat] = ba;
					}
				}
			} break;
			default:
				break;
		}
	}
}

void AnimationPlayer::clear_caches() {
	_stop_playing_caches();
	node_cache_map.clear();
	for (Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		E->value().node_cache.resize(0);
	}
	cache_update_size = 0;
	cache_update_prop_size = 0;
	cache_update_bezier_size = 0;
	cache_serial++;
}

void AnimationPlayer::_node_removed(Node *p_node) {
	clear_caches();
}

void AnimationPlayer::_animation_changed() {
	clear_caches();
	emit_signal("caches_cleared");
	if (is_playing()) {
		playback.seeked = true;
	}
}

// Takes what to stop off the records first: a stopped node's own calls may
// clear the caches, and a sub-player stopping us finds nothing left to stop.
// A player its own track started is left running: this runs inside that
// player's own play, where stopping it would drop the cross-fade the play has
// just set up and the queue an animation's end hands on.
void AnimationPlayer::_stop_playing_caches() {
	struct Started {
		ObjectID node_id;
		bool audio;
		bool animation;
	};
	Vector<Started> started;
	for (Set<TrackNodeCache *>::Element *E = playing_caches.front(); E; E = E->next()) {
		const TrackNodeCache *nc = E->get();
		started.push_back({ nc->node_id, nc->audio_playing, nc->animation_playing });
	}
	playing_caches.clear();
	for (int i = 0; i < started.size(); i++) {
		Object *node = ObjectDB::get_instance(started[i].node_id);
		if (node && started[i].audio) {
			node->call("stop");
		}
		node = ObjectDB::get_instance(started[i].node_id);
		AnimationPlayer *player = Object::cast_to<AnimationPlayer>(node);
		if (player && player != this && started[i].animation) {
			player->stop();
		}
	}
}

void AnimationPlayer::set_root(const NodePath &p_root) {
	root = p_root;
	clear_caches();
}
