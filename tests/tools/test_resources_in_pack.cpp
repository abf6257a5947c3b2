// Resources read from a pack appended to a program, as a shipped game reads
// them: a plain and a compressed binary resource, a reference from one file
// of the pack to another, an imported asset through its ".import"
// companion and a script path through its ".remap" redirect.

#include "core/config/translation.h"
#include "core/io/dir_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/qv_pack/pack_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace QV_TEST_UNIT {

namespace {

Ref<Translation> translation(const char *p_from, const char *p_to) {
	Ref<Translation> t;
	t.instance();
	t->add_message(p_from, p_to);
	return t;
}

TEST(ResourcesInPack, TheGameReadsItsResourcesFromThePackInsideTheProgram) {
	TempDir dir;
	dir.mkdir("game");
	dir.mkdir("game/.import");
	const String game = dir.str("game");

	ASSERT_EQ(ResourceSaver::save(game + "/tr.translation", translation("hello", "hola")), OK);
	ASSERT_EQ(ResourceSaver::save(game + "/packed.translation", translation("bye", "adios"), ResourceSaver::FLAG_COMPRESS), OK);
	ASSERT_EQ(ResourceSaver::save(game + "/.import/sound.wav-1f.translation", translation("wav", "sample")), OK);
	dir.write("game/sound.wav.import", "[remap]\n\nimporter=\"wav\"\ntype=\"Translation\"\npath=\"res://.import/sound.wav-1f.translation\"\n\n[deps]\n");
	dir.write("game/script.qs.remap", "[remap]\n\npath=\"res://tr.translation\"\n");
	{
		// A file that refers to another file of the pack by its "res://" path.
		Ref<Translation> dep = translation("dep", "dependency");
		dep->set_path("res://dep.translation");
		ASSERT_EQ(ResourceSaver::save(game + "/dep.translation", dep), OK);
		Ref<Resource> user;
		user.instance();
		user->set_meta("uses", dep);
		ASSERT_EQ(ResourceSaver::save(game + "/user.res", user), OK);
	}

	const std::string original = std::string("#!/bin/sh\nexit 0\n") + std::string(3000, '#') + "\n";
	dir.write("program", original);
	chmod(dir.path("program").c_str(), 0755);
	Vector<String> args;
	args.push_back("--embed");
	args.push_back(dir.str("program"));
	args.push_back(dir.str("game.run"));
	args.push_back(game);
	{
		ErrorCapture quiet;
		ASSERT_EQ(qv_pack_run(args), 0);
	}
	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	ASSERT_EQ(da->remove(game + "/tr.translation"), OK); // only the pack has it now

	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("game.run"), true, 0));

	Ref<Translation> tr = ResourceLoader::load("res://tr.translation");
	ASSERT_TRUE(tr.is_valid());
	EXPECT_EQ(String(tr->get_message("hello")), "hola");
	Ref<Translation> packed = ResourceLoader::load("res://packed.translation");
	ASSERT_TRUE(packed.is_valid());
	EXPECT_EQ(String(packed->get_message("bye")), "adios");

	Ref<Translation> sound = ResourceLoader::load("res://sound.wav");
	ASSERT_TRUE(sound.is_valid());
	EXPECT_EQ(String(sound->get_message("wav")), "sample");
	EXPECT_EQ(sound->get_path(), "res://sound.wav");

	Ref<Translation> script = ResourceLoader::load("res://script.qs");
	ASSERT_TRUE(script.is_valid());
	EXPECT_EQ(String(script->get_message("hello")), "hola");
	EXPECT_NE(script.ptr(), tr.ptr()); // cached under the path asked for

	Ref<Resource> user = ResourceLoader::load("res://user.res");
	ASSERT_TRUE(user.is_valid());
	Ref<Translation> dep = user->get_meta("uses");
	ASSERT_TRUE(dep.is_valid());
	EXPECT_EQ(dep->get_path(), "res://dep.translation");
	EXPECT_EQ(String(dep->get_message("dep")), "dependency");
}

} // namespace

} // namespace QV_TEST_UNIT
