#ifndef QV_RESOURCE_H
#define QV_RESOURCE_H

// Resource: reference-counted shareable data with a name and a path. A
// resource with a non-empty path is entered in ResourceCache under it, so
// that loading the same path twice yields the same object; the cache holds
// no count, and a resource removes its own entry when it goes. Resources
// emit "changed" when their data change.

#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"

class Resource : public Reference {
	QVCLASS(Resource, Reference);

	Set<ObjectID> owners; // objects registered as owners, told of changes
	String name;
	String path_cache; // when not empty, the cache maps it to this resource (unless taken over)
	bool local_to_scene = false;

protected:
	static void _bind_methods();
	// Called at the end of every effective set_path.
	virtual void _resource_path_changed() {}

	void _set_path(const String &p_path) { set_path(p_path, false); }
	void _take_over_path(const String &p_path) { set_path(p_path, true); }

public:
	// Records "res" as the extension of Resource files.
	static void register_custom_data_to_otdb() { ClassDB::add_resource_base_extension("res", "Resource"); }

	virtual String get_base_extension() const { return "res"; }
	virtual bool _use_builtin_script() const { return true; }
	virtual bool editor_can_reload_from_file() { return true; }

	// Moves the cache entry to p_path; a path another resource holds is
	// refused unless p_take_over (which takes its entry and clears its name).
	virtual void set_path(const String &p_path, bool p_take_over = false);
	String get_path() const { return path_cache; }
	void set_name(const String &p_name) { name = p_name; }
	String get_name() const { return name; }
	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }

	// A copy through the stored properties; sub-resources are shared unless
	// p_subresources (or a property flagged PROPERTY_USAGE_DUPLICATE_UNSHARED).
	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	// Lets the attached script adapt a scene-local copy.
	virtual void setup_local_to_scene();
	// The server handle of the resource; none here.
	virtual RID get_rid() const { return RID(); }

	// Emits "changed".
	void emit_changed();
	void register_owner(Object *p_owner);
	void unregister_owner(Object *p_owner);
	// Calls "resource_changed" on every owner, in ascending id.
	void notify_change_to_owners();

	Resource();
	~Resource() override;
};

typedef Ref<Resource> RES;

// The process-wide table of resources by path (not owning), under one read-write lock.
class ResourceCache {
	friend class Resource;
	static RWLock *lock;
	static HashMap<String, Resource *> &resources();

public:
	// The resource cached under p_path, or null; hold it through a Ref.
	static Resource *get(const String &p_path);
	static bool has(const String &p_path);
	// Appends a Ref to every cached resource.
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();

	// Creates the lock (core type registration) and destroys it (clean-up).
	static void setup();
	static void clear();
};

#endif // QV_RESOURCE_H
