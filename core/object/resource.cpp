#include "core/object/resource.h"

#include "core/object/class_db.h"

#include "core/base/os_core.h"
#include "core/base/rw_lock.h"
#include "core/object/script_language.h"
#include "core/string/print_string.h"

RWLock *ResourceCache::lock = nullptr;
SelfList<Resource>::List ResourceCache::remapped;
Resource::FileReloadFunc Resource::file_reload_func = nullptr;

// The resource p_table holds under p_path, unless it is being freed; the
// cache's lock must be held. A count at 0 is never raised again, so such a
// resource gives no reference: a load of its path racing the free would get
// an empty one back as cached, and have its fresh copy's path refused. The
// destructor, which waits for the lock to erase the entry, has not got that
// far, so the object is still there to read the count of.
static Resource *_live_entry(const HashMap<String, Resource *> &p_table, const String &p_path) {
	Resource *const *res = p_table.find_value(p_path);
	return res && (*res)->reference_get_count() > 0 ? *res : nullptr;
}

HashMap<String, Resource *> &ResourceCache::resources() {
	static HashMap<String, Resource *> *table = new HashMap<String, Resource *>(); // never destroyed
	return *table;
}

void ResourceCache::setup() {
	if (!lock) {
		lock = RWLock::create();
	}
}

void ResourceCache::clear() {
	if (resources().size()) {
		ERR_PRINT("Resources still in use at exit (run with --verbose for details).");
		if (OSCore::get_singleton() && OSCore::get_singleton()->is_stdout_verbose()) {
			const HashMap<String, Resource *> &table = resources();
			for (const String *k = table.next(nullptr); k; k = table.next(k)) {
				print_line(vformat("Resource still in use: %s (%s)", *k, table.get(*k)->get_class()));
			}
		}
	}
	resources().clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}

Resource *ResourceCache::get(const String &p_path) {
	RWLockRead r(lock);
	return _live_entry(resources(), p_path);
}

Ref<Resource> ResourceCache::get_ref(const String &p_path) {
	RWLockRead r(lock);
	Resource *const *res = resources().find_value(p_path);
	// Taken under the lock: the destructor, which erases the entry, waits
	// for it, so the object is still there; a count already at 0 refuses.
	return res ? Ref<Resource>(*res) : Ref<Resource>();
}

bool ResourceCache::has(const String &p_path) {
	RWLockRead r(lock);
	return _live_entry(resources(), p_path) != nullptr;
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	RWLockRead r(lock);
	const HashMap<String, Resource *> &table = resources();
	for (const String *k = table.next(nullptr); k; k = table.next(k)) {
		p_resources->push_back(Ref<Resource>(table.get(*k)));
	}
}

int ResourceCache::get_cached_resource_count() {
	RWLockRead r(lock);
	return resources().size();
}

void ResourceCache::get_translation_remapped(List<Ref<Resource>> *p_resources) {
	RWLockRead r(lock);
	for (SelfList<Resource> *E = remapped.first(); E; E = E->next()) {
		Ref<Resource> res(E->self()); // empty for one being freed
		if (res.is_valid()) {
			p_resources->push_back(res);
		}
	}
}

void ResourceCache::clear_translation_remapped() {
	RWLockWrite w(lock);
	while (remapped.first()) {
		remapped.remove(remapped.first());
	}
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	if (path_cache == p_path) {
		return;
	}

	// Checked and entered under one hold of the lock, so that of two
	// threads entering one path the second meets the first. A resource
	// being freed at the path no longer holds it: its entry is replaced, and
	// its destructor erases only an entry that is still its own.
	bool exists = false;
	{
		RWLockWrite w(ResourceCache::lock);
		Resource *holder = p_path != "" ? _live_entry(ResourceCache::resources(), p_path) : nullptr;
		if (holder == this) {
			holder = nullptr;
		}
		// The old entry goes first: a refused path leaves the resource
		// with none. Only its own (see the destructor).
		if (path_cache != "") {
			Resource *const *cached = ResourceCache::resources().find_value(path_cache);
			if (cached && *cached == this) {
				ResourceCache::resources().erase(path_cache);
			}
		}
		exists = holder && !p_take_over;
		if (!exists) {
			if (p_path != "") {
				if (holder) {
					holder->set_name(""); // taken over: the old holder keeps its path field only
				}
				ResourceCache::resources()[p_path] = this;
			}
		}
	}
	if (exists) {
		path_cache = "";
	}
	ERR_FAIL_COND(exists); // reported once the lock is let go
	path_cache = p_path;

	_resource_path_changed();
}

namespace {

// One resource being copied: its stored properties, and the next to copy.
struct DuplicateStep {
	const Resource *source;
	Ref<Resource> copy;
	List<PropertyInfo> properties;
	List<PropertyInfo>::Element *next = nullptr;
};

// A new object of the resource's class, its properties not yet set.
Ref<Resource> _blank_copy(const Resource *p_source) {
	QV_REPORTS_AS("duplicate");
	Reference *r = Object::cast_to<Reference>(ClassDB::instance(p_source->get_class()));
	ERR_FAIL_COND_V(!r, Ref<Resource>());
	Ref<Resource> copy(Object::cast_to<Resource>(r));
	// A class under this resource's name that is no Resource: its
	// properties would be set through the null reference, a crash.
	ERR_FAIL_COND_V(copy.is_null(), Ref<Resource>());
	return copy;
}

} // namespace

// The sub-resources are copied from a list of steps, not by a call per
// level: a chain of resources each holding the next (60,000 of them) ran
// the native stack out. Each sub-resource is copied whole before it is set
// on its holder, in property-list order, as the calls per level did.
Ref<Resource> Resource::duplicate(bool p_subresources) const {
	List<DuplicateStep> steps;
	Set<const Resource *> on_path; // the sources being copied, to stop at cycles
	auto begin = [&](const Resource *p_source) -> bool {
		Ref<Resource> copy = _blank_copy(p_source);
		if (copy.is_null()) {
			return false;
		}
		DuplicateStep &step = steps.push_back(DuplicateStep())->get();
		step.source = p_source;
		step.copy = copy;
		p_source->get_property_list(&step.properties);
		step.next = step.properties.front();
		on_path.insert(p_source);
		return true;
	};
	if (!begin(this)) {
		return Ref<Resource>();
	}
	Ref<Resource> finished; // the copy of the last step that ended
	while (true) {
		DuplicateStep &step = steps.back()->get();
		if (finished.is_valid() || step.next == nullptr) {
			if (finished.is_valid()) {
				// The sub-resource the step waited for is whole.
				step.copy->set(step.next->get().name, finished);
				finished = Ref<Resource>();
				step.next = step.next->next();
				continue;
			}
			Ref<Resource> copy = step.copy;
			step.source->_copied_to(copy.ptr());
			on_path.erase(step.source);
			steps.erase(steps.back());
			if (steps.empty()) {
				return copy;
			}
			finished = copy;
			continue;
		}
		const PropertyInfo &pi = step.next->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			step.next = step.next->next();
			continue;
		}
		Variant p = step.source->get(pi.name);
		if (p.get_type() == Variant::DICTIONARY || p.get_type() == Variant::ARRAY) {
			const Variant copy = p.duplicate(p_subresources);
			// A copy of the resource without that value's entries is no copy.
			ERR_FAIL_COND_V(Array::_copy_refused(p, copy), Ref<Resource>());
			step.copy->set(pi.name, copy);
		} else if (p.get_type() == Variant::OBJECT && (p_subresources || (pi.usage & PROPERTY_USAGE_DUPLICATE_UNSHARED))) {
			Ref<Resource> sr = p;
			if (sr.is_valid()) {
				if (on_path.has(sr.ptr())) {
					// Copied again, a resource that holds itself would be copied
					// without end (a hang, then the stack or memory runs out).
					ERR_PRINT("Deep copy met a resource inside itself; that inner one stays shared.");
					step.copy->set(pi.name, p);
				} else if (sr->has_own_duplicate()) {
					step.copy->set(pi.name, sr->duplicate(p_subresources));
				} else if (begin(sr.ptr())) {
					continue; // the step goes on once the sub-resource's copy is whole
				} else {
					step.copy->set(pi.name, Ref<Resource>()); // its class could not be made (reported)
				}
			}
		} else {
			step.copy->set(pi.name, p);
		}
		step.next = step.next->next();
	}
}

void Resource::set_as_translation_remapped(bool p_remapped) {
	RWLockWrite w(ResourceCache::lock);
	if (remapped_list.in_list() == p_remapped) {
		return;
	}
	if (p_remapped) {
		ResourceCache::remapped.add(&remapped_list);
	} else {
		ResourceCache::remapped.remove(&remapped_list);
	}
}

void Resource::reload_from_file() {
	const String path = get_path();
	if (!path.begins_with("res://") || path.find("::") != -1 || !file_reload_func) {
		return;
	}
	Ref<Resource> s = file_reload_func(path, get_class());
	if (s.is_null()) {
		return;
	}
	List<PropertyInfo> pi;
	s->get_property_list(&pi);
	for (List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || E->get().name == "resource_path") {
			continue;
		}
		set(E->get().name, s->get(E->get().name));
	}
}

// The resource a stored value holds when it is one local to scene; else null.
static Ref<Resource> _local_to_scene_resource(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<Resource>();
	}
	Ref<Resource> res = p_value;
	return res.is_valid() && res->is_local_to_scene() ? res : Ref<Resource>();
}

Ref<Resource> Resource::duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &p_remap) {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	Object *r = ClassDB::instance(get_class());
	ERR_FAIL_COND_V(!r, Ref<Resource>());
	Ref<Resource> copy(Object::cast_to<Resource>(r));
	if (copy.is_null()) {
		memdelete(r); // a class registered under a resource's name that is none
		ERR_FAIL_V(Ref<Resource>());
	}
	copy->local_scene = p_for_scene;

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(E->get().name);
		Ref<Resource> sr = _local_to_scene_resource(p);
		if (sr.is_valid()) {
			Map<Ref<Resource>, Ref<Resource>>::Element *mapped = p_remap.find(sr);
			if (mapped) {
				p = mapped->value();
			} else {
				Ref<Resource> dupe = sr->duplicate_for_local_scene(p_for_scene, p_remap);
				p = dupe;
				p_remap[sr] = dupe;
			}
		}
		copy->set(E->get().name, p);
	}
	_copied_to(copy.ptr());
	return copy;
}

void Resource::configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &p_remap) {
	List<PropertyInfo> plist;
	get_property_list(&plist);
	local_scene = p_for_scene;

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Ref<Resource> sr = _local_to_scene_resource(get(E->get().name));
		if (sr.is_valid() && !p_remap.has(sr)) {
			sr->configure_for_local_scene(p_for_scene, p_remap);
			p_remap[sr] = sr;
		}
	}
}

void Resource::setup_local_to_scene() {
	if (get_script_instance()) {
		Variant::CallError ce;
		get_script_instance()->call("_setup_local_to_scene", nullptr, 0, ce);
	}
}

void Resource::emit_changed() {
	emit_signal("changed");
}

void Resource::register_owner(Object *p_owner) {
	owners.insert(p_owner->get_instance_id());
}

void Resource::unregister_owner(Object *p_owner) {
	owners.erase(p_owner->get_instance_id());
}

void Resource::notify_change_to_owners() {
	for (Set<ObjectID>::Element *E = owners.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		ERR_CONTINUE(!obj);
		obj->call("resource_changed", Ref<Resource>(const_cast<Resource *>(this)), Variant(), Variant(), Variant(), Variant());
	}
}

// Node is a class of the scene layer, above this one; it derives from
// Object alone, so its address is its Object's (the scene tests check the
// answer against the node).
Object *Resource::_get_local_scene_bind() const {
	return reinterpret_cast<Object *>(local_scene);
}

void Resource::_bind_methods() {
	ClassDB::bind_method("set_path", &Resource::_set_path);
	ClassDB::bind_method("take_over_path", &Resource::_take_over_path);
	ClassDB::bind_method("get_path", &Resource::get_path);
	ClassDB::bind_method("set_name", &Resource::set_name);
	ClassDB::bind_method("get_name", &Resource::get_name);
	ClassDB::bind_method("get_rid", &Resource::get_rid);
	ClassDB::bind_method("set_local_to_scene", &Resource::set_local_to_scene);
	ClassDB::bind_method("is_local_to_scene", &Resource::is_local_to_scene);
	ClassDB::bind_method("get_local_scene", &Resource::_get_local_scene_bind);
	ClassDB::bind_method("setup_local_to_scene", &Resource::setup_local_to_scene);
	ClassDB::bind_method("duplicate", &Resource::duplicate, false);

	ADD_SIGNAL(MethodInfo("changed"));

	ADD_GROUP("Resource", "resource_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resource_local_to_scene"), "set_local_to_scene", "is_local_to_scene");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_name"), "set_name", "get_name");
}

Resource::Resource() :
		remapped_list(this) {
}

Resource::~Resource() {
	if (path_cache != "" || remapped_list.in_list()) {
		// Only this resource's own entry: after a take-over (or a fresh load
		// that replaced this one while it was being freed) the path belongs
		// to another, and erasing its entry would leave that one holding a
		// path no load finds. The next load would read a second live copy of
		// the file: edits made through one are not seen through the other,
		// and whichever is saved last overwrites the other's saved edits.
		RWLockWrite w(ResourceCache::lock);
		Resource *const *cached = path_cache != "" ? ResourceCache::resources().find_value(path_cache) : nullptr;
		if (cached && *cached == this) {
			ResourceCache::resources().erase(path_cache);
		}
		if (remapped_list.in_list()) {
			ResourceCache::remapped.remove(&remapped_list);
		}
	}
	if (owners.size()) {
		WARN_PRINT("Resource is still owned.");
	}
}
