// AnimationTreePlayer's passes: when they run (idle or physics frames, the
// active switch, advance), the track table that maps every animated path to
// one shared target, and the pass itself: evaluate the graph, sum the
// weighted tracks of every reached animation per target, write each target
// once. Every target the caches reach is written in every pass, also with
// nothing summed into it (a transform then becomes the identity).

#include "scene/animation/animation_tree_player.h"

#include "core/math/aabb.h"
#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/deferred_free.h"

#include <cmath>

namespace {

Object *atp_live(const AnimationTreePlayer::Track &p_track) {
	Object *o = ObjectDB::get_instance(p_track.object_id);
	return o == p_track.object ? o : nullptr;
}

// The value a property accumulator starts from, by the property's type.
Variant atp_zero_of(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL: return Variant();
		case Variant::BOOL: return false;
		case Variant::INT: return 0;
		case Variant::REAL: return 0.0;
		case Variant::VECTOR2: return Vector2();
		case Variant::RECT2: return Rect2();
		case Variant::VECTOR3: return Vector3();
		case Variant::PLANE: return Plane();
		case Variant::QUAT: return Quat();
		case Variant::COLOR: return Color(0, 0, 0, 1);
		default: return Variant();
	}
}

Variant atp_blend(const Variant &a, const Variant &b, float w) {
	const Variant::Type ta = a.get_type();
	const Variant::Type tb = b.get_type();
	if (ta != tb) {
		if ((ta == Variant::INT && tb == Variant::REAL) || (ta == Variant::REAL && tb == Variant::INT)) {
			return float(a) + float(b) * w;
		}
		return a;
	}
	switch (ta) {
		case Variant::NIL: return Variant();
		case Variant::INT: {
			// Keys from files may sit at the ends of the range: a sum past it
			// would make the conversion undefined (two large positive keys
			// came out negative), so it is kept within it.
			const double sum = double(int(a)) + double(int(b)) * w + 0.5;
			return int(CLAMP(sum, double(INT32_MIN), double(INT32_MAX)));
		}
		case Variant::REAL: return double(a) + double(b) * w;
		case Variant::VECTOR2: return Vector2(a) + Vector2(b) * w;
		case Variant::VECTOR3: return Vector3(a) + Vector3(b) * w;
		case Variant::RECT2: {
			const Rect2 ra = a, rb = b;
			return Rect2(ra.position + rb.position * w, ra.size + rb.size * w);
		}
		case Variant::AABB: {
			const ::AABB ra = a, rb = b;
			return ::AABB(ra.position + rb.position * w, ra.size + rb.size * w);
		}
		case Variant::QUAT: return Quat(a) * Quat().slerp(Quat(b), w);
		case Variant::COLOR: {
			const Color ca = a, cb = b;
			return Color(MIN(1.0f, ca.r + cb.r * w), MIN(1.0f, ca.g + cb.g * w), MIN(1.0f, ca.b + cb.b * w), MIN(1.0f, ca.a + cb.a * w));
		}
		default: return w >= 0.5f ? b : a;
	}
}

} // namespace

void AnimationTreePlayer::_set_process(bool p_process, bool p_force) {
	if (processing == p_process && !p_force) {
		return;
	}
	_switch_processing(p_process && active);
	processing = p_process;
}

void AnimationTreePlayer::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	processing = active;
	reset_pending = p_active;
	_switch_processing(active);
}

// Only the kind of the current mode; a mode of neither kind switches nothing.
void AnimationTreePlayer::_switch_processing(bool p_enable) {
	switch (animation_process_mode) {
		case ANIMATION_PROCESS_PHYSICS:
			set_physics_process_internal(p_enable);
			break;
		case ANIMATION_PROCESS_IDLE:
			set_process_internal(p_enable);
			break;
	}
}

void AnimationTreePlayer::set_animation_process_mode(AnimationProcessMode p_mode) {
	if (animation_process_mode == p_mode) {
		return;
	}
	if (!processing) {
		animation_process_mode = p_mode;
		return;
	}
	_set_process(false, true);
	animation_process_mode = p_mode;
	_set_process(true, true);
}

void AnimationTreePlayer::advance(float p_time) {
	_process_animation(p_time);
}

void AnimationTreePlayer::reset() {
	reset_pending = true;
}

void AnimationTreePlayer::recompute_caches() {
	caches_dirty = true;
}

void AnimationTreePlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			WARN_DEPRECATED_MSG("AnimationTreePlayer has been deprecated. Use AnimationTree instead.");
			if (!processing) {
				set_physics_process_internal(false);
				set_process_internal(false);
			}
		} break;
		case NOTIFICATION_READY: {
			caches_dirty = true;
			if (!master_player.is_empty()) {
				_update_sources();
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (animation_process_mode == ANIMATION_PROCESS_IDLE && processing) {
				_process_animation(get_process_delta_time());
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (animation_process_mode == ANIMATION_PROCESS_PHYSICS && processing) {
				_process_animation(get_physics_process_delta_time());
			}
		} break;
	}
}

AnimationTreePlayer::Track *AnimationTreePlayer::_find_track(const NodePath &p_path) {
	Node *parent = get_node(base_path);
	ERR_FAIL_COND_V(!parent, NULL);

	RES resource;
	Vector<StringName> leftover_path;
	Node *child = parent->get_node_and_resource(p_path, resource, leftover_path);
	if (!child) {
		WARN_PRINT("Animation track references unknown Node: '" + String(p_path) + "'.");
		return nullptr;
	}

	Skeleton *sk = Object::cast_to<Skeleton>(child);
	const bool skeleton = sk;
	int bone = -1;
	if (p_path.get_subname_count() && skeleton) {
		bone = sk->find_bone(p_path.get_subname(0));
	}

	TrackKey key;
	key.object_id = child->get_instance_id();
	key.subpath_name = p_path.get_concatenated_subnames();
	key.bone_index = bone;
	Map<TrackKey, Track>::Element *E = track_map.find(key);
	if (!E) {
		Track tr;
		tr.object = resource.is_valid() ? static_cast<Object *>(resource.ptr()) : child;
		tr.object_id = tr.object->get_instance_id();
		tr.skeleton = skeleton;
		tr.spatial = Object::cast_to<Spatial>(child);
		tr.bone_index = bone;
		if (bone == -1) {
			tr.subpath = leftover_path;
		}
		E = track_map.insert(key, tr);
	}
	return &E->value();
}

void AnimationTreePlayer::_recompute_caches(const StringName &p_node) {
	ERR_FAIL_COND(!node_map.has(p_node));
	NodeBase *nb = node_map[p_node];
	if (nb->type == NODE_ANIMATION) {
		AnimationNode *an = static_cast<AnimationNode *>(nb);
		an->track_links.clear();
		if (an->animation.is_valid()) {
			for (int i = 0; i < an->animation->get_track_count(); i++) {
				Track *tr = _find_track(an->animation->track_get_path(i));
				if (tr) {
					TrackLink tl;
					tl.track_index = i;
					tl.track = tr;
					an->track_links.push_back(tl);
				}
			}
		}
	}
	for (int i = 0; i < nb->inputs.size(); i++) {
		_recompute_caches(nb->inputs[i].source);
	}
}

void AnimationTreePlayer::_process_animation(float p_delta) {
	// A method track calling advance (or reaching this player) would rebuild
	// the table under the pass walking it.
	ERR_FAIL_COND(pass_depth > 0);
	run_deferring_free(this, [&]() {
		pass_depth++;
		_run_pass(p_delta);
		pass_depth--;
		for (int i = 0; i < retired.size(); i++) {
			memdelete(retired[i]);
		}
		retired.resize(0);
	});
}

void AnimationTreePlayer::_run_pass(float p_delta) {
	if (connect_state != CONNECT_COMPLETE) {
		return;
	}
	if (caches_dirty) {
		// Links of nodes the output does not reach would point into the old table.
		for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
			if (E->value()->type == NODE_ANIMATION) {
				static_cast<AnimationNode *>(E->value())->track_links.clear();
			}
		}
		track_map.clear();
		_recompute_caches(out_name);
		caches_dirty = false;
	}

	reached_animations = nullptr;
	AnimationNode *prev = nullptr;
	if (reset_pending) {
		_process_node(out_name, &prev, 0, true);
		reset_pending = false;
	} else {
		_process_node(out_name, &prev, p_delta);
	}

	_clear_accumulators();
	_blend_tracks();
	_apply_tracks();
}

void AnimationTreePlayer::_clear_accumulators() {
	for (Map<TrackKey, Track>::Element *E = track_map.front(); E; E = E->next()) {
		Track &tr = E->value();
		tr.location = Vector3();
		tr.rotation = Quat();
		tr.scale_offset = Vector3();
		Object *o = atp_live(tr);
		tr.value = o && tr.subpath.size() ? atp_zero_of(o->get_indexed(tr.subpath)) : Variant();
	}
}

void AnimationTreePlayer::_blend_tracks() {
	for (AnimationNode *an = reached_animations; an; an = an->next_reached) {
		if (an->animation.is_null() || an->skip) {
			continue;
		}
		// Held: a called method may give the node another animation.
		const Ref<Animation> a = an->animation;
		for (List<TrackLink>::Element *E = an->track_links.front(); E; E = E->next()) {
			const TrackLink &tl = E->get();
			if (!tl.track || tl.track_index < 0 || double(tl.weight) < 0.00001 || !a->track_is_enabled(tl.track_index)) {
				continue;
			}
			_blend_link(an, tl);
		}
	}
}

void AnimationTreePlayer::_blend_link(AnimationNode *an, const TrackLink &p_link) {
	const Ref<Animation> a = an->animation;
	Track &tr = *p_link.track;
	const int i = p_link.track_index;
	const float w = p_link.weight;
	const float t = an->time;
	switch (a->track_get_type(i)) {
		case Animation::TYPE_TRANSFORM: {
			Vector3 loc;
			Quat rot;
			Vector3 scale;
			// A track without keys gives no transform: going on with the
			// zero scale it leaves would collapse the node to nothing.
			if (a->transform_track_interpolate(i, t, &loc, &rot, &scale) != OK) {
				return;
			}
			tr.location += loc * w;
			tr.scale_offset += (scale - Vector3(1, 1, 1)) * w;
			tr.rotation = tr.rotation * Quat().slerp(rot, w);
		} break;
		case Animation::TYPE_VALUE: {
			if (a->value_track_get_update_mode(i) == Animation::UPDATE_CONTINUOUS) {
				tr.value = atp_blend(tr.value, a->value_track_interpolate(i, t), w);
			} else {
				// Before the first key the search finds none (-1): the key
				// read reports it and gives Nil.
				tr.value = a->track_get_key_value(i, a->track_find_key(i, t));
			}
		} break;
		case Animation::TYPE_METHOD: {
			List<int> indices;
			a->method_track_get_key_indices(i, t, an->step, &indices);
			for (List<int>::Element *K = indices.front(); K; K = K->next()) {
				const StringName method = a->method_track_get_name(i, K->get());
				Vector<Variant> params = a->method_track_get_params(i, K->get());
				params.resize(5);
				// Each call may free the target: find it again before every call.
				Object *o = atp_live(tr);
				if (!o) {
					return;
				}
				o->call(method, params[0], params[1], params[2], params[3], params[4]);
			}
		} break;
		default:
			break;
	}
}

void AnimationTreePlayer::_apply_tracks() {
	for (Map<TrackKey, Track>::Element *E = track_map.front(); E; E = E->next()) {
		const Track &tr = E->value();
		Object *o = atp_live(tr);
		if (!o) {
			continue;
		}
		if (tr.subpath.size()) {
			o->set_indexed(tr.subpath, tr.value);
			continue;
		}
		Transform xform;
		xform.origin = tr.location;
		xform.basis.set_quat_scale(tr.rotation, Vector3(1, 1, 1) + tr.scale_offset);
		// The object is the node itself unless the path reached a resource.
		if (tr.bone_index >= 0 && tr.skeleton) {
			if (Skeleton *sk = Object::cast_to<Skeleton>(o)) {
				sk->set_bone_pose(tr.bone_index, xform);
			}
		} else if (tr.bone_index == -1 && tr.spatial) {
			if (Spatial *sp = Object::cast_to<Spatial>(o)) {
				sp->set_transform(xform);
			}
		}
	}
}
