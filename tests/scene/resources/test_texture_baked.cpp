// Curve and gradient textures: the baked rows (sample spacing, formats,
// rounding), when bakes happen (at once, or coalesced on the message
// queue), and the default curve.

#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "tests/scene/resources/texture_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef TextureFixture BakedTextures;

std::vector<float> floats_of(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	const float *f = reinterpret_cast<const float *>(r.ptr());
	return std::vector<float>(f, f + data.size() / 4);
}

std::vector<int> bytes_of(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<int>(r.ptr(), r.ptr() + data.size());
}

TEST_F(BakedTextures, CurveTextureBakesAtOnce) {
	Ref<CurveTexture> t;
	t.instance();
	EXPECT_EQ(t->get_size(), Vector2(2048, 1));
	EXPECT_EQ(t->get_flags(), 4u);
	EXPECT_FALSE(t->has_alpha());
	EXPECT_TRUE(t->get_data().is_null());
	EXPECT_EQ(server->texture_get_width(t->get_rid()), 0u); // no storage before a bake
	EXPECT_EQ(t->get_base_extension(), "curvetex");

	ChangeCounter changes;
	changes.watch(t.ptr());
	ErrorCapture errors;
	for (int bad : { 31, 4097, 0 }) {
		t->set_width(bad);
		EXPECT_EQ(errors.last(), "Condition \"p_width < 32 || p_width > 4096\" is true.");
	}
	EXPECT_EQ(changes.count, 0);
	t->set_width(32);
	EXPECT_EQ(changes.count, 1);
	Ref<Image> row = server->texture_get_data(t->get_rid());
	EXPECT_EQ(row->get_format(), Image::FORMAT_RF);
	EXPECT_EQ(floats_of(row), std::vector<float>(32, 0.0f));
	EXPECT_EQ(server->texture_get_flags(t->get_rid()), 4u);

	// A straight curve from -2 to 3: texel i holds its value at i / 32, unclamped.
	Ref<Curve> curve;
	curve.instance();
	curve->add_point(Vector2(0, -2), 5, 5);
	curve->add_point(Vector2(1, 3), 5, 5);
	t->set_curve(curve);
	EXPECT_EQ(changes.count, 2);
	std::vector<float> texels = floats_of(server->texture_get_data(t->get_rid()));
	ASSERT_EQ(texels.size(), 32u);
	EXPECT_FLOAT_EQ(texels[0], -2.0f);
	for (int i = 0; i < 32; i++) {
		EXPECT_FLOAT_EQ(texels[i], curve->interpolate_baked(float(i) / 32.0f)) << i;
	}
	EXPECT_LT(texels[31], 3.0f); // offset 1 is never sampled

	// Edits of the curve bake before they return; the same curve again does nothing.
	curve->add_point(Vector2(0.5, 10));
	EXPECT_EQ(changes.count, 3);
	t->set_curve(curve);
	EXPECT_EQ(changes.count, 3);
	t->set_curve(Ref<Curve>());
	EXPECT_EQ(changes.count, 4);
	EXPECT_EQ(floats_of(server->texture_get_data(t->get_rid())), std::vector<float>(32, 0.0f));
	curve->add_point(Vector2(0.25, 1));
	EXPECT_EQ(changes.count, 4);
}

TEST_F(BakedTextures, CurveTextureDefaultSetup) {
	Ref<CurveTexture> t;
	t.instance();
	t->ensure_default_setup(0, 1);
	Ref<Curve> curve = t->get_curve();
	ASSERT_TRUE(curve.is_valid());
	EXPECT_EQ(curve->get_point_count(), 2);
	EXPECT_EQ(curve->get_point_position(0), Vector2(0, 1));
	EXPECT_EQ(curve->get_point_position(1), Vector2(1, 1));
	EXPECT_FLOAT_EQ(curve->get_max_value(), 1.0f);
	for (float texel : floats_of(server->texture_get_data(t->get_rid()))) {
		ASSERT_NEAR(texel, 1.0f, 1e-6f);
	}
	t->ensure_default_setup(5, 10);
	EXPECT_EQ(t->get_curve(), curve);
	EXPECT_FLOAT_EQ(curve->get_min_value(), 0.0f);
}

TEST_F(BakedTextures, GradientTextureRows) {
	const struct {
		int width;
		std::vector<float> offsets;
		std::vector<Color> colors;
		std::vector<int> bytes;
	} cases[] = {
		{ 2, { 0, 1 }, { Color(0, 0, 0), Color(1, 1, 1) }, { 0, 0, 0, 255, 255, 255, 255, 255 } },
		// The middle texel samples 0.5: 127.5 truncates to 127.
		{ 3, { 0, 1 }, { Color(0, 0, 0), Color(1, 1, 1) }, { 0, 0, 0, 255, 127, 127, 127, 255, 255, 255, 255, 255 } },
		// Flat before the first point and after the last.
		{ 5, { 0.25, 0.75 }, { Color(1, 0, 0), Color(0, 0, 1) }, { 255, 0, 0, 255, 255, 0, 0, 255, 127, 0, 127, 255, 0, 0, 255, 255, 0, 0, 255, 255 } },
		// Channels outside 0..1 clamp to the byte range.
		{ 2, { 0, 1 }, { Color(2, -1, 0.5, 1), Color(2, -1, 0.5, 1) }, { 255, 0, 127, 255, 255, 0, 127, 255 } },
		// No points: opaque black.
		{ 2, {}, {}, { 0, 0, 0, 255, 0, 0, 0, 255 } },
	};
	for (const auto &c : cases) {
		Ref<GradientTexture> t;
		t.instance();
		Ref<Gradient> g;
		g.instance();
		Vector<float> offsets;
		Vector<Color> colors;
		for (size_t i = 0; i < c.offsets.size(); i++) {
			offsets.push_back(c.offsets[i]);
			colors.push_back(c.colors[i]);
		}
		g->set_offsets(offsets);
		g->set_colors(colors);
		t->set_width(c.width);
		t->set_gradient(g);
		EXPECT_EQ(bytes_of(t->get_data()), c.bytes) << c.width;
	}
	MessageQueue::get_singleton()->flush();
}

TEST_F(BakedTextures, GradientTextureCoalescesWidthChanges) {
	Ref<GradientTexture> t;
	t.instance();
	EXPECT_EQ(t->get_size(), Vector2(2048, 1));
	EXPECT_EQ(t->get_flags(), 4u);
	EXPECT_TRUE(t->has_alpha());
	ChangeCounter changes;
	changes.watch(t.ptr());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(changes.count, 0); // the queued bake found no gradient
	EXPECT_EQ(server->texture_get_width(t->get_rid()), 0u);

	Ref<Gradient> g;
	g.instance();
	t->set_gradient(g);
	EXPECT_EQ(changes.count, 2); // the bake's and set_gradient's own
	changes.count = 0;
	t->set_width(512);
	t->set_width(256);
	EXPECT_EQ(changes.count, 0);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(changes.count, 1);
	EXPECT_EQ(server->texture_get_width(t->get_rid()), 256u);

	g->add_point(0.5, Color(1, 0, 0));
	EXPECT_EQ(changes.count, 2); // gradient edits bake at once
	t->set_gradient(g);
	EXPECT_EQ(changes.count, 2);
	t->set_gradient(Ref<Gradient>());
	EXPECT_EQ(changes.count, 3);
	EXPECT_EQ(server->texture_get_width(t->get_rid()), 256u); // the last row stays

	// Widths an image cannot hold are baked all the same: the image refuses
	// them with its own report and stays empty, and the bake goes on.
	t->set_gradient(g);
	ErrorCapture errors;
	changes.count = 0;
	const struct {
		int width;
		const char *report;
	} refused[] = { { 0, "Condition \"p_width <= 0\" is true." }, { 20000, "Condition \"p_width > MAX_WIDTH\" is true." } };
	for (const auto &r : refused) {
		errors.clear();
		t->set_width(r.width);
		MessageQueue::get_singleton()->flush();
		EXPECT_TRUE(errors.has_from("create", r.report)) << r.width << ": " << errors.last();
	}
	EXPECT_EQ(changes.count, 2);
	// One whose bytes an int cannot count is not: the row's array would
	// be written past its end.
	errors.clear();
	t->set_width(1 << 29);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].message, "Gradient texture width out of range.");
	EXPECT_EQ(changes.count, 2);
	t->set_width(1);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(bytes_of(t->get_data()), std::vector<int>({ 0, 0, 0, 255 }));
}

} // namespace

} // namespace QV_TEST_UNIT
