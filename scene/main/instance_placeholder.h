#ifndef QV_INSTANCE_PLACEHOLDER_H
#define QV_INSTANCE_PLACEHOLDER_H

// InstancePlaceholder: stands in the tree where a sub-scene is instanced
// later. Instancing gives it the sub-scene's path and sets on it the
// properties the packed scene holds for that node; it records every one,
// in order, duplicates included. create_instance loads the scene, hands
// the new node the placeholder's name, the recorded properties (later
// records win) and its place among the siblings, and may replace it.
//
// Only instancing and node duplication create one (the class cannot be
// created by name).

#include "core/templates/list.h"
#include "scene/main/node.h"

class InstancePlaceholder : public Node {
	QVCLASS(InstancePlaceholder, Node);

	// One recorded property set.
	struct PropSet {
		StringName name;
		Variant value;
	};

	String path; // the packed scene to instance; set by the creator
	List<PropSet> stored_values; // in the order they were set

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void set_instance_path(const String &p_name) { path = p_name; }
	String get_instance_path() const { return path; }
	Dictionary get_stored_values(bool p_with_order = false);
	// The new node, or null (not in a tree, no parent, no scene).
	Node *create_instance(bool p_replace = false, const Ref<Resource> &p_custom_scene = Ref<Resource>());
	void replace_by_instance(const Ref<Resource> &p_custom_scene = Ref<Resource>());
};

#endif // QV_INSTANCE_PLACEHOLDER_H
