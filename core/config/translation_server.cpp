/*
 * Finds the translation of a message among the loaded resources and manages the locale that steers
 * the search. The locale comes from the settings or the OS and must be set before the project's
 * translations are loaded, because its code selects which settings keys are read. Lookups come in
 * directly or through two hooks that the first instance installs. They search the set for the
 * current locale, then for the fallback, and hand back the message itself when neither has it.
 */
#include "core/config/translation_server.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

TranslationServer *TranslationServer::singleton = nullptr;

String TranslationServer::standardize_locale(const String &p_locale) {
	String code = p_locale.replace("-", "_");
	// The list ends with a row whose first string is null.
	for (int i = 0; locale_renames[i][0]; i++) {
		if (code == locale_renames[i][0]) {
			return locale_renames[i][1];
		}
	}
	return code;
}

bool TranslationServer::is_locale_valid(const String &p_locale) {
	for (const LocaleRow *row = locale_table; row->code; row++) {
		if (p_locale == row->code) {
			return true;
		}
	}
	return false;
}

String TranslationServer::get_language_code(const String &p_locale) {
	// A code this short is reported and handed back unchanged.
	ERR_FAIL_COND_V(p_locale.length() < 2, p_locale);
	int split = p_locale.find("_");
	if (split == -1) {
		split = p_locale.find("-");
	}
	return split == -1 ? p_locale : p_locale.left(split);
}

void TranslationServer::set_locale(const String &p_locale) {
	const String univ_locale = standardize_locale(p_locale);
	if (is_locale_valid(univ_locale)) {
		locale = univ_locale;
	} else {
		// A code such as "de_XX" that the table lacks is tried as "de".
		const String trimmed_locale = get_language_code(univ_locale);
		print_verbose(vformat("Unsupported locale '%s', falling back to '%s'.", p_locale, trimmed_locale));
		if (is_locale_valid(trimmed_locale)) {
			locale = trimmed_locale;
		} else {
			ERR_PRINT(vformat("Unsupported locale '%s', falling back to 'en'.", trimmed_locale));
			locale = "en";
		}
	}

	MainLoop *main_loop = OS::get_singleton() ? OS::get_singleton()->get_main_loop() : nullptr;
	if (main_loop) {
		main_loop->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	}
	ResourceLoader::reload_translation_remaps();
}

String TranslationServer::get_locale_name(const String &p_locale) const {
	const Map<String, String>::Element *E = locale_display_names.find(p_locale);
	return E ? E->value() : String();
}

StringName TranslationServer::translate(const StringName &p_message) const {
	ERR_FAIL_COND_V(locale.length() < 2, p_message);

	// First the current locale, then, when it gave nothing, the fallback.
	StringName res;
	for (int pass = 0; pass < 2 && !res; pass++) {
		const String &lang = pass == 0 ? locale : fallback_locale;
		// The fallback is unchecked and may be empty; get_language_code would report an error for
		// it at each failed lookup.
		if (pass == 1 && lang.length() < 2) {
			break;
		}
		const String lang_code = get_language_code(lang);
		// Set once a translation of the same language but another region has supplied a text. For
		// "pt_BR", a text from "pt" is kept while the walk goes on: other near ones are skipped,
		// but an exact "pt_BR" that has the message replaces it and ends the walk.
		bool near_match = false;
		for (const Set<Ref<Translation>>::Element *E = translation_set.front(); E; E = E->next()) {
			const Ref<Translation> &t = E->get();
			// An empty reference sorts first in the set, so a single one makes every lookup return
			// the untranslated message.
			ERR_FAIL_COND_V(t.is_null(), p_message);
			const String &t_locale = t->get_locale();
			const bool exact_match = (t_locale == lang);
			if (!exact_match && (near_match || get_language_code(t_locale) != lang_code)) {
				continue;
			}
			const StringName r = t->get_message(p_message);
			// A translation without this message leaves near_match alone, so another one of the
			// same language can still answer.
			if (!r) {
				continue;
			}
			res = r;
			if (exact_match) {
				break;
			}
			near_match = true;
		}
	}
	return res ? res : p_message;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	translation_set.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	translation_set.erase(p_translation);
}

void TranslationServer::clear() {
	translation_set.clear();
}

// Gives one item per translation, so a locale with several translations appears several times.
Array TranslationServer::get_loaded_locales() const {
	Array locales;
	for (const Set<Ref<Translation>>::Element *E = translation_set.front(); E; E = E->next()) {
		const Ref<Translation> &t = E->get();
		ERR_FAIL_COND_V(t.is_null(), Array());
		locales.push_back(t->get_locale());
	}
	return locales;
}

bool TranslationServer::_load_translations(const String &p_from) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_from)) {
		return false;
	}
	const PoolStringArray paths = settings->get_setting(p_from);
	PoolStringArray::Read r = paths.read();
	for (int i = 0; i < paths.size(); i++) {
		Ref<Translation> tr = ResourceLoader::load(r[i]);
		// A file that yields no translation is passed over; the others still load, and the result
		// stays true because the setting exists.
		if (tr.is_valid()) {
			add_translation(tr);
		}
	}
	return true;
}

void TranslationServer::init_locale_from_settings() {
	// A non-blank "locale/test" takes precedence over the OS locale.
	const String test = String(_GLOBAL_DEF("locale/test", "")).strip_edges();
	set_locale(!test.empty() ? test : OS::get_singleton()->get_locale());
	fallback_locale = _GLOBAL_DEF("locale/fallback", "en");
}

void TranslationServer::load_project_translations() {
	_load_translations("locale/translations");
	const String prefix = locale.substr(0, 2);
	_load_translations("locale/translations_" + prefix);
	// With "pt_BR" the keys end in "_pt" and "_pt_BR"; with "de" both would be the same key, which
	// must not be loaded twice.
	if (prefix != locale) {
		_load_translations("locale/translations_" + locale);
	}
}

void TranslationServer::_bind_methods() {
	ClassDB::bind_method("set_locale", &TranslationServer::set_locale);
	ClassDB::bind_method("get_locale", &TranslationServer::get_locale);
	ClassDB::bind_method("get_locale_name", &TranslationServer::get_locale_name);
	ClassDB::bind_method("translate", &TranslationServer::translate);
	ClassDB::bind_method("add_translation", &TranslationServer::add_translation);
	ClassDB::bind_method("remove_translation", &TranslationServer::remove_translation);
	ClassDB::bind_method("clear", &TranslationServer::clear);
	ClassDB::bind_method("get_loaded_locales", &TranslationServer::get_loaded_locales);
}

// The ways up to the server from Object::tr and RTR.
static StringName _translate_hook(const StringName &p_message) {
	// No null check is needed: the hook is installed and removed together with the singleton.
	return TranslationServer::get_singleton()->translate(p_message);
}
static String _rtr_hook(const String &p_text) {
	return TranslationServer::get_singleton()->translate(p_text);
}

TranslationServer::TranslationServer() {
	// The class can be made by name (scripts, object values in settings
	// files); such a later instance must not take over from the server in
	// use: once it was freed, the singleton would point at freed memory and
	// the next tr() would use it.
	if (!singleton) {
		singleton = this;
		Object::translate_func = &_translate_hook;
		rtr_func = &_rtr_hook;
	}
	// Each instance fills its own name map, whether or not it became the singleton.
	for (const LocaleRow *row = locale_table; row->code; row++) {
		String name;
		name.parse_utf8(row->name);
		locale_display_names.insert(row->code, name);
	}
}

TranslationServer::~TranslationServer() {
	// Only the instance in use may remove the hooks; destroying a later one must leave translation
	// working.
	if (singleton == this) {
		singleton = nullptr;
		Object::translate_func = nullptr;
		rtr_func = nullptr;
	}
}
