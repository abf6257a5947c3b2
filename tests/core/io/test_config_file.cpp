// ConfigFile: the text form and its quirks, merging, encrypted files, objects
// read back, the refusal of resource paths, and saves that report a failed
// write.

#include "core/io/config_file.h"
#include "core/io/file_access_memory.h"
#include "core/os/input_event.h"
#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_units.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace QV_TEST_UNIT {

namespace {

Ref<ConfigFile> parsed(const char *p_text, Error p_expect = OK) {
	Ref<ConfigFile> cf;
	cf.instance();
	EXPECT_EQ(cf->parse(p_text), p_expect) << p_text;
	return cf;
}

std::string keys_of(const Ref<ConfigFile> &p_cf, const String &p_section) {
	List<String> keys;
	p_cf->get_section_keys(p_section, &keys);
	std::string out;
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		out += std::string(E->get().utf8().get_data()) + ";";
	}
	return out;
}

// A file whose reads fail from byte 8 on, as a remote one does when its
// connection drops: the first entry arrives, the second never does.
class CutShortFile : public FileAccessMemory {
	static constexpr const char *TEXT = "[s]\na=1\nb=2\n";
	mutable bool failed = false;

public:
	Error _open(const String &, int) override { return open_custom((const uint8_t *)TEXT, (int)strlen(TEXT)); }
	uint8_t get_8() const override {
		if (get_position() >= 8) {
			failed = true;
			return 0;
		}
		return FileAccessMemory::get_8();
	}
	Error get_error() const override { return failed ? ERR_FILE_CANT_READ : FileAccessMemory::get_error(); }
	static FileAccess *create() { return memnew(CutShortFile); }
};

} // namespace

TEST(ConfigFile, SavesTheTextFormAndReadsItBack) {
	TempDir dir;
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("display", "language", "es");
	cf->set_value("display", "fullscreen", false);
	cf->set_value("audio", "volume", 3);
	ASSERT_EQ(cf->save(dir.str("s.cfg")), OK);
	EXPECT_EQ(dir.read("s.cfg"), "[display]\n\nlanguage=\"es\"\nfullscreen=false\n\n[audio]\n\nvolume=3\n");

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(dir.str("s.cfg")), OK);
	EXPECT_EQ(String(back->get_value("display", "language")), "es");
	EXPECT_EQ(int(back->get_value("audio", "volume")), 3);
	EXPECT_EQ(PoolStringArray(back->call("get_sections")).size(), 2);

	// An empty object writes an empty file; loading it changes nothing.
	Ref<ConfigFile> empty;
	empty.instance();
	ASSERT_EQ(empty->save(dir.str("e.cfg")), OK);
	EXPECT_EQ(dir.read("e.cfg"), "");
	EXPECT_EQ(back->load(dir.str("e.cfg")), OK);
	EXPECT_EQ(back->load(dir.str("missing.cfg")), ERR_FILE_NOT_FOUND);
}

TEST(ConfigFile, ValuesSectionsAndNil) {
	Ref<ConfigFile> cf = parsed("[a]\nx=1\ny=2\n");
	ErrorCapture capture;
	cf->set_value("none", "k", Variant()); // nothing, no report
	EXPECT_EQ(capture.count(), 0u);
	cf->set_value("a", "x", Variant());
	EXPECT_EQ(keys_of(cf, "a"), "y;");
	cf->erase_section_key("a", "y"); // leaves the section, empty
	EXPECT_TRUE(cf->has_section("a"));
	cf->set_value("a", "gone", Variant()); // a Nil on an empty section removes it
	EXPECT_FALSE(cf->has_section("a"));

	EXPECT_EQ(int(cf->get_value("a", "x", 5)), 5);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(cf->get_value("a", "x").get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"p_default.get_type() == Variant::NIL\" is true. Returned: Variant()");
	cf->erase_section("a");
	EXPECT_EQ(capture.last(), "Condition \"!values.has(p_section)\" is true.");
	cf->set_value("b", "k", 1);
	cf->erase_section_key("b", "nope");
	EXPECT_EQ(capture.last(), "Condition \"!values[p_section].has(p_key)\" is true.");
	List<String> keys;
	keys.push_back("kept");
	cf->get_section_keys("b", &keys);
	EXPECT_EQ(keys.size(), 2); // appended, never cleared
}

TEST(ConfigFile, ReaderQuirks) {
	struct Case {
		const char *text;
		const char *section;
		const char *keys;
	};
	const Case cases[] = {
		{ "a=1\n[s]\nb=2", "", "a;" }, // keys before any header live in the unnamed section
		{ "my key=1", "", "mykey;" }, // unquoted names lose their whitespace
		{ "\"my key\"=1", "", "my key;" },
		{ "a=1 b\nc=2", "", "a;bc;" }, // text after a value starts the next key
		{ "a=1\r\nb=2\r\n", "", "a;b;" },
		{ "; note\na=1 ; trailing\n#b=2", "", "a;#b;" },
		{ "a=1\na=null", "x", "" },
		{ "[s]\na=1\n[]\nb=2", "s", "a;b;" }, // "[]" does not switch sections
		{ "[ spaced ]\nk=1", "spaced", "k;" },
		{ "a=1\ndangling", "", "a;" }, // a key without "=" at the end is dropped
	};
	for (const Case &c : cases) {
		Ref<ConfigFile> cf = parsed(c.text);
		if (*c.keys) {
			EXPECT_EQ(keys_of(cf, c.section), c.keys) << c.text;
		} else {
			EXPECT_FALSE(cf->has_section(c.section)) << c.text;
		}
	}
	// Merging: later values win, first positions stay.
	Ref<ConfigFile> cf = parsed("[s]\na=1\nb=2");
	ASSERT_EQ(cf->parse("[s]\nc=3\na=9"), OK);
	EXPECT_EQ(keys_of(cf, "s"), "a;b;c;");
	EXPECT_EQ(int(cf->get_value("s", "a")), 9);
}

// Any key saved reads back as itself: keys the reader would take apart (a
// section header, a comment, a quote, whitespace, non-ASCII text) are quoted.
TEST(ConfigFile, EveryKeySavedReadsBackAsItself) {
	const String keys[] = { "plain", "[x", "a;b", "a\"b", "a=b", "a b", "line\nbreak", units({ 99, 97, 102, 0xE9 }), "x[0]" };
	Ref<ConfigFile> cf;
	cf.instance();
	for (int i = 0; i < int(sizeof(keys) / sizeof(keys[0])); i++) {
		cf->set_value("s", keys[i], i);
	}
	TempDir dir;
	ASSERT_EQ(cf->save(dir.str("k.cfg")), OK);
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(dir.str("k.cfg")), OK);
	EXPECT_EQ(keys_of(back, "s"), keys_of(cf, "s")) << dir.read("k.cfg");
	for (int i = 0; i < int(sizeof(keys) / sizeof(keys[0])); i++) {
		EXPECT_EQ(int(back->get_value("s", keys[i], -1)), i) << keys[i].utf8().get_data();
	}
}

// Any section saved reads back as itself, after another one: a name the
// header would give back changed (empty, spaced at an end, holding "]",
// quoted, non-ASCII) is written quoted; any other as it is.
TEST(ConfigFile, EverySectionSavedReadsBackAsItself) {
	const struct {
		String name;
		const char *header; // its header as written
	} sections[] = {
		{ "plain", "[plain]" },
		{ "inner space", "[inner space]" },
		{ "", "[\"\"]" },
		{ " x", "[\" x\"]" },
		{ "a]b", "[\"a\\u005db\"]" },
		{ "\"q\"", "[\"\\\"q\\\"\"]" },
		{ units({ 99, 97, 102, 0xE9 }), nullptr },
		{ units({ 100, 101, 108, 0x7F }), "[del\x7F]" },
	};
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("first", "k", -1);
	int i = 0;
	for (const auto &s : sections) {
		cf->set_value(s.name, "k", i++);
	}
	TempDir dir;
	ASSERT_EQ(cf->save(dir.str("s.cfg")), OK);
	const std::string text = dir.read("s.cfg");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(dir.str("s.cfg")), OK);
	EXPECT_EQ(PoolStringArray(back->call("get_sections")).size(), 1 + int(sizeof(sections) / sizeof(sections[0]))) << text;
	EXPECT_EQ(int(back->get_value("first", "k", 99)), -1) << text;
	i = 0;
	for (const auto &s : sections) {
		SCOPED_TRACE(s.name.utf8().get_data());
		EXPECT_EQ(int(back->get_value(s.name, "k", 99)), i++) << text;
		if (s.header) {
			EXPECT_NE(text.find(std::string(s.header) + "\n"), std::string::npos) << text;
		}
	}
	// The same through a text parsed, not a file.
	String decoded;
	decoded.parse_utf8(text.c_str());
	Ref<ConfigFile> parsed_back;
	parsed_back.instance();
	ASSERT_EQ(parsed_back->parse(decoded), OK);
	EXPECT_EQ(int(parsed_back->get_value(units({ 99, 97, 102, 0xE9 }), "k", 99)), 6);
	EXPECT_EQ(int(parsed_back->get_value("a]b", "k", 99)), 4);
}

// Keys before any header are in the section with the empty name; saved
// first, it is the bare header "[]", which reads back into that section.
TEST(ConfigFile, TheEmptySectionFirstIsAnEmptyHeader) {
	Ref<ConfigFile> cf = parsed("a=1\n[s]\nb=2\n");
	TempDir dir;
	ASSERT_EQ(cf->save(dir.str("e.cfg")), OK);
	EXPECT_EQ(dir.read("e.cfg"), "[]\n\na=1\n\n[s]\n\nb=2\n");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(dir.str("e.cfg")), OK);
	EXPECT_EQ(keys_of(back, ""), "a;");
	EXPECT_EQ(keys_of(back, "s"), "b;");
}

// Objects are saved as Object(...) values; loading makes them again, and the
// keys after them are not lost (a game's key bindings kept in user://).
TEST(ConfigFile, ObjectValuesSavedReadBackAsObjects) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(65);
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("input", "jump", key);
	cf->set_value("input", "z", 5);
	TempDir dir;
	ASSERT_EQ(cf->save(dir.str("o.cfg")), OK);
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(dir.str("o.cfg")), OK) << dir.read("o.cfg");
	Ref<InputEventKey> jump = back->get_value("input", "jump");
	ASSERT_TRUE(jump.is_valid());
	EXPECT_NE(jump, key);
	EXPECT_EQ(jump->get_scancode(), 65u);
	EXPECT_EQ(int(back->get_value("input", "z", -1)), 5);

	// A resource read from the text takes no path, so it cannot stand in the
	// cache for a game file.
	Ref<ConfigFile> posing;
	posing.instance();
	ASSERT_EQ(posing->parse("m=Object(Resource, \"resource_path\": \"res://level.tres\", \"resource_name\": \"m\")"), OK);
	Ref<Resource> m = posing->get_value("", "m");
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_path(), "");
	EXPECT_FALSE(ResourceCache::has("res://level.tres"));
}

TEST(ConfigFile, ParseErrorsNameTheLineAndKeepEarlierEntries) {
	ErrorCapture capture;
	Ref<ConfigFile> cf = parsed("a=1\nb=2\nc=@", ERR_PARSE_ERROR);
	EXPECT_EQ(keys_of(cf, ""), "a;b;");
	ASSERT_GE(capture.count(), 1u);
	EXPECT_EQ(capture.last().rfind("ConfigFile parse error at <string>:2: ", 0), 0u) << capture.last();
	parsed("[unclosed", ERR_PARSE_ERROR);
	EXPECT_EQ(capture.last(), "ConfigFile parse error at <string>:0: Unexpected EOF while parsing simple tag.");

	// Files from the user's folder load no resources from outside the game.
	parsed("r=Resource(\"user://x.gd\")", ERR_UNAUTHORIZED);
	parsed("o=Object(NoSuchClass, \"a\": 1)", ERR_PARSE_ERROR);
	EXPECT_EQ(capture.last(), "ConfigFile parse error at <string>:0: Can't instance Object() of type: NoSuchClass.");
	// A plain object whose value text breaks off is not left behind; a
	// whole one is handed to the caller, and the keys after it are read.
	const int objects = ObjectDB::get_object_count();
	parsed("o=Object(Object, \"a\": @)", ERR_PARSE_ERROR);
	EXPECT_EQ(ObjectDB::get_object_count(), objects);
	Ref<ConfigFile> plain = parsed("o=Object(Object, \"a\": 1)\nb=2");
	EXPECT_EQ(keys_of(plain, ""), "o;b;");
	Object *obj = plain->get_value("", "o", Variant());
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(obj->get_class(), "Object");
	memdelete(obj);
	Ref<ConfigFile> trusting;
	trusting.instance();
	trusting->set_allow_resource_loading(true);
	EXPECT_EQ(trusting->parse("r=Resource(\"res://x.gd\")"), ERR_PARSE_ERROR); // allowed, but nothing loads it here
	EXPECT_EQ(capture.last(), "ConfigFile parse error at <string>:0: Can't load resource at path: 'res://x.gd'..");
}

// Resource values: the game's own (res://) load, so a file save wrote with
// one reads back whole; one from anywhere a player or a download can write
// is refused before any loader opens it (a scene from there can carry code
// that runs once it is shown), with its path in the report, and the load
// stops there.
TEST(ConfigFile, ResourceValuesLoadOnlyTheGamesOwnFiles) {
	static std::vector<std::string> asked;
	asked.clear();
	struct Loader {
		static Ref<Resource> load(const String &p_path) {
			asked.push_back(p_path.utf8().get_data());
			Ref<Resource> res;
			res.instance();
			res->set_name(p_path);
			return res;
		}
	};
	struct Installed {
		VariantParser::ResourcePathLoader registered = VariantParser::set_resource_path_loader(Loader::load);
		~Installed() { VariantParser::set_resource_path_loader(registered); }
	} installed;

	Ref<Resource> theme;
	theme.instance();
	theme->set_path("res://th.tres");
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("s", "a", 1);
	cf->set_value("s", "theme", theme);
	cf->set_value("s", "b", 2);
	TempDir dir;
	ASSERT_EQ(cf->save(dir.str("r.cfg")), OK);
	EXPECT_EQ(dir.read("r.cfg"), "[s]\n\na=1\ntheme=Resource( \"res://th.tres\")\nb=2\n");
	theme.unref(); // out of the cache: the load below goes to the loader
	Ref<ConfigFile> back;
	back.instance();
	EXPECT_EQ(back->load(dir.str("r.cfg")), OK);
	EXPECT_EQ(keys_of(back, "s"), "a;theme;b;");
	Ref<Resource> loaded = back->get_value("s", "theme", Variant());
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_name(), "res://th.tres");
	EXPECT_EQ(asked, std::vector<std::string>({ "res://th.tres" }));

	// A bare path is one of the game's own; the others are refused unopened.
	EXPECT_EQ(parsed("r=Resource(\"th.tres\")")->get_value("", "r", Variant()).get_type(), Variant::OBJECT);
	const String dir_path = dir.str("evil.tres");
	const String refused[] = { "user://evil.tres", dir_path, "local://evil.tres" };
	asked.clear();
	for (const String &path : refused) {
		SCOPED_TRACE(path.utf8().get_data());
		ErrorCapture capture;
		Ref<ConfigFile> outside = parsed(("a=1\nr=Resource(\"" + path + "\")\nb=2").utf8().get_data(), ERR_UNAUTHORIZED);
		EXPECT_EQ(capture.last(), std::string("ConfigFile parse error at <string>:1: Resources outside the game's own files (res://) do not load from this text: '") + path.utf8().get_data() + "'.");
		EXPECT_EQ(keys_of(outside, ""), "a;"); // a parse error: what follows is not read
	}
	EXPECT_TRUE(asked.empty());

	// A caller that trusts its file lets any path load.
	Ref<ConfigFile> trusting;
	trusting.instance();
	trusting->set_allow_resource_loading(true);
	EXPECT_EQ(trusting->parse("r=Resource(\"user://evil.tres\")"), OK);
	EXPECT_EQ(asked, std::vector<std::string>({ "user://evil.tres" }));
}

TEST(ConfigFile, EncryptedFiles) {
	TempDir dir;
	Ref<ConfigFile> cf = parsed("[s]\nk=\"v\"");
	Vector<uint8_t> key;
	for (int i = 0; i < 32; i++) {
		key.push_back(i);
	}
	ASSERT_EQ(cf->save_encrypted(dir.str("k.cfg"), key), OK);
	ASSERT_EQ(cf->save_encrypted_pass(dir.str("p.cfg"), "pw"), OK);
	EXPECT_EQ(dir.read("k.cfg").substr(0, 4), "QVEC");

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load_encrypted(dir.str("k.cfg"), key), OK);
	EXPECT_EQ(String(back->get_value("s", "k")), "v");
	Ref<ConfigFile> other;
	other.instance();
	ErrorCapture capture;
	EXPECT_EQ(other->load_encrypted_pass(dir.str("p.cfg"), "wrong"), ERR_FILE_CORRUPT);
	EXPECT_FALSE(other->has_section("s"));
	ASSERT_EQ(other->load_encrypted_pass(dir.str("p.cfg"), "pw"), OK);
	EXPECT_TRUE(other->has_section("s"));
	Vector<uint8_t> short_key;
	short_key.push_back(1);
	EXPECT_EQ(other->save_encrypted(dir.str("x.cfg"), short_key), ERR_INVALID_PARAMETER);
}

// The entries read before the failure are no whole file: the load fails
// instead of answering OK with the rest missing.
TEST(ConfigFile, ALoadWhoseReadsFailIsNoSuccess) {
	const FileAccess::CreateFunc old = FileAccess::get_create_func(FileAccess::ACCESS_USERDATA);
	FileAccess::set_create_func(FileAccess::ACCESS_USERDATA, CutShortFile::create);
	Ref<ConfigFile> cf;
	cf.instance();
	Error err;
	{
		ErrorCapture capture;
		err = cf->load("user://cut.cfg");
		EXPECT_EQ(capture.last(), "Condition \"err != OK && err != ERR_FILE_EOF\" is true. Returned: err");
	}
	FileAccess::set_create_func(FileAccess::ACCESS_USERDATA, old);
	EXPECT_EQ(err, ERR_FILE_CANT_READ);
}

// Saved through a symbolic link, the file the link leads to gets the new
// text and the link stays a link, plain and encrypted alike.
TEST(ConfigFile, SavesThroughASymbolicLink) {
	Ref<ConfigFile> cf = parsed("[s]\nk=1\n");
	for (const bool encrypted : { false, true }) {
		SCOPED_TRACE(encrypted ? "encrypted" : "plain");
		TempDir dir;
		dir.write("real.cfg", "old");
		dir.link("real.cfg", "link.cfg");
		const String link = dir.str("link.cfg");
		ASSERT_EQ(encrypted ? cf->save_encrypted_pass(link, "pw") : cf->save(link), OK);
		struct stat st;
		ASSERT_EQ(lstat(dir.path("link.cfg").c_str(), &st), 0);
		EXPECT_TRUE(S_ISLNK(st.st_mode));
		EXPECT_NE(dir.read("real.cfg"), "old");
		Ref<ConfigFile> back;
		back.instance();
		ASSERT_EQ(encrypted ? back->load_encrypted_pass(dir.str("real.cfg"), "pw") : back->load(dir.str("real.cfg")), OK);
		EXPECT_EQ(int(back->get_value("s", "k", 0)), 1);
		EXPECT_FALSE(dir.exists("real.cfg.tmp"));
	}
}

TEST(ConfigFile, SaveReportsAFailedWrite) {
	// A file size limit makes the write fail inside the C library, as a full
	// disk does: the settings must not be reported as saved.
	TempDir dir;
	Ref<ConfigFile> cf = parsed("[s]\nk=\"a value longer than the limit\"");
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = old_limit;
	small.rlim_cur = 8;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	Error plain, encrypted;
	{
		ErrorCapture capture;
		plain = cf->save(dir.str("s.cfg"));
		encrypted = cf->save_encrypted_pass(dir.str("e.cfg"), "pw");
	}
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
	EXPECT_EQ(plain, ERR_FILE_CANT_WRITE);
	EXPECT_EQ(encrypted, ERR_FILE_CANT_WRITE);
}

} // namespace QV_TEST_UNIT
