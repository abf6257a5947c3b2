/*
 * Keeps a map from animation name to frames, speed and loop flag, edited by name from code, from
 * scripts and by the stored "animations" property. The getters and setters of one animation look
 * its name up first; an unknown name is reported and answered with 0, false or a null texture. The
 * constructor and clear_all both leave one empty animation, "default", and _set_frames relies on
 * that. Normal maps are ordinary animations in the same map, reached by a second lookup through
 * normal_name.
 */
#include "scene/resources/sprite_frames.h"

#include "core/object/class_db.h"
#include "core/templates/sort_array.h"

// Shared by the constructor, clear_all and the lookup in _set_frames, which uses the found element
// unchecked, so the three must agree on the name.
static const char *DEFAULT_ANIMATION = "default";

SpriteFrames::SpriteFrames() {
	add_animation(DEFAULT_ANIMATION);
}

// A name already present is refused with an error, so adding never wipes existing frames. For
// "walk" the companion name becomes "walk_normal"; only the name is recorded, no second animation
// is created.
void SpriteFrames::add_animation(const StringName &p_anim) {
	ERR_FAIL_COND(animations.has(p_anim));
	animations[p_anim] = Anim();
	animations[p_anim].normal_name = String(p_anim) + "_normal";
}

void SpriteFrames::rename_animation(const StringName &p_prev, const StringName &p_next) {
	ERR_FAIL_COND(!animations.has(p_prev));
	// This also refuses renaming an animation to its own name, which would otherwise be erased and
	// inserted again.
	ERR_FAIL_COND(animations.has(p_next));
	// The copy is taken before the erase, which destroys the element along with its frames.
	Anim anim = animations[p_prev];
	animations.erase(p_prev);
	animations[p_next] = anim;
	// The companion name follows the new name: after "walk" becomes "run", normal maps are looked
	// up in "run_normal". An existing "walk_normal" keeps its own name and has to be renamed
	// separately to stay paired.
	animations[p_next].normal_name = String(p_next) + "_normal";
}

// Appends in map order to the caller's list, which must not be null and is not emptied first.
void SpriteFrames::get_animation_list(List<StringName> *r_animations) const {
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		r_animations->push_back(E->key());
	}
}

Vector<String> SpriteFrames::get_animation_names() const {
	Vector<String> names;
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	// Sorting the strings makes the result alphabetical whatever order the map keeps its keys in.
	names.sort();
	return names;
}

void SpriteFrames::set_animation_speed(const StringName &p_anim, float p_fps) {
	// A speed of 0 is accepted; a negative one is refused and the old speed stays.
	ERR_FAIL_COND(p_fps < 0);
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	E->value().speed = p_fps;
}

float SpriteFrames::get_animation_speed(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND_V(!E, 0);
	return E->value().speed;
}

void SpriteFrames::set_animation_loop(const StringName &p_anim, bool p_loop) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	E->value().loop = p_loop;
}

bool SpriteFrames::get_animation_loop(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND_V(!E, false);
	return E->value().loop;
}

void SpriteFrames::add_frame(const StringName &p_anim, const Ref<Texture> &p_frame, int p_at_pos) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	Vector<Ref<Texture>> &list = E->value().frames;
	// With three frames, position 1 inserts before the old frame 1 and shifts the rest up, while
	// -1, 3 or 99 appends. An out-of-range position is therefore no error.
	if (p_at_pos >= 0 && p_at_pos < list.size()) {
		list.insert(p_at_pos, p_frame);
	} else {
		list.push_back(p_frame);
	}
	emit_changed();
}

int SpriteFrames::get_frame_count(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND_V(!E, 0);
	return E->value().frames.size();
}

Ref<Texture> SpriteFrames::get_frame(const StringName &p_anim, int p_idx) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND_V(!E, Ref<Texture>());
	ERR_FAIL_COND_V(p_idx < 0, Ref<Texture>());
	// A negative index is reported, but one past the end quietly gives null. Callers cannot tell
	// that null from an empty frame stored in the list.
	if (p_idx >= E->value().frames.size()) {
		return Ref<Texture>();
	}
	return E->value().frames[p_idx];
}

Ref<Texture> SpriteFrames::get_normal_frame(const StringName &p_anim, int p_idx) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND_V(!E, Ref<Texture>());
	ERR_FAIL_COND_V(p_idx < 0, Ref<Texture>());
	// Frame 2 of "walk" pairs with frame 2 of "walk_normal". A missing companion, or one with
	// fewer frames, means there is no normal map and is not an error.
	const Map<StringName, Anim>::Element *EN = animations.find(E->value().normal_name);
	if (!EN || p_idx >= EN->value().frames.size()) {
		return Ref<Texture>();
	}
	return EN->value().frames[p_idx];
}

void SpriteFrames::set_frame(const StringName &p_anim, int p_idx, const Ref<Texture> &p_frame) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(p_idx < 0);
	// Replaces existing frames only; the list never grows here, add_frame does that.
	if (p_idx >= E->value().frames.size()) {
		return;
	}
	E->value().frames.write[p_idx] = p_frame;
}

void SpriteFrames::remove_frame(const StringName &p_anim, int p_idx) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	E->value().frames.remove(p_idx);
	emit_changed();
}

void SpriteFrames::clear(const StringName &p_anim) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	ERR_FAIL_COND(!E);
	// Only the frames go; the animation keeps its name, speed and loop flag.
	E->value().frames.resize(0);
	emit_changed();
}

void SpriteFrames::clear_all() {
	animations.clear();
	add_animation(DEFAULT_ANIMATION);
}

// A stored frame: a texture, or an empty frame for anything else.
static Ref<Texture> _stored_frame(const Variant &p_value) {
	return Ref<Texture>(Object::cast_to<Texture>(p_value.operator Object *()));
}

void SpriteFrames::_set_frames(const Array &p_frames) {
	// Drops every animation, not just the default one, and guarantees that the lookup below finds
	// an element.
	clear_all();
	Map<StringName, Anim>::Element *E = animations.find(DEFAULT_ANIMATION);
	E->value().frames.resize(p_frames.size());
	for (int i = 0; i < p_frames.size(); i++) {
		E->value().frames.write[i] = _stored_frame(p_frames[i]);
	}
}

Array SpriteFrames::_get_animations() const {
	Array anims;
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		Dictionary d;
		// These four keys are the ones _set_animations demands, so a key renamed here must be
		// renamed there too.
		d["name"] = E->key();
		d["speed"] = E->value().speed;
		d["loop"] = E->value().loop;
		Array frames;
		for (int i = 0; i < E->value().frames.size(); i++) {
			frames.push_back(E->value().frames[i]);
		}
		d["frames"] = frames;
		anims.push_back(d);
	}
	return anims;
}

void SpriteFrames::_set_animations(const Array &p_animations) {
	// Unlike clear_all this does not put "default" back: the loaded array alone decides which
	// animations exist.
	animations.clear();
	for (int i = 0; i < p_animations.size(); i++) {
		const Dictionary d = p_animations[i];
		// An entry lacking any of the four keys is reported and skipped, and the loop goes on with
		// the next one.
		ERR_CONTINUE(!d.has("name"));
		ERR_CONTINUE(!d.has("speed"));
		ERR_CONTINUE(!d.has("loop"));
		ERR_CONTINUE(!d.has("frames"));
		Anim anim;
		anim.speed = d["speed"];
		anim.loop = d["loop"];
		const Array frames = d["frames"];
		anim.frames.resize(frames.size());
		for (int j = 0; j < frames.size(); j++) {
			// An entry that is no texture still takes its slot as an empty frame, so later frames
			// keep their indices.
			anim.frames.write[j] = _stored_frame(frames[j]);
		}
		// If two entries share a name, the later one replaces the earlier.
		animations[StringName(String(d["name"]))] = anim;
	}
}

void SpriteFrames::_bind_methods() {
	ClassDB::bind_method("add_animation", &SpriteFrames::add_animation);
	ClassDB::bind_method("has_animation", &SpriteFrames::has_animation);
	ClassDB::bind_method("remove_animation", &SpriteFrames::remove_animation);
	ClassDB::bind_method("rename_animation", &SpriteFrames::rename_animation);
	ClassDB::bind_method("get_animation_names", &SpriteFrames::_get_animation_names);
	ClassDB::bind_method("set_animation_speed", &SpriteFrames::set_animation_speed);
	ClassDB::bind_method("get_animation_speed", &SpriteFrames::get_animation_speed);
	ClassDB::bind_method("set_animation_loop", &SpriteFrames::set_animation_loop);
	ClassDB::bind_method("get_animation_loop", &SpriteFrames::get_animation_loop);
	ClassDB::bind_method("add_frame", &SpriteFrames::add_frame, -1);
	ClassDB::bind_method("get_frame_count", &SpriteFrames::get_frame_count);
	ClassDB::bind_method("get_frame", &SpriteFrames::get_frame);
	ClassDB::bind_method("set_frame", &SpriteFrames::set_frame);
	ClassDB::bind_method("remove_frame", &SpriteFrames::remove_frame);
	ClassDB::bind_method("clear", &SpriteFrames::clear);
	ClassDB::bind_method("clear_all", &SpriteFrames::clear_all);
	ClassDB::bind_method("_set_frames", &SpriteFrames::_set_frames);
	ClassDB::bind_method("_get_frames", &SpriteFrames::_get_frames);
	ClassDB::bind_method("_set_animations", &SpriteFrames::_set_animations);
	ClassDB::bind_method("_get_animations", &SpriteFrames::_get_animations);

	// Usage 0 keeps this property out of both storage and the editor. Writing it fills the default
	// animation through _set_frames; reading it gives an empty array.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "frames", PROPERTY_HINT_NONE, "", 0), "_set_frames", "_get_frames");
	// Stored and sent, not shown; bit 20 marks it internal.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "animations", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "_set_animations", "_get_animations");
}
