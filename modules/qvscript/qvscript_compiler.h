#ifndef QVSCRIPT_COMPILER_H
#define QVSCRIPT_COMPILER_H

// QVScriptCompiler: turns the parse tree of one script file into QVScript
// objects (one per class, inner classes included) and every function into
// bytecode (the format of qvscript_function.h).
//
// Contract:
// - One compiler serves one compile; only the first error is kept, with the
//   line and column of its node.
// - The class level of every class (base, members, constants, signals) is
//   compiled before any function body, so bodies see the whole file.
// - The tree is read, never changed.
// - Tree walks recurse no deeper than the parser's nesting caps allow.

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/qvscript_parser.h"

#include "core/templates/hash_map.h"

#include <cmath>

class QVScriptCompiler {
	typedef QVScriptParser P;

	const QVScriptParser *parser = nullptr;
	Set<QVScript *> parsed_classes;
	Set<QVScript *> parsing_classes;
	QVScript *main_script = nullptr;

	struct CodeGen {
		QVScript *script = nullptr;
		const P::ClassNode *class_node = nullptr;
		const P::FunctionNode *function_node = nullptr;
		bool debug_locals = false;

		List<Map<StringName, int>> saved_stack_identifiers;
		Map<StringName, int> stack_identifiers;
		List<QVScriptFunction::StackDebugEntry> local_records;
		List<Map<StringName, int>> saved_block_identifiers;
		Map<StringName, int> block_identifiers;

		// Equal values share an entry, but a float zero keeps its sign: a
		// -0.0 and a 0.0 of one function are two constants, or the second
		// would read as the first (1.0 / 0.0 giving -inf).
		struct ConstantComparator {
			static bool compare(const Variant &p_lhs, const Variant &p_rhs) {
				return p_lhs.hash_compare(p_rhs) && (p_lhs.get_type() != Variant::REAL || std::signbit(double(p_lhs)) == std::signbit(double(p_rhs)));
			}
		};
		HashMap<Variant, int, VariantHasher, ConstantComparator> constant_indices;
		Map<StringName, int> name_map;
		Vector<int> code;
		// Where the last operator instruction of 4 words starts (an
		// OPCODE_OPERATOR_ one), or -1: a store right after it may take its
		// stored form (see _mark_stored_result).
		int operator_pos = -1;
		// The assignment that gives the local _parse_block declared last its
		// first value (see _first_value_addr).
		const P::OperatorNode *declaration = nullptr;
		int current_line = 0;
		int max_stack = 0;
		int max_call_args = 0;

		void add_stack_identifier(const StringName &p_id, int p_stackpos);
		void push_stack_identifiers();
		void pop_stack_identifiers();
		int get_name_map_pos(const StringName &p_identifier);
		int get_constant_pos(const Variant &p_constant);
		void alloc_stack(int p_level) {
			if (p_level >= max_stack) {
				max_stack = p_level + 1;
			}
		}
		void alloc_call(int p_params) {
			if (p_params >= max_call_args) {
				max_call_args = p_params;
			}
		}
		int get_pos() const { return code.size(); }
		// The line instruction at the start of an else block, the one place
		// the code names a line (where a debugger steps and stops), with or
		// without a debugger.
		void append_else_line(int p_line) {
			append(QVScriptFunction::OPCODE_LINE);
			append(p_line);
			current_line = p_line;
		}
		// Set once a word could not be added (the allocator refused): the
		// code is short and its jumps point past it, so the function fails.
		bool refused = false;
		void append(int p_word) { refused = code.push_back(p_word) || refused; }
		void set(int p_pos, int p_word) {
			if (p_pos < code.size()) {
				code.write[p_pos] = p_word;
			} else {
				refused = true;
			}
		}
	};

	int err_line = -1;
	int err_column = -1;
	StringName source;
	String error;

	void _set_error(const String &p_error, const P::Node *p_node);
	// A refused allocation: the compile fails with its report.
	Error _out_of_memory(const P::Node *p_node);
	bool _is_class_member_property(CodeGen &codegen, const StringName &p_name);
	// Whether an index is a value already: a constant (not text) or a local,
	// which compile to an address with no code of their own.
	bool _is_plain_index(CodeGen &codegen, const P::Node *p_index);
	bool _create_unary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level);
	// The two operands of a binary operator node, into r_a and r_b.
	bool _parse_operands(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, int &r_a, int &r_b, bool p_initializer = false, int p_index_addr = 0);
	bool _create_binary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer = false, int p_index_addr = 0);
	int _parse_assign_right_expression(CodeGen &codegen, const P::OperatorNode *p_expression, int p_stack_level, int p_index_addr = 0);
	int _parse_expression(CodeGen &codegen, const P::Node *p_expression, int p_stack_level, bool p_root = false, bool p_initializer = false, int p_index_addr = 0);
	// The kinds of expression with code of their own, each as a function
	// (the operator nodes by operator): the address of the value, or -1 on
	// an error.
	int _parse_array(CodeGen &codegen, const P::ArrayNode *an, int p_stack_level);
	int _parse_dictionary(CodeGen &codegen, const P::DictionaryNode *dn, int p_stack_level);
	int _parse_cast(CodeGen &codegen, const P::CastNode *cn, int p_stack_level);
	// The opcode and type operand of a cast or a typed store for p_type's
	// kind (p_opcodes: for a built-in type, an engine class, a script): 1
	// once written, 0 for an unresolved kind (nothing written), -1 after
	// reporting an engine class the language does not know.
	int _append_typed_opcode(CodeGen &codegen, const QVScriptDataType &p_type, const QVScriptFunction::Opcode (&p_opcodes)[3], const P::Node *p_node);
	int _parse_operator(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root, int p_index_addr);
	int _parse_parent_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_yield(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_index(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, int p_index_addr);
	int _parse_and_or(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_ternary(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_type_test(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	// The last word of the instruction just written: the temporary at
	// p_stack_level, which takes its result.
	int _append_result(CodeGen &codegen, int p_stack_level);
	int _parse_identifier(CodeGen &codegen, const P::IdentifierNode *in, int p_stack_level, bool p_initializer);
	int _parse_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_arguments(CodeGen &codegen, const P::OperatorNode *on, int p_first, int &r_stack_level, Vector<int> &r_args);
	int _parse_assignment(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	// local.name op= x [op2 y] as one OPCODE_OPERATOR_NAMED, x and y locals
	// or constants; false (nothing written) for every other assignment.
	bool _parse_member_compound(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	// The type a store into p_dst (which p_target names) converts to or
	// checks; untyped when the store is a plain copy.
	QVScriptDataType _store_type(CodeGen &codegen, const P::Node *p_target, int p_dst);
	int _parse_typed_store(CodeGen &codegen, const P::Node *p_target, int p_dst, int p_src);
	// The store at p_store of on's right side (p_src) into p_dst, joined
	// with the operator instruction before it (OPCODE_STORE_ADD and the
	// rest) when it is the OPCODE_ASSIGN of a local and that operator is
	// the whole right side.
	void _mark_stored_result(CodeGen &codegen, const P::OperatorNode *on, int p_store, int p_dst, int p_src);
	// The test of an if or a while: the code of p_condition and a jump taken
	// when it is false; the position of the jump's target word (to be set by
	// the caller), or -1 on an error.
	int _parse_jump_unless(CodeGen &codegen, const P::Node *p_condition, int p_stack_level);
	Error _parse_block(CodeGen &codegen, const P::BlockNode *p_block, int p_stack_level = 0, int p_break_addr = -1, int p_continue_addr = -1);
	Error _parse_if(CodeGen &codegen, const P::ControlFlowNode *p_if, int p_stack_level, int p_break_addr, int p_continue_addr);
	Error _parse_match(CodeGen &codegen, const P::ControlFlowNode *cf, int &r_level, int p_break_addr);
	Error _parse_function(QVScript *p_script, const P::ClassNode *p_class, const P::FunctionNode *p_func, bool p_for_ready = false);
	Error _parse_class_level(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state);
	Error _parse_class_blocks(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state);
	void _make_scripts(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state);

public:
	// The run-time form of a static type; p_owner is the script being
	// compiled (its own type holds no count on it).
	QVScriptDataType _qvtype_from_datatype(const P::DataType &p_datatype, QVScript *p_owner = nullptr) const;

	Error compile(const QVScriptParser *p_parser, QVScript *p_script, bool p_keep_state = false);

	String get_error() const { return error; }
	int get_error_line() const { return err_line; }
	int get_error_column() const { return err_column; }
};

#endif // QVSCRIPT_COMPILER_H
