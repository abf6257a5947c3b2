// The "ResourceLoader" and "ResourceSaver" singletons over a "res://" of
// the test's own: saving and loading back, the cache queries, stage-by-
// stage loads of cached and busy paths, the refusals, and a packed game
// writing its own paths through File, Directory and ResourceSaver.

#include "core/bind/directory_bind.h"
#include "core/bind/file_bind.h"
#include "core/bind/resource_bind.h"
#include "core/object/class_db.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

class ResourceBind : public ResourceFiles {
protected:
	_ResourceLoader loader;
	_ResourceSaver saver;
};

// A settings store that says its project came from a pack.
class PackedSettings : public RootedSettings {
public:
	explicit PackedSettings(const String &p_root) :
			RootedSettings(p_root) { pack_in_use = true; }
};

} // namespace

TEST_F(ResourceBind, SavedResourcesLoadBack) {
	EXPECT_EQ(saver.save("res://value.res", holding(42)), OK);
	EXPECT_EQ(bytes("value.res").substr(0, 4), "RSRC");
	EXPECT_TRUE(loader.exists("res://value.res"));
	EXPECT_FALSE(loader.has_cached("res://value.res"));

	Ref<TValueRes> loaded = loader.load("res://value.res");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_value(), Variant(42));
	EXPECT_TRUE(loader.has_cached("res://value.res"));
	{
		ErrorCapture errors;
		EXPECT_TRUE(loader.has("res://value.res"));
		EXPECT_TRUE(errors.has("ResourceLoader.has() is deprecated, please replace it with the equivalent has_cached() or the new exists()."));
		EXPECT_EQ(errors.errors.back().type, ERROR_TYPE_WARNING);
	}
	// A relative path is taken under "res://".
	EXPECT_EQ(Ref<TValueRes>(loader.load("value.res")), loaded);

	// Stage by stage, from the cache: done at once, with the cached object.
	Ref<ResourceInteractiveLoader> stages = loader.load_interactive("res://value.res");
	ASSERT_TRUE(stages.is_valid());
	EXPECT_EQ(stages->poll(), ERR_FILE_EOF);
	EXPECT_EQ(stages->get_resource(), RES(loaded));

	const PoolVector<String> extensions = saver.get_recognized_extensions(holding(1));
	bool res = false;
	for (int i = 0; i < extensions.size(); i++) {
		res = res || extensions[i] == "res";
	}
	EXPECT_TRUE(res);
	EXPECT_EQ(loader.get_recognized_extensions_for_type("NoSuchType").size(), 0);
}

TEST_F(ResourceBind, StageLoadsOfOnePathDoNotOverlap) {
	ASSERT_EQ(saver.save("res://busy.res", holding(1)), OK);
	Ref<ResourceInteractiveLoader> first = loader.load_interactive("res://busy.res");
	ASSERT_TRUE(first.is_valid());
	{
		ErrorCapture errors;
		EXPECT_TRUE(loader.load_interactive("res://busy.res").is_null());
		EXPECT_EQ(errors.last(), "Condition \"!success\" is true. Returned: RES()");
	}
	first.unref(); // leaves the loading map
	EXPECT_TRUE(loader.load_interactive("res://busy.res").is_valid());
}

TEST_F(ResourceBind, Refusals) {
	ErrorCapture errors;
	EXPECT_EQ(saver.save("res://nothing.res", RES()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last(), "Condition \"p_resource.is_null()\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_FALSE(dir.exists("nothing.res"));
	EXPECT_EQ(saver.get_recognized_extensions(RES()).size(), 0);
	EXPECT_EQ(saver.save("res://odd.unknown", holding(1)), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(loader.load("res://missing.res").is_null());
	EXPECT_TRUE(errors.has("Condition \"err != OK\" is true. Returned: ret"));

	EXPECT_EQ(ClassDB::get_integer_constant("_ResourceSaver", "FLAG_RELATIVE_PATHS"), 1);
	EXPECT_EQ(ClassDB::get_integer_constant("_ResourceSaver", "FLAG_REPLACE_SUBRESOURCE_PATHS"), 64);
}

// A packed game's writes to its own paths go where the paths lead, as any
// other game's do: the pack does not stand in their way.
TEST_F(ResourceBind, APackedGameWritesItsOwnPathsAsGiven) {
	put("existing.txt", "from the folder");
	settings.reset(); // a second store would not take the singleton
	settings.reset(new PackedSettings(dir.str()));
	Ref<_File> f = memnew(_File);
	Ref<_Directory> d = memnew(_Directory);
	ErrorCapture errors;
	EXPECT_EQ(f->open("res://new.txt", _File::WRITE), OK);
	f->store_string("written");
	f->close();
	EXPECT_EQ(f->open_compressed("res://new.bin", _File::WRITE), OK);
	f->close();
	EXPECT_EQ(d->copy("res://existing.txt", "res://copy.txt"), OK);
	EXPECT_EQ(saver.save("res://saved.res", holding(1)), OK);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(dir.read("new.txt"), "written");
	EXPECT_EQ(dir.read("copy.txt"), "from the folder");
	EXPECT_EQ(bytes("saved.res").substr(0, 4), "RSRC");
	EXPECT_TRUE(dir.exists("new.bin"));
}

} // namespace QV_TEST_UNIT
