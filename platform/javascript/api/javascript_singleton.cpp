/*
 * Gives scripts an eval that ignores its arguments; object lifetime drives the singleton pointer.
 */
#include "platform/javascript/api/javascript_singleton.h"

#include "core/object/class_db.h"

JavaScript *JavaScript::singleton = nullptr;

void JavaScript::_bind_methods() {
	ClassDB::bind_method("eval", &JavaScript::eval, false);
}

Variant JavaScript::eval(const String &p_code, bool p_use_global_exec_context) {
	return Variant();
}

JavaScript::JavaScript() {
	ERR_FAIL_COND(singleton != NULL);
	singleton = this;
}

JavaScript::~JavaScript() {
	// False for a refused second object, whose deletion must leave the first registered.
	if (singleton == this) {
		singleton = nullptr;
	}
}
