/*
 * Parses the node's expression text by recursive descent into a tree of ENode objects, and walks
 * that tree recursively on each step of a run-time object. _compile drives the parse:
 * _parse_expression gathers operands and operators into a flat list, nested text recurses back
 * into it, and _fold_operators turns the list into nodes. The parse functions share the cursor,
 * the nesting count, the tree under construction and the first error as members, so a node parses
 * one text at a time. Changed settings only mark the node for compiling; instance() or
 * compile_error() then does the work. A run-time object gets the tree by shared pointer, or the
 * error text that its step reports.
 */
#include "modules/visual_script/visual_script_expression.h"

#include "core/base/native_stack.h"
#include "core/classes/expression_syntax.h"
#include "core/object/class_db.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include <cstring>

namespace {

typedef VisualScriptExpression VSE;

// The built-in function called p_name, or -1.
int vs_expression_find_func(const String &p_name) {
	VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::find_func_by_name(p_name);
	return func == VisualScriptBuiltinFunc::FUNC_MAX ? -1 : int(func);
}

// The node's token of a shared token kind: the same up to "~", then its own
// end and error (it has no "$N" inputs).
VSE::TokenType vs_expression_token_type(ExpressionSyntax::TokenKind p_kind) {
	// The casts here and in _parse_expression go by number, so both enums need the same order.
	// This compares the last shared kind alone: a kind added before it in one enum stops the
	// build, but two kinds swapped in one enum must be swapped by hand in the other.
	static_assert(int(VSE::TK_OP_BIT_INVERT) == int(ExpressionSyntax::BIT_INVERT), "token kinds in the order of the shared syntax");
	if (p_kind <= ExpressionSyntax::BIT_INVERT) {
		return VSE::TokenType(p_kind);
	}
	return p_kind == ExpressionSyntax::END ? VSE::TK_EOF : VSE::TK_ERROR;
}

// The deepest of the given subtrees, or 0 for none, so that "1 +" this is the depth of the node
// holding them. "[]" has depth 1; in "[1, [2]]" the inner array has depth 2 and the outer one 3.
int vs_max_depth(const Vector<VSE::ENode *> &p_nodes) {
	int d = 0;
	for (int i = 0; i < p_nodes.size(); i++) {
		d = MAX(d, p_nodes[i]->depth);
	}
	return d;
}

// Parsing and evaluation recurse once per level of the text: a level is
// refused when the thread's stack nears its end. Where the stack's end is
// unknown, p_depth (the levels already open) is held to p_bound instead.
bool vs_expression_stack_ran_out(int p_depth, int p_bound) {
	// The address of a local stands in for the stack pointer. The comparison below takes the stack
	// to grow toward lower addresses.
	char probe;
	const uintptr_t floor = native_stack_floor();
	// A floor of 1 means that the stack's end is unknown. With a bound of 1024, the call that
	// finds 1023 levels open passes and the one that finds 1024 is refused.
	if (floor == 1) {
		return p_depth >= p_bound;
	}
	return uintptr_t(&probe) < floor;
}

// Evaluation levels open on this thread (they only decide where the stack's
// end is unknown); thread-local, since a tree may run on several threads.
thread_local int vs_expression_eval_depth = 0;

// The enum hint for type properties. An entry's position in the list is the Variant::Type value it
// stands for, so "Any" takes position 0 and the loop starts at 1.
String vs_type_hint() {
	String hint = "Any";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += "," + Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

// Evaluates one compiled tree. It holds its own reference to the tree and its own copy of the
// error text, so compiling the node again changes neither. Its bool functions return true on
// failure, the reverse of the node's parse functions, which return true on success.
class VisualScriptNodeInstanceExpression : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptExpression *node = nullptr;
	std::shared_ptr<VSE::Tree> tree; // the compile this object was made with
	String error_text; // the parse error, when there is no tree

	// True on failure, with r_error_str (and maybe r_error) filled. Each
	// kind of node is worked in a function of its own, and the reports are
	// written out of line, so that the frames that stay open for every level
	// of the tree hold only what that level needs.
	bool _execute(const Variant **p_inputs, VSE::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		// A tree that compiled on a roomy stack may run on a small one.
		if (vs_expression_stack_ran_out(vs_expression_eval_depth, VSE::MAX_DEPTH)) {
			// The check comes before the level is counted, so a refused level leaves the counter
			// as it was.
			r_error_str = "Expression nested too deeply.";
			return true;
		}
		// Counts this level for as long as the frame is open; the destructor takes it back on
		// every return below. The counter belongs to the thread, so if a method call in the tree
		// evaluates another expression on the same thread, its levels add to those already open.
		struct Level {
			Level() { vs_expression_eval_depth++; }
			~Level() { vs_expression_eval_depth--; }
		} level;
		switch (p_node->kind) {
			case VSE::ENode::NODE_INPUT:
				// No range check is needed against the inputs known at compile time:
				// _parse_operand stores only an index it found in the node's input list.
				r_ret = *p_inputs[static_cast<VSE::InputNode *>(p_node)->index];
				return false;
			case VSE::ENode::NODE_CONSTANT:
				r_ret = static_cast<VSE::ConstantNode *>(p_node)->value;
				return false;
			case VSE::ENode::NODE_SELF:
				r_ret = instance->get_owner_ptr();
				return false;
			case VSE::ENode::NODE_OPERATOR:
				return _execute_operator(p_inputs, static_cast<VSE::OperatorNode *>(p_node), r_ret, r_error_str, ce);
			case VSE::ENode::NODE_INDEX:
				return _execute_index(p_inputs, static_cast<VSE::IndexNode *>(p_node), r_ret, r_error_str, ce);
			case VSE::ENode::NODE_NAMED_INDEX:
				return _execute_named_index(p_inputs, static_cast<VSE::NamedIndexNode *>(p_node), r_ret, r_error_str, ce);
			case VSE::ENode::NODE_ARRAY:
				return _execute_array(p_inputs, static_cast<VSE::ArrayNode *>(p_node), r_ret, r_error_str, ce);
			case VSE::ENode::NODE_DICTIONARY:
				return _execute_dictionary(p_inputs, static_cast<VSE::DictionaryNode *>(p_node), r_ret, r_error_str, ce);
			case VSE::ENode::NODE_CONSTRUCTOR:
			case VSE::ENode::NODE_BUILTIN_FUNC:
			case VSE::ENode::NODE_CALL:
				return _execute_call(p_inputs, p_node, r_ret, r_error_str, ce);
		}
		return false;
	}

	static QV_NO_INLINE String _operator_report(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
		return "Invalid operands to operator " + Variant::get_operator_name(p_op) + ": " + Variant::get_type_name(p_a.get_type()) + " and " + Variant::get_type_name(p_b.get_type()) + ".";
	}
	static QV_NO_INLINE String _index_report(const Variant &p_base, const Variant &p_index) {
		return "Invalid index of type " + Variant::get_type_name(p_index.get_type()) + " for base of type " + Variant::get_type_name(p_base.get_type()) + ".";
	}
	static QV_NO_INLINE String _named_index_report(const StringName &p_name, const Variant &p_base) {
		return "Invalid index '" + String(p_name) + "' for base of type " + Variant::get_type_name(p_base.get_type()) + ".";
	}

	// Both operands are worked before the operator is applied, for "and" and "or" too: the right
	// side is evaluated, with any calls in it, whatever the left side gave. For a prefix operator
	// the second operand is null and b stays Nil.
	bool _execute_operator(const Variant **p_inputs, VSE::OperatorNode *op, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		Variant a, b;
		if (_execute(p_inputs, op->operands[0], a, r_error_str, ce)) {
			return true;
		}
		if (op->operands[1] && _execute(p_inputs, op->operands[1], b, r_error_str, ce)) {
			return true;
		}
		bool valid = true;
		Variant::evaluate(op->op, a, b, r_ret, valid);
		if (!valid) {
			// The report names the operand types and not their values. It is built only on
			// failure, and a failure inside an operand has already returned with its own text.
			r_error_str = _operator_report(op->op, a, b);
			return true;
		}
		return false;
	}

	// The base is worked before the index, and a failed base skips the index. The result counts
	// only if get() reports it as valid.
	bool _execute_index(const Variant **p_inputs, VSE::IndexNode *index, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		Variant base, idx;
		if (_execute(p_inputs, index->base, base, r_error_str, ce) || _execute(p_inputs, index->index, idx, r_error_str, ce)) {
			return true;
		}
		bool valid = false;
		r_ret = base.get(idx, &valid);
		if (!valid) {
			r_error_str = _index_report(base, idx);
			return true;
		}
		return false;
	}

	bool _execute_named_index(const Variant **p_inputs, VSE::NamedIndexNode *index, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		Variant base;
		if (_execute(p_inputs, index->base, base, r_error_str, ce)) {
			return true;
		}
		bool valid = false;
		r_ret = base.get_named(index->name, &valid);
		if (!valid) {
			r_error_str = _named_index_report(index->name, base);
			return true;
		}
		return false;
	}

	bool _execute_array(const Variant **p_inputs, VSE::ArrayNode *array, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		// A new Array is made by each evaluation, so a script that keeps and changes the result
		// does not alter what the next step returns.
		Array arr;
		arr.resize(array->elements.size());
		for (int i = 0; i < array->elements.size(); i++) {
			Variant value;
			if (_execute(p_inputs, array->elements[i], value, r_error_str, ce)) {
				return true;
			}
			arr[i] = value;
		}
		r_ret = arr;
		return false;
	}

	bool _execute_dictionary(const Variant **p_inputs, VSE::DictionaryNode *dictionary, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		Dictionary d;
		// Entries lie in pairs, keys at even positions: four entries give the pairs 0, 1 and 2, 3.
		// A key that occurs twice keeps its last value, because the later assignment replaces the
		// earlier one.
		for (int i = 0; i + 1 < dictionary->entries.size(); i += 2) {
			Variant key, value;
			if (_execute(p_inputs, dictionary->entries[i], key, r_error_str, ce) || _execute(p_inputs, dictionary->entries[i + 1], value, r_error_str, ce)) {
				return true;
			}
			d[key] = value;
		}
		r_ret = d;
		return false;
	}

	// Constructors, built-in functions and method calls: arguments first.
	bool _execute_call(const Variant **p_inputs, VSE::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		// The two switches in this function share the argument code between them. A method call is
		// the default case in both, and its base is evaluated before its arguments.
		const Vector<VSE::ENode *> *arguments = nullptr;
		Variant base;
		switch (p_node->kind) {
			case VSE::ENode::NODE_CONSTRUCTOR:
				arguments = &static_cast<VSE::ConstructorNode *>(p_node)->arguments;
				break;
			case VSE::ENode::NODE_BUILTIN_FUNC:
				arguments = &static_cast<VSE::BuiltinFuncNode *>(p_node)->arguments;
				break;
			default: {
				VSE::CallNode *call = static_cast<VSE::CallNode *>(p_node);
				if (_execute(p_inputs, call->base, base, r_error_str, ce)) {
					return true;
				}
				arguments = &call->arguments;
			} break;
		}
		// A few arguments stay on the stack; only long lists allocate.
		const int count = arguments->size();
		// Up to 5 arguments use these arrays; a sixth moves all of them to the vectors. The
		// vectors get their full size before ptrw() is taken and are not resized later, since the
		// addresses stored in ptrs must stay valid until the call.
		Variant small_values[5];
		const Variant *small_ptrs[5];
		Vector<Variant> big_values;
		Vector<const Variant *> big_ptrs;
		Variant *values = small_values;
		const Variant **ptrs = small_ptrs;
		if (count > 5) {
			big_values.resize(count);
			big_ptrs.resize(count);
			values = big_values.ptrw();
			ptrs = big_ptrs.ptrw();
		}
		for (int i = 0; i < count; i++) {
			// Arguments are evaluated from left to right, and the first failure ends the call
			// before anything is constructed or called.
			if (_execute(p_inputs, (*arguments)[i], values[i], r_error_str, ce)) {
				return true;
			}
			ptrs[i] = &values[i];
		}
		switch (p_node->kind) {
			case VSE::ENode::NODE_CONSTRUCTOR: {
				Variant::Type type = static_cast<VSE::ConstructorNode *>(p_node)->data_type;
				r_ret = Variant::construct(type, ptrs, count, ce);
				// Argument count and types of a constructor are checked only here, at evaluation.
				// The parser accepts any list, unlike for built-in functions, whose count it
				// checks.
				if (ce.error != Variant::CallError::CALL_OK) {
					r_error_str = "Invalid arguments to construct '" + Variant::get_type_name(type) + "'.";
					return true;
				}
			} break;
			case VSE::ENode::NODE_BUILTIN_FUNC: {
				VisualScriptBuiltinFunc::exec_func(VisualScriptBuiltinFunc::BuiltinFunc(static_cast<VSE::BuiltinFuncNode *>(p_node)->func), ptrs, &r_ret, ce, r_error_str);
				if (ce.error != Variant::CallError::CALL_OK) {
					// The function may have written its own text into r_error_str, so the prefix
					// is put before it and does not replace it.
					r_error_str = "Builtin Call Failed. " + r_error_str;
					return true;
				}
			} break;
			default: {
				VSE::CallNode *call = static_cast<VSE::CallNode *>(p_node);
				r_ret = base.call(call->method, ptrs, count, ce);
				if (ce.error != Variant::CallError::CALL_OK) {
					r_error_str = "On call to '" + String(call->method) + "':";
					return true;
				}
			} break;
		}
		return false;
	}

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The node failed to compile. The run-time object was still made, so the parse error comes
		// out at the first step and not when the script is set up.
		if (!tree || !tree->root) {
			r_error_str = error_text;
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		// The result goes straight into the output slot. Failures such as a bad operand or index
		// set only the text, so an error code is filled in for them; a code already set by a
		// failed call is kept. The return value is 0 either way, so a failure shows only in
		// r_error.
		if (_execute(p_inputs, tree->root, *p_outputs[0], r_error_str, r_error) && r_error.error == Variant::CallError::CALL_OK) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		}
		return 0;
	}
};

} // namespace

// Walks the owning chain and not the tree, so nodes that a failed parse never attached are freed
// too, and a deep tree needs no recursion. Links between nodes own nothing; a node that deleted
// its children would free them twice.
VisualScriptExpression::Tree::~Tree() {
	while (node_list) {
		ENode *next = node_list->next;
		memdelete(node_list);
		node_list = next;
	}
}

// Every tree node must be made here. It joins the chain of the tree under construction at once, so
// the parse functions can return early without freeing anything. It needs `building` to be set,
// which holds only while _compile runs.
template <class T>
T *VisualScriptExpression::_alloc_node() {
	T *node = memnew(T);
	node->next = building->node_list;
	building->node_list = node;
	return node;
}

// Keeps the first error. Callers further out may therefore set a general message after a failure
// without hiding the exact one.
void VisualScriptExpression::_set_error(const String &p_err) {
	if (has_error) {
		return;
	}
	error_text = p_err;
	has_error = true;
}

// Reads the token at cursor and moves past it. There is no separate way to peek: callers save
// cursor first and put it back when the token is not theirs. The value carries a name, a constant,
// a type number or a function number, depending on the token's type.
Error VisualScriptExpression::_get_token(Token &r_token) {
	// The node's own dialect: double quotes only, no "$N" inputs, no ".5",
	// 32-bit integers, the node's built-in functions.
	ExpressionSyntax::Options options;
	options.single_quotes = false;
	options.input_indices = false;
	options.leading_point = false;
	options.integers = ExpressionSyntax::INTEGERS_32_EXPONENT_REAL;
	options.find_func = &vs_expression_find_func;
	ExpressionSyntax::TokenKind kind;
	String message;
	Error err = ExpressionSyntax::read_token(expression, cursor, options, kind, r_token.value, message);
	r_token.type = vs_expression_token_type(kind);
	if (err != OK) {
		_set_error(message);
	}
	return err;
}

template <class T_Item>
bool VisualScriptExpression::_parse_items(TokenType p_close, const char *p_message, T_Item p_item) {
	Token tk;
	while (true) {
		int cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return false;
		}
		// Met at once for an empty list, and after a comma for a list such as "[1, 2,]".
		if (tk.type == p_close) {
			return true;
		}
		cursor = cofs;
		if (!p_item()) {
			return false;
		}
		cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return false;
		}
		if (tk.type == TK_COMMA) {
			continue;
		}
		if (tk.type == p_close) {
			// The closing token is put back, so that the test at the top of the loop is the one
			// place where a list ends. In "[1 2]" the token after the first item is neither a
			// comma nor the close, which gives p_message.
			cursor = cofs;
			continue;
		}
		_set_error(p_message);
		return false;
	}
}

bool VisualScriptExpression::_parse_list(TokenType p_close, const char *p_message, Vector<ENode *> &r_items) {
	return _parse_items(p_close, p_message, [&]() {
		ENode *item = _parse_expression();
		if (!item) {
			return false;
		}
		r_items.push_back(item);
		return true;
	});
}

// The prefix operators: "~" is accepted like the other two.
static bool vs_prefix_operator(VisualScriptExpression::TokenType p_token, Variant::Operator &r_op) {
	switch (p_token) {
		case VisualScriptExpression::TK_OP_SUB: r_op = Variant::OP_NEGATE; return true;
		case VisualScriptExpression::TK_OP_NOT: r_op = Variant::OP_NOT; return true;
		case VisualScriptExpression::TK_OP_BIT_INVERT: r_op = Variant::OP_BIT_NEGATE; return true;
		default: return false;
	}
}

VisualScriptExpression::ENode *VisualScriptExpression::_parse_expression() {
	// Each bracket, argument or index that holds an expression opens one more level here. Under
	// the fixed bound of 256, a name in 255 pairs of parentheses still parses, and one more pair
	// is refused.
	if (vs_expression_stack_ran_out(nesting, MAX_NESTING)) {
		_set_error("Expression nested too deeply.");
		return nullptr;
	}
	// Takes the level back on every return, including those after an error.
	struct Nest {
		int &n;
		explicit Nest(int &p_n) :
				n(p_n) { n++; }
		~Nest() { n--; }
	} nest(nesting);

	Vector<Expression> expression_list;

	while (true) {
		// Stage 1: one operand, with any prefix operators before it.
		Token tk;
		_get_token(tk);
		if (has_error) {
			return nullptr;
		}
		Expression e;
		// A prefix operator is only recorded, and the loop goes on to look for its operand. "2 -
		// -3" becomes the list 2, subtract, negate, 3: the first minus is read in stage 2 and the
		// second here.
		if (vs_prefix_operator(tk.type, e.op)) {
			e.is_op = true;
			expression_list.push_back(e);
			continue;
		}
		ENode *expr = _parse_operand(tk);
		if (!expr) {
			return nullptr;
		}
		// Indexing, members and calls attach to the operand before it enters the list, so they
		// bind tighter than any operator: "-a.x" negates a.x.
		expr = _parse_postfix(expr);
		if (!expr) {
			return nullptr;
		}
		e.is_op = false;
		e.node = expr;
		expression_list.push_back(e);

		// Stage 2: an operator continues the expression; anything else ends it.
		int cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return nullptr;
		}
		// The range test relies on the enum keeping all operators together, from TK_OP_IN to
		// TK_OP_BIT_INVERT. A token outside it, such as ")" or ",", is put back for the caller
		// that expects it.
		if (tk.type >= TK_OP_IN && tk.type <= TK_OP_BIT_INVERT) {
			Expression o;
			o.is_op = true;
			o.op = ExpressionSyntax::token_operator(ExpressionSyntax::TokenKind(tk.type));
			expression_list.push_back(o);
		} else {
			cursor = cofs;
			break;
		}
	}
	bool internal_fault = false;
	ENode *folded = _fold_operators(expression_list, internal_fault);
	if (internal_fault) {
		// NULL, so the engine report reads "Returning: __null".
		ERR_FAIL_V(NULL);
	}
	return folded;
}

VisualScriptExpression::ENode *VisualScriptExpression::_parse_operand(Token &r_token) {
	switch (r_token.type) {
		case TK_CURLY_BRACKET_OPEN:
			return _parse_dictionary();
		case TK_BRACKET_OPEN: {
			ArrayNode *an = _alloc_node<ArrayNode>();
			if (!_parse_list(TK_BRACKET_CLOSE, "Expected ',' or ']'", an->elements)) {
				return nullptr;
			}
			an->depth = 1 + vs_max_depth(an->elements);
			return an;
		}
		case TK_PARENTHESIS_OPEN: {
			// Parentheses make no node. They group because the inner expression is folded by
			// itself and comes back as one operand. "((a))" opens three levels of parsing but
			// gives a tree of depth 1.
			ENode *e = _parse_expression();
			if (has_error) {
				return nullptr;
			}
			_get_token(r_token);
			// If reading the token failed, its own message stays, since _set_error ignores a
			// second one.
			if (r_token.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')'");
				return nullptr;
			}
			return e;
		}
		case TK_IDENTIFIER: {
			String what = r_token.value;
			int index = -1;
			// The name is resolved once, here, and the tree keeps only the position, so a renamed
			// input takes effect at the next compile. If two inputs share a name, the first one is
			// used.
			for (int i = 0; i < inputs.size(); i++) {
				if (what == inputs[i].name) {
					index = i;
					break;
				}
			}
			if (index < 0) {
				_set_error("Invalid input identifier '" + what + "'. For script variables, use self (locals are for inputs).");
				return nullptr;
			}
			InputNode *input = _alloc_node<InputNode>();
			input->index = index;
			return input;
		}
		case TK_SELF:
			return _alloc_node<SelfNode>();
		case TK_CONSTANT: {
			ConstantNode *constant = _alloc_node<ConstantNode>();
			constant->value = r_token.value;
			return constant;
		}
		case TK_BASIC_TYPE:
		case TK_BUILTIN_FUNC:
			// The token's value is a function number or a Variant type number, and the flag tells
			// which.
			return _parse_call_of(r_token.type == TK_BUILTIN_FUNC, r_token.value);
		default:
			_set_error("Expected expression.");
			return nullptr;
	}
}

VisualScriptExpression::ENode *VisualScriptExpression::_parse_dictionary() {
	DictionaryNode *dn = _alloc_node<DictionaryNode>();
	const bool parsed = _parse_items(TK_CURLY_BRACKET_CLOSE, "Expected ',' or '}'", [&]() {
		ENode *key = _parse_expression();
		if (!key) {
			return false;
		}
		Token tk;
		_get_token(tk);
		if (has_error) {
			return false;
		}
		if (tk.type != TK_COLON) {
			_set_error("Expected ':'");
			return false;
		}
		ENode *value = _parse_expression();
		if (!value) {
			return false;
		}
		// Key and value are added together, only after both have parsed, which keeps the number of
		// entries even as _execute_dictionary expects.
		dn->entries.push_back(key);
		dn->entries.push_back(value);
		return true;
	});
	if (!parsed) {
		return nullptr;
	}
	dn->depth = 1 + vs_max_depth(dn->entries);
	return dn;
}

VisualScriptExpression::ENode *VisualScriptExpression::_parse_call_of(bool p_builtin, int p_which) {
	Token tk;
	_get_token(tk);
	if (has_error) {
		return nullptr;
	}
	if (tk.type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '('");
		return nullptr;
	}
	if (p_builtin) {
		BuiltinFuncNode *bifunc = _alloc_node<BuiltinFuncNode>();
		bifunc->func = p_which;
		if (!_parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", bifunc->arguments)) {
			return nullptr;
		}
		// The count is checked at compile time because exec_func is handed the bare argument
		// pointers without a count.
		int expected = VisualScriptBuiltinFunc::get_func_arg_count(VisualScriptBuiltinFunc::BuiltinFunc(p_which));
		if (bifunc->arguments.size() != expected) {
			_set_error("Builtin func '" + VisualScriptBuiltinFunc::get_func_name(VisualScriptBuiltinFunc::BuiltinFunc(p_which)) + "' expects " + itos(expected) + " arguments.");
			return nullptr;
		}
		bifunc->depth = 1 + vs_max_depth(bifunc->arguments);
		return bifunc;
	}
	ConstructorNode *constructor = _alloc_node<ConstructorNode>();
	constructor->data_type = Variant::Type(p_which);
	if (!_parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", constructor->arguments)) {
		return nullptr;
	}
	constructor->depth = 1 + vs_max_depth(constructor->arguments);
	return constructor;
}

// Wraps the operand once per suffix, each new node taking the previous one as its base. For
// "a.b[0].c()" the depths run from 1 for a to 2, 3 and 4 for the call. The loop adds depth to the
// tree without adding to nesting.
VisualScriptExpression::ENode *VisualScriptExpression::_parse_postfix(ENode *p_expr) {
	ENode *expr = p_expr;
	Token tk;
	while (true) {
		int cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return nullptr;
		}
		if (tk.type == TK_BRACKET_OPEN) {
			IndexNode *index = _alloc_node<IndexNode>();
			index->base = expr;
			index->index = _parse_expression();
			if (!index->index) {
				return nullptr;
			}
			_get_token(tk);
			if (tk.type != TK_BRACKET_CLOSE) {
				_set_error("Expected ']' at end of index.");
				return nullptr;
			}
			index->depth = 1 + MAX(expr->depth, index->index->depth);
			expr = index;
		} else if (tk.type == TK_PERIOD) {
			_get_token(tk);
			if (tk.type != TK_IDENTIFIER) {
				_set_error("Expected identifier after '.'");
				return nullptr;
			}
			StringName identifier = String(tk.value);
			// One token further decides between a method call and a member. Anything but "(" is
			// put back, since it may start the next suffix or belong to the caller.
			int cofs2 = cursor;
			_get_token(tk);
			if (tk.type == TK_PARENTHESIS_OPEN) {
				CallNode *call = _alloc_node<CallNode>();
				call->base = expr;
				call->method = identifier;
				if (!_parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", call->arguments)) {
					return nullptr;
				}
				call->depth = 1 + MAX(expr->depth, vs_max_depth(call->arguments));
				expr = call;
			} else {
				cursor = cofs2;
				NamedIndexNode *named = _alloc_node<NamedIndexNode>();
				named->base = expr;
				named->name = identifier;
				named->depth = 1 + expr->depth;
				expr = named;
			}
		} else {
			cursor = cofs;
			return expr;
		}
	}
}

// Stage 3 of an expression: the list folded, tightest operator first,
// leftmost among equals.
VisualScriptExpression::ENode *VisualScriptExpression::_fold_operators(Vector<Expression> &p_list, bool &r_internal_fault) {
	// fold_operators makes its nodes through these two callbacks, which puts them in the tree's
	// chain and sets their depth. A prefix node leaves its second operand null, which is how
	// evaluation tells it from a binary one.
	auto prefix = [this](Variant::Operator p_op, ENode *p_operand) {
		OperatorNode *op = _alloc_node<OperatorNode>();
		op->op = p_op;
		op->operands[0] = p_operand;
		op->depth = 1 + p_operand->depth;
		return static_cast<ENode *>(op);
	};
	auto binary = [this](Variant::Operator p_op, ENode *p_left, ENode *p_right) {
		OperatorNode *op = _alloc_node<OperatorNode>();
		op->op = p_op;
		op->operands[0] = p_left;
		op->operands[1] = p_right;
		op->depth = 1 + MAX(p_left->depth, p_right->depth);
		return static_cast<ENode *>(op);
	};
	ExpressionSyntax::FoldFault fault;
	ENode *result = ExpressionSyntax::fold_operators<ENode>(p_list, prefix, binary, fault);
	switch (fault) {
		case ExpressionSyntax::FOLD_OK:
			break;
		case ExpressionSyntax::FOLD_CONSECUTIVE_OPERATORS:
			_set_error("Unexpected two consecutive operators.");
			return nullptr;
		case ExpressionSyntax::FOLD_NO_OPERATOR:
			_set_error("Yet another parser bug....");
			// Marks a list that no text should be able to produce, so that the caller raises an
			// engine error as well. Two consecutive operators are an ordinary mistake in the text
			// and leave the flag alone.
			r_internal_fault = true;
			return nullptr;
		case ExpressionSyntax::FOLD_NO_LEFT_OPERAND:
			_set_error("Parser bug...");
			r_internal_fault = true;
			return nullptr;
	}
	// The fold itself loops; the tree's depth only matters to evaluation,
	// which checks the stack itself where its end is known.
	if (native_stack_floor() == 1 && result->depth > MAX_DEPTH) {
		// A flat text can still give a deep tree: each operator in "a + b + c" adds a level on the
		// left, so 1025 operands give a depth of 1025 and are refused here, with no nesting at
		// all.
		_set_error("Expression nested too deeply.");
		return nullptr;
	}
	return result;
}

// Builds into a fresh tree and replaces the old one only at the end. On failure the fresh tree and
// its nodes are freed on return, and the node drops its reference to the old tree, which lives on
// while a run-time object holds it.
bool VisualScriptExpression::_compile() {
	std::shared_ptr<Tree> fresh = std::make_shared<Tree>();
	fresh->input_count = inputs.size();
	building = fresh.get();
	error_text = "";
	has_error = false;
	cursor = 0;
	nesting = 0;
	fresh->root = _parse_expression();
	building = nullptr;
	if (has_error || !fresh->root) {
		// Takes effect only when no error was recorded but there is no root either.
		_set_error("Expected expression.");
		tree.reset();
		return false; // parsed again by the next instance
	}
	tree = fresh;
	// Cleared only on success, so a text that fails is parsed again at every request.
	needs_compile = false;
	return true;
}

String VisualScriptExpression::compile_error() {
	if (needs_compile) {
		_compile();
	}
	return has_error ? error_text : String();
}

PropertyInfo VisualScriptExpression::get_input_value_port_info(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, inputs.size(), PropertyInfo());
	return PropertyInfo(inputs[p_idx].type, inputs[p_idx].name);
}

bool VisualScriptExpression::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "expression") {
		expression = p_value;
	} else if (name == "out_type") {
		int type = p_value;
		out_type = Variant::Type(type);
	} else if (name == "sequenced") {
		// Returns before the compile flag is set: sequence ports change how the node is wired, not
		// its tree.
		sequenced = p_value;
		ports_changed_notify();
		return true;
	} else if (name == "input_count") {
		// This name also begins with "input_", so it must be tested before the entries below.
		int from = inputs.size();
		int count = p_value;
		// A count past MAX_INPUTS, or a negative one (refused by the list
		// itself), is reported; the inputs stay as they were and the setting
		// still counts as handled.
		if (count > MAX_INPUTS) {
			ERR_PRINT("An input count cannot be more than " + itos(MAX_INPUTS) + " (got " + itos(count) + ").");
		} else {
			inputs.resize(count);
			// New inputs are named by position, and their type comes from the last input that
			// existed before, or from out_type if there was none. Growing from 2 to 4 adds "c" and
			// "d" with the type of input 1. Shrinking skips the loop.
			for (int i = from; i < inputs.size(); i++) {
				inputs.write[i].name = String::chr(97 + i);
				inputs.write[i].type = from == 0 ? out_type : inputs[from - 1].type;
			}
		}
	} else if (name.begins_with("input_")) {
		// Numbered from 0, unlike the editable port lists.
		String what;
		// "input_2/name" gives index 2 and "name" in what. An index outside the current list is
		// refused, so the count has to be set before the entries.
		const int64_t idx = _port_entry(name, strlen("input_"), 0, what);
		ERR_FAIL_INDEX_V(idx, inputs.size(), false);
		if (what == "type") {
			int type = p_value;
			inputs.write[idx].type = Variant::Type(type);
		} else if (what == "name") {
			inputs.write[idx].name = p_value;
		} else {
			return false;
		}
	} else {
		return false;
	}
	// Reached by each accepted setting except "sequenced". Run-time objects that already exist
	// keep the tree they have.
	needs_compile = true;
	ports_changed_notify();
	return true;
}

bool VisualScriptExpression::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "expression") {
		r_ret = expression;
		return true;
	}
	if (name == "out_type") {
		r_ret = out_type;
		return true;
	}
	if (name == "sequenced") {
		r_ret = sequenced;
		return true;
	}
	if (name == "input_count") {
		r_ret = inputs.size();
		return true;
	}
	if (name.begins_with("input_")) {
		// Numbered from 0, unlike the editable port lists.
		String what;
		const int64_t idx = _port_entry(name, strlen("input_"), 0, what);
		ERR_FAIL_INDEX_V(idx, inputs.size(), false);
		if (what == "type") {
			r_ret = inputs[idx].type;
			return true;
		}
		if (what == "name") {
			r_ret = inputs[idx].name;
			return true;
		}
	}
	return false;
}

void VisualScriptExpression::_get_property_list(List<PropertyInfo> *p_list) const {
	String types = vs_type_hint();
	p_list->push_back(PropertyInfo(Variant::STRING, "expression", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::INT, "out_type", PROPERTY_HINT_ENUM, types));
	p_list->push_back(PropertyInfo(Variant::INT, "input_count", PROPERTY_HINT_RANGE, "0,64,1"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "sequenced"));
	// These entries follow input_count in the list, which suits _set when the properties are
	// restored in this order.
	for (int i = 0; i < inputs.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "input_" + itos(i) + "/type", PROPERTY_HINT_ENUM, types));
		p_list->push_back(PropertyInfo(Variant::STRING, "input_" + itos(i) + "/name"));
	}
}

VisualScriptNodeInstance *VisualScriptExpression::instance(VisualScriptInstance *p_instance) {
	if (needs_compile) {
		_compile();
	}
	// Made even when the compile failed; tree is then null and error_text says why.
	VisualScriptNodeInstanceExpression *instance = memnew(VisualScriptNodeInstanceExpression);
	instance->instance = p_instance;
	instance->node = this;
	instance->tree = tree;
	instance->error_text = error_text;
	return instance;
}

VisualScriptExpression::~VisualScriptExpression() {
}
