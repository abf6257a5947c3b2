// Imported assets: the ".import" companion read up to the first foreign
// section (path precedence with feature tags, last type wins, validity, the
// reports of a broken file) and the importer loader that loads the
// converted file under the source path.

#include "core/io/resource_importer.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

// Holds an importer that the tests mostly call directly, so a result comes from it and not from
// the loader table. Making it also makes it the one get_singleton() returns.
class Imports : public ResourceFiles {
protected:
	Ref<ResourceFormatImporter> importer = memnew(ResourceFormatImporter);
};

TEST_F(Imports, TheRemapPartOfTheCompanion) {
	ErrorCapture capture;
	// "64" is a feature of this build; "nope" is not.
	const struct {
		const char *what;
		const char *file;
		Error error;
		// Path and type are checked on failure too: a section that stops the reading early gives
		// ERR_FILE_CORRUPT but keeps what was read before it, as "T" with an empty path.
		const char *path;
		const char *type;
	} cases[] = {
		{ "exported", "[remap]\nimporter=\"texture\"\ntype=\"StreamTexture\"\npath=\"res://.import/a.stex\"\n[deps]\npath=\"res://other\"\n", OK, "res://.import/a.stex", "StreamTexture" },
		{ "no path before deps", "[remap]\ntype=\"T\"\n[deps]\nfiles=[]\n", ERR_FILE_CORRUPT, "", "T" },
		{ "no type before deps", "[remap]\npath=\"res://p\"\n[params]\n", ERR_FILE_CORRUPT, "res://p", "" },
		{ "end of file without path", "[remap]\ntype=\"T\"\n", OK, "", "T" },
		{ "feature path first", "[remap]\npath.64=\"res://A\"\npath=\"res://B\"\ntype=\"T\"\n", OK, "res://A", "T" },
		{ "plain path first", "[remap]\npath=\"res://B\"\npath.64=\"res://A\"\ntype=\"T\"\n", OK, "res://B", "T" },
		{ "absent feature", "[remap]\npath.nope=\"res://A\"\npath=\"res://B\"\ntype=\"T\"\n", OK, "res://B", "T" },
		{ "second dot", "[remap]\npath.64.x=\"res://A\"\ntype=\"T\"\n", OK, "res://A", "T" },
		{ "two types", "[remap]\ntype=\"A\"\ntype=\"B\"\npath=\"res://p\"\n", OK, "res://p", "B" },
		{ "quoted key", "[remap]\n\"path\"=\"res://q\"\ntype=\"T\"\n", OK, "res://q", "T" },
		{ "number path", "[remap]\npath=12\ntype=\"T\"\n", OK, "12", "T" },
		{ "before any tag", "type=\"T\"\npath=\"res://p\"\n[x]\n", OK, "res://p", "T" },
	};
	for (const auto &c : cases) {
		put("a.png.import", c.file);
		// Made anew for each case, so a key the file lacks shows as empty and not as the value of
		// the case before.
		ResourceFormatImporter::PathAndType pat;
		EXPECT_EQ(importer->_get_path_and_type("res://a.png", pat), c.error) << c.what;
		EXPECT_EQ(text(pat.path), c.path) << c.what;
		EXPECT_EQ(text(pat.type), c.type) << c.what;
	}

	// The type is read before the value that fails to parse, yet get_resource_type below must
	// answer with an empty string.
	put("a.png.import", "[remap]\ntype=\"T\"\npath=}\n");
	ResourceFormatImporter::PathAndType pat;
	EXPECT_NE(importer->_get_path_and_type("res://a.png", pat), OK);
	// rfind from position 0 matches only at the start, so the parser's own wording after the
	// prefix stays open. The bad value is on the third line and reported as 2.
	EXPECT_EQ(capture.last().rfind("ResourceFormatImporter::load - res://a.png.import:2 error: ", 0), 0u) << capture.last();
	EXPECT_EQ(text(importer->get_resource_type("res://a.png")), "");

	ResourceFormatImporter::PathAndType none;
	// Starts true, so the false can only come from the call, which must write it even when there
	// is no companion to read.
	bool valid = true;
	EXPECT_NE(importer->_get_path_and_type("res://missing.png", none, &valid), OK);
	EXPECT_FALSE(valid);
}

TEST_F(Imports, QueriesAndValidity) {
	// Only the companion is written, neither t.png nor the converted file, so exists and
	// is_imported are answered without them.
	put("t.png.import", "[remap]\nimporter=\"texture\"\ntype=\"StreamTexture\"\npath=\"res://.import/t.stex\"\ngroup_file=\"res://g\"\nvalid=false\nmetadata={\n\"vram_texture\": false\n}\n[deps]\n");
	EXPECT_TRUE(importer->recognize_path("res://t.png", "AnyType"));
	EXPECT_TRUE(importer->exists("res://t.png"));
	EXPECT_TRUE(importer->is_imported("res://t.png"));
	EXPECT_FALSE(importer->exists("res://u.png"));
	EXPECT_TRUE(importer->handles_type("NoSuchClass"));
	EXPECT_EQ(text(importer->get_resource_type("res://t.png")), "StreamTexture");
	Dictionary md = importer->get_resource_metadata("res://t.png");
	EXPECT_TRUE(md.has("vram_texture"));
	EXPECT_FALSE(importer->is_import_valid("res://t.png"));
	EXPECT_EQ(text(importer->get_import_group_file("res://t.png")), "");
	EXPECT_EQ(text(importer->get_remapped_path("res://t.png")), "res://.import/t.stex");
	EXPECT_EQ(importer->get_import_order("res://t.png"), 0);
	EXPECT_FALSE(importer->can_be_imported("res://t.png"));
	EXPECT_FALSE(importer->is_import_valid("res://u.png"));
}

TEST_F(Imports, TheConvertedFileLoadsUnderTheSourcePath) {
	ErrorCapture capture;
	dir.mkdir(".import");
	ASSERT_EQ(ResourceSaver::save("res://.import/s.wav-0123.res", holding(String("pcm"))), OK);
	put("s.wav.import", "[remap]\nimporter=\"wav\"\ntype=\"TValueRes\"\npath=\"res://.import/s.wav-0123.res\"\n[deps]\nsource_file=\"res://s.wav\"\n");
	Error err = FAILED;
	// s.wav itself is never written: the load goes from the companion to the saved .res file, and
	// the resource takes the path asked for.
	Ref<TValueRes> res = ResourceLoader::load("res://s.wav", "", false, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(text(res->value), "pcm");
	EXPECT_EQ(text(res->get_path()), "res://s.wav");

	// A companion without a path: the load fails with a corrupt file.
	put("tr.csv.import", "[remap]\nimporter=\"csv_translation\"\ntype=\"Translation\"\n[deps]\nfiles=[]\n");
	// A companion is enough for exists, even one whose load fails.
	EXPECT_TRUE(ResourceLoader::exists("res://tr.csv"));
	EXPECT_TRUE(importer->load("res://tr.csv", "", &err).is_null());
	// err was OK after the load above, so this value was written by the failing one.
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	List<String> deps;
	importer->get_dependencies("res://tr.csv", &deps);
	EXPECT_EQ(deps.size(), 0);
}

} // namespace

// The loader last made is the one asked for; one that goes takes itself
// out, never leaving the pointer at a freed loader. In a child process: the
// test process's own registered loader stays as it is.
TEST(ImporterSingleton, TheLastMadeUntilItGoes) {
	const int status = run_in_child([]() {
		ResourceFormatImporter *first = memnew(ResourceFormatImporter);
		const bool first_taken = ResourceFormatImporter::get_singleton() == first;
		ResourceFormatImporter *second = memnew(ResourceFormatImporter);
		const bool second_taken = ResourceFormatImporter::get_singleton() == second;
		// Deleting the current loader clears the pointer; it does not fall back to first, which is
		// still alive.
		memdelete(second);
		const bool cleared = ResourceFormatImporter::get_singleton() == nullptr;
		memdelete(first);
		// The checks travel back as the exit code, 0 when all hold.
		return first_taken && second_taken && cleared && ResourceFormatImporter::get_singleton() == nullptr ? 0 : 1;
	});
	// WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails
	// here too.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace QV_TEST_UNIT
