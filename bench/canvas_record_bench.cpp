// Recording the draw commands of 10k sprites, beside cairo's recording
// surface recording the same 10k textured rectangles (the retained 2D
// command list a user would otherwise pick). The engine row is a real
// redraw: every sprite's update() is requested and the message queue flush
// runs each Sprite's draw, which records one textured-rect command into its
// server canvas item (over the recording driver, so no GPU work is timed).
// The cairo row makes a fresh recording surface (the engine's redraw clears
// each item) and records set-source, rectangle and fill per sprite.
//
// The "Server" row records the same commands straight into the server's
// canvas items (clear, then one textured rect each), leaving out the scene's
// deferred redraw: it tells the recording cost apart from the cost of the
// update() queue and the draw notification.
//
// Counters: engine allocations per recorded command (the canvas items keep
// their command arenas between redraws, so the aim is none).

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/2d/sprite.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture_image.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <vector>

namespace {

void BM_Sprite_RecordCommands(benchmark::State &state) {
	const int count = int(state.range(0));
	BenchScene scene;
	Ref<Image> image;
	image.instance();
	image->create(16, 16, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image);
	std::vector<Sprite *> sprites;
	for (int i = 0; i < count; i++) {
		Sprite *s = memnew(Sprite);
		s->set_texture(texture);
		s->set_position(Vector2(i % 100 * 12, i / 100 * 7));
		scene.tree->get_root()->add_child(s);
		sprites.push_back(s);
	}
	scene.queue->flush(); // the first redraw sizes every item's arena
	uint64_t allocations = 0;
	for (auto _ : state) {
		const uint64_t before = Memory::get_alloc_count();
		for (Sprite *s : sprites) {
			s->update();
		}
		scene.queue->flush();
		allocations += Memory::get_alloc_count() - before;
	}
	state.counters["allocs_per_command"] = double(allocations) / double(state.iterations() * count);
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Sprite_RecordCommands)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Server_RecordCommands(benchmark::State &state) {
	const int count = int(state.range(0));
	BenchScene scene;
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID canvas = rs->canvas_create();
	const RID texture = rs->texture_create();
	rs->texture_allocate(texture, 16, 16, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D);
	std::vector<RID> items;
	for (int i = 0; i < count; i++) {
		const RID item = rs->canvas_item_create();
		rs->canvas_item_set_parent(item, canvas);
		items.push_back(item);
	}
	auto record = [&]() {
		for (int i = 0; i < count; i++) {
			const float x = i % 100 * 12, y = i / 100 * 7;
			rs->canvas_item_clear(items[i]);
			rs->canvas_item_add_texture_rect_region(items[i], Rect2(x - 8, y - 8, 16, 16), texture, Rect2(0, 0, 16, 16));
		}
	};
	record(); // the first pass sizes every item's arena, as the sprite row's
	uint64_t allocations = 0;
	for (auto _ : state) {
		const uint64_t before = Memory::get_alloc_count();
		record();
		allocations += Memory::get_alloc_count() - before;
	}
	state.counters["allocs_per_command"] = double(allocations) / double(state.iterations() * count);
	state.SetItemsProcessed(state.iterations() * count);
	for (const RID &item : items) {
		rs->free(item);
	}
	rs->free(texture);
	rs->free(canvas);
}
BENCHMARK(BM_Server_RecordCommands)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Cairo_RecordCommands(benchmark::State &state) {
	const int count = int(state.range(0));
	cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
	for (auto _ : state) {
		cairo_surface_t *rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
		cairo_t *cr = cairo_create(rec);
		for (int i = 0; i < count; i++) {
			const double x = i % 100 * 12, y = i / 100 * 7;
			cairo_set_source_surface(cr, image, x - 8, y - 8);
			cairo_rectangle(cr, x - 8, y - 8, 16, 16);
			cairo_fill(cr);
		}
		cairo_destroy(cr);
		benchmark::DoNotOptimize(rec);
		cairo_surface_destroy(rec);
	}
	cairo_surface_destroy(image);
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Cairo_RecordCommands)->Arg(10000)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_Sprite_RecordCommands", "BM_Cairo_RecordCommands");
QV_BENCH_RATIO("BM_Server_RecordCommands", "BM_Cairo_RecordCommands");

} // namespace
