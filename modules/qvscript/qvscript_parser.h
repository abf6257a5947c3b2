#ifndef QVSCRIPT_PARSER_H
#define QVSCRIPT_PARSER_H

// QVScriptParser: reads a script, from source text (parse) or from a
// tokenised ".qvc" file (parse_bytecode), into a tree of class, function,
// statement and expression nodes, folding constant expressions as it goes.
//
// Contract:
// - Errors are values: the first error of a parse is kept with its line and
//   column, and parse returns ERR_PARSE_ERROR; later errors are dropped. A
//   scan error on which the grammar stopped replaces the grammar's error.
// - The parser owns every node it made until its next parse or its
//   destruction; pointers between nodes never own.
// - Script text is outside input: nesting of expressions and blocks is
//   capped (MAX_NESTING, MAX_EXPRESSION_DEPTH) with a parse error, so no
//   text recurses the parser, the folder or a later tree walker past a
//   bounded depth; the walkers also stop with a parse error
//   near the end of a thread's stack too small for that depth; and every
//   rule consumes a token or stops, so no text makes the parser loop.
// - One parser object is used by one thread at a time.

#include "core/base/error_list.h"
#include "core/base/relocatable.h"
#include "core/object/property_info.h"
#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "modules/qvscript/qvscript_functions.h"
#include "modules/qvscript/qvscript_tokenizer.h"

struct QVScriptDataType;

// Reports from the parser's sources split out of qvscript_parser.cpp name the
// parser itself.
inline constexpr const char *QVSCRIPT_PARSER_FILE = "modules/qvscript/qvscript_parser";

class QVScriptParser {
public:
	struct ClassNode;

	// Where name typing and constant expressions find the language's global
	// constants (its table of global constants, then its named ones; r_named
	// tells which answered); installed by the language object, so the parser
	// needs nothing above itself. Null: none.
	typedef bool (*GlobalConstantLookup)(const StringName &p_name, Variant &r_value, bool &r_named);

	// The static type of a declaration or an expression.
	struct DataType {
		enum Kind {
			BUILTIN,
			NATIVE,
			SCRIPT,
			QVSCRIPT,
			CLASS,
			UNRESOLVED
		};
		Kind kind = UNRESOLVED;
		bool has_type = false; // false: untyped, every other field ignored
		bool is_constant = false;
		bool is_meta_type = false; // the value is the type itself
		bool infer_type = false; // an argument declared with ":="
		bool may_yield = false;
		Variant::Type builtin_type = Variant::NIL;
		StringName native_type; // NATIVE: class; UNRESOLVED: the written name
		Ref<Script> script_type;
		ClassNode *class_type = nullptr; // not owned

		String to_string() const;
		bool operator==(const DataType &p_other) const;
		bool operator!=(const DataType &p_other) const { return !(*this == p_other); }
	};

	struct Node {
		enum Kind {
			NODE_CLASS,
			NODE_FUNCTION,
			NODE_BUILT_IN_FUNCTION,
			NODE_BLOCK,
			NODE_IDENTIFIER,
			NODE_TYPE,
			NODE_CONSTANT,
			NODE_ARRAY,
			NODE_DICTIONARY,
			NODE_SELF,
			NODE_OPERATOR,
			NODE_CONTROL_FLOW,
			NODE_LOCAL_VAR,
			NODE_CAST,
			NODE_ASSERT,
			NODE_BREAKPOINT,
			NODE_NEWLINE,
		};

		Node *next = nullptr; // the parser's list of every node, newest first
		int line = 0;
		int column = 0;
		Kind kind = NODE_NEWLINE;
		// Depth of the expression tree below this node (1 for a leaf), kept
		// so that the parser can refuse trees deeper than it allows.
		int depth = 1;

		virtual DataType get_datatype() const { return DataType(); }
		virtual void set_datatype(const DataType &p_datatype) {}
		virtual ~Node() {}
	};

	struct FunctionNode;
	struct BlockNode;
	struct ConstantNode;
	struct LocalVarNode;
	struct OperatorNode;

	struct ClassNode : public Node {
		bool is_tool = false;
		StringName name; // from class_name (top class) or class (inner)
		bool has_extends = false;
		bool has_class_name = false;
		StringName extends_path;
		Vector<StringName> extends_names;
		DataType base_type; // filled by inheritance resolution
		String icon_path; // never filled: the icon is checked and skipped

		struct Member {
			PropertyInfo export_info;
			StringName identifier;
			DataType data_type;
			StringName setter;
			StringName getter;
			int line = 0;
			Node *expression = nullptr;
			OperatorNode *initial_assignment = nullptr;
			int rpc_mode = 0;
			int usages = 0;
		};

		struct Constant {
			Node *expression = nullptr; // always a ConstantNode
			DataType type;
		};

		struct Signal {
			StringName name;
			Vector<StringName> arguments;
			int emissions = 0;
			int line = 0;
		};

		Vector<ClassNode *> subclasses;
		Vector<Member> members;
		Map<StringName, Constant> constants;
		Vector<FunctionNode *> functions;
		Vector<FunctionNode *> static_functions;
		// Both lists by name (the first of a name): the duplicate check of
		// a new function stays constant-time however many a class has.
		HashMap<StringName, FunctionNode *> functions_by_name;
		Vector<Signal> signals;
		BlockNode *initializer = nullptr; // OP_INIT_ASSIGN of each member
		BlockNode *ready_initializer = nullptr; // the same for onready members
		ClassNode *owner = nullptr; // the enclosing class of an inner class
		int end_line = -1;

		ClassNode() { kind = NODE_CLASS; }
	};

	struct FunctionNode : public Node {
		bool is_static = false;
		int rpc_mode = 0;
		bool has_yield = false;
		bool has_unreachable_code = false;
		StringName name;
		DataType return_type;
		Vector<StringName> arguments;
		Vector<DataType> argument_types;
		Vector<Node *> default_values; // one per trailing argument with a default
		BlockNode *body = nullptr;

		DataType get_datatype() const override { return return_type; }
		void set_datatype(const DataType &p_datatype) override { return_type = p_datatype; }
		FunctionNode() { kind = NODE_FUNCTION; }
	};

	struct BuiltInFunctionNode : public Node {
		QVScriptFunctions::Function function = QVScriptFunctions::FUNC_MAX;
		BuiltInFunctionNode() { kind = NODE_BUILT_IN_FUNCTION; }
	};

	struct BlockNode : public Node {
		ClassNode *parent_class = nullptr;
		BlockNode *parent_block = nullptr;
		List<Node *> statements;
		Map<StringName, LocalVarNode *> variables;
		bool has_return = false; // every path returns
		bool can_break = false;
		bool can_continue = false;
		Node *if_condition = nullptr;
		List<BlockNode *> nested_blocks;
		int end_line = -1;
		BlockNode() { kind = NODE_BLOCK; }
	};

	struct TypeNode : public Node {
		Variant::Type vtype = Variant::NIL;
		TypeNode() { kind = NODE_TYPE; }
	};

	struct SelfNode : public Node {
		SelfNode() { kind = NODE_SELF; }
	};

	struct IdentifierNode : public Node {
		StringName name;
		BlockNode *declared_block = nullptr; // the block declaring it, for a local
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		IdentifierNode() { kind = NODE_IDENTIFIER; }
	};

	struct LocalVarNode : public Node {
		StringName name;
		Node *assign = nullptr;
		OperatorNode *assign_op = nullptr;
		int assignments = 0;
		int usages = 0;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		LocalVarNode() { kind = NODE_LOCAL_VAR; }
	};

	struct ConstantNode : public Node {
		Variant value;
		DataType datatype;
		// Folding's accounts (qvscript_parser_reduce.cpp): the value's size
		// once counted (0 before), and the part of it the script's own text
		// already stands for, which the fold that takes this node in may
		// handle without charge.
		uint64_t fold_size = 0;
		uint64_t fold_held = 0;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		ConstantNode() { kind = NODE_CONSTANT; }
	};

	struct ArrayNode : public Node {
		Vector<Node *> elements;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		ArrayNode() {
			kind = NODE_ARRAY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::ARRAY;
		}
	};

	struct DictionaryNode : public Node {
		struct Pair {
			Node *key = nullptr;
			Node *value = nullptr;
		};
		Vector<Pair> elements;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		DictionaryNode() {
			kind = NODE_DICTIONARY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::DICTIONARY;
		}
	};

	struct OperatorNode : public Node {
		enum Operator {
			OP_CALL,
			OP_PARENT_CALL,
			OP_YIELD,
			OP_IS,
			OP_IS_BUILTIN,
			OP_INDEX,
			OP_INDEX_NAMED,
			OP_NEG,
			OP_POS,
			OP_NOT,
			OP_BIT_INVERT,
			OP_IN,
			OP_EQUAL,
			OP_NOT_EQUAL,
			OP_LESS,
			OP_LESS_EQUAL,
			OP_GREATER,
			OP_GREATER_EQUAL,
			OP_AND,
			OP_OR,
			OP_ADD,
			OP_SUB,
			OP_MUL,
			OP_DIV,
			OP_MOD,
			OP_SHIFT_LEFT,
			OP_SHIFT_RIGHT,
			OP_INIT_ASSIGN,
			OP_ASSIGN,
			OP_ASSIGN_ADD,
			OP_ASSIGN_SUB,
			OP_ASSIGN_MUL,
			OP_ASSIGN_DIV,
			OP_ASSIGN_MOD,
			OP_ASSIGN_SHIFT_LEFT,
			OP_ASSIGN_SHIFT_RIGHT,
			OP_ASSIGN_BIT_AND,
			OP_ASSIGN_BIT_OR,
			OP_ASSIGN_BIT_XOR,
			OP_BIT_AND,
			OP_BIT_OR,
			OP_BIT_XOR,
			OP_TERNARY_IF,
			OP_TERNARY_ELSE,
		};
		Operator op = OP_CALL;
		Vector<Node *> arguments;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		OperatorNode() { kind = NODE_OPERATOR; }
	};

	struct PatternNode;

	struct PatternBranchNode : public Node {
		Vector<PatternNode *> patterns;
		BlockNode *body = nullptr;
	};

	struct MatchNode : public Node {
		Node *match_value = nullptr;
		Vector<PatternBranchNode *> branches;
		struct CompiledPatternBranch {
			Node *compiled_pattern = nullptr;
			BlockNode *body = nullptr;
		};
		Vector<CompiledPatternBranch> compiled_branches;
	};

	struct PatternNode : public Node {
		enum PatternType {
			PT_CONSTANT,
			PT_BIND,
			PT_DICTIONARY,
			PT_ARRAY,
			PT_IGNORE_REST,
			PT_WILDCARD
		};
		PatternType pattern_type = PT_CONSTANT;
		Node *constant = nullptr;
		StringName bind;
		Map<ConstantNode *, PatternNode *> dictionary;
		Vector<PatternNode *> array;
	};

	struct ControlFlowNode : public Node {
		enum FlowType {
			CF_IF,
			CF_FOR,
			CF_WHILE,
			CF_BREAK,
			CF_CONTINUE,
			CF_RETURN,
			CF_MATCH
		};
		FlowType flow_type = CF_IF;
		Vector<Node *> arguments;
		BlockNode *body = nullptr;
		BlockNode *body_else = nullptr;
		MatchNode *match = nullptr;
		ControlFlowNode() { kind = NODE_CONTROL_FLOW; }
	};

	struct CastNode : public Node {
		Node *source_node = nullptr;
		DataType cast_type;
		DataType return_type;
		DataType get_datatype() const override { return return_type; }
		void set_datatype(const DataType &p_datatype) override { return_type = p_datatype; }
		CastNode() { kind = NODE_CAST; }
	};

	struct AssertNode : public Node {
		Node *condition = nullptr;
		Node *message = nullptr;
		AssertNode() { kind = NODE_ASSERT; }
	};

	struct BreakpointNode : public Node {
		BreakpointNode() { kind = NODE_BREAKPOINT; }
	};

	struct NewLineNode : public Node {
		NewLineNode() { kind = NODE_NEWLINE; }
	};

	// One entry of the flat operand/operator list of an expression.
	struct Expression {
		bool is_op = false;
		OperatorNode::Operator op = OperatorNode::OP_CALL; // when is_op
		Node *node = nullptr; // when not is_op
	};
	// One expression's terms, as many as its text holds: growth that memory
	// refuses fails the parse.
	typedef Vector<Expression> ExpressionList;

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_BUILT_IN_TYPE_CONSTANT,
		COMPLETION_GET_NODE,
		COMPLETION_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_EXTENDS,
		COMPLETION_PARENT_FUNCTION,
		COMPLETION_METHOD,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_RESOURCE_PATH,
		COMPLETION_INDEX,
		COMPLETION_VIRTUAL_FUNC,
		COMPLETION_YIELD,
		COMPLETION_ASSIGN,
		COMPLETION_TYPE_HINT,
		COMPLETION_TYPE_HINT_INDEX,
	};

	// Bounds on what script text may nest: rule recursion (brackets, calls,
	// blocks, inner classes, patterns) and the depth of one expression tree;
	// the work that folding constants may do beyond what the script's text
	// spells out (text characters and container elements handled, see
	// qvscript_parser_reduce.cpp), in one fold and in one parse; and the
	// longest constant range loop left to build its array at run time (see
	// qvscript_parser_block.cpp).
	//
	// Nesting and depth take stack. Measured on the release build: one level
	// of an expression tree takes 670 bytes (an operator) to 1,190 bytes (a
	// call, a subscript, a member name) in the walks after the grammar
	// (folding, type inference and code generation each recurse once per
	// level, type inference the deepest; the grammar itself reads a flat
	// operator list without recursing); one level of nesting takes 220 bytes
	// (a block) to 770 bytes (a match branch). The smallest stack a script is
	// parsed on is a script's Thread's, 256 KiB, about 223 KiB of it left
	// when the thread's function starts a reload.
	// - Nesting: such a thread held 288 nested match branches (869 blocks);
	//   at 128 the dearest kind takes about 97 KiB, less than half of it.
	// - Depth: the main thread (the system's 8 MiB) held a sum of 12,462
	//   terms and a chain of 7,700 member names; 1024 levels of the dearest
	//   kind take about 1.2 MiB of it. A script's Thread held only 332 terms
	//   and 206 member names, fewer than a help text written in hundreds of
	//   pieces needs, so no bound on depth alone keeps it safe: each walk
	//   also stops near the end of the thread's stack (has_stack_to_walk)
	//   and reports STACK_DEPTH_ERROR instead of running off it and taking the
	//   process down.
	// The operands and operators of one flat expression need no bound of
	// their own: they take no stack, and the reduction of the list is linear
	// in its length (20 million terms, a 20 MB line, in about a second on the
	// release build, a fifth of that reload).
	enum {
		MAX_NESTING = 128,
		MAX_EXPRESSION_DEPTH = 1024,
		MAX_FOLD_SIZE = 1 << 23,
		MAX_FOLD_WORK = 1 << 27,
		RANGE_CALL_MAX_COUNT = 1 << 20,
	};

private:
	struct IndentLevel {
		int indent = 0; // columns, spaces and tabs alike
		int tabs = 0;
	};

	QVScriptTokenizer *tokenizer = nullptr; // not owned; null outside a parse
	Node *head = nullptr; // the first node allocated (the script's class)
	Node *list = nullptr; // the newest node
	bool validating = false;
	bool for_completion = false;
	int parenthesis = 0; // open brackets: line breaks are free inside
	bool error_set = false;
	String error;
	int error_line = 0;
	int error_column = 0;
	bool check_types = true;
	bool dependencies_only = false;
	List<String> dependencies;
	int pending_newline = -1; // line of a consumed newline not yet recorded
	List<IndentLevel> indent_level;
	String base_path;
	String self_path;
	ClassNode *current_class = nullptr;
	FunctionNode *current_function = nullptr;
	BlockNode *current_block = nullptr;

	CompletionType completion_type = COMPLETION_NONE;
	StringName completion_cursor;
	Variant::Type completion_built_in_constant = Variant::NIL;
	Node *completion_node = nullptr;
	ClassNode *completion_class = nullptr;
	FunctionNode *completion_function = nullptr;
	BlockNode *completion_block = nullptr;
	int completion_line = 0;
	int completion_argument = 0;
	bool completion_found = false;
	bool completion_ident_is_call = false;

	PropertyInfo current_export;
	int rpc_mode = 0;
	int nesting = 0; // current depth of nested rules
	int64_t fold_work_left = MAX_FOLD_WORK; // of this parse
	Set<int> stored_constants_named; // of a tokenised file: entries a token has named
	Set<int> stored_names_keyed; // of a tokenised file: names a dictionary key has spelled

	// Nodes live in blocks that clear() empties all at once and the next
	// parse fills again: a parse makes many small nodes and drops them
	// together, which the general allocator handles poorly. The blocks are
	// returned by the destructor.
	enum {
		ARENA_BLOCK_SIZE = 64 * 1024,
	};
	Vector<uint8_t *> arena_blocks; // each ARENA_BLOCK_SIZE bytes
	int arena_block = -1; // the block being filled, -1 before the first
	size_t arena_used = 0; // bytes taken in that block
	// A block held back for when the allocator refuses the next one: the
	// parse then fails with its report, the tokens end where it stopped,
	// and the rules that are still open wind up on the reserve (a node
	// costs a few hundred bytes, and no rule opens more than MAX_NESTING
	// levels). A parse that cannot get its first block and the reserve
	// fails before it starts.
	uint8_t *arena_reserve = nullptr;
	bool _arena_ready();
	// A refused allocation: the parse fails with its report and its tokens
	// end here.
	void _out_of_memory();
	Error _out_of_memory_at_start();
	void *_arena_alloc(size_t p_size);
	void _arena_release();
	// The tokens a parse sees once memory ran out: the end of the text, at
	// the place it stopped.
	class StoppedTokenizer : public QVScriptTokenizer {
		Variant nil;
		int line = 0;
		int column = 0;

	public:
		void stop_at(int p_line, int p_column) {
			line = p_line;
			column = p_column;
		}
		const Variant &get_token_constant(int p_offset = 0) const override { return nil; }
		Token get_token(int p_offset = 0) const override { return TK_EOF; }
		StringName get_token_identifier(int p_offset = 0) const override { return StringName(); }
		QVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override { return QVScriptFunctions::FUNC_MAX; }
		Variant::Type get_token_type(int p_offset = 0) const override { return Variant::NIL; }
		int get_token_line(int p_offset = 0) const override { return line; }
		int get_token_column(int p_offset = 0) const override { return column; }
		int get_token_line_indent(int p_offset = 0) const override { return 0; }
		int get_token_line_tab_indent(int p_offset = 0) const override { return 0; }
		String get_token_error(int p_offset = 0) const override { return String(); }
		void advance(int p_amount = 1) override {}
	};
	StoppedTokenizer stopped_tokenizer;

	template <class T>
	T *alloc_node();

	static GlobalConstantLookup global_constant_lookup;

	// Nesting guard: false (with the error set) past MAX_NESTING.
	bool _enter_nesting();
	void _exit_nesting() { nesting--; }
	// Sets p_node's depth from its children; false (with the error set) when
	// the tree is deeper than MAX_EXPRESSION_DEPTH, reported at p_line (the
	// current token when -1).
	bool _update_depth(Node *p_node, int p_line = -1);

	void _set_error(const String &p_error, int p_line = -1, int p_column = -1);
	bool _end_statement();
	void _set_end_statement_error(const String &p_name);
	bool _parse_newline();
	bool _enter_indent_block(BlockNode *p_block = nullptr);
	bool _get_completable_identifier(CompletionType p_type, StringName &r_identifier);
	void _make_completable_call(int p_arg);
	bool _recover_from_completion();
	void _record_completion(CompletionType p_type);

	// Class body (qvscript_parser_class.cpp).
	void _parse_class(ClassNode *p_class);
	void _parse_class_body_token(ClassNode *p_class, int p_entry_indent, bool &r_done);
	void _parse_inner_class(ClassNode *p_class);
	void _parse_class_name(ClassNode *p_class);
	void _parse_rpc_keyword();
	void _parse_extends(ClassNode *p_class);
	void _parse_function(ClassNode *p_class);
	bool _parse_parent_constructor_call(ClassNode *p_class, FunctionNode *p_function, BlockNode *p_body);
	void _parse_signal(ClassNode *p_class);
	void _parse_constant(ClassNode *p_class);
	void _parse_enum(ClassNode *p_class);
	bool _check_class_scope_name(ClassNode *p_class, const StringName &p_name, const char *p_constant_message);
	void _parse_export(ClassNode *p_class);
	bool _parse_export_hint(ClassNode *p_class);
	bool _parse_export_type_hint(ClassNode *p_class);
	bool _parse_export_expression_hint(ClassNode *p_class);
	bool _parse_export_range(bool p_exp);
	bool _parse_export_string_list(const char *p_constant_error, const char *p_separator_error);
	bool _parse_export_file_hint(ClassNode *p_class, bool p_dir);
	void _parse_member(ClassNode *p_class);
	bool _reduce_export_var_type(Variant &p_value, int p_line);
	void _advance_past_newlines();

	// Statements (qvscript_parser_block.cpp).
	void _parse_block(BlockNode *p_block, bool p_static);
	bool _parse_statement(BlockNode *p_block, bool p_static, const IndentLevel &p_level);
	bool _parse_local_var(BlockNode *p_block, bool p_static);
	bool _parse_if(BlockNode *p_block, bool p_static, const IndentLevel &p_level);
	bool _parse_while(BlockNode *p_block, bool p_static);
	bool _parse_for(BlockNode *p_block, bool p_static);
	Node *_rewrite_range(Node *p_container);
	bool _parse_return(BlockNode *p_block, bool p_static);
	bool _parse_assert(BlockNode *p_block, bool p_static);
	bool _parse_match(BlockNode *p_block, bool p_static);
	bool _parse_nested_body(BlockNode *p_block, BlockNode *p_body, bool p_static);
	BlockNode *_new_block(BlockNode *p_parent);
	PatternNode *_parse_pattern(bool p_static);
	bool _parse_type(DataType &r_type, bool p_can_be_void = false);

	// Expressions (qvscript_parser_expression.cpp).
	Node *_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const = false, bool p_allow_assign = false);
	Node *_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign = false, bool p_parsing_constant = false);
	Node *_parse_expression_list(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_operand(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant, ExpressionList &r_list, Node *p_last);
	Node *_parse_postfix(Node *p_parent, Node *p_operand, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_node_path();
	Node *_parse_preload(Node *p_parent, bool p_static);
	Node *_parse_yield(Node *p_parent, bool p_static);
	Node *_parse_builtin_type_member(Node *p_parent, bool p_static, bool p_parsing_constant);
	Node *_parse_call(Node *p_parent, bool p_static, bool p_parsing_constant);
	Node *_parse_name(bool p_parsing_constant);
	Node *_parse_array(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_dictionary(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_parent_call(Node *p_parent, bool p_static, bool p_parsing_constant);
	Node *_reduce_operator_list(ExpressionList &r_list, int p_line);
	bool _parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_parsing_constant = false);
	ConstantNode *_new_constant(const Variant &p_value, bool p_typed = true);
	void _push_operands(OperatorNode *p_op, Node *p_a, Node *p_b);

	// Folding (qvscript_parser_reduce.cpp).
	Node *_reduce_expression(Node *p_node, bool p_to_const = false);
	Node *_reduce_call(OperatorNode *p_op, int p_last_not_constant);
	Node *_reduce_operator(OperatorNode *p_op, bool p_to_const);
	// Pays for a fold's operands out of the parse's folding allowance; false
	// when the fold is too large for it: the expression then stays as
	// written and runs with the script.
	struct FoldOperands;
	bool _pay_fold(const FoldOperands &p_operands);
	void _count_fold_operand(Node *p_operand, FoldOperands &r_operands);
	bool _charge_fold_result(ConstantNode *p_result, const FoldOperands &p_operands);
	void _count_fold_printing(const Variant &p_printed, FoldOperands &r_operands);
	Node *_fold_text_chain(OperatorNode *p_op);
	ConstantNode *_new_source_constant(const Variant &p_value);

	// Inheritance (qvscript_parser_inheritance.cpp).
	void _determine_inheritance(ClassNode *p_class, bool p_recursive = true);
	bool _resolve_base(ClassNode *p_class);
	bool _resolve_base_by_name(ClassNode *p_class, Ref<Script> &r_script, ClassNode *&r_found, StringName &r_native);

	// Types (qvscript_parser_datatype.cpp).
	DataType _type_from_variant(const Variant &p_value) const;
	DataType _type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant = true) const;
	// The static type that matches a compiled script's runtime type record.
	DataType _type_from_qvtype(const QVScriptDataType &p_qvtype) const;
	Node *_get_default_value_for_type(const DataType &p_type, int p_line = -1);

	// Type resolution, compatibility, operator results and lookups of
	// members and methods along a base chain (qvscript_parser_types.cpp).
	DataType _resolve_type(const DataType &p_source, int p_line);
	bool _is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion = false) const;
	DataType _get_operation_type(Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const;
	bool _get_member_type(const DataType &p_base, const StringName &p_member, DataType &r_member_type, bool *r_is_const = nullptr) const;
	bool _get_function_signature(DataType &r_base, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const;
	bool _resolve_script_part(const StringName &p_name, int p_line, DataType &r_result);
	static bool _is_qvscript(const Ref<Script> &p_script);
	static String _autoload_path(const StringName &p_name); // the first setting's; "" when none
	static Vector<String> _autoload_paths(const StringName &p_name); // every setting's, in list order

	// Type inference of expressions, names and calls
	// (qvscript_parser_infer.cpp, qvscript_parser_call.cpp).
	DataType _reduce_node_type(Node *p_node);
	DataType _reduce_operator_type(OperatorNode *p_op);
	DataType _reduce_index_type(OperatorNode *p_op);
	DataType _reduce_named_index_type(OperatorNode *p_op);
	DataType _reduce_cast_type(CastNode *p_cast);
	DataType _reduce_identifier_type(const DataType *p_base, const StringName &p_identifier, int p_line, bool p_is_indexing);
	DataType _reduce_function_call_type(const OperatorNode *p_call);
	DataType _reduce_constructor_type(const OperatorNode *p_call);
	DataType _reduce_method_call_type(const OperatorNode *p_call);

	// The class-level, function and block type passes
	// (qvscript_parser_check.cpp).
	void _check_class_level_types(ClassNode *p_class);
	bool _check_member_types(ClassNode *p_class, ClassNode::Member &p_member);
	bool _check_member_accessors(ClassNode *p_class, const ClassNode::Member &p_member);
	void _check_signal_types(ClassNode *p_class);
	bool _member_clashes(ClassNode *p_class, const StringName &p_name) const;
	void _check_function_types(FunctionNode *p_function);
	void _check_class_blocks_types(ClassNode *p_class);
	void _check_block_types(BlockNode *p_block);
	void _check_assignment_types(OperatorNode *p_assign, const Node *p_last_var_assign);
	void _check_return_types(ControlFlowNode *p_return);
	OperatorNode *_convert_call(Node *p_value, Variant::Type p_type, int p_line);

	// The match rewrite: patterns into test expressions over the matched
	// value, bindings into locals of the branch (qvscript_parser_match.cpp).
	void _generate_pattern(PatternNode *p_pattern, Node *p_value, Node *&r_result, Map<StringName, Node *> &r_bindings);
	void _transform_match_statment(MatchNode *p_match);
	OperatorNode *_new_operator(OperatorNode::Operator p_op, Node *p_a, Node *p_b, int p_line);
	OperatorNode *_new_method_call(Node *p_base, const StringName &p_method, Node *p_arg, int p_line);

	Error _parse(const String &p_base_path);

public:
	// Whether the calling thread's stack has room for a walk over the
	// expression tree below p_node: each walk asks at every node and, when
	// not, stops with STACK_DEPTH_ERROR there. A tree no deeper than
	// SHALLOW_WALK_DEPTH always has room: it takes at most about 10 KiB,
	// which the room kept back below native_stack_floor holds. So only deep
	// trees ask, and a shallow expression in a file loaded at the end of a
	// chain of nested loads leaves the refusal, and its report, to the load.
	static bool has_stack_to_walk(const Node *p_node);
	static constexpr const char *STACK_DEPTH_ERROR = "Expression is nested too deeply for this thread's stack.";
	enum {
		SHALLOW_WALK_DEPTH = 8,
	};

	// Installs where name typing finds the language's global constants.
	static void set_global_constant_lookup(GlobalConstantLookup p_lookup);

	// Parses source text. p_just_validate: the caller only checks the text
	// (a preload is not loaded); p_dependencies_only: stop after the grammar.
	Error parse(const String &p_code, const String &p_base_path = "", bool p_just_validate = false, const String &p_self_path = "", bool p_for_completion = false, Set<int> *r_safe_lines = nullptr, bool p_dependencies_only = false);
	// Parses the bytes of a tokenised ".qvc" file.
	Error parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path = "", const String &p_self_path = "");

	bool is_tool_script() const;
	const Node *get_parse_tree() const { return head; }
	bool has_error() const { return error_set; }
	String get_error() const { return error; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }
	const List<String> &get_dependencies() const { return dependencies; }
	CompletionType get_completion_type() const { return completion_type; }
	StringName get_completion_cursor() const { return completion_cursor; }
	int get_completion_line() const { return completion_line; }

	void clear();
	QVScriptParser();
	~QVScriptParser();
	QVScriptParser(const QVScriptParser &) = delete;
	QVScriptParser &operator=(const QVScriptParser &) = delete;
};

// Every field is a handle, a number or a non-owning pointer.
DECLARE_RELOCATABLE(QVScriptParser::DataType)
DECLARE_RELOCATABLE(QVScriptParser::ClassNode::Member)
DECLARE_RELOCATABLE(QVScriptParser::ClassNode::Signal)

#endif // QVSCRIPT_PARSER_H
