// Reading the settings files (the text form, its format versions and
// sections, the binary form's magic and lengths), finding the project by
// an upward search, and the conversions between "res://" / "user://" paths
// and file-system paths.

#include "core/classes/random_number_generator.h"
#include "core/object/undo_redo.h"
#include "core/io/dir_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/io/pck_packer.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "tests/core/config/settings_access.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// Little-endian 32-bit integer as bytes.
std::string u32(uint32_t p_value) {
	// The lowest byte goes first whatever the byte order of the machine: u32(100) gives the bytes
	// 100, 0, 0, 0.
	std::string out;
	for (int i = 0; i < 4; i++) {
		out += char((p_value >> (8 * i)) & 0xFF);
	}
	return out;
}

TEST(SettingsText, SectionsKeysAndComments) {
	TempDir dir;
	// Keys ahead of the first section keep their bare names; after it, section and key are joined
	// with a slash, so "window/size/width" under [display] becomes "display/window/size/width".
	dir.write("p.quoven",
			"; a comment\n"
			"config_version=4\n"
			"top=1\n"
			"\"quoted key\"=\"v\"\n"
			"[display]\n"
			"window/size/width=800 ; trailing comment\n"
			"[]\n"
			"still_display=true\n"
			"[application]\n"
			"config/name=\"Game\"\n");
	SettingsAccess ps;
	ErrorCapture capture;
	ASSERT_EQ(ps._load_settings_text(dir.str("p.quoven")), OK);
	EXPECT_EQ(int(ps.get_setting("top")), 1);
	EXPECT_EQ(text(ps.get_setting("quoted key")), "v");
	EXPECT_EQ(int(ps.get_setting("display/window/size/width")), 800);
	EXPECT_TRUE(bool(ps.get_setting("display/still_display"))) << "an empty tag keeps the section";
	EXPECT_EQ(text(ps.get_setting("application/config/name")), "Game");
	// The reader uses up the version line itself, so it does not turn into a setting.
	EXPECT_FALSE(ps.has_setting("config_version"));
	EXPECT_EQ(capture.count(), 0u);
}

TEST(SettingsText, FormatVersions) {
	// This is the older shape of an input action, a bare list of events. The reader turns it into
	// a dictionary with a deadzone and the events when the file's version calls for that.
	const std::string action = "input/ui_accept=[ 1, 2 ]\n";
	TempDir dir;
	dir.write("v3.quoven", "config_version=3\n" + action);
	dir.write("v4.quoven", "config_version=4\n" + action);
	dir.write("none.quoven", action);
	dir.write("v5.quoven", "config_version=5\nlater=1\n");
	// A valid binary file with no entries. Had the refused text file led to the binary form, the
	// result below would be OK, so the error shows that there is no such fallback.
	dir.write("v5.binary", "ECFG" + u32(0));

	// A file without a version line is treated like version 3: the list [1, 2] becomes the
	// "events" of a dictionary with a deadzone of 0.5.
	for (const char *old : { "v3.quoven", "none.quoven" }) {
		SettingsAccess ps;
		ASSERT_EQ(ps._load_settings_text(dir.str(old)), OK);
		const Dictionary converted = ps.get_setting("input/ui_accept");
		ASSERT_EQ(converted.size(), 2) << old;
		EXPECT_EQ(text(converted.keys()[0]), "deadzone");
		EXPECT_FLOAT_EQ(float(converted["deadzone"]), 0.5f);
		EXPECT_EQ(Array(converted["events"]).size(), 2);
	}
	{
		SettingsAccess ps;
		ASSERT_EQ(ps._load_settings_text(dir.str("v4.quoven")), OK);
		// Version 4 values are taken as written, so the same list stays an array.
		EXPECT_EQ(ps.get_setting("input/ui_accept").get_type(), Variant::ARRAY);
	}
	{
		SettingsAccess ps;
		ErrorCapture capture;
		// The version is refused before the next line is read, so "later" is not set. There are
		// two reports: the text reader's guard, then the caller's message with the file name and
		// the numeric error code.
		EXPECT_EQ(ps._load_settings_text_or_binary(dir.str("v5.quoven"), dir.str("v5.binary")), ERR_FILE_CANT_OPEN);
		ASSERT_EQ(capture.count(), 2u);
		EXPECT_EQ(capture.errors[0].error, "Method failed. Returning: ERR_FILE_CANT_OPEN");
		EXPECT_EQ(capture.errors[0].function, "_load_settings_text");
		EXPECT_EQ(capture.errors[1].error, "Couldn't load file '" + dir.path("v5.quoven") + "', error code 12.");
		EXPECT_FALSE(ps.has_setting("later"));
	}
}

TEST(SettingsText, ParseErrorsKeepWhatWasReadAndMissingFilesAreNotFound) {
	TempDir dir;
	// The array in the second line is never closed, so parsing fails at the end of the file.
	// Settings are stored as they are read, which is why "first" survives the error.
	dir.write("bad.quoven", "first=1\nsecond=[1,\n");
	SettingsAccess ps;
	ErrorCapture capture;
	EXPECT_NE(ps._load_settings_text(dir.str("bad.quoven")), OK);
	ASSERT_EQ(capture.count(), 1u);
	// rfind with position 0 can match at the start alone, so this is a test for a prefix; the line
	// number after it is left open.
	EXPECT_EQ(capture.last().rfind("Error parsing " + dir.path("bad.quoven") + " at line ", 0), 0u) << capture.last();
	EXPECT_NE(capture.last().find(" File might be corrupted."), std::string::npos);
	EXPECT_EQ(capture.errors[0].function, "_load_settings_text");
	EXPECT_EQ(int(ps.get_setting("first")), 1);

	capture.clear();
	// A missing file is an ordinary outcome while searching for a project, so it comes back as a
	// result without a report. The empty name below stands for the temporary folder itself.
	EXPECT_EQ(ps._load_settings_text(dir.str("absent.quoven")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(ps._load_settings_text(dir.str("")), ERR_FILE_NOT_FOUND) << "a folder";
	EXPECT_EQ(capture.count(), 0u);
}

// Objects are stored as read, input events or not; a plain object is the
// reader's to free.
TEST(SettingsText, ObjectValuesAreStored) {
	TempDir dir;
	dir.write("objects.quoven",
			"[input]\n"
			"jump={\"deadzone\": 0.5, \"events\": [ Object(InputEventKey,\"scancode\":32,\"script\":null) ]}\n"
			"[custom]\n"
			"rng=Object(RandomNumberGenerator,\"seed\":5)\n"
			"undo={\"events\": [ Object(UndoRedo,\"script\":null) ]}\n"
			"after=2\n");
	SettingsAccess ps;
	ErrorCapture capture;
	ASSERT_EQ(ps._load_settings_text(dir.str("objects.quoven")), OK) << capture.last();
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	const Array events = Dictionary(ps.get_setting("input/jump"))["events"];
	ASSERT_EQ(events.size(), 1);
	Ref<InputEventKey> key = events[0];
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), 32u);

	Ref<RandomNumberGenerator> rng = ps.get_setting("custom/rng");
	ASSERT_TRUE(rng.is_valid());
	EXPECT_EQ(rng->get_seed(), 5u);
	const Array plain = Dictionary(ps.get_setting("custom/undo"))["events"];
	ASSERT_EQ(plain.size(), 1);
	Object *undo = plain[0];
	ASSERT_TRUE(Object::cast_to<UndoRedo>(undo));
	// UndoRedo is not reference-counted, so dropping the values that hold it would not free it.
	// The stored value points at a freed object from here on, and nothing below reads
	// "custom/undo" again.
	memdelete(undo);
	EXPECT_EQ(int(ps.get_setting("custom/after")), 2);
}

// The game's own settings file sets an Object()'s "script" and
// "resource_path" as its other entries; a file from elsewhere (an override
// the game names under user://) sets neither: a path set there would place
// the object in the resource cache, where a load of that path takes it in
// place of the game's own file.
TEST(SettingsText, ObjectPathsAndScriptsComeFromTheGamesOwnFilesOnly) {
	TempDir dir;
	dir.write("p.quoven", "[custom]\nres=Object(Resource,\"resource_name\":\"nm\",\"resource_path\":\"res://settings_kept.tres\",\"script\":null)\n");
	// The loader's second argument says whether the file is the game's own. The same text is read
	// both ways: "resource_name" is set in both rounds, "resource_path" just in the first.
	for (const bool own : { true, false }) {
		SCOPED_TRACE(own ? "own file" : "from elsewhere");
		SettingsAccess ps;
		ErrorCapture capture;
		ASSERT_EQ(ps._load_settings_text(dir.str("p.quoven"), own), OK) << capture.last();
		Ref<Resource> res = ps.get_setting("custom/res");
		ASSERT_TRUE(res.is_valid());
		EXPECT_EQ(text(res->get_name()), "nm");
		EXPECT_EQ(text(res->get_path()), own ? "res://settings_kept.tres" : "");
	}
}

TEST(SettingsBinary, MagicAndLengthsAreChecked) {
	// The layout is the magic, an entry count, and for each entry a key length, the key, a value
	// length and the value. The cases below cut or falsify one of these at a time. A length such
	// as 0xFFFFFFF0 would be -16 as a signed 32-bit number, so it must not slip through a signed
	// comparison.
	const std::string entry_key = u32(3) + "key";
	// The magic fails a guard; a length its own message.
	const struct {
		const char *name;
		std::string bytes;
		// "%s" stands for the path, which is not known until the temporary folder exists. An empty
		// report marks the cases that fail at the magic.
		const char *report;
	} cases[] = {
		{ "magic", "ECFX" + u32(0), "" },
		{ "short", "EC", "" },
		{ "no entry", "ECFG" + u32(1), "An entry of the settings file '%s' runs past its end." },
		{ "key past end", "ECFG" + u32(1) + u32(100) + "abc", "An entry of the settings file '%s' runs past its end." },
		{ "huge key", "ECFG" + u32(1) + u32(0xFFFFFFF0u), "An entry of the settings file '%s' runs past its end." },
		{ "no value length", "ECFG" + u32(1) + entry_key + "\x01", "The value of 'key' in the settings file '%s' runs past its end." },
		{ "value past end", "ECFG" + u32(1) + entry_key + u32(9) + "1234", "The value of 'key' in the settings file '%s' runs past its end." },
		{ "huge value", "ECFG" + u32(1) + entry_key + u32(0x7FFFFFF0u) + "1234", "The value of 'key' in the settings file '%s' runs past its end." },
		{ "count past entries", "ECFG" + u32(0x7FFFFFFF), "An entry of the settings file '%s' runs past its end." },
	};
	TempDir dir;
	for (const auto &c : cases) {
		dir.write("p.binary", c.bytes);
		SettingsAccess ps;
		ErrorCapture capture;
		{
			// Each length is checked against the bytes left before it sizes
			// anything: a check after the allocation would ask for gigabytes.
			AllocationProbe probe;
			// The probe lives in a block of its own around this read, so the strings the test
			// builds afterwards are not measured. Where the probe is unavailable, just the result
			// is checked.
			EXPECT_EQ(ps._load_settings_binary(dir.str("p.binary")), ERR_FILE_CORRUPT) << c.name;
			if (AllocationProbe::available()) {
				EXPECT_LT(probe.get_largest(), 1024u * 1024) << c.name;
			}
		}
		std::string report = c.report;
		const size_t at = report.find("%s");
		if (at != std::string::npos) {
			report.replace(at, 2, dir.path("p.binary"));
		}
		// The checks below look at the last report, so an empty list has to stop the test here.
		ASSERT_GT(capture.count(), 0u) << c.name;
		if (report.empty()) {
			EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_FILE_CORRUPT") << c.name;
			EXPECT_EQ(capture.errors.back().function, "_load_settings_binary") << c.name;
		} else {
			EXPECT_EQ(capture.errors.back().message, report) << c.name;
		}
		EXPECT_FALSE(ps.has_setting("key")) << c.name;
	}

	SettingsAccess ps;
	// A count of 0 is a complete file and loads. The absent file gets a result of its own, which
	// lets a caller tell "not there" from "damaged".
	dir.write("empty.binary", "ECFG" + u32(0));
	EXPECT_EQ(ps._load_settings_binary(dir.str("empty.binary")), OK);
	EXPECT_EQ(ps._load_settings_binary(dir.str("absent.binary")), ERR_FILE_NOT_FOUND);
}

// Under an allocation cap of 8 MiB, a key or a value of 9 MiB (which the
// file holds) is refused by its array, which reports it: the read ends
// with ERR_OUT_OF_MEMORY, not as a damaged file, and takes no setting.
TEST(SettingsBinary, AnEntryTheAllocatorRefusesEndsTheRead) {
	// The cap applies to a child process, and this function returns false where the body is not to
	// run. The test's full name is passed as text, so renaming the test means changing it here as
	// well.
	if (!in_allocation_capped_child("SettingsBinary.AnEntryTheAllocatorRefusesEndsTheRead", 8)) {
		return;
	}
	// 9 << 20 is 9437184 bytes, above the cap of 8 MiB, which is 8388608.
	const int past_the_cap = 9 << 20;
	{
		TempDir dir;
		// The files really contain the large key and the large value, so the check against the
		// bytes left passes and the array's resize is what fails. With a bare length and no data,
		// the read would end as a damaged file instead.
		dir.write_large("key.binary", "ECFG" + u32(1) + u32(past_the_cap), "k", past_the_cap, u32(0));
		dir.write_large("value.binary", "ECFG" + u32(1) + u32(3) + "key" + u32(past_the_cap), std::string(1, '\0'), past_the_cap);
		for (const char *file : { "key.binary", "value.binary" }) {
			SCOPED_TRACE(file);
			SettingsAccess ps;
			ErrorCapture capture;
			EXPECT_EQ(ps._load_settings_binary(dir.str(file)), ERR_OUT_OF_MEMORY);
			EXPECT_TRUE(capture.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));
			for (const CapturedError &e : capture.errors) {
				EXPECT_NE(e.function, "_load_settings_binary") << e.message; // no damage reported
			}
			EXPECT_FALSE(ps.has_setting("key"));
		}
	}
	end_allocation_capped_body();
}

// Two settings whose encodings each fit the cap make a file that does not:
// the save fails with ERR_OUT_OF_MEMORY and the old file stays as it was.
TEST(SettingsBinary, AFileTheAllocatorRefusesIsNotWritten) {
	if (!in_allocation_capped_child("SettingsBinary.AFileTheAllocatorRefusesIsNotWritten", 8)) {
		return;
	}
	TempDir dir;
	// The old content serves as a marker: finding it after the failed save shows that the target
	// was not overwritten.
	dir.write("project.binary", "old");
	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(3 << 20), OK);
	SettingsAccess writer;
	writer.set_setting("a/first", bytes);
	writer.set_setting("a/second", bytes);
	ErrorCapture capture;
	EXPECT_EQ(writer.save_custom(dir.str("project.binary")), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(capture.has_from("resize", "Condition \"!_ptrnew\" is true. Returned: ERR_OUT_OF_MEMORY"));
	EXPECT_EQ(dir.read("project.binary"), "old");

	// A value whose own encoding does not fit fails the save the same way.
	PoolVector<uint8_t> huge;
	// At 5 MiB a single value is already too much, so no second setting is needed to make the save
	// fail.
	ASSERT_EQ(huge.resize(5 << 20), OK);
	SettingsAccess one;
	one.set_setting("a/huge", huge);
	EXPECT_EQ(one.save_custom(dir.str("project.binary")), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(dir.read("project.binary"), "old");
	end_allocation_capped_body();
}

// One binary entry: the key and the encoded value.
std::string entry(const std::string &p_key, const Variant &p_value) {
	int len = 0;
	// The first call has no buffer and just measures; the second writes into a string of that
	// length. Both pass the same last argument, since a different one could change the size
	// between measuring and writing.
	encode_variant(p_value, nullptr, len, true);
	std::string value(len, '\0');
	encode_variant(p_value, (uint8_t *)&value[0], len, true);
	return u32(p_key.size()) + p_key + u32(len) + value;
}

TEST(SettingsBinary, EntriesThatDoNotDecodeAreSkipped) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(65);
	Array events;
	events.push_back(key);
	Ref<Resource> other;
	other.instance();

	TempDir dir;
	// The count of 5 includes the bad entry. Its length of 4 is correct, so the reader can step
	// over exactly those bytes and find the next entry. The explicit size on the std::string is
	// needed because the literal contains zero bytes, which would otherwise end it early.
	dir.write("p.binary", "ECFG" + u32(5) +
					entry("first", 1) +
					u32(3) + "bad" + u32(4) + std::string("\xFF\xFF\0\0", 4) +
					entry("input/act", events) +
					entry("foreign", other) +
					entry("_custom_features", "tag"));
	SettingsAccess ps;
	ErrorCapture capture;
	ASSERT_EQ(ps._load_settings_binary(dir.str("p.binary")), OK);
	EXPECT_EQ(int(ps.get_setting("first")), 1);
	EXPECT_FALSE(ps.has_setting("bad"));
	// A value that does not decode is reported and skipped, and the load as a whole still gives
	// OK.
	EXPECT_TRUE(capture.has_from("_load_settings_binary", "Condition \"err != OK\" is true. Continuing."));
	Ref<InputEventKey> read = Array(ps.get_setting("input/act"))[0];
	ASSERT_TRUE(read.is_valid());
	EXPECT_EQ(read->get_scancode(), 65u);
	EXPECT_TRUE(Ref<Resource>(ps.get_setting("foreign")).is_valid()) << "an object that is no input event is stored too";
	// The special handling of this name applies to the binary form too: the tag reaches the
	// feature set.
	EXPECT_TRUE(ps.custom_features().has("tag"));
}

TEST(SettingsFiles, TextWinsOverBinaryWhenItOpens) {
	TempDir dir;
	dir.write("project.quoven", "from_text=1\n");
	// The binary file has a wrong magic on purpose. A result of OK without reports shows that it
	// was not read while the text file opened; the call with a missing text file then reaches it
	// and fails.
	dir.write("project.binary", "ECFX");
	SettingsAccess ps;
	ErrorCapture capture;
	EXPECT_EQ(ps._load_settings_text_or_binary(dir.str("project.quoven"), dir.str("project.binary")), OK);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(ps._load_settings_text_or_binary(dir.str("none.quoven"), dir.str("project.binary")), ERR_FILE_CORRUPT);

	// A text file that cannot be opened, whatever the reason, counts as
	// missing: the binary form is read in its place, with no report.
	dir.mkdir("folder");
	// A folder that bears the name of the text file exists but cannot be opened as a file.
	dir.mkdir("folder/project.quoven");
	// The entry is written by hand: a key of 9 characters, then 8 bytes of value made of a type
	// number and the integer 7.
	dir.write("folder/project.binary", "ECFG" + u32(1) + u32(9) + "from_bin/" + u32(8) + u32(2) + u32(7));
	// The corrupt file above left a report, and the count is expected to be 0 at the end of the
	// test.
	capture.clear();
	EXPECT_EQ(ps._load_settings_text_or_binary(dir.str("folder/project.quoven"), dir.str("folder/project.binary")), OK);
	EXPECT_EQ(int(ps.get_setting("from_bin/")), 7);
	{
		dir.mkdir("locked");
		dir.write("locked/project.quoven", "from_text=2\n");
		chmod(dir.path("locked/project.quoven").c_str(), 0);
		AsUnprivileged::open(dir);
		AsUnprivileged user;
		// Root may read a file whatever its mode, so without the switch of user the mode of 0
		// would not keep the file from opening.
		ASSERT_TRUE(user.active());
		EXPECT_EQ(ps._load_settings_text(dir.str("locked/project.quoven")), ERR_FILE_NOT_FOUND);
		EXPECT_EQ(ps._load_settings_text_or_binary(dir.str("locked/project.quoven"), dir.str("folder/project.binary")), OK);
		// The value is still the 1 from the first load; the locked file would have made it 2.
		EXPECT_EQ(int(ps.get_setting("from_text")), 1);
	}
	EXPECT_EQ(capture.count(), 0u);
}

TEST(ProjectSearch, UpwardsFromANestedFolderWithOverride) {
	TempDir dir;
	dir.mkdir("a");
	dir.mkdir("a/b");
	dir.mkdir("a/b/c");
	dir.write("a/project.quoven", "[application]\nconfig/name=\"Found\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("a/override.cfg", "[application]\nconfig/name=\"Overridden\"\n");

	{
		SettingsAccess ps;
		// The search climbs from a/b/c to "a", and the folder where the project was found becomes
		// the resource path. override.cfg is applied on top of the project: it replaces the name
		// and leaves the main scene as it was.
		EXPECT_EQ(ps._setup(dir.str("a/b/c"), "", true), OK);
		EXPECT_EQ(text(ps.get_resource_path()), dir.path("a"));
		EXPECT_EQ(text(ps.get_setting("application/config/name")), "Overridden");
		EXPECT_EQ(text(ps.get_setting("application/run/main_scene")), "res://main.tscn");
	}
	{
		SettingsAccess ps;
		// Without the upward search just the given folder is tried. It is kept as the resource
		// path even though the load failed.
		EXPECT_EQ(ps._setup(dir.str("a/b/c"), "", false), ERR_FILE_NOT_FOUND);
		EXPECT_EQ(text(ps.get_resource_path()), dir.path("a/b/c"));
	}
	{
		// A main pack that does not load is reported by its guard.
		SettingsAccess ps;
		ErrorCapture capture;
		// The folder "a" does hold a project, yet the result is an error: once a main pack is
		// named, a failure to load it ends the setup without trying the folder.
		EXPECT_EQ(ps._setup(dir.str("a"), dir.str("missing.pck")), ERR_CANT_OPEN);
		EXPECT_EQ(capture.last(), "Condition \"!ok\" is true. Returned: ERR_CANT_OPEN");
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_FALSE(ps.is_using_pack());
	}
}

// A search that finds no project answers with the result of the load that
// decided; the only reports are those of the readers and of the main pack's
// guard (start-up then prints its one message about the project path).
TEST(ProjectSearch, AFailedSearchGivesTheDecidingResultAndTheReadersReports) {
	TempDir dir;
	dir.mkdir("empty");
	dir.mkdir("text");
	// The broken tag is on the fourth line of the file, which is the line the expected report
	// names.
	dir.write("text/project.quoven", "[application]\nconfig/name=\"x\"\n\n[broken\n");
	dir.mkdir("newer");
	dir.write("newer/project.quoven", "config_version=5\n");
	dir.mkdir("binary");
	dir.write("binary/project.binary", "not ECFG");
	dir.mkdir("nested");
	dir.mkdir("nested/deeper");
	dir.write("nested/project.quoven", "[broken\n");
	dir.write("text.pck", "not a pack");
	// This file is accepted as a pack but yields no settings file, so the result is
	// ERR_FILE_NOT_FOUND. text.pck is refused as a pack and gives ERR_CANT_OPEN.
	dir.write("empty.pck", "QVPC" + std::string("\x01\0\0\0\x03\0\0\0\x02\0\0\0\x04\0\0\0", 16) + std::string(68, '\0'));

	const std::string parse_error = "Error parsing ";
	const std::string cant_load = "Couldn't load file '";
	const struct {
		std::string folder;
		std::string pack;
		bool upwards;
		Error result;
		std::vector<std::string> reports; // each a prefix of the report's text, in order
	} cases[] = {
		{ "empty", "", false, ERR_FILE_NOT_FOUND, {} },
		{ "text", "", false, ERR_PARSE_ERROR, { parse_error + dir.path("text/project.quoven") + " at line 4: Unexpected EOF while parsing simple tag", cant_load + dir.path("text/project.quoven") + "', error code 43." } },
		{ "newer", "", false, ERR_FILE_CANT_OPEN, { "Method failed. Returning: ERR_FILE_CANT_OPEN", cant_load + dir.path("newer/project.quoven") + "', error code 12." } },
		{ "binary", "", false, ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT" } },
		// A broken file on the way up is reported and the search goes on.
		{ "nested/deeper", "", true, ERR_FILE_NOT_FOUND, { parse_error + dir.path("nested/project.quoven"), cant_load + dir.path("nested/project.quoven") } },
		{ "", "text.pck", false, ERR_CANT_OPEN, { "Condition \"!ok\" is true. Returned: ERR_CANT_OPEN" } },
		{ "", "empty.pck", false, ERR_FILE_NOT_FOUND, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.folder + c.pack);
		// A registry for each round keeps the pack of one case from answering in the next.
		PackedData packs;
		const DirAccess::CreateFunc res_dirs = DirAccess::get_create_func(DirAccess::ACCESS_RESOURCES);
		SettingsAccess ps;
		ErrorCapture capture;
		EXPECT_EQ(ps._setup(dir.str(c.folder), c.pack.empty() ? String() : dir.str(c.pack), c.upwards), c.result);
		DirAccess::set_create_func(DirAccess::ACCESS_RESOURCES, res_dirs);
		ASSERT_EQ(capture.count(), c.reports.size());
		for (size_t i = 0; i < c.reports.size(); i++) {
			EXPECT_EQ(capture.errors[i].error.rfind(c.reports[i], 0), 0u) << capture.errors[i].error;
		}
	}
}

TEST(ProjectSearch, MainPackWithOverrideBesideIt) {
	TempDir dir;
	dir.mkdir("src");
	{
		// The block destroys the writer before ps is built, so the two stores are not alive at the
		// same time.
		SettingsAccess writer;
		writer.set_setting("application/config/name", "Packed");
		ASSERT_EQ(writer.save_custom(dir.str("src/project.binary")), OK);
	}
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("game.pck")), OK);
	ASSERT_EQ(packer->add_file("res://project.binary", dir.str("src/project.binary")), OK);
	ASSERT_EQ(packer->flush(), OK);
	// The override lies next to the pack file on disk and is not packed into it.
	dir.write("override.cfg", "[application]\nrun/main_scene=\"res://x.tscn\"\n");

	PackedData packs;
	const DirAccess::CreateFunc res_dirs = DirAccess::get_create_func(DirAccess::ACCESS_RESOURCES);
	SettingsAccess ps;
	// The result is kept in a variable so that the directory function can be restored before the
	// first check.
	const Error err = ps._setup("", dir.str("game.pck"));
	DirAccess::set_create_func(DirAccess::ACCESS_RESOURCES, res_dirs);
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(ps.is_using_pack());
	EXPECT_EQ(text(ps.get_resource_path()), "") << "a project from a pack has no folder";
	EXPECT_EQ(text(ps.get_setting("application/config/name")), "Packed");
	EXPECT_EQ(text(ps.get_setting("application/run/main_scene")), "res://x.tscn");
	// The file exists and is readable, so the refusal comes from its content.
	EXPECT_FALSE(ps._load_resource_pack(dir.str("override.cfg"))) << "not a pack";
}

// While the registry is disabled no pack loads, and the registry keeps
// none of its records.
TEST(ProjectSearch, NoPackLoadsWhileThePackRegistryIsDisabled) {
	TempDir dir;
	dir.write("x.txt", "x");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("game.pck")), OK);
	ASSERT_EQ(packer->add_file("res://x.txt", dir.str("x.txt")), OK);
	ASSERT_EQ(packer->flush(), OK);

	PackedData packs;
	const DirAccess::CreateFunc res_dirs = DirAccess::get_create_func(DirAccess::ACCESS_RESOURCES);
	SettingsAccess ps;
	ErrorCapture capture;
	packs.set_disabled(true);
	// A disabled registry is no error: the call returns false without a report and the directory
	// function stays as it was.
	EXPECT_FALSE(ps._load_resource_pack(dir.str("game.pck")));
	EXPECT_FALSE(packs.has_path("res://x.txt"));
	EXPECT_FALSE(ps.is_using_pack());
	EXPECT_EQ(DirAccess::get_create_func(DirAccess::ACCESS_RESOURCES), res_dirs);
	EXPECT_EQ(capture.count(), 0u);

	packs.set_disabled(false);
	// The same file loads once the registry is enabled, which shows that the switch caused the
	// refusal and not the pack.
	EXPECT_TRUE(ps._load_resource_pack(dir.str("game.pck")));
	EXPECT_TRUE(packs.has_path("res://x.txt"));
	EXPECT_TRUE(ps.is_using_pack());
	DirAccess::set_create_func(DirAccess::ACCESS_RESOURCES, res_dirs);
}

TEST(ProjectPaths, LocalizeAndGlobalize) {
	TempDir dir;
	dir.mkdir("p");
	dir.mkdir("p/art");
	SettingsAccess ps;
	// The root is set directly, so the path functions can be tested without loading a project.
	ps.set_root(dir.str("p"));
	const std::string root = dir.path("p");
	const struct {
		std::string from;
		std::string to;
	} local[] = {
		{ root + "/art/x.png", "res://art/x.png" },
		{ root + "/art", "res://art/" },
		{ root, "res://" },
		{ root + "/missing/deeper/y.png", "res://missing/deeper/y.png" },
		{ "/elsewhere/x.png", "/elsewhere/x.png" },
		{ "/elsewhere/../x.png", "/x.png" },
		{ "res://a/../b", "res://b" },
		{ "user://a//b", "user://a/b" },
		{ "logo.png", "res://logo.png" },
	};
	for (const auto &c : local) {
		EXPECT_EQ(text(ps.localize_path(String(c.from.c_str()))), c.to) << c.from;
	}

	EXPECT_EQ(text(ps.globalize_path("res://icon.png")), root + "/icon.png");
	EXPECT_EQ(text(ps.globalize_path("/abs/x")), "/abs/x");
	// The user folder depends on the environment, so the expected path is built from what the OS
	// reports.
	const std::string user = text(OS::get_singleton()->get_user_data_dir());
	EXPECT_EQ(text(ps.globalize_path("user://save.dat")), user + "/save.dat");

	SettingsAccess from_pack; // no root: paths stay as they are
	EXPECT_EQ(text(from_pack.localize_path("/a/b")), "/a/b");
	EXPECT_EQ(text(from_pack.globalize_path("res://icon.png")), "icon.png");
}

} // namespace

} // namespace QV_TEST_UNIT
