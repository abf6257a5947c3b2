// Packed scenes beside the alternatives a user would pick: reading a text
// scene of N nodes (a tag and two property lines each) against toml++
// reading a TOML file with the same tables and key lines; instancing N
// nodes, flat and in chains 64 deep, against building the same tree by
// direct construction and setter calls; and instancing a text-read scene,
// whose parents are paths, against the same direct construction.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "core/io/file_access_memory.h"
#include "core/object/message_queue.h"
#include "scene/main/timer.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

#include <benchmark/benchmark.h>
#include <string>
#include <toml++/toml.h>

namespace {

// The scene classes and a rendering server for one row.
struct SceneEnv {
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	RedoruRezize *server = nullptr;

	SceneEnv() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		queue = memnew(MessageQueue);
		// The server first: the default theme's textures live in it.
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		register_scene_types();
	}
	~SceneEnv() {
		unregister_scene_types();
		server->finish();
		memdelete(server);
		memdelete(queue);
		if (settings) {
			memdelete(settings);
		}
	}
};

// A flat text scene: a root and N-1 timers, two property lines each.
std::string text_scene(int p_count) {
	std::string s = "[qv_scene format=2]\n\n[node name=\"Root\" type=\"Node\"]\n";
	for (int i = 1; i < p_count; i++) {
		s += "\n[node name=\"T" + std::to_string(i) + "\" type=\"Timer\" parent=\".\"]\nwait_time = " + std::to_string(i % 50) + ".5\none_shot = true\n";
	}
	return s;
}

// The same tables and key lines in TOML.
std::string toml_scene(int p_count) {
	std::string s = "[[node]]\nname = \"Root\"\ntype = \"Node\"\n";
	for (int i = 1; i < p_count; i++) {
		s += "\n[[node]]\nname = \"T" + std::to_string(i) + "\"\ntype = \"Timer\"\nparent = \".\"\nwait_time = " + std::to_string(i % 50) + ".5\none_shot = true\n";
	}
	return s;
}

Ref<PackedScene> read_text(const std::string &p_text) {
	FileAccessMemory f;
	f.open_custom((const uint8_t *)p_text.data(), int(p_text.size()));
	Ref<ResourceInteractiveLoaderText> loader;
	loader.instance();
	loader->open_as(&f, "res://bench.tscn");
	Error err = OK;
	while (err == OK) {
		err = loader->poll();
	}
	return loader->get_resource();
}

void BM_TextScene_Parse(benchmark::State &state) {
	SceneEnv env;
	const std::string text = text_scene(int(state.range(0)));
	for (auto _ : state) {
		Ref<PackedScene> scene = read_text(text);
		benchmark::DoNotOptimize(scene.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextScene_Parse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Toml_Parse(benchmark::State &state) {
	const std::string text = toml_scene(int(state.range(0)));
	for (auto _ : state) {
		toml::table t = toml::parse(text);
		benchmark::DoNotOptimize(&t);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Toml_Parse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextScene_Parse", "BM_Toml_Parse");

// Timers with a changed wait time: flat under the root, or in chains
// p_depth deep; every node owned by the root.
Node *build_direct(int p_count, int p_depth) {
	Node *root = memnew(Node);
	root->set_name("Root");
	for (int i = 1; i < p_count;) {
		Node *parent = root;
		for (int d = 0; d < p_depth && i < p_count; d++, i++) {
			Timer *t = memnew(Timer);
			t->set_name("T" + itos(i));
			t->set_wait_time(i % 50 + 0.5);
			t->set_one_shot(true);
			parent->add_child(t);
			t->set_owner(root);
			parent = t;
		}
	}
	return root;
}

void BM_Direct_Build(benchmark::State &state) {
	SceneEnv env;
	for (auto _ : state) {
		Node *n = build_direct(int(state.range(0)), int(state.range(1)));
		memdelete(n);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Direct_Build)->Args({ 1000, 1 })->Args({ 10000, 1 })->Args({ 1000, 64 })->Args({ 10000, 64 })->Unit(benchmark::kMillisecond);

void BM_PackedScene_Instance(benchmark::State &state) {
	SceneEnv env;
	Node *n = build_direct(int(state.range(0)), int(state.range(1)));
	Ref<PackedScene> scene;
	scene.instance();
	scene->pack(n);
	memdelete(n);
	for (auto _ : state) {
		Node *copy = scene->instance();
		memdelete(copy);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackedScene_Instance)->Args({ 1000, 1 })->Args({ 10000, 1 })->Args({ 1000, 64 })->Args({ 10000, 64 })->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_PackedScene_Instance", "BM_Direct_Build");

// A text-read scene names every parent by path.
void BM_TextScene_Instance(benchmark::State &state) {
	SceneEnv env;
	Ref<PackedScene> scene = read_text(text_scene(int(state.range(0))));
	for (auto _ : state) {
		Node *copy = scene->instance();
		memdelete(copy);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextScene_Instance)->Args({ 1000, 1 })->Args({ 10000, 1 })->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextScene_Instance", "BM_Direct_Build");

} // namespace
