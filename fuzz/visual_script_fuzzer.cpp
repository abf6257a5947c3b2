// Visual scripts from files in either resource format ("RSRC"/"RSCC" bytes
// go to the binary reader, anything else to the text reader): the stored
// graph is rebuilt through the editing operations (bad ids, missing nodes,
// out-of-range ports, incomplete groups are refused with reports), written
// back, compiled onto an object and, where the graph cannot loop by its
// own design, run: cycles of sequence connections end at the flow stack's
// depth, cycles of data connections are evaluated once per step.

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/scene_fuzz_support.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "scene/resources/resource_format_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

Ref<Resource> load_vs_resource(const uint8_t *data, size_t size) {
	const bool binary = size >= 4 && (!memcmp(data, "RSRC", 4) || !memcmp(data, "RSCC", 4));
	Error err = OK;
	Ref<Resource> result;
	if (binary) {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(data, int(size));
		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->open(f, "res://fuzz.res", "res://fuzz.res");
		while ((err = loader->poll()) == OK) {
		}
		result = loader->get_resource();
	} else {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(data, int(size));
		Ref<ResourceInteractiveLoaderText> loader;
		loader.instance();
		loader->open_as(f, "res://fuzz.tres");
		for (size_t i = 0; i <= size + 1 && err == OK; i++) {
			err = loader->poll();
		}
		result = loader->get_resource();
	}
	return err == ERR_FILE_EOF ? result : Ref<Resource>();
}

// Nodes that loop on purpose (a while whose condition holds, a condition
// or sequence leading back to itself, an iterator over a huge count) run
// as long as their graph says; only graphs without them are run.
bool may_run(const Ref<VisualScript> &p_vs, const StringName &p_func) {
	List<int> nodes;
	p_vs->get_node_list(p_func, &nodes);
	if (nodes.size() > 64) {
		return false;
	}
	for (List<int>::Element *E = nodes.front(); E; E = E->next()) {
		Ref<VisualScriptNode> n = p_vs->get_node(p_func, E->get());
		if (Object::cast_to<VisualScriptWhile>(n.ptr()) || Object::cast_to<VisualScriptCondition>(n.ptr()) || Object::cast_to<VisualScriptSequence>(n.ptr()) || Object::cast_to<VisualScriptIterator>(n.ptr())) {
			return false;
		}
		if (VisualScriptFunction *f = Object::cast_to<VisualScriptFunction>(n.ptr())) {
			if (f->is_stack_less() || f->get_argument_count() > 16) {
				return false;
			}
		}
	}
	return true;
}

void run(const uint8_t *data, size_t size) {
	Ref<VisualScript> vs = load_vs_resource(data, size);
	if (vs.is_null()) {
		return;
	}
	Dictionary stored = vs->get("data");
	Ref<VisualScript> copy;
	copy.instance();
	copy->set("data", stored);

	Object *owner = memnew(Object);
	owner->set_script(vs.ptr());
	List<StringName> functions;
	vs->get_function_list(&functions);
	for (List<StringName>::Element *E = functions.front(); E; E = E->next()) {
		if (!may_run(vs, E->get()) || !owner->get_script_instance()) {
			continue;
		}
		MethodInfo mi = vs->get_method_info(E->get());
		Vector<Variant> args;
		args.resize(mi.arguments.size());
		const Variant *argp[16];
		for (int i = 0; i < args.size() && i < 16; i++) {
			argp[i] = &args[i];
		}
		Variant::CallError ce;
		owner->get_script_instance()->call(E->get(), argp, MIN(args.size(), 16), ce);
	}
	memdelete(owner);
}

// The script classes join the kept scene classes once, and leave first.
void run_registered(const uint8_t *data, size_t size) {
	static const bool registered = (register_visual_script_types(), fuzz_exit::add(unregister_visual_script_types), true);
	(void)registered;
	run(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run_registered, data, size);
	return 0;
}
