// Constant folding: operators, constructor and pure built-in calls and
// indexing whose operands are constants become one constant node.
//
// Folding may do work the script's bytes do not bound by themselves: a
// named constant stands at every use of its name, a tokenised file names
// one stored text from as many tokens as it likes and a format may ask for
// a field of any width, so a few bytes could ask for a text of gigabytes
// (or a list whose printing or comparison walks one long text thousands of
// times). What the text itself spells out costs nothing: each constant node
// holds the size its own text stands for (a literal, the first use of a
// stored constant, an array or dictionary literal of such), which the fold
// that takes the node in handles free. The rest is paid for: the part of
// an operand a fold handles that its node does not hold, and the part of a
// result beyond its operands' sizes; a fold that prints its operands (str(),
// String(), convert(), a format) must also fit the text printing may make
// before it is made, as a number prints up to some 310 digits where it
// counts as 1. One fold may spend MAX_FOLD_SIZE at most, which keeps any
// single result from taking gigabytes, and a parse MAX_FOLD_WORK in all,
// which bounds a script that makes many large ones. A fold that cannot be
// paid for is not made, before or after its result is built: the
// expression is left as written and computed when the script runs (a
// constant declaration then is not constant, which the parser reports).
// The folds after it go on as before.

#include "modules/qvscript/qvscript_parser.h"

#include "core/base/error_macros.h"
#include "core/string/node_path.h"
#include "core/variant/variant_types.h"

typedef QVScriptParser::OperatorNode ON;

namespace {

template <class T>
int _elements(const Variant &p_value) {
	return PoolVector<T>(p_value).size();
}

// The element count of a pool array of numbers, vectors or colours; 0 for
// any other value.
int _pool_size(const Variant &p_value) {
	static int (*const counts[])(const Variant &) = {
		_elements<uint8_t>, _elements<int>, _elements<real_t>, nullptr, _elements<Vector2>, _elements<Vector3>, _elements<Color>
	};
	const int at = int(p_value.get_type()) - int(Variant::POOL_BYTE_ARRAY);
	return at >= 0 && at < int(sizeof(counts) / sizeof(counts[0])) && counts[at] ? counts[at](p_value) : 0;
}

// A node path's length as text, without making the text.
uint64_t _path_length(const NodePath &p_path) {
	uint64_t length = p_path.is_absolute() ? 1 : 0;
	for (int i = 0; i < p_path.get_name_count(); i++) {
		length += 1 + String(p_path.get_name(i)).length();
	}
	for (int i = 0; i < p_path.get_subname_count(); i++) {
		length += 1 + String(p_path.get_subname(i)).length();
	}
	return length;
}

// The longest text printing a number may make ("-1.7e308" prints in full,
// some 310 digits) and the components a math value prints.
const uint64_t PRINTED_NUMBER = 330;
const uint64_t PRINTED_INT = 24;

uint64_t _printed_components(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
			return 2;
		case Variant::VECTOR3:
			return 3;
		case Variant::RECT2:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::COLOR:
			return 4;
		case Variant::TRANSFORM2D:
		case Variant::AABB:
			return 6;
		case Variant::BASIS:
			return 9;
		case Variant::TRANSFORM:
			return 12;
		default:
			return 0;
	}
}

// One walk over a value and the containers it holds, each shared inner
// container counted every time it is reached (a list held twice by another
// is walked, printed or compared twice). Every value reached costs `item`
// (brackets, separators, quotes); a value that holds no other costs what
// `leaf` says. Counting stops once it passes p_limit. Each value visited
// adds one to r_walked: a count is work of its own, which a refused fold
// pays for.
struct SizeCosts {
	uint64_t item;
	uint64_t (*leaf)(const Variant &);
};

uint64_t _walked_size(const Variant &p_value, uint64_t p_limit, const SizeCosts &p_costs, uint64_t &r_walked) {
	uint64_t size = 0;
	Vector<Variant> pending; // copies share the containers' storage
	pending.push_back(p_value);
	while (pending.size() > 0 && size <= p_limit) {
		const Variant v = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		r_walked++;
		size += p_costs.item;
		switch (v.get_type()) {
			case Variant::ARRAY: {
				const Array a = v;
				for (int i = 0; i < a.size() && size + p_costs.item * uint64_t(pending.size()) <= p_limit; i++) {
					pending.push_back(a[i]);
				}
			} break;
			case Variant::DICTIONARY: {
				const Dictionary d = v;
				for (const Variant *k = d.next(); k && size + p_costs.item * uint64_t(pending.size()) <= p_limit; k = d.next(k)) {
					pending.push_back(*k);
					pending.push_back(d[*k]);
				}
			} break;
			case Variant::POOL_STRING_ARRAY: {
				const PoolStringArray a = v;
				for (int i = 0; i < a.size() && size <= p_limit; i++) {
					size += p_costs.item + a[i].length();
					r_walked++;
				}
			} break;
			default:
				size += p_costs.leaf(v);
				break;
		}
	}
	return size;
}

// The longest text printing a value that holds no other may make.
uint64_t _printed_leaf(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
		case Variant::BOOL:
			return 0;
		case Variant::INT:
			return PRINTED_INT;
		case Variant::REAL:
			return PRINTED_NUMBER;
		case Variant::STRING:
			return String(p_value).length();
		case Variant::NODE_PATH:
			return _path_length(p_value);
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
			return (4 + PRINTED_INT) * uint64_t(_pool_size(p_value));
		case Variant::POOL_REAL_ARRAY:
			return (4 + PRINTED_NUMBER) * uint64_t(_pool_size(p_value));
		case Variant::POOL_VECTOR2_ARRAY:
			return (8 + 2 * (4 + PRINTED_NUMBER)) * uint64_t(_pool_size(p_value));
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return (8 + 4 * (4 + PRINTED_NUMBER)) * uint64_t(_pool_size(p_value));
		default: {
			const uint64_t components = _printed_components(p_value.get_type());
			// An object, a resource id: a name and a number.
			return components ? components * (4 + PRINTED_NUMBER) : 64;
		}
	}
}

// What handling a value that holds no other costs: its text characters or
// pool elements.
uint64_t _fold_leaf(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::STRING:
			return String(p_value).length();
		case Variant::NODE_PATH:
			return _path_length(p_value);
		default:
			return _pool_size(p_value);
	}
}

// An upper bound on the text printing p_value makes (str(), String(),
// convert() to text, a format's values).
uint64_t _printed_size(const Variant &p_value, uint64_t p_limit, uint64_t &r_walked) {
	return _walked_size(p_value, p_limit, SizeCosts{ 4, _printed_leaf }, r_walked);
}

// What handling p_value costs, in text characters and container elements.
uint64_t _fold_size(const Variant &p_value, uint64_t p_limit, uint64_t &r_walked) {
	return _walked_size(p_value, p_limit, SizeCosts{ 1, _fold_leaf }, r_walked);
}

// The text a format ("text" % values) may add beyond its values' own: each
// number written in it may be a field width or precision, and a "*" takes
// a width from the values. Each character and value read adds one to
// r_walked.
uint64_t _format_size(const String &p_format, const Variant &p_values, uint64_t p_limit, uint64_t &r_walked) {
	uint64_t size = 0;
	uint64_t number = 0;
	bool star = false;
	for (int i = 0; i <= p_format.length() && size <= p_limit; i++) {
		r_walked++;
		const CharType c = i < p_format.length() ? p_format[i] : 0;
		if (c >= '0' && c <= '9') {
			number = MIN(number * 10 + uint64_t(c - '0'), p_limit + 1);
			continue;
		}
		size += number;
		number = 0;
		star = star || c == '*';
	}
	if (star) {
		const Array values = p_values.get_type() == Variant::ARRAY ? Array(p_values) : Array();
		for (int i = 0; i < values.size() && size <= p_limit; i++) {
			r_walked++;
			if (values[i].get_type() == Variant::INT || values[i].get_type() == Variant::REAL) {
				size += uint64_t(MIN(ABS(double(values[i])), double(p_limit + 1)));
			}
		}
	}
	return size;
}

// The size of a constant node's value, counted once and kept; more than
// p_limit when it passes p_limit (then it is not kept).
uint64_t _constant_size(QVScriptParser::ConstantNode *p_constant, uint64_t p_limit, uint64_t &r_walked) {
	if (!p_constant->fold_size) {
		const uint64_t size = _fold_size(p_constant->value, p_limit, r_walked);
		if (size > p_limit) {
			return size;
		}
		p_constant->fold_size = size;
	}
	return p_constant->fold_size;
}

// What a node holds free; every node stands for one token at least.
uint64_t _held(const QVScriptParser::Node *p_node) {
	return MAX(static_cast<const QVScriptParser::ConstantNode *>(p_node)->fold_held, uint64_t(1));
}

} // namespace

// The constant operands of one fold, counted with what handling them costs.
struct QVScriptParser::FoldOperands {
	uint64_t room; // what this fold may spend: its own bound or what the parse has left
	uint64_t size = 0; // of all of them
	uint64_t unpaid = 0; // the part of that their nodes do not hold
	uint64_t walked = 0; // values the counts visited
	bool over = false; // the fold cannot be paid for
	explicit FoldOperands(int64_t p_parse_left) :
			room(MIN(uint64_t(MAX_FOLD_SIZE), uint64_t(MAX(p_parse_left, int64_t(0))))) {}
	uint64_t left() const { return room - MIN(unpaid, room); }
};

// Pays for the operands a fold has counted; false when they cannot be paid
// for, and the fold is not made. A refused fold spends only what its counts
// walked, never the allowance of the folds that follow it: one large
// expression anywhere (a function body, which runs fine unfolded) would
// otherwise leave every later constant of the file refused. What refused
// counts walk still comes out of the allowance: an expression naming a
// value too large to fold with from thousands of places walks it at each,
// until the allowance is spent.
bool QVScriptParser::_pay_fold(const FoldOperands &p_operands) {
	const uint64_t cost = p_operands.over ? p_operands.walked : p_operands.unpaid;
	fold_work_left -= int64_t(MIN(cost, uint64_t(fold_work_left)));
	return !p_operands.over;
}

void QVScriptParser::_count_fold_operand(Node *p_operand, FoldOperands &r_operands) {
	if (r_operands.over) {
		return;
	}
	const uint64_t held = _held(p_operand);
	const uint64_t limit = held + r_operands.left();
	const uint64_t size = _constant_size(static_cast<ConstantNode *>(p_operand), limit, r_operands.walked);
	if (size > limit) {
		r_operands.over = true;
		return;
	}
	r_operands.size += size;
	r_operands.unpaid += size - MIN(size, held);
}

// Charges what a folded result adds beyond its operands. The result holds
// nothing beyond its own node: a fold that takes it in again pays for it,
// so a chain of folds over one long value (a table extended a step at a
// time) costs its length at each step instead of running free.
// False when the fold's room cannot pay for it: the fold is then not made.
// Called once the operands are paid for.
bool QVScriptParser::_charge_fold_result(ConstantNode *p_result, const FoldOperands &p_operands) {
	const uint64_t limit = p_operands.size + p_operands.left();
	uint64_t walked = 0;
	const uint64_t size = _constant_size(p_result, limit, walked);
	const uint64_t cost = size <= limit ? size - MIN(size, p_operands.size) : walked;
	fold_work_left -= int64_t(MIN(cost, uint64_t(fold_work_left)));
	return size <= limit;
}

// A fold that prints its operands must be able to pay for the text before
// it is made: printing a number, a vector or a node path may make far more
// text than counting the value found.
void QVScriptParser::_count_fold_printing(const Variant &p_printed, FoldOperands &r_operands) {
	if (r_operands.over) {
		return;
	}
	const uint64_t limit = r_operands.size + r_operands.left();
	r_operands.over = _printed_size(p_printed, limit, r_operands.walked) > limit;
}

QVScriptParser::ConstantNode *QVScriptParser::_new_source_constant(const Variant &p_value) {
	ConstantNode *cn = _new_constant(p_value);
	uint64_t walked = 0; // the text's own: free
	cn->fold_size = _fold_size(p_value, UINT64_MAX / 2, walked);
	cn->fold_held = cn->fold_size;
	return cn;
}

QVScriptParser::Node *QVScriptParser::_reduce_expression(Node *p_node, bool p_to_const) {
	if (unlikely(!has_stack_to_walk(p_node))) {
		_set_error(STACK_DEPTH_ERROR, p_node->line);
		return p_node;
	}
	switch (p_node->kind) {
		case Node::NODE_ARRAY: {
			ArrayNode *an = static_cast<ArrayNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < an->elements.size(); i++) {
				an->elements.write[i] = _reduce_expression(an->elements[i], p_to_const);
				all_constants = all_constants && an->elements[i]->kind == Node::NODE_CONSTANT;
			}
			if (!all_constants || !p_to_const) {
				return an;
			}
			// Gathering the elements handles each once, as the text lists them.
			Array arr;
			if (arr.resize(an->elements.size()) != OK) {
				_out_of_memory();
				return an;
			}
			uint64_t held = 1;
			for (int i = 0; i < an->elements.size(); i++) {
				arr[i] = static_cast<ConstantNode *>(an->elements[i])->value;
				held += _held(an->elements[i]);
			}
			ConstantNode *cn = _new_constant(arr);
			cn->fold_held = held;
			return cn;
		}
		case Node::NODE_DICTIONARY: {
			DictionaryNode *dn = static_cast<DictionaryNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < dn->elements.size(); i++) {
				dn->elements.write[i].key = _reduce_expression(dn->elements[i].key, p_to_const);
				dn->elements.write[i].value = _reduce_expression(dn->elements[i].value, p_to_const);
				all_constants = all_constants && dn->elements[i].key->kind == Node::NODE_CONSTANT && dn->elements[i].value->kind == Node::NODE_CONSTANT;
			}
			if (!all_constants || !p_to_const) {
				return dn;
			}
			// Keys are hashed and compared whole; values are only stored.
			FoldOperands keys(fold_work_left);
			for (int i = 0; i < dn->elements.size(); i++) {
				_count_fold_operand(dn->elements[i].key, keys);
			}
			if (!_pay_fold(keys)) {
				return dn;
			}
			Dictionary dict;
			uint64_t held = 1 + keys.size;
			for (int i = 0; i < dn->elements.size(); i++) {
				dict[static_cast<ConstantNode *>(dn->elements[i].key)->value] = static_cast<ConstantNode *>(dn->elements[i].value)->value;
				held += _held(dn->elements[i].value);
			}
			ConstantNode *cn = _new_constant(dict);
			cn->fold_held = held;
			return cn;
		}
		case Node::NODE_OPERATOR:
			return _reduce_operator(static_cast<OperatorNode *>(p_node), p_to_const);
		default:
			return p_node;
	}
}


static const Variant &_constant(QVScriptParser::Node *p_node) {
	return static_cast<QVScriptParser::ConstantNode *>(p_node)->value;
}

// A chain of texts joined by "+" (a help text written piece by piece) is
// joined in one go: folding it a "+" at a time would make and handle the
// text built so far again at each piece. Null when some piece is not a
// constant text.
QVScriptParser::Node *QVScriptParser::_fold_text_chain(OperatorNode *p_op) {
	Vector<Node *> pending;
	Vector<ConstantNode *> pieces;
	pending.push_back(p_op);
	while (pending.size() > 0) {
		Node *n = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		if (n->kind == Node::NODE_OPERATOR && static_cast<OperatorNode *>(n)->op == ON::OP_ADD && static_cast<OperatorNode *>(n)->arguments.size() == 2) {
			pending.push_back(static_cast<OperatorNode *>(n)->arguments[1]);
			pending.push_back(static_cast<OperatorNode *>(n)->arguments[0]);
			continue;
		}
		if (n->kind != Node::NODE_CONSTANT || static_cast<ConstantNode *>(n)->value.get_type() != Variant::STRING) {
			return nullptr;
		}
		pieces.push_back(static_cast<ConstantNode *>(n));
	}
	FoldOperands operands(fold_work_left);
	for (int i = 0; i < pieces.size(); i++) {
		_count_fold_operand(pieces[i], operands);
	}
	if (!_pay_fold(operands)) {
		return p_op;
	}
	String text;
	if (text.resize(int(operands.size - pieces.size() + 1)) != OK) {
		_out_of_memory(); // the joined text is refused: the parse fails
		return p_op;
	}
	CharType *w = text.ptrw();
	for (int i = 0; i < pieces.size(); i++) {
		const String piece = pieces[i]->value;
		if (piece.length()) {
			memcpy(w, piece.ptr(), sizeof(CharType) * piece.length());
			w += piece.length();
		}
	}
	*w = 0;
	ConstantNode *cn = _new_constant(text);
	return _charge_fold_result(cn, operands) ? static_cast<Node *>(cn) : p_op;
}

QVScriptParser::Node *QVScriptParser::_reduce_operator(OperatorNode *op, bool p_to_const) {
	if (op->op == ON::OP_ADD) {
		if (Node *text = _fold_text_chain(op)) {
			return text;
		}
	}
	bool all_constants = true;
	int last_not_constant = -1;
	for (int i = 0; i < op->arguments.size(); i++) {
		op->arguments.write[i] = _reduce_expression(op->arguments[i], p_to_const);
		if (op->arguments[i]->kind != Node::NODE_CONSTANT) {
			all_constants = false;
			last_not_constant = i;
		}
	}

	switch (op->op) {
		case ON::OP_PARENT_CALL:
		case ON::OP_IS:
		case ON::OP_YIELD:
			return op;
		case ON::OP_CALL:
			return _reduce_call(op, last_not_constant);
		case ON::OP_INDEX:
			if (all_constants) {
				// The index is hashed and compared; the value read is a part
				// of the indexed one, which no other fold takes in.
				FoldOperands index(fold_work_left);
				_count_fold_operand(op->arguments[1], index);
				if (!_pay_fold(index)) {
					return op;
				}
				bool valid = false;
				Variant v = _constant(op->arguments[0]).get(_constant(op->arguments[1]), &valid);
				if (!valid) {
					_set_error("invalid index in constant expression", op->line);
					return op;
				}
				ConstantNode *cn = _new_constant(v);
				cn->fold_held = _held(op->arguments[0]);
				return cn;
			}
			return op;
		case ON::OP_INDEX_NAMED:
			if (op->arguments[0]->kind == Node::NODE_CONSTANT && op->arguments[1]->kind == Node::NODE_IDENTIFIER) {
				const StringName &name = static_cast<IdentifierNode *>(op->arguments[1])->name;
				bool valid = false;
				Variant v = _constant(op->arguments[0]).get_named(name, &valid);
				if (!valid) {
					_set_error("invalid index '" + String(name) + "' in constant expression", op->line);
					return op;
				}
				ConstantNode *cn = _new_constant(v);
				cn->fold_held = _held(op->arguments[0]);
				return cn;
			}
			return op;
		case ON::OP_TERNARY_IF:
			if (all_constants) {
				return _constant(op->arguments[0]).booleanize() ? op->arguments[1] : op->arguments[2];
			}
			return op;
		default:
			break;
	}

	if (op->op >= ON::OP_ASSIGN && op->op <= ON::OP_ASSIGN_BIT_XOR) {
		Node *target = op->arguments[0];
		if (target->kind == Node::NODE_CONSTANT) {
			_set_error("Can't assign to constant", op->line);
		} else if (target->kind == Node::NODE_SELF) {
			_set_error("Can't assign to self.", op->line);
		} else if (target->kind == Node::NODE_OPERATOR && static_cast<OperatorNode *>(target)->op != ON::OP_INDEX && static_cast<OperatorNode *>(target)->op != ON::OP_INDEX_NAMED) {
			_set_error("Can't assign to an expression", op->line);
		}
		return op;
	}
	if (!all_constants) {
		return op;
	}

	struct Evaluation {
		ON::Operator op;
		Variant::Operator vop;
		bool unary;
	};
	static const Evaluation evaluations[] = {
		{ ON::OP_NEG, Variant::OP_NEGATE, true },
		{ ON::OP_POS, Variant::OP_POSITIVE, true },
		{ ON::OP_NOT, Variant::OP_NOT, true },
		{ ON::OP_BIT_INVERT, Variant::OP_BIT_NEGATE, true },
		{ ON::OP_IN, Variant::OP_IN, false },
		{ ON::OP_EQUAL, Variant::OP_EQUAL, false },
		{ ON::OP_NOT_EQUAL, Variant::OP_NOT_EQUAL, false },
		{ ON::OP_LESS, Variant::OP_LESS, false },
		{ ON::OP_LESS_EQUAL, Variant::OP_LESS_EQUAL, false },
		{ ON::OP_GREATER, Variant::OP_GREATER, false },
		{ ON::OP_GREATER_EQUAL, Variant::OP_GREATER_EQUAL, false },
		{ ON::OP_AND, Variant::OP_AND, false },
		{ ON::OP_OR, Variant::OP_OR, false },
		{ ON::OP_ADD, Variant::OP_ADD, false },
		{ ON::OP_SUB, Variant::OP_SUBTRACT, false },
		{ ON::OP_MUL, Variant::OP_MULTIPLY, false },
		{ ON::OP_DIV, Variant::OP_DIVIDE, false },
		{ ON::OP_MOD, Variant::OP_MODULE, false },
		{ ON::OP_SHIFT_LEFT, Variant::OP_SHIFT_LEFT, false },
		{ ON::OP_SHIFT_RIGHT, Variant::OP_SHIFT_RIGHT, false },
		{ ON::OP_BIT_AND, Variant::OP_BIT_AND, false },
		{ ON::OP_BIT_OR, Variant::OP_BIT_OR, false },
		{ ON::OP_BIT_XOR, Variant::OP_BIT_XOR, false },
	};
	for (const Evaluation &e : evaluations) {
		if (e.op != op->op) {
			continue;
		}
		const Variant &a = _constant(op->arguments[0]);
		const Variant b = e.unary ? Variant() : _constant(op->arguments[1]);
		FoldOperands operands(fold_work_left);
		for (int i = 0; i < op->arguments.size(); i++) {
			_count_fold_operand(op->arguments[i], operands);
		}
		// The field widths a format asks for must fit in the fold's room
		// before its text is made; once made, the text is charged what it adds.
		if (e.vop == Variant::OP_MODULE && a.get_type() == Variant::STRING && !operands.over) {
			const uint64_t room = operands.left();
			operands.over = _format_size(a, b, room, operands.walked) > room;
			_count_fold_printing(b, operands);
		}
		if (!_pay_fold(operands)) {
			return op;
		}
		bool valid = false;
		Variant result;
		Variant::evaluate(e.vop, a, b, result, valid);
		if (!valid) {
			_set_error(e.unary ? "Invalid operand for unary operator" : "Invalid operands for operator", op->line);
			return op;
		}
		ConstantNode *cn = _new_constant(result);
		return _charge_fold_result(cn, operands) ? static_cast<Node *>(cn) : op;
	}
	_err_print_error("_reduce_expression", "modules/qvscript/qvscript_parser", __LINE__, "Method failed. Returning: op");
	return op;
}

// The calls that may print their arguments as text.
static bool _prints_arguments(QVScriptParser::Node *p_callee) {
	if (p_callee->kind == QVScriptParser::Node::NODE_TYPE) {
		switch (static_cast<QVScriptParser::TypeNode *>(p_callee)->vtype) {
			case Variant::STRING:
			case Variant::NODE_PATH:
			case Variant::POOL_STRING_ARRAY:
				return true;
			default:
				return false;
		}
	}
	switch (static_cast<QVScriptParser::BuiltInFunctionNode *>(p_callee)->function) {
		case QVScriptFunctions::FUNC_STR:
		case QVScriptFunctions::FUNC_CONVERT:
			return true;
		default:
			return false;
	}
}

QVScriptParser::Node *QVScriptParser::_reduce_call(OperatorNode *op, int p_last_not_constant) {
	Node *callee = op->arguments[0];
	bool is_type = callee->kind == Node::NODE_TYPE;
	bool is_func = callee->kind == Node::NODE_BUILT_IN_FUNCTION && QVScriptFunctions::is_constant_foldable(static_cast<BuiltInFunctionNode *>(callee)->function);
	if ((!is_type && !is_func) || p_last_not_constant != 0) {
		return op;
	}
	Vector<const Variant *> args;
	FoldOperands operands(fold_work_left);
	// A length or a type is read off the value without handling it.
	const bool reads_off = is_func && (static_cast<BuiltInFunctionNode *>(callee)->function == QVScriptFunctions::FUNC_LEN || static_cast<BuiltInFunctionNode *>(callee)->function == QVScriptFunctions::FUNC_TYPEOF);
	for (int i = 1; i < op->arguments.size(); i++) {
		args.push_back(&_constant(op->arguments[i]));
		if (reads_off) {
			operands.size++;
		} else {
			_count_fold_operand(op->arguments[i], operands);
		}
	}
	if (_prints_arguments(callee)) {
		Array printed;
		for (int i = 1; i < op->arguments.size(); i++) {
			printed.push_back(_constant(op->arguments[i]));
		}
		_count_fold_printing(printed, operands);
	}
	if (!_pay_fold(operands)) {
		return op;
	}
	// A call without arguments still hands the built-in a readable slot.
	static const Variant nil;
	const Variant *const *argptr = args.size() ? args.ptr() : nullptr;
	const Variant *none[1] = { &nil };
	Variant::CallError ce;
	Variant v;
	String place;
	if (is_type) {
		Variant::Type type = static_cast<TypeNode *>(callee)->vtype;
		v = Variant::construct(type, const_cast<const Variant **>(argptr), args.size(), ce, true);
		place = "'" + Variant::get_type_name(type) + "' constructor";
	} else {
		QVScriptFunctions::Function func = static_cast<BuiltInFunctionNode *>(callee)->function;
		QVScriptFunctions::call(func, const_cast<const Variant **>(argptr ? argptr : none), args.size(), v, ce);
		place = "'" + QVScriptFunctions::get_func_name(func) + "' intrinsic function";
	}
	if (ce.error == Variant::CallError::CALL_OK) {
		ConstantNode *cn = _new_constant(v);
		return _charge_fold_result(cn, operands) ? static_cast<Node *>(cn) : op;
	}
	String message;
	switch (ce.error) {
		case Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE:
			message = "Invalid argument (#" + itos(ce.arg_index + 1) + ") for " + place + ".";
			break;
		case Variant::CallError::CALL_TOO_MANY_ARGUMENTS:
			message = "Too many arguments for " + place + ".";
			break;
		case Variant::CallError::CALL_TOO_FEW_ARGUMENTS:
			message = "Too few arguments for " + place + ".";
			break;
		default:
			message = "Invalid arguments for " + place + ".";
			break;
	}
	_set_error(message, op->line);
	return op;
}
