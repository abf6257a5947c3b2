#ifndef QV_RESOURCE_H
#define QV_RESOURCE_H

// Resource: reference-counted data object with the path it was loaded from
// or saved to (empty for one made in memory) and, for server-side data, the
// handle of its server object. Only what values and their text syntax need;
// the resource system proper replaces this.

#include "core/reference.h"
#include "core/rid.h"

class Resource : public Reference {
	String path_cache; // the path, or empty

public:
	String get_class() const override { return "Resource"; }
	// The path the resource was loaded from or saved to.
	String get_path() const { return path_cache; }
	// Sets the path.
	void set_path(const String &p_path) { path_cache = p_path; }
	// The server handle of the resource; empty unless a subclass has one.
	virtual RID get_rid() const { return RID(); }
};

typedef Ref<Resource> RES;

#endif // QV_RESOURCE_H
