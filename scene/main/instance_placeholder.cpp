#include "scene/main/instance_placeholder.h"

#include "core/object/class_db.h"
#include "scene/main/scene_instancing.h"

bool InstancePlaceholder::_set(const StringName &p_name, const Variant &p_value) {
	PropSet sv;
	sv.name = p_name;
	sv.value = p_value;
	stored_values.push_back(sv);
	return true;
}

bool InstancePlaceholder::_get(const StringName &p_name, Variant &r_ret) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			r_ret = E->get().value;
			return true;
		}
	}
	return false;
}

void InstancePlaceholder::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(E->get().value.get_type(), E->get().name, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
}

Dictionary InstancePlaceholder::get_stored_values(bool p_with_order) {
	Dictionary ret;
	PoolStringArray order;
	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		ret[String(E->get().name)] = E->get().value;
		if (p_with_order) {
			order.push_back(E->get().name);
		}
	}
	if (p_with_order) {
		ret[".order"] = order;
	}
	return ret;
}

Node *InstancePlaceholder::create_instance(bool p_replace, const Ref<Resource> &p_custom_scene) {
	// NULL, so the report reads "Returned: __null".
	ERR_FAIL_COND_V(!is_inside_tree(), NULL);
	Node *base = get_parent();
	if (!base) {
		return nullptr;
	}
	// A parent walking its children (a sibling's _ready, say) refuses both
	// the removal and the addition: a replacing instance would come back
	// without a parent and the placeholder would be freed in its place. Not
	// replacing, the placeholder stays, and the instance comes back with the
	// parent's own refusal of the addition.
	ERR_FAIL_COND_V_MSG(p_replace && base->is_busy(), NULL, "The parent is busy with its children; create the instance deferred (call_deferred).");
	Ref<Resource> ps = SceneInstancing::is_packed_scene(p_custom_scene) ? p_custom_scene : SceneInstancing::load(path);
	Node *scene = SceneInstancing::instance(ps);
	if (!scene) {
		return nullptr;
	}
	scene->set_name(get_name());
	const int pos = get_position_in_parent();
	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		scene->set(E->get().name, E->get().value);
	}
	if (p_replace) {
		queue_delete();
		base->remove_child(this);
	}
	base->add_child(scene);
	base->move_child(scene, pos);
	return scene;
}

void InstancePlaceholder::replace_by_instance(const Ref<Resource> &p_custom_scene) {
	create_instance(true, p_custom_scene);
}

void InstancePlaceholder::_bind_methods() {
	ClassDB::bind_method("get_stored_values", &InstancePlaceholder::get_stored_values, false);
	ClassDB::bind_method("create_instance", &InstancePlaceholder::create_instance, false, Ref<Resource>());
	ClassDB::bind_method("replace_by_instance", &InstancePlaceholder::replace_by_instance, Ref<Resource>());
	ClassDB::bind_method("get_instance_path", &InstancePlaceholder::get_instance_path);
}
