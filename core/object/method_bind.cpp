#include "core/object/method_bind.h"

int MethodBind::last_id = 0;

const Variant &MethodBind::nil_value() {
	static const Variant nil;
	return nil;
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defaults) {
	default_arguments = p_defaults;
	default_argument_count = default_arguments.size();
}

MethodBind::MethodBind() {
	method_id = last_id++;
}

MethodBind::~MethodBind() {}
