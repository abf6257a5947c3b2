/*
 * Keeps a map of resources under unique names and converts it to and from the array form of the
 * stored property. Adding and renaming share one path that settles name clashes, while loading
 * replaces the whole map and bypasses that path. Null resources are refused on both ways in, so a
 * lookup that finds a name yields a valid resource.
 */
#include "scene/main/resource_preloader.h"

#include "core/object/class_db.h"
#include "core/templates/set.h"

void ResourcePreloader::_set_resources(const Array &p_data) {
	// Cleared before the checks, so malformed data leaves the map empty rather than with its
	// former contents.
	resources.clear();
	ERR_FAIL_COND(p_data.size() != 2);
	PoolStringArray names = p_data[0];
	Array resdata = p_data[1];
	ERR_FAIL_COND(names.size() != resdata.size());
	for (int i = 0; i < resdata.size(); i++) {
		Ref<Resource> resource = resdata[i];
		// A null entry is skipped with an error and the rest still load; if a name repeats, the
		// later resource replaces the earlier.
		ERR_CONTINUE(!resource.is_valid());
		resources[names[i]] = resource; // stored names are taken as they are
	}
}

Array ResourcePreloader::_get_resources() const {
	// Sorting by text makes the stored order independent of the map's own key order.
	Set<String> sorted;
	for (const Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		sorted.insert(E->key());
	}
	PoolStringArray names;
	Array arr;
	for (Set<String>::Element *E = sorted.front(); E; E = E->next()) {
		names.push_back(E->get());
		arr.push_back(resources.find(E->get())->value());
	}
	Array res;
	res.push_back(names);
	res.push_back(arr);
	return res;
}

void ResourcePreloader::add_resource(const StringName &p_name, const Ref<Resource> &p_resource) {
	ERR_FAIL_COND(p_resource.is_null());
	if (!resources.has(p_name)) {
		resources[p_name] = p_resource;
		return;
	}
	// With "icon" and "icon 2" taken, "icon 3" is used; once "icon 2" is removed, the next clash
	// takes it again.
	int idx = 2;
	String name;
	do {
		name = String(p_name) + " " + itos(idx++);
	} while (resources.has(name));
	resources[name] = p_resource;
}

void ResourcePreloader::remove_resource(const StringName &p_name) {
	ERR_FAIL_COND(!resources.has(p_name));
	resources.erase(p_name);
}

void ResourcePreloader::rename_resource(const StringName &p_from_name, const StringName &p_to_name) {
	ERR_FAIL_COND(!resources.has(p_from_name));
	// This reference keeps the resource alive between the erase and the add. Erasing first lets a
	// rename to the same name keep it without a suffix.
	Ref<Resource> res = resources[p_from_name];
	resources.erase(p_from_name);
	add_resource(p_to_name, res);
}

Ref<Resource> ResourcePreloader::get_resource(const StringName &p_name) const {
	ERR_FAIL_COND_V(!resources.has(p_name), RES());
	return resources.find(p_name)->value();
}

PoolStringArray ResourcePreloader::_get_resource_list() const {
	PoolStringArray res;
	for (const Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		res.push_back(E->key());
	}
	return res;
}

void ResourcePreloader::get_resource_list(List<StringName> *p_list) {
	// Appends in map order, without clearing what the caller's list already holds.
	for (Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		p_list->push_back(E->key());
	}
}

void ResourcePreloader::_bind_methods() {
	ClassDB::bind_method("_set_resources", &ResourcePreloader::_set_resources);
	ClassDB::bind_method("_get_resources", &ResourcePreloader::_get_resources);
	ClassDB::bind_method("add_resource", &ResourcePreloader::add_resource);
	ClassDB::bind_method("remove_resource", &ResourcePreloader::remove_resource);
	ClassDB::bind_method("rename_resource", &ResourcePreloader::rename_resource);
	ClassDB::bind_method("has_resource", &ResourcePreloader::has_resource);
	ClassDB::bind_method("get_resource", &ResourcePreloader::get_resource);
	// Scripts get the variant that returns an array, since the public one fills a C++ list through
	// a pointer.
	ClassDB::bind_method("get_resource_list", &ResourcePreloader::_get_resource_list);
	const uint32_t hidden = 1048576; // stored, not shown in the editor
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "resources", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | hidden), "_set_resources", "_get_resources");
}
