// Light2D: settings reach the server light at once, in or out of the tree;
// the canvas, the transform and the enabled state follow the tree.

#include "scene/particles/light_2d.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Checks a light node against the RasterizerCanvas::Light that the server holds for it. Each test
// changes the node through its setters and reads the result from the server object, found by the
// node's RID. Tests that keep the pointer in a local read it again after later setters, since it
// points at the live object and not at a copy. A light that ends its test outside the tree is
// deleted by that test; the others stay under root().
class Light2DTest : public Canvas2DFixture {
protected:
	RasterizerCanvas::Light *server_light(const Light2D *p_light) const {
		return RedoruRezizeGlobals::canvas->canvas_light_owner.get_or_null(p_light->get_light_rid());
	}
};

} // namespace

TEST_F(Light2DTest, SettersReachTheServerLightOutsideTheTree) {
	Light2D *l = memnew(Light2D);
	RasterizerCanvas::Light *s = server_light(l);
	ASSERT_NE(s, nullptr);
	l->set_color(Color(1, 0, 0));
	l->set_energy(2);
	l->set_height(5);
	l->set_mode(Light2D::MODE_MIX);
	l->set_z_range_max(7);
	l->set_z_range_min(-3);
	l->set_layer_range_max(4);
	l->set_item_cull_mask(6);
	l->set_item_shadow_cull_mask(8);
	l->set_shadow_enabled(true);
	l->set_shadow_color(Color(0, 0, 1, 0.5));
	l->set_shadow_filter(Light2D::SHADOW_FILTER_PCF5);
	l->set_shadow_smooth(3);
	l->set_shadow_gradient_length(2);
	l->set_texture_offset(Vector2(4, 5));
	EXPECT_EQ(s->color, Color(1, 0, 0));
	EXPECT_EQ(s->energy, 2.0f);
	EXPECT_EQ(s->height, 5.0f);
	EXPECT_EQ(s->mode, RedoruRezize::CANVAS_LIGHT_MODE_MIX);
	EXPECT_EQ(s->z_min, -3);
	EXPECT_EQ(s->z_max, 7);
	// Only the maximum of the layer range was set, so the minimum still has its initial 0.
	EXPECT_EQ(s->layer_min, 0);
	EXPECT_EQ(s->layer_max, 4);
	EXPECT_EQ(s->item_mask, 6);
	EXPECT_EQ(s->item_shadow_mask, 8);
	EXPECT_EQ(s->shadow_color, Color(0, 0, 1, 0.5));
	EXPECT_EQ(s->shadow_filter, RedoruRezize::CANVAS_LIGHT_FILTER_PCF5);
	EXPECT_EQ(s->shadow_smooth, 3.0f);
	EXPECT_EQ(s->shadow_gradient_length, 2.0f);
	EXPECT_EQ(s->texture_offset, Vector2(4, 5));
	// The light never entered a tree, so no canvas was given to it.
	EXPECT_FALSE(s->canvas.is_valid());
	memdelete(l);
}

TEST_F(Light2DTest, EnabledInTheServerOnlyWhenEnabledVisibleAndNotEditorOnly) {
	Light2D *l = memnew(Light2D);
	RasterizerCanvas::Light *s = server_light(l);
	l->set_enabled(false); // outside the tree: stored only
	// The server light starts out enabled and keeps that state, although the node already stores
	// false.
	EXPECT_TRUE(s->enabled);
	root()->add_child(l);
	EXPECT_EQ(s->canvas, root()->get_canvas());
	// Entering the tree sends the stored state along with the canvas, so the earlier
	// set_enabled(false) takes effect here.
	EXPECT_FALSE(s->enabled);
	l->set_enabled(true);
	EXPECT_TRUE(s->enabled);
	l->hide();
	EXPECT_FALSE(s->enabled);
	l->show();
	EXPECT_TRUE(s->enabled);
	// The node stays enabled and visible, so this flag alone turns the server light off.
	l->set_editor_only(true);
	EXPECT_FALSE(s->enabled);
	l->set_editor_only(false);
	EXPECT_TRUE(s->enabled);
	root()->remove_child(l);
	EXPECT_FALSE(s->canvas.is_valid());
	memdelete(l);
}

TEST_F(Light2DTest, TransformFollowsTheNodeAfterTheFlush) {
	Light2D *l = memnew(Light2D);
	root()->add_child(l);
	l->set_position(Vector2(12, 34));
	frame();
	EXPECT_EQ(server_light(l)->xform.get_origin(), Vector2(12, 34));
}

TEST_F(Light2DTest, TextureScaleOffsetAndTheAnchorableRect) {
	Light2D *l = memnew(Light2D);
	root()->add_child(l);
	EXPECT_EQ(l->get_anchorable_rect(), Rect2());
	Ref<SizedTexture> tex = texture(64, 32);
	l->set_texture(tex);
	EXPECT_EQ(server_light(l)->texture, tex->get_rid());
	l->set_texture_scale(2);
	l->set_texture_offset(Vector2(10, 0));
	// The 64 x 32 texture at scale 2 covers 128 x 64, centred on the node: its corner is (-64,
	// -32), and the offset moves that to (-54, -32). The offset is not scaled, or x would be -44.
	EXPECT_EQ(l->get_anchorable_rect(), Rect2(-54, -32, 128, 64));
	// Zero is replaced by 0.00001 in the node as well as in the server, so neither ever holds a
	// scale of exactly 0.
	l->set_texture_scale(0);
	EXPECT_FLOAT_EQ(l->get_texture_scale(), 0.00001f);
	EXPECT_FLOAT_EQ(server_light(l)->scale, 0.00001f);
	l->set_texture(Ref<Texture>());
	EXPECT_FALSE(server_light(l)->texture.is_valid());
}

TEST_F(Light2DTest, ServerRefusesABadShadowBufferWhileTheNodeKeepsIt) {
	Light2D *l = memnew(Light2D);
	l->set_shadow_buffer_size(16);
	EXPECT_TRUE(errors.has("Condition \"p_size < 32 || p_size > 16384\" is true."));
	EXPECT_EQ(l->get_shadow_buffer_size(), 16);
	// 16 is below the lower limit of 32, so the server keeps its 2048 and the two sides differ
	// from here on.
	EXPECT_EQ(server_light(l)->shadow_buffer_size, 2048);
	memdelete(l);
}

TEST_F(Light2DTest, PropertiesByNameAndWarning) {
	Light2D *l = memnew(Light2D);
	// The property names differ from the getters read below: range_height is get_height(),
	// shadow_filter_smooth is get_shadow_smooth() and offset is get_texture_offset().
	l->set("range_height", 9.0);
	l->set("shadow_filter_smooth", 4.0);
	l->set("offset", Vector2(1, 2));
	EXPECT_EQ(l->get_height(), 9.0f);
	EXPECT_EQ(l->get_shadow_smooth(), 4.0f);
	EXPECT_EQ(l->get_texture_offset(), Vector2(1, 2));
	EXPECT_EQ(ClassDB::get_integer_constant("Light2D", "SHADOW_FILTER_PCF13"), 5);
	EXPECT_EQ(l->get_configuration_warning(), "");
	memdelete(l);
}

} // namespace QV_TEST_UNIT
