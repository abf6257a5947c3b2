/*
 * Brings the visual script module up and down. Registration creates the language, hands it to
 * ScriptServer, registers the script, state and node classes with ClassDB, and then calls the
 * registration function of each node group; the language's own table maps node names to the
 * functions that create them. Teardown cleans up the constructor nodes, takes the language from
 * ScriptServer and deletes it last. Both functions share the static language pointer, so they
 * belong together as a pair, registration first.
 */
#include "modules/visual_script/register_types.h"

#include "core/object/class_db.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"
#include "modules/visual_script/visual_script_custom_nodes.h"
#include "modules/visual_script/visual_script_lists.h"
#include "modules/visual_script/visual_script_constructors.h"
#include "modules/visual_script/visual_script_engine_nodes.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_function_call.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_property_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"

// The language object; the same as VisualScriptLanguage::singleton.
static VisualScriptLanguage *visual_script_language = nullptr;

// Factory with the signature that add_register_func expects. The name is not used, because this
// function is registered for a single node type.
static Ref<VisualScriptNode> vs_create_expression_node(const String &p_name) {
	Ref<VisualScriptExpression> node;
	node.instance();
	return node;
}

// The language exists (and is listed) before the first class registers.
void register_visual_script_types() {
	// The constructor also sets VisualScriptLanguage::singleton, which the instance and debugger
	// code reads.
	visual_script_language = memnew(VisualScriptLanguage);
	ScriptServer::register_language(visual_script_language);

	ClassDB::register_class<VisualScript>();
	// Registered as virtual: the type is known to ClassDB but cannot be created by name, unlike
	// the concrete node classes around it.
	ClassDB::register_virtual_class<VisualScriptNode>();
	ClassDB::register_class<VisualScriptFunctionState>();
	ClassDB::register_class<VisualScriptFunction>();
	ClassDB::register_virtual_class<VisualScriptLists>();
	ClassDB::register_class<VisualScriptComposeArray>();
	ClassDB::register_class<VisualScriptOperator>();
	ClassDB::register_class<VisualScriptVariableSet>();
	ClassDB::register_class<VisualScriptVariableGet>();
	ClassDB::register_class<VisualScriptConstant>();
	ClassDB::register_class<VisualScriptIndexGet>();
	ClassDB::register_class<VisualScriptIndexSet>();
	ClassDB::register_class<VisualScriptGlobalConstant>();
	ClassDB::register_class<VisualScriptClassConstant>();
	ClassDB::register_class<VisualScriptMathConstant>();
	ClassDB::register_class<VisualScriptBasicTypeConstant>();
	ClassDB::register_class<VisualScriptEngineSingleton>();
	ClassDB::register_class<VisualScriptSceneNode>();
	ClassDB::register_class<VisualScriptSceneTree>();
	ClassDB::register_class<VisualScriptResourcePath>();
	ClassDB::register_class<VisualScriptSelf>();
	ClassDB::register_class<VisualScriptCustomNode>();
	ClassDB::register_class<VisualScriptSubCall>();
	ClassDB::register_class<VisualScriptComment>();
	ClassDB::register_class<VisualScriptConstructor>();
	ClassDB::register_class<VisualScriptLocalVar>();
	ClassDB::register_class<VisualScriptLocalVarSet>();
	ClassDB::register_class<VisualScriptInputAction>();
	ClassDB::register_class<VisualScriptDeconstruct>();
	ClassDB::register_class<VisualScriptPreload>();
	ClassDB::register_class<VisualScriptTypeCast>();
	ClassDB::register_class<VisualScriptFunctionCall>();
	ClassDB::register_class<VisualScriptPropertySet>();
	ClassDB::register_class<VisualScriptPropertyGet>();
	ClassDB::register_class<VisualScriptEmitSignal>();
	ClassDB::register_class<VisualScriptReturn>();
	ClassDB::register_class<VisualScriptCondition>();
	ClassDB::register_class<VisualScriptWhile>();
	ClassDB::register_class<VisualScriptIterator>();
	ClassDB::register_class<VisualScriptSequence>();
	ClassDB::register_class<VisualScriptSwitch>();
	ClassDB::register_class<VisualScriptSelect>();
	ClassDB::register_class<VisualScriptYield>();
	ClassDB::register_class<VisualScriptYieldSignal>();
	ClassDB::register_class<VisualScriptBuiltinFunc>();
	ClassDB::register_class<VisualScriptExpression>();

	// Node names share one table in the language, so they must be unique across these groups.
	register_visual_script_nodes();
	register_visual_script_func_nodes();
	register_visual_script_builtin_func_node();
	register_visual_script_flow_control_nodes();
	register_visual_script_yield_nodes();
	register_visual_script_engine_nodes();
	register_visual_script_constructor_nodes();
	register_visual_script_list_nodes();
	register_visual_script_custom_nodes();
	// If the name were in the table already, add_register_func would report an error and keep the
	// earlier function.
	visual_script_language->add_register_func("operators/expression", &vs_create_expression_node);
}

void unregister_visual_script_types() {
	unregister_visual_script_constructor_nodes();
	// The server lets go of the language before it is deleted, so it is not left with a dangling
	// pointer.
	ScriptServer::unregister_language(visual_script_language);
	// Clearing the pointer afterwards makes sure that the delete happens once.
	if (visual_script_language) {
		memdelete(visual_script_language);
		visual_script_language = nullptr;
	}
}
