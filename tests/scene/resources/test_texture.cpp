// The Texture base's default drawing and answers, ImageTexture (allocation,
// flags, size overrides, opacity, stored properties) and AtlasTexture
// (size, the region commands, clipping, opacity, chains that loop), read
// back from the recording rendering server.

#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/texture_proxy.h"
#include "tests/scene/resources/texture_fixture.h"

#include <algorithm>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

Rect2 _r(real_t x, real_t y, real_t w, real_t h) {
	return Rect2(x, y, w, h);
}

Array _args(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

typedef TextureFixture TextureBase;

TEST_F(TextureBase, DefaultDrawingAddsOneCommandWithScriptDefaults) {
	Ref<ProbeTexture> t;
	t.instance();
	t->width = 640;
	t->height = 480;
	t->rid = server->texture_create();
	EXPECT_EQ(t->get_size(), Vector2(640, 480));

	t->callv("draw", _args({ item, Vector2(3, 4) }));
	ASSERT_EQ(command_count(), 1);
	const Item::CommandRect *rect = last_rect();
	EXPECT_EQ(rect->rect, _r(3, 4, 640, 480));
	EXPECT_EQ(rect->texture, t->rid);
	EXPECT_EQ(rect->flags, 0); // no tile, no transpose
	EXPECT_EQ(rect->modulate, Color(1, 1, 1, 1));
	EXPECT_FALSE(rect->normal_map.is_valid());

	// Six arguments: clip UV defaults to true.
	Ref<ProbeTexture> normal;
	normal.instance();
	normal->rid = server->texture_create();
	t->callv("draw_rect_region", _args({ item, _r(0, 0, 10, 10), _r(1, 2, 3, 4), Color(1, 0, 0), true, normal }));
	rect = last_rect();
	EXPECT_EQ(rect->flags, Item::FLAG_REGION | Item::FLAG_TRANSPOSE | Item::FLAG_CLIP_UV);
	EXPECT_EQ(rect->source, _r(1, 2, 3, 4));
	EXPECT_EQ(rect->normal_map, normal->rid);

	// The plain answers of the base.
	EXPECT_TRUE(t->is_pixel_opaque(-1, -1));
	EXPECT_TRUE(t->is_pixel_opaque(10000, 0));
	Rect2 out, out_src;
	EXPECT_TRUE(t->get_rect_region(_r(0, 0, -5, -6), _r(1, 1, -2, 3), out, out_src));
	EXPECT_EQ(out, _r(0, 0, -5, -6));
	EXPECT_EQ(out_src, _r(1, 1, -2, 3));
	EXPECT_TRUE(t->get_data().is_null());

	// "flags" goes through the virtual setter and getter.
	t->set("flags", 5);
	EXPECT_EQ(t->flags, 5u);
	EXPECT_EQ(int(t->get("flags")), 5);
	server->free(t->rid);
	server->free(normal->rid);
}

TEST_F(TextureBase, RegistryFacts) {
	EXPECT_FALSE(ClassDB::can_instance("Texture"));
	EXPECT_EQ(ClassDB::get_integer_constant("Texture", "FLAGS_DEFAULT"), 7);
	EXPECT_EQ(ClassDB::get_integer_constant("Texture", "FLAG_VIDEO_SURFACE"), 2048);
	Ref<ImageTexture> image;
	image.instance();
	EXPECT_EQ(image->get_save_class(), "Texture");
	EXPECT_EQ(image->get_class(), "ImageTexture");
	EXPECT_EQ(ClassDB::get_integer_constant("ImageTexture", "STORAGE_COMPRESS_LOSSLESS"), 2);
}

typedef TextureFixture ImageTextureTest;

TEST_F(ImageTextureTest, NewTextureIsEmptyAndDrawsNothing) {
	Ref<ImageTexture> t;
	t.instance();
	EXPECT_EQ(t->get_size(), Vector2(0, 0));
	EXPECT_EQ(t->get_flags(), 7u);
	t->draw(item, Vector2());
	t->draw_rect(item, _r(0, 0, 4, 4), false);
	t->draw_rect_region(item, _r(0, 0, 4, 4), _r(0, 0, 1, 1));
	EXPECT_EQ(command_count(), 0);
	EXPECT_TRUE(t->is_pixel_opaque(0, 0));
	EXPECT_TRUE(t->get_data().is_null());

	// Allocated but never filled: still no image.
	t->create(64, 64, Image::FORMAT_RGBA8);
	EXPECT_TRUE(t->get_data().is_null());
	EXPECT_TRUE(Ref<Image>(t->get("image")).is_null());
	EXPECT_EQ(server->texture_get_width(t->get_rid()), 64u);
}

TEST_F(ImageTextureTest, CreateFromImageAllocatesAndFills) {
	Ref<ImageTexture> t;
	t.instance();
	ChangeCounter changes;
	changes.watch(t.ptr());
	Ref<Image> img = opaque_image(5, 3);
	t->create_from_image(img, Texture::FLAG_FILTER);
	EXPECT_EQ(changes.count, 1);
	EXPECT_EQ(t->get_size(), Vector2(5, 3));
	EXPECT_EQ(t->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(server->texture_get_flags(t->get_rid()), 4u);
	EXPECT_EQ(server->texture_get_height(t->get_rid()), 3u);
	EXPECT_EQ(t->get_data(), img); // the server's copy
	t->draw(item, Vector2(1, 1));
	EXPECT_EQ(last_rect()->rect, _r(1, 1, 5, 3));

	ErrorCapture errors;
	t->create_from_image(Ref<Image>(), 7);
	EXPECT_EQ(errors.last(), "Condition \"p_image.is_null()\" is true.");
	EXPECT_EQ(t->get_flags(), 4u);
}

TEST_F(ImageTextureTest, HasAlphaOnlyForLa8AndRgba8) {
	const struct {
		Image::Format format;
		bool alpha;
	} cases[] = {
		{ Image::FORMAT_L8, false },
		{ Image::FORMAT_LA8, true },
		{ Image::FORMAT_RGBA8, true },
		{ Image::FORMAT_RGBA4444, false },
		{ Image::FORMAT_RGBAF, false },
		{ Image::FORMAT_DXT5, false },
	};
	for (const auto &c : cases) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(4, 4, c.format);
		EXPECT_EQ(t->has_alpha(), c.alpha) << c.format;
	}
}

TEST_F(ImageTextureTest, FlagsBeforeASizeAreOnlyStored) {
	Ref<ImageTexture> t;
	t.instance();
	ChangeCounter changes;
	changes.watch(t.ptr());
	t->set_flags(1);
	EXPECT_EQ(t->get_flags(), 1u);
	EXPECT_EQ(changes.count, 0);
	// Loading order: flags first, then the image allocates with them.
	t->set("image", opaque_image(2, 2));
	EXPECT_EQ(server->texture_get_flags(t->get_rid()), 1u);
	changes.count = 0;
	t->set_flags(6);
	t->set_flags(6);
	EXPECT_EQ(changes.count, 1);
	EXPECT_EQ(server->texture_get_flags(t->get_rid()), 6u);
}

// create passes its arguments on as given: a format outside the image
// formats is the server's to refuse, and the texture keeps what it was told.
TEST_F(ImageTextureTest, CreateTakesAFormatOutsideTheFormats) {
	Ref<ImageTexture> t;
	t.instance();
	ErrorCapture errors;
	t->create(4, 4, Image::Format(99));
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.file.find("scene/resources/texture_image"), std::string::npos) << e.error;
	}
	EXPECT_EQ(t->get_width(), 4);
	EXPECT_EQ(int(t->get_format()), 99);
}

TEST_F(ImageTextureTest, SizeOverrideAndSizeProperty) {
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(opaque_image(32, 32));
	t->set_size_override(Vector2(0, 64));
	EXPECT_EQ(t->get_size(), Vector2(32, 64));
	t->set("size", Vector2(0, 64));
	EXPECT_EQ(t->get_size(), Vector2(0, 64));
	// Only 0 x 0 skips drawing.
	t->draw(item, Vector2());
	EXPECT_EQ(command_count(), 1);
}

// Sizes from a file that no int holds: refused, the size kept.
TEST_F(ImageTextureTest, SizeThatNoIntHoldsIsRefused) {
	const Vector2 bad[] = { Vector2(1.2e33f, 4), Vector2(NAN, 4), Vector2(4, INFINITY), Vector2(4, -3e9f) };
	for (const Vector2 &size : bad) {
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(opaque_image(32, 32));
		ErrorCapture errors;
		t->set_size_override(size);
		t->set("size", size);
		EXPECT_EQ(errors.count(), 2u) << size.x << " x " << size.y;
		EXPECT_EQ(t->get_size(), Vector2(32, 32)) << size.x << " x " << size.y;
	}
}

// Any other size is the texture's: the rendering server refuses, with its
// own report, an override it cannot show, and keeps the size it had.
TEST_F(ImageTextureTest, SizeTheServerCannotShowIsKeptAndRefusedThere) {
	const Vector2 sizes[] = { Vector2(16385, 4), Vector2(4, -1) };
	for (const Vector2 &size : sizes) {
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(opaque_image(32, 32));
		ErrorCapture errors;
		t->set_size_override(size);
		EXPECT_EQ(t->get_size(), size) << size.x << " x " << size.y;
		t->set("size", Vector2(8, 8));
		t->set("size", size);
		EXPECT_EQ(t->get_size(), size) << size.x << " x " << size.y;
		for (const CapturedError &e : errors.errors) {
			EXPECT_EQ(e.message.find("an int holds"), std::string::npos) << e.message;
		}
	}
}

TEST_F(ImageTextureTest, OpacityComesFromTheAlphaMaskScaledToTheReportedSize) {
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(rgba_image(4, 4, [](int x, int y) { return x == 3 && y == 3 ? 26 : 25; }));
	t->set_size_override(Vector2(8, 8));
	EXPECT_TRUE(t->is_pixel_opaque(7, 7)); // mask (3, 3): alpha 26 is above 0.1
	EXPECT_FALSE(t->is_pixel_opaque(-5, 20)); // clamped to (0, 3): alpha 25 is not
	// New pixels drop the mask.
	t->set_data(rgba_image(4, 4, [](int x, int y) { return x == 0 && y == 3 ? 255 : 0; }));
	EXPECT_TRUE(t->is_pixel_opaque(-5, 20));
	EXPECT_FALSE(t->is_pixel_opaque(7, 7));
	// A drawn size far above the mask's: x times the mask width passes 2^31
	// and must still map to the last column, not wrap to the first.
	t->set_data(rgba_image(4, 4, [](int x, int y) { return x == 3 && y == 3 ? 26 : 25; }));
	t->set_size_override(Vector2(1 << 30, 8));
	EXPECT_TRUE(t->is_pixel_opaque((1 << 30) - 1, 7));
}

TEST_F(ImageTextureTest, StoredProperties) {
	Ref<ImageTexture> t;
	t.instance();
	List<PropertyInfo> props;
	t->get_property_list(&props);
	int flags_seen = 0;
	uint32_t image_usage = 0;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		flags_seen += e->get().name == "flags";
		if (e->get().name == "image") {
			image_usage = e->get().usage;
		}
	}
	EXPECT_EQ(flags_seen, 2); // Texture's and its own: saved twice
	EXPECT_EQ(image_usage, 0x1000007u);

	// The older dictionary form.
	Dictionary d;
	d["image"] = opaque_image(8, 4);
	d["flags"] = 3;
	d["storage"] = 2;
	d["lossy_quality"] = 0.25;
	d["size"] = Vector2(16, 0);
	t->set("_data", d);
	EXPECT_EQ(t->get_size(), Vector2(16, 4));
	EXPECT_EQ(t->get_flags(), 3u);
	EXPECT_EQ(t->get_storage(), ImageTexture::STORAGE_COMPRESS_LOSSLESS);
	EXPECT_FLOAT_EQ(t->get_lossy_storage_quality(), 0.25f);
	{
		ErrorCapture errors;
		bool valid = false;
		t->set("_data", Dictionary(), &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(errors.last(), "Condition \"!img.is_valid()\" is true.");
		EXPECT_EQ(errors.errors.back().function, "_set");
		EXPECT_EQ(t->get_flags(), 3u);
	}
	// "image_data": read handled and left alone, write not handled.
	bool valid = false;
	t->get("image_data", &valid);
	EXPECT_TRUE(valid);
	t->set("image_data", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(t->get_base_extension(), "tex");
}

TEST_F(ImageTextureTest, DeprecatedLoadWarnsOnce) {
	Ref<ImageTexture> t;
	t.instance();
	ErrorCapture errors;
	EXPECT_NE(t->load("/nonexistent/qv_texture.png"), OK);
	EXPECT_TRUE(errors.has("This method has been deprecated and will be removed in the future."));
	errors.clear();
	t->load("/nonexistent/qv_texture.png");
	EXPECT_FALSE(errors.has("This method has been deprecated and will be removed in the future."));
	EXPECT_EQ(t->get_size(), Vector2(0, 0));
}

class AtlasTextureTest : public TextureFixture {
protected:
	Ref<ProbeTexture> base;
	Ref<AtlasTexture> atlas;

	void SetUp() override {
		TextureFixture::SetUp();
		base.instance();
		base->rid = server->texture_create();
		atlas.instance();
	}
	void TearDown() override {
		server->free(base->rid);
		TextureFixture::TearDown();
	}
};

TEST_F(AtlasTextureTest, WithoutAnAtlas) {
	EXPECT_EQ(atlas->get_size(), Vector2(1, 1));
	atlas->draw(item, Vector2());
	atlas->draw_rect(item, _r(0, 0, 1, 1), false);
	atlas->draw_rect_region(item, _r(0, 0, 1, 1), _r(0, 0, 1, 1));
	EXPECT_EQ(command_count(), 0);
	EXPECT_TRUE(atlas->is_pixel_opaque(5, 5));
	EXPECT_FALSE(atlas->get_rid().is_valid());
	EXPECT_EQ(atlas->get_flags(), 0u);
	Rect2 out, out_src;
	EXPECT_FALSE(atlas->get_rect_region(_r(0, 0, 1, 1), _r(0, 0, 1, 1), out, out_src));
	atlas->set_region(_r(0, 0, 5, 6));
	atlas->set_margin(_r(0, 0, 1, 1));
	EXPECT_EQ(atlas->get_size(), Vector2(6, 7));
}

TEST_F(AtlasTextureTest, RegionAndMarginCommands) {
	atlas->set_atlas(base);
	atlas->set_region(_r(10, 20, 30, 40));
	atlas->set_margin(_r(2, 3, 4, 6));
	atlas->set_filter_clip(true);
	EXPECT_EQ(atlas->get_size(), Vector2(34, 46));
	EXPECT_EQ(atlas->get_rid(), base->rid);

	atlas->draw(item, Vector2(100, 100));
	EXPECT_EQ(last_rect()->rect, _r(102, 103, 30, 40));
	EXPECT_EQ(last_rect()->source, _r(10, 20, 30, 40));
	EXPECT_EQ(last_rect()->texture, base->rid);
	EXPECT_TRUE(last_rect()->flags & Item::FLAG_CLIP_UV);

	atlas->draw_rect(item, _r(0, 0, 68, 92), true);
	EXPECT_EQ(last_rect()->rect, _r(4, 6, 60, 80));
	EXPECT_FALSE(last_rect()->flags & Item::FLAG_TILE);

	// The caller's clip UV is ignored for filter_clip.
	atlas->set_filter_clip(false);
	atlas->draw_rect_region(item, _r(0, 0, 34, 46), _r(0, 0, 34, 46), Color(1, 1, 1), false, Ref<Texture>(), true);
	EXPECT_FALSE(last_rect()->flags & Item::FLAG_CLIP_UV);
	EXPECT_EQ(command_count(), 3);

	// Opacity maps through region and margin; outside the atlas is transparent.
	EXPECT_TRUE(atlas->is_pixel_opaque(0, 0));
	ASSERT_EQ(base->queried.size(), 1);
	EXPECT_EQ(base->queried[0], Point2i(8, 17));
	EXPECT_FALSE(atlas->is_pixel_opaque(-20, 0));
	EXPECT_EQ(base->queried.size(), 1);

	// Flags belong to the atlas.
	atlas->set_flags(5);
	EXPECT_EQ(base->flags, 5u);
}

TEST_F(AtlasTextureTest, EmptyRegionShowsTheWholeAtlas) {
	base->width = 64;
	base->height = 32;
	atlas->set_atlas(base);
	EXPECT_EQ(atlas->get_size(), Vector2(64, 32));
	atlas->draw(item, Vector2(5, 5));
	EXPECT_EQ(last_rect()->rect, _r(5, 5, 64, 32));
	EXPECT_EQ(last_rect()->source, _r(0, 0, 64, 32));
	atlas->draw_rect(item, _r(0, 0, 128, 16), false);
	EXPECT_EQ(last_rect()->rect, _r(0, 0, 128, 16));
}

TEST_F(AtlasTextureTest, RectRegionClipsToTheRegion) {
	atlas->set_atlas(base);
	const struct {
		Rect2 region;
		Rect2 rect;
		Rect2 src;
		bool visible;
		Rect2 out;
		Rect2 out_src;
	} cases[] = {
		{ _r(10, 20, 30, 40), _r(0, 0, 10, 10), _r(-5, 0, 10, 10), true, _r(5, 0, 5, 10), _r(10, 20, 5, 10) },
		// Ends exactly where the region begins: touching is not overlapping.
		{ _r(10, 20, 30, 40), _r(0, 0, 10, 10), _r(-10, 0, 10, 10), false, Rect2(), Rect2() },
		{ _r(0, 0, 0, 0), _r(0, 0, 10, 10), _r(0, 0, 10, 10), false, Rect2(), Rect2() },
		// A zero source size stands for the region's; a mirrored rect moves the part.
		{ _r(10, 20, 30, 40), _r(0, 0, -30, 40), _r(0, 0, 0, 0), true, _r(0, 0, -30, 40), _r(10, 20, 30, 40) },
	};
	for (const auto &c : cases) {
		atlas->set_region(c.region);
		Rect2 out, out_src;
		EXPECT_EQ(atlas->get_rect_region(c.rect, c.src, out, out_src), c.visible) << String(c.src).utf8().get_data();
		EXPECT_EQ(out, c.out) << String(c.src).utf8().get_data();
		EXPECT_EQ(out_src, c.out_src) << String(c.src).utf8().get_data();
	}
}

TEST_F(AtlasTextureTest, ChangeSignals) {
	ChangeCounter changes;
	changes.watch(atlas.ptr());
	atlas->set_region(_r(1, 2, 3, 4));
	atlas->set_region(_r(1, 2, 3, 4));
	EXPECT_EQ(changes.count, 1);
	atlas->set_filter_clip(false);
	EXPECT_EQ(changes.count, 2); // emitted also when unchanged

	ErrorCapture errors;
	atlas->set_atlas(atlas);
	EXPECT_EQ(errors.last(), "Condition \"p_atlas == this\" is true.");
	EXPECT_TRUE(atlas->get_atlas().is_null());
	EXPECT_EQ(changes.count, 2);
}

// A chain that leads back to its start is stored, and every texture on the
// loop answers as one without an atlas, so no query follows it forever.
// Through a proxy the loop is the same: only the atlas link could close it.
TEST_F(AtlasTextureTest, LoopsAreStoredAndEndEveryQuery) {
	base->flags = 5;
	Ref<AtlasTexture> b, c;
	b.instance();
	c.instance();
	Ref<ProxyTexture> proxy;
	proxy.instance();
	ChangeCounter changes;
	changes.watch(c.ptr());
	ErrorCapture errors;

	struct Loop {
		const char *what;
		std::function<void()> close;
		std::vector<Texture *> on_it;
	};
	const Loop loops[] = {
		{ "atlas -> b -> c -> atlas", [&] { atlas->set_atlas(b); b->set_atlas(c); c->set_atlas(atlas); }, { atlas.ptr(), b.ptr(), c.ptr() } },
		{ "c -> proxy -> c", [&] { proxy->set_base(c); c->set_atlas(proxy); }, { c.ptr(), proxy.ptr() } },
	};
	for (const Loop &l : loops) {
		SCOPED_TRACE(l.what);
		changes.count = 0;
		l.close();
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(changes.count, 1);
		EXPECT_TRUE(c->get_atlas().is_valid());
		for (Texture *t : l.on_it) {
			SCOPED_TRACE(t->get_class().utf8().get_data());
			EXPECT_EQ(t->get_size(), Vector2(1, 1));
			EXPECT_FALSE(t->has_alpha());
			EXPECT_EQ(t->get_flags(), 0u);
			t->set_flags(3);
			EXPECT_TRUE(t->is_pixel_opaque(0, 0));
			EXPECT_TRUE(t->get_data().is_null());
		}
		for (AtlasTexture *t : { atlas.ptr(), b.ptr(), c.ptr() }) {
			if (std::find(l.on_it.begin(), l.on_it.end(), t) == l.on_it.end()) {
				continue;
			}
			EXPECT_FALSE(t->get_rid().is_valid());
			Rect2 out, out_src;
			EXPECT_FALSE(t->get_rect_region(_r(0, 0, 1, 1), _r(0, 0, 1, 1), out, out_src));
			clear_commands();
			t->draw(item, Vector2());
			t->draw_rect(item, _r(0, 0, 4, 4), false);
			t->draw_rect_region(item, _r(0, 0, 4, 4), _r(0, 0, 1, 1));
			EXPECT_EQ(command_count(), 0);
		}
		EXPECT_EQ(errors.count(), 0u);
		c->set_atlas(Ref<Texture>());
	}
	proxy->set_base(Ref<Texture>());

	// Opened again, the chain answers from its end: nothing was cached.
	base->width = 20;
	base->height = 10;
	atlas->set_atlas(b);
	b->set_atlas(c);
	c->set_atlas(atlas);
	c->set_atlas(base);
	EXPECT_EQ(atlas->get_size(), Vector2(20, 10));
	EXPECT_EQ(atlas->get_rid(), base->rid);
	EXPECT_EQ(atlas->get_flags(), 5u);
	atlas->draw(item, Vector2());
	EXPECT_EQ(last_rect()->texture, base->rid);
	atlas->set_atlas(Ref<Texture>());
	b->set_atlas(Ref<Texture>());
	c->set_atlas(Ref<Texture>());
}

} // namespace

} // namespace QV_TEST_UNIT
