/*
 * Exposes a list of audio buses and their effects as properties with path-like keys, so a layout
 * can be stored and rebuilt key by key. _get_property_list() names the keys, _get() reads them and
 * _set() writes them, growing the lists as higher indices arrive. Both accessors share
 * parse_key(), which only splits the key, so each checks the indices itself.
 */
#include "servers/audio/audio_bus_layout.h"

#include "core/object/class_db.h"

namespace {

// The members of a bus key, in the order they are listed.
enum BusMember {
	// These values index bus_members, so both must keep the same order. MEMBER_EFFECT stays last
	// before MEMBER_NONE, because the property list takes everything below it as a plain member.
	MEMBER_NAME,
	MEMBER_SOLO,
	MEMBER_MUTE,
	MEMBER_BYPASS_FX,
	MEMBER_VOLUME_DB,
	MEMBER_SEND,
	MEMBER_EFFECT,
	MEMBER_NONE,
};

struct MemberInfo {
	const char *name;
	Variant::Type type;
};

// The type is what the property list declares. The effect row is there for its name only: its keys
// are listed separately with their own types.
const MemberInfo bus_members[] = {
	{ "name", Variant::STRING },
	{ "solo", Variant::BOOL },
	{ "mute", Variant::BOOL },
	{ "bypass_fx", Variant::BOOL },
	{ "volume_db", Variant::REAL },
	{ "send", Variant::STRING },
	{ "effect", Variant::NIL },
};

// A parsed key: "bus/<bus>/<member>" or "bus/<bus>/effect/<effect>/<effect_member>".
struct Key {
	int bus = 0;
	// Stays so when the member name is unknown, which sends the accessors to their default case.
	BusMember member = MEMBER_NONE;
	int effect = 0;
	String effect_member;
};

// True means only that the key starts with "bus/". For example, "bus/2/effect/0/enabled" gives bus
// 2, MEMBER_EFFECT, effect 0 and effect_member "enabled".
bool parse_key(const StringName &p_name, Key &r_key) {
	const String key = p_name;
	if (!key.begins_with("bus/")) {
		return false;
	}
	r_key.bus = (int)key.get_slice("/", 1).to_int();
	const String member = key.get_slice("/", 2);
	for (int i = 0; i < MEMBER_NONE; i++) {
		if (member == bus_members[i].name) {
			r_key.member = (BusMember)i;
			break;
		}
	}
	if (r_key.member == MEMBER_EFFECT) {
		r_key.effect = (int)key.get_slice("/", 3).to_int();
		r_key.effect_member = key.get_slice("/", 4);
	}
	return true;
}

const uint32_t LAYOUT_USAGE = PROPERTY_USAGE_NOEDITOR | 0x100000;

} // namespace

bool AudioBusLayout::_set(const StringName &p_name, const Variant &p_value) {
	Key key;
	if (!parse_key(p_name, key)) {
		return false;
	}
	// Checked before the resize, so a key cannot ask for a negative or unbounded size.
	if (key.bus < 0 || key.bus >= MAX_BUSES) {
		return false;
	}
	// Keys may come in any order: index 3 on a layout of one bus makes four, and those between
	// wait for their own keys. It never shrinks the list.
	if (key.bus >= buses.size()) {
		buses.resize(key.bus + 1);
	}
	// Taken after the resize, which may move the elements.
	Bus &bus = buses.write[key.bus];
	switch (key.member) {
		case MEMBER_NAME:
			bus.name = p_value;
			return true;
		case MEMBER_SOLO:
			bus.solo = p_value.booleanize();
			return true;
		case MEMBER_MUTE:
			bus.mute = p_value.booleanize();
			return true;
		case MEMBER_BYPASS_FX:
			bus.bypass_fx = p_value.booleanize();
			return true;
		case MEMBER_VOLUME_DB:
			bus.volume_db = p_value;
			return true;
		case MEMBER_SEND:
			bus.send = p_value;
			return true;
		case MEMBER_EFFECT: {
			if (key.effect < 0 || key.effect >= MAX_EFFECTS) {
				return false;
			}
			if (key.effect >= bus.effects.size()) {
				bus.effects.resize(key.effect + 1);
			}
			Bus::Effect &fx = bus.effects.write[key.effect];
			if (key.effect_member == "effect") {
				// An object of another class casts to null, so the slot is emptied and the key
				// still counts as handled.
				fx.effect = Ref<AudioEffect>(Object::cast_to<AudioEffect>((Object *)p_value));
				return true;
			}
			if (key.effect_member == "enabled") {
				fx.enabled = p_value.booleanize();
				return true;
			}
			return false;
		}
		default:
			return false;
	}
}

bool AudioBusLayout::_get(const StringName &p_name, Variant &r_ret) const {
	Key key;
	// Reading never grows the list: an index past the end is simply not a property.
	if (!parse_key(p_name, key) || key.bus < 0 || key.bus >= buses.size()) {
		return false;
	}
	const Bus &bus = buses[key.bus];
	switch (key.member) {
		case MEMBER_NAME:
			r_ret = String(bus.name);
			return true;
		case MEMBER_SOLO:
			r_ret = bus.solo;
			return true;
		case MEMBER_MUTE:
			r_ret = bus.mute;
			return true;
		case MEMBER_BYPASS_FX:
			r_ret = bus.bypass_fx;
			return true;
		case MEMBER_VOLUME_DB:
			r_ret = bus.volume_db;
			return true;
		case MEMBER_SEND:
			r_ret = String(bus.send);
			return true;
		case MEMBER_EFFECT: {
			if (key.effect < 0 || key.effect >= bus.effects.size()) {
				return false;
			}
			const Bus::Effect &fx = bus.effects[key.effect];
			if (key.effect_member == "effect") {
				r_ret = fx.effect; // a counted value: savers keep only resources they hold
				return true;
			}
			if (key.effect_member == "enabled") {
				r_ret = fx.enabled;
				return true;
			}
			return false;
		}
		default:
			return false;
	}
}

// Indices ascend, so replaying the keys in this order adds one bus or effect at a time. A bus with
// one effect gives six plain keys and two for the effect.
void AudioBusLayout::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < buses.size(); i++) {
		const String prefix = "bus/" + itos(i) + "/";
		for (int m = 0; m < MEMBER_EFFECT; m++) {
			p_list->push_back(PropertyInfo(bus_members[m].type, prefix + bus_members[m].name, PROPERTY_HINT_NONE, "", LAYOUT_USAGE));
		}
		for (int j = 0; j < buses[i].effects.size(); j++) {
			const String fx = prefix + "effect/" + itos(j) + "/";
			p_list->push_back(PropertyInfo(Variant::OBJECT, fx + "effect", PROPERTY_HINT_NONE, "", LAYOUT_USAGE));
			p_list->push_back(PropertyInfo(Variant::BOOL, fx + "enabled", PROPERTY_HINT_NONE, "", LAYOUT_USAGE));
		}
	}
}

// A new layout already has bus 0; a stored "bus/0/name" replaces the name.
AudioBusLayout::AudioBusLayout() {
	buses.resize(1);
	buses.write[0].name = "Master";
}
