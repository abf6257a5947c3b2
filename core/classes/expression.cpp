/*
 * Turns a text into a node tree once and evaluates that tree on request. parse drops the previous
 * tree before it builds a new one, and on failure leaves error_set true, which makes execute
 * refuse to run. Both report through error_str.
 */
#include "core/classes/expression.h"

#include "core/object/class_db.h"

void Expression::_free_nodes() {
	// A loop, not a recursion through the nodes: a long text makes a long list.
	while (nodes) {
		// Read before the delete, because the link lives inside the node being freed.
		ENode *next = nodes->next;
		memdelete(nodes);
		nodes = next;
	}
	root = nullptr;
}

Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	_free_nodes();
	error_str = String();
	error_set = false;
	str_ofs = 0;
	parse_depth = 0;
	input_names = p_input_names;
	str_ofs_text = p_expression;

	root = _parse_expression();
	// root is null after a parse error, so the depth is checked only for a complete tree.
	if (!error_set) {
		_check_depth(root);
	}
	if (error_set) {
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Variant Expression::execute(Array p_inputs, Object *p_base, bool p_show_error) {
	ERR_FAIL_COND_V(error_set, Variant());

	execution_error = false;
	execution_refused = false;
	Variant output;
	String error_txt;
	bool err = _execute(p_inputs, p_base, root, output, error_txt);
	if (err) {
		execution_error = true;
		error_str = error_txt;
		ERR_FAIL_COND_V(p_show_error, Variant());
	}
	return output;
}

void Expression::_bind_methods() {
	ClassDB::bind_method("parse", &Expression::parse, Vector<String>());
	ClassDB::bind_method("execute", &Expression::execute, Array(), Variant(), true);
	ClassDB::bind_method("has_execute_failed", &Expression::has_execute_failed);
	ClassDB::bind_method("get_error_text", &Expression::get_error_text);
}

Expression::~Expression() {
	_free_nodes();
}
