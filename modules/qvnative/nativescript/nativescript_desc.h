#ifndef QV_NATIVE_NATIVESCRIPT_DESC_H
#define QV_NATIVE_NATIVESCRIPT_DESC_H

// NativeScriptDesc: one script class a native library described during its
// NativeScript init: the library's callback records for instances, methods
// and properties, the class's signals, and the chain link to a base class of
// the same library. Descriptions live inside the language's class maps and
// are never moved there, so base_desc pointers stay valid; destroying one
// calls nothing in the library.

#include "core/object/property_info.h"
#include "core/string/string_name.h"
#include "core/templates/map.h"
#include "core/templates/ordered_hash_map.h"
#include "core/variant/variant.h"
#include "modules/qvnative/include/quoven_native.h"

struct NativeScriptDesc {
	struct Method {
		quoven_instance_method_callback callback = {};
		MethodInfo info;
		int rpc_mode = 0; // as registered; out-of-range numbers read as disabled
		String documentation;
	};
	struct Property {
		quoven_property_set_callback setter = {};
		quoven_property_get_callback getter = {};
		PropertyInfo info; // its name is the property path
		Variant default_value;
		int rset_mode = 0;
		String documentation;
	};
	struct Signal {
		MethodInfo info;
		String documentation;
	};

	Map<StringName, Method> methods; // the class's own, not its bases'
	OrderedHashMap<StringName, Property> properties; // in first-registration order
	Map<StringName, Signal> signals;
	StringName base; // as registered
	StringName native_base; // the engine class the chain ends in, copied at registration
	NativeScriptDesc *base_desc = nullptr; // a class of the same library registered earlier, or null
	quoven_instance_create_callback create_callback = {};
	quoven_instance_destroy_callback destroy_callback = {};
	String documentation;
	const void *type_tag = nullptr; // the library's, never dereferenced
	bool is_tool = false;
};

// A library's classes by name.
typedef Map<StringName, NativeScriptDesc> NativeScriptClassMap;


// The base after p_at on the chain that starts at p_first, or null at its
// end. A library may register its classes so that the bases come back round
// (B on A after A on B); the link is kept as registered, and a walk ends
// where it would meet a class it has walked already.
inline const NativeScriptDesc *ns_next_base(const NativeScriptDesc *p_first, const NativeScriptDesc *p_at) {
	const NativeScriptDesc *next = p_at->base_desc;
	if (next == p_at) {
		return nullptr;
	}
	for (const NativeScriptDesc *d = p_first; next && d != p_at; d = d->base_desc) {
		if (d == next) {
			return nullptr;
		}
	}
	return next;
}

#endif // QV_NATIVE_NATIVESCRIPT_DESC_H
