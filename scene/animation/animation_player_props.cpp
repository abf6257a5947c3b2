// AnimationPlayer's stored form: the library as anims/NAME, the next chain
// as next/NAME and the cross-fade times as "blend_times" (flat triples).
// The property list puts every anims/ entry before the next/ entries and
// the blend times last, so a loader applying them in order creates the
// entries before it names them.

#include "scene/animation/animation_player.h"

#include "core/object/class_db.h"

namespace {
// The stored entries in the text order of their names.
struct PropertyNameOrder {
	bool operator()(const PropertyInfo &a, const PropertyInfo &b) const { return a.name < b.name; }
};
} // namespace

// True means the name belongs to this class, not that the value was accepted: add_animation,
// animation_set_next and set_blend_time report their own refusals, and the result is still true.
bool AnimationPlayer::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.begins_with("playback/play")) {
		set_current_animation(p_value);
	} else if (name.begins_with("anims/")) {
		// Slice 1 is the text between the first and second slash, so "anims/walk" gives "walk".
		const String which = name.get_slicec('/', 1);
		add_animation(which, p_value);
	} else if (name.begins_with("next/")) {
		const String which = name.get_slicec('/', 1);
		animation_set_next(which, p_value);
	} else if (p_name == "blend_times") {
		const Array array = p_value;
		const int len = array.size();
		// A partial triple rejects the whole array before any time is set. Six elements make two
		// triples, read from indices 0 to 2 and 3 to 5.
		ERR_FAIL_COND_V(len % 3, false);
		for (int i = 0; i < len / 3; i++) {
			const StringName from = array[i * 3 + 0];
			const StringName to = array[i * 3 + 1];
			const float time = array[i * 3 + 2];
			// Both animations must already be listed or the pair is refused, which is why the
			// blend times have to be applied after the anims/ entries.
			set_blend_time(from, to, time);
		}
	} else {
		return false;
	}
	return true;
}

bool AnimationPlayer::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "playback/play") {
		r_ret = get_current_animation();
	} else if (name.begins_with("anims/")) {
		const String which = name.get_slicec('/', 1);
		r_ret = get_animation(which);
	} else if (name.begins_with("next/")) {
		const String which = name.get_slicec('/', 1);
		r_ret = String(animation_get_next(which));
	} else if (name == "blend_times") {
		Array array;
		// Writes from, to and time in the order _set reads them back. Zero times never appear,
		// since set_blend_time erases those pairs.
		for (const Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
			array.push_back(String(E->key().from));
			array.push_back(String(E->key().to));
			array.push_back(E->value());
		}
		r_ret = array;
	} else {
		return false;
	}
	return true;
}

void AnimationPlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> anim_names;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		anim_names.push_back(PropertyInfo(Variant::OBJECT, "anims/" + String(E->key()), PROPERTY_HINT_RESOURCE_TYPE, "Animation", PROPERTY_USAGE_NOEDITOR | 1048576 | PROPERTY_USAGE_DUPLICATE_UNSHARED));
		// An animation without a successor gets no next/ entry; reading one anyway gives an empty
		// string.
		if (E->value().next != StringName()) {
			anim_names.push_back(PropertyInfo(Variant::STRING, "next/" + String(E->key()), PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576));
		}
	}
	// Sorting full names groups them by prefix: "anims/" comes before "next/" because a sorts
	// before n. Within a group the order follows the animation names, so it does not depend on the
	// map's order.
	anim_names.sort_custom<PropertyNameOrder>();
	for (List<PropertyInfo>::Element *E = anim_names.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
	p_list->push_back(PropertyInfo(Variant::ARRAY, "blend_times", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576));
}

void AnimationPlayer::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "current_animation") {
		List<String> names;
		for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
			names.push_back(E->key());
		}
		names.sort();
		// Added after the sort so that it stays first whatever the names are. With idle and walk
		// listed, the hint becomes "[stop],idle,walk".
		names.push_front("[stop]");
		String hint;
		for (List<String>::Element *E = names.front(); E; E = E->next()) {
			if (E != names.front()) {
				hint += ",";
			}
			hint += E->get();
		}
		p_property.hint_string = hint;
	}
}

void AnimationPlayer::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String pf = p_function;
	// Only the first argument of these methods is an animation name. Options carry their own
	// quotes so they can be inserted as string literals.
	if (p_idx == 0 && (pf == "play" || pf == "play_backwards" || pf == "remove_animation" || pf == "has_animation" || pf == "queue")) {
		List<StringName> al;
		get_animation_list(&al);
		for (List<StringName>::Element *E = al.front(); E; E = E->next()) {
			r_options->push_back("\"" + String(E->get()) + "\"");
		}
	}
	// Runs for every function, so the base class's suggestions are kept alongside the names.
	Node::get_argument_options(p_function, p_idx, r_options);
}
