// What the pack inside quoven_x11 carries of the game's code: its scripts
// only in tokenised form, and the autoloads the project names among them.

#include "core/io/config_file.h"
#include "core/io/file_access_pack.h"
#include "tests/main/quoven_process.h"
#include "tests/support/pack_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace QV_TEST_UNIT {

namespace {

// Every file below p_dir of the loaded packs, as "res://" paths.
void pack_files(const std::string &p_dir, std::vector<std::string> &r_files) {
	for (const std::string &name : pack_listing(p_dir.c_str())) {
		const std::string path = p_dir + (p_dir.back() == '/' ? "" : "/") + name;
		if (name.back() == '/') {
			pack_files(path.substr(0, path.size() - 1), r_files);
		} else {
			r_files.push_back(path);
		}
	}
}

bool ends_with(const std::string &p_text, const std::string &p_end) {
	return p_text.size() >= p_end.size() && p_text.compare(p_text.size() - p_end.size(), p_end.size(), p_end) == 0;
}

} // namespace

TEST(EmbeddedGame, EightTokenisedScriptsTwoOfThemAutoloaded) {
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(quoven_exe(), true, 0));
	std::vector<std::string> files;
	pack_files("res://", files);
	std::vector<std::string> tokenised, sources;
	for (const std::string &file : files) {
		if (ends_with(file, ".qvc")) {
			tokenised.push_back(file);
		} else if (ends_with(file, ".qv")) {
			sources.push_back(file);
		}
	}
	EXPECT_EQ(tokenised.size(), 8u) << testing::PrintToString(tokenised);
	EXPECT_EQ(sources, std::vector<std::string>()) << "the pack carries script sources";

	Ref<ConfigFile> project;
	project.instance();
	ASSERT_EQ(project->load("res://project.quoven"), OK);
	List<String> names;
	project->get_section_keys("autoload", &names);
	EXPECT_EQ(names.size(), 2);
	for (const List<String>::Element *E = names.front(); E; E = E->next()) {
		// "*" in front: the script's node is made a global of that name.
		const String path = project->get_value("autoload", E->get());
		EXPECT_TRUE(path.begins_with("*")) << path.utf8().get_data();
		const std::string script = String(path.trim_prefix("*").get_basename() + ".qvc").utf8().get_data();
		EXPECT_NE(std::find(tokenised.begin(), tokenised.end(), script), tokenised.end()) << E->get().utf8().get_data() << " is not a tokenised script of the pack: " << script;
	}
}

} // namespace QV_TEST_UNIT
