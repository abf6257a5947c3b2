// The resources beside the Texture family: CubeMap (first side allocates,
// guards, property names), TextureLayered (create, layers, the "data"
// dictionary), and the camera and external textures.

#include "scene/resources/cube_map.h"
#include "scene/resources/mesh.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_camera.h"
#include "scene/resources/texture_large.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/texture_mesh.h"
#include "servers/camera_server.h"
#include "tests/scene/resources/texture_fixture.h"

#include <algorithm>

namespace QV_TEST_UNIT {

namespace {

// TEST_F names the suite after its fixture argument, so the alias gives these tests a suite name
// of their own while they share the plain fixture.
typedef TextureFixture TextureResources;

TEST_F(TextureResources, CubeMapSides) {
	Ref<CubeMap> cube;
	cube.instance();
	EXPECT_EQ(cube->get_width(), 0);
	EXPECT_EQ(cube->get_flags(), 7u);
	EXPECT_EQ(cube->get_storage(), 0);
	EXPECT_FLOAT_EQ(cube->get_lossy_storage_quality(), 0.7f);
	for (int s = 0; s < 6; s++) {
		EXPECT_TRUE(cube->get_side(s).is_null());
	}

	cube->set_flags(0); // before a side: only stored
	// The property path does the work of set_side(SIDE_TOP). As the first side it fixes the server
	// texture's size and format, and the flags stored above must reach that allocation: the server
	// reports 0, not the default 7.
	cube->set("side/top", opaque_image(16, 16));
	const RID rid = cube->get_rid();
	EXPECT_EQ(server->texture_get_type(rid), RedoruRezize::TEXTURE_TYPE_CUBEMAP);
	EXPECT_EQ(server->texture_get_width(rid), 16u);
	EXPECT_EQ(server->texture_get_flags(rid), 0u);
	EXPECT_EQ(server->texture_get_format(rid), Image::FORMAT_RGBA8);
	EXPECT_EQ(cube->get_width(), 16);
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_TOP).is_valid());
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_LEFT).is_null());

	// A later side of another size is uploaded as it is; nothing reallocates.
	cube->set_side(CubeMap::SIDE_LEFT, opaque_image(8, 8));
	EXPECT_EQ(server->texture_get_width(rid), 16u);
	EXPECT_EQ(cube->get_width(), 16);
	cube->set_flags(5);
	EXPECT_EQ(server->texture_get_flags(rid), 5u);

	ErrorCapture errors;
	cube->set_side(6, opaque_image(2, 2));
	EXPECT_EQ(errors.last(), "Index p_side = 6 is out of bounds (6 = 6).");
	// Both arguments are bad here. The report names the image, so the image is tested before the
	// index; testing the index first would change the expected message.
	cube->set_side(-1, Ref<Image>());
	EXPECT_EQ(errors.last(), "Condition \"p_image.is_null()\" is true.");
	Ref<Image> empty;
	empty.instance();
	cube->set_side(CubeMap::SIDE_BACK, empty);
	EXPECT_EQ(errors.last(), "Condition \"p_image->empty()\" is true.");
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_BACK).is_null());

	// These two names are not the ones the property list below gives (storage_mode,
	// lossy_storage_quality), yet set accepts them.
	cube->set("storage", 2);
	cube->set("lossy_quality", 0.5);
	EXPECT_EQ(cube->get_storage(), CubeMap::STORAGE_COMPRESS_LOSSLESS);
	EXPECT_FLOAT_EQ(cube->get_lossy_storage_quality(), 0.5f);
	// Starts as true so that the false below can only come from the refused set.
	bool valid = true;
	cube->set("side/middle", 1, &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	cube->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().usage & PROPERTY_USAGE_STORAGE) {
			names.push_back(String(e->get().name).utf8().get_data());
		}
	}
	const std::vector<std::string> tail = { "flags", "storage_mode", "lossy_storage_quality", "side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back" };
	const auto from = std::find(names.begin(), names.end(), "flags");
	// Keeps the copy below within the vector. If "flags" is absent, from equals end, the distance
	// is 0 against 9 names, and the test stops here. Names after the nine are not compared.
	ASSERT_GE(names.end() - from, long(tail.size()));
	EXPECT_EQ(std::vector<std::string>(from, from + tail.size()), tail);
}

TEST_F(TextureResources, LayeredTextures) {
	Ref<Texture3D> t3;
	t3.instance();
	EXPECT_EQ(t3->get_format(), Image::FORMAT_MAX);
	EXPECT_EQ(t3->get_flags(), 4u);
	// A RID exists before create is called, while the format still reads FORMAT_MAX.
	EXPECT_TRUE(t3->get_rid().is_valid());
	EXPECT_FALSE(ClassDB::can_instance("TextureLayered"));

	// Only four arguments are passed, so the flags come from the bound method's default, which has
	// to leave them at 4.
	Array args;
	args.push_back(16);
	args.push_back(8);
	args.push_back(3);
	args.push_back(Image::FORMAT_RGBA8);
	t3->callv("create", args);
	EXPECT_EQ(t3->get_flags(), 4u);
	EXPECT_EQ(server->texture_get_type(t3->get_rid()), RedoruRezize::TEXTURE_TYPE_3D);
	EXPECT_EQ(server->texture_get_depth(t3->get_rid()), 3u);
	t3->set_flags(7);
	EXPECT_EQ(server->texture_get_flags(t3->get_rid()), 7u);
	// A format value outside the formats goes to the server as given; the
	// server's own checks are its business.
	for (int format : { -1, 1000 }) {
		t3->create(4, 2, 1, Image::Format(format), 0);
		EXPECT_EQ(int(server->texture_get_format(t3->get_rid())), format);
		EXPECT_EQ(int(t3->get_format()), format);
		EXPECT_EQ(t3->get_width(), 4u);
	}

	// The stored dictionary: a layer of another format is skipped with one report.
	Ref<TextureArray> arr;
	arr.instance();
	Dictionary d;
	d["width"] = 4;
	d["height"] = 4;
	d["depth"] = 3;
	d["format"] = Image::FORMAT_RGBA8;
	d["flags"] = 4;
	Array layers;
	Ref<Image> l8;
	l8.instance();
	PoolVector<uint8_t> px;
	// 4 x 4 pixels at one byte each, the exact size of an L8 image without mipmaps.
	px.resize(16);
	l8->create(4, 4, false, Image::FORMAT_L8, px);
	layers.push_back(opaque_image(4, 4));
	layers.push_back(l8);
	layers.push_back(opaque_image(4, 4));
	d["layers"] = layers;
	ErrorCapture errors;
	// Width, height, depth and format are used to allocate before the layers are uploaded, so
	// skipping the middle layer costs one report and the depth stays 3.
	arr->set("data", d);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"img->get_format() != format\" is true. Continuing.");
	EXPECT_EQ(server->texture_get_type(arr->get_rid()), RedoruRezize::TEXTURE_TYPE_2D_ARRAY);
	EXPECT_EQ(arr->get_depth(), 3u);

	const Dictionary out = arr->get("data");
	List<Variant> keys;
	out.get_key_list(&keys);
	std::string order;
	for (const List<Variant>::Element *e = keys.front(); e; e = e->next()) {
		order += String(e->get()).utf8().get_data();
		order += " ";
	}
	// A Dictionary lists its keys in insertion order, so this pins the order in which the getter
	// writes them. The input had format before flags, so the result is not the input handed back.
	EXPECT_EQ(order, "width height depth flags format layers ");
	EXPECT_EQ(Array(out["layers"]).size(), 3);

	// A stored format that names none allocates as given; no layer matches it.
	Ref<TextureArray> unknown;
	unknown.instance();
	// A copy, because d keeps its valid format for the refusals further down. All three layers,
	// RGBA8 and L8 alike, differ from format 1000, which makes three reports.
	Dictionary odd = d.duplicate();
	odd["format"] = 1000;
	errors.clear();
	unknown->set("data", odd);
	EXPECT_EQ(int(server->texture_get_format(unknown->get_rid())), 1000);
	EXPECT_EQ(unknown->get_depth(), 3u);
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.last(), "Condition \"img->get_format() != format\" is true. Continuing.");

	// Refused dictionaries allocate nothing.
	Ref<TextureArray> other;
	other.instance();
	// The array still holds three layers, so a depth of 2 contradicts it.
	d["depth"] = 2;
	errors.clear();
	other->set("data", d);
	EXPECT_EQ(errors.last(), "Condition \"layers.size() != d\" is true.");
	// Two keys are missing, and the report names flags, so flags is looked for before layers.
	Dictionary no_flags = d.duplicate();
	no_flags.erase("flags");
	no_flags.erase("layers");
	other->set("data", no_flags);
	EXPECT_EQ(errors.last(), "Condition \"!p_data.has(\"flags\")\" is true.");
	EXPECT_EQ(other->get_depth(), 0u);

	errors.clear();
	other->set_layer_data(Ref<Image>(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!p_image.is_valid()\" is true.");
}

class TestFeed : public CameraFeed {
	QVCLASS(TestFeed, CameraFeed);

public:
	// Answering true lets the feed become active without a real camera behind it.
	bool activate_feed() override { return true; }
};

TEST_F(TextureResources, CameraTextureAsksTheFeedEveryTime) {
	// The texture is never handed this server and has to find it by itself, so the server is
	// deleted only after the last question to the texture.
	CameraServer *cameras = memnew(CameraServer);
	Ref<CameraTexture> t;
	t.instance();
	// No feed has been added yet, so this id matches none and each getter must give its empty
	// answer.
	t->set_camera_feed_id(1 << 30);
	EXPECT_EQ(t->get_size(), Vector2(0, 0));
	EXPECT_FALSE(t->get_rid().is_valid());
	EXPECT_FALSE(t->get_camera_active());
	EXPECT_FALSE(t->has_alpha());
	EXPECT_TRUE(t->get_data().is_null());
	t->set_camera_active(true);

	Ref<TestFeed> feed;
	feed.instance();
	feed->allocate_texture(640, 480, Image::FORMAT_RGB8, RedoruRezize::TEXTURE_TYPE_2D, CameraFeed::FEED_RGB);
	cameras->add_feed(feed);
	t->set_camera_feed_id(feed->get_id());
	EXPECT_EQ(t->get_size(), Vector2(640, 480));
	EXPECT_EQ(t->get_rid(), feed->get_texture(CameraServer::FEED_RGBA_IMAGE));
	t->set_which_feed(CameraServer::FEED_CBCR_IMAGE);
	EXPECT_EQ(t->get_rid(), feed->get_texture(CameraServer::FEED_CBCR_IMAGE));
	// The feed has no image under 2, so the RID is invalid. Activation just below still works,
	// since it concerns the feed and not the chosen image.
	t->set_which_feed(2);
	EXPECT_FALSE(t->get_rid().is_valid());
	t->set_camera_active(true);
	EXPECT_TRUE(t->get_camera_active());
	EXPECT_TRUE(feed->is_active());

	// The texture keeps the id of the removed feed. Size and active state fall back to empty at
	// once, which shows they are looked up on each call and not cached.
	cameras->remove_feed(feed);
	EXPECT_EQ(t->get_size(), Vector2(0, 0));
	EXPECT_FALSE(t->get_camera_active());
	memdelete(cameras);
}

TEST_F(TextureResources, ExternalTextureSize) {
	Ref<ExternalTexture> t;
	t.instance();
	EXPECT_EQ(t->get_size(), Vector2(1, 1));
	EXPECT_TRUE(t->has_alpha());
	EXPECT_EQ(t->get_flags(), 0u);
	EXPECT_EQ(server->texture_get_type(t->get_rid()), RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	t->set_size(Vector2(640.7, 360.2));
	EXPECT_EQ(t->get_size(), Vector2(640.7, 360.2));
	// The size keeps its fractions, while the integer getters cut them off: 640.7 gives 640 and
	// 360.2 gives 360.
	EXPECT_EQ(t->get_width(), 640);
	EXPECT_EQ(t->get_height(), 360);
	// One side at zero, one below zero, and both at zero: each is refused whole, and the earlier
	// size stays.
	for (const Vector2 &bad : { Vector2(0, 100), Vector2(100, -1), Vector2() }) {
		t->set_size(bad);
		EXPECT_EQ(t->get_size(), Vector2(640.7, 360.2));
	}
}

// Sizes from files that no int holds: the integer size is the nearest
// limit, NaN giving 0 (the plain cast was undefined, and gave -2^31).
TEST_F(TextureResources, SizesNoIntHoldsTakeTheNearestLimit) {
	Ref<ExternalTexture> external;
	external.instance();
	// Both sides are above zero, so set_size accepts them and the limit is applied only when the
	// integer is read.
	external->set_size(Vector2(1e30f, INFINITY));
	EXPECT_EQ(external->get_width(), INT32_MAX);
	EXPECT_EQ(external->get_height(), INT32_MAX);

	Ref<MeshTexture> mesh;
	mesh.instance();
	mesh->set_image_size(Vector2(-1e30f, NAN));
	EXPECT_EQ(mesh->get_width(), INT32_MIN);
	EXPECT_EQ(mesh->get_height(), 0);

	Ref<LargeTexture> large;
	large.instance();
	// 3e9 lies just beyond the int limit of 2,147,483,647, where the other cases are far past it.
	large->set_size(Vector2(3e9f, -3e9f));
	EXPECT_EQ(large->get_width(), INT32_MAX);
	EXPECT_EQ(large->get_height(), INT32_MIN);

	Ref<AtlasTexture> atlas;
	atlas.instance();
	// With no atlas set, width and height come from the region's size.
	atlas->set_region(Rect2(0, 0, 1e30f, -1e30f));
	EXPECT_EQ(atlas->get_width(), INT32_MAX);
	EXPECT_EQ(atlas->get_height(), INT32_MIN);
}

} // namespace

} // namespace QV_TEST_UNIT
