#ifndef QV_NATIVE_QVNATIVE_LIBRARY_H
#define QV_NATIVE_QVNATIVE_LIBRARY_H

// QVNativeLibrary: the description of one native library for every
// platform at once, kept in its own ConfigFile ("general" flags and prefix,
// "entry" paths and "dependencies" lists keyed by "."-joined feature tags).
// The path and dependencies for the running platform are chosen when a
// config file is applied and cached until the next one; the description
// never opens anything itself.

#include "core/io/config_file.h"
#include "core/object/resource.h"
#include "core/templates/list.h"
#include "core/templates/map.h"

class QVNative;

class QVNativeLibrary : public Resource {
	QVCLASS(QVNativeLibrary, Resource);

	Ref<ConfigFile> config_file; // created by the constructor, never replaced
	String current_library_path; // the first "entry" key whose tags all match
	Vector<String> current_dependencies; // the same over "dependencies"
	bool singleton = false;
	bool load_once = true;
	String symbol_prefix;
	bool reloadable = true;

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	static const String default_symbol_prefix;
	// Load-once registry: library path as the description gives it, to the
	// holders in joining order (the first opened it). Never an empty list.
	static Map<String, List<Ref<QVNative>>> loaded_libraries;

	Ref<ConfigFile> get_config_file();
	void set_config_file(Ref<ConfigFile> p_config_file);

	String get_current_library_path() const { return current_library_path; }
	Vector<String> get_current_dependencies() const { return current_dependencies; }
	bool should_load_once() const { return load_once; }
	bool is_singleton() const { return singleton; }
	String get_symbol_prefix() const { return symbol_prefix; }
	bool is_reloadable() const { return reloadable; }

	void set_load_once(bool p_load_once);
	void set_singleton(bool p_singleton);
	void set_symbol_prefix(String p_symbol_prefix);
	void set_reloadable(bool p_reloadable);

	QVNativeLibrary();
	~QVNativeLibrary();
};

#endif // QV_NATIVE_QVNATIVE_LIBRARY_H
