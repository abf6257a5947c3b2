#ifndef QV_NATIVE_NATIVESCRIPT_LANGUAGE_H
#define QV_NATIVE_NATIVESCRIPT_LANGUAGE_H

// NativeScriptLanguage: the script language whose classes live in native
// libraries. It runs no code of its own: it opens each library path once,
// lets the library describe its classes during <prefix>nativescript_init,
// keeps those descriptions per path, passes frame and thread events on, and
// at shutdown hands the libraries their free and terminate calls. It also
// keeps the per-object binding data and global type tags that binding
// libraries ask for through the C tables.
//
// Libraries are opened on the main thread only: a script whose library is
// set on a loader thread waits in the waiting sets for the next frame.

#include "core/base/mutex.h"
#include "core/object/script_language.h"
#include "core/templates/hash_map.h"
#include "core/templates/set.h"
#include "modules/qvnative/nativescript/nativescript_desc.h"
#include "modules/qvnative/qvnative.h"

#include <atomic>
#include <mutex>

class NativeScript;

class NativeScriptLanguage : public ScriptLanguage {
	friend class NativeScript;

	Mutex *mutex = nullptr; // recursive; guards the library maps and the waiting sets
	// Held only while init_library records a library in natives_by_library
	// and while a thread other than the main one copies that map, never while
	// a library entry runs; see call_libraries_cb.
	std::mutex natives_mutex;
	Set<Ref<QVNativeLibrary>> libraries_waiting; // asked for off the main thread
	Set<NativeScript *> scripts_waiting;
	std::atomic<bool> has_waiting{ false }; // read each frame without the lock

	// Binding slots: (in use, functions) by slot index; never shrinks.
	Vector<Pair<bool, quoven_instance_binding_functions>> binding_functions;
	Set<Vector<void *> *> binding_instances; // every live per-object binding vector
	Map<int, HashMap<StringName, const void *>> global_type_tags;

	// The handle of the init call in progress (null outside one): the only
	// pointer the registration entries accept as a library handle.
	const String *init_handle = nullptr;

	Vector<void *> *_binding_vector(Object *p_object) const;

public:
	static NativeScriptLanguage *singleton;

	int language_index = 0; // this language's slot among the script server's languages

	Map<String, NativeScriptClassMap> classes_by_library;
	Map<String, Ref<QVNative>> natives_by_library;
	Map<String, Set<NativeScript *>> scripts_by_library;

	const StringName init_entry_name = "nativescript_init";
	const StringName terminate_entry_name = "nativescript_terminate";
	const StringName frame_entry_name = "nativescript_frame";
	const StringName thread_enter_entry_name = "nativescript_thread_enter";
	const StringName thread_exit_entry_name = "nativescript_thread_exit";

	void init_library(const Ref<QVNativeLibrary> &p_library);
	void register_script(NativeScript *p_script);
	void unregister_script(NativeScript *p_script);
	void defer_library(const Ref<QVNativeLibrary> &p_library, NativeScript *p_script);
	void call_libraries_cb(const StringName &p_name);

	// The class map a registration entry's handle selects, or null (with a
	// report) for a pointer that is not the handle of the running init call.
	NativeScriptClassMap *classes_for_handle(const void *p_handle, const char *p_function);
	// The description of p_class in the classes of p_lib_path, or null.
	NativeScriptDesc *find_desc(const String &p_lib_path, const StringName &p_class);

	// Binding slots and type tags (reached from the C tables).
	int register_binding_functions(const quoven_instance_binding_functions &p_functions);
	void unregister_binding_functions(int p_idx);
	void *get_instance_binding_data(int p_idx, Object *p_object);
	void set_global_type_tag(int p_idx, const StringName &p_class_name, const void *p_type_tag);
	const void *get_global_type_tag(int p_idx, const StringName &p_class_name) const;
	// Samples libraries report; none are kept.
	void profiling_add_data(const StringName &p_signature, uint64_t p_time) {}

	String get_name() const override { return "NativeScript"; }
	void init() override {}
	String get_type() const override { return "NativeScript"; }
	String get_extension() const override { return "qvns"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override { return true; }
	Script *create_script() const override;
	bool has_named_classes() const override { return true; }
	bool supports_builtin_mode() const override { return true; }
	bool can_inherit_from_file() override { return false; }
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override { return String(); }
	bool overrides_external_editor() override { return false; }
	bool is_using_templates() override { return false; }
	void thread_enter() override { call_libraries_cb(thread_enter_entry_name); }
	void thread_exit() override { call_libraries_cb(thread_exit_entry_name); }
	int debug_get_stack_level_count() const override { return -1; }
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("qvns"); }
	void *alloc_instance_binding_data(Object *p_object) override;
	void free_instance_binding_data(void *p_data) override;
	void refcount_incremented_instance_binding(Object *p_object) override;
	bool refcount_decremented_instance_binding(Object *p_object) override;
	void frame() override;
	bool handles_global_class_type(const String &p_type) const override { return p_type == "NativeScript"; }
	String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const override;

	NativeScriptLanguage();
	~NativeScriptLanguage() override;
};

#endif // QV_NATIVE_NATIVESCRIPT_LANGUAGE_H
