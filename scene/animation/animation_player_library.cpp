// AnimationPlayer library: the named animations, the animation that
// follows each one, the cross-fade times between pairs and the autoplay
// name. Every listing leaves the player sorted by text.

#include "scene/animation/animation_player.h"

#include "core/templates/sort_array.h"

Error AnimationPlayer::add_animation(const StringName &p_name, const Ref<Animation> &p_animation) {
	ERR_FAIL_COND_V(p_animation.is_null(), ERR_INVALID_PARAMETER);
	if (animation_set.has(p_name)) {
		// The replaced animation gives back its connection before the reference is overwritten;
		// otherwise its later track changes would still clear this player's caches.
		_unref_anim(animation_set[p_name].animation);
		animation_set[p_name].animation = p_animation;
		// _ensure_node_caches compares track counts only, so a replacement with the same number of
		// tracks would go on using the old animation's targets. A new entry has no records yet and
		// needs no clearing.
		clear_caches();
	} else {
		AnimationData ad;
		ad.animation = p_animation;
		ad.name = p_name;
		animation_set[p_name] = ad;
	}
	// Counted: one resource under several names holds one connection.
	p_animation->connect("tracks_changed", this, "_animation_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	return OK;
}

void AnimationPlayer::remove_animation(const StringName &p_name) {
	ERR_FAIL_COND(!animation_set.has(p_name));
	// Evaluation works through pointers to library entries, so playback ends before the erase
	// destroys this one.
	stop();
	_unref_anim(animation_set[p_name].animation);
	animation_set.erase(p_name);
	clear_caches();
}

// Gives back one counted connection. If the resource is still listed under another name, the
// signal stays connected for that one.
void AnimationPlayer::_unref_anim(const Ref<Animation> &p_anim) {
	Ref<Animation>(p_anim)->disconnect("tracks_changed", this, "_animation_changed");
}

void AnimationPlayer::rename_animation(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(!animation_set.has(p_name));
	// A slash would not survive the stored form: _set reads a name only up to the next slash, so
	// "next/a/b" would be taken as "a".
	ERR_FAIL_COND(String(p_new_name).find("/") != -1 || String(p_new_name).find(":") != -1);
	// Renaming an animation to its present name is refused here too.
	ERR_FAIL_COND(animation_set.has(p_new_name));

	stop();
	AnimationData ad = animation_set[p_name];
	ad.name = p_new_name;
	animation_set.erase(p_name);
	animation_set[p_new_name] = ad;

	// Changed pairs are collected first because blend_times must not be altered while it is
	// walked. Renaming "walk" to "run" turns (walk, idle) = 0.2 into (run, idle) = 0.2; the pair
	// (walk, walk) gets both sides changed in one pass.
	List<BlendKey> to_erase;
	Map<BlendKey, float> to_insert;
	for (Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
		BlendKey bk = E->key();
		BlendKey new_bk = bk;
		bool erase = false;
		if (bk.from == p_name) {
			new_bk.from = p_new_name;
			erase = true;
		}
		if (bk.to == p_name) {
			new_bk.to = p_new_name;
			erase = true;
		}
		if (erase) {
			to_erase.push_back(bk);
			to_insert[new_bk] = E->value();
		}
	}
	while (to_erase.size()) {
		blend_times.erase(to_erase.front()->get());
		to_erase.erase(to_erase.front());
	}
	while (to_insert.size()) {
		blend_times[to_insert.front()->key()] = to_insert.front()->value();
		to_insert.erase(to_insert.front());
	}

	if (autoplay == String(p_name)) {
		autoplay = p_new_name;
	}
	clear_caches();
}

bool AnimationPlayer::has_animation(const StringName &p_name) const {
	return animation_set.has(p_name);
}

Ref<Animation> AnimationPlayer::get_animation(const StringName &p_name) const {
	ERR_FAIL_COND_V(!animation_set.has(p_name), Ref<Animation>());
	return animation_set[p_name].animation;
}

void AnimationPlayer::get_animation_list(List<StringName> *p_animations) const {
	// The names are copied to String so that the sort goes by their text. Results are appended;
	// whatever p_animations already holds stays in front.
	List<String> anims;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		anims.push_back(E->key());
	}
	anims.sort();
	for (List<String>::Element *E = anims.front(); E; E = E->next()) {
		p_animations->push_back(E->get());
	}
}

PoolVector<String> AnimationPlayer::_get_animation_list() const {
	List<StringName> animations;
	get_animation_list(&animations);
	PoolVector<String> ret;
	while (animations.size()) {
		ret.push_back(animations.front()->get());
		animations.erase(animations.front());
	}
	return ret;
}

// A resource listed under several names yields the first one in map order. An unlisted one yields
// an empty name.
StringName AnimationPlayer::find_animation(const Ref<Animation> &p_animation) const {
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		if (E->value().animation == p_animation) {
			return E->key();
		}
	}
	return StringName();
}

void AnimationPlayer::animation_set_next(const StringName &p_animation, const StringName &p_next) {
	ERR_FAIL_COND(!animation_set.has(p_animation));
	// p_next is not checked, so a loader can set a successor before that animation exists.
	animation_set[p_animation].next = p_next;
}

StringName AnimationPlayer::animation_get_next(const StringName &p_animation) const {
	if (!animation_set.has(p_animation)) {
		return StringName();
	}
	return animation_set[p_animation].next;
}

void AnimationPlayer::set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time) {
	ERR_FAIL_COND(!animation_set.has(p_animation1));
	ERR_FAIL_COND(!animation_set.has(p_animation2));
	ERR_FAIL_COND(p_time < 0);
	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	// Zero is stored as a missing pair, which get_blend_time reads back as 0. Pairs are
	// directional: a time for (idle, walk) says nothing about (walk, idle).
	if (p_time == 0) {
		blend_times.erase(bk);
	} else {
		blend_times[bk] = p_time;
	}
}

float AnimationPlayer::get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const {
	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	const Map<BlendKey, float>::Element *E = blend_times.find(bk);
	return E ? E->value() : 0;
}

void AnimationPlayer::set_autoplay(const String &p_name) {
	if (is_inside_tree()) {
		WARN_PRINT("Setting autoplay after the node has been added to the scene has no effect.");
	}
	// The name is stored even after the warning, and without checking that such an animation
	// exists.
	autoplay = p_name;
}
