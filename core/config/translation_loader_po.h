#ifndef QV_TRANSLATION_LOADER_PO_H
#define QV_TRANSLATION_LOADER_PO_H

// Loads gettext ".po" catalogues as Translation resources: msgid/msgstr
// pairs with continuation lines and C escapes; entries marked fuzzy are
// skipped; the header entry's "Language"/"X-Language" line sets the locale.
// No message contexts and no plural forms: such catalogues fail to load.

#include "core/io/resource_loader.h"

class FileAccess;

class TranslationLoaderPO : public ResourceFormatLoader {
	QVCLASS(TranslationLoaderPO, ResourceFormatLoader);

public:
	// Parses p_f (owned: deleted on every path) into a new Translation.
	static RES load_translation(FileAccess *p_f, Error *r_error = nullptr);
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_TRANSLATION_LOADER_PO_H
