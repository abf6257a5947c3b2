// Expression text of visual scripts, as files and players give it: any text
// compiles to a tree or to one error message without a crash, a hang or a
// deep recursion; a tree is evaluated on three inputs (an int, a float and a
// String), its failures reported through the executor. Texts naming self
// are compiled only: they may call any method of the running object,
// freeing it among them.
//
// Input bytes become characters 0..255 of the text.

#include "fuzz/scene_fuzz_support.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void run_expression(const uint8_t *data, size_t size) {
	// The script classes join the kept scene classes once, and leave first.
	static const bool registered = (register_visual_script_types(), fuzz_exit::add(unregister_visual_script_types), true);
	(void)registered;
	String text;
	for (size_t i = 0; i < size; i++) {
		text += CharType(data[i]);
	}
	Ref<VisualScriptExpression> expr;
	expr.instance();
	expr->set("input_count", 3);
	expr->set("expression", text);
	String error = expr->compile_error();
	if (error == String() && text.find("self") < 0) {
		Ref<VisualScript> vs;
		vs.instance();
		vs->add_function("f");
		Ref<VisualScriptFunction> entry;
		entry.instance();
		entry->set("argument_count", 3);
		vs->add_node("f", 0, entry);
		vs->add_node("f", 1, expr);
		Ref<VisualScriptReturn> ret;
		ret.instance();
		ret->set_enable_return_value(true);
		vs->add_node("f", 2, ret);
		vs->sequence_connect("f", 0, 0, 2);
		for (int i = 0; i < 3; i++) {
			vs->data_connect("f", 0, i, 1, i);
		}
		vs->data_connect("f", 1, 0, 2, 0);
		Object *owner = memnew(Object);
		owner->set_script(vs.ptr());
		Variant args[3] = { 7, 2.5, "text" };
		const Variant *argp[3] = { &args[0], &args[1], &args[2] };
		Variant::CallError ce;
		owner->get_script_instance()->call("f", argp, 3, ce);
		memdelete(owner);
	}
	expr.unref();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 14) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run_expression, data, size);
	return 0;
}
