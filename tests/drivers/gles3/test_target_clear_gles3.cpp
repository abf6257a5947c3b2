// A render target's clear as its readers see it, whether or not its frame
// drew anything.

#include "tests/drivers/gles3/gl_test_context.h"

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

// An opaque target cleared with a see-through colour holds it opaque:
// drawn with alpha blending over red in another target it covers the red,
// the same whether its frame drew items or nothing at all.
TEST_F(GLDriverTest, OpaqueTargetClearedSeeThroughIsReadOpaqueDrawnOrIdle) {
	const Color clear(0.2f, 0.4f, 0.6f, 0.5f);
	for (const bool drew : { true, false }) {
		const RID source = begin_target(8, 8, clear);
		if (drew) {
			Item *unseen = new_item();
			add_rect(unseen, Rect2(0, 0, 4, 4), Color(1, 1, 1, 0)); // spends the clear, changes nothing
			draw_items({ unseen });
		} else {
			driver->set_current_render_target(RID()); // nothing drawn: the clear is owed
		}
		Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(source), 0);
		ASSERT_TRUE(image.is_valid());
		image->lock();
		EXPECT_FLOAT_EQ(image->get_pixel(3, 3).a, 1.0f) << (drew ? "drew" : "idle");
		image->unlock();

		const RID other = begin_target(8, 8, Color(1, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), storage->render_target_get_texture(source));
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(other, 8, 8)[27], { 51, 102, 153, 255 }, 1)) << (drew ? "drew" : "idle");
		storage->free(other);
		storage->free(source);
	}
}

} // namespace QV_TEST_UNIT
