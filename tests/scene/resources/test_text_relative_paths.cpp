// Text resources saved with relative paths load back the resources they
// name, wherever the file and its targets sit: an external reference and a
// resource named by path inside an object value are both read relative to
// the file's folder, so the saver must write them so.

#include "scene/resources/resource_format_text.h"

#include "scene/2d/sprite.h"
#include "scene/resources/texture_gradient.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

using TextRelativePaths = TextSceneFixture;

// A resource holding one texture directly (an external reference) and a
// sprite holding another (named by path inside the object value), saved
// with relative paths and loaded back past the cache, for files at the
// root and one or two folders deep naming targets in their own folder, a
// parent, a child and a sibling folder.
TEST_F(TextRelativePaths, SavedReferencesLoadBackFromAnyFolder) {
	for (const char *folder : { "sub", "sub/deep", "other", "other/deep" }) {
		dir.mkdir(folder);
	}
	const struct {
		const char *file;
		const char *targets; // the targets' folder, "" for the root
	} cases[] = {
		{ "holder.tres", "" },
		{ "holder.tres", "sub" },
		{ "holder.tres", "sub/deep" },
		{ "sub/holder.tres", "" },
		{ "sub/holder.tres", "sub" },
		{ "sub/holder.tres", "sub/deep" },
		{ "sub/holder.tres", "other" },
		{ "sub/deep/holder.tres", "" },
		{ "sub/deep/holder.tres", "sub" },
		{ "sub/deep/holder.tres", "sub/deep" },
		{ "sub/deep/holder.tres", "other" },
		{ "sub/deep/holder.tres", "other/deep" },
	};
	for (const auto &c : cases) {
		const String folder = String("res://") + c.targets;
		const String file = String("res://") + c.file;
		SCOPED_TRACE(String(file + " naming " + folder).utf8().get_data());
		Ref<Texture> textures[2];
		for (int i = 0; i < 2; i++) {
			Ref<GradientTexture> made;
			made.instance();
			made->set_width(10 + i);
			const String path = folder.plus_file(i ? "by_path.tres" : "direct.tres");
			ASSERT_EQ(ResourceSaver::save(path, made), OK);
			textures[i] = ResourceLoader::load(path);
			ASSERT_TRUE(textures[i].is_valid());
		}
		Sprite *sprite = memnew(Sprite);
		sprite->set_texture(textures[1]);
		RES holder;
		holder.instance();
		holder->set_meta("direct", textures[0]);
		holder->set_meta("sprite", sprite);
		const Error saved = ResourceSaver::save(file, holder, ResourceSaver::FLAG_RELATIVE_PATHS);
		memdelete(sprite);
		ASSERT_EQ(saved, OK);

		errors.clear();
		RES back = ResourceLoader::load(file, "", true);
		ASSERT_TRUE(back.is_valid()) << errors.last() << "\n"
									 << dir.read(c.file);
		EXPECT_EQ(Ref<Texture>(back->get_meta("direct")), textures[0]) << dir.read(c.file);
		Sprite *sprite_back = Object::cast_to<Sprite>(back->get_meta("sprite"));
		ASSERT_TRUE(sprite_back);
		EXPECT_EQ(sprite_back->get_texture(), textures[1]) << dir.read(c.file);
		memdelete(sprite_back);
	}
}

} // namespace QV_TEST_UNIT
