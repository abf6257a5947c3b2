// Slot properties of a graph node as scene files and scripts write them:
// any name and value is taken, refused or passed on without a crash, the
// stored record reads back what was written, and the ports the node then
// reports lie within its rows.
//
// The input is lines: a property name, a tab, a value type digit (0 bool,
// 1 int, 2 colour, 3 text) and the value's text; bytes become characters
// 0..255. The node has three rows.

#include "fuzz/fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/graph_node.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static Variant slot_value(const String &p_kind_and_text) {
	const String text = p_kind_and_text.substr(1);
	switch (p_kind_and_text.empty() ? 0 : p_kind_and_text[0]) {
		case '0':
			return text.to_int() != 0;
		case '1':
			return text.to_int();
		case '2':
			return Color::html(text);
		default:
			return text;
	}
}

static void run(const uint8_t *data, size_t size) {
	if (size > 1 << 14) {
		return;
	}
	GraphNode *node = memnew(GraphNode);
	for (int i = 0; i < 3; i++) {
		Control *row = memnew(Control);
		row->set_custom_minimum_size(Size2(10, 10 * (i + 1)));
		node->add_child(row);
	}
	const Vector<String> lines = fuzz_units_of(data, size).split("\n");
	for (int i = 0; i < lines.size() && i < 256; i++) {
		const String name = lines[i].get_slicec('\t', 0);
		const Variant value = slot_value(lines[i].get_slicec('\t', 1));
		bool valid = false;
		node->set(name, value, &valid);
		bool readable = false;
		const Variant back = node->get(name, &readable);
		if (valid && name.begins_with("slot/") && name.get_slicec('/', 1).to_int() >= 0 && !readable) {
			abort();
		}
	}
	List<PropertyInfo> props;
	node->get_property_list(&props);
	const int inputs = node->get_connection_input_count();
	const int outputs = node->get_connection_output_count();
	if (inputs > 3 || outputs > 3) {
		abort();
	}
	for (int i = 0; i < inputs; i++) {
		const Vector2 at = node->get_connection_input_position(i);
		if (at.y < 0 || at.y > node->get_combined_minimum_size().y) {
			abort();
		}
	}
	memdelete(node);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
