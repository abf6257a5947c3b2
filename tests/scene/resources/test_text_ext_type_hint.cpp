// The type an external reference of a text file loads under: the declared
// one, or the file's own when the saver declares that class by the declared
// name (stream textures are declared "Texture"); a parent class the saver
// never writes for the file is refused as any type the file's loader does
// not take.

#include "scene/resources/resource_format_text.h"

#include "scene/resources/texture_layered.h"
#include "tests/scene/resources/text_fixture.h"

#include <string>

namespace QV_TEST_UNIT {

namespace {

using TextExtTypeHint = TextSceneFixture;

std::string u32(uint32_t v) {
	return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

} // namespace

TEST_F(TextExtTypeHint, OnlyTheSavedClassStandsForTheFilesOwn) {
	// A 1 x 1 x 1 texture array, its one RGBA8 layer stored raw.
	dir.write("layers.texarr", "QVAT" + u32(1) + u32(1) + u32(1) + u32(4) + u32(Image::FORMAT_RGBA8) + u32(1) + u32(0xFFFFFFFF));
	ASSERT_TRUE(Ref<TextureArray>(ResourceLoader::load("res://layers.texarr")).is_valid()) << errors.last();

	const struct {
		const char *declared;
		bool loads;
	} cases[] = {
		{ "TextureArray", true }, // what the saver writes for it
		{ "TextureLayered", false },
		{ "Resource", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.declared);
		dir.write("holder.tres", std::string("[qv_resource type=\"Resource\" load_steps=2 format=2]\n\n[ext_resource path=\"res://layers.texarr\" type=\"") + c.declared + "\" id=1]\n\n[resource]\n__meta__ = {\n\"t\": ExtResource( 1 )\n}\n");
		errors.clear();
		RES holder = ResourceLoader::load("res://holder.tres", "", true);
		EXPECT_EQ(holder.is_valid(), c.loads) << errors.last();
		if (holder.is_valid()) {
			EXPECT_TRUE(Ref<TextureArray>(holder->get_meta("t")).is_valid());
		} else {
			EXPECT_TRUE(reported(errors, "res://holder.tres:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://layers.texarr")) << errors.last();
		}
	}
}

} // namespace QV_TEST_UNIT
