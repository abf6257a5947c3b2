// Code generation: expressions, assignments, statements and functions.
// Class compilation is in qvscript_compiler_class.cpp.

#include "modules/qvscript/qvscript_compiler.h"

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"

typedef QVScriptParser P;
typedef QVScriptFunction F;
typedef P::OperatorNode ON;

// An operand address is one code word: the index fills the low ADDR_BITS bits and the kind sits
// above them, so an index reaching past those bits would change the kind. Addresses are not
// negative, which lets the _parse functions return a negative number for failure.
static QV_FORCE_INLINE int _addr(int p_kind, int p_index) {
	return (p_kind << F::ADDR_BITS) | p_index;
}

// The address a local's first value (a declaration's, a match's) is
// stored through: its slot as a temporary's. Both kinds read the same slot;
// the kind tells the end of a refused call just before that the target has
// no value of its own to keep, so it takes Nil, where a store into an
// existing variable is stepped over.
static QV_FORCE_INLINE int _first_value_addr(int p_local) {
	// The mask drops the kind, so a bare slot number and a full local address both work here.
	return _addr(F::ADDR_TYPE_STACK, p_local & F::ADDR_MASK);
}

// Whether an operand occupies the level it was compiled at (the bit tests of
// the format: the pair test also holds for kinds that need no slot).
static QV_FORCE_INLINE bool _pair_test(int p_addr) {
	// One bit in common with the stack kind is enough. A yes for an operand that holds no slot
	// only costs an unused level, while a wrong no would let the second operand's code overwrite
	// the first.
	return (p_addr & (F::ADDR_TYPE_STACK << F::ADDR_BITS)) != 0;
}
static QV_FORCE_INLINE bool _list_test(int p_addr) {
	// Here all bits of the stack kind must be set, which is stricter than _pair_test: a list of
	// operands moves up a level only for those that pass.
	return ((p_addr >> F::ADDR_BITS) & F::ADDR_TYPE_STACK) == F::ADDR_TYPE_STACK;
}

// ---------------------------------------------------------------------------
// Generator state.

void QVScriptCompiler::CodeGen::add_stack_identifier(const StringName &p_id, int p_stackpos) {
	// A name that is already there gets the new slot, which is how an inner declaration hides an
	// outer one until pop_stack_identifiers puts the saved map back. The debug record takes
	// current_line as it is at this moment.
	stack_identifiers[p_id] = p_stackpos;
	if (debug_locals) {
		block_identifiers[p_id] = p_stackpos;
		QVScriptFunction::StackDebugEntry sde;
		sde.added = true;
		sde.line = current_line;
		sde.identifier = p_id;
		sde.pos = p_stackpos;
		local_records.push_back(sde);
	}
}

// Saves the whole name map, so a block can add names freely and pop_stack_identifiers drops them
// all at once. block_identifiers starts empty because it lists only the names this block adds
// itself, the ones that need a closing debug record.
void QVScriptCompiler::CodeGen::push_stack_identifiers() {
	saved_stack_identifiers.push_back(stack_identifiers);
	if (debug_locals) {
		saved_block_identifiers.push_back(block_identifiers);
		block_identifiers.clear();
	}
}

// Needs an earlier push, as the last saved map is read without a test. The closing debug records
// are written first, while block_identifiers still holds the names of the block that ends.
void QVScriptCompiler::CodeGen::pop_stack_identifiers() {
	if (debug_locals) {
		for (Map<StringName, int>::Element *E = block_identifiers.front(); E; E = E->next()) {
			QVScriptFunction::StackDebugEntry sde;
			sde.added = false;
			sde.identifier = E->key();
			sde.line = current_line;
			sde.pos = E->value();
			local_records.push_back(sde);
		}
		block_identifiers = saved_block_identifiers.back()->get();
		saved_block_identifiers.erase(saved_block_identifiers.back());
	}
	stack_identifiers = saved_stack_identifiers.back()->get();
	saved_stack_identifiers.erase(saved_stack_identifiers.back());
}

// Hands out positions without gaps in the order of first use: the first name gets 0, the next new
// one 1, and a repeated name its old position. _parse_function sizes global_names by the number of
// names and fills it by these positions.
int QVScriptCompiler::CodeGen::get_name_map_pos(const StringName &p_identifier) {
	Map<StringName, int>::Element *E = name_map.find(p_identifier);
	if (E) {
		return E->value();
	}
	// The size is read before the insertion, since operator[] adds the key and the count would
	// then be one too high.
	const int ret = name_map.size();
	name_map[p_identifier] = ret;
	return ret;
}

// The same scheme as for names, applied to the constant table: a value found again shares its
// position, so a constant used ten times takes one entry.
int QVScriptCompiler::CodeGen::get_constant_pos(const Variant &p_constant) {
	if (const int *found = constant_indices.find_value(p_constant)) {
		return *found;
	}
	const int pos = constant_indices.size();
	constant_indices[p_constant] = pos;
	return pos;
}

Error QVScriptCompiler::_out_of_memory(const P::Node *p_node) {
	_set_error("Out of memory: the compiled function does not fit.", p_node);
	return ERR_OUT_OF_MEMORY;
}

void QVScriptCompiler::_set_error(const String &p_error, const P::Node *p_node) {
	// The first error stays, so a later and more general message cannot replace the one that names
	// the cause and its position.
	if (error != "") {
		return;
	}
	error = p_error;
	if (p_node) {
		err_line = p_node->line;
		err_column = p_node->column;
	} else {
		// There may be no node to point at: the implicit initializer passes its null p_func here
		// through _out_of_memory.
		err_line = 0;
		err_column = 0;
	}
}

// ---------------------------------------------------------------------------
// Expressions.

bool QVScriptCompiler::_is_class_member_property(CodeGen &codegen, const StringName &p_name) {
	// A static function has no instance whose property could be read. function_node is null while
	// implicit initializer and ready code is compiled, and that counts as instance code.
	if (codegen.function_node && codegen.function_node->is_static) {
		return false;
	}
	if (codegen.stack_identifiers.has(p_name)) {
		return false; // a local shadows the property
	}
	// The loop runs through the whole base chain without stopping at a hit, so nc ends up as the
	// native class of the furthest base that has one.
	QVScriptNativeClass *nc = nullptr;
	for (QVScript *scr = codegen.script; scr; scr = scr->base_ptr) {
		if (scr->native.is_valid()) {
			nc = scr->native.ptr();
		}
	}
	ERR_FAIL_COND_V(!nc, false);
	bool valid = false;
	ClassDB::get_property_type(nc->get_name(), p_name, &valid);
	return valid;
}

// The Variant operator of a binary operator node; OP_MAX for the others.
static Variant::Operator _binary_operator(ON::Operator p_op) {
	// Logical and/or, calls, indexing and assignments are not in the table. The OP_MAX they get is
	// what _parse_member_compound and _parse_jump_unless use to tell them from a plain operator.
	static const struct {
		ON::Operator op;
		Variant::Operator vop;
	} binary[] = {
		{ ON::OP_IN, Variant::OP_IN },
		{ ON::OP_EQUAL, Variant::OP_EQUAL },
		{ ON::OP_NOT_EQUAL, Variant::OP_NOT_EQUAL },
		{ ON::OP_LESS, Variant::OP_LESS },
		{ ON::OP_LESS_EQUAL, Variant::OP_LESS_EQUAL },
		{ ON::OP_GREATER, Variant::OP_GREATER },
		{ ON::OP_GREATER_EQUAL, Variant::OP_GREATER_EQUAL },
		{ ON::OP_ADD, Variant::OP_ADD },
		{ ON::OP_SUB, Variant::OP_SUBTRACT },
		{ ON::OP_MUL, Variant::OP_MULTIPLY },
		{ ON::OP_DIV, Variant::OP_DIVIDE },
		{ ON::OP_MOD, Variant::OP_MODULE },
		{ ON::OP_SHIFT_LEFT, Variant::OP_SHIFT_LEFT },
		{ ON::OP_SHIFT_RIGHT, Variant::OP_SHIFT_RIGHT },
		{ ON::OP_BIT_AND, Variant::OP_BIT_AND },
		{ ON::OP_BIT_OR, Variant::OP_BIT_OR },
		{ ON::OP_BIT_XOR, Variant::OP_BIT_XOR },
	};
	for (const auto &b : binary) {
		if (b.op == p_op) {
			return b.vop;
		}
	}
	return Variant::OP_MAX;
}

// The operator of a compound assignment node; OP_MAX for the others.
static Variant::Operator _compound_operator(ON::Operator p_op) {
	// Also serves as a test: in _parse_operator any answer but OP_MAX sends the node to
	// _parse_assignment. OP_ASSIGN and OP_INIT_ASSIGN carry no operator and give OP_MAX like any
	// other node.
	switch (p_op) {
		case ON::OP_ASSIGN_ADD: return Variant::OP_ADD;
		case ON::OP_ASSIGN_SUB: return Variant::OP_SUBTRACT;
		case ON::OP_ASSIGN_MUL: return Variant::OP_MULTIPLY;
		case ON::OP_ASSIGN_DIV: return Variant::OP_DIVIDE;
		case ON::OP_ASSIGN_MOD: return Variant::OP_MODULE;
		case ON::OP_ASSIGN_SHIFT_LEFT: return Variant::OP_SHIFT_LEFT;
		case ON::OP_ASSIGN_SHIFT_RIGHT: return Variant::OP_SHIFT_RIGHT;
		case ON::OP_ASSIGN_BIT_AND: return Variant::OP_BIT_AND;
		case ON::OP_ASSIGN_BIT_OR: return Variant::OP_BIT_OR;
		case ON::OP_ASSIGN_BIT_XOR: return Variant::OP_BIT_XOR;
		default: return Variant::OP_MAX;
	}
}

// The Variant operator of a unary operator node; OP_MAX for the others.
static Variant::Operator _unary_operator(ON::Operator p_op) {
	switch (p_op) {
		case ON::OP_NEG: return Variant::OP_NEGATE;
		case ON::OP_POS: return Variant::OP_POSITIVE;
		case ON::OP_NOT: return Variant::OP_NOT;
		case ON::OP_BIT_INVERT: return Variant::OP_BIT_NEGATE;
		default: return Variant::OP_MAX;
	}
}

bool QVScriptCompiler::_is_plain_index(CodeGen &codegen, const P::Node *p_index) {
	if (p_index->kind == P::Node::NODE_CONSTANT) {
		// A text key is read as the attribute of that name instead.
		return static_cast<const P::ConstantNode *>(p_index)->value.get_type() != Variant::STRING;
	}
	// A local gives its address without any code. Other identifiers do not qualify, since one may
	// turn out to be an engine property that takes an instruction of its own to read.
	return p_index->kind == P::Node::NODE_IDENTIFIER && codegen.stack_identifiers.has(static_cast<const P::IdentifierNode *>(p_index)->name);
}

// Ends an instruction with its result word, so it has to be the last append. The result goes to
// the level the caller was given, even when operands took higher ones: the instruction already
// names its operands, and their slots may be reused.
int QVScriptCompiler::_append_result(CodeGen &codegen, int p_stack_level) {
	const int dst_addr = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	codegen.append(dst_addr);
	codegen.alloc_stack(p_stack_level);
	return dst_addr;
}

// OPCODE_EVALUATE has two operand words, so a unary operator passes its single operand twice. The
// result word is left to the caller, as in _create_binary_operator.
bool QVScriptCompiler::_create_unary_operator(CodeGen &codegen, const ON *on, Variant::Operator op, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 1, false);
	const int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (src_address_a < 0) {
		return false;
	}
	codegen.append(F::OPCODE_EVALUATE);
	codegen.append(op);
	codegen.append(src_address_a);
	codegen.append(src_address_a);
	return true;
}

// The left value must survive while the right side is worked out, so the right side moves up a
// level when the left may be a temporary. For (a + b) * (c + d) at level 3 the first sum is in
// slot 3 and the second in slot 4. Only the left operand gets p_index_addr, because in a compound
// assignment that is the target being read.
bool QVScriptCompiler::_parse_operands(CodeGen &codegen, const ON *on, int p_stack_level, int &r_a, int &r_b, bool p_initializer, int p_index_addr) {
	// The two operands of _create_binary_operator, whose guard this is.
	QV_REPORTS_AS("_create_binary_operator");
	ERR_FAIL_COND_V(on->arguments.size() != 2, false);
	r_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer, p_index_addr);
	if (r_a < 0) {
		return false;
	}
	if (_pair_test(r_a)) {
		p_stack_level++;
	}
	r_b = _parse_expression(codegen, on->arguments[1], p_stack_level, false, p_initializer);
	return r_b >= 0;
}

// A right operand that is an int constant fitting a code word, which the
// int-value opcodes carry in the instruction.
static bool _int_value(const ON *on, int &r_value) {
	if (on->arguments.size() != 2 || on->arguments[1]->kind != QVScriptParser::Node::NODE_CONSTANT) {
		return false;
	}
	const Variant &value = static_cast<const QVScriptParser::ConstantNode *>(on->arguments[1])->value;
	if (value.get_type() != Variant::INT) {
		return false;
	}
	// The constant has 64 bits and a code word 32: 2147483647 passes, while 2147483648 is turned
	// down and goes through the constant table like any other value.
	const int64_t v = value;
	if (v < INT32_MIN || v > INT32_MAX) {
		return false;
	}
	r_value = int(v);
	return true;
}

bool QVScriptCompiler::_create_binary_operator(CodeGen &codegen, const ON *on, Variant::Operator op, int p_stack_level, bool p_initializer, int p_index_addr) {
	int value;
	// For i + 1 the 1 is written straight into the instruction, so it needs neither a constant
	// entry nor a level of its own. Both conditions must hold: the operator has such an opcode,
	// and the right operand is a fitting int constant.
	if (F::int_value_opcode(op) != F::OPCODE_MAX && _int_value(on, value)) {
		const int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer, p_index_addr);
		if (src_address_a < 0) {
			return false;
		}
		// Remembers where this operator starts, for _mark_stored_result. Set after the operand is
		// compiled, since that may append operators of its own.
		codegen.operator_pos = codegen.get_pos();
		codegen.append(F::int_value_opcode(op));
		codegen.append(src_address_a);
		codegen.append(value);
		return true;
	}
	int src_address_a, src_address_b;
	if (!_parse_operands(codegen, on, p_stack_level, src_address_a, src_address_b, p_initializer, p_index_addr)) {
		return false;
	}
	const F::Opcode opcode = F::operator_opcode(op);
	// The generic form has an extra word for the operator, which makes it five words long with its
	// result, against four for the dedicated opcodes. _mark_stored_result looks exactly four words
	// back, so only the dedicated ones are remembered.
	if (opcode != F::OPCODE_EVALUATE) {
		codegen.operator_pos = codegen.get_pos();
	}
	codegen.append(opcode);
	if (opcode == F::OPCODE_EVALUATE) {
		codegen.append(op);
	}
	codegen.append(src_address_a);
	codegen.append(src_address_b);
	return true;
}

// Gives the address of the value to store. For a plain assignment that is the right side itself.
// The two arguments of a compound one are just the operands of its operator, so x += 2 is worked
// out as x + 2 into a temporary and the caller stores that.
int QVScriptCompiler::_parse_assign_right_expression(CodeGen &codegen, const ON *p_expression, int p_stack_level, int p_index_addr) {
	if (p_expression->op == ON::OP_ASSIGN || p_expression->op == ON::OP_INIT_ASSIGN) {
		return _parse_expression(codegen, p_expression->arguments[1], p_stack_level, false, p_expression->op == ON::OP_INIT_ASSIGN);
	}
	const Variant::Operator var_op = _compound_operator(p_expression->op);
	if (var_op == Variant::OP_MAX) {
		ERR_FAIL_V(-1); // no assignment kind of the parser's
	}
	if (!_create_binary_operator(codegen, p_expression, var_op, p_stack_level, false, p_index_addr)) {
		return -1;
	}
	return _append_result(codegen, p_stack_level);
}

// Tries the scopes from the nearest outward and takes the first hit, so changing the order changes
// what names in scripts mean. Only an engine property appends code; every other hit is an address
// that the using instruction reads itself.
int QVScriptCompiler::_parse_identifier(CodeGen &codegen, const P::IdentifierNode *in, int p_stack_level, bool p_initializer) {
	const StringName &identifier = in->name;

	// Locals.
	if (!p_initializer) {
		// OP_INIT_ASSIGN skips this step for its target and its value: in an _init that has an
		// argument hp, such an assignment to hp reaches the member and not the argument.
		if (const Map<StringName, int>::Element *E = codegen.stack_identifiers.find(identifier)) {
			return _addr(F::ADDR_TYPE_STACK_VARIABLE, E->value());
		}
	}

	// Properties of the engine class beneath.
	if (_is_class_member_property(codegen, identifier)) {
		// The temporary is a copy of the property, so changing it changes nothing on the object.
		// _parse_assignment therefore writes back with OPCODE_SET_OWNER_PROPERTY.
		const int idx = codegen.get_name_map_pos(identifier);
		codegen.append(F::OPCODE_GET_OWNER_PROPERTY);
		codegen.append(idx);
		return _append_result(codegen, p_stack_level);
	}

	// Members.
	if (!codegen.function_node || !codegen.function_node->is_static) {
		// The member is addressed directly even if it has a getter, unlike self.name in
		// _parse_index, which looks for one. Static functions skip this step because there is no
		// instance to hold members.
		if (const Map<StringName, QVScript::MemberInfo>::Element *E = codegen.script->member_indices.find(identifier)) {
			return _addr(F::ADDR_TYPE_MEMBER, E->value().index);
		}
	}

	// Constants of this class, its bases and the classes around it.
	for (QVScript *owner = codegen.script; owner; owner = owner->outer_script) {
		QVScriptNativeClass *nc = nullptr;
		for (QVScript *scr = owner; scr; scr = scr->base_ptr) {
			// Constants of the whole base chain come before the engine class's integer constants,
			// and both come before anything of the class around. The address holds the position of
			// the name and not of the value.
			if (scr->constants.has(identifier)) {
				return _addr(F::ADDR_TYPE_CLASS_CONSTANT, codegen.get_name_map_pos(identifier));
			}
			if (scr->native.is_valid()) {
				nc = scr->native.ptr();
			}
		}
		if (nc) {
			bool success = false;
			const int constant = ClassDB::get_integer_constant(nc->get_name(), identifier, &success);
			if (success) {
				return _addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(constant));
			}
		}
	}

	// The language's globals.
	const Map<StringName, int> &globals = QVScriptLanguage::get_singleton()->get_global_map();
	if (const Map<StringName, int>::Element *E = globals.find(identifier)) {
		return _addr(F::ADDR_TYPE_GLOBAL, E->value());
	}

	// Global script classes.
	if (ScriptServer::is_global_class(identifier)) {
		// Climbs to the outermost class, since an inner class has a name of its own. Using the
		// outermost one's global name would mean loading the script that is just being compiled.
		const P::ClassNode *class_node = codegen.class_node;
		while (class_node->owner) {
			class_node = class_node->owner;
		}
		if (class_node->name == identifier) {
			_set_error("Using own name in class file is not allowed (creates a cyclic reference)", in);
			return -1;
		}
		// The class is loaded while compiling and becomes a constant of the function, so a failed
		// load is reported as a compile error at this identifier.
		RES res = ResourceLoader::load(ScriptServer::get_global_class_path(identifier));
		if (res.is_null()) {
			_set_error("Can't load global class " + String(identifier) + ", cyclic reference?", in);
			return -1;
		}
		return _addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(res));
	}

	_set_error("Identifier not found: " + String(identifier), in);
	return -1;
}

// Compiles on's arguments from p_first on like array elements.
int QVScriptCompiler::_parse_arguments(CodeGen &codegen, const ON *on, int p_first, int &r_stack_level, Vector<int> &r_args) {
	// Appends only the code that works the arguments out; the caller writes the collected
	// addresses behind its opcode. For f(a + b, c * d) at level 4 the sum stays in slot 4, the
	// product goes to slot 5 and r_stack_level ends at 6.
	for (int i = p_first; i < on->arguments.size(); i++) {
		const int ret = _parse_expression(codegen, on->arguments[i], r_stack_level);
		if (ret < 0) {
			return ret;
		}
		if (_list_test(ret)) {
			// The argument's own slot; the level above it is taken by
			// whatever writes there next (a call's frame is as many slots
			// as its code reaches, and each one costs every call).
			codegen.alloc_stack(r_stack_level);
			r_stack_level++;
		}
		r_args.push_back(ret);
	}
	return 0;
}

// arguments[0] decides the form: a type constructs a value, a built-in function is called by its
// number, and anything else is the base of a method call, with the name in arguments[1]. All
// operands are compiled before the opcode is appended, because their code would otherwise land in
// the middle of the instruction.
int QVScriptCompiler::_parse_call(CodeGen &codegen, const ON *on, int p_stack_level, bool p_root) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	ERR_FAIL_COND_V(on->arguments.size() < 1, -1);
	const P::Node *callee = on->arguments[0];
	int slevel = p_stack_level;
	Vector<int> arguments;

	if (callee->kind == P::Node::NODE_TYPE) {
		const Variant::Type vtype = static_cast<const P::TypeNode *>(callee)->vtype;
		if (_parse_arguments(codegen, on, 1, slevel, arguments) < 0) {
			return -1;
		}
		codegen.append(F::OPCODE_CONSTRUCT_BUILTIN);
		codegen.append(vtype);
		codegen.append(arguments.size());
		// Instructions that pass arguments report their count, and _parse_function hands the
		// collected maximum on as the function's call_size.
		codegen.alloc_call(arguments.size());
		for (int i = 0; i < arguments.size(); i++) {
			codegen.append(arguments[i]);
		}
	} else if (callee->kind == P::Node::NODE_BUILT_IN_FUNCTION) {
		if (_parse_arguments(codegen, on, 1, slevel, arguments) < 0) {
			return -1;
		}
		codegen.append(F::OPCODE_CALL_BUILTIN_FUNCTION);
		codegen.append(static_cast<const P::BuiltInFunctionNode *>(callee)->function);
		codegen.append(on->arguments.size() - 1);
		codegen.alloc_call(on->arguments.size() - 1);
		for (int i = 0; i < arguments.size(); i++) {
			codegen.append(arguments[i]);
		}
	} else {
		ERR_FAIL_COND_V(on->arguments.size() < 2, -1);
		int base;
		// In a static function a call on self goes to the class. Compiling the callee like any
		// other base would end in the error for a missing self.
		if (callee->kind == P::Node::NODE_SELF && codegen.function_node && codegen.function_node->is_static) {
			base = _addr(F::ADDR_TYPE_CLASS, 0);
		} else {
			base = _parse_expression(codegen, callee, slevel);
			if (base < 0) {
				return -1;
			}
			if (_list_test(base)) {
				codegen.alloc_stack(slevel); // the base's own slot, as an argument's
				slevel++;
			}
		}
		if (on->arguments[1]->kind != P::Node::NODE_IDENTIFIER) {
			_set_error("Attempt to call a non-identifier.", on);
			return -1;
		}
		const int name = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(on->arguments[1])->name);
		if (_parse_arguments(codegen, on, 2, slevel, arguments) < 0) {
			return -1;
		}
		if (base == _addr(F::ADDR_TYPE_SELF, 0)) {
			// p_root tells that the call is a statement of its own, whose value nobody reads. The
			// result word is appended in both cases, so the two forms have the same length.
			codegen.append(p_root ? F::OPCODE_CALL_SELF : F::OPCODE_CALL_SELF_RESULT);
		} else {
			codegen.append(p_root ? F::OPCODE_CALL_METHOD : F::OPCODE_CALL_METHOD_RESULT);
		}
		// Base and name are not counted: v.f(1, 2) has four arguments in the tree and 2 here.
		codegen.append(on->arguments.size() - 2);
		codegen.alloc_call(on->arguments.size() - 2);
		codegen.append(base);
		codegen.append(name);
		for (int i = 0; i < arguments.size(); i++) {
			codegen.append(arguments[i]);
		}
	}
	return _append_result(codegen, p_stack_level);
}

// Appends the code for one expression and returns the address its value is read from, or a
// negative number after an error. The address is a place that exists already, such as a local or a
// constant, or the temporary at p_stack_level. Slots from that level up may be overwritten, so a
// caller must keep nothing there that it still needs. p_index_addr matters to an index node only;
// 0 means none is given.
int QVScriptCompiler::_parse_expression(CodeGen &codegen, const P::Node *p_expression, int p_stack_level, bool p_root, bool p_initializer, int p_index_addr) {
	// The tree is walked by recursion, so an expression nested too deeply becomes a script error
	// here before the native stack runs out.
	if (unlikely(!P::has_stack_to_walk(p_expression))) {
		_set_error(P::STACK_DEPTH_ERROR, p_expression);
		return -1;
	}
	switch (p_expression->kind) {
		case P::Node::NODE_IDENTIFIER:
			return _parse_identifier(codegen, static_cast<const P::IdentifierNode *>(p_expression), p_stack_level, p_initializer);
		case P::Node::NODE_CONSTANT:
			return _addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(static_cast<const P::ConstantNode *>(p_expression)->value));
		case P::Node::NODE_SELF:
			if (codegen.function_node && codegen.function_node->is_static) {
				_set_error("'self' not present in static function!", p_expression);
				return -1;
			}
			return _addr(F::ADDR_TYPE_SELF, 0);
		case P::Node::NODE_ARRAY:
			return _parse_array(codegen, static_cast<const P::ArrayNode *>(p_expression), p_stack_level);
		case P::Node::NODE_DICTIONARY:
			return _parse_dictionary(codegen, static_cast<const P::DictionaryNode *>(p_expression), p_stack_level);
		case P::Node::NODE_CAST:
			return _parse_cast(codegen, static_cast<const P::CastNode *>(p_expression), p_stack_level);
		case P::Node::NODE_OPERATOR:
			return _parse_operator(codegen, static_cast<const ON *>(p_expression), p_stack_level, p_root, p_index_addr);
		default:
			_set_error("Bug in bytecode compiler, unexpected node in parse tree while parsing expression.", p_expression);
			ERR_FAIL_V(-1);
	}
}

// Elements are worked out in order into rising slots and must all stay alive until
// OPCODE_MAKE_ARRAY, which takes their addresses behind a count. The finished array goes to
// p_stack_level, over the first temporary element.
int QVScriptCompiler::_parse_array(CodeGen &codegen, const P::ArrayNode *an, int p_stack_level) {
	Vector<int> values;
	int slevel = p_stack_level;
	for (int i = 0; i < an->elements.size(); i++) {
		const int ret = _parse_expression(codegen, an->elements[i], slevel);
		if (ret < 0) {
			return ret;
		}
		if (_list_test(ret)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		values.push_back(ret);
	}
	codegen.append(F::OPCODE_MAKE_ARRAY);
	codegen.append(values.size());
	for (int i = 0; i < values.size(); i++) {
		codegen.append(values[i]);
	}
	return _append_result(codegen, p_stack_level);
}

int QVScriptCompiler::_parse_dictionary(CodeGen &codegen, const P::DictionaryNode *dn, int p_stack_level) {
	Vector<int> values;
	int slevel = p_stack_level;
	for (int i = 0; i < dn->elements.size(); i++) {
		// The key is worked out before its value, and each keeps a slot of its own where it needs
		// one, since all of them are read together by the instruction at the end.
		for (int j = 0; j < 2; j++) {
			const int ret = _parse_expression(codegen, j == 0 ? dn->elements[i].key : dn->elements[i].value, slevel);
			if (ret < 0) {
				return ret;
			}
			if (_list_test(ret)) {
				slevel++;
				codegen.alloc_stack(slevel);
			}
			values.push_back(ret);
		}
	}
	codegen.append(F::OPCODE_MAKE_DICTIONARY);
	// This is the number of pairs, while twice as many addresses follow: a dictionary with two
	// entries writes 2 and then four addresses in the order key, value, key, value.
	codegen.append(dn->elements.size());
	for (int i = 0; i < values.size(); i++) {
		codegen.append(values[i]);
	}
	return _append_result(codegen, p_stack_level);
}

// Appends the opcode for the kind of type, with p_opcodes in the order built-in, native, script,
// and then the word that names the type. The caller adds the remaining words. Returns 1 when that
// is done, 0 with nothing appended when the kind has no opcode, and -1 after an error.
int QVScriptCompiler::_append_typed_opcode(CodeGen &codegen, const QVScriptDataType &p_type, const QVScriptFunction::Opcode (&p_opcodes)[3], const P::Node *p_node) {
	switch (p_type.kind) {
		case QVScriptDataType::BUILTIN:
			codegen.append(p_opcodes[0]);
			codegen.append(p_type.builtin_type);
			return 1;
		case QVScriptDataType::NATIVE: {
			const Map<StringName, int> &globals = QVScriptLanguage::get_singleton()->get_global_map();
			// The instruction refers to a native class by its position among the language's
			// globals, so a class that is not there cannot be written into the code.
			if (!globals.has(p_type.native_type)) {
				_set_error("Invalid native class type '" + String(p_type.native_type) + "'.", p_node);
				return -1;
			}
			codegen.append(p_opcodes[1]);
			codegen.append(_addr(F::ADDR_TYPE_GLOBAL, globals[p_type.native_type]));
			return 1;
		}
		case QVScriptDataType::SCRIPT:
		case QVScriptDataType::QVSCRIPT: {
			const Variant script = p_type.script_type;
			codegen.append(p_opcodes[2]);
			codegen.append(_addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(script)));
			return 1;
		}
		default:
			return 0;
	}
}

int QVScriptCompiler::_parse_cast(CodeGen &codegen, const P::CastNode *cn, int p_stack_level) {
	int slevel = p_stack_level;
	const int src_addr = _parse_expression(codegen, cn->source_node, slevel);
	if (src_addr < 0) {
		return src_addr;
	}
	if (_pair_test(src_addr)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}
	static const F::Opcode casts[3] = { F::OPCODE_CAST_BUILTIN, F::OPCODE_CAST_NATIVE, F::OPCODE_CAST_SCRIPT };
	const int typed = _append_typed_opcode(codegen, _qvtype_from_datatype(cn->cast_type), casts, cn);
	if (typed <= 0) {
		// After 0 nobody has reported anything yet; after -1 the message is already set.
		if (typed == 0) {
			_set_error("Parser bug: unresolved data type.", cn);
		}
		return -1;
	}
	codegen.append(src_addr);
	return _append_result(codegen, p_stack_level);
}

// Hands the node to the function for its operator. What remains is tried as compound, unary and
// binary in turn, where OP_MAX means not of that sort, and an operator none of them knows is an
// internal error. Only index nodes make use of p_index_addr.
int QVScriptCompiler::_parse_operator(CodeGen &codegen, const ON *on, int p_stack_level, bool p_root, int p_index_addr) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	switch (on->op) {
		case ON::OP_CALL:
			return _parse_call(codegen, on, p_stack_level, p_root);
		case ON::OP_PARENT_CALL:
			return _parse_parent_call(codegen, on, p_stack_level);
		case ON::OP_YIELD:
			return _parse_yield(codegen, on, p_stack_level);
		case ON::OP_INDEX:
		case ON::OP_INDEX_NAMED:
			return _parse_index(codegen, on, p_stack_level, p_index_addr);
		case ON::OP_AND:
		case ON::OP_OR:
			return _parse_and_or(codegen, on, p_stack_level);
		case ON::OP_TERNARY_IF:
			return _parse_ternary(codegen, on, p_stack_level);
		case ON::OP_IS:
		case ON::OP_IS_BUILTIN:
			return _parse_type_test(codegen, on, p_stack_level);
		case ON::OP_INIT_ASSIGN:
		case ON::OP_ASSIGN:
			return _parse_assignment(codegen, on, p_stack_level);
		default:
			break;
	}
	if (_compound_operator(on->op) != Variant::OP_MAX) {
		return _parse_assignment(codegen, on, p_stack_level);
	}
	const Variant::Operator unary = _unary_operator(on->op);
	if (unary != Variant::OP_MAX) {
		if (!_create_unary_operator(codegen, on, unary, p_stack_level)) {
			return -1;
		}
		return _append_result(codegen, p_stack_level);
	}
	const Variant::Operator vop = _binary_operator(on->op);
	if (vop == Variant::OP_MAX) {
		_set_error("Bug in bytecode compiler, unexpected operator in expression.", on);
		ERR_FAIL_V(-1);
	}
	if (!_create_binary_operator(codegen, on, vop, p_stack_level)) {
		return -1;
	}
	return _append_result(codegen, p_stack_level);
}

int QVScriptCompiler::_parse_parent_call(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	ERR_FAIL_COND_V(on->arguments.size() < 1, -1);
	const P::IdentifierNode *in = static_cast<const P::IdentifierNode *>(on->arguments[0]);
	Vector<int> arguments;
	int slevel = p_stack_level;
	if (_parse_arguments(codegen, on, 1, slevel, arguments) < 0) {
		return -1;
	}
	// The name stands before the count here, while the method form in _parse_call has the count
	// first, then base and name. No base address is written, since the opcode itself tells where
	// to look.
	codegen.append(F::OPCODE_CALL_BASE_METHOD);
	codegen.append(codegen.get_name_map_pos(in->name));
	codegen.append(arguments.size());
	codegen.alloc_call(arguments.size());
	for (int i = 0; i < arguments.size(); i++) {
		codegen.append(arguments[i]);
	}
	return _append_result(codegen, p_stack_level);
}

// The yield, then the resume's value, which the expression gives.
int QVScriptCompiler::_parse_yield(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	// Either no arguments at all or the two that OPCODE_YIELD_SIGNAL takes; that opcode has no
	// count word, so another number would shift the instructions behind it.
	ERR_FAIL_COND_V(on->arguments.size() && on->arguments.size() != 2, -1);
	Vector<int> arguments;
	int slevel = p_stack_level;
	if (_parse_arguments(codegen, on, 0, slevel, arguments) < 0) {
		return -1;
	}
	codegen.append(arguments.size() == 0 ? F::OPCODE_YIELD : F::OPCODE_YIELD_SIGNAL);
	for (int i = 0; i < arguments.size(); i++) {
		codegen.append(arguments[i]);
	}
	codegen.append(F::OPCODE_RESUME_VALUE);
	return _append_result(codegen, p_stack_level);
}

// Reads a[b] or a.b. When the container is worked out first and the index after it, the
// container's slot has to be kept clear of the index code. A given p_index_addr replaces compiling
// the index, so that the read in a[f()] += 1 does not call f a second time.
int QVScriptCompiler::_parse_index(CodeGen &codegen, const ON *on, int p_stack_level, int p_index_addr) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	int slevel = p_stack_level;
	const bool named = on->op == ON::OP_INDEX_NAMED;
	// Where m, i and j are locals, m[i][j] becomes one instruction of five words in place of two
	// with four each. The merged form compiles both indices itself, so it is not used when one is
	// handed in.
	if (!named && p_index_addr == 0 && _is_plain_index(codegen, on->arguments[1]) && on->arguments[0]->kind == P::Node::NODE_OPERATOR) {
		const ON *inner = static_cast<const ON *>(on->arguments[0]);
		if (inner->op == ON::OP_INDEX && inner->arguments.size() == 2 && _is_plain_index(codegen, inner->arguments[1])) {
			// a[i][j] with indices that are values already (no code
			// to run between the two reads): one instruction.
			const int from = _parse_expression(codegen, inner->arguments[0], slevel);
			if (from < 0) {
				return from;
			}
			const int first = _parse_expression(codegen, inner->arguments[1], slevel);
			const int second = _parse_expression(codegen, on->arguments[1], slevel);
			if (first < 0 || second < 0) {
				return -1;
			}
			codegen.append(F::OPCODE_GET_INDEXED_INDEXED);
			codegen.append(from);
			codegen.append(first);
			codegen.append(second);
			return _append_result(codegen, p_stack_level);
		}
	}
	const int from = _parse_expression(codegen, on->arguments[0], slevel);
	if (from < 0) {
		return from;
	}
	bool by_name = named;
	int index;
	if (p_index_addr != 0) {
		index = p_index_addr;
	} else if (named) {
		const StringName name = static_cast<const P::IdentifierNode *>(on->arguments[1])->name;
		// self.hp without a getter is the member itself, so its address is returned and no code is
		// appended. With a getter the read goes through OPCODE_GET_NAMED.
		if (on->arguments[0]->kind == P::Node::NODE_SELF && codegen.function_node && !codegen.function_node->is_static) {
			const Map<StringName, QVScript::MemberInfo>::Element *MI = codegen.script->member_indices.find(name);
			if (MI && MI->value().getter == StringName()) {
				return _addr(F::ADDR_TYPE_MEMBER, MI->value().index);
			}
		}
		index = codegen.get_name_map_pos(name);
	} else if (on->arguments[1]->kind == P::Node::NODE_CONSTANT && static_cast<const P::ConstantNode *>(on->arguments[1])->value.get_type() == Variant::STRING) {
		// A string key reads like the attribute of that name.
		index = codegen.get_name_map_pos(String(static_cast<const P::ConstantNode *>(on->arguments[1])->value));
		by_name = true;
	} else {
		// The container may be a temporary at slevel, which the index code must not write over.
		if (_pair_test(from)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		index = _parse_expression(codegen, on->arguments[1], slevel);
		if (index < 0) {
			return index;
		}
	}
	codegen.append(by_name ? F::OPCODE_GET_NAMED : F::OPCODE_GET_INDEXED);
	codegen.append(from);
	codegen.append(index);
	return _append_result(codegen, p_stack_level);
}

// a and b, a or b: b is evaluated only when a leaves the outcome open, and
// the outcome is a bool in the temporary at p_stack_level.
int QVScriptCompiler::_parse_and_or(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Both operands jump to the same place, the second assignment. For a and b, an operand that is
	// false leads there and false is stored; when neither jumps, true is stored and the second
	// assignment is skipped. For or, the roles of true and false are swapped.
	const bool is_and = on->op == ON::OP_AND;
	const int jump_op = is_and ? F::OPCODE_JUMP_IF_FALSE : F::OPCODE_JUMP_IF_TRUE;
	const int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (a < 0) {
		return a;
	}
	codegen.append(jump_op);
	codegen.append(a);
	const int jump_a = codegen.get_pos();
	codegen.append(-1);
	// Can use the same level as a, whose value is no longer needed once the jump on it is behind.
	const int b = _parse_expression(codegen, on->arguments[1], p_stack_level);
	if (b < 0) {
		return b;
	}
	codegen.append(jump_op);
	codegen.append(b);
	const int jump_b = codegen.get_pos();
	codegen.append(-1);
	codegen.alloc_stack(p_stack_level);
	codegen.append(is_and ? F::OPCODE_ASSIGN_TRUE : F::OPCODE_ASSIGN_FALSE);
	codegen.append(_addr(F::ADDR_TYPE_STACK, p_stack_level));
	codegen.append(F::OPCODE_JUMP);
	// With the jump at 10 this word is at 11 and holds 14, the position after the two-word
	// assignment at 12 and 13.
	codegen.append(codegen.get_pos() + 3);
	codegen.set(jump_a, codegen.get_pos());
	codegen.set(jump_b, codegen.get_pos());
	codegen.append(is_and ? F::OPCODE_ASSIGN_FALSE : F::OPCODE_ASSIGN_TRUE);
	codegen.append(_addr(F::ADDR_TYPE_STACK, p_stack_level));
	return _addr(F::ADDR_TYPE_STACK, p_stack_level);
}

int QVScriptCompiler::_parse_ternary(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	// The three operands are read by position: a node with fewer would be
	// read past the end of its list.
	ERR_FAIL_COND_V(on->arguments.size() != 3, -1);
	// Both branches copy into this one temporary, so the value is found at a single address
	// whichever branch ran. The condition and the two values can share the level, because each is
	// used up before the next one is written.
	const int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	const int cond = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (cond < 0) {
		return cond;
	}
	codegen.append(F::OPCODE_JUMP_IF_FALSE);
	codegen.append(cond);
	const int jump_past = codegen.get_pos();
	codegen.append(-1);
	const int true_val = _parse_expression(codegen, on->arguments[1], p_stack_level);
	if (true_val < 0) {
		return true_val;
	}
	codegen.alloc_stack(p_stack_level);
	codegen.append(F::OPCODE_ASSIGN);
	codegen.append(dst);
	codegen.append(true_val);
	codegen.append(F::OPCODE_JUMP);
	const int jump_end = codegen.get_pos();
	codegen.append(-1);
	// A false condition lands here, behind the jump that ends the true branch; one word earlier it
	// would run into that jump's target word.
	codegen.set(jump_past, codegen.get_pos());
	const int false_val = _parse_expression(codegen, on->arguments[2], p_stack_level);
	if (false_val < 0) {
		return false_val;
	}
	codegen.append(F::OPCODE_ASSIGN);
	codegen.append(dst);
	codegen.append(false_val);
	codegen.set(jump_end, codegen.get_pos());
	return dst;
}

// a is B (a class, OPCODE_IS_CLASS) and a is int (a built-in type named in
// the code, OPCODE_IS_VARIANT_TYPE).
int QVScriptCompiler::_parse_type_test(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	// A built-in type has no value to load, so its number is written into the instruction. A class
	// is an operand with an address and, like other right operands, is compiled above a left side
	// that may be a temporary.
	if (on->op == ON::OP_IS_BUILTIN) {
		ERR_FAIL_COND_V(on->arguments[1]->kind != P::Node::NODE_TYPE, -1);
		const int src_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
		if (src_a < 0) {
			return -1;
		}
		codegen.append(F::OPCODE_IS_VARIANT_TYPE);
		codegen.append(src_a);
		codegen.append(static_cast<const P::TypeNode *>(on->arguments[1])->vtype);
		return _append_result(codegen, p_stack_level);
	}
	int slevel = p_stack_level;
	const int src_a = _parse_expression(codegen, on->arguments[0], slevel);
	if (src_a < 0) {
		return -1;
	}
	if (_pair_test(src_a)) {
		slevel++;
	}
	const int src_b = _parse_expression(codegen, on->arguments[1], slevel);
	if (src_b < 0) {
		return -1;
	}
	codegen.append(F::OPCODE_IS_CLASS);
	codegen.append(src_a);
	codegen.append(src_b);
	return _append_result(codegen, p_stack_level);
}

// ---------------------------------------------------------------------------
// Assignments.

QVScriptDataType QVScriptCompiler::_store_type(CodeGen &codegen, const P::Node *p_target, int p_dst) {
	// Finds the type a store has to respect. The target node's own type comes first. Without one,
	// a local is looked up from its declaring block outward through the parent blocks, and a
	// member in the script's member table, from which only built-in types are taken.
	P::DataType declared = p_target->get_datatype();
	if (!declared.has_type && p_target->kind == P::Node::NODE_IDENTIFIER) {
		// Until the checker types every use, the declaration tells.
		const P::IdentifierNode *in = static_cast<const P::IdentifierNode *>(p_target);
		// The kind of the address decides where to look and not the name, since a local and a
		// member may be called the same.
		if ((p_dst >> F::ADDR_BITS) == F::ADDR_TYPE_STACK_VARIABLE) {
			for (const P::BlockNode *b = in->declared_block; b; b = b->parent_block) {
				if (const Map<StringName, P::LocalVarNode *>::Element *E = b->variables.find(in->name)) {
					declared = E->value()->datatype;
					break;
				}
			}
		} else if ((p_dst >> F::ADDR_BITS) == F::ADDR_TYPE_MEMBER) {
			const Map<StringName, QVScript::MemberInfo>::Element *E = codegen.script->member_indices.find(in->name);
			if (E && E->value().data_type.has_type && E->value().data_type.kind == QVScriptDataType::BUILTIN) {
				return E->value().data_type;
			}
		}
	}
	return _qvtype_from_datatype(declared);
}

// Writes the store in one of two lengths: opcode, target, source for a plain copy, and opcode,
// type, target, source for a typed one. _parse_assignment finds the target's word by this layout,
// so the two must change together.
int QVScriptCompiler::_parse_typed_store(CodeGen &codegen, const P::Node *p_target, int p_dst, int p_src) {
	const QVScriptDataType assign_type = _store_type(codegen, p_target, p_dst);
	if (assign_type.has_type) {
		static const F::Opcode stores[3] = { F::OPCODE_ASSIGN_CONVERT_BUILTIN, F::OPCODE_ASSIGN_NATIVE_TYPED, F::OPCODE_ASSIGN_SCRIPT_TYPED };
		const int typed = _append_typed_opcode(codegen, assign_type, stores, p_target);
		if (typed < 0) {
			return -1;
		}
		// Nothing was appended for such a type, so the two addresses below still need an opcode in
		// front of them.
		if (typed == 0) {
			ERR_PRINT("Compiler bug: unresolved assign.");
			codegen.append(F::OPCODE_ASSIGN);
		}
	} else {
		codegen.append(F::OPCODE_ASSIGN);
	}
	codegen.append(p_dst);
	codegen.append(p_src);
	return p_dst;
}

// Merges p.x += a * b, where p is a local and a and b are locals or constants, into one
// instruction. When the shape does not fit it returns false before anything is appended, so
// _parse_assignment can go on with the ordinary steps.
bool QVScriptCompiler::_parse_member_compound(CodeGen &codegen, const ON *on, int p_stack_level) {
	const Variant::Operator op = _compound_operator(on->op);
	const P::Node *target = on->arguments[0];
	if (op == Variant::OP_MAX || target->kind != P::Node::NODE_OPERATOR || static_cast<const ON *>(target)->op != ON::OP_INDEX_NAMED) {
		return false;
	}
	const ON *member = static_cast<const ON *>(target);
	if (member->arguments[0]->kind != P::Node::NODE_IDENTIFIER || !codegen.stack_identifiers.has(static_cast<const P::IdentifierNode *>(member->arguments[0])->name)) {
		return false;
	}
	// The right side is at most one operator between values that need no
	// code to reach: the instruction works it out itself after reading the
	// member, in the order the separate steps take.
	const P::Node *right = on->arguments[1];
	// For a single value on the right, x and y both stand for it and op2 stays OP_MAX: p.x += 5
	// carries the 5 twice. For p.x += v * dt the words hold OP_ADD first and later v, OP_MULTIPLY
	// and dt.
	const P::Node *x = right;
	const P::Node *y = right;
	Variant::Operator op2 = Variant::OP_MAX;
	if (right->kind == P::Node::NODE_OPERATOR) {
		const ON *inner = static_cast<const ON *>(right);
		op2 = _binary_operator(inner->op);
		if (op2 == Variant::OP_MAX || inner->arguments.size() != 2) {
			return false;
		}
		x = inner->arguments[0];
		y = inner->arguments[1];
	}
	// Operands read straight from their address: no code runs to reach them.
	const auto plain = [&codegen](const P::Node *p_node) {
		return p_node->kind == P::Node::NODE_CONSTANT || (p_node->kind == P::Node::NODE_IDENTIFIER && codegen.stack_identifiers.has(static_cast<const P::IdentifierNode *>(p_node)->name));
	};
	if (!plain(x) || !plain(y)) {
		return false;
	}
	// The level passed does not matter here: the checks above leave only locals and constants,
	// which give their address and append no code.
	const int base = _parse_expression(codegen, member->arguments[0], 0);
	const int x_addr = _parse_expression(codegen, x, 0);
	const int y_addr = _parse_expression(codegen, y, 0);
	codegen.append(F::OPCODE_OPERATOR_NAMED);
	codegen.append(op);
	codegen.append(base);
	codegen.append(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(member->arguments[1])->name));
	codegen.append(x_addr);
	codegen.append(op2);
	codegen.append(y_addr);
	// The temporaries of the plain instructions, which read the member at
	// the level past the local and the name and work x op2 y out one
	// higher: this one uses them as they would.
	codegen.alloc_stack(p_stack_level + 3);
	codegen.append(_addr(F::ADDR_TYPE_STACK, p_stack_level + 2));
	return true;
}

// Tries four ways in turn: the merged member operation, the chain for an indexed target, the
// engine property, and last the copy into an address. The result is an address on success, but not
// always the target's: a property and a merged store give the nil address.
int QVScriptCompiler::_parse_assignment(CodeGen &codegen, const ON *on, int p_stack_level) {
	// Split off from _parse_expression: its shape guards are that one's.
	QV_REPORTS_AS("_parse_expression");
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	const P::Node *target = on->arguments[0];

	if (_parse_member_compound(codegen, on, p_stack_level)) {
		return _addr(F::ADDR_TYPE_NIL, 0);
	}

	if (target->kind == P::Node::NODE_OPERATOR && (static_cast<const ON *>(target)->op == ON::OP_INDEX || static_cast<const ON *>(target)->op == ON::OP_INDEX_NAMED)) {
		// The set chain: read the containers outward, store inward.
		Vector<const ON *> chain;
		const ON *n = static_cast<const ON *>(target);
		// The chain runs from the assigned element inward. For a.b[i].c = v, chain[0] is .c,
		// chain[1] is [i] and chain[2] is .b, while the innermost expression is a.
		chain.push_back(n);
		while (n->arguments[0]->kind == P::Node::NODE_OPERATOR) {
			const ON *sub = static_cast<const ON *>(n->arguments[0]);
			if (sub->op != ON::OP_INDEX && sub->op != ON::OP_INDEX_NAMED) {
				break;
			}
			n = sub;
			chain.push_back(n);
		}
		const P::Node *innermost = n->arguments[0];
		StringName owner_property;
		// An engine property is read into a temporary, so changing a part of it needs a
		// write-back. If position is one, position.x = 1 reads it, sets x in the copy and stores
		// the copy into the property.
		if (innermost->kind == P::Node::NODE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(innermost)->name)) {
			owner_property = static_cast<const P::IdentifierNode *>(innermost)->name;
		}
		const int retval = _parse_expression(codegen, innermost, p_stack_level);
		if (retval < 0) {
			return retval;
		}
		int slevel = p_stack_level;
		if (_pair_test(retval)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		int prev_pos = retval;
		Vector<int> setchain;
		if (owner_property != StringName()) {
			// Pushed first so that it comes last once the list is inverted: the property is
			// written after the containers inside it have been put back.
			setchain.push_back(retval);
			setchain.push_back(codegen.get_name_map_pos(owner_property));
			setchain.push_back(F::OPCODE_SET_OWNER_PROPERTY);
		}
		// chain[0] is left out because it is stored to below and not read. Each round reads one
		// container into a fresh slot and pushes the four words that put it back. For a.b[i].c
		// this reads b of a into t1, then element i of t1 into t2.
		for (int i = chain.size() - 1; i >= 1; i--) {
			const ON *link = chain[i];
			const bool named = link->op == ON::OP_INDEX_NAMED;
			int key_idx;
			if (named) {
				key_idx = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(link->arguments[1])->name);
			} else {
				if (_pair_test(prev_pos)) {
					slevel++;
					codegen.alloc_stack(slevel);
				}
				key_idx = _parse_expression(codegen, link->arguments[1], slevel);
				if (key_idx < 0) {
					return key_idx;
				}
			}
			codegen.append(named ? F::OPCODE_GET_NAMED : F::OPCODE_GET_INDEXED);
			codegen.append(prev_pos);
			codegen.append(key_idx);
			// Each container keeps a slot of its own until the end, because the write-back names
			// it again.
			slevel++;
			codegen.alloc_stack(slevel);
			const int dst_pos = _addr(F::ADDR_TYPE_STACK, slevel);
			codegen.append(dst_pos);
			// Stored in reverse so the write-back runs outermost first.
			setchain.push_back(dst_pos);
			setchain.push_back(key_idx);
			setchain.push_back(prev_pos);
			setchain.push_back(named ? F::OPCODE_SET_NAMED : F::OPCODE_SET_INDEXED);
			prev_pos = dst_pos;
		}
		// Turns the pushed words into opcode, container, key, value. For a.b[i].c = v the store of
		// c into t2 is followed by SET_INDEXED t1, i, t2 and then SET_NAMED a, b, t1. Without
		// these a change to a container held by value would stay in the temporary.
		setchain.invert();

		const ON *last = chain[0];
		const bool named = last->op == ON::OP_INDEX_NAMED;
		int set_index;
		if (named) {
			set_index = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(last->arguments[1])->name);
		} else {
			set_index = _parse_expression(codegen, last->arguments[1], slevel + 1);
			if (set_index < 0) {
				return set_index;
			}
		}
		int value_level = slevel + 1;
		// An index in a temporary has to live until the store, so the value is worked out one
		// level above it.
		if (!named && _pair_test(set_index)) {
			codegen.alloc_stack(slevel + 1);
			value_level = slevel + 2;
		}
		// A compound assignment reads the element through this same index address, so read and
		// store use one key. A name is no operand address, hence the 0.
		const int set_value = _parse_assign_right_expression(codegen, on, value_level, named ? 0 : set_index);
		if (set_value < 0) {
			return set_value;
		}
		codegen.append(named ? F::OPCODE_SET_NAMED : F::OPCODE_SET_INDEXED);
		codegen.append(prev_pos);
		codegen.append(set_index);
		codegen.append(set_value);
		for (int i = 0; i < setchain.size(); i++) {
			codegen.append(setchain[i]);
		}
		return retval;
	}

	if (target->kind == P::Node::NODE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(target)->name)) {
		// A compound form reads the property into a temporary first, so rotation += 1 on a
		// property of that name is a read, an addition and this store by name.
		const int set_value = _parse_assign_right_expression(codegen, on, p_stack_level);
		if (set_value < 0) {
			return set_value;
		}
		codegen.append(F::OPCODE_SET_OWNER_PROPERTY);
		codegen.append(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(target)->name));
		codegen.append(set_value);
		return _addr(F::ADDR_TYPE_NIL, 0);
	}

	const int dst_address_a = _parse_expression(codegen, target, p_stack_level, false, on->op == ON::OP_INIT_ASSIGN);
	if (dst_address_a < 0) {
		return -1;
	}
	int slevel = p_stack_level;
	// A local target raises the level as well, although it needs no temporary. _parse_match places
	// the matched value by the same rule, so a change here has to be made there too.
	if (_pair_test(dst_address_a)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}
	const int src_address_b = _parse_assign_right_expression(codegen, on, slevel);
	if (src_address_b < 0) {
		return -1;
	}
	// Taken before the store is appended: the steps below change words of the store and of the
	// operator just before it.
	const int store = codegen.get_pos();
	// An assignment node that has a type of its own gets the plain copy; the target's type is
	// looked up only for the others.
	if (on->datatype.has_type) {
		codegen.append(F::OPCODE_ASSIGN);
		codegen.append(dst_address_a);
		codegen.append(src_address_b);
	} else if (_parse_typed_store(codegen, target, dst_address_a, src_address_b) < 0) {
		return -1;
	}
	_mark_stored_result(codegen, on, store, dst_address_a, src_address_b);
	// Holds only for the assignment noted by _parse_block at a variable's declaration. The target
	// word is at store + 1 behind OPCODE_ASSIGN and at store + 2 behind a typed opcode, which has
	// its type in between. After a refused append the code may be too short to index, so nothing
	// is touched.
	if (on == codegen.declaration && !codegen.refused && (dst_address_a >> F::ADDR_BITS) == F::ADDR_TYPE_STACK_VARIABLE) {
		// Marked only now: the store's typing and its stored form read it
		// as the local it is.
		codegen.set(store + (codegen.code[store] == F::OPCODE_ASSIGN ? 1 : 2), _first_value_addr(dst_address_a));
	}
	return dst_address_a;
}

// Turns an operator whose result is copied straight into a local into its stored form, where one
// exists. For x = a + b with the operator at 20, words 20 to 23 are opcode, a, b and the
// temporary, and the copy starts at 24, so op_pos is 20. Only the opcode word changes; nothing
// moves, so jump targets stay right.
void QVScriptCompiler::_mark_stored_result(CodeGen &codegen, const ON *on, int p_store, int p_dst, int p_src) {
	// The operator is the right side's last instruction only when it is
	// the whole right side: a right side that merely ends with one (a
	// ternary's branch, say) may reach the copy by a jump past it.
	const bool whole = _compound_operator(on->op) != Variant::OP_MAX ||
			(on->arguments[1]->kind == P::Node::NODE_OPERATOR && _binary_operator(static_cast<const ON *>(on->arguments[1])->op) != Variant::OP_MAX);
	const int op_pos = p_store - 4;
	// refused comes first because the later tests read the code. operator_pos differs when the
	// last operator was a generic one or lies further back, a typed store is no plain copy, and
	// the word before the store must be the very temporary that the copy reads.
	if (codegen.refused || !whole || op_pos < 0 || codegen.operator_pos != op_pos || codegen.code[p_store] != F::OPCODE_ASSIGN || codegen.code[p_store - 1] != p_src) {
		return;
	}
	// The stored form reads the temporary and the local as frame slots.
	if ((p_dst >> F::ADDR_BITS) != F::ADDR_TYPE_STACK_VARIABLE || (p_src >> F::ADDR_BITS) != F::ADDR_TYPE_STACK) {
		return;
	}
	const F::Opcode stored = F::store_opcode(codegen.code[op_pos]);
	if (stored != F::OPCODE_MAX) {
		codegen.code.write[op_pos] = stored;
	}
}

// ---------------------------------------------------------------------------
// Statements.

int QVScriptCompiler::_parse_jump_unless(CodeGen &codegen, const P::Node *p_condition, int p_stack_level) {
	// Appends a jump taken when the condition is false and returns the position of its target
	// word, which the caller fills in with set(). The target is the last word in all three forms,
	// so get_pos() - 1 fits each of them.
	if (p_condition->kind == P::Node::NODE_OPERATOR) {
		const ON *on = static_cast<const ON *>(p_condition);
		const Variant::Operator vop = _binary_operator(on->op);
		if (vop == Variant::OP_EQUAL || vop == Variant::OP_NOT_EQUAL || vop == Variant::OP_LESS || vop == Variant::OP_LESS_EQUAL || vop == Variant::OP_GREATER || vop == Variant::OP_GREATER_EQUAL) {
			// A comparison tested where it is made: no value in between.
			int a, b;
			// For i < 10, b holds the number 10 itself and the operator is part of the opcode.
			// Otherwise b is an address and the operator a word of its own, so the opcode has to
			// match the way b was filled.
			if (_int_value(on, b)) {
				a = _parse_expression(codegen, on->arguments[0], p_stack_level, false);
				if (a < 0) {
					return -1;
				}
				codegen.append(F::jump_unless_int_opcode(vop));
			} else {
				if (!_parse_operands(codegen, on, p_stack_level, a, b)) {
					return -1;
				}
				codegen.append(F::OPCODE_JUMP_UNLESS);
				codegen.append(vop);
			}
			codegen.append(a);
			codegen.append(b);
			// The comparison is kept where the plain instructions keep it,
			// in the temporary of the condition's level.
			codegen.alloc_stack(p_stack_level);
			codegen.append(_addr(F::ADDR_TYPE_STACK, p_stack_level));
			codegen.append(0);
			return codegen.get_pos() - 1;
		}
	}
	const int cond = _parse_expression(codegen, p_condition, p_stack_level, false);
	if (cond < 0) {
		return -1;
	}
	codegen.append(F::OPCODE_JUMP_IF_FALSE);
	codegen.append(cond);
	codegen.append(0);
	return codegen.get_pos() - 1;
}

// Compiles one pattern test of a match branch against p_value: falls through
// on success and leaves the positions of its failure jumps in r_fail.
static bool _is_ignore_rest(const P::PatternNode *p) {
	return p->pattern_type == P::PatternNode::PT_IGNORE_REST;
}

// Puts the value into slot L, then compiles each branch as tests, body and a jump to the end.
// r_level goes up by one and stays so for the rest of the caller's block, which keeps later locals
// and temporaries out of the value's slot.
Error QVScriptCompiler::_parse_match(CodeGen &codegen, const P::ControlFlowNode *cf, int &r_level, int p_break_addr) {
	const P::MatchNode *match = cf->match;
	const int L = r_level;
	const StringName match_value_name = "#match_value";
	codegen.add_stack_identifier(match_value_name, L);
	r_level = L + 1;
	codegen.alloc_stack(L + 1);
	const int value_addr = _addr(F::ADDR_TYPE_STACK_VARIABLE, L);
	{
		// Worked out where `var m = value` would work it out, L + 2 (an
		// assignment to the local at L is compiled at L + 1 and puts its
		// value one level further): a failed operation in the value then
		// shows what it shows there, not what the statement before the
		// match left in L + 1.
		codegen.alloc_stack(L + 2);
		const int v = _parse_expression(codegen, match->match_value, L + 2);
		if (v < 0) {
			return ERR_PARSE_ERROR;
		}
		codegen.append(F::OPCODE_ASSIGN);
		codegen.append(_first_value_addr(value_addr));
		codegen.append(v);
	}
	// Steps over a second jump that leads to the end. Branches finish by jumping back to end_pos,
	// a position known already, so one word is patched however many branches there are. With this
	// jump at 30, end_pos is 32 and the first branch starts at 34.
	codegen.append(F::OPCODE_JUMP);
	codegen.append(codegen.get_pos() + 3);
	const int end_pos = codegen.get_pos();
	codegen.append(F::OPCODE_JUMP);
	codegen.append(-1);

	if (match->compiled_branches.size()) {
		// The parser rewrote each pattern into a condition.
		for (int i = 0; i < match->compiled_branches.size(); i++) {
			const P::MatchNode::CompiledPatternBranch &branch = match->compiled_branches[i];
			const int cond = _parse_expression(codegen, branch.compiled_pattern, L + 1);
			if (cond < 0) {
				return ERR_PARSE_ERROR;
			}
			codegen.append(F::OPCODE_JUMP_IF_TRUE);
			codegen.append(cond);
			// With the test at 40 this word is at 42 and holds 45, where the body starts. Words 43
			// and 44 are the jump to the next branch.
			codegen.append(codegen.get_pos() + 3);
			const int next_pos = codegen.get_pos();
			codegen.append(F::OPCODE_JUMP);
			codegen.append(-1);
			// next_pos is handed on as the continue target: a continue in the branch's body goes
			// on with the next branch, while break still leaves the loop around the match.
			if (_parse_block(codegen, branch.body, L + 1, p_break_addr, next_pos) != OK) {
				return ERR_PARSE_ERROR;
			}
			codegen.append(F::OPCODE_JUMP);
			codegen.append(end_pos);
			codegen.set(next_pos + 1, codegen.get_pos());
		}
		// The failure jump of the last branch leads here as well, so a value that fits no branch
		// runs no body.
		codegen.set(end_pos + 1, codegen.get_pos());
		return OK;
	}

	// Patterns tested directly: each alternative jumps to the body on success.
	for (int i = 0; i < match->branches.size(); i++) {
		const P::PatternBranchNode *branch = match->branches[i];
		// Bound names belong to this branch alone, so the scope is opened before its patterns and
		// closed after its body; otherwise a later branch would still see them.
		codegen.push_stack_identifiers();
		int blevel = L + 1;
		Vector<int> to_body;
		Vector<int> fail;
		for (int p = 0; p < branch->patterns.size(); p++) {
			// A failed alternative goes on with the next, whose code starts here. The failure
			// jumps of the last alternative stay in the list and are pointed at next_pos after the
			// loop.
			for (int f = 0; f < fail.size(); f++) {
				codegen.set(fail[f], codegen.get_pos());
			}
			fail.resize(0);
			struct Pending {
				const P::PatternNode *pattern;
				int value; // address of the value it tests
			};
			Vector<Pending> work;
			work.push_back({ branch->patterns[p], value_addr });
			// blevel counts the slots kept for bound names, tlevel is the next free one for this
			// alternative's temporaries. tlevel starts anew for each alternative and does not fall
			// below blevel.
			int tlevel = blevel;
			// A queue in place of recursion: nested patterns are added at the end, and the size is
			// asked again each round. For [1, [2, 3]] the outer type and size are tested first,
			// then 1, then the inner array, then 2 and 3.
			for (int w = 0; w < work.size(); w++) {
				// Pattern and address are copied out before the pushes below, which may move the
				// vector's storage.
				const P::PatternNode *pn = work[w].pattern;
				const int value = work[w].value;
				switch (pn->pattern_type) {
					case P::PatternNode::PT_WILDCARD:
					case P::PatternNode::PT_IGNORE_REST:
						break;
					case P::PatternNode::PT_BIND: {
						// The slot may have held an element that is already dealt with. For [1,
						// var b] with elements in slots s and s + 1, b is copied down into s,
						// whose 1 has been tested by then.
						const int slot = blevel++;
						codegen.alloc_stack(slot);
						codegen.add_stack_identifier(pn->bind, slot);
						tlevel = MAX(tlevel, blevel);
						codegen.append(F::OPCODE_ASSIGN);
						codegen.append(_addr(F::ADDR_TYPE_STACK_VARIABLE, slot));
						codegen.append(value);
						break;
					}
					case P::PatternNode::PT_CONSTANT: {
						// Same type and equal: 1 does not match 1.0.
						const int c = _parse_expression(codegen, pn->constant, tlevel);
						if (c < 0) {
							return ERR_PARSE_ERROR;
						}
						// A constant that needed a slot took tlevel, so the two type codes go
						// above it.
						int l = tlevel + (_pair_test(c) ? 1 : 0);
						codegen.alloc_stack(l + 2);
						const int t1 = _addr(F::ADDR_TYPE_STACK, l + 1);
						const int t2 = _addr(F::ADDR_TYPE_STACK, l + 2);
						codegen.append(F::OPCODE_CALL_BUILTIN_FUNCTION);
						codegen.append(QVScriptFunctions::FUNC_TYPEOF);
						codegen.append(1);
						codegen.append(value);
						codegen.append(t1);
						codegen.append(F::OPCODE_CALL_BUILTIN_FUNCTION);
						codegen.append(QVScriptFunctions::FUNC_TYPEOF);
						codegen.append(1);
						codegen.append(c);
						codegen.append(t2);
						codegen.alloc_call(1);
						// t1 is operand and result at once: the outcome replaces the type code,
						// which is not needed again.
						codegen.append(F::OPCODE_EVALUATE);
						codegen.append(Variant::OP_EQUAL);
						codegen.append(t1);
						codegen.append(t2);
						codegen.append(t1);
						codegen.append(F::OPCODE_JUMP_IF_FALSE);
						codegen.append(t1);
						fail.push_back(codegen.get_pos());
						codegen.append(-1);
						codegen.append(F::OPCODE_EVALUATE);
						codegen.append(Variant::OP_EQUAL);
						codegen.append(value);
						codegen.append(c);
						codegen.append(t1);
						codegen.append(F::OPCODE_JUMP_IF_FALSE);
						codegen.append(t1);
						fail.push_back(codegen.get_pos());
						codegen.append(-1);
						break;
					}
					case P::PatternNode::PT_ARRAY:
					case P::PatternNode::PT_DICTIONARY: {
						const bool is_array = pn->pattern_type == P::PatternNode::PT_ARRAY;
						int count = is_array ? pn->array.size() : pn->dictionary.size();
						bool open = false;
						// A rest marker at the end is no element. It is taken off the count and
						// turns the size test into greater or equal: two patterns and a marker fit
						// an array of 2 or more.
						if (is_array && count && _is_ignore_rest(pn->array[count - 1])) {
							open = true;
							count--;
						}
						if (!is_array) {
							for (const Map<P::ConstantNode *, P::PatternNode *>::Element *E = pn->dictionary.front(); E; E = E->next()) {
								if (E->value() && _is_ignore_rest(E->value())) {
									open = true;
									count--;
								}
							}
						}
						codegen.alloc_stack(tlevel + 1);
						const int t = _addr(F::ADDR_TYPE_STACK, tlevel);
						const int t2 = _addr(F::ADDR_TYPE_STACK, tlevel + 1);
						// The type is tested before size is called, since the value can be of any
						// type, including one without that method.
						codegen.append(F::OPCODE_IS_VARIANT_TYPE);
						codegen.append(value);
						codegen.append(is_array ? Variant::ARRAY : Variant::DICTIONARY);
						codegen.append(t);
						codegen.append(F::OPCODE_JUMP_IF_FALSE);
						codegen.append(t);
						fail.push_back(codegen.get_pos());
						codegen.append(-1);
						codegen.append(F::OPCODE_CALL_METHOD_RESULT);
						codegen.append(0);
						codegen.append(value);
						codegen.append(codegen.get_name_map_pos("size"));
						codegen.append(t);
						codegen.append(F::OPCODE_EVALUATE);
						codegen.append(open ? Variant::OP_GREATER_EQUAL : Variant::OP_EQUAL);
						codegen.append(t);
						codegen.append(_addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(count)));
						codegen.append(t2);
						codegen.append(F::OPCODE_JUMP_IF_FALSE);
						codegen.append(t2);
						fail.push_back(codegen.get_pos());
						codegen.append(-1);
						// Each element gets a slot of its own for its nested tests.
						if (is_array) {
							for (int e = 0; e < count; e++) {
								// The first element reuses the slot of t. Both test results have
								// been consumed by their jumps, so they may be written over.
								const int slot = tlevel++;
								codegen.alloc_stack(slot);
								codegen.append(F::OPCODE_GET_INDEXED);
								codegen.append(value);
								codegen.append(_addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(e)));
								codegen.append(_addr(F::ADDR_TYPE_STACK, slot));
								work.push_back({ pn->array[e], _addr(F::ADDR_TYPE_STACK, slot) });
							}
						} else {
							for (const Map<P::ConstantNode *, P::PatternNode *>::Element *E = pn->dictionary.front(); E; E = E->next()) {
								if (E->value() && _is_ignore_rest(E->value())) {
									continue;
								}
								const int key = _addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(E->key()->value));
								const int slot = tlevel++;
								codegen.alloc_stack(slot);
								codegen.alloc_call(1);
								// The key is asked for before it is read, so a missing one fails
								// the pattern. The answer and then the value share the slot.
								codegen.append(F::OPCODE_CALL_METHOD_RESULT);
								codegen.append(1);
								codegen.append(value);
								codegen.append(codegen.get_name_map_pos("has"));
								codegen.append(key);
								codegen.append(_addr(F::ADDR_TYPE_STACK, slot));
								codegen.append(F::OPCODE_JUMP_IF_FALSE);
								codegen.append(_addr(F::ADDR_TYPE_STACK, slot));
								fail.push_back(codegen.get_pos());
								codegen.append(-1);
								// A key without a pattern only has to be present; its value is not
								// read.
								if (E->value()) {
									codegen.append(F::OPCODE_GET_INDEXED);
									codegen.append(value);
									codegen.append(key);
									codegen.append(_addr(F::ADDR_TYPE_STACK, slot));
									work.push_back({ E->value(), _addr(F::ADDR_TYPE_STACK, slot) });
								}
							}
						}
						break;
					}
				}
			}
			// All tests have passed, so this skips the code of the remaining alternatives. The
			// body's position is not known yet and is filled in below.
			codegen.append(F::OPCODE_JUMP);
			to_body.push_back(codegen.get_pos());
			codegen.append(-1);
		}
		const int next_pos = codegen.get_pos();
		codegen.append(F::OPCODE_JUMP);
		codegen.append(-1);
		for (int f = 0; f < fail.size(); f++) {
			codegen.set(fail[f], next_pos);
		}
		for (int b = 0; b < to_body.size(); b++) {
			codegen.set(to_body[b], codegen.get_pos());
		}
		if (_parse_block(codegen, branch->body, blevel, p_break_addr, next_pos) != OK) {
			return ERR_PARSE_ERROR;
		}
		codegen.pop_stack_identifiers();
		codegen.append(F::OPCODE_JUMP);
		codegen.append(end_pos);
		codegen.set(next_pos + 1, codegen.get_pos());
	}
	codegen.set(end_pos + 1, codegen.get_pos());
	return OK;
}

// The if that is a block's only statement, or null: how the parser hangs
// an elif on the else block of the branch before it.
static const P::ControlFlowNode *_lone_if(const P::BlockNode *p_block) {
	// Any second node, even a newline, makes it an ordinary block for _parse_block.
	if (p_block->statements.size() != 1) {
		return nullptr;
	}
	const P::Node *s = p_block->statements.front()->get();
	if (s->kind != P::Node::NODE_CONTROL_FLOW) {
		return nullptr;
	}
	const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(s);
	return cf->flow_type == P::ControlFlowNode::CF_IF ? cf : nullptr;
}

// An if and the elif branches behind it, walked in a loop: a script may
// have tens of thousands of them, and a native call per branch would run
// out of stack. An else block holding only an if gives the same code as
// the block would: the steps _parse_block takes ahead of its one statement
// are taken here, and its scope holds no name of its own to open or close.
Error QVScriptCompiler::_parse_if(CodeGen &codegen, const P::ControlFlowNode *p_if, int p_stack_level, int p_break_addr, int p_continue_addr) {
	Vector<int> end_words; // each branch's jump past the whole chain
	for (const P::ControlFlowNode *cf = p_if; cf;) {
		const int else_addr = _parse_jump_unless(codegen, cf->arguments[0], p_stack_level);
		if (else_addr < 0) {
			return ERR_PARSE_ERROR;
		}
		Error err = _parse_block(codegen, cf->body, p_stack_level, p_break_addr, p_continue_addr);
		if (err) {
			return err;
		}
		const P::BlockNode *else_block = cf->body_else;
		if (!else_block) {
			codegen.set(else_addr, codegen.get_pos());
			break;
		}
		// Keeps a finished branch from running into the else part. The target is the end of the
		// whole chain, known only after the loop: an if with one elif and an else collects two
		// such words.
		codegen.append(F::OPCODE_JUMP);
		end_words.push_back(codegen.get_pos());
		codegen.append(0);
		codegen.set(else_addr, codegen.get_pos());
		codegen.append_else_line(else_block->line);
		cf = _lone_if(else_block);
		if (!cf) {
			err = _parse_block(codegen, else_block, p_stack_level, p_break_addr, p_continue_addr);
			if (err) {
				return err;
			}
			break;
		}
		codegen.current_line = else_block->line;
	}
	for (int i = 0; i < end_words.size(); i++) {
		codegen.set(end_words[i], codegen.get_pos());
	}
	return OK;
}

// Compiles the statements with their locals placed from p_stack_level up. level is a copy that
// only grows inside the block, so what follows the block can reuse its slots. p_break_addr and
// p_continue_addr are positions known in advance; a negative one means there is nothing to break
// out of or continue.
Error QVScriptCompiler::_parse_block(CodeGen &codegen, const P::BlockNode *p_block, int p_stack_level, int p_break_addr, int p_continue_addr) {
	codegen.push_stack_identifiers();
	codegen.current_line = p_block->line;
	int level = p_stack_level;

	for (const List<P::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		const P::Node *s = E->get();
		switch (s->kind) {
			case P::Node::NODE_NEWLINE:
				break;
			case P::Node::NODE_ASSERT:
			case P::Node::NODE_BREAKPOINT:
				break;
			case P::Node::NODE_CONTROL_FLOW: {
				const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(s);
				switch (cf->flow_type) {
					case P::ControlFlowNode::CF_MATCH: {
						if (_parse_match(codegen, cf, level, p_break_addr) != OK) {
							return ERR_PARSE_ERROR;
						}
						break;
					}
					case P::ControlFlowNode::CF_IF: {
						const Error err = _parse_if(codegen, cf, level, p_break_addr, p_continue_addr);
						if (err) {
							return err;
						}
						break;
					}
					case P::ControlFlowNode::CF_FOR: {
						// Three slots in a row hold the loop variable, the iterator and the
						// container. At level 2 they are 2, 3 and 4, and the body's locals start
						// at 5. level itself is not raised, so statements after the loop use the
						// slots again.
						const int slevel = level;
						const int iter_stack_pos = slevel;
						const int iterator_pos = _addr(F::ADDR_TYPE_STACK, slevel + 1);
						const int counter_pos = _addr(F::ADDR_TYPE_STACK, slevel + 2);
						codegen.alloc_stack(slevel + 3);
						codegen.push_stack_identifiers();
						codegen.add_stack_identifier(static_cast<const P::IdentifierNode *>(cf->arguments[0])->name, iter_stack_pos);
						const int ret2 = _parse_expression(codegen, cf->arguments[1], slevel + 3, false);
						if (ret2 < 0) {
							return ERR_COMPILATION_FAILED;
						}
						// The container needs a slot of its own because it must outlast the body,
						// whose locals and temporaries start at slevel + 3, just where the
						// expression may have left its value.
						codegen.append(F::OPCODE_ASSIGN);
						codegen.append(counter_pos);
						codegen.append(ret2);
						// The step sits after the body and jumps back into it
						// (OPCODE_ITER_LOOP); break and continue reach the end and
						// the step through two jumps ahead of the body.
						const int p = codegen.get_pos();
						// OPCODE_ITER_BEGIN takes p to p + 4, the jump to the body p + 5 and p +
						// 6, the break jump p + 7 and p + 8, the continue jump p + 9 and p + 10,
						// and the body starts at p + 11. A word more or less in any of these
						// changes the offsets written below.
						codegen.append(F::OPCODE_ITER_BEGIN);
						codegen.append(iterator_pos);
						codegen.append(counter_pos);
						codegen.append(p + 7);
						codegen.append(_addr(F::ADDR_TYPE_STACK, iter_stack_pos));
						codegen.append(F::OPCODE_JUMP);
						codegen.append(p + 11);
						const int break_pos = codegen.get_pos();
						codegen.append(F::OPCODE_JUMP);
						codegen.append(0);
						const int continue_pos = codegen.get_pos();
						codegen.append(F::OPCODE_JUMP);
						codegen.append(0);
						const int body_pos = codegen.get_pos();
						Error err = _parse_block(codegen, cf->body, slevel + 3, break_pos, continue_pos);
						if (err) {
							return err;
						}
						// continue has to land on the step and not on OPCODE_ITER_BEGIN, which
						// would start the iteration over.
						codegen.set(continue_pos + 1, codegen.get_pos());
						codegen.append(F::OPCODE_ITER_LOOP);
						codegen.append(iterator_pos);
						codegen.append(counter_pos);
						codegen.append(body_pos);
						codegen.append(_addr(F::ADDR_TYPE_STACK, iter_stack_pos));
						codegen.set(break_pos + 1, codegen.get_pos());
						codegen.pop_stack_identifiers();
						break;
					}
					case P::ControlFlowNode::CF_WHILE: {
						// Steps over the break jump. With this jump at 50, break_addr is 52 and
						// the condition starts at 54, where continue and the end of the body go
						// back to.
						codegen.append(F::OPCODE_JUMP);
						codegen.append(codegen.get_pos() + 3);
						const int break_addr = codegen.get_pos();
						codegen.append(F::OPCODE_JUMP);
						codegen.append(0);
						const int continue_addr = codegen.get_pos();
						const int exit_word = _parse_jump_unless(codegen, cf->arguments[0], level);
						if (exit_word < 0) {
							return ERR_PARSE_ERROR;
						}
						// A false condition goes through the break jump too, so the loop's end is
						// filled in at one word only.
						codegen.set(exit_word, break_addr);
						Error err = _parse_block(codegen, cf->body, level, break_addr, continue_addr);
						if (err) {
							return err;
						}
						codegen.append(F::OPCODE_JUMP);
						codegen.append(continue_addr);
						codegen.set(break_addr + 1, codegen.get_pos());
						break;
					}
					case P::ControlFlowNode::CF_BREAK:
						if (p_break_addr < 0) {
							_set_error("'break'' not within loop", cf);
							return ERR_COMPILATION_FAILED;
						}
						codegen.append(F::OPCODE_JUMP);
						codegen.append(p_break_addr);
						break;
					case P::ControlFlowNode::CF_CONTINUE:
						if (p_continue_addr < 0) {
							_set_error("'continue' not within loop", cf);
							return ERR_COMPILATION_FAILED;
						}
						codegen.append(F::OPCODE_JUMP);
						codegen.append(p_continue_addr);
						break;
					case P::ControlFlowNode::CF_RETURN: {
						int ret2;
						if (cf->arguments.size()) {
							ret2 = _parse_expression(codegen, cf->arguments[0], level, false);
							if (ret2 < 0) {
								return ERR_PARSE_ERROR;
							}
						} else {
							// A bare return gives nil, so OPCODE_RETURN has an operand in either
							// case.
							ret2 = _addr(F::ADDR_TYPE_NIL, 0);
						}
						codegen.append(F::OPCODE_RETURN);
						codegen.append(ret2);
						break;
					}
				}
				break;
			}
			case P::Node::NODE_LOCAL_VAR: {
				const P::LocalVarNode *lv = static_cast<const P::LocalVarNode *>(s);
				// The name takes the current level and the level moves on, which keeps temporaries
				// of later statements above the local. No value is stored here: noting assign_op
				// lets _parse_assignment recognise the first store when it compiles that node.
				codegen.add_stack_identifier(lv->name, level);
				level++;
				codegen.alloc_stack(level);
				codegen.declaration = lv->assign_op;
				break;
			}
			default: {
				// p_root is true because nothing reads the value of an expression that stands as a
				// statement.
				const int ret2 = _parse_expression(codegen, s, level, true);
				if (ret2 < 0) {
					return ERR_PARSE_ERROR;
				}
				break;
			}
		}
	}
	codegen.pop_stack_identifiers();
	return OK;
}

// ---------------------------------------------------------------------------
// Functions.

Error QVScriptCompiler::_parse_function(QVScript *p_script, const P::ClassNode *p_class, const P::FunctionNode *p_func, bool p_for_ready) {
	// Builds one function and puts it into the script. A null p_func means an implicit one: _ready
	// when p_for_ready is set, otherwise an _init. The code is laid out as the base's _init,
	// member values, ready values, default arguments and body, leaving out whatever does not
	// apply.
	Vector<int> bytecode;
	CodeGen codegen;
	codegen.class_node = p_class;
	codegen.script = p_script;
	codegen.function_node = p_func;
	codegen.debug_locals = ScriptDebugger::get_singleton() != nullptr;

	int stack_level = 0;
	if (p_func) {
		for (int i = 0; i < p_func->arguments.size(); i++) {
			// Arguments are the first locals: argument i is in slot i, and the locals of the
			// blocks start behind the last of them.
			codegen.add_stack_identifier(p_func->arguments[i], i);
		}
		stack_level = p_func->arguments.size();
	}
	codegen.alloc_stack(stack_level);

	const QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	const bool is_initializer = !p_for_ready && !p_func;
	bool calls_base_init_first = false;
	if (is_initializer || (p_func && p_func->name == lang->strings._init)) {
		// Only the implicit _init gets this call, and only when the class extends something and
		// has no native class set directly on its own script. The result goes to slot 0, which is
		// free as there are no arguments.
		if (!p_func && p_class->has_extends && p_script->native.is_null()) {
			// The base's "_init" runs before this class's member values.
			codegen.append(F::OPCODE_CALL_BASE_METHOD);
			codegen.append(codegen.get_name_map_pos(lang->strings._init));
			codegen.append(0);
			codegen.append(_addr(F::ADDR_TYPE_STACK, 0));
			calls_base_init_first = true;
		}
		Error err = _parse_block(codegen, p_class->initializer, stack_level);
		if (err) {
			return err;
		}
	}
	// Stands ahead of the body, so the code of _ready finds these values set.
	if (p_for_ready || (p_func && p_func->name == lang->strings._ready)) {
		if (p_class->ready_initializer && p_class->ready_initializer->statements.size()) {
			Error err = _parse_block(codegen, p_class->ready_initializer, stack_level);
			if (err) {
				return err;
			}
		}
	}

	Vector<int> defarg_addr;
	if (p_func && p_func->default_values.size()) {
		codegen.append(F::OPCODE_JUMP_DEFAULT_ARGS);
		// Collects the start of each default's code and, at the end, the start of the body. With
		// defaults at 10 and 14 and the body at 18, inverting gives 18, 14, 10: entry k begins
		// where the last k defaults are still to be worked out, and entry 0 evaluates none.
		defarg_addr.push_back(codegen.get_pos());
		for (int i = 0; i < p_func->default_values.size(); i++) {
			if (_parse_expression(codegen, p_func->default_values[i], stack_level, true) < 0) {
				return ERR_PARSE_ERROR;
			}
			defarg_addr.push_back(codegen.get_pos());
		}
		defarg_addr.invert();
	}

	if (p_func) {
		Error err = _parse_block(codegen, p_func->body, stack_level);
		if (err) {
			return err;
		}
	}

	StringName func_name;
	if (p_func) {
		func_name = p_func->name;
	} else {
		func_name = p_for_ready ? lang->strings._ready : lang->strings._init;
	}
	codegen.append(F::OPCODE_END);
	// Refused appends are checked once for the whole function. The script has not been changed
	// yet, so a function of the same name from before is still in place.
	if (codegen.refused) {
		return _out_of_memory(p_func);
	}

	QVScriptFunction *gdfunc = memnew(QVScriptFunction);
	if (!gdfunc) {
		return _out_of_memory(p_func);
	}
	// The map owns its functions, so the earlier one of this name is deleted before it is
	// replaced. From then on the map owns gdfunc as well, which is why the failing returns below
	// do not free it.
	if (p_script->member_functions.has(func_name)) {
		memdelete(p_script->member_functions[func_name]);
	}
	p_script->member_functions[func_name] = gdfunc;

	// An implicit function has no declaration to copy from and keeps the values these fields were
	// constructed with.
	if (p_func) {
		gdfunc->_static = p_func->is_static;
		gdfunc->rpc_mode = p_func->rpc_mode;
		if (gdfunc->argument_types.resize(p_func->argument_types.size()) != OK) {
			return _out_of_memory(p_func);
		}
		for (int i = 0; i < p_func->argument_types.size(); i++) {
			gdfunc->argument_types.write[i] = _qvtype_from_datatype(p_func->argument_types[i], p_script);
		}
		gdfunc->return_type = _qvtype_from_datatype(p_func->return_type, p_script);
		gdfunc->argument_count = p_func->arguments.size();
		gdfunc->initial_line = p_func->line;
	}

	// Refused tables leave the function short of what its code indexes.
	if (gdfunc->constants.resize(codegen.constant_indices.size()) != OK || gdfunc->global_names.resize(codegen.name_map.size()) != OK) {
		return _out_of_memory(p_func);
	}
	{
		const Variant *K = nullptr;
		// next() starts from null and gives null after the last key. Each constant goes to the
		// position the code refers to, whatever order the walk has.
		while ((K = codegen.constant_indices.next(K))) {
			gdfunc->constants.write[codegen.constant_indices[*K]] = *K;
		}
	}
	for (Map<StringName, int>::Element *E = codegen.name_map.front(); E; E = E->next()) {
		gdfunc->global_names.write[E->value()] = E->key();
	}
	gdfunc->code = codegen.code;
	gdfunc->default_arguments = defarg_addr;
	gdfunc->stack_size = codegen.max_stack;
	gdfunc->call_size = codegen.max_call_args;
	gdfunc->name = func_name;
	gdfunc->calls_base_init_first = calls_base_init_first;
	gdfunc->script = p_script;
	gdfunc->source = source;
	if (codegen.debug_locals) {
		gdfunc->stack_debug = codegen.local_records;
	}
	// Comes once the code, the tables and the sizes are all in place.
	gdfunc->_finalize();

	// Both a written _init and the implicit one end up here. This is a second pointer to a
	// function that member_functions owns, and setting it anew keeps it from pointing at the one
	// deleted above.
	if (is_initializer || (p_func && p_func->name == lang->strings._init)) {
		p_script->initializer = gdfunc;
	}
	return OK;
}
