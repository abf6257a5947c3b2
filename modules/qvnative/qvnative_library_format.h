#ifndef QV_NATIVE_QVNATIVE_LIBRARY_FORMAT_H
#define QV_NATIVE_QVNATIVE_LIBRARY_FORMAT_H

// Library description files (".qvnlib"): a ConfigFile text with sections
// "general", "entry" and "dependencies". The loader always hands back a
// description (defaults when the file is missing or broken, with the error
// in r_error); the saver writes the description's own config file.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class QVNativeLibraryResourceLoader : public ResourceFormatLoader {
	QVCLASS(QVNativeLibraryResourceLoader, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path, Error *r_error) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class QVNativeLibraryResourceSaver : public ResourceFormatSaver {
	QVCLASS(QVNativeLibraryResourceSaver, ResourceFormatSaver);

public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // QV_NATIVE_QVNATIVE_LIBRARY_FORMAT_H
