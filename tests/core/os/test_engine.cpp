// The Engine: its starting values and guarded setters, named singletons,
// the version and information dictionaries, and the class registry's use
// of a published singleton for a class's default property values.

#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(Engine, StartingValuesAndSetters) {
	Engine engine;
	// Constructing an Engine publishes it as the singleton, so a local one is enough for a test.
	EXPECT_EQ(Engine::get_singleton(), &engine);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	EXPECT_FLOAT_EQ(engine.get_physics_jitter_fix(), 0.5f);
	EXPECT_EQ(engine.get_target_fps(), 0);
	EXPECT_FLOAT_EQ(engine.get_time_scale(), 1.0f);
	EXPECT_FLOAT_EQ(engine.get_frames_per_second(), 1.0f);
	EXPECT_EQ(engine.get_frames_drawn() + engine.get_physics_frames() + engine.get_idle_frames(), 0u);
	EXPECT_FALSE(engine.is_in_physics_frame());

	ErrorCapture capture;
	engine.set_iterations_per_second(0);
	engine.set_iterations_per_second(-5);
	// Zero and negative rates are refused with an error each and the old value stays. The smallest
	// accepted rate is 1, tried below.
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Condition \"p_ips <= 0\" is true.");
	EXPECT_EQ(capture.errors[0].function, "set_iterations_per_second");
	engine.set_iterations_per_second(1);
	EXPECT_EQ(engine.get_iterations_per_second(), 1);

	// These setters never report an error: a target of -1 and a jitter fix of -0.25 become 0, a
	// negative time scale is stored as it is, and the editor hint stays false. The capture count
	// therefore remains 2.
	engine.set_target_fps(-1);
	EXPECT_EQ(engine.get_target_fps(), 0);
	engine.set_physics_jitter_fix(-0.25f);
	EXPECT_FLOAT_EQ(engine.get_physics_jitter_fix(), 0.0f);
	engine.set_time_scale(-2);
	EXPECT_FLOAT_EQ(engine.get_time_scale(), -2.0f);
	engine.set_editor_hint(true);
	EXPECT_FALSE(engine.is_editor_hint());
	EXPECT_EQ(capture.count(), 2u);
}

TEST(Engine, NamedSingletons) {
	Engine engine;
	Object x, y;
	engine.add_singleton(Engine::Singleton("Thing", &x));
	// A repeated name is not rejected. Lookup by name gives the latest object, while the list
	// below keeps both entries in the order they were added.
	engine.add_singleton(Engine::Singleton("Thing", &y));
	EXPECT_TRUE(engine.has_singleton("Thing"));
	EXPECT_EQ(engine.get_singleton_object("Thing"), &y);

	List<Engine::Singleton> list;
	// get_singletons appends to the caller's list without clearing it, so "Before" keeps index 0
	// and the two singletons follow at 1 and 2.
	list.push_back(Engine::Singleton("Before", nullptr));
	engine.get_singletons(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(list[1].ptr, &x);
	EXPECT_EQ(list[2].ptr, &y);

	ErrorCapture capture;
	EXPECT_FALSE(engine.has_singleton("Nothing"));
	EXPECT_EQ(capture.count(), 0u);
	// Asking for a missing object is an error and gives null, unlike has_singleton, which answers
	// false silently. Callers unsure of a name should ask has_singleton first.
	EXPECT_EQ(engine.get_singleton_object("Nothing"), nullptr);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"!E\" is true. Returned: __null");
}

TEST(Engine, VersionInfo) {
	Engine engine;
	const Dictionary info = engine.get_version_info();
	const char *keys[] = { "major", "minor", "patch", "hex", "status", "build", "year", "hash", "string" };
	ASSERT_EQ(info.size(), 9);
	for (int i = 0; i < 9; i++) {
		// Compared by index, since Dictionary keeps insertion order and that order is part of what
		// is checked.
		EXPECT_EQ(text(info.keys()[i]), keys[i]);
	}
	// One byte each for major, minor and patch: 196608 + 512 + 4 = 197124, or 0x030204.
	EXPECT_EQ(int(info["hex"]), 3 * 65536 + 2 * 256 + 4);
	EXPECT_EQ(int(info["year"]), 2020);
	EXPECT_EQ(text(info["hash"]), "unknown");
	EXPECT_EQ(text(info["string"]), "3.2.4-beta1 (official)");
}

TEST(Engine, InformationShapes) {
	Engine engine;
	const Dictionary donors = engine.get_donor_info();
	EXPECT_EQ(donors.size(), 8);
	EXPECT_EQ(text(donors.keys()[7]), "bronze_donors");
	// A donor group with no names still has its key, holding an empty array.
	EXPECT_EQ(Array(donors["gold_donors"]).size(), 0);
	EXPECT_EQ(text(engine.get_author_info().keys()[3]), "developers");

	// The null entry ends the list and is not copied, so three elements give an array of two. A
	// list without it would be read past its end.
	const char *list[] = { "one", "two", nullptr };
	const Array names = Engine::array_from_info(list);
	ASSERT_EQ(names.size(), 2);
	EXPECT_EQ(text(names[1]), "two");

	const Array components = engine.get_copyright_info();
	ASSERT_GT(components.size(), 0);
	for (int i = 0; i < components.size(); i++) {
		const Dictionary component = components[i];
		const Array parts = component["parts"];
		for (int j = 0; j < parts.size(); j++) {
			const Dictionary part = parts[j];
			ASSERT_EQ(part.size(), 3);
			EXPECT_EQ(text(part.keys()[0]), "files");
			EXPECT_EQ(text(part.keys()[1]), "copyright");
			EXPECT_EQ(text(part.keys()[2]), "license");
			// A part's license has to be a key of the licence table, or its full text could not be
			// looked up.
			EXPECT_TRUE(Dictionary(engine.get_license_info()).has(part["license"]));
		}
	}
	EXPECT_FALSE(engine.get_license_text().empty());
}

// The engine's licence: its copyright lines, a blank line, then the
// permission notice in three paragraphs with the whole warranty disclaimer,
// which is also the text the licence table gives under the notice's name.
TEST(Engine, LicenceTextIsTheWholeNotice) {
	Engine engine;
	const String licence = engine.get_license_text();
	ASSERT_TRUE(licence.ends_with("\n"));
	// The final newline is cut before splitting, otherwise the last block would end in "\n" and
	// the ends_with check on it would fail.
	const Vector<String> blocks = licence.substr(0, licence.length() - 1).split("\n\n");
	ASSERT_EQ(blocks.size(), 4) << licence.utf8().get_data();
	const Vector<String> holders = blocks[0].split("\n");
	ASSERT_EQ(holders.size(), 2);
	for (int i = 0; i < holders.size(); i++) {
		EXPECT_TRUE(holders[i].begins_with("Copyright (c) ")) << holders[i].utf8().get_data();
	}
	EXPECT_TRUE(blocks[1].begins_with("Permission is hereby granted"));
	EXPECT_TRUE(blocks[3].begins_with("THE SOFTWARE IS PROVIDED \"AS IS\""));
	EXPECT_TRUE(blocks[3].ends_with("OTHER DEALINGS IN THE SOFTWARE.")) << blocks[3].utf8().get_data();
	const Dictionary licences = engine.get_license_info();
	EXPECT_EQ(String(licences["Expat"]), blocks[1] + "\n\n" + blocks[2] + "\n\n" + blocks[3] + "\n");
}

// A class whose published singleton holds a value a fresh instance would not.
class Tuned : public Object {
	QVCLASS(Tuned, Object);

	int level = 1;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_level", &Tuned::set_level);
		ClassDB::bind_method("get_level", &Tuned::get_level);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}

public:
	void set_level(int p_level) { level = p_level; }
	int get_level() const { return level; }
};

TEST(Engine, DefaultValuesComeFromAPublishedSingleton) {
	ClassDB::register_class<Tuned>();
	Engine engine;
	Tuned published;
	published.set_level(7);
	engine.add_singleton(Engine::Singleton("Tuned", &published));
	// A fresh Tuned has level 1, so 7 can only have come from the published object.
	EXPECT_EQ(int(ClassDB::class_get_default_property_value("Tuned", "level")), 7);
}

TEST(Engine, ADestroyedEngineIsNotReachable) {
	{
		Engine engine;
	}
	// The destructor clears the static pointer, so nothing is left pointing at the dead local.
	EXPECT_EQ(Engine::get_singleton(), nullptr);
}

} // namespace

} // namespace QV_TEST_UNIT
