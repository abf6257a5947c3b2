// Primitives and polygons whose UV or colour lists are longer or shorter
// than their points, drawn batched and one by one (the 2.1 driver's tests
// draw the same scenes).

#include "tests/drivers/canvas_point_list_scenes.h"
#include "tests/drivers/gles3/gl_test_context.h"

namespace QV_TEST_UNIT {

namespace S = canvas_point_list_scenes;

// A UV list longer than the points gives each point its own UV, and a
// colour list shorter than the points leaves the later ones the last
// listed colour, for both commands batched or not.
TEST_F(GLDriverTest, PointListsOfOtherLengthsDrawAlikeBatchedAndOneByOne) {
	const RID red_blue = make_texture(2, 1, S::red_blue_texels());
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const S::Kind kind : { S::PRIMITIVE, S::POLYGON }) {
			for (const S::Scene scene : { S::UVS, S::COLORS }) {
				const RID rt = begin_target(S::kSize, S::kSize, Color(0, 0, 0, 1));
				RasterizerCanvas::Item *item = new_item();
				S::add_scene(item, kind, scene, red_blue);
				errors->clear();
				draw_items({ item });
				EXPECT_EQ(errors->count(), 0u);
				const std::vector<Pixel> px = read_target(rt, S::kSize, S::kSize);
				for (const S::Probe &p : S::probes(scene)) {
					const Pixel &got = px[size_t(p.y) * S::kSize + p.x];
					EXPECT_TRUE(pixel_near(got, { p.r, p.g, p.b, 255 }, 3)) << S::kind_name(kind) << " " << S::scene_name(scene) << (batching ? " batched" : " one by one") << " at " << p.x << ", " << p.y;
				}
				storage->free(rt);
			}
		}
	}
	canvas->bdata.settings.use_batching = true;
	storage->free(red_blue);
}

} // namespace QV_TEST_UNIT
