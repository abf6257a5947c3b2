#ifndef QV_RESOURCE_IMPORTER_H
#define QV_RESOURCE_IMPORTER_H

// ResourceFormatImporter: the loader of imported assets. Every source asset
// X of a shipped game has a companion "X.import", a text file whose
// "[remap]" part names the converted file to read and the class it holds;
// this loader claims every path that has one and loads the converted file
// through the loader table, cached under the source path. Nothing is cached
// here: each query reads the companion again, and only up to the first
// section other than "[remap]".
//
// The run-time registers no importer, so the answers that depend on one
// (extensions, import order) come out empty.
//
// Threads: each call opens and reads its own file; the importer list is
// written only at start-up.

#include "core/io/resource_loader.h"

// A converter of source assets, as the importer loader sees it.
class ResourceImporter : public Reference {
	QVCLASS(ResourceImporter, Reference);

public:
	virtual String get_importer_name() const = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	virtual String get_resource_type() const = 0;
	virtual float get_priority() const { return 1.0; }
	virtual int get_import_order() const { return 0; }
};

class ResourceFormatImporter : public ResourceFormatLoader {
	QVCLASS(ResourceFormatImporter, ResourceFormatLoader);

public:
	// What a companion's "[remap]" part says. Callers start from an empty record.
	struct PathAndType {
		String path; // the converted file; empty when none was found
		String type; // class of the converted resource
		String importer;
		String group_file;
		Variant metadata; // importer-defined; nil when absent
	};

private:
	static ResourceFormatImporter *singleton; // the last made; cleared when it goes
	Vector<Ref<ResourceImporter>> importers; // in registration order

	// The importer the path's companion names, else the best by extension.
	Ref<ResourceImporter> _importer_for(const String &p_path) const;

public:
	static ResourceFormatImporter *get_singleton() { return singleton; }

	// Reads p_path + ".import" into r_path_and_type; r_valid (when given) is
	// false only when the file cannot be opened or says "valid" is false. OK
	// when both path and type were found before a foreign section, or the
	// file ended first; the open error, the parse error (reported) or
	// ERR_FILE_CORRUPT otherwise.
	Error _get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid = nullptr) const;

	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	bool exists(const String &p_path) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	// Whether p_path has a companion; the type is not looked at.
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool is_import_valid(const String &p_path) const override;
	bool is_imported(const String &p_path) const override { return recognize_path(p_path); }
	int get_import_order(const String &p_path) const override;
	String get_import_group_file(const String &p_path) const override;

	virtual Variant get_resource_metadata(const String &p_path) const;
	// Whether an importer takes the path's extension.
	virtual bool can_be_imported(const String &p_path) const;

	// The converted file of a source path, or "" (stream textures reload from it).
	String get_remapped_path(const String &p_path) const;

	void add_importer(const Ref<ResourceImporter> &p_importer) { importers.push_back(p_importer); }

	ResourceFormatImporter();
	~ResourceFormatImporter() override;
};

#endif // QV_RESOURCE_IMPORTER_H
