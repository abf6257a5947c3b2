#ifndef QV_RESOURCE_H
#define QV_RESOURCE_H

// Resource: reference-counted shareable data with a name and a path. A
// resource with a non-empty path is entered in ResourceCache under it, so
// that loading the same path twice yields the same object; the cache holds
// no count, and a resource removes its own entry when it goes. Resources
// emit "changed" when their data change.

#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/self_list.h"
#include "core/templates/set.h"

class Node;

// The base extension of a resource class's files, declared once for both of
// its users: the binary saver names the class's files with it, and
// registering the class (or, for a class registered as virtual, its first
// registered descendant) enters it, with the declaring class, in the class
// registry's table the binary loader reads its extensions from. So every
// extension a resource is saved under is one it loads back from.
#define QV_RESOURCE_BASE_EXTENSION(m_extension)                                                                         \
	static void register_custom_data_to_otdb() { ClassDB::add_resource_base_extension(m_extension, get_class_static()); } \
	String get_base_extension() const override { return m_extension; }

class Resource : public Reference {
	QVCLASS(Resource, Reference);

	friend class ResourceCache;

	Set<ObjectID> owners; // objects registered as owners, told of changes
	String name;
	String path_cache; // when not empty, the cache maps it to this resource (unless taken over)
	int subindex = 0; // its number inside the file that stores it ("::N"); 0: none
	bool local_to_scene = false;
	Node *local_scene = nullptr; // the instanced scene a local copy serves; not owned
	// In ResourceCache's list of resources loaded through a translation remap
	// while linked; linked and unlinked under the cache's write lock only.
	SelfList<Resource> remapped_list;

protected:
	static void _bind_methods();
	Object *_get_local_scene_bind() const;
	// Called at the end of every effective set_path.
	virtual void _resource_path_changed() {}
	// Called on the source once a copy's stored properties are all set
	// (duplicate, duplicate_for_local_scene): a class that keeps something
	// its stored properties do not carry gives it to p_copy here.
	virtual void _copied_to(Resource *p_copy) const {}

	void _set_path(const String &p_path) { set_path(p_path, false); }
	void _take_over_path(const String &p_path) { set_path(p_path, true); }

public:
	// Records "res" as the extension of Resource files.
	static void register_custom_data_to_otdb() { ClassDB::add_resource_base_extension("res", "Resource"); }

	virtual String get_base_extension() const { return "res"; }
	virtual bool _use_builtin_script() const { return true; }
	virtual bool editor_can_reload_from_file() { return true; }

	// Told, before its stored properties are set from bytes read (a format
	// reader's file, an object decoded from a value), whether those bytes
	// are taken in safe mode: a file from outside the game's own, or data,
	// which never carries code. A class whose stored form can carry code
	// (a packed scene) keeps that, as no path it has or gets tells it.
	virtual void set_read_in_safe_mode(bool p_safe) {}

	// Moves the cache entry to p_path; a path another resource holds is
	// refused unless p_take_over (which takes its entry and clears its name).
	virtual void set_path(const String &p_path, bool p_take_over = false);
	String get_path() const { return path_cache; }
	void set_name(const String &p_name) { name = p_name; }
	String get_name() const { return name; }
	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }
	// The root of the scene instance a local copy was made for; null when no
	// instancing made this resource local to a scene.
	Node *get_local_scene() const { return local_scene; }
	void set_subindex(int p_sub_index) { subindex = p_sub_index; }
	int get_subindex() const { return subindex; }

	// Links the resource into (or out of) the list of resources loaded
	// through a translation remap, which a change of locale reloads.
	void set_as_translation_remapped(bool p_remapped);
	bool is_translation_remapped() const { return remapped_list.in_list(); }

	// Reads the resource's own file again (after path remapping, past the
	// cache) and takes over its stored property values. Nothing happens for a
	// path outside "res://", one inside another file ("::"), or a failed load.
	virtual void reload_from_file();
	// What reload_from_file reads with: the loader (a layer above) installs
	// it when it starts; null before, and then nothing reloads.
	typedef Ref<Resource> (*FileReloadFunc)(const String &p_path, const String &p_type_hint);
	static FileReloadFunc file_reload_func;

	// A copy through the stored properties; sub-resources are shared unless
	// p_subresources (or a property flagged PROPERTY_USAGE_DUPLICATE_UNSHARED).
	// A resource met again inside its own copy stays shared there (reported).
	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	// Whether the class copies itself whole in its own duplicate: a deep
	// copy then asks it for its copy instead of copying its properties.
	virtual bool has_own_duplicate() const { return false; }
	// A copy serving one instanced scene: sub-resources local to scene are
	// copied once per scene through p_remap (source to copy), the others
	// shared.
	Ref<Resource> duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &p_remap);
	// Makes this resource itself serve the scene, and the local-to-scene
	// resources it holds (each entered in p_remap as mapped to itself).
	void configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &p_remap);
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

// The process-wide table of resources by path (not owning), under one
// read-write lock, and the list of resources loaded through a translation
// remap, under the same lock.
class ResourceCache {
	friend class Resource;
	static RWLock *lock;
	static HashMap<String, Resource *> &resources();
	static SelfList<Resource>::List remapped;

public:
	// The resource cached under p_path, or null (also for one being freed); hold it through a Ref.
	static Resource *get(const String &p_path);
	// The resource cached under p_path held by a Ref taken before the lock is
	// let go; empty when none is cached or the one cached is being freed on
	// another thread (its count already reached 0).
	static Ref<Resource> get_ref(const String &p_path);
	static bool has(const String &p_path); // whether get finds one
	// Appends a Ref to every cached resource.
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();
	// Appends a Ref to every live resource of the translation-remapped list, front first.
	static void get_translation_remapped(List<Ref<Resource>> *p_resources);
	// Unlinks every resource from that list (they stay loaded).
	static void clear_translation_remapped();

	// Creates the lock (core type registration) and destroys it (clean-up).
	static void setup();
	static void clear();
};

#endif // QV_RESOURCE_H
