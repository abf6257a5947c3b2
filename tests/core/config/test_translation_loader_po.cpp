// The gettext PO loader: entries, continuation lines, escapes, fuzzy marks,
// the header's language, the end-of-file rules and the refused syntax.
// Well-formed catalogues are also checked with msgfmt -c, so the accepted
// cases are real gettext files.

#include "core/config/translation.h"
#include "core/config/translation_loader_po.h"
#include "core/io/file_access.h"
#include "tests/support/error_capture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// The entry with the empty msgid carries the metadata, and its Language line is why the cases
// below expect the locale "es". The doubled backslash puts the two characters \n into the file,
// where the loader has to unescape them, while the plain \n ends a line of the file. The closing
// blank line parts the header from the body appended to it.
const char *HEADER = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: es\\n\"\n\n";

// Writes p text under the given name in the temporary directory and loads it through a fresh
// loader, so no state passes from one catalogue to the next. A refused file comes back as a null
// Ref, with the reason in r_error.
Ref<Translation> load_po(const TempDir &dir, const std::string &name, const std::string &text, Error &r_error) {
	dir.write(name, text);
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	return loader->load(dir.str(name), "", &r_error);
}

// Searches the list of ids instead of judging by get_message, so an entry with an empty text still
// counts as present: the "Empty" row expects the id to be found and its text to be "".
bool has_id(const Ref<Translation> &t, const char *id) {
	const PoolStringArray ids = t->get_message_list();
	for (int i = 0; i < ids.size(); i++) {
		if (ids[i] == id) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST(TranslationLoaderPO, ReadsEntriesAndTheHeader) {
	TempDir dir;
	struct Case {
		const char *body;
		const char *id;
		const char *expected; // null: not present
	} cases[] = {
		{ "msgid \"Hello\"\nmsgstr \"Hola\"\n", "Hello", "Hola" },
		{ "msgid \"\"\n\"Hel\"\n\"lo\"\nmsgstr \"Ho\"\n\"la\"\n", "Hello", "Hola" },
		{ "#, fuzzy\nmsgid \"Hello\"\nmsgstr \"Hola\"\n\nmsgid \"Bye\"\nmsgstr \"Adios\"\n", "Hello", nullptr },
		{ "#, fuzzy\nmsgid \"Hello\"\nmsgstr \"Hola\"\n\nmsgid \"Bye\"\nmsgstr \"Adios\"\n", "Bye", "Adios" },
		{ "msgid \"Empty\"\nmsgstr \"\"\n", "Empty", "" },
		{ "msgid \"path\"\nmsgstr \"C:\\\\\"\n", "path", "C:\\" },
		{ "msgid \"q\"\nmsgstr \"say \\\"hi\\\"\" trailing\n", "q", "say \"hi\"" },
		{ "# translator\n#: ref.c:1\nmsgid \"A\"\nmsgstr \"B\"", "A", "B" },
	};
	int n = 0;
	for (const Case &c : cases) {
		const std::string name = "c" + std::to_string(n++) + ".po";
		// Starts at an error so that the OK expected below has to come from the loader.
		Error err = ERR_BUG;
		Ref<Translation> t = load_po(dir, name, std::string(HEADER) + c.body, err);
		ASSERT_TRUE(t.is_valid()) << c.body;
		EXPECT_EQ(err, OK);
		EXPECT_EQ(t->get_locale(), "es");
		const bool found = has_id(t, c.id);
		EXPECT_EQ(found, c.expected != nullptr) << c.body;
		if (c.expected) {
			EXPECT_EQ(String(t->get_message(c.id)), String(c.expected)) << c.body;
		}
		// Compares pointers, not text, so msgfmt runs for the first row alone. The name is
		// relative, hence the run inside the temporary directory.
		if (c.body == cases[0].body) {
			EXPECT_TRUE(run_in_dir(dir, "msgfmt -c -o /dev/null " + name));
		}
	}

	Error err;
	// "X-Language: fr" contains "Language: fr", so a plain search for the key would answer "fr".
	// The key has to match from the start of a header line, which gives "de".
	Ref<Translation> last = load_po(dir, "lang.po", "msgid \"\"\nmsgstr \"X-Language: fr\\nLanguage: de\\n\"\n", err);
	ASSERT_TRUE(last.is_valid());
	EXPECT_EQ(last->get_locale(), "de");
	// A header that names no language is still accepted, and the translation then reports "en".
	Ref<Translation> none = load_po(dir, "none.po", "msgid \"\"\nmsgstr \"Project-Id-Version: x\\n\"\n", err);
	ASSERT_TRUE(none.is_valid());
	EXPECT_EQ(none->get_locale(), "en");

	// A last id without a line feed is dropped; with one the file fails.
	Ref<Translation> open_end = load_po(dir, "end1.po", std::string(HEADER) + "msgid \"x\"", err);
	ASSERT_TRUE(open_end.is_valid());
	EXPECT_FALSE(has_id(open_end, "x"));
	ErrorCapture errors;
	EXPECT_TRUE(load_po(dir, "end2.po", std::string(HEADER) + "msgid \"x\"\n", err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

TEST(TranslationLoaderPO, RefusesWhatItCannotRead) {
	TempDir dir;
	ErrorCapture errors;
	// The rows break, in turn: a second msgid before any msgstr, a plural form, a msgstr without
	// an id, two msgstr for one id, a context, a quote left open, and a line that is no keyword,
	// comment or quoted text.
	const char *bodies[] = {
		"msgid \"a\"\nmsgid \"b\"\n",
		"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\n",
		"msgstr \"lonely\"\n",
		"msgid \"a\"\nmsgstr \"x\"\nmsgstr \"y\"\n",
		"msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"b\"\n",
		"msgid \"unterminated\nmsgstr \"b\"\n",
		"garbage line\n",
	};
	int n = 0;
	for (const char *body : bodies) {
		Error err = OK;
		const std::string name = "bad" + std::to_string(n++) + ".po";
		// One capture serves all rows, so it is emptied first; otherwise the report of an earlier
		// row could satisfy the checks of this one.
		errors.clear();
		EXPECT_TRUE(load_po(dir, name, std::string(HEADER) + body, err).is_null()) << body;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << body;
		// Has to stop the test on failure, since back() on an empty list below would be undefined.
		ASSERT_FALSE(errors.errors.empty()) << body;
		EXPECT_EQ(errors.last(), "Method failed. Returning: RES()") << body;
		EXPECT_EQ(errors.errors.back().function, "load_translation") << body;
	}
	Error err = OK;
	// A quoted text before any keyword belongs to no entry.
	EXPECT_TRUE(load_po(dir, "floating.po", "\"floating\"\n" + std::string(HEADER), err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	// The entry itself is well formed, but no empty msgid came before the end, so the header text
	// is still "" and the report quotes that condition.
	EXPECT_TRUE(load_po(dir, "noheader.po", "msgid \"a\"\nmsgstr \"b\"\n", err).is_null());
	EXPECT_EQ(errors.last(), "Condition \"config == \"\"\" is true. Returned: RES()");

	Ref<TranslationLoaderPO> loader;
	loader.instance();
	// The extension is matched without regard to case and as a whole: "PO" is accepted, while
	// "pot", which merely begins with it, is not.
	EXPECT_EQ(loader->get_resource_type("a/b.PO"), "Translation");
	EXPECT_EQ(loader->get_resource_type("a/b.pot"), "");
	// A file that cannot be opened is told apart from one that cannot be parsed by its error code.
	EXPECT_TRUE(loader->load(dir.str("missing.po"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

} // namespace QV_TEST_UNIT
