// The shading language's parsers: expressions (a scan into a flat list of
// operands and operators, then a reduction by priority), statements and
// blocks, and the top-level declarations with the compile entry.

#include "servers/visual/shader_language.h"

#include "servers/redoru_rezize.h"

#include <array>

namespace {

using SL = ShaderLanguage;

// A row makes the scan read the token as that operator. The reduction then asks _operator_priority
// and _operator_kind about it, so a new operator needs an answer there too, and an infix token
// must also pass is_token_operator.
struct TokenOperator {
	SL::TokenType token;
	SL::Operator op;
};

// The operators that stand between two operands ("?" and ":" as the two
// halves of a select).
constexpr TokenOperator infix_rows[] = {
	{ SL::TK_OP_EQUAL, SL::OP_EQUAL },
	{ SL::TK_OP_NOT_EQUAL, SL::OP_NOT_EQUAL },
	{ SL::TK_OP_LESS, SL::OP_LESS },
	{ SL::TK_OP_LESS_EQUAL, SL::OP_LESS_EQUAL },
	{ SL::TK_OP_GREATER, SL::OP_GREATER },
	{ SL::TK_OP_GREATER_EQUAL, SL::OP_GREATER_EQUAL },
	{ SL::TK_OP_AND, SL::OP_AND },
	{ SL::TK_OP_OR, SL::OP_OR },
	{ SL::TK_OP_ADD, SL::OP_ADD },
	{ SL::TK_OP_SUB, SL::OP_SUB },
	{ SL::TK_OP_MUL, SL::OP_MUL },
	{ SL::TK_OP_DIV, SL::OP_DIV },
	{ SL::TK_OP_MOD, SL::OP_MOD },
	{ SL::TK_OP_SHIFT_LEFT, SL::OP_SHIFT_LEFT },
	{ SL::TK_OP_SHIFT_RIGHT, SL::OP_SHIFT_RIGHT },
	{ SL::TK_OP_ASSIGN, SL::OP_ASSIGN },
	{ SL::TK_OP_ASSIGN_ADD, SL::OP_ASSIGN_ADD },
	{ SL::TK_OP_ASSIGN_SUB, SL::OP_ASSIGN_SUB },
	{ SL::TK_OP_ASSIGN_MUL, SL::OP_ASSIGN_MUL },
	{ SL::TK_OP_ASSIGN_DIV, SL::OP_ASSIGN_DIV },
	{ SL::TK_OP_ASSIGN_MOD, SL::OP_ASSIGN_MOD },
	{ SL::TK_OP_ASSIGN_SHIFT_LEFT, SL::OP_ASSIGN_SHIFT_LEFT },
	{ SL::TK_OP_ASSIGN_SHIFT_RIGHT, SL::OP_ASSIGN_SHIFT_RIGHT },
	{ SL::TK_OP_ASSIGN_BIT_AND, SL::OP_ASSIGN_BIT_AND },
	{ SL::TK_OP_ASSIGN_BIT_OR, SL::OP_ASSIGN_BIT_OR },
	{ SL::TK_OP_ASSIGN_BIT_XOR, SL::OP_ASSIGN_BIT_XOR },
	{ SL::TK_OP_BIT_AND, SL::OP_BIT_AND },
	{ SL::TK_OP_BIT_OR, SL::OP_BIT_OR },
	{ SL::TK_OP_BIT_XOR, SL::OP_BIT_XOR },
	{ SL::TK_QUESTION, SL::OP_SELECT_IF },
	{ SL::TK_COLON, SL::OP_SELECT_ELSE },
};

// The operators that stand before an operand (a unary plus is dropped).
constexpr TokenOperator prefix_rows[] = {
	{ SL::TK_OP_SUB, SL::OP_NEGATE },
	{ SL::TK_OP_NOT, SL::OP_NOT },
	{ SL::TK_OP_BIT_INVERT, SL::OP_BIT_INVERT },
	{ SL::TK_OP_INCREMENT, SL::OP_INCREMENT },
	{ SL::TK_OP_DECREMENT, SL::OP_DECREMENT },
};

// A token's operator, OP_MAX for the tokens of no row.
template <size_t N>
constexpr std::array<SL::Operator, SL::TK_MAX> operators_by_token(const TokenOperator (&p_rows)[N]) {
	// The braces zero the array, since a constexpr function may not leave a local uninitialised in
	// the older standards. Zero may itself be the value of a real operator, so each slot is then
	// set to OP_MAX before the rows are written.
	std::array<SL::Operator, SL::TK_MAX> table{};
	for (SL::Operator &op : table) {
		op = SL::OP_MAX;
	}
	for (const TokenOperator &row : p_rows) {
		// The token's enumeration value is the index, so a lookup is one array read. Two rows for
		// one token would leave the later one in force.
		table[row.token] = row.op;
	}
	return table;
}

// Both tables are built at compile time. A token may stand in both with different meanings, and
// its position decides: TK_OP_SUB after an operand is OP_SUB here, before an operand it is
// OP_NEGATE in the prefix table.
constexpr std::array<SL::Operator, SL::TK_MAX> infix_by_token = operators_by_token(infix_rows);
// TK_OP_ADD has no row here because _parse_prefixed_operand skips a unary plus before it looks in
// this table.
constexpr std::array<SL::Operator, SL::TK_MAX> prefix_by_token = operators_by_token(prefix_rows);

// Wraps a node as an operand of the flat expression list. Only node is set, so whoever reads an
// item must look at is_op before touching op or node.
SL::Expression operand_item(SL::Node *p_node) {
	SL::Expression e;
	e.is_op = false;
	e.node = p_node;
	return e;
}

// The counterpart of operand_item: only op is set, and node must not be read until a reduction has
// replaced the item by an operand.
SL::Expression operator_item(SL::Operator p_op) {
	SL::Expression e;
	e.is_op = true;
	e.op = p_op;
	return e;
}

// The operand types of a rejected operator, as its message lists them.
String operand_types(const SL::OperatorNode *p_op) {
	// Joins the type names with " and ", so a binary operator gives text such as "vec3 and int"
	// and a unary one a single name.
	String types;
	for (int i = 0; i < p_op->arguments.size(); i++) {
		if (i > 0) {
			types += " and ";
		}
		types += SL::get_datatype_name(p_op->arguments[i]->get_datatype());
	}
	return types;
}

// The vector types follow their scalar type in the enumeration.
static_assert(SL::TYPE_BVEC4 == SL::TYPE_BOOL + 3 && SL::TYPE_IVEC4 == SL::TYPE_INT + 3 && SL::TYPE_UVEC4 == SL::TYPE_UINT + 3 && SL::TYPE_VEC4 == SL::TYPE_FLOAT + 3, "vector types after their scalar");

// Counts on from the scalar: size 1 gives the scalar itself, and TYPE_FLOAT with size 3 gives
// TYPE_FLOAT + 2, the vec3. The size must be 1 to 4, as a larger one would run into the next type
// of the enumeration; both callers keep to that range.
SL::DataType vector_type(SL::DataType p_scalar, int p_size) {
	return SL::DataType(p_scalar + p_size - 1);
}

// The range from the first to the last vector type also spans the scalars that lie between the
// vector groups, which is why scalars are taken out again.
bool is_vector_type(SL::DataType p_type) {
	return p_type >= SL::TYPE_BVEC2 && p_type <= SL::TYPE_VEC4 && !SL::is_scalar_type(p_type);
}

// The type a swizzle (".xy", ".rgba") gives, TYPE_VOID when p_name is none
// of p_type's. The letters of the two sets may be mixed.
SL::DataType swizzle_type(SL::DataType p_type, const String &p_name) {
	// Indexed by the vector's size. The first two entries only fill the places of sizes 0 and 1,
	// which the vector test below keeps out.
	static const char *const letters_by_size[] = { "", "", "rgxy", "rgbxyz", "rgbaxyzw" };
	const int length = p_name.length();
	// The length limit of 4 is what keeps vector_type in range. It does not depend on the vector's
	// own size: a vec2 may give ".xyxy", a vec4, because letters may repeat.
	if (!is_vector_type(p_type) || length < 1 || length > 4) {
		return SL::TYPE_VOID;
	}
	const char *letters = letters_by_size[SL::get_cardinality(p_type)];
	for (int i = 0; i < length; i++) {
		const char32_t c = p_name[i];
		bool in_set = false;
		for (const char *p = letters; *p; p++) {
			in_set = in_set || c == char32_t(*p);
		}
		// One letter outside the set rejects the whole name: ".xz" of a vec2 fails at the z, since
		// a vec2 offers only "rgxy".
		if (!in_set) {
			return SL::TYPE_VOID;
		}
	}
	// The length of the name sets the size and the owner sets the scalar, so ".xy" of an ivec4 is
	// an ivec2 and ".x" of a vec3 is a plain float.
	return vector_type(SL::get_scalar_type(p_type), length);
}

// What "[i]" gives of a vector (a component) or a matrix (a column), and
// how many there are; false for the types that cannot be indexed.
bool indexed_type(SL::DataType p_type, SL::DataType &r_element, uint32_t &r_count) {
	// Relies on the three matrix types standing next to each other. For TYPE_MAT3 the count is 2 +
	// 1 = 3, and the element, a column, is a vec3.
	if (p_type >= SL::TYPE_MAT2 && p_type <= SL::TYPE_MAT4) {
		r_count = 2 + (p_type - SL::TYPE_MAT2);
		r_element = vector_type(SL::TYPE_FLOAT, r_count);
		return true;
	}
	if (is_vector_type(p_type)) {
		r_count = SL::get_cardinality(p_type);
		r_element = SL::get_scalar_type(p_type);
		return true;
	}
	// The two results are left as they were, so a caller must not use them after false.
	return false;
}

// Used to keep calls out of constant initialisers. A constructor such as vec3(1.0) carries
// OP_CONSTRUCT, not OP_CALL, so it does not count as a call here.
bool is_call(const SL::Node *p_node) {
	return p_node->type == SL::Node::TYPE_OPERATOR && static_cast<const SL::OperatorNode *>(p_node)->op == SL::OP_CALL;
}

// An integer literal beyond 32 bits keeps its low bits, without a trap.
int32_t int_literal(double p_value) {
	// Converting a double outside the range of int64_t is undefined, so the value is clamped just
	// inside it first. The step from 64 to 32 bits then keeps the low bits: 4294967295 becomes -1.
	return int32_t(int64_t(CLAMP(p_value, -9.2e18, 9.2e18)));
}

// The size an array's integer literal gives, 0 for any other token. A
// size must fit 32 bits: kept to its low bits, [4294967299] would declare
// an array of 3, a size nobody wrote, so a larger one gives 0 and is
// refused as any size below 1 is.
int32_t array_size_literal(const SL::Token &p_tk) {
	// A minus sign is a token of its own, so "[-3]" arrives here as TK_OP_SUB and gives 0 like any
	// other token that is no integer literal. The largest size accepted is 2147483647.
	if (p_tk.type != SL::TK_INT_CONSTANT || p_tk.constant > double(INT32_MAX)) {
		return 0;
	}
	return int_literal(p_tk.constant);
}

// The names whose functions _parse_return treats as processor functions. The test is on the name
// alone, not on the function table of the shader's type.
bool is_stage_function(const StringName &p_name) {
	return p_name == "vertex" || p_name == "fragment" || p_name == "light";
}

} // namespace

// Guards the recursion of expressions and blocks, which would otherwise use up the call stack on
// deeply nested source. A true result must be paired with one _leave_nesting; after false the
// count is unchanged and must not be taken back.
bool ShaderLanguage::_enter_nesting() {
	if (nesting >= MAX_NESTING) {
		_set_error("Nesting is too deep (more than " + itos(MAX_NESTING) + " levels).");
		return false;
	}
	nesting++;
	return true;
}

// Reads one token in either case. On a mismatch it is not put back, because the error set here
// ends the parse. Use _accept where the token is optional.
bool ShaderLanguage::_expect(TokenType p_type, const char *p_message) {
	if (_get_token().type != p_type) {
		_set_error(p_message);
		return false;
	}
	return true;
}

// Like _expect, for a name. r_name is written only on success.
bool ShaderLanguage::_expect_identifier(const char *p_message, StringName &r_name) {
	const Token tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error(p_message);
		return false;
	}
	r_name = tk.text;
	return true;
}

// Tests for an optional token: it is consumed when it matches, and otherwise the position goes
// back so that the next read sees the same token. No error is set.
bool ShaderLanguage::_accept(TokenType p_type) {
	const TkPos pos = _get_tkpos();
	if (_get_token().type == p_type) {
		return true;
	}
	_set_tkpos(pos);
	return false;
}

// r_tk goes in as the token just read and comes out as the one to look at next. For "highp float"
// it moves on to the float; with no precision word it stays as it was, so callers can test r_tk
// for a type in both cases.
ShaderLanguage::DataPrecision ShaderLanguage::_parse_precision(Token &r_tk) {
	if (!is_token_precision(r_tk.type)) {
		return PRECISION_DEFAULT;
	}
	const DataPrecision precision = get_token_precision(r_tk.type);
	r_tk = _get_token();
	return precision;
}

Error ShaderLanguage::_redefinition(const StringName &p_name) {
	return _error("Redefinition of '" + String(p_name) + "'");
}

// The types must be equal, with no implicit conversion: "float f = 1;" is refused because the
// literal 1 is an int. Uniform defaults do not pass through here and are converted instead.
bool ShaderLanguage::_check_value_type(DataType p_type, const Node *p_value) {
	if (p_value->get_datatype() != p_type) {
		_set_error("Invalid assignment of '" + get_datatype_name(p_value->get_datatype()) + "' to '" + get_datatype_name(p_type) + "'");
		return false;
	}
	return true;
}

// ---- expressions ----

bool ShaderLanguage::_get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &identifier) {
	// Reads a name that the editing cursor may split: "ve|rt" gives "vert" and true. True means
	// that a cursor was met, not that a name was found. With neither name nor cursor, the token
	// read stays consumed and the name is empty, which callers must check.
	identifier = StringName();
	TkPos pos = { 0, 0 };
	Token tk = _get_token();
	if (tk.type == TK_IDENTIFIER) {
		identifier = tk.text;
		// The place just after the name. When the next token turns out to be no cursor, the read
		// goes back here and the name alone is consumed.
		pos = _get_tkpos();
		tk = _get_token();
	}
	if (tk.type == TK_CURSOR) {
		// Recorded as soon as the cursor is seen, so the completion data stays even when the rest
		// of the parse fails, as it often does in code that is still being typed.
		completion_type = p_type;
		completion_line = token_line;
		completion_block = p_block;
		pos = _get_tkpos();
		tk = _get_token();
		if (tk.type == TK_IDENTIFIER) {
			identifier = String(identifier) + String(tk.text);
		} else {
			// The cursor ended the name, so the token after it belongs to whoever parses next.
			_set_tkpos(pos);
		}
		return true;
	} else if (identifier != StringName()) {
		_set_tkpos(pos);
	}
	return false;
}

// Reads from just after "(" up to and including ")". The arguments are appended after
// arguments[0], which the callers have filled with the name node, so the argument with index i of
// the source is arguments[i + 1].
bool ShaderLanguage::_parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg) {
	if (_accept(TK_PARENTHESIS_CLOSE)) {
		return true;
	}
	while (true) {
		// The name node counts in the size, hence the - 1: a cursor before the first argument sees
		// a size of 1 and gives 0, one after the first comma gives 1.
		if (r_complete_arg && _accept(TK_CURSOR)) {
			*r_complete_arg = p_func->arguments.size() - 1;
		}
		// An argument must follow each comma. After "f(a," a closing parenthesis is no operand, so
		// the expression parse fails there.
		Node *arg = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!arg) {
			return false;
		}
		p_func->arguments.push_back(arg);

		const Token tk = _get_token();
		if (tk.type == TK_PARENTHESIS_CLOSE) {
			return true;
		} else if (tk.type != TK_COMMA) {
			_set_error("Expected ',' or ')' after argument");
			return false;
		}
	}
}

// Nested expressions, those in parentheses, arguments and indexes, come back through here, so each
// level counts once against the limit. The level is given back whether or not the parse succeeded.
ShaderLanguage::Node *ShaderLanguage::_parse_expression_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (!_enter_nesting()) {
		return nullptr;
	}
	Node *node = _parse_expression(p_block, p_builtin_types);
	_leave_nesting();
	return node;
}

// Collects the whole expression in a flat list before any priority is looked at. "-a * b + c"
// becomes negate, a, mul, b, add, c. Two operands never stand side by side, which the reduction
// relies on.
ShaderLanguage::Node *ShaderLanguage::_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Vector<Expression> expression;
	while (true) {
		// Pushes any prefix operators on the list itself and returns the operand, which is pushed
		// here after them, so the list keeps the source order.
		Node *operand = _parse_prefixed_operand(p_block, p_builtin_types, expression);
		if (!operand) {
			return nullptr;
		}
		expression.push_back(operand_item(operand));

		// An operator, or the end of the expression.
		const TkPos pos = _get_tkpos();
		const Token tk = _get_token();
		if (!is_token_operator(tk.type)) {
			// The token that ends the expression, such as ")" or ";", is left for the caller, who
			// knows which one it needs.
			_set_tkpos(pos);
			break;
		}
		const Operator op = infix_by_token[tk.type];
		// An operator token that cannot stand between two operands. Without this test OP_MAX would
		// enter the list as if it were an operator.
		if (op == OP_MAX) {
			_set_error("Invalid token for operator: " + get_token_text(tk));
			return nullptr;
		}
		expression.push_back(operator_item(op));
	}
	return _reduce_by_priority(p_builtin_types, expression);
}

// Reads "prefixes operand postfixes". The postfixes are applied to the operand before any prefix
// is reduced, so "-v.x" negates v.x and does not take .x of -v.
ShaderLanguage::Node *ShaderLanguage::_parse_prefixed_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression) {
	while (true) {
		// Where the token begins. _parse_name needs it to read the name again with the cursor in
		// mind.
		const TkPos before = _get_tkpos();
		const Token tk = _get_token();
		if (tk.type == TK_OP_ADD) {
			continue; // unary plus changes nothing
		}
		const Operator prefix = prefix_by_token[tk.type];
		if (prefix != OP_MAX) {
			r_expression.push_back(operator_item(prefix));
			continue;
		}
		Node *primary = _parse_primary(p_block, p_builtin_types, tk, before);
		return primary ? _parse_postfix(p_block, p_builtin_types, primary) : nullptr;
	}
}

// p_tk has been consumed and p_before is the position in front of it. The result is one operand
// without its postfixes.
ShaderLanguage::Node *ShaderLanguage::_parse_primary(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const Token &p_tk, TkPos p_before) {
	switch (p_tk.type) {
		case TK_PARENTHESIS_OPEN: {
			// What the parentheses hold is reduced to one node at once, so the outer list sees a
			// single operand and no priority outside can split it.
			Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			return expr && _expect(TK_PARENTHESIS_CLOSE, "Expected ')' in expression") ? expr : nullptr;
		}
		case TK_REAL_CONSTANT:
		case TK_INT_CONSTANT:
		case TK_TRUE:
		case TK_FALSE:
			return _make_literal(p_tk);
		case TK_TYPE_VOID:
			_set_error("Void value not allowed in Expression");
			return nullptr;
		case TK_IDENTIFIER:
			return _parse_name(p_block, p_builtin_types, p_before);
		default:
			// A type keyword inside an expression can only begin a constructor, so "vec3" must be
			// followed by its parenthesis.
			if (is_token_nonvoid_datatype(p_tk.type)) {
				return _parse_construct(p_block, p_builtin_types, get_token_datatype(p_tk.type));
			}
			_set_error("Expected expression, found: " + get_token_text(p_tk));
			return nullptr;
	}
}

// Makes a one-value constant whose type comes from the token: a real is a float, an integer an
// int. No literal becomes a uint here.
ShaderLanguage::Node *ShaderLanguage::_make_literal(const Token &p_tk) {
	ConstantNode *constant = alloc_node<ConstantNode>();
	ConstantNode::Value v;
	// The members of Value share storage: _parse_index reads as uint what is stored here as sint.
	// Clearing the widest view first leaves no stray bits beside a boolean, which may write fewer
	// bytes.
	v.uint = 0;
	if (p_tk.type == TK_REAL_CONSTANT) {
		v.real = float(p_tk.constant);
		constant->datatype = TYPE_FLOAT;
	} else if (p_tk.type == TK_INT_CONSTANT) {
		v.sint = int_literal(p_tk.constant);
		constant->datatype = TYPE_INT;
	} else {
		v.boolean = p_tk.type == TK_TRUE;
		constant->datatype = TYPE_BOOL;
	}
	constant->values.push_back(v);
	return constant;
}

// Builds a constructor in the same shape as a call, with the type's name as arguments[0], so that
// argument parsing and _validate_function_call serve both.
ShaderLanguage::Node *ShaderLanguage::_parse_construct(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, DataType p_type) {
	OperatorNode *func = alloc_node<OperatorNode>();
	func->op = OP_CONSTRUCT;
	VariableNode *funcname = alloc_node<VariableNode>();
	funcname->name = get_datatype_name(p_type);
	func->arguments.push_back(funcname);

	if (!_expect(TK_PARENTHESIS_OPEN, "Expected '(' after type name")) {
		return nullptr;
	}
	int carg = -1;
	const bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg);
	// Must come before the test of ok. In "vec2(|)" the cursor is noted as argument 0 and then the
	// parse fails at ")", and completion still needs to know the call.
	_set_call_completion(p_block, funcname->name, carg);
	if (!ok) {
		return nullptr;
	}
	// The validation also writes result_type, so the node has no usable type before this line.
	if (!_validate_function_call(p_block, func, &func->result_type)) {
		_set_error("No matching constructor found for: '" + String(funcname->name) + "'");
		return nullptr;
	}
	// Reduced right here and not only with the whole expression, so that the constructor is
	// already in its simplest form when it becomes an operand of something larger.
	return _reduce_expression(p_block, func);
}

// Stores which call the cursor stands in, and at which argument. With nested calls the inner one
// finishes first, and an outer one without a cursor of its own passes a negative argument and
// leaves the record alone.
void ShaderLanguage::_set_call_completion(BlockNode *p_block, const StringName &p_name, int p_argument) {
	if (p_argument < 0) {
		return; // no cursor among the arguments
	}
	completion_type = COMPLETION_CALL_ARGUMENTS;
	completion_line = token_line;
	completion_block = p_block;
	completion_function = p_name;
	completion_argument = p_argument;
}

// Decides between a call and a variable by the token after the name. The name is read a second
// time from p_before, because only _get_completable_identifier joins the two halves around a
// cursor.
ShaderLanguage::Node *ShaderLanguage::_parse_name(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, TkPos p_before) {
	// A value goes on from just after its first token, even where the
	// completable name went past a cursor.
	const TkPos after_name = _get_tkpos();
	_set_tkpos(p_before);
	StringName identifier;
	_get_completable_identifier(p_block, COMPLETION_IDENTIFIER, identifier);
	if (_get_token().type == TK_PARENTHESIS_OPEN) {
		return _parse_call(p_block, p_builtin_types, identifier);
	}
	_set_tkpos(after_name);
	return _parse_variable(p_block, p_builtin_types, identifier);
}

// Starts just after "(". The steps run in order: arguments, the check for a variable of that name,
// the record of who calls whom, completion, validation, and last the out parameters, which need a
// callee known to match.
ShaderLanguage::Node *ShaderLanguage::_parse_call(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name) {
	OperatorNode *func = alloc_node<OperatorNode>();
	func->op = OP_CALL;
	VariableNode *funcname = alloc_node<VariableNode>();
	funcname->name = p_name;
	func->arguments.push_back(funcname);

	int carg = -1;
	const bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg);
	// A variable in an enclosing block hides a function of the same name. Declarations allow such
	// a variable, so the clash only shows when the name is called.
	for (BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->variables.has(p_name)) {
			_set_error("Expected function name");
			return nullptr;
		}
	}
	const int function_index = _record_call(p_name);
	_set_call_completion(p_block, p_name, carg);
	if (!ok) {
		return nullptr;
	}
	// Finds the overload that fits the argument types and sets the result type, on which the
	// operators around the call depend.
	if (!_validate_function_call(p_block, func, &func->result_type)) {
		_set_error("No matching function found for: '" + String(p_name) + "'");
		return nullptr;
	}
	completion_call_context = CALL_CONTEXT_GLOBAL;

	// The index is -1 for a built-in function, which has no FunctionNode, so the check of out
	// parameters below covers the functions the shader declares.
	const FunctionNode *callee = function_index != -1 ? shader->functions[function_index].function : nullptr;
	if (callee && !_check_out_arguments(callee, func, p_builtin_types)) {
		return nullptr;
	}
	return func;
}

// Returns the callee's place in the shader's function list, or -1, and notes the call in the
// function being parsed. A function enters the list before its body is read, so a call to itself
// is found as well.
int ShaderLanguage::_record_call(const StringName &p_name) {
	int index = -1;
	for (int i = 0; i < shader->functions.size(); i++) {
		if (shader->functions[i].name == p_name) {
			index = i;
			break;
		}
	}
	if (index == -1) {
		return -1; // a built-in function (or none)
	}
	// Outside a function body current_function is empty, no entry matches and nothing is recorded.
	for (int i = 0; i < shader->functions.size(); i++) {
		if (shader->functions[i].name == current_function) {
			// Elements of a Vector are changed through write, which first makes the shared data
			// its own.
			shader->functions.write[i].called_functions.insert(p_name);
			break;
		}
	}
	return index;
}

// An out or inout parameter writes back to its argument, so "f(1.0)" is refused for "void f(out
// float a)". The offset of 1 steps over the name node at the front of the call's arguments.
bool ShaderLanguage::_check_out_arguments(const FunctionNode *p_callee, const OperatorNode *p_call, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	for (int i = 0; i < p_callee->arguments.size() && i + 1 < p_call->arguments.size(); i++) {
		const ArgumentQualifier qualifier = p_callee->arguments[i].qualifier;
		if (qualifier != ARGUMENT_QUALIFIER_IN && _is_constant_argument(p_call->arguments[i + 1], p_builtin_types)) {
			_set_error(vformat("Constant value cannot be passed for '%s' parameter!", String(qualifier == ARGUMENT_QUALIFIER_OUT ? "out" : "inout")));
			return false;
		}
	}
	return true;
}

// Constant here means that nothing can be written to it. Besides literals that covers the result
// of an operator or call, which is a temporary value.
bool ShaderLanguage::_is_constant_argument(const Node *p_arg, const Map<StringName, BuiltInInfo> &p_builtin_types) const {
	switch (p_arg->type) {
		case Node::TYPE_CONSTANT:
		case Node::TYPE_OPERATOR:
			return true;
		case Node::TYPE_ARRAY: {
			const ArrayNode *an = static_cast<const ArrayNode *>(p_arg);
			// The result of an array method is a value and no element; an element can be written
			// unless the array is const.
			return an->member_call != nullptr || an->is_const;
		}
		case Node::TYPE_VARIABLE: {
			const VariableNode *vn = static_cast<const VariableNode *>(p_arg);
			// Four ways a name can be read-only: the flag on the node, a global constant, a
			// uniform, or a built-in whose own table marks it constant. The last is needed because
			// _parse_variable leaves is_const false on built-ins.
			return vn->is_const || shader->constants.has(vn->name) || shader->uniforms.has(vn->name) || (p_builtin_types.has(vn->name) && p_builtin_types[vn->name].constant);
		}
		default:
			return false;
	}
}

// Resolves a name that no "(" follows. What it finds decides the node: a variable gives a
// VariableNode, an array goes on to its index or method.
ShaderLanguage::Node *ShaderLanguage::_parse_variable(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name) {
	DataType data_type = TYPE_VOID;
	IdentifierType ident_type = IDENTIFIER_FUNCTION;
	bool is_const = false;
	int array_size = 0;

	// Right after an array's period only the array methods are names.
	const bool method = _call_context(p_block) != CALL_CONTEXT_GLOBAL;
	const bool found = method ? _find_method(p_block, p_name, &data_type) : _find_identifier(p_block, p_builtin_types, p_name, &data_type, &ident_type, &is_const, &array_size);
	if (!found) {
		_set_error("Unknown identifier in expression: " + String(p_name));
		return nullptr;
	}
	// A method leaves ident_type at its starting value, IDENTIFIER_FUNCTION, so it has to be
	// exempted here or each array method would be refused as a function.
	if (!method && ident_type == IDENTIFIER_FUNCTION) {
		_set_error("Can't use function as identifier: " + String(p_name));
		return nullptr;
	}
	// An array cannot stand as a value by itself: it must go on with "[" or ".", or the parse
	// fails there.
	if (array_size > 0) {
		return _parse_array_access(p_block, p_builtin_types, p_name, data_type, is_const, array_size);
	}
	VariableNode *varname = alloc_node<VariableNode>();
	varname->name = p_name;
	varname->datatype = data_type;
	// A read-only built-in is judged by its own table's flag, not as a
	// const: assigning to one (TIME = 1.0) gives "Assignment to constant
	// expression.", the message of every read-only built-in, and
	// "Constants cannot be modified." stays for the constants the shader
	// declares.
	varname->is_const = is_const && ident_type != IDENTIFIER_BUILTIN_VAR;
	return varname;
}

// Looks for an array method in the table of built-in functions, which ends with an entry without a
// name. Only entries of the block's current call context count, so sin is not found after an
// array's period.
bool ShaderLanguage::_find_method(const BlockNode *p_block, const StringName &p_name, DataType *r_type) const {
	const String name_text = p_name;
	for (int idx = 0; builtin_func_defs[idx].name; idx++) {
		if (builtin_func_defs[idx].call_context == _call_context(p_block) && name_text == builtin_func_defs[idx].name) {
			*r_type = builtin_func_defs[idx].return_type;
			return true;
		}
	}
	return false;
}

// Reads the "[index]" or ".method" after an array's name. The node is allocated once the inner
// parse has succeeded, and it holds either index_expression or member_call, not both.
ShaderLanguage::Node *ShaderLanguage::_parse_array_access(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, DataType p_type, bool p_is_const, int p_size) {
	const Token tk = _get_token();
	if (tk.type != TK_BRACKET_OPEN && tk.type != TK_PERIOD) {
		_set_error("Expected '[' or '.'");
		return nullptr;
	}
	ArrayNode *arrname = nullptr;
	if (tk.type == TK_PERIOD) {
		Node *call = _parse_array_method(p_block, p_builtin_types);
		if (!call) {
			return nullptr;
		}
		arrname = alloc_node<ArrayNode>();
		arrname->member_call = call;
		// A method call has its own type, such as the int of a length, and the element type is
		// used only for an indexed access.
		arrname->datatype = call->get_datatype();
	} else {
		Node *index = _parse_array_index(p_block, p_builtin_types, p_size);
		if (!index) {
			return nullptr;
		}
		arrname = alloc_node<ArrayNode>();
		arrname->index_expression = index;
		arrname->datatype = p_type;
	}
	arrname->name = p_name;
	arrname->is_const = p_is_const;
	return arrname;
}

ShaderLanguage::Node *ShaderLanguage::_parse_array_method(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	completion_call_context = CALL_CONTEXT_ARRAY;
	// Global initialisers are parsed without a block, so their context is kept in a member of the
	// parser instead. It is taken by reference because the same place must be reset after the
	// parse.
	CallContext &context = p_block ? p_block->call_context : global_call_context;
	context = CALL_CONTEXT_ARRAY;
	// The whole expression after the period is parsed in the array context,
	// so only the array methods are names in it.
	Node *call = _parse_expression_nested(p_block, p_builtin_types);
	// Both contexts go back to global here, not when the next call is
	// validated: a member named without a call (int m = k.length;)
	// validates none, and the next ordinary call (float s = sin(1.0);)
	// would be looked up among the array methods and fail as "No matching
	// function found for: 'sin'".
	context = CALL_CONTEXT_GLOBAL;
	completion_call_context = CALL_CONTEXT_GLOBAL;
	return call;
}

// An index expression after "["; another type than int or uint fails with p_message.
ShaderLanguage::Node *ShaderLanguage::_parse_integer_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_message) {
	Node *index = _parse_and_reduce_expression(p_block, p_builtin_types);
	// A null index passes through unchanged, as the failed parse has already set its message and a
	// second one must not be put over it.
	if (index && index->get_datatype() != TYPE_INT && index->get_datatype() != TYPE_UINT) {
		_set_error(p_message);
		return nullptr;
	}
	return index;
}

// Indexes an array. Unlike a vector or matrix, an array may take an index that is not constant,
// and then no range is checked here.
ShaderLanguage::Node *ShaderLanguage::_parse_array_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, int p_size) {
	Node *index = _parse_integer_index(p_block, p_builtin_types, "Only integer expressions are allowed for indexing");
	if (!index) {
		return nullptr;
	}
	if (index->type == Node::TYPE_CONSTANT) {
		const ConstantNode *cnode = static_cast<const ConstantNode *>(index);
		if (!cnode->values.empty()) {
			// Read as a signed value for int and uint alike, so a uint above 2147483647 appears
			// negative and is refused as well. With a size of 3 the accepted values are 0, 1 and
			// 2.
			const int value = cnode->values[0].sint;
			if (value < 0 || value >= p_size) {
				_set_error(vformat("Index [%s] out of range [%s..%s]", value, 0, p_size - 1));
				return nullptr;
			}
		}
	}
	return _expect(TK_BRACKET_CLOSE, "Expected ']'") ? index : nullptr;
}

// Applies the postfixes from left to right, each result being the owner of the next: in "m[1].xy"
// the index gives a column and the swizzle is taken of that column. A failed step sets expr to
// null and ends the loop.
ShaderLanguage::Node *ShaderLanguage::_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand) {
	Node *expr = p_operand;
	while (expr) {
		const TkPos pos = _get_tkpos();
		const Token tk = _get_token();
		switch (tk.type) {
			// A cursor after an operand is dropped. This break leaves the switch, not the loop, so
			// the postfixes after the cursor are still read.
			case TK_CURSOR:
				break;
			case TK_PERIOD:
				expr = _parse_member(p_block, expr);
				break;
			case TK_BRACKET_OPEN:
				expr = _parse_index(p_block, p_builtin_types, expr);
				break;
			case TK_OP_INCREMENT:
			case TK_OP_DECREMENT:
				expr = _parse_post_increment(p_builtin_types, expr, tk.type);
				break;
			default:
				// The token is no postfix and belongs to the expression, as an infix operator or
				// as its end.
				_set_tkpos(pos);
				return expr;
		}
	}
	return nullptr;
}

// Reads the name after a period on anything but an array name; the only members are swizzles.
ShaderLanguage::Node *ShaderLanguage::_parse_member(BlockNode *p_block, Node *p_owner) {
	StringName identifier;
	if (_get_completable_identifier(p_block, COMPLETION_MEMBER, identifier)) {
		// The completion needs the owner's type to offer its members. It is set before the name is
		// checked, so a cursor right after the period, with no letter typed, still gets it.
		completion_base_type = p_owner->get_datatype();
	}
	if (identifier == StringName()) {
		_set_error("Expected identifier as member");
		return nullptr;
	}
	const DataType owner_type = p_owner->get_datatype();
	const String name = identifier;
	// Checked against the owner's type, so a scalar, a matrix or a wrong letter gives TYPE_VOID
	// and ends in the error below.
	const DataType member_type = swizzle_type(owner_type, name);
	if (member_type == TYPE_VOID) {
		_set_error("Invalid member for " + get_datatype_name(owner_type) + " expression: ." + name);
		return nullptr;
	}
	MemberNode *mn = alloc_node<MemberNode>();
	mn->base_type = owner_type;
	mn->datatype = member_type;
	mn->name = name;
	mn->owner = p_owner;
	return mn;
}

// Indexes a vector or a matrix, with a constant only. The index is parsed before the owner is
// examined, so an error inside the index is reported first.
ShaderLanguage::Node *ShaderLanguage::_parse_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_owner) {
	Node *index = _parse_integer_index(p_block, p_builtin_types, "Only integer datatypes are allowed for indexing");
	if (!index) {
		return nullptr;
	}
	DataType element_type = TYPE_VOID;
	uint32_t count = 0;
	if (!indexed_type(p_owner->get_datatype(), element_type, count)) {
		_set_error("Object of type '" + get_datatype_name(p_owner->get_datatype()) + "' can't be indexed");
		return nullptr;
	}
	if (index->type != Node::TYPE_CONSTANT) {
		_set_error("Only integer constants are allowed as index at the moment");
		return nullptr;
	}
	const ConstantNode *cnode = static_cast<const ConstantNode *>(index);
	// Reading the constant as unsigned makes one comparison cover both ends: -1 reads as
	// 4294967295 and is above any count. For a vec3 the count is 3 and the message names the range
	// 0-2.
	if (cnode->values.empty() || cnode->values[0].uint >= count) {
		_set_error("Index out of range (0-" + itos(count - 1) + ")");
		return nullptr;
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OP_INDEX;
	// The type is already known from indexed_type, so this operator does not go through
	// _validate_operator.
	op->result_type = element_type;
	op->arguments.push_back(p_owner);
	op->arguments.push_back(index);
	return _expect(TK_BRACKET_CLOSE, "Expected ']' after indexing expression") ? op : nullptr;
}

// Makes "a++" or "a--" an operator node around its operand. The type is checked first, then that
// the operand can be assigned to, which rules out constants and temporary results.
ShaderLanguage::Node *ShaderLanguage::_parse_post_increment(const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand, TokenType p_token) {
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_token == TK_OP_DECREMENT ? OP_POST_DECREMENT : OP_POST_INCREMENT;
	op->arguments.push_back(p_operand);
	if (!_validate_operator(op, &op->result_type)) {
		_set_error("Invalid base type for increment/decrement operator");
		return nullptr;
	}
	if (!_validate_assign(p_operand, p_builtin_types)) {
		_set_error("Invalid use of increment/decrement operator in constant expression.");
		return nullptr;
	}
	return op;
}

// The operator to reduce next: the smallest priority, the leftmost of
// equals; -1 when the list holds none.
int ShaderLanguage::_next_operator(const Vector<Expression> &p_expression) {
	int next = -1;
	// Starts high so that the first operator found takes its place. The strict comparison below
	// then keeps the leftmost of equals, which makes "a - b - c" mean (a - b) - c.
	int min_priority = 0xFFFFF;
	for (int i = 0; i < p_expression.size(); i++) {
		if (p_expression[i].is_op && _operator_priority(p_expression[i].op) < min_priority) {
			next = i;
			min_priority = _operator_priority(p_expression[i].op);
		}
	}
	return next;
}

// Each round turns one operator and its operands into one operand, so the list shrinks until a
// single node is left. With multiplication of the smaller priority, "a + b * c" goes from a, +, b,
// *, c to a, +, (b * c) and then to one node.
ShaderLanguage::Node *ShaderLanguage::_reduce_by_priority(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression) {
	while (p_expression.size() > 1) {
		const int next_op = _next_operator(p_expression);
		// More than one item without an operator would be two operands in a row, which
		// _parse_expression does not produce.
		if (next_op == -1) {
			_set_error("Parser bug...");
			return nullptr;
		}
		bool reduced = false;
		switch (_operator_kind(p_expression[next_op].op)) {
			case OPERATOR_PREFIX:
				reduced = _reduce_prefix_run(p_builtin_types, p_expression, next_op);
				break;
			case OPERATOR_SELECT:
				reduced = _reduce_select(p_expression, next_op) != nullptr;
				break;
			case OPERATOR_BINARY:
				reduced = _reduce_binary(p_builtin_types, p_expression, next_op) != nullptr;
				break;
			default:
				ERR_FAIL_V(nullptr); // an operator outside the table
		}
		// The reducer that failed has set the message, and the half-reduced list is dropped.
		if (!reduced) {
			return nullptr;
		}
	}
	return p_expression[0].node;
}

// The prefix operators from p_at up to their operand, innermost first.
bool ShaderLanguage::_reduce_prefix_run(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression, int p_at) {
	// For "-~a" the list is negate, invert, a, and expr_pos ends at 2. The loop below builds ~a in
	// slot 1, removes slot 2, and then builds -(~a) in slot 0.
	int expr_pos = p_at;
	while (p_expression[expr_pos].is_op) {
		expr_pos++;
		if (expr_pos == p_expression.size()) {
			_set_error("Unexpected end of expression...");
			return false;
		}
	}
	for (int i = expr_pos - 1; i >= p_at; i--) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_expression[i].op;
		// These two write to their operand, so it must be assignable; the other prefix operators
		// only read it.
		if ((op->op == OP_INCREMENT || op->op == OP_DECREMENT) && !_validate_assign(p_expression[i + 1].node, p_builtin_types)) {
			_set_error("Can't use increment/decrement operator in constant expression.");
			return false;
		}
		op->arguments.push_back(p_expression[i + 1].node);
		// The operator's own slot becomes the operand, which is what the next round, one place to
		// the left, finds at i + 1.
		p_expression.write[i] = operand_item(op);
		if (!_validate_operator(op, &op->result_type)) {
			_set_error("Invalid arguments to unary operator '" + get_operator_text(op->op) + "' :" + operand_types(op));
			return false;
		}
		// Removed last, as the operand has to stay in the list until the new node holds it.
		p_expression.remove(i + 1);
	}
	return true;
}

// "c ? a : b" around p_at, as one operator node.
ShaderLanguage::Node *ShaderLanguage::_reduce_select(Vector<Expression> &p_expression, int p_at) {
	// For "c ? a : b" the list is c, ?, a, :, b with p_at at 1. The operands are taken from p_at -
	// 1, p_at + 1 and p_at + 3, and the ":" must stand at p_at + 2.
	if (p_at < 1 || p_at >= (p_expression.size() - 1)) {
		_set_error("Parser bug...");
		ERR_FAIL_V(nullptr);
	}
	// By now the middle part must have been reduced to one operand. If anything but the ":"
	// follows it, or the list ends as in "c ? a", the select has no second half.
	if (p_at + 2 >= p_expression.size() || !p_expression[p_at + 2].is_op || p_expression[p_at + 2].op != OP_SELECT_ELSE) {
		_set_error("Missing matching ':' for select operator");
		return nullptr;
	}
	// The places on both sides must hold operands; an operator still standing there would make the
	// read of node meaningless.
	if (p_at + 3 >= p_expression.size() || p_expression[p_at + 1].is_op || p_expression[p_at + 3].is_op || p_expression[p_at - 1].is_op) {
		_set_error("Missing matching ':' for select operator");
		return nullptr;
	}
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_expression[p_at].op;
	op->arguments.push_back(p_expression[p_at - 1].node);
	op->arguments.push_back(p_expression[p_at + 1].node);
	op->arguments.push_back(p_expression[p_at + 3].node);
	p_expression.write[p_at - 1] = operand_item(op);
	if (!_validate_operator(op, &op->result_type)) {
		_set_error("Invalid argument to ternary ?: operator: " + operand_types(op));
		return nullptr;
	}
	// Each removal moves the rest down, so removing four times at the same index takes away "?",
	// a, ":" and b. The result waits in the slot before them.
	for (int i = 0; i < 4; i++) {
		p_expression.remove(p_at);
	}
	return op;
}

// Joins the operands left and right of p_at. The reduction comes here for plain and for assigning
// operators, and the latter also need a left side that can be written to.
ShaderLanguage::Node *ShaderLanguage::_reduce_binary(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression, int p_at) {
	if (p_at < 1 || p_at >= (p_expression.size() - 1)) {
		_set_error("Parser bug...");
		ERR_FAIL_V(nullptr);
	}
	// A prefix operator still standing beside the operator means that the priorities let the
	// binary one go first, which the reduction does not support.
	if (p_expression[p_at - 1].is_op || p_expression[p_at + 1].is_op) {
		_set_error("Parser bug...");
		ERR_FAIL_V(nullptr);
	}
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_expression[p_at].op;
	// Checked before the types, so an assignment to a constant is reported as such. The validator
	// supplies the message because there is more than one reason to refuse.
	if (_is_operator_assign(op->op)) {
		String assign_message;
		if (!_validate_assign(p_expression[p_at - 1].node, p_builtin_types, &assign_message)) {
			_set_error(assign_message);
			return nullptr;
		}
	}
	op->arguments.push_back(p_expression[p_at - 1].node);
	op->arguments.push_back(p_expression[p_at + 1].node);
	// The slot is already an operand, so exchanging its node is enough.
	p_expression.write[p_at - 1].node = op;
	if (!_validate_operator(op, &op->result_type)) {
		_set_error("Invalid arguments to operator '" + get_operator_text(op->op) + "' :" + operand_types(op));
		return nullptr;
	}
	// The first removal takes the operator, the second the right operand that has moved into its
	// place, leaving the new node in the slot of the left operand.
	p_expression.remove(p_at);
	p_expression.remove(p_at);
	return op;
}

// The usual way to read an expression. _parse_array_method goes to the nested parse directly and
// leaves the reduction to the expression that holds the array.
ShaderLanguage::Node *ShaderLanguage::_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Node *expr = _parse_expression_nested(p_block, p_builtin_types);
	if (!expr) {
		return nullptr;
	}
	return _reduce_expression(p_block, expr);
}

// ---- statements ----

bool ShaderLanguage::_ends_section(const BlockNode *p_block) const {
	// Walks up through all parents, so a jump deep inside an if, a loop or a braced block of a
	// section is recognised as well.
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->block_type == BlockNode::BLOCK_TYPE_CASE || b->block_type == BlockNode::BLOCK_TYPE_DEFAULT) {
			return true;
		}
	}
	return false;
}

// Reads the contents of a block one level deeper. With p_just_one a single statement is read,
// which may itself be a braced block; otherwise reading goes on to the closing brace. The other
// two flags say whether break and continue may stand in it.
Error ShaderLanguage::_parse_block_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	if (!_enter_nesting()) {
		return ERR_PARSE_ERROR;
	}
	Error err = _parse_block(p_block, p_builtin_types, p_just_one, p_can_break, p_can_continue);
	_leave_nesting();
	return err;
}

// The parent link is how names and the enclosing function are found from inside, so it has to be
// set before the block is parsed. parent_function is left unset here; _parse_function sets it on a
// function's body.
ShaderLanguage::BlockNode *ShaderLanguage::_new_block(BlockNode *p_parent) {
	BlockNode *block = alloc_node<BlockNode>();
	block->parent_block = p_parent;
	return block;
}

// Appends a control flow node to p_block. A null expression or body is left out, so a plain
// "return;" has an empty expressions list. The node is returned so that the caller can add an else
// body or the step of a for.
ShaderLanguage::ControlFlowNode *ShaderLanguage::_add_flow(BlockNode *p_block, FlowOperation p_op, Node *p_expression, BlockNode *p_body) {
	ControlFlowNode *flow = alloc_node<ControlFlowNode>();
	flow->flow_op = p_op;
	if (p_expression) {
		flow->expressions.push_back(p_expression);
	}
	if (p_body) {
		flow->blocks.push_back(p_body);
	}
	p_block->statements.push_back(flow);
	return flow;
}

// Reads "(expression)". TYPE_VOID as p_type means that any type is accepted, and then
// p_type_message is not used and may be null.
ShaderLanguage::Node *ShaderLanguage::_parse_condition(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_open_message, DataType p_type, const char *p_type_message) {
	if (!_expect(TK_PARENTHESIS_OPEN, p_open_message)) {
		return nullptr;
	}
	Node *condition = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!condition) {
		return nullptr;
	}
	if (p_type != TYPE_VOID && condition->get_datatype() != p_type) {
		_set_error(p_type_message);
		return nullptr;
	}
	return _expect(TK_PARENTHESIS_CLOSE, "Expected ')' after expression") ? condition : nullptr;
}

// p_tk is the first token of the declaration and has been consumed. Constness, precision and type
// are gathered once in var and then shared by the names of the list, as in "const float a = 1.0, b
// = 2.0;".
Error ShaderLanguage::_parse_local_declaration(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk) {
	Token tk = p_tk;
	BlockNode::Variable var;
	var.is_const = tk.type == TK_CONST;
	if (var.is_const) {
		tk = _get_token();
	}
	var.precision = _parse_precision(tk);
	// A precision word must be followed by a real type; void is refused here.
	if (var.precision != PRECISION_DEFAULT && !is_token_nonvoid_datatype(tk.type)) {
		return _error("Expected datatype after precision");
	}
	if (!is_token_variable_datatype(tk.type)) {
		return _error("Invalid data type for variable (samplers not allowed)");
	}
	var.type = get_token_datatype(tk.type);
	if (_validate_datatype(var.type) != OK) {
		return ERR_PARSE_ERROR;
	}

	StringName name;
	if (!_expect_identifier("Expected identifier after type", name)) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		// tk carries the token after this variable to the separator below, which puts the next
		// name in name and starts another round.
		Error err = _parse_local_variable(p_block, p_builtin_types, name, var, tk);
		if (err != OK) {
			return err;
		}
		bool ended = false;
		err = _parse_list_separator(tk, "Expected ',' or ';' after variable", name, ended);
		if (err != OK || ended) {
			return err;
		}
	}
}

// Shared by local declarations and global constants. A semicolon sets r_ended; a comma reads the
// next name into r_name, so after OK the caller has to look at r_ended before it goes on.
Error ShaderLanguage::_parse_list_separator(const Token &p_tk, const char *p_message, StringName &r_name, bool &r_ended) {
	r_ended = p_tk.type == TK_SEMICOLON;
	if (r_ended) {
		return OK;
	}
	if (p_tk.type != TK_COMMA) {
		return _error(p_message);
	}
	return _expect_identifier("Expected identifier after type", r_name) ? OK : ERR_PARSE_ERROR;
}

// One name of a declaration (p_var holds what its names share) with its
// size or value; r_tk is the token after it.
Error ShaderLanguage::_parse_local_variable(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, const BlockNode::Variable &p_var, Token &r_tk) {
	// Left uninitialised because it is read only when the name was found. The name of a function
	// may be taken again for a variable; anything else found is a redefinition.
	IdentifierType itype;
	if (_find_identifier(p_block, p_builtin_types, p_name, nullptr, &itype) && itype != IDENTIFIER_FUNCTION) {
		return _redefinition(p_name);
	}
	// A copy for each name, because the size belongs to the name and not to the list: in "float
	// a[2], b;" b must not inherit the 2.
	BlockNode::Variable var = p_var;
	var.line = token_line;
	var.array_size = 0;

	r_tk = _get_token();
	Error err = OK;
	if (r_tk.type == TK_BRACKET_OPEN) {
		err = _parse_local_array(p_block, p_builtin_types, p_name, var, r_tk);
	} else if (r_tk.type == TK_OP_ASSIGN) {
		err = _parse_local_initializer(p_block, p_builtin_types, p_name, var, r_tk);
	} else if (var.is_const) {
		err = _error("Expected initialization of constant");
	} else {
		// Each name gets a declaration statement of its own, so "float a, b;" becomes two
		// statements in source order.
		VariableDeclarationNode *node = alloc_node<VariableDeclarationNode>();
		node->datatype = var.type;
		node->precision = var.precision;
		VariableDeclarationNode::Declaration decl;
		decl.name = p_name;
		node->declarations.push_back(decl);
		p_block->statements.push_back(node);
	}
	if (err == OK) {
		// Registered only after the value has been parsed, so in "float x = x + 1.0;" the x on the
		// right is not the one being declared.
		p_block->variables[p_name] = var;
	}
	return err;
}

// "= value" of one variable; r_tk is the token after it.
Error ShaderLanguage::_parse_local_initializer(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, const BlockNode::Variable &p_var, Token &r_tk) {
	VariableDeclarationNode *node = alloc_node<VariableDeclarationNode>();
	node->datatype = p_var.type;
	node->precision = p_var.precision;
	node->is_const = p_var.is_const;
	VariableDeclarationNode::Declaration decl;
	decl.name = p_name;

	Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	// The type check alone would let a call through, since the result of a function can have the
	// right type.
	if (p_var.is_const && is_call(n)) {
		return _error("Expected constant expression after '='");
	}
	decl.initializer = n;
	// The declaration is added to the block only when this passes, so no statement with a wrong
	// value is left behind.
	if (!_check_value_type(p_var.type, n)) {
		return ERR_PARSE_ERROR;
	}
	// Read here because the caller decides by this token whether the list goes on or ends.
	r_tk = _get_token();
	node->declarations.push_back(decl);
	p_block->statements.push_back(node);
	return OK;
}

// "[size]" of one variable and its optional values; r_var gets the size,
// r_tk is the token after the declaration.
Error ShaderLanguage::_parse_local_array(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, BlockNode::Variable &r_var, Token &r_tk) {
	// Starts just after "[". Three forms are accepted: "a[2]", "a[2] = values" and "a[] = values";
	// the last takes its size from the values.
	if (_is_low_end() && r_var.is_const) {
		return _error("Local const arrays are supported only on high-end platform!");
	}
	ArrayDeclarationNode *node = alloc_node<ArrayDeclarationNode>();
	node->datatype = r_var.type;
	node->precision = r_var.precision;
	node->is_const = r_var.is_const;
	ArrayDeclarationNode::Declaration decl;
	decl.name = p_name;
	decl.size = 0U;

	const Token tk = _get_token();
	const bool unknown_size = tk.type == TK_BRACKET_CLOSE;
	if (!unknown_size) {
		// The size must be written as a literal, since the token is judged and not an expression.
		const int32_t size = array_size_literal(tk);
		if (size < 1) {
			return _error("Expected integer constant > 0 or ']'");
		}
		// Kept twice: in the declaration, for the output, and in the variable, where later index
		// expressions are checked against it.
		r_var.array_size = size;
		decl.size = uint32_t(r_var.array_size);
		if (!_expect(TK_BRACKET_CLOSE, "Expected ']'")) {
			return ERR_PARSE_ERROR;
		}
	}

	r_tk = _get_token();
	if (r_tk.type != TK_OP_ASSIGN) {
		// Without "=" an empty "[]" has nothing to take a size from, and a const array would have
		// no values.
		if (unknown_size) {
			return _error("Expected array initialization");
		}
		if (r_var.is_const) {
			return _error("Expected initialization of constant");
		}
	} else {
		Error err = _parse_local_array_values(p_block, p_builtin_types, r_var, unknown_size, decl, r_tk);
		if (err != OK) {
			return err;
		}
	}
	node->declarations.push_back(decl);
	p_block->statements.push_back(node);
	return OK;
}

// After the "=" of an array: "{ values }" or "type[size](values)".
Error ShaderLanguage::_parse_local_array_values(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, BlockNode::Variable &r_var, bool p_unknown_size, ArrayDeclarationNode::Declaration &r_decl, Token &r_tk) {
	if (_is_low_end()) {
		return _error("Array initialization is supported only on high-end platform!");
	}
	// "{" leads straight to the values. Anything else must be the array's type again, as in
	// "float[2](1.0, 2.0)".
	r_tk = _get_token();
	const bool braces = r_tk.type == TK_CURLY_BRACKET_OPEN;
	bool parens = false;
	if (!braces) {
		// The constructor form is compared with the declared size, so it cannot be used when the
		// size is still open.
		if (p_unknown_size) {
			return _error("Expected '{'");
		}
		Error err = _parse_array_constructor_type(p_block, p_builtin_types, r_var, r_tk);
		if (err != OK) {
			return err;
		}
		if (r_tk.type == TK_CURLY_BRACKET_OPEN) {
			return _error("Expected '('");
		}
		parens = r_tk.type == TK_PARENTHESIS_OPEN;
	}
	if (!braces && !parens) {
		return OK; // a constructor type without values: the list goes on at r_tk
	}

	// The values must close with the partner of the bracket that opened them.
	const TokenType close = braces ? TK_CURLY_BRACKET_CLOSE : TK_PARENTHESIS_CLOSE;
	while (true) {
		// At least one value is needed, and one after each comma, because the expression parse
		// fails on a closing bracket.
		Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!n) {
			return ERR_PARSE_ERROR;
		}
		if (r_var.is_const && is_call(n)) {
			return _error("Expected constant expression");
		}
		if (!_check_value_type(r_var.type, n)) {
			return ERR_PARSE_ERROR;
		}
		const TokenType next = _get_token().type;
		if (next != TK_COMMA && next != close) {
			return _error(braces ? "Expected '}' or ','" : "Expected ')' or ','");
		}
		r_decl.initializer.push_back(n);
		if (next == close) {
			break;
		}
	}
	// An open size becomes the number of values: "int a[] = { 4, 5, 6 };" declares 3. A written
	// size must match exactly, so too few values are an error as well as too many.
	if (p_unknown_size) {
		r_decl.size = uint32_t(r_decl.initializer.size());
		r_var.array_size = r_decl.initializer.size();
	} else if (int(r_decl.size) != r_decl.initializer.size()) {
		return _error("Array size mismatch");
	}
	r_tk = _get_token();
	return OK;
}

// "[precision] type[size]" before the values of an array, which must name
// the array's own type and size; r_tk is the token after it.
Error ShaderLanguage::_parse_array_constructor_type(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const BlockNode::Variable &p_var, Token &r_tk) {
	// r_tk is the first token of the type on entry and the token after "]" on return.
	const DataPrecision precision = _parse_precision(r_tk);
	if (precision != PRECISION_DEFAULT && !is_token_nonvoid_datatype(r_tk.type)) {
		return _error("Expected datatype after precision");
	}
	if (!is_token_variable_datatype(r_tk.type)) {
		return _error("Invalid data type for array");
	}
	const DataType type = get_token_datatype(r_tk.type);
	if (!_expect(TK_BRACKET_OPEN, "Expected '['")) {
		return ERR_PARSE_ERROR;
	}
	int size = p_var.array_size; // "type[]" takes the declared size
	if (!_accept(TK_BRACKET_CLOSE)) {
		// A whole expression is parsed here, unlike the size of the declaration, and it must have
		// been reduced to one positive int constant.
		Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!n || n->type != Node::TYPE_CONSTANT || n->get_datatype() != TYPE_INT || static_cast<ConstantNode *>(n)->values.size() != 1 || static_cast<ConstantNode *>(n)->values[0].sint <= 0) {
			return _error("Expected single integer constant > 0");
		}
		size = static_cast<ConstantNode *>(n)->values[0].sint;
		if (!_expect(TK_BRACKET_CLOSE, "Expected ']'")) {
			return ERR_PARSE_ERROR;
		}
	}
	r_tk = _get_token();
	// Precision, type and size must all agree with the declaration. For "float a[3] =
	// float[2](...)" the message says that 'float[2]' cannot be converted to 'float[3]'.
	if (precision != p_var.precision || type != p_var.type || size != p_var.array_size) {
		return _error("Cannot convert from '" + _array_type_text(precision, type, size) + "' to '" + _array_type_text(p_var.precision, p_var.type, p_var.array_size) + "'");
	}
	return OK;
}

// Writes the type as the message shows it, such as "vec3[4]", with the precision in front only
// when one was given.
String ShaderLanguage::_array_type_text(DataPrecision p_precision, DataType p_type, int p_size) {
	const String precision = p_precision != PRECISION_DEFAULT ? get_precision_name(p_precision) + " " : String();
	return precision + get_datatype_name(p_type) + "[" + itos(p_size) + "]";
}

// Reads one case or default with its statements. The keyword has been consumed and is handed over
// in p_tk.
Error ShaderLanguage::_parse_case(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk) {
	if (p_block->block_type != BlockNode::BLOCK_TYPE_SWITCH) {
		return _error(p_tk.type == TK_CF_CASE ? "case must be placed within switch block" : "default must be placed within switch block");
	}
	BlockNode *section = _new_block(p_block);
	ConstantNode *label = nullptr;
	if (p_tk.type == TK_CF_CASE) {
		// The label is read token by token. An expression parse would take the ":" after it for
		// the second half of a select and go on reading.
		Token tk = _get_token();
		const bool negative = tk.type == TK_OP_SUB;
		if (negative) {
			tk = _get_token();
		}
		if (tk.type != TK_INT_CONSTANT) {
			return _error("Expected integer constant");
		}
		// For -2147483648 the literal 2147483648 is one too large for an int and keeps the bits
		// 0x80000000; negating them gives the same bits, which are the label wanted.
		const int32_t value = int_literal(tk.constant);
		// Negated as the two's complement, so the most negative label keeps its bits.
		const int32_t constant = negative ? int32_t(0u - uint32_t(value)) : value;
		if (!_expect(TK_COLON, "Expected ':'")) {
			return ERR_PARSE_ERROR;
		}
		label = alloc_node<ConstantNode>();
		ConstantNode::Value v;
		v.sint = constant;
		label->values.push_back(v);
		label->datatype = TYPE_INT;
		section->block_type = BlockNode::BLOCK_TYPE_CASE;
	} else {
		if (!_expect(TK_COLON, "Expected ':'")) {
			return ERR_PARSE_ERROR;
		}
		section->block_type = BlockNode::BLOCK_TYPE_DEFAULT;
	}
	// The node enters the switch before its statements are read. _parse_switch_sections later
	// looks at this last entry to learn which kind of section it was.
	_add_flow(p_block, label ? FLOW_OP_CASE : FLOW_OP_DEFAULT, label, section);
	// A section of an enclosing switch keeps its own open brace apart.
	const bool outer_brace_left_open = brace_left_open;
	brace_left_open = false;
	// A section holds any number of statements and may be left by a break. Continue is not allowed
	// by the flag, and _parse_statement decides by loop_depth what one means here.
	const Error err = _parse_block_nested(section, p_builtin_types, false, true, false);
	brace_left_open = outer_brace_left_open;
	return err;
}

// Reads the value, the braces and the sections, and compares the labels once all of them are
// known.
Error ShaderLanguage::_parse_switch(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (_is_low_end()) {
		return _error("\"switch\" operator is supported only on high-end platform!");
	}
	// Only int is accepted, not uint, in keeping with the labels, which are made as int constants.
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after switch", TYPE_INT, "Expected integer expression");
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	if (!_expect(TK_CURLY_BRACKET_OPEN, "Expected '{' after switch statement")) {
		return ERR_PARSE_ERROR;
	}
	BlockNode *switch_block = _new_block(p_block);
	switch_block->block_type = BlockNode::BLOCK_TYPE_SWITCH;
	_add_flow(p_block, FLOW_OP_SWITCH, n, switch_block);

	Error err = _parse_switch_sections(switch_block, p_builtin_types);
	if (err != OK) {
		return err;
	}
	return _check_case_labels(switch_block);
}

// Each round reads one section. It ends at a jump, at the next label or at the switch's closing
// brace, and the three cases leave the position in different places, which the steps below sort
// out.
Error ShaderLanguage::_parse_switch_sections(BlockNode *p_switch, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	TokenType prev_type = TK_CF_CASE;
	while (true) {
		// Cleared before each section because a switch nested in the one before may have used the
		// same flag.
		section_closed_switch = false;
		// One statement of a switch block is one labelled section. An empty switch fails here,
		// since a closing brace is refused where one statement is required.
		if (_parse_block_nested(p_switch, p_builtin_types, true, true, false) != OK) {
			return ERR_PARSE_ERROR;
		}
		// A section that ran into the switch's closing brace consumed it:
		// the switch ends there, and the next token belongs to the caller.
		if (section_closed_switch) {
			section_closed_switch = false;
			return OK;
		}
		// The section just read: a default one allows no section after it.
		if (p_switch->statements.back()) {
			// The cast needs no check: _parse_block lets nothing but case and default into a
			// switch block, and both are stored as control flow nodes.
			const ControlFlowNode *last = static_cast<const ControlFlowNode *>(p_switch->statements.back()->get());
			prev_type = last->flow_op == FLOW_OP_DEFAULT ? TK_CF_DEFAULT : TK_CF_CASE;
		}
		// Looks ahead by one token. A label is put back for the next round, which reads it through
		// _parse_block.
		const TkPos pos = _get_tkpos();
		const Token tk = _get_token();
		if (tk.type != TK_CF_CASE && tk.type != TK_CF_DEFAULT) {
			return OK; // the switch's closing brace
		}
		// The default section has to come last and may appear once, so any label after it is an
		// error.
		if (prev_type == TK_CF_DEFAULT) {
			return _error(tk.type == TK_CF_CASE ? "Cases must be defined before default case." : "Default case must be defined only once.");
		}
		prev_type = tk.type;
		_set_tkpos(pos);
	}
}

// Compares the labels by their 32-bit value and not by how they are written: 4294967295 is stored
// as -1, so it clashes with "case -1:".
Error ShaderLanguage::_check_case_labels(const BlockNode *p_switch) {
	Set<int> constants;
	for (const List<Node *>::Element *E = p_switch->statements.front(); E; E = E->next()) {
		const ControlFlowNode *flow = static_cast<const ControlFlowNode *>(E->get());
		if (flow && flow->flow_op == FLOW_OP_CASE) {
			const ConstantNode *cn = static_cast<const ConstantNode *>(flow->expressions[0]);
			if (!cn || cn->values.empty()) {
				return ERR_PARSE_ERROR;
			}
			if (constants.has(cn->values[0].sint)) {
				return _error("Duplicated case label: '" + itos(cn->values[0].sint) + "'");
			}
			constants.insert(cn->values[0].sint);
		}
	}
	return OK;
}

// Reads statements until the closing brace, an early end signalled by a statement, or the first
// statement when p_just_one is set. The closing brace is consumed here, except where a jump ends
// the block before it.
Error ShaderLanguage::_parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	while (true) {
		// Cleared for each statement, so the flag speaks only of the last one read. Left from a
		// loop or an if before, it would make a later braced block seem to end in a jump.
		ended_by_jump = false;
		// Kept because the token is read only to choose the kind of statement; an expression or
		// the next label has to be read again from here.
		const TkPos pos = _get_tkpos();
		const Token tk = _get_token();

		if (p_block && p_block->block_type == BlockNode::BLOCK_TYPE_SWITCH) {
			if (tk.type != TK_CF_CASE && tk.type != TK_CF_DEFAULT && tk.type != TK_CURLY_BRACKET_CLOSE) {
				return _error("Switch may contains only case and default blocks");
			}
		}

		if (tk.type == TK_CURLY_BRACKET_CLOSE) {
			// A body of one statement, as after "if (a)", cannot be empty, so a brace in its place
			// is an error.
			if (p_just_one) {
				return _error("Unexpected '}'");
			}
			if (p_block->block_type == BlockNode::BLOCK_TYPE_CASE || p_block->block_type == BlockNode::BLOCK_TYPE_DEFAULT) {
				// The brace of a braced block that a jump ended early ends the
				// section; the switch's own brace is still to come.
				if (brace_left_open) {
					brace_left_open = false;
				} else {
					// The section has consumed the brace of the switch. _parse_switch_sections
					// reads this flag and stops without looking for another brace.
					section_closed_switch = true;
				}
			}
			return OK;
		}

		bool block_ends = false;
		const Error err = _parse_statement(p_block, p_builtin_types, tk, pos, p_can_break, p_can_continue, block_ends);
		// A section ended by a jump returns without having met a brace, which is then still to be
		// read by the block or switch around it.
		if (err != OK || block_ends || p_just_one) {
			return err;
		}
	}
}

// Chooses the parser by the first token, which has been consumed; p_pos is the place before it.
// r_block_ends is set when the statement also ends the block that holds it, and is left alone
// otherwise.
Error ShaderLanguage::_parse_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const Token &p_tk, TkPos p_pos, bool p_can_break, bool p_can_continue, bool &r_block_ends) {
	switch (p_tk.type) {
		case TK_CURLY_BRACKET_OPEN:
			return _parse_braced_block(p_block, p_builtin_types, p_can_break, p_can_continue, r_block_ends);
		case TK_CF_IF:
			return _parse_if(p_block, p_builtin_types, p_can_break, p_can_continue);
		case TK_CF_SWITCH: {
			const Error err = _parse_switch(p_block, p_builtin_types);
			if (err == OK) {
				ended_by_jump = false; // a jump inside the switch ended one of its sections only
			}
			return err;
		}
		case TK_CF_CASE:
		case TK_CF_DEFAULT:
			// Set for both uses below: in a section the label ends it, and in the switch block the
			// one section has been read.
			r_block_ends = true;
			if (p_block->block_type == BlockNode::BLOCK_TYPE_CASE) {
				// This is how a section without a jump ends. In "case 1: case 2:" the first
				// section is empty and the label of the second is put back for the switch.
				_set_tkpos(p_pos); // the section ends; the switch reads the label
				return OK;
			}
			// Outside a switch block _parse_case refuses the label, so one inside a braced block
			// or a loop ends there with its message.
			return _parse_case(p_block, p_builtin_types, p_tk);
		case TK_CF_DO:
			return _parse_do(p_block, p_builtin_types);
		case TK_CF_WHILE:
			return _parse_while(p_block, p_builtin_types);
		case TK_CF_FOR:
			return _parse_for(p_block, p_builtin_types);
		case TK_CF_RETURN:
			return _parse_return(p_block, p_builtin_types, r_block_ends);
		case TK_CF_DISCARD:
			return _parse_discard(p_block);
		case TK_CF_BREAK:
			if (!p_can_break) {
				return _error("Breaking is not allowed here");
			}
			return _parse_break(p_block, r_block_ends);
		case TK_CF_CONTINUE:
			if (!p_can_continue) {
				// A continue with no loop around it fails the compile here: only
				// recorded, it would let the shader compile as a success into
				// GLSL that no GLSL compiler accepts.
				if (loop_depth == 0) {
					return _error("Continuing is not allowed here");
				}
				// A switch section inside a loop continues that loop: the message
				// stays as a note, the shader compiles, and a compile that fails
				// later reports this message first.
				_set_note("Continuing is not allowed here");
			}
			// A continue does not set r_block_ends, so the statements after it are read into the
			// same block.
			return _parse_jump(p_block, FLOW_OP_CONTINUE, "Expected ';' after continue");
		default:
			// A type keyword at the start means a declaration, so an expression statement cannot
			// begin with a constructor.
			if (p_tk.type == TK_CONST || is_token_precision(p_tk.type) || is_token_nonvoid_datatype(p_tk.type)) {
				return _parse_local_declaration(p_block, p_builtin_types, p_tk);
			}
			return _parse_expression_statement(p_block, p_builtin_types, p_pos);
	}
}

Error ShaderLanguage::_parse_braced_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue, bool &r_block_ends) {
	BlockNode *block = _new_block(p_block);
	// The nested parse sets this again if it ends by a jump, and the test below must see that
	// result alone.
	ended_by_jump = false;
	Error err = _parse_block_nested(block, p_builtin_types, false, p_can_break, p_can_continue);
	if (err != OK) {
		return err;
	}
	// Added after its contents have been read, so a block that failed to parse is not left among
	// the statements.
	p_block->statements.push_back(block);
	if (ended_by_jump) {
		// A break or return ended the section's parse inside this braced
		// block: the brace right after it is the block's own, and what holds
		// the block ends with it: the section, for a block directly in it; an
		// if's, loop's or else's body, after which the section goes on.
		if (_accept(TK_CURLY_BRACKET_CLOSE)) {
			// In "case 0: { break; } case 1:" the break stops the parse before "}", _accept takes
			// the brace, and this passes the end on to the section, so the switch goes on with
			// case 1.
			r_block_ends = true;
			return OK;
		}
		// Statements follow the jump: the enclosing block reads them, and the
		// first closing brace the section meets is this block's, not the
		// switch's (taken for the switch's, the switch would end one brace early).
		brace_left_open = true;
		ended_by_jump = false;
	}
	return OK;
}

// Stores the condition with one or two blocks, the second being the else. Each body is one
// statement, so "else if" needs no rule of its own: it is an else whose statement is another if.
Error ShaderLanguage::_parse_if(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue) {
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after if", TYPE_BOOL, "Expected boolean expression");
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	BlockNode *block = _new_block(p_block);
	ControlFlowNode *cf = _add_flow(p_block, FLOW_OP_IF, n, block);

	Error err = _parse_block_nested(block, p_builtin_types, true, p_can_break, p_can_continue);
	// The else is looked for right after the body, so in nested ifs it belongs to the innermost
	// one. The order of the test matters: after a failed body no further token is read.
	if (err != OK || !_accept(TK_CF_ELSE)) {
		return err;
	}
	block = _new_block(p_block);
	cf->blocks.push_back(block);
	return _parse_block_nested(block, p_builtin_types, true, p_can_break, p_can_continue);
}

// Shared by the three loops. loop_depth is what tells _parse_statement that a continue has a loop
// around it, even where a switch section in between has cleared the flag.
Error ShaderLanguage::_parse_loop_body(BlockNode *p_body, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	loop_depth++;
	Error err = _parse_block_nested(p_body, p_builtin_types, true, true, true);
	// Taken back after a failed body too, so the count stays paired.
	loop_depth--;
	return err;
}

// The body is read first, and the loop is added to the block once the condition is known. A body
// that fails leaves no do node behind.
Error ShaderLanguage::_parse_do(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	BlockNode *body = _new_block(p_block);
	Error err = _parse_loop_body(body, p_builtin_types);
	if (err != OK) {
		return err;
	}
	if (!_expect(TK_CF_WHILE, "Expected while after do")) {
		return ERR_PARSE_ERROR;
	}
	// Parsed in the outer block, so a variable declared inside the body is not visible in the
	// condition. As in a while, the type is not checked.
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after while", TYPE_VOID, nullptr);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	_add_flow(p_block, FLOW_OP_DO, n, body);
	return _expect(TK_SEMICOLON, "Expected ';'") ? OK : ERR_PARSE_ERROR;
}

// The condition of a while is not checked to be a boolean.
Error ShaderLanguage::_parse_while(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after while", TYPE_VOID, nullptr);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	BlockNode *body = _new_block(p_block);
	// The node is added before the body is read; it holds a pointer to the block, so what is
	// parsed into the body afterwards is seen through it.
	_add_flow(p_block, FLOW_OP_WHILE, n, body);
	return _parse_loop_body(body, p_builtin_types);
}

// Scopes nest as p_block, then init_block, then the body. A variable of the first part lives in
// init_block, so the condition, the step and the body can see it and the code after the loop
// cannot.
Error ShaderLanguage::_parse_for(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (!_expect(TK_PARENTHESIS_OPEN, "Expected '(' after for")) {
		return ERR_PARSE_ERROR;
	}
	// The initialiser is written out as the first part of the GLSL for
	// header, which takes only a declaration or an expression: a braced
	// block, an if, a switch, a loop, a return or a discard would parse here
	// as one statement and give a header such as for (return; ...) that every
	// GLSL compiler refuses, so the shader would compile and then fail in the
	// driver. A break, a continue, a case or a default is refused by its own
	// message in the statement parse below.
	const TkPos init_pos = _get_tkpos();
	// Only looks at the first token; an accepted one is put back in the default branch for the
	// statement parse.
	switch (_get_token().type) {
		case TK_CURLY_BRACKET_OPEN:
		case TK_CF_IF:
		case TK_CF_SWITCH:
		case TK_CF_DO:
		case TK_CF_WHILE:
		case TK_CF_FOR:
		case TK_CF_RETURN:
		case TK_CF_DISCARD:
			return _error("Expected variable declaration or expression as first part of for");
		default:
			_set_tkpos(init_pos);
	}
	BlockNode *init_block = _new_block(p_block);
	// Marks the block as one whose statement goes into the loop header and not between braces.
	init_block->single_statement = true;
	// The initialiser continues no loop, not even one around this for: read
	// as inside that loop, a continue here would only be noted and the shader
	// would compile into a for header that no GLSL compiler accepts.
	const int outer_loop_depth = loop_depth;
	loop_depth = 0;
	// The statement reads its own semicolon, the first of the header, so the condition follows
	// directly.
	const Error init_err = _parse_block_nested(init_block, p_builtin_types, true, false, false);
	// Restored before the error is looked at, so the depth is right on both ways out.
	loop_depth = outer_loop_depth;
	if (init_err != OK) {
		return ERR_PARSE_ERROR;
	}
	// The condition and the step are both required; an empty part makes the expression parse fail
	// at ";" or ")".
	Node *n = _parse_and_reduce_expression(init_block, p_builtin_types);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	if (n->get_datatype() != TYPE_BOOL) {
		return _error("Middle expression is expected to be boolean.");
	}
	if (!_expect(TK_SEMICOLON, "Expected ';' after middle expression")) {
		return ERR_PARSE_ERROR;
	}
	Node *step = _parse_and_reduce_expression(init_block, p_builtin_types);
	if (!step) {
		return ERR_PARSE_ERROR;
	}
	if (!_expect(TK_PARENTHESIS_CLOSE, "Expected ')' after third expression")) {
		return ERR_PARSE_ERROR;
	}
	// Blocks: the initialisation, then the body; expressions: the condition, then the step.
	ControlFlowNode *cf = _add_flow(p_block, FLOW_OP_FOR, n, init_block);
	cf->expressions.push_back(step);
	// A child of init_block and not of p_block, which is what makes the loop variable visible in
	// the body.
	BlockNode *body = _new_block(init_block);
	cf->blocks.push_back(body);
	return _parse_loop_body(body, p_builtin_types);
}

// Only the outermost block of a function has parent_function set, so the walk goes up to that one.
// Null means that the block belongs to no function.
ShaderLanguage::FunctionNode *ShaderLanguage::_enclosing_function(BlockNode *p_block) {
	BlockNode *b = p_block;
	while (b && !b->parent_function) {
		b = b->parent_block;
	}
	return b ? b->parent_function : nullptr;
}

// The value must have exactly the declared return type, and a bare "return;" is for void
// functions. A function declared float cannot return the literal 1, which is an int.
Error ShaderLanguage::_parse_return(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool &r_block_ends) {
	if (p_block && p_block->parent_function && is_stage_function(p_block->parent_function->name)) {
		return _error(vformat("Using 'return' in '%s' processor function results in undefined behavior!", String(p_block->parent_function->name)));
	}
	const FunctionNode *function = _enclosing_function(p_block);
	if (!function) {
		_set_error("Bug");
		return ERR_BUG;
	}
	Node *expr = nullptr;
	if (_accept(TK_SEMICOLON)) {
		if (function->return_type != TYPE_VOID) {
			return _error("Expected return with expression of type '" + get_datatype_name(function->return_type) + "'");
		}
	} else {
		expr = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!expr) {
			return ERR_PARSE_ERROR;
		}
		if (function->return_type != expr->get_datatype()) {
			return _error("Expected return expression of type '" + get_datatype_name(function->return_type) + "'");
		}
		if (!_expect(TK_SEMICOLON, "Expected ';' after return expression")) {
			return ERR_PARSE_ERROR;
		}
	}
	// For a bare return expr is null, and the node then has no expression.
	_add_flow(p_block, FLOW_OP_RETURN, expr, nullptr);
	// Inside a switch section the return also ends the section; elsewhere the block goes on and
	// statements after it are still read.
	r_block_ends = _jump_ends_section(p_block);
	return OK;
}

// Whether discard is allowed was copied from the stage's FunctionInfo when the function was begun;
// a function that is no stage keeps the node's initial value.
Error ShaderLanguage::_parse_discard(BlockNode *p_block) {
	const FunctionNode *function = _enclosing_function(p_block);
	if (!function) {
		_set_error("Bug");
		return ERR_BUG;
	}
	if (!function->discard_allowed) {
		return _error("Use of 'discard' is not allowed here.");
	}
	return _parse_jump(p_block, FLOW_OP_DISCARD, "Expected ';' after discard");
}

// The caller has already checked that a break may stand here. Outside a switch section
// r_block_ends stays false, so the rest of a loop's body is read after the break.
Error ShaderLanguage::_parse_break(BlockNode *p_block, bool &r_block_ends) {
	const Error err = _parse_jump(p_block, FLOW_OP_BREAK, "Expected ';' after break");
	if (err == OK) {
		r_block_ends = _jump_ends_section(p_block);
	}
	return err;
}

// A break, continue or discard and its semicolon.
Error ShaderLanguage::_parse_jump(BlockNode *p_block, FlowOperation p_op, const char *p_semicolon_message) {
	if (!_expect(TK_SEMICOLON, p_semicolon_message)) {
		return ERR_PARSE_ERROR;
	}
	_add_flow(p_block, p_op, nullptr, nullptr);
	return OK;
}

// After a return or break: inside a switch section the section ends here.
bool ShaderLanguage::_jump_ends_section(const BlockNode *p_block) {
	// Walks out through loops as well, so a break that belongs to a loop within a section is
	// reported in the same way.
	if (!_ends_section(p_block)) {
		return false;
	}
	// Tells the braced block around the jump that its own closing brace has not been read yet. The
	// return value alone cannot do this, since _parse_block does not pass it on.
	ended_by_jump = true;
	return true;
}

Error ShaderLanguage::_parse_expression_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, TkPos p_pos) {
	// The first token was consumed to choose the kind of statement, so the expression is read from
	// its start again.
	_set_tkpos(p_pos);
	Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!expr) {
		return ERR_PARSE_ERROR;
	}
	p_block->statements.push_back(expr);
	return _expect(TK_SEMICOLON, "Expected ';' after statement") ? OK : ERR_PARSE_ERROR;
}

// Looks from the last statement backwards and into nested blocks, and returns OK at the first
// match at any depth. It shows that the operation occurs, not that every path reaches it. The
// recursion is bounded because the blocks were parsed under the nesting limit.
Error ShaderLanguage::_find_last_flow_op_in_block(BlockNode *p_block, FlowOperation p_op) {
	for (List<Node *>::Element *E = p_block->statements.back(); E; E = E->prev()) {
		Node *node = E->get();
		if (node->type == Node::TYPE_CONTROL_FLOW) {
			ControlFlowNode *flow = static_cast<ControlFlowNode *>(node);
			if (flow->flow_op == p_op) {
				return OK;
			}
			// The bodies of an if, a loop or a switch section, also from the last to the first.
			for (int i = flow->blocks.size() - 1; i >= 0; i--) {
				if (_find_last_flow_op_in_block(flow->blocks[i], p_op) == OK) {
					return OK;
				}
			}
		} else if (node->type == Node::TYPE_BLOCK) {
			if (_find_last_flow_op_in_block(static_cast<BlockNode *>(node), p_op) == OK) {
				return OK;
			}
		}
	}
	return FAILED;
}

// ---- declarations ----

String ShaderLanguage::_get_shader_type_list(const Set<String> &p_shader_types) const {
	// Quotes each type and puts commas between them, in the order of the set; an empty set gives
	// an empty text.
	String valid_types;
	for (const Set<String>::Element *E = p_shader_types.front(); E; E = E->next()) {
		if (valid_types != String()) {
			valid_types += ", ";
		}
		valid_types += "'" + E->get() + "'";
	}
	return valid_types;
}

// Without a block and with an empty map no local name can match, so the lookup is among the global
// names. Here the name of a function counts as taken too, unlike for locals and parameters.
// has_builtin then keeps the built-in names of the stages free.
Error ShaderLanguage::_check_global_name(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name) {
	if (_find_identifier(nullptr, Map<StringName, BuiltInInfo>(), p_name) || has_builtin(p_functions, p_name)) {
		return _redefinition(p_name);
	}
	return OK;
}

namespace {

// Pairs a hint keyword with its stored value. Each row is meant for sampler uniforms, as
// _parse_uniform_hint applies that one check to the whole table; a hint for another type needs its
// own branch.
struct TextureHint {
	SL::TokenType token;
	SL::ShaderNode::Uniform::Hint hint;
};

const TextureHint texture_hints[] = {
	{ SL::TK_HINT_WHITE_TEXTURE, SL::ShaderNode::Uniform::HINT_WHITE },
	{ SL::TK_HINT_BLACK_TEXTURE, SL::ShaderNode::Uniform::HINT_BLACK },
	{ SL::TK_HINT_NORMAL_TEXTURE, SL::ShaderNode::Uniform::HINT_NORMAL },
	{ SL::TK_HINT_ANISO_TEXTURE, SL::ShaderNode::Uniform::HINT_ANISO },
	{ SL::TK_HINT_ALBEDO_TEXTURE, SL::ShaderNode::Uniform::HINT_ALBEDO },
	{ SL::TK_HINT_BLACK_ALBEDO_TEXTURE, SL::ShaderNode::Uniform::HINT_BLACK_ALBEDO },
};

// Both kinds of literal are accepted as a number, so an int uniform's range may be written with
// reals.
bool is_number(const SL::Token &p_tk) {
	return p_tk.type == SL::TK_REAL_CONSTANT || p_tk.type == SL::TK_INT_CONSTANT;
}

} // namespace

// p_tk is the token after the colon. The type must already be set in r_uniform, because each hint
// is checked against it.
Error ShaderLanguage::_parse_uniform_hint(ShaderNode::Uniform &r_uniform, const Token &p_tk) {
	for (const TextureHint &row : texture_hints) {
		if (p_tk.type == row.token) {
			// The keyword has matched, so a wrong type ends here with its own message and does not
			// fall through to the general one.
			if (!is_sampler_type(r_uniform.type)) {
				return _error("This hint is only for sampler types");
			}
			r_uniform.hint = row.hint;
			return OK;
		}
	}
	if (p_tk.type == TK_HINT_COLOR) {
		if (r_uniform.type != TYPE_VEC4) {
			return _error("Color hint is for vec4 only");
		}
		r_uniform.hint = ShaderNode::Uniform::HINT_COLOR;
		return OK;
	}
	if (p_tk.type == TK_HINT_RANGE) {
		r_uniform.hint = ShaderNode::Uniform::HINT_RANGE;
		if (r_uniform.type != TYPE_FLOAT && r_uniform.type != TYPE_INT) {
			return _error("Range hint is for float and int only");
		}
		return _parse_hint_range(r_uniform);
	}
	return _error("Expected valid type hint after ':'.");
}

// "(min, max[, step])" after hint_range; the bounds may carry a minus sign.
Error ShaderLanguage::_parse_hint_range(ShaderNode::Uniform &r_uniform) {
	// Fills hint_range as minimum, maximum and step. "hint_range(-1, 1)" on a float gives -1, 1
	// and 0.001.
	if (!_expect(TK_PARENTHESIS_OPEN, "Expected '(' after hint_range")) {
		return ERR_PARSE_ERROR;
	}
	if (!_parse_range_bound(r_uniform.hint_range[0], "Expected integer constant")) {
		return ERR_PARSE_ERROR;
	}
	if (!_expect(TK_COMMA, "Expected ',' after integer constant")) {
		return ERR_PARSE_ERROR;
	}
	if (!_parse_range_bound(r_uniform.hint_range[1], "Expected integer constant after ','")) {
		return ERR_PARSE_ERROR;
	}
	Token tk = _get_token();
	if (tk.type == TK_COMMA) {
		// The step takes no minus sign: it is read as a bare number, where the bounds go through
		// _parse_range_bound.
		tk = _get_token();
		if (!is_number(tk)) {
			return _error("Expected integer constant after ','");
		}
		r_uniform.hint_range[2] = float(tk.constant);
		tk = _get_token();
	} else {
		// Without a written step an int moves by whole numbers and a float by thousandths.
		r_uniform.hint_range[2] = r_uniform.type == TYPE_INT ? 1.0f : 0.001f;
	}
	if (tk.type != TK_PARENTHESIS_CLOSE) {
		return _error("Expected ','");
	}
	return OK;
}

// The minus is a token of its own and is read before the number. r_value is written only when a
// number follows.
bool ShaderLanguage::_parse_range_bound(float &r_value, const char *p_message) {
	Token tk = _get_token();
	float sign = 1.0;
	if (tk.type == TK_OP_SUB) {
		sign = -1.0;
		tk = _get_token();
	}
	if (!is_number(tk)) {
		_set_error(p_message);
		return false;
	}
	r_value = float(tk.constant) * sign;
	return true;
}

// The shader type must come first; after it the declarations may stand in any order, but a name
// has to be declared before it is used, since the text is read once. The first error ends the
// loop.
Error ShaderLanguage::_parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	Error err = _parse_shader_type(p_shader_types);
	if (err != OK) {
		return err;
	}
	// Lives for the whole shader, so the uniforms are numbered in order of declaration across all
	// their lines.
	UniformCounts counts;
	Token tk = _get_token();
	while (tk.type != TK_EOF) {
		switch (tk.type) {
			case TK_RENDER_MODE:
				err = _parse_render_modes(p_render_modes);
				break;
			case TK_UNIFORM:
			case TK_VARYING:
				err = _parse_uniform_or_varying(p_functions, tk.type == TK_UNIFORM, counts);
				break;
			default:
				// Constants and functions both begin with a type, perhaps after const or a
				// precision word, so a token of no other kind is also sent here and refused there.
				err = _parse_constant_or_function(p_functions, tk);
				break;
		}
		if (err != OK) {
			return err;
		}
		tk = _get_token();
	}
	return OK;
}

// The type is compared with the set given by the caller, and each message about it lists that set.
Error ShaderLanguage::_parse_shader_type(const Set<String> &p_shader_types) {
	Token tk = _get_token();
	if (tk.type != TK_SHADER_TYPE) {
		return _error("Expected 'shader_type' at the beginning of shader. Valid types are: " + _get_shader_type_list(p_shader_types));
	}
	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		return _error("Expected identifier after 'shader_type', indicating type of shader. Valid types are: " + _get_shader_type_list(p_shader_types));
	}
	if (!p_shader_types.has(String(tk.text))) {
		return _error("Invalid shader type. Valid types are: " + _get_shader_type_list(p_shader_types));
	}
	return _expect(TK_SEMICOLON, "Expected ';' after 'shader_type <type>'.") ? OK : ERR_PARSE_ERROR;
}

Error ShaderLanguage::_parse_render_modes(const Vector<StringName> &p_render_modes) {
	while (true) {
		StringName mode;
		// The result is ignored because a cursor needs no special treatment here; an empty name is
		// what shows that none was written.
		_get_completable_identifier(nullptr, COMPLETION_RENDER_MODE, mode);
		if (mode == StringName()) {
			return _error("Expected identifier for render mode");
		}
		if (p_render_modes.find(mode) == -1) {
			return _error("Invalid render mode: '" + String(mode) + "'");
		}
		// Compared with the modes already kept in the shader, so a duplicate is found within one
		// list and also across several render_mode lines.
		if (shader->render_modes.find(mode) != -1) {
			return _error("Duplicate render mode: '" + String(mode) + "'");
		}
		shader->render_modes.push_back(mode);
		const Token tk = _get_token();
		if (tk.type == TK_SEMICOLON) {
			return OK;
		} else if (tk.type != TK_COMMA) {
			return _error("Unexpected token: " + get_token_text(tk));
		}
	}
}

// Reads what the two have in common: an optional interpolation, an optional precision, the type
// and the name. The interpolation is passed on to a varying only.
Error ShaderLanguage::_parse_uniform_or_varying(const Map<StringName, FunctionInfo> &p_functions, bool p_uniform, UniformCounts &r_counts) {
	DataInterpolation interpolation = INTERPOLATION_SMOOTH;
	Token tk = _get_token();
	if (is_token_interpolation(tk.type)) {
		interpolation = get_token_interpolation(tk.type);
		tk = _get_token();
	}
	const DataPrecision precision = _parse_precision(tk);
	if (!is_token_datatype(tk.type)) {
		return _error("Expected datatype. ");
	}
	const DataType type = get_token_datatype(tk.type);
	if (type == TYPE_VOID) {
		return _error("void datatype not allowed here");
	}
	// The types from float to mat4 stand together in the enumeration, so two comparisons leave out
	// the integer, boolean and sampler types.
	if (!p_uniform && (type < TYPE_FLOAT || type > TYPE_MAT4)) {
		return _error("Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 or array of these types allowed.");
	}
	StringName name;
	if (!_expect_identifier("Expected identifier!", name)) {
		return ERR_PARSE_ERROR;
	}
	// Asked before anything is stored, since the maps are written by name and a second entry would
	// replace the first.
	if (_check_global_name(p_functions, name) != OK) {
		return ERR_PARSE_ERROR;
	}
	if (p_uniform) {
		return _parse_uniform(name, type, precision, r_counts);
	}
	return _parse_varying(name, type, precision, interpolation);
}

// The rest of a uniform after its name: an optional hint, an optional
// default value and the semicolon.
Error ShaderLanguage::_parse_uniform(const StringName &p_name, DataType p_type, DataPrecision p_precision, UniformCounts &r_counts) {
	ShaderNode::Uniform uniform;
	if (is_sampler_type(p_type)) {
		// Samplers and plain values are numbered separately, and -1 marks the number that does not
		// apply. With "float a", "sampler2D t" and "vec4 b", a and b get consecutive orders and t
		// is counted among the textures.
		uniform.texture_order = r_counts.textures++;
		uniform.order = -1;
		if (_validate_datatype(p_type) != OK) {
			return ERR_PARSE_ERROR;
		}
	} else {
		uniform.texture_order = -1;
		uniform.order = r_counts.values++;
	}
	uniform.type = p_type;
	uniform.precision = p_precision;

	Token tk = _get_token();
	if (tk.type == TK_COLON) {
		// The type was set above and must be, because the hint is checked against it.
		if (_parse_uniform_hint(uniform, _get_token()) != OK) {
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}
	// The hint comes before the default value. A hint after it is read by
	// the default's expression, which takes the ':' for an operator and
	// refuses the hint's keyword: "Expected expression, found: HINT_RANGE".
	if (tk.type == TK_OP_ASSIGN) {
		if (!_parse_uniform_default(uniform)) {
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}
	// Kept even when the semicolon is missing.
	shader->uniforms[p_name] = uniform;
	return tk.type == TK_SEMICOLON ? OK : _error("Expected ';'");
}

// Parsed without a block or built-ins, so only global names can appear. The result must have been
// reduced to a constant, because the value is stored as data and not as an expression.
bool ShaderLanguage::_parse_uniform_default(ShaderNode::Uniform &r_uniform) {
	Node *expr = _parse_and_reduce_expression(nullptr, Map<StringName, BuiltInInfo>());
	if (!expr) {
		return false;
	}
	if (expr->type != Node::TYPE_CONSTANT) {
		_set_error("Expected constant expression after '='");
		return false;
	}
	ConstantNode *cn = static_cast<ConstantNode *>(expr);
	// Sized before the conversion, which writes through the raw pointer and cannot grow the array
	// itself.
	r_uniform.default_value.resize(cn->values.size());
	// Converts to the uniform's type where it can, which is why the types need not be equal as
	// they must be for a constant.
	if (!convert_constant(cn, r_uniform.type, r_uniform.default_value.ptrw())) {
		_set_error("Can't convert constant to " + get_datatype_name(r_uniform.type));
		return false;
	}
	return true;
}

// Reads the part after the name: a semicolon, or a size in brackets and a semicolon. The varying
// is stored only when all of it is right.
Error ShaderLanguage::_parse_varying(const StringName &p_name, DataType p_type, DataPrecision p_precision, DataInterpolation p_interpolation) {
	ShaderNode::Varying varying;
	varying.type = p_type;
	varying.precision = p_precision;
	varying.interpolation = p_interpolation;
	Token tk = _get_token();
	if (tk.type != TK_SEMICOLON && tk.type != TK_BRACKET_OPEN) {
		return _error("Expected ';' or '['");
	}
	if (tk.type == TK_BRACKET_OPEN) {
		tk = _get_token();
		const int32_t size = array_size_literal(tk);
		if (size < 1) {
			return _error("Expected single integer constant > 0");
		}
		// Set only for an array; otherwise the field keeps the value the structure starts with.
		varying.array_size = size;
		if (!_expect(TK_BRACKET_CLOSE, "Expected ']'") || !_expect(TK_SEMICOLON, "Expected ';'")) {
			return ERR_PARSE_ERROR;
		}
	}
	shader->varyings[p_name] = varying;
	return OK;
}

// A global constant list or a function, from its first token.
Error ShaderLanguage::_parse_constant_or_function(const Map<StringName, FunctionInfo> &p_functions, Token p_tk) {
	// A constant and a function look alike up to the name, so type and name are read first and the
	// token after them decides: "(" means a function.
	Token tk = p_tk;
	const bool is_constant = tk.type == TK_CONST;
	if (is_constant) {
		tk = _get_token();
	}
	const DataPrecision precision = _parse_precision(tk);
	if (!is_token_datatype(tk.type)) {
		return _error("Expected constant, function, uniform or varying ");
	}
	if (!is_token_variable_datatype(tk.type)) {
		return _error("Invalid data type for constants or function return (samplers not allowed)");
	}
	const DataType type = get_token_datatype(tk.type);
	// Catches "float[2] f()" before the name is read, where the message can say what is wrong.
	if (_accept(TK_BRACKET_OPEN)) {
		return _error("Cannot use arrays as return types");
	}

	StringName name;
	// The completion offers the stage functions here, since a type at the top level may be the
	// start of one.
	_get_completable_identifier(nullptr, COMPLETION_MAIN_FUNCTION, name);
	if (name == StringName()) {
		return _error("Expected function name after datatype");
	}
	if (_check_global_name(p_functions, name) != OK) {
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type == TK_PARENTHESIS_OPEN) {
		// A leading const is accepted before a function and means nothing.
		return _parse_function(p_functions, name, type, precision);
	}
	// void is accepted up to this point for the sake of functions; a constant cannot have it.
	if (type == TYPE_VOID) {
		return _error("Expected '(' after function identifier");
	}
	return _parse_constant_list(p_functions, name, type, precision, is_constant, tk);
}

// "name = value, name = value;" of one type, from the first "=" (p_tk).
Error ShaderLanguage::_parse_constant_list(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name, DataType p_type, DataPrecision p_precision, bool p_is_const, Token p_tk) {
	// The name changes with each round while type and precision stay the same. The caller has
	// checked the first name, the later ones are checked at the end of the loop.
	StringName name = p_name;
	Token tk = p_tk;
	while (true) {
		ShaderNode::Constant constant;
		constant.name = name;
		constant.type = p_type;
		constant.precision = p_precision;
		constant.initializer = nullptr;
		if (tk.type != TK_OP_ASSIGN) {
			return _error("Expected initialization of constant");
		}
		// Reached by "float a = 1.0;" at the top level, which has a value but no const in front.
		if (!p_is_const) {
			return _error("Expected 'const' keyword before constant definition");
		}
		Node *expr = _parse_and_reduce_expression(nullptr, Map<StringName, BuiltInInfo>());
		if (!expr) {
			return ERR_PARSE_ERROR;
		}
		if (is_call(expr)) {
			return _error("Expected constant expression after '='");
		}
		constant.initializer = expr;
		if (!_check_value_type(p_type, expr)) {
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
		// Stored in two ways: by name for lookups, and in a list that keeps the order of
		// declaration. Both happen before the next value is read, so "const float a = 1.0, b = a;"
		// finds a.
		shader->constants[name] = constant;
		shader->constant_list.push_back(constant);
		bool ended = false;
		Error err = _parse_list_separator(tk, "Expected ',' or ';' after constant", name, ended);
		if (err != OK || ended) {
			return err;
		}
		// name now holds the one read after the comma, and it must be free before its value is
		// parsed.
		if (_check_global_name(p_functions, name) != OK) {
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}
}

// A function from its "(": the parameters and the body. A stage function
// (vertex, fragment, light of the shader's type) sees its built-ins and
// cannot be called.
Error ShaderLanguage::_parse_function(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name, DataType p_type, DataPrecision p_precision) {
	// Static because builtin_types below is a reference and needs a map that outlives the
	// expression choosing it.
	static const Map<StringName, BuiltInInfo> no_built_ins;
	// The names in p_functions are the stage functions of this shader type, and such a function
	// gets its own built-ins. Any other function sees none.
	const bool stage = p_functions.has(p_name);
	const Map<StringName, BuiltInInfo> &builtin_types = stage ? p_functions[p_name].built_ins : no_built_ins;

	ShaderNode::Function function;
	function.callable = !stage;
	function.name = p_name;

	FunctionNode *func_node = alloc_node<FunctionNode>();
	function.function = func_node;
	// The list takes a copy, but the copy points to the same FunctionNode, so what is filled in
	// below shows up there. It must be pushed before the body is parsed, because _record_call
	// looks for the current function in the list.
	shader->functions.push_back(function);

	func_node->name = p_name;
	func_node->return_type = p_type;
	func_node->return_precision = p_precision;
	if (stage) {
		func_node->discard_allowed = p_functions[p_name].discard_allowed;
	}
	func_node->body = alloc_node<BlockNode>();
	// The one link from blocks to their function. Return and discard climb up to it, and the
	// parameters are checked through this body, so it is set before they are parsed.
	func_node->body->parent_function = func_node;

	Error err = _parse_parameters(p_functions, builtin_types, func_node);
	if (err != OK) {
		return err;
	}
	// The parameters are parsed first and counted afterwards, so an error within one of them is
	// reported before this.
	if (stage && func_node->arguments.size() > 0) {
		return _error("Function '" + String(p_name) + "' expects no arguments.");
	}
	if (stage && func_node->return_type != TYPE_VOID) {
		return _error("Function '" + String(p_name) + "' must be of void return type.");
	}
	if (!_expect(TK_CURLY_BRACKET_OPEN, "Expected '{' to begin function")) {
		return ERR_PARSE_ERROR;
	}

	// _record_call adds the calls in the body to the function of this name.
	current_function = p_name;
	loop_depth = 0;
	// Neither break nor continue is allowed at this level; loops and switch sections turn them on
	// for their own bodies.
	err = _parse_block_nested(func_node->body, builtin_types, false, false, false);
	if (err) {
		return err;
	}
	// One return anywhere in the body is enough, also inside an if; whether each path reaches one
	// is not examined.
	if (func_node->return_type != TYPE_VOID && _find_last_flow_op_in_block(func_node->body, FLOW_OP_RETURN) != OK) {
		return _error("Expected at least one return statement in a non-void function.");
	}
	// Not reached after an error. The name then stays set until clear() resets it.
	current_function = StringName();
	return OK;
}

// "in float a, out vec3 b)" up to and with the closing parenthesis.
Error ShaderLanguage::_parse_parameters(const Map<StringName, FunctionInfo> &p_functions, const Map<StringName, BuiltInInfo> &p_builtin_types, FunctionNode *p_function) {
	// The loop starts at the token after "(", so an empty list ends at once.
	Token tk = _get_token();
	while (tk.type != TK_PARENTHESIS_CLOSE) {
		ArgumentQualifier qualifier = ARGUMENT_QUALIFIER_IN;
		if (tk.type == TK_IN || tk.type == TK_OUT || tk.type == TK_INOUT) {
			// A parameter without a qualifier and one with "in" are stored alike.
			qualifier = tk.type == TK_OUT ? ARGUMENT_QUALIFIER_OUT : (tk.type == TK_INOUT ? ARGUMENT_QUALIFIER_INOUT : ARGUMENT_QUALIFIER_IN);
			tk = _get_token();
		}
		const DataPrecision precision = _parse_precision(tk);
		if (!is_token_datatype(tk.type)) {
			return _error("Expected a valid datatype for argument");
		}
		const DataType type = get_token_datatype(tk.type);
		if (_validate_datatype(type) != OK) {
			return ERR_PARSE_ERROR;
		}
		if (type == TYPE_VOID) {
			return _error("void not allowed in argument");
		}
		tk = _get_token();
		// Arrays are refused in both spellings: here "float[2] a", and after the name "float
		// a[2]".
		if (tk.type == TK_BRACKET_OPEN) {
			return _error("Arrays as parameters are not implemented yet");
		}
		if (tk.type != TK_IDENTIFIER) {
			return _error("Expected identifier for argument name");
		}
		// Copied out because tk is read again below before the parameter is finished.
		const StringName name = tk.text;
		IdentifierType itype;
		// A parameter may take the name of a function, of nothing else.
		if ((_find_identifier(p_function->body, p_builtin_types, name, nullptr, &itype) && itype != IDENTIFIER_FUNCTION) || has_builtin(p_functions, name)) {
			return _redefinition(name);
		}
		FunctionNode::Argument arg;
		arg.type = type;
		arg.name = name;
		arg.precision = precision;
		arg.qualifier = qualifier;
		p_function->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_BRACKET_OPEN) {
			return _error("Arrays as parameters are not implemented yet");
		}
		if (tk.type == TK_COMMA) {
			tk = _get_token();
		} else if (tk.type != TK_PARENTHESIS_CLOSE) {
			return _error("Expected ',' or ')' after identifier");
		}
	}
	return OK;
}

// Finds the type in the raw text, without the tokenizer and without touching the state of a
// compile. "shader_type spatial;" gives "spatial", also after leading blanks and comments. An
// empty result means that the text does not begin with such a line.
String ShaderLanguage::get_shader_type(const String &p_code) {
	const int len = p_code.length();
	int i = 0;
	// Skip what precedes the first word; an unclosed comment means the start.
	while (i < len) {
		const char32_t c = p_code[i];
		if (c == '/' && i + 1 < len && p_code[i + 1] == '/') {
			int j = i + 2;
			while (j < len && p_code[j] != '\n' && p_code[j] != 0) {
				j++;
			}
			if (j >= len || p_code[j] == 0) {
				// With no end of the comment there is nothing after it to read. From the start the
				// first word contains the slash, so it is not "shader_type" and the result is
				// empty.
				i = 0;
				break;
			}
			i = j + 1;
		} else if (c == '/' && i + 1 < len && p_code[i + 1] == '*') {
			int j = i + 2;
			bool closed = false;
			while (j < len && p_code[j] != 0) {
				if (p_code[j] == '*' && j + 1 < len && p_code[j + 1] == '/') {
					closed = true;
					break;
				}
				j++;
			}
			if (!closed) {
				i = 0;
				break;
			}
			i = j + 2;
		} else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
			i++;
		} else {
			break;
		}
	}

	String cur_identifier;
	bool reading_type = false;
	for (; i < len; i++) {
		const char32_t c = p_code[i];
		if (c == ';') {
			break;
		} else if (c <= 32) {
			// Blanks and control characters end a word, and several in a row do nothing more, as
			// the word is empty by then. The first word must be "shader_type"; the second is the
			// result.
			if (cur_identifier != String()) {
				if (!reading_type) {
					if (cur_identifier != "shader_type") {
						return String();
					}
					reading_type = true;
					cur_identifier = String();
				} else {
					return cur_identifier;
				}
			}
		} else {
			cur_identifier += String::chr(c);
		}
	}
	// Reached at a semicolon or the end of the text. A type directly before either has not been
	// returned by the loop, while "shader_type;" has no second word and gives an empty text.
	return reading_type ? cur_identifier : String();
}

// Brings the parser back to its starting state, so that nothing a failed compile left behind, such
// as an open brace flag or a call context, affects the next one.
void ShaderLanguage::clear() {
	current_function = StringName();
	completion_type = COMPLETION_NONE;
	completion_block = nullptr;
	completion_function = StringName();
	completion_call_context = CALL_CONTEXT_GLOBAL;
	global_call_context = CALL_CONTEXT_GLOBAL;
	error_line = 0;
	has_error = false;
	error_is_note = false;
	error_text = String();
	char_index = 0;
	// Lines are counted from 1, while error_line starts at 0, before any line.
	token_line = 1;
	nesting = 0;
	loop_depth = 0;
	section_closed_switch = false;
	ended_by_jump = false;
	brace_left_open = false;
	// The nodes form a list through next and are all owned here. The link is read before the node
	// is deleted. Pointers into the tree, the shader's root included, are of no use after this.
	while (nodes) {
		Node *n = nodes;
		nodes = nodes->next;
		memdelete(n);
	}
}

// Frees the tree of the previous compile first, so results taken from it must be used before this
// is called again. On an error the partly built shader stays until the next clear().
Error ShaderLanguage::compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	clear();
	code = p_code;
	nodes = nullptr;
	// The root is a node like the others and is freed with them. It has to exist before the parse,
	// which writes uniforms, constants and functions straight into it.
	shader = alloc_node<ShaderNode>();
	Error err = _parse_shader(p_functions, p_render_modes, p_shader_types);
	if (err != OK) {
		return err;
	}
	// A message recorded on the way fails the compile even where the parse
	// went on, unless it is a note that no fault followed.
	return has_error && !error_is_note ? ERR_PARSE_ERROR : OK;
}

// The list must be null from the start, because the first clear() walks it and deletes what it
// finds.
ShaderLanguage::ShaderLanguage() {
	nodes = nullptr;
	completion_call_context = CALL_CONTEXT_GLOBAL;
}

// Frees the nodes, so the shader tree does not outlive the parser that built it.
ShaderLanguage::~ShaderLanguage() {
	clear();
}
