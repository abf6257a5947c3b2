// Primitives and polygons whose UV or colour lists are longer or shorter
// than their points, and polygons whose indices or count reach past their
// data, drawn batched and one by one (the 2.1 driver's tests draw the same
// scenes).

#include "tests/drivers/canvas_point_list_scenes.h"
#include "tests/drivers/canvas_polygon_range_scenes.h"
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

// Only the whole triangles among a polygon's first `count` corners that
// name its points draw, however it is drawn.
TEST_F(GLDriverTest, PolygonsDrawOnlyTheTrianglesTheirDataHolds) {
	namespace R = canvas_polygon_range_scenes;
	const RID normal_map = make_texture(1, 1, { 128, 128, 255, 255 });
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const RID normals : { RID(), normal_map }) {
			for (const R::Case &c : R::cases()) {
				const RID rt = begin_target(R::kSize, R::kSize, Color(0, 0, 0, 1));
				RasterizerCanvas::Item *item = new_item();
				R::add_polygon(item, c, normals);
				errors->clear();
				draw_items({ item });
				EXPECT_EQ(errors->count(), 0u) << c.name << ": " << errors->last();
				const std::vector<Pixel> px = read_target(rt, R::kSize, R::kSize);
				const bool probed = !batching || normals.is_valid() || c.probed_in_batches;
				for (const R::Probe &p : probed ? c.probes : std::vector<R::Probe>()) {
					const Pixel expected = p.white ? Pixel{ 255, 255, 255, 255 } : Pixel{ 0, 0, 0, 255 };
					EXPECT_TRUE(pixel_near(px[size_t(p.y) * R::kSize + p.x], expected)) << c.name << (batching ? " batched" : " one by one") << (normals.is_valid() ? " with normals" : "") << " at " << p.x << ", " << p.y;
				}
				storage->free(rt);
			}
		}
	}
	canvas->bdata.settings.use_batching = true;
	storage->free(normal_map);
}

} // namespace QV_TEST_UNIT
