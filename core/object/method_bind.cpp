/*
 * Supplies the shared, non-template part of the binders: filling short argument lists and
 * compiling the common signatures once.
 */
#include "core/object/method_bind.h"

#include "core/base/error_macros.h"
#include "core/variant/variant_types.h"

int MethodBind::last_id = 0;

const Variant &MethodBind::nil_value() {
	// Static because completed argument slots hold its address.
	static const Variant nil;
	return nil;
}

String MethodBind::get_instance_class() const {
	return instance_class ? String(instance_class) : String();
}

const Variant **MethodBind::_complete_arguments(const Variant **p_args, int p_arg_count, const Variant **r_slots, int p_slots) const {
	// With three parameters, one default and one argument passed, slot 1 points to Nil and slot 2
	// to default_arguments[0].
	for (int i = 0; i < p_slots; i++) {
		r_slots[i] = i < p_arg_count ? p_args[i] : &get_default_argument_ref(i);
	}
	return r_slots;
}

MethodBind *MethodBind::_set_up(MethodBind *p_bind, int p_argument_count, bool p_returns, const char *p_class) {
	p_bind->argument_count = p_argument_count;
	p_bind->_returns = p_returns;
	p_bind->instance_class = StringName(p_class);
	return p_bind;
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defaults) {
	default_arguments = p_defaults;
	// Lookups check their index against this count, so it must follow the vector.
	default_argument_count = default_arguments.size();
}

MethodBind::MethodBind() {
	method_id = last_id++;
}

MethodBind::~MethodBind() {}

// The same list drives the header's extern declarations, so each gets its definition here.
#define QV_INSTANTIATE_BINDER(m_r, m_c, ...) template class MethodBindFixed<m_r, m_c, ##__VA_ARGS__>;
QV_COMMON_BINDERS(QV_INSTANTIATE_BINDER)
#undef QV_INSTANTIATE_BINDER
