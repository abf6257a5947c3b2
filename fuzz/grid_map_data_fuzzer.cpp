// The stored properties of a grid map as a scene file hands them over: the
// bytes are one value in the text scene syntax, set as "data" and then as
// "baked_meshes" on a grid map inside a tree, whose octants are then built,
// stored back and cleared. Any value loads to cells or a refusal, never a
// crash, a hang or an unbounded allocation. Seeds: stored data of a few
// cells, keys at the edges of their 16 bits, odd lengths, stray types.

#include "core/variant/variant_parser.h"
#include "fuzz/scene_fuzz_support.h"
#include "modules/gridmap/grid_map.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/primitive_shapes_3d.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

Ref<MeshLibrary> grid_fuzz_library() {
	Ref<MeshLibrary> library;
	library.instance();
	Ref<CubeMesh> cube;
	cube.instance();
	Ref<BoxShape> box;
	box.instance();
	Vector<MeshLibrary::ShapeData> shapes;
	MeshLibrary::ShapeData sd;
	sd.shape = box;
	shapes.push_back(sd);
	for (int id = 0; id < 3; id++) {
		library->create_item(id);
		library->set_item_mesh(id, cube);
		library->set_item_shapes(id, shapes);
	}
	return library;
}

void grid_fuzz_run(const uint8_t *data, size_t size) {
	String text;
	for (size_t i = 0; i < size; i++) {
		text += (CharType)data[i];
	}
	VariantParser::StreamString ss;
	ss.text = text;
	Variant value;
	String err;
	int line = 1;
	if (VariantParser::parse(&ss, value, err, line) != OK) {
		return;
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	GridMap *grid = memnew(GridMap);
	grid->set_mesh_library(grid_fuzz_library());
	tree->get_root()->add_child(grid);
	grid->set("data", value);
	MessageQueue::get_singleton()->flush();
	grid->get("data");
	grid->get_used_cells();
	grid->get_meshes();
	grid->set("baked_meshes", value);
	grid->make_baked_meshes();
	grid->get("baked_meshes");
	MessageQueue::get_singleton()->flush();
	grid->clear();
	tree->get_root()->remove_child(grid);
	memdelete(grid);
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(grid_fuzz_run, data, size);
	return 0;
}
