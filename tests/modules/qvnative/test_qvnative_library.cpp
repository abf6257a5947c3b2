// Library descriptions: defaults, the setters' config keys, the choice of
// the platform's entry and dependencies, the entry/dependency properties,
// and the ".qvnlib" loader and saver.

#include "core/io/resource_saver.h"
#include "modules/qvnative/qvnative_library_format.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

std::vector<std::string> qvnlib_sections(const Ref<ConfigFile> &p_config) {
	const PoolStringArray sections = p_config->call("get_sections");
	std::vector<std::string> out;
	for (int i = 0; i < sections.size(); i++) {
		out.push_back(sections[i].utf8().get_data());
	}
	return out;
}

TEST(QVNativeLibraryTest, NewDescriptionHasDefaultsAndAnEmptyConfig) {
	Ref<QVNativeLibrary> lib;
	lib.instance();
	EXPECT_EQ(lib->get_symbol_prefix(), "quoven_");
	EXPECT_TRUE(lib->should_load_once());
	EXPECT_FALSE(lib->is_singleton());
	EXPECT_TRUE(lib->is_reloadable());
	EXPECT_TRUE(lib->get_current_library_path().empty());
	EXPECT_EQ(lib->get_current_dependencies().size(), 0);
	EXPECT_TRUE(qvnlib_sections(lib->get_config_file()).empty());
	EXPECT_EQ(lib->get_config_file(), lib->get_config_file()); // the same object, not a copy

	lib->set_load_once(false);
	lib->set_symbol_prefix("mine_");
	EXPECT_EQ(lib->get_config_file()->get_value("general", "load_once"), Variant(false));
	EXPECT_EQ(lib->get_config_file()->get_value("general", "symbol_prefix"), Variant("mine_"));
	EXPECT_FALSE(lib->should_load_once());
}

// The first key in file order whose tags are all platform features wins;
// a key with one foreign tag is skipped whatever its other tags.
TEST(QVNativeLibraryTest, FirstMatchingEntryKeyInFileOrderWins) {
	struct Case {
		const char *name;
		std::vector<std::pair<const char *, const char *>> entries;
		const char *expected;
	} cases[] = {
		{ "foreign tag first", { { "Android.64", "res://android.so" }, { "64", "res://first.so" }, { "64.x86_64", "res://more_tags.so" } }, "res://first.so" },
		{ "none matches", { { "Android", "res://a.so" }, { "Windows.64", "res://w.so" } }, "" },
		{ "empty tag never matches", { { "64.", "res://trailing_dot.so" }, { "x86_64", "res://plain.so" } }, "res://plain.so" },
	};
	for (const Case &c : cases) {
		Ref<ConfigFile> config;
		config.instance();
		for (const auto &e : c.entries) {
			config->set_value("entry", e.first, e.second);
		}
		Ref<QVNativeLibrary> lib;
		lib.instance();
		lib->set_config_file(config);
		EXPECT_EQ(lib->get_current_library_path(), String(c.expected)) << c.name;
		// A foreign config file is only read: its entries stay out of ours.
		EXPECT_FALSE(lib->get_config_file()->has_section("entry")) << c.name;
	}
}

TEST(QVNativeLibraryTest, DependenciesComeOnlyFromLists) {
	Array list;
	list.push_back("res://a.so");
	list.push_back(7);
	PoolStringArray pooled;
	pooled.push_back("res://b.so");
	const Variant values[] = { list, pooled, "res://single.so" };
	const int sizes[] = { 2, 1, 0 };
	for (int i = 0; i < 3; i++) {
		Ref<QVNativeLibrary> lib;
		lib.instance();
		lib->set("dependency/64", values[i]);
		EXPECT_EQ(lib->get_current_dependencies().size(), sizes[i]) << i;
	}
	Ref<QVNativeLibrary> lib;
	lib.instance();
	lib->set("dependency/64", list);
	EXPECT_EQ(lib->get_current_dependencies()[1], "7");
}

TEST(QVNativeLibraryTest, EntryAndDependencyPropertiesEditTheOwnConfig) {
	Ref<QVNativeLibrary> lib;
	lib.instance();
	lib->set("entry/Android", "res://android.so");
	lib->set("entry/X11.64", "res://x11.so");
	lib->set("dependency/64", Array());
	EXPECT_EQ(lib->get_config_file()->get_value("entry", "X11.64"), Variant("res://x11.so"));
	EXPECT_EQ(lib->get("entry/Android"), Variant("res://android.so"));

	List<PropertyInfo> props;
	lib->get_property_list(&props);
	std::vector<std::string> dynamic;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String name = E->get().name;
		if (name.begins_with("entry/") || name.begins_with("dependency/")) {
			dynamic.push_back(name.utf8().get_data());
			EXPECT_EQ(E->get().type, Variant::STRING);
		}
	}
	EXPECT_EQ(dynamic, (std::vector<std::string>{ "entry/Android", "entry/X11.64", "dependency/64" }));

	// A Nil value removes the key; the empty section goes with it.
	lib->set("dependency/64", Variant());
	EXPECT_FALSE(lib->get_config_file()->has_section("dependencies"));
	ErrorCapture errors;
	EXPECT_EQ(lib->get("entry/missing"), Variant());
	EXPECT_EQ(errors.count(), 1u);
}

// An empty reference is refused with a report; the description keeps its
// own config file and what it derived from it.
TEST(QVNativeLibraryTest, AnEmptyConfigFileIsRefused) {
	Ref<QVNativeLibrary> lib;
	lib.instance();
	lib->set("entry/X11.64", "res://x11.so");
	const String path = lib->get_current_library_path();
	ErrorCapture errors;
	lib->set_config_file(Ref<ConfigFile>());
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"p_config_file.is_null()\" is true.");
	EXPECT_EQ(lib->get_current_library_path(), path);
	EXPECT_EQ(lib->get("entry/X11.64"), Variant("res://x11.so"));
}

class QVNativeLibraryFileTest : public NativeFixture {};

TEST_F(QVNativeLibraryFileTest, LoadingChoosesTheEntryAndAddsGeneralAfterIt) {
	dir.write("lib.qvnlib", "[entry]\n\nAndroid=\"res://android.so\"\n64=\"res://libbasic.so\"\n");
	Error err = FAILED;
	Ref<QVNativeLibrary> lib = ResourceLoader::load("res://lib.qvnlib", "", false, &err);
	ASSERT_TRUE(lib.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(lib->get_current_library_path(), "res://libbasic.so");
	EXPECT_EQ(qvnlib_sections(lib->get_config_file()), (std::vector<std::string>{ "entry", "general" }));
	List<String> keys;
	lib->get_config_file()->get_section_keys("general", &keys);
	std::vector<std::string> order;
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		order.push_back(E->get().utf8().get_data());
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "singleton", "load_once", "symbol_prefix", "reloadable" }));
}

TEST_F(QVNativeLibraryFileTest, BadFilesStillGiveADescription) {
	QVNativeLibraryResourceLoader loader;
	Error err = OK;
	Ref<QVNativeLibrary> missing = loader.load(dir.str("none.qvnlib"), "", &err);
	ASSERT_TRUE(missing.is_valid());
	EXPECT_NE(err, OK);
	EXPECT_TRUE(missing->get_current_library_path().empty());

	// Keys before a syntax error stay; the flag text "false" is a non-empty
	// string, so it counts as true.
	dir.write("broken.qvnlib", "[general]\n\nload_once=false\nsingleton=\"false\"\n[entry\n64=\"res://x.so\"\n");
	ErrorCapture errors;
	Ref<QVNativeLibrary> broken = loader.load(dir.str("broken.qvnlib"), "", &err);
	ASSERT_TRUE(broken.is_valid());
	EXPECT_NE(err, OK);
	EXPECT_FALSE(broken->should_load_once());
	EXPECT_TRUE(broken->is_singleton());
	EXPECT_TRUE(broken->get_current_library_path().empty());
}

TEST_F(QVNativeLibraryFileTest, ResourceTypeFollowsTheExtensionIgnoringCase) {
	QVNativeLibraryResourceLoader loader;
	EXPECT_EQ(loader.get_resource_type("res://a.QVNLIB"), "QVNativeLibrary");
	EXPECT_EQ(loader.get_resource_type("res://a.qvnlib"), "QVNativeLibrary");
	EXPECT_EQ(loader.get_resource_type("res://a.qvnlib.bak"), "");
	EXPECT_TRUE(loader.handles_type("QVNativeLibrary"));
	EXPECT_FALSE(loader.handles_type("Resource"));
}

TEST_F(QVNativeLibraryFileTest, SavingKeepsForeignSectionsAndRoundTrips) {
	dir.write("in.qvnlib", "[custom]\n\nnote=\"kept\"\n\n[entry]\n\n64=\"res://libbasic.so\"\n\n[dependencies]\n\n64=[\"res://dep.so\"]\n");
	Ref<QVNativeLibrary> lib = ResourceLoader::load("res://in.qvnlib");
	ASSERT_TRUE(lib.is_valid());
	lib->set_reloadable(false);
	ASSERT_EQ(ResourceSaver::save("res://out.qvnlib", lib), OK);
	EXPECT_EQ(dir.read("out.qvnlib"),
			"[custom]\n\nnote=\"kept\"\n\n[entry]\n\n64=\"res://libbasic.so\"\n\n[dependencies]\n\n64=[ \"res://dep.so\" ]\n\n"
			"[general]\n\nsingleton=false\nload_once=true\nsymbol_prefix=\"quoven_\"\nreloadable=false\n");

	QVNativeLibraryResourceLoader loader;
	Ref<QVNativeLibrary> again = loader.load(dir.str("out.qvnlib"), "", nullptr);
	EXPECT_EQ(again->get_current_library_path(), "res://libbasic.so");
	ASSERT_EQ(again->get_current_dependencies().size(), 1);
	EXPECT_FALSE(again->is_reloadable());

	QVNativeLibraryResourceSaver saver;
	Ref<Resource> other;
	other.instance();
	EXPECT_EQ(saver.save(dir.str("other.qvnlib"), other, 0), ERR_INVALID_DATA);
	EXPECT_FALSE(dir.exists("other.qvnlib"));
	EXPECT_FALSE(saver.recognize(other));
}

// Entry keys the reader would take apart if written bare (a leading '[', a
// quote, a ';') and paths whose bytes are not UTF-8 are saved so that the
// description read back chooses the same library.
TEST_F(QVNativeLibraryFileTest, ASavedDescriptionChoosesTheSameLibrary) {
	const char *files[] = {
		"[entry]\n\"[x\"=\"res://a.so\"\n64=\"res://b.so\"\n",
		"[entry]\n\"a\\\"\"=\"res://a.so\"\n64=\"res://b.so\"\n",
		"[entry]\n\"64;X11\"=\"res://a.so\"\n64=\"res://b.so\"\n",
		"[entry]\n64=\"res://../b\xef\xef\xef.so\"\n",
	};
	QVNativeLibraryResourceLoader loader;
	QVNativeLibraryResourceSaver saver;
	for (const char *f : files) {
		dir.write("in.qvnlib", f);
		Error err = FAILED;
		Ref<QVNativeLibrary> lib = loader.load(dir.str("in.qvnlib"), "", &err);
		ASSERT_EQ(err, OK) << f;
		ASSERT_FALSE(lib->get_current_library_path().empty()) << f;
		ASSERT_EQ(saver.save(dir.str("out.qvnlib"), lib, 0), OK);
		Ref<QVNativeLibrary> again = loader.load(dir.str("out.qvnlib"), "", &err);
		EXPECT_EQ(err, OK) << dir.read("out.qvnlib");
		EXPECT_EQ(again->get_current_library_path(), lib->get_current_library_path()) << dir.read("out.qvnlib");
	}
}

} // namespace QV_TEST_UNIT
