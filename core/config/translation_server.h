#ifndef QV_TRANSLATION_SERVER_H
#define QV_TRANSLATION_SERVER_H

// TranslationServer: turns a source message into the text of the current
// locale, from the loaded translations, falling back to a second locale.
//
// It also owns the table of locale codes the engine accepts (exact,
// case-sensitive codes; see locale_tables.cpp) and the class-wide functions
// that normalise and check a code; those need no instance.
//
// The instance made at start-up is the singleton until it is destroyed.
// No lock: the locale and the set of translations change on the main
// thread. translate keeps no cache; every call walks the set.

#include "core/config/translation.h"
#include "core/object/object.h"
#include "core/templates/set.h"

class TranslationServer : public Object {
	QVCLASS(TranslationServer, Object);

public:
	struct LocaleRow {
		const char *code; // null in the closing row
		const char *name; // English, UTF-8
	};

	static const LocaleRow locale_table[];
	static const char *const locale_renames[][2];

private:
	static TranslationServer *singleton;

	String locale = "en"; // after any set_locale, a code of the table
	String fallback_locale; // as the settings give it, unchecked
	Set<Ref<Translation>> translation_set; // ordered by object address; an empty Ref comes first
	Map<String, String> locale_display_names; // every code of the table with its name

	Array get_loaded_locales() const;

protected:
	static void _bind_methods();

public:
	static TranslationServer *get_singleton() { return singleton; }

	// '-' becomes '_', and an outdated whole code its replacement.
	static String standardize_locale(const String &p_locale);
	// Whether the table holds exactly this code.
	static bool is_locale_valid(const String &p_locale);
	// The part before the first '_' (or, without one, the first '-').
	static String get_language_code(const String &p_locale);

	// Takes the code, or its language, or "en"; then tells the main loop and
	// reloads the remapped resources, even when nothing changed.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }
	// The display name of a code exactly as given; "" when unknown.
	String get_locale_name(const String &p_locale) const;

	StringName translate(const StringName &p_message) const;
	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();

	// Loads the translation files a setting lists; false when there is no such setting.
	bool _load_translations(const String &p_from);
	// The locale from "locale/test" or the OS, then the fallback from "locale/fallback".
	void init_locale_from_settings();
	// The translations of "locale/translations" and of the current locale's keys.
	void load_project_translations();

	TranslationServer();
	~TranslationServer() override;
};

#endif // QV_TRANSLATION_SERVER_H
