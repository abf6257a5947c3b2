// The stored scene dictionary ("_bundled", as binary scene files carry it):
// any record arrays are refused or read into a state whose queries and
// instancing stay inside its tables. The input's 32-bit words are the node
// array, up to a 0x7FFFFFFF 0x7FFFFFFF pair, then the connection array; the
// first two words are the record counts.

#include "core/templates/pool_vector.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static void run(const uint8_t *data, size_t size) {
	if (size < 8 || size > 1 << 16) {
		return;
	}
	const int count = int(size / 4);
	Vector<int> words;
	words.resize(count);
	memcpy(words.ptrw(), data, size_t(count) * 4);

	PoolIntArray nodes, conns;
	bool in_conns = false;
	for (int i = 2; i < count; i++) {
		if (!in_conns && i + 1 < count && words[i] == 0x7FFFFFFF && words[i + 1] == 0x7FFFFFFF) {
			in_conns = true;
			i++;
			continue;
		}
		(in_conns ? conns : nodes).push_back(words[i]);
	}
	PoolStringArray names;
	const char *const name_list[] = { "Node", "Timer", "Child", "wait_time", "group", "timeout", "queue_free", "script", "NoSuchClass", "PhysicsMaterial" };
	for (const char *n : name_list) {
		names.push_back(n);
	}
	Array variants;
	variants.push_back(1.5);
	variants.push_back(Variant());
	variants.push_back("res://missing.tscn");
	Array paths;
	paths.push_back(NodePath("."));
	paths.push_back(NodePath("./Child"));

	Dictionary d;
	d["names"] = names;
	d["variants"] = variants;
	d["node_count"] = words[0];
	d["nodes"] = nodes;
	d["conn_count"] = words[1];
	d["conns"] = conns;
	d["node_paths"] = paths;

	Ref<PackedScene> scene;
	scene.instance();
	Ref<SceneState> state = scene->get_state();
	state->set_bundled_scene(d);
	for (int i = 0; i < state->get_node_count(); i++) {
		state->get_node_path(i);
		state->get_node_path(i, true);
		state->get_node_owner_path(i);
		state->get_node_type(i);
		state->get_node_groups(i);
		state->get_node_instance(i);
		for (int j = 0; j < state->get_node_property_count(i); j++) {
			state->get_node_property_value(i, j);
		}
	}
	for (int i = 0; i < state->get_connection_count(); i++) {
		state->get_connection_source(i);
		state->get_connection_target(i);
		state->get_connection_binds(i);
	}
	state->get_bundled_scene();
	Node *n = scene->instance();
	if (n) {
		memdelete(n);
	}
	return;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
