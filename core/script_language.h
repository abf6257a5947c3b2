#ifndef QV_SCRIPT_LANGUAGE_H
#define QV_SCRIPT_LANGUAGE_H

// Script languages, their registry, and ScriptInstance, a script's
// per-object state behind an object.
//
// Every thread started through Thread::create enters every registered
// language before its body and leaves them after. An object offers property
// access, calls and notifications to its script instance before its class.

#include "core/list.h"
#include "core/object.h"
#include "core/typedefs.h"
#include "core/variant.h"

class ScriptLanguage {
public:
	// Run on a new engine thread before its callback.
	virtual void thread_enter() {}
	// Run on an engine thread after its callback.
	virtual void thread_exit() {}
	// Binding data for an object, kept in the object's slot for this language.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	// Frees what alloc_instance_binding_data gave.
	virtual void free_instance_binding_data(void *p_data) {}
	// A bound reference-counted object went from 1 to 2 holders.
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	// A bound reference-counted object went to 1 or 0 holders; false keeps it alive at 0.
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }

	virtual ~ScriptLanguage() {}
};

// A script's state for one object; owned by the object.
class ScriptInstance {
public:
	// Writes a script property; false when the script has none of that name.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	// Reads a script property; false when the script has none of that name.
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	// Appends the script's properties.
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	// Whether the script defines the method.
	virtual bool has_method(const StringName &p_method) const = 0;
	// Calls a script method; CALL_METHOD_NOT_FOUND when it has none.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	// Runs the method at every level of the script's inheritance that defines it.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) = 0;
	// The same, base level first.
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) = 0;
	// Hears every notification after the native classes.
	virtual void notification(int p_notification) = 0;
	// The object's count went from 1 to 2.
	virtual void refcount_incremented() {}
	// The object's count went to 1 or 0; false keeps it alive at 0.
	virtual bool refcount_decremented() { return true; }
	// The object's text when the script supplies one (r_valid true).
	virtual String to_string(bool *r_valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return String();
	}

	virtual ~ScriptInstance() {}
};

class ScriptServer {
public:
	enum {
		MAX_LANGUAGES = 16
	};

private:
	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;
	static bool languages_finished;

public:
	// Number of registered languages.
	static int get_language_count() { return _language_count; }
	// The language at index p_idx (0 <= p_idx < count), or null (also for a removed one).
	static ScriptLanguage *get_language(int p_idx);
	// Appends a language; reports and refuses past MAX_LANGUAGES.
	static void register_language(ScriptLanguage *p_language);
	// Removes a language; the others keep their indices.
	static void unregister_language(ScriptLanguage *p_language);
	// Whether the languages were finished at shutdown (binding data is no longer freed).
	static bool are_languages_finished() { return languages_finished; }
	static void set_languages_finished(bool p_finished) { languages_finished = p_finished; }
};

#endif // QV_SCRIPT_LANGUAGE_H
