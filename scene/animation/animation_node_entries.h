#ifndef QV_ANIMATION_NODE_ENTRIES_H
#define QV_ANIMATION_NODE_ENTRIES_H

// What the graphs that hold named entries with a node and a position (the
// blend tree's nodes, the state machine's states) share: their listing in
// text order and the reading of their stored "<prefix>NAME/node" and
// "<prefix>NAME/position" properties.

#include "core/templates/map.h"
#include "core/variant/variant.h"

// Text order of names; the map's own order follows name identity.
struct AnimationNameTextOrder {
	bool operator()(const StringName &a, const StringName &b) const { return String(a) < String(b); }
};

template <class E>
Vector<StringName> animation_entry_names(const Map<StringName, E> &p_entries) {
	Vector<StringName> names;
	for (const typename Map<StringName, E>::Element *F = p_entries.front(); F; F = F->next()) {
		names.push_back(F->key());
	}
	names.sort_custom<AnimationNameTextOrder>();
	return names;
}

// Whether p_key (already known to start with the prefix) names an entry's
// node or position (p_what, "node" or "position"); sets r_ret when it does.
template <class E>
bool animation_entry_get(const Map<StringName, E> &p_entries, const String &p_key, const String &p_what, Variant &r_ret) {
	const typename Map<StringName, E>::Element *F = p_entries.find(p_key.get_slicec('/', 1));
	if (!F) {
		return false;
	}
	const String &what = p_what;
	if (what == "node") {
		r_ret = F->value().node;
		return true;
	}
	if (what == "position") {
		r_ret = F->value().position;
		return true;
	}
	return false;
}

#endif // QV_ANIMATION_NODE_ENTRIES_H
