#ifndef QV_RESOURCE_FORMAT_REGISTRY_H
#define QV_RESOURCE_FORMAT_REGISTRY_H

// The slot moves of the loader and saver tables: fixed arrays of format
// objects in order of precedence, slots [0, count) in use. The callers check
// their arguments and the capacity first (their reports name their own
// fields). Main thread only.

#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"

namespace ResourceFormatSlots {

// Puts p_format at the front or the back; the caller made sure there is room.
template <class T>
void insert(Ref<T> *r_slots, int &r_count, const Ref<T> &p_format, bool p_at_front) {
	const int at = p_at_front ? 0 : r_count;
	for (int i = r_count; i > at; i--) {
		r_slots[i] = r_slots[i - 1];
	}
	r_slots[at] = p_format;
	r_count++;
}

// The first slot holding the same object, or p_count when none does.
template <class T>
int find(const Ref<T> *p_slots, int p_count, const Ref<T> &p_format) {
	int i = 0;
	while (i < p_count && p_slots[i] != p_format) {
		i++;
	}
	return i;
}

// Empties slot p_index, the later slots moving down in order.
template <class T>
void remove_at(Ref<T> *r_slots, int &r_count, int p_index) {
	for (int i = p_index; i < r_count - 1; i++) {
		r_slots[i] = r_slots[i + 1];
	}
	r_slots[--r_count].unref();
}

// The formats that carry a script instance, in table order.
template <class T>
List<Ref<T>> scripted(const Ref<T> *p_slots, int p_count) {
	List<Ref<T>> out;
	for (int i = 0; i < p_count; i++) {
		if (p_slots[i]->get_script_instance()) {
			out.push_back(p_slots[i]);
		}
	}
	return out;
}

// Whether a format in the table carries a script loaded from p_script_path.
template <class T>
bool has_script(const Ref<T> *p_slots, int p_count, const String &p_script_path) {
	for (int i = 0; i < p_count; i++) {
		ScriptInstance *si = p_slots[i]->get_script_instance();
		if (si && si->get_script().is_valid() && si->get_script()->get_path() == p_script_path) {
			return true;
		}
	}
	return false;
}

// The script paths of the global script classes whose native base is
// exactly p_base (a class derived from it does not count), in list order.
inline List<String> script_classes_of(const StringName &p_base) {
	List<StringName> global_classes;
	ScriptServer::get_global_class_list(&global_classes);
	List<String> paths;
	for (List<StringName>::Element *E = global_classes.front(); E; E = E->next()) {
		if (ScriptServer::get_global_class_native_base(E->get()) == p_base) {
			paths.push_back(ScriptServer::get_global_class_path(E->get()));
		}
	}
	return paths;
}

} // namespace ResourceFormatSlots

#endif // QV_RESOURCE_FORMAT_REGISTRY_H
