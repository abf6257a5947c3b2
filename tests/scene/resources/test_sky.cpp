// The panorama sky and the old class names that now create a panorama sky
// or an array mesh, by name and from a text resource.

#include "scene/resources/mesh.h"
#include "scene/resources/sky.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

using SkyTest = TextSceneFixture;

TEST_F(SkyTest, OldNamesCreateTheirReplacements) {
	struct Case {
		const char *name;
		const char *made;
	};
	const Case cases[] = { { "ImageSkyBox", "PanoramaSky" }, { "Mesh", "ArrayMesh" }, { "ArrayMesh", "ArrayMesh" }, { "PanoramaSky", "PanoramaSky" } };
	for (const Case &c : cases) {
		Object *obj = ClassDB::instance(c.name);
		ASSERT_TRUE(obj) << c.name;
		EXPECT_EQ(obj->get_class(), c.made);
		memdelete(obj);
	}
	EXPECT_FALSE(ClassDB::can_instance("Sky"));
}

TEST_F(SkyTest, ATextResourceNamingAnOldClassLoadsAsTheNewOne) {
	dir.write("old_sky.tres", "[qv_resource type=\"ImageSkyBox\" format=2]\n\n"
							  "[sub_resource type=\"Mesh\" id=1]\n\n"
							  "[resource]\nradiance_size = 4\nresource_name = \"old\"\n");
	Ref<Resource> res = ResourceLoader::load("res://old_sky.tres");
	ASSERT_TRUE(res.is_valid());
	Ref<PanoramaSky> sky = res;
	ASSERT_TRUE(sky.is_valid()) << res->get_class().utf8().get_data();
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_512);
	EXPECT_TRUE(sky->get_rid().is_valid());

	// A name that is neither a class nor an old name is still refused.
	ErrorCapture errors(true);
	dir.write("unknown.tres", "[qv_resource type=\"ImageSkyBox\" format=2]\n\n[sub_resource type=\"NoSuchSky\" id=1]\n");
	EXPECT_TRUE(ResourceLoader::load("res://unknown.tres").is_null());
	EXPECT_TRUE(reported(errors, "res://unknown.tres:3 - Parse Error: Can't create sub resource of type: NoSuchSky")) << errors.last();
}

TEST_F(SkyTest, RadianceSizeIsCheckedAndThePanoramaFollowsIt) {
	Ref<PanoramaSky> sky;
	sky.instance();
	const RID rid = sky->get_rid();
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_128);
	for (int bad : { 7, -1 }) {
		ErrorCapture errors(true);
		sky->set_radiance_size(bad);
		EXPECT_EQ(errors.errors.size(), 1u) << bad;
		EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_128);
	}
	sky->set_radiance_size(Sky::RADIANCE_SIZE_32);
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_32);
	Ref<ImageTexture> tex;
	tex.instance();
	sky->set_panorama(tex);
	EXPECT_EQ(sky->get_panorama(), tex);
	sky->set_panorama(Ref<Texture>());
	EXPECT_TRUE(sky->get_panorama().is_null());
	EXPECT_EQ(sky->get_rid(), rid);
	EXPECT_EQ(Sky::radiance_edge(Sky::RADIANCE_SIZE_2048), 2048);
}

} // namespace QV_TEST_UNIT
