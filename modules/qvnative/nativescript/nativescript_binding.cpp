// The language's binding slots, per-object binding vectors and global type
// tags, which binding libraries reach through the 1.1 NativeScript table.

#include "modules/qvnative/nativescript/nativescript_language.h"

namespace {

const char *const ns_binding_source = "modules/qvnative/nativescript/nativescript";

} // namespace

int NativeScriptLanguage::register_binding_functions(const quoven_instance_binding_functions &p_functions) {
	int idx = 0;
	while (idx < binding_functions.size() && binding_functions[idx].first) {
		idx++;
	}
	if (idx == binding_functions.size()) {
		binding_functions.push_back(Pair<bool, quoven_instance_binding_functions>(false, quoven_instance_binding_functions()));
	}
	binding_functions.write[idx] = Pair<bool, quoven_instance_binding_functions>(true, p_functions);
	return idx;
}

void NativeScriptLanguage::unregister_binding_functions(int p_idx) {
	if (p_idx < 0 || p_idx >= binding_functions.size()) {
		_err_print_index_error("unregister_binding_functions", ns_binding_source, __LINE__, p_idx, binding_functions.size(), "p_idx", "binding_functions.size()");
		return;
	}
	const quoven_instance_binding_functions &functions = binding_functions[p_idx].second;
	for (auto *E = binding_instances.front(); E; E = E->next()) {
		Vector<void *> &bindings = *E->get();
		if (p_idx >= bindings.size() || !bindings[p_idx]) {
			continue;
		}
		if (functions.free_instance_binding_data) {
			functions.free_instance_binding_data(functions.data, bindings[p_idx]);
		}
		// A freed binding is never handed out again, also once the slot
		// is reused by another registration.
		bindings.write[p_idx] = nullptr;
	}
	binding_functions.write[p_idx].first = false;
	if (functions.free_data) {
		functions.free_data(functions.data);
	}
}

Vector<void *> *NativeScriptLanguage::_binding_vector(Object *p_object) const {
	if (language_index < 0 || language_index >= Object::MAX_BINDING_SLOTS) {
		return nullptr;
	}
	return static_cast<Vector<void *> *>(p_object->get_language_binding(language_index));
}

void *NativeScriptLanguage::get_instance_binding_data(int p_idx, Object *p_object) {
	if (p_idx < 0 || p_idx >= binding_functions.size()) {
		_err_print_index_error("get_instance_binding_data", ns_binding_source, __LINE__, p_idx, binding_functions.size(), "p_idx", "binding_functions.size()");
		return nullptr;
	}
	if (!binding_functions[p_idx].first) {
		_err_print_error("get_instance_binding_data", ns_binding_source, __LINE__, "Condition \"!binding_functions[p_idx].first\" is true. Returned: __null");
		return nullptr;
	}
	// No object has no binding: its table would be read through null.
	if (!p_object) {
		return nullptr;
	}
	Vector<void *> *bindings = _binding_vector(p_object);
	if (!bindings) {
		return nullptr;
	}
	if (bindings->size() <= p_idx) {
		const int old_size = bindings->size();
		bindings->resize(p_idx + 1);
		for (int i = old_size; i <= p_idx; i++) {
			bindings->write[i] = nullptr;
		}
	}
	if (!(*bindings)[p_idx]) {
		const quoven_instance_binding_functions &functions = binding_functions[p_idx].second;
		const void *tag = get_global_type_tag(p_idx, p_object->get_class_name());
		// A library's record without an allocation function would be called
		// through a null pointer and crash the game: the binding stays null.
		if (functions.alloc_instance_binding_data) {
			bindings->write[p_idx] = functions.alloc_instance_binding_data(functions.data, tag, p_object);
		}
	}
	return (*bindings)[p_idx];
}

void *NativeScriptLanguage::alloc_instance_binding_data(Object *p_object) {
	Vector<void *> *bindings = memnew(Vector<void *>);
	bindings->resize(binding_functions.size());
	for (int i = 0; i < bindings->size(); i++) {
		bindings->write[i] = nullptr;
	}
	binding_instances.insert(bindings);
	return bindings;
}

void NativeScriptLanguage::free_instance_binding_data(void *p_data) {
	if (!p_data) {
		return;
	}
	Vector<void *> *bindings = static_cast<Vector<void *> *>(p_data);
	for (int i = 0; i < bindings->size(); i++) {
		void *binding = (*bindings)[i];
		if (!binding || i >= binding_functions.size() || !binding_functions[i].first) {
			continue;
		}
		const quoven_instance_binding_functions &functions = binding_functions[i].second;
		if (functions.free_instance_binding_data) {
			functions.free_instance_binding_data(functions.data, binding);
		}
	}
	binding_instances.erase(bindings);
	memdelete(bindings);
}

void NativeScriptLanguage::refcount_incremented_instance_binding(Object *p_object) {
	Vector<void *> *bindings = _binding_vector(p_object);
	if (!bindings) {
		return;
	}
	for (int i = 0; i < bindings->size() && i < binding_functions.size(); i++) {
		void *binding = (*bindings)[i];
		const quoven_instance_binding_functions &functions = binding_functions[i].second;
		if (binding && binding_functions[i].first && functions.refcount_incremented_instance_binding) {
			functions.refcount_incremented_instance_binding(binding, p_object);
		}
	}
}

bool NativeScriptLanguage::refcount_decremented_instance_binding(Object *p_object) {
	Vector<void *> *bindings = _binding_vector(p_object);
	if (!bindings) {
		return true;
	}
	bool can_die = true;
	for (int i = 0; can_die && i < bindings->size() && i < binding_functions.size(); i++) {
		void *binding = (*bindings)[i];
		const quoven_instance_binding_functions &functions = binding_functions[i].second;
		if (binding && binding_functions[i].first && functions.refcount_decremented_instance_binding) {
			can_die = functions.refcount_decremented_instance_binding(binding, p_object);
		}
	}
	return can_die;
}

void NativeScriptLanguage::set_global_type_tag(int p_idx, const StringName &p_class_name, const void *p_type_tag) {
	global_type_tags[p_idx][p_class_name] = p_type_tag;
}

const void *NativeScriptLanguage::get_global_type_tag(int p_idx, const StringName &p_class_name) const {
	const auto *E = global_type_tags.find(p_idx);
	if (!E) {
		return nullptr;
	}
	const void *const *tag = E->value().find_value(p_class_name);
	return tag ? *tag : nullptr;
}
