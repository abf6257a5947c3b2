// The translation server: locale codes (normalised, checked, their
// language), set_locale with its fallbacks and reports, translate with
// exact, same-language and fallback translations, the empty-translation
// guard, the display names, the settings it reads, and the ways up to it
// from Object::tr and RTR.

#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

// Records the translation files it is asked for and loads none of them.
class RecordingLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> asked;
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("translation"); }
	// Notes the path and returns an empty resource, leaving r_error as the caller set it. The
	// tests can thus check which files were wanted, and in what order, without having any on disk.
	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		asked.push_back(text(p_path));
		return RES();
	}
};

// With a null p_message the translation has a locale but no entries, which is enough for tests
// that look at the set of translations alone.
Ref<Translation> make(const char *p_locale, const char *p_message, const char *p_text) {
	Ref<Translation> t;
	t.instance();
	t->set_locale(p_locale);
	if (p_message) {
		t->add_message(p_message, p_text);
	}
	return t;
}

TEST(Locales, CodesAreNormalisedCheckedAndSplit) {
	// Old codes are replaced only when they are the whole text: "iw" becomes "he", but "iw-IL"
	// just has its dash changed and stays "iw_IL". Case is kept, so "EN" is not turned into "en".
	const struct {
		const char *in;
		const char *standard;
		bool valid;
	} codes[] = {
		{ "en-US", "en_US", false },
		{ "en_US", "en_US", true },
		{ "iw", "he", false },
		{ "in", "id", false },
		{ "no", "nb", false },
		{ "iw-IL", "iw_IL", false },
		{ "EN", "EN", false },
		{ "", "", false },
		{ "sr_Latn", "sr_Latn", true },
		{ "ayc_PE", "ayc_PE", true },
	};
	for (const auto &c : codes) {
		EXPECT_EQ(text(TranslationServer::standardize_locale(c.in)), c.standard) << c.in;
		// Validity is judged on the text as given, not on its standard form: "en-US" is refused
		// although "en_US" passes.
		EXPECT_EQ(TranslationServer::is_locale_valid(c.in), c.valid) << c.in;
	}

	EXPECT_EQ(text(TranslationServer::get_language_code("sr_Latn")), "sr");
	// Either separator ends the language, whichever comes first: "zh-Hant-TW" is cut at a dash and
	// "pt_BR-x" at the underscore.
	EXPECT_EQ(text(TranslationServer::get_language_code("zh-Hant-TW")), "zh");
	EXPECT_EQ(text(TranslationServer::get_language_code("pt_BR-x")), "pt");
	EXPECT_EQ(text(TranslationServer::get_language_code("fil")), "fil");
	ErrorCapture capture;
	// A text too short to be a language comes back unchanged, with a report.
	EXPECT_EQ(text(TranslationServer::get_language_code("x")), "x");
	EXPECT_EQ(capture.last(), "Condition \"p_locale.length() < 2\" is true. Returned: p_locale");

	int count = 0;
	// The table has no stored length; a row with a null code ends it. The fixed count below must
	// be changed together with the table.
	for (const TranslationServer::LocaleRow *row = TranslationServer::locale_table; row->code; row++) {
		count++;
	}
	EXPECT_EQ(count, 364);
}

// Counts the notifications a main loop receives.
class CountingLoop : public MainLoop {
	QVCLASS(CountingLoop, MainLoop);

public:
	int translation_changes = 0;
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_TRANSLATION_CHANGED) {
			translation_changes++;
		}
	}
};

TEST(TranslationServer, SetLocaleFallsBackToTheLanguageThenEnglish) {
	TranslationServer server;
	// Each request is standardised, then tried whole, then by its language, and last replaced by
	// English. "de_XX" is unknown but "de" is not, so it is taken silently. "iw-IL" becomes
	// "iw_IL", its language "iw" is not known either, and the report names "iw", not the text
	// requested.
	const struct {
		const char *requested;
		const char *locale;
		const char *error; // "" for none
	} cases[] = {
		{ "en-US", "en_US", "" },
		{ "iw", "he", "" },
		{ "no", "nb", "" },
		{ "de_XX", "de", "" },
		{ "iw-IL", "en", "Unsupported locale 'iw', falling back to 'en'." },
		{ "EN", "en", "Unsupported locale 'EN', falling back to 'en'." },
		{ "", "en", "Unsupported locale '', falling back to 'en'." },
	};
	for (const auto &c : cases) {
		// Starts every row from a locale that no row expects, so a call that changed nothing would
		// be noticed. The capture is made afterwards and sees the second call alone.
		server.set_locale("fr");
		ErrorCapture capture;
		server.set_locale(c.requested);
		EXPECT_EQ(text(server.get_locale()), c.locale) << c.requested;
		EXPECT_EQ(capture.last(), c.error) << c.requested;
	}

	// The main loop hears of every change, even to the same locale.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	// Installed after the rows above, so their locale changes are not in the count.
	CountingLoop *loop = memnew(CountingLoop);
	os->set_main_loop(loop);
	server.set_locale("de");
	server.set_locale("de");
	EXPECT_EQ(loop->translation_changes, 2);
	os->delete_main_loop();
}

TEST(TranslationServer, TranslatePrefersExactThenLanguageThenFallback) {
	TranslationServer server;
	Ref<Translation> es = make("es", "hi", "hola");
	Ref<Translation> es_ar = make("es_AR", "other", "x");
	server.add_translation(es);
	server.add_translation(es_ar);
	server.set_locale("es_AR");
	EXPECT_EQ(text(server.translate("hi")), "hola") << "an exact locale that lacks it does not stop the search";
	// The server holds a reference to this same object, so a message added now is found without
	// adding the translation again.
	es_ar->add_message("hi", "che");
	EXPECT_EQ(text(server.translate("hi")), "che") << "an exact locale wins whatever the order";
	// A message that no translation has is returned as its own text.
	EXPECT_EQ(text(server.translate("unknown")), "unknown");

	// Of two of the same language, the first in the set's order.
	server.clear();
	Ref<Translation> br = make("pt_BR", "hi", "oi");
	Ref<Translation> pt = make("pt_PT", "hi", "ola");
	server.add_translation(br);
	server.add_translation(pt);
	server.set_locale("pt");
	// The set is ordered by the address of the objects, which differs from run to run, so the
	// expected text is worked out from the pointers. Neither "pt_BR" nor "pt_PT" equals "pt"; both
	// match by language.
	EXPECT_EQ(text(server.translate("hi")), br.ptr() < pt.ptr() ? "oi" : "ola");

	// The fallback, and an empty text counted as missing.
	server.clear();
	server.add_translation(make("fr", "hi", "salut"));
	server.add_translation(make("de", "hi", ""));
	server.set_locale("de");
	// The German text is empty and counts as missing. No fallback has been set yet, so the French
	// text is not used and the message itself comes back.
	EXPECT_EQ(text(server.translate("hi")), "hi");
	ProjectSettings settings;
	settings.set_setting("locale/fallback", "fr");
	// The spaces around the code are there to be stripped: the locale read back below is "de".
	settings.set_setting("locale/test", " de ");
	server.init_locale_from_settings();
	EXPECT_EQ(text(server.get_locale()), "de");
	// Same locale and same empty German text as before, but now "fr" is the fallback and supplies
	// the answer.
	EXPECT_EQ(text(server.translate("hi")), "salut");
	// A fallback of one letter is shorter than a language code can be. It must match nothing and
	// must not trigger the length report of get_language_code on each lookup, hence the count of
	// 0.
	settings.set_setting("locale/fallback", "f");
	server.init_locale_from_settings();
	ErrorCapture capture;
	EXPECT_EQ(text(server.translate("hi")), "hi");
	EXPECT_EQ(capture.count(), 0u);
}

TEST(TranslationServer, AnEmptyTranslationStopsEveryLookup) {
	TranslationServer server;
	Ref<Translation> t = make("en", "hi", "hello");
	server.add_translation(t);
	// The null pointer sorts ahead of the real translation, so a lookup meets it first and gives
	// up before reaching the entry that has the text.
	server.add_translation(Ref<Translation>());
	ErrorCapture capture;
	EXPECT_EQ(text(server.translate("hi")), "hi");
	EXPECT_EQ(capture.last(), "Condition \"t.is_null()\" is true. Returned: p_message");
	EXPECT_EQ(Array(server.call("get_loaded_locales")).size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"t.is_null()\" is true. Returned: Array()");
	// An empty Ref compares equal to the one stored, so this takes it out and lookups reach
	// "hello" again.
	server.remove_translation(Ref<Translation>());
	EXPECT_EQ(text(server.translate("hi")), "hello");
}

TEST(TranslationServer, SetsNamesAndLoadedLocales) {
	TranslationServer server;
	Ref<Translation> a = make("es", nullptr, nullptr);
	Ref<Translation> b = make("es", nullptr, nullptr);
	// The set tells translations apart by object, not by locale: adding a twice keeps one, while b
	// stays beside it although both are "es". Removing a translation that was never added changes
	// nothing, so two locales remain.
	server.add_translation(a);
	server.add_translation(a);
	server.add_translation(b);
	server.remove_translation(make("fr", nullptr, nullptr));
	const Array locales = server.call("get_loaded_locales");
	ASSERT_EQ(locales.size(), 2);
	EXPECT_EQ(text(locales[0]), "es");
	EXPECT_EQ(text(locales[1]), "es");

	EXPECT_EQ(text(server.get_locale_name("en_US")), "English (United States)");
	String mi;
	// The bytes C4 81 are the UTF-8 form of one character, U+0101. The hex escape ends at the "o",
	// which is no hex digit.
	mi.parse_utf8("M\xC4\x81ori");
	EXPECT_EQ(server.get_locale_name("mi"), mi);
	// Names are looked up by the exact code: the dash form is not standardised first, and an
	// unknown code gives an empty name instead of an error.
	EXPECT_EQ(text(server.get_locale_name("en-US")), "");
	EXPECT_EQ(text(server.get_locale_name("xx")), "");
}

TEST(TranslationServer, ProjectTranslationsComeFromTheLocalesSettings) {
	ProjectSettings settings;
	TranslationServer server;
	PoolStringArray files;
	files.push_back("res://all.translation");
	settings.set_setting("locale/translations", files);
	// The same array is altered and stored again for each setting. This relies on a stored setting
	// keeping its contents when the array changes later.
	files.set(0, "res://es.translation");
	settings.set_setting("locale/translations_es", files);
	files.set(0, "res://es_AR.translation");
	settings.set_setting("locale/translations_es_AR", files);
	files.set(0, "res://fi.translation");
	settings.set_setting("locale/translations_fi", files);

	Ref<RecordingLoader> recorder = memnew(RecordingLoader);
	ResourceLoader::add_resource_format_loader(recorder, true);
	// For "es_AR" the general list is asked first, then the list of the language, then that of the
	// full locale. For "en" there is no list of its own, so the general one is all that is loaded.
	const struct {
		const char *locale;
		std::vector<std::string> asked;
	} cases[] = {
		{ "es_AR", { "all", "es", "es_AR" } },
		{ "en", { "all" } },
		{ "fil_PH", { "all", "fi" } },
	};
	for (const auto &c : cases) {
		server.set_locale(c.locale);
		// Emptied after the locale change, so just the files asked for by
		// load_project_translations are compared.
		recorder->asked.clear();
		ErrorCapture capture; // the files do not exist
		server.load_project_translations();
		// Must stop the test when the sizes differ, as the loop below indexes both lists by the
		// expected size.
		ASSERT_EQ(recorder->asked.size(), c.asked.size()) << c.locale;
		for (size_t i = 0; i < c.asked.size(); i++) {
			EXPECT_EQ(recorder->asked[i], "res://" + c.asked[i] + ".translation") << c.locale;
		}
	}
	// The list of loaders is shared by the whole program, so a recorder left in it would also be
	// asked in later tests.
	ResourceLoader::remove_resource_format_loader(recorder);
	// The result says whether the setting exists, not whether its files could be loaded: the
	// second call is true although its file does not exist.
	EXPECT_FALSE(server._load_translations("locale/none"));
	EXPECT_TRUE(server._load_translations("locale/translations"));
}

// LANG=C.UTF-8 (most containers) names no language the server knows: it
// says so and takes English.
TEST(TranslationServer, TheOSLocaleCFallsBackToEnglishWithAReport) {
	ProjectSettings settings;
	TranslationServer server;
	const char *lang = getenv("LANG");
	// Copied because setenv may invalidate the text that getenv returned. Afterwards lang serves
	// only to tell whether the variable was set.
	const std::string saved = lang ? lang : "";
	setenv("LANG", "C.UTF-8", 1);
	ErrorCapture capture;
	// No locale/test is set here, so the locale is taken from the environment.
	server.init_locale_from_settings();
	// The environment is restored before the checks, and a variable that was unset is unset again
	// instead of being left empty.
	if (lang) {
		setenv("LANG", saved.c_str(), 1);
	} else {
		unsetenv("LANG");
	}
	EXPECT_EQ(text(server.get_locale()), "en");
	EXPECT_EQ(capture.last(), "Unsupported locale 'C', falling back to 'en'.");
}

TEST(TranslationServer, ObjectsAndEngineTextsTranslateThroughTheServer) {
	Object obj;
	EXPECT_EQ(text(obj.tr("hi")), "hi") << "no server";
	{
		// Lives for this block alone: its constructor makes it the server that tr and RTR use, and
		// its destructor withdraws it, so the same calls return the plain text again below.
		TranslationServer server;
		server.add_translation(make("en", "hi", "hello"));
		EXPECT_EQ(text(obj.tr("hi")), "hello");
		EXPECT_EQ(text(RTR("hi")), "hello");
		// Switches translation off for this one object, even though the server still has the text.
		obj.set_message_translation(false);
		EXPECT_EQ(text(obj.tr("hi")), "hi");
	}
	// Switched on again so that the untranslated result below is due to the missing server and not
	// to this flag.
	obj.set_message_translation(true);
	EXPECT_EQ(text(obj.tr("hi")), "hi");
	EXPECT_EQ(text(RTR("hi")), "hi");
}

TEST(TranslationServer, AnInstanceMadeByNameLeavesTheServerInUse) {
	TranslationServer server;
	server.add_translation(make("en", "hi", "hello"));
	// Making a second server must not replace the first as the singleton, and deleting it must not
	// clear the pointer to the first; the checks before and after memdelete cover one step each.
	Object *other = ClassDB::instance("TranslationServer");
	ASSERT_NE(other, nullptr);
	EXPECT_EQ(TranslationServer::get_singleton(), &server);
	memdelete(other);
	EXPECT_EQ(TranslationServer::get_singleton(), &server);
	Object obj;
	EXPECT_EQ(text(obj.tr("hi")), "hello");
	EXPECT_EQ(text(RTR("hi")), "hello");
}

// A class with one text shown to players and one that is not.
class Labelled : public Object {
	QVCLASS(Labelled, Object);

	String title = "Title";
	String id = "internal";

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_title", &Labelled::set_title);
		ClassDB::bind_method("get_title", &Labelled::get_title);
		ClassDB::bind_method("set_id", &Labelled::set_id);
		ClassDB::bind_method("get_id", &Labelled::get_id);
		// The usage flag is what marks the text for translation. The id below is a string property
		// too, but with the default usage, so it is not collected.
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "title", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_title", "get_title");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "id"), "set_id", "get_id");
	}

public:
	void set_title(const String &p_title) { title = p_title; }
	String get_title() const { return title; }
	void set_id(const String &p_id) { id = p_id; }
	String get_id() const { return id; }
};

TEST(TranslationServer, TranslatableStringsAreTheInternationalizedProperties) {
	// Registration runs _bind_methods, so it has to come before the properties are asked for.
	ClassDB::register_class<Labelled>();
	Labelled labelled;
	List<String> strings;
	labelled.get_translatable_strings(&strings);
	// Stops the test when nothing was found, since front() of an empty list gives nothing to read
	// from.
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(text(strings.front()->get()), "Title");
	labelled.set_title("");
	strings.clear();
	labelled.get_translatable_strings(&strings);
	EXPECT_EQ(strings.size(), 0) << "an empty text is left out";
}

} // namespace

} // namespace QV_TEST_UNIT
