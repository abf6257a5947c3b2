#ifndef QV_RESOURCE_PRELOADER_H
#define QV_RESOURCE_PRELOADER_H

// ResourcePreloader: a node that carries resources under names, so a scene
// can hold them and scripts fetch them by name. A name taken already gets
// " 2", " 3"... (the first free one, counting from 2 on every call). It is
// stored through one property, "resources": [names sorted by text,
// resources in the same order].

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/main/node.h"

class ResourcePreloader : public Node {
	QVCLASS(ResourcePreloader, Node);

	Map<StringName, Ref<Resource>> resources; // unique names; each holds one reference

	void _set_resources(const Array &p_data);
	Array _get_resources() const;
	PoolStringArray _get_resource_list() const;

protected:
	static void _bind_methods();

public:
	void add_resource(const StringName &p_name, const Ref<Resource> &p_resource);
	void remove_resource(const StringName &p_name);
	void rename_resource(const StringName &p_from_name, const StringName &p_to_name);
	bool has_resource(const StringName &p_name) const { return resources.has(p_name); }
	Ref<Resource> get_resource(const StringName &p_name) const;
	void get_resource_list(List<StringName> *p_list);
};

#endif // QV_RESOURCE_PRELOADER_H
