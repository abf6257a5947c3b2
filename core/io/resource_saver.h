#ifndef QV_RESOURCE_SAVER_H
#define QV_RESOURCE_SAVER_H

// ResourceSaver writes a resource through the first of its savers that both
// recognises the resource and lists the path's extension; ResourceFormatSaver
// is the plug-in interface of that table, whose defaults forward to the
// attached script's methods (so games can add formats in script).
//
// The table is written during start-up and shutdown only, on the main
// thread; save may run on any thread.

#include "core/object/resource.h"

class ResourceFormatSaver : public Reference {
	QVCLASS(ResourceFormatSaver, Reference);

protected:
	static void _bind_methods();

public:
	// ERR_METHOD_NOT_FOUND without a script "save", so the next saver is asked.
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	virtual bool recognize(const RES &p_resource) const;
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const;
};

class ResourceSaver {
	enum {
		MAX_SAVERS = 64,
	};

	static Ref<ResourceFormatSaver> saver[MAX_SAVERS]; // slots [0, saver_count) in order of precedence
	static int saver_count;

public:
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4, // the resource carries the target path while it is saved
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	// ERR_FILE_UNRECOGNIZED when no saver takes both the resource and the
	// extension, else the last accepting saver's result.
	static Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	// Every saver's extensions for the resource, duplicates kept.
	static void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions);

	// Appends, or puts in front of all; a null saver and a 65th one are
	// refused with a report.
	static void add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver);
	static int get_resource_format_saver_count() { return saver_count; }
	static Ref<ResourceFormatSaver> get_resource_format_saver(int p_index);

	/* Savers written as script classes */

	// Registers every global script class whose native base is ResourceFormatSaver.
	static void register_script_savers();
	// Registers the saver script at p_path; false when it already is or cannot be.
	static bool add_custom_resource_format_saver(const String &p_path);
	static void unregister_script_savers();
};

#endif // QV_RESOURCE_SAVER_H
