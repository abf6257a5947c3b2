#ifndef QV_SHADER_LANGUAGE_H
#define QV_SHADER_LANGUAGE_H

// ShaderLanguage: the tokenizer, parser and type checker of the engine's
// shading language (close to GLSL ES). compile turns one shader's source
// into a typed syntax tree below get_shader(), or into one error message
// with its line (the first error of the compile wins).
//
// The parser is recursive descent; shader source comes from files and
// scripts, so nesting of blocks and expressions is capped (256 levels) and
// deeper source fails with a message instead of exhausting the stack.
//
// Every node is owned by the parser object that made it and lives until its
// next compile or clear. One thread at a time; no lock.

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class ShaderLanguage {
public:
	enum TokenType {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_TRUE,
		TK_FALSE,
		TK_REAL_CONSTANT,
		TK_INT_CONSTANT,
		TK_TYPE_VOID,
		TK_TYPE_BOOL,
		TK_TYPE_BVEC2,
		TK_TYPE_BVEC3,
		TK_TYPE_BVEC4,
		TK_TYPE_INT,
		TK_TYPE_IVEC2,
		TK_TYPE_IVEC3,
		TK_TYPE_IVEC4,
		TK_TYPE_UINT,
		TK_TYPE_UVEC2,
		TK_TYPE_UVEC3,
		TK_TYPE_UVEC4,
		TK_TYPE_FLOAT,
		TK_TYPE_VEC2,
		TK_TYPE_VEC3,
		TK_TYPE_VEC4,
		TK_TYPE_MAT2,
		TK_TYPE_MAT3,
		TK_TYPE_MAT4,
		TK_TYPE_SAMPLER2D,
		TK_TYPE_ISAMPLER2D,
		TK_TYPE_USAMPLER2D,
		TK_TYPE_SAMPLER2DARRAY,
		TK_TYPE_ISAMPLER2DARRAY,
		TK_TYPE_USAMPLER2DARRAY,
		TK_TYPE_SAMPLER3D,
		TK_TYPE_ISAMPLER3D,
		TK_TYPE_USAMPLER3D,
		TK_TYPE_SAMPLERCUBE,
		TK_TYPE_SAMPLEREXT,
		TK_INTERPOLATION_FLAT,
		TK_INTERPOLATION_SMOOTH,
		TK_CONST,
		TK_PRECISION_LOW,
		TK_PRECISION_MID,
		TK_PRECISION_HIGH,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT,
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_OP_INCREMENT,
		TK_OP_DECREMENT,
		TK_CF_IF,
		TK_CF_ELSE,
		TK_CF_FOR,
		TK_CF_WHILE,
		TK_CF_DO,
		TK_CF_SWITCH,
		TK_CF_CASE,
		TK_CF_DEFAULT,
		TK_CF_BREAK,
		TK_CF_CONTINUE,
		TK_CF_RETURN,
		TK_CF_DISCARD,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_QUESTION,
		TK_COMMA,
		TK_COLON,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_UNIFORM,
		TK_VARYING,
		TK_IN,
		TK_OUT,
		TK_INOUT,
		TK_RENDER_MODE,
		TK_HINT_WHITE_TEXTURE,
		TK_HINT_BLACK_TEXTURE,
		TK_HINT_NORMAL_TEXTURE,
		TK_HINT_ANISO_TEXTURE,
		TK_HINT_ALBEDO_TEXTURE,
		TK_HINT_BLACK_ALBEDO_TEXTURE,
		TK_HINT_COLOR,
		TK_HINT_RANGE,
		TK_SHADER_TYPE,
		TK_CURSOR,
		TK_ERROR,
		TK_EOF,
		TK_MAX
	};

	static const char *token_names[TK_MAX];

	struct Token {
		TokenType type = TK_EMPTY;
		StringName text;
		double constant = 0;
		uint16_t line = 0;
	};

	enum DataType {
		TYPE_VOID,
		TYPE_BOOL,
		TYPE_BVEC2,
		TYPE_BVEC3,
		TYPE_BVEC4,
		TYPE_INT,
		TYPE_IVEC2,
		TYPE_IVEC3,
		TYPE_IVEC4,
		TYPE_UINT,
		TYPE_UVEC2,
		TYPE_UVEC3,
		TYPE_UVEC4,
		TYPE_FLOAT,
		TYPE_VEC2,
		TYPE_VEC3,
		TYPE_VEC4,
		TYPE_MAT2,
		TYPE_MAT3,
		TYPE_MAT4,
		TYPE_SAMPLER2D,
		TYPE_ISAMPLER2D,
		TYPE_USAMPLER2D,
		TYPE_SAMPLER2DARRAY,
		TYPE_ISAMPLER2DARRAY,
		TYPE_USAMPLER2DARRAY,
		TYPE_SAMPLER3D,
		TYPE_ISAMPLER3D,
		TYPE_USAMPLER3D,
		TYPE_SAMPLERCUBE,
		TYPE_SAMPLEREXT,
	};

	enum DataPrecision {
		PRECISION_LOWP,
		PRECISION_MEDIUMP,
		PRECISION_HIGHP,
		PRECISION_DEFAULT,
	};

	enum DataInterpolation {
		INTERPOLATION_FLAT,
		INTERPOLATION_SMOOTH,
	};

	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_AND,
		OP_OR,
		OP_NOT,
		OP_NEGATE,
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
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
		OP_BIT_INVERT,
		OP_INCREMENT,
		OP_DECREMENT,
		OP_SELECT_IF,
		OP_SELECT_ELSE, // only while the select is being reduced
		OP_POST_INCREMENT,
		OP_POST_DECREMENT,
		OP_CALL,
		OP_CONSTRUCT,
		OP_INDEX,
		OP_MAX
	};

	// How an operator stands in the flat list of an expression being parsed.
	enum OperatorKind {
		OPERATOR_NONE, // never in the list
		OPERATOR_PREFIX, // takes the operand after it
		OPERATOR_BINARY, // takes the operands on both sides
		OPERATOR_SELECT, // "c ? a : b", met at its "?" (or at a ":" without one)
	};

	enum FlowOperation {
		FLOW_OP_IF,
		FLOW_OP_RETURN,
		FLOW_OP_FOR,
		FLOW_OP_WHILE,
		FLOW_OP_DO,
		FLOW_OP_BREAK,
		FLOW_OP_SWITCH,
		FLOW_OP_CASE,
		FLOW_OP_DEFAULT,
		FLOW_OP_CONTINUE,
		FLOW_OP_DISCARD
	};

	enum ArgumentQualifier {
		ARGUMENT_QUALIFIER_IN,
		ARGUMENT_QUALIFIER_OUT,
		ARGUMENT_QUALIFIER_INOUT,
	};

	enum CallContext {
		CALL_CONTEXT_GLOBAL,
		CALL_CONTEXT_ARRAY,
	};

	enum IdentifierType {
		IDENTIFIER_FUNCTION,
		IDENTIFIER_UNIFORM,
		IDENTIFIER_VARYING,
		IDENTIFIER_FUNCTION_ARGUMENT,
		IDENTIFIER_LOCAL_VAR,
		IDENTIFIER_BUILTIN_VAR,
		IDENTIFIER_CONSTANT,
	};

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_RENDER_MODE,
		COMPLETION_MAIN_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_FUNCTION_CALL, // reserved, never produced
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_MEMBER,
	};

	struct Node {
		Node *next = nullptr; // the parser's list of every node it made

		enum Type {
			TYPE_SHADER,
			TYPE_FUNCTION,
			TYPE_BLOCK,
			TYPE_VARIABLE,
			TYPE_VARIABLE_DECLARATION,
			TYPE_CONSTANT,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_MEMBER,
			TYPE_ARRAY,
			TYPE_ARRAY_DECLARATION,
		};

		Type type;

		virtual DataType get_datatype() const { return TYPE_VOID; }

		Node(Type t) :
				type(t) {}
		virtual ~Node() {}
	};

	struct OperatorNode : public Node {
		DataType result_type = TYPE_VOID; // set once the operator is typed
		DataPrecision result_precision = PRECISION_DEFAULT;
		Operator op = OP_EQUAL;
		Vector<Node *> arguments;
		DataType get_datatype() const override { return result_type; }
		OperatorNode() :
				Node(TYPE_OPERATOR) {}
	};

	struct VariableNode : public Node {
		DataType datatype = TYPE_VOID;
		StringName name;
		bool is_const = false;
		DataType get_datatype() const override { return datatype; }
		VariableNode() :
				Node(TYPE_VARIABLE) {}
	};

	struct VariableDeclarationNode : public Node {
		DataPrecision precision = PRECISION_DEFAULT;
		DataType datatype = TYPE_VOID;
		bool is_const = false;
		struct Declaration {
			StringName name;
			Node *initializer = nullptr;
		};
		Vector<Declaration> declarations;
		DataType get_datatype() const override { return datatype; }
		VariableDeclarationNode() :
				Node(TYPE_VARIABLE_DECLARATION) {}
	};

	struct ArrayNode : public Node {
		DataType datatype = TYPE_VOID;
		StringName name;
		Node *index_expression = nullptr;
		Node *member_call = nullptr; // the call after a period
		bool is_const = false;
		DataType get_datatype() const override { return datatype; }
		ArrayNode() :
				Node(TYPE_ARRAY) {}
	};

	struct ArrayDeclarationNode : public Node {
		DataPrecision precision = PRECISION_DEFAULT;
		DataType datatype = TYPE_VOID;
		bool is_const = false;
		struct Declaration {
			StringName name;
			uint32_t size = 0;
			Vector<Node *> initializer;
		};
		Vector<Declaration> declarations;
		DataType get_datatype() const override { return datatype; }
		ArrayDeclarationNode() :
				Node(TYPE_ARRAY_DECLARATION) {}
	};

	struct ConstantNode : public Node {
		DataType datatype = TYPE_VOID;
		union Value {
			bool boolean;
			float real;
			int32_t sint;
			uint32_t uint;
		};
		Vector<Value> values;
		DataType get_datatype() const override { return datatype; }
		ConstantNode() :
				Node(TYPE_CONSTANT) {}
	};

	struct FunctionNode;

	struct BlockNode : public Node {
		FunctionNode *parent_function = nullptr;
		BlockNode *parent_block = nullptr;

		enum BlockType {
			BLOCK_TYPE_STANDARD,
			BLOCK_TYPE_SWITCH,
			BLOCK_TYPE_CASE,
			BLOCK_TYPE_DEFAULT,
		};
		BlockType block_type = BLOCK_TYPE_STANDARD;
		CallContext call_context = CALL_CONTEXT_GLOBAL;

		struct Variable {
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			int line = 0;
			int array_size = 0;
			bool is_const = false;
		};
		Map<StringName, Variable> variables;
		List<Node *> statements;
		bool single_statement = false;
		BlockNode() :
				Node(TYPE_BLOCK) {}
	};

	struct ControlFlowNode : public Node {
		FlowOperation flow_op = FLOW_OP_IF;
		Vector<Node *> expressions;
		Vector<BlockNode *> blocks;
		ControlFlowNode() :
				Node(TYPE_CONTROL_FLOW) {}
	};

	struct MemberNode : public Node {
		DataType base_type = TYPE_VOID;
		DataType datatype = TYPE_VOID;
		StringName name;
		Node *owner = nullptr;
		DataType get_datatype() const override { return datatype; }
		MemberNode() :
				Node(TYPE_MEMBER) {}
	};

	struct FunctionNode : public Node {
		struct Argument {
			ArgumentQualifier qualifier = ARGUMENT_QUALIFIER_IN;
			StringName name;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
		};
		StringName name;
		DataType return_type = TYPE_VOID;
		DataPrecision return_precision = PRECISION_DEFAULT;
		Vector<Argument> arguments;
		BlockNode *body = nullptr;
		bool discard_allowed = false;
		FunctionNode() :
				Node(TYPE_FUNCTION) {}
	};

	struct ShaderNode : public Node {
		struct Constant {
			StringName name;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			Node *initializer = nullptr;
		};
		struct Function {
			StringName name;
			FunctionNode *function = nullptr;
			Set<StringName> called_functions;
			bool callable = false;
		};
		struct Varying {
			DataType type = TYPE_VOID;
			DataInterpolation interpolation = INTERPOLATION_FLAT;
			DataPrecision precision = PRECISION_DEFAULT;
			int array_size = 0;
		};
		struct Uniform {
			enum Hint {
				HINT_NONE,
				HINT_COLOR,
				HINT_RANGE,
				HINT_ALBEDO,
				HINT_BLACK_ALBEDO,
				HINT_NORMAL,
				HINT_BLACK,
				HINT_WHITE,
				HINT_ANISO,
				HINT_MAX
			};
			int order = 0;
			int texture_order = 0;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			Vector<ConstantNode::Value> default_value;
			Hint hint = HINT_NONE;
			float hint_range[3] = { 0.0f, 1.0f, 0.001f };
		};

		Map<StringName, Constant> constants;
		Map<StringName, Varying> varyings;
		Map<StringName, Uniform> uniforms;
		Vector<StringName> render_modes;
		Vector<Function> functions;
		Vector<Constant> constant_list; // the global constants in declaration order
		ShaderNode() :
				Node(TYPE_SHADER) {}
	};

	struct Expression {
		bool is_op = false;
		union {
			Operator op;
			Node *node;
		};
	};

	struct BuiltInInfo {
		DataType type = TYPE_VOID;
		bool constant = false;
		BuiltInInfo() {}
		BuiltInInfo(DataType p_type, bool p_constant = false) :
				type(p_type),
				constant(p_constant) {}
	};

	struct FunctionInfo {
		Map<StringName, BuiltInInfo> built_ins;
		bool discard_allowed = false;
	};

	struct BuiltinFunctionDef {
		enum {
			MAX_ARGS = 5
		};
		const char *name; // null in the end row
		DataType return_type;
		const DataType args[MAX_ARGS]; // the first TYPE_VOID ends the list
		CallContext call_context;
		bool high_end_only;
	};

	struct BuiltinOutputArg {
		const char *name;
		int argument; // zero-based
	};

	// The built-in signatures, ended by a row without a name.
	static const BuiltinFunctionDef builtin_func_defs[];
	static const BuiltinOutputArg builtin_output_args[];

	// How deep blocks and expressions may nest before compiling stops: the
	// parser recurses once a level, so shader text nested without end would
	// overflow the stack.
	enum {
		MAX_NESTING = 256
	};

	static String get_datatype_name(DataType p_type);
	static String get_precision_name(DataPrecision p_type);
	static String get_operator_text(Operator p_op);
	static String get_token_text(Token p_token);
	static bool is_token_datatype(TokenType p_type);
	// Tokens that stand where an infix operator is expected.
	static bool is_token_operator(TokenType p_type) { return (p_type >= TK_OP_EQUAL && p_type <= TK_OP_DECREMENT) || p_type == TK_QUESTION || p_type == TK_COLON; }
	static bool is_token_nonvoid_datatype(TokenType p_type);
	static DataType get_token_datatype(TokenType p_type);
	static bool is_token_precision(TokenType p_type);
	static DataPrecision get_token_precision(TokenType p_type);
	static bool is_token_interpolation(TokenType p_type);
	static DataInterpolation get_token_interpolation(TokenType p_type);
	static bool is_token_variable_datatype(TokenType p_type);
	static bool is_sampler_type(DataType p_type);
	static bool is_scalar_type(DataType p_type);
	static int get_cardinality(DataType p_type);
	static DataType get_scalar_type(DataType p_type);
	static bool convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *p_value = nullptr);
	static Variant constant_value_to_variant(const Vector<ConstantNode::Value> &p_value, DataType p_type, ShaderNode::Uniform::Hint p_hint = ShaderNode::Uniform::HINT_NONE);
	static void get_builtin_funcs(List<String> *r_keywords);
	static bool has_builtin(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name);
	static String get_shader_type(const String &p_code);

	void clear();
	Error compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types);
	String get_error_text() const { return error_text; }
	int get_error_line() const { return error_line; }
	ShaderNode *get_shader() const { return shader; }
	CompletionType get_completion_type() const { return completion_type; }

	ShaderLanguage();
	~ShaderLanguage();

private:
	struct KeyWord {
		TokenType token;
		const char *text;
	};
	static const KeyWord keyword_list[];

	struct TkPos {
		int char_index;
		int token_line;
	};

	static const int cardinality_table[];
	static const DataType scalar_types[];

	Node *nodes = nullptr; // newest first
	bool has_error = false;
	// The recorded message is a note that fails nothing by itself; a fault
	// met after it still fails the compile, reported by the note's text.
	bool error_is_note = false;
	String error_text;
	int error_line = 0;
	String code;
	int char_index = 0; // next character to read
	int token_line = 1;
	StringName current_function;
	ShaderNode *shader = nullptr;
	CompletionType completion_type = COMPLETION_NONE;
	int completion_line = 0;
	BlockNode *completion_block = nullptr;
	DataType completion_base_type = TYPE_VOID;
	CallContext completion_call_context = CALL_CONTEXT_GLOBAL;
	StringName completion_function;
	int completion_argument = 0;
	// The call context of an array's member call parsed without a block
	// (a constant initialiser or uniform default), kept here instead.
	CallContext global_call_context = CALL_CONTEXT_GLOBAL;
	int nesting = 0; // current depth of blocks and expressions
	int loop_depth = 0; // loops enclosing the statement being parsed
	bool section_closed_switch = false; // a case section consumed the switch's brace
	bool ended_by_jump = false; // the last block parsed ended early at a break or return in a section
	bool brace_left_open = false; // a braced block of the current section ended at a jump before its brace

	TkPos _get_tkpos() { return TkPos{ char_index, token_line }; }
	void _set_tkpos(TkPos p_pos) {
		char_index = p_pos.char_index;
		token_line = p_pos.token_line;
	}
	// Keeps the first error of a compile, with the line of the last token read.
	void _set_error(const String &p_str) {
		error_is_note = false;
		if (has_error) {
			return;
		}
		error_line = token_line;
		has_error = true;
		error_text = p_str;
	}
	// Records p_str as the first message without failing the compile.
	void _set_note(const String &p_str) {
		if (!has_error) {
			_set_error(p_str);
			error_is_note = true;
		}
	}
	Error _error(const String &p_str) {
		_set_error(p_str);
		return ERR_PARSE_ERROR;
	}
	Error _redefinition(const StringName &p_name);
	// Reads the next token; one of another type fails with p_message.
	bool _expect(TokenType p_type, const char *p_message);
	// Reads a name; another token fails with p_message.
	bool _expect_identifier(const char *p_message, StringName &r_name);
	// Reads the next token when it is of p_type; otherwise leaves it unread.
	bool _accept(TokenType p_type);
	// An optional precision keyword at r_tk, which then moves past it.
	DataPrecision _parse_precision(Token &r_tk);
	bool _enter_nesting();
	void _leave_nesting() { nesting--; }

	Token _make_token(TokenType p_type, const StringName &p_text = StringName());
	Token _get_token();
	char32_t _peek(int p_offset = 0) const;
	// Past a comment whose "/" was read; false when the text ends in it.
	bool _skip_comment();
	// The token at char_index, which is no space and no comment.
	Token _scan_token();
	Token _scan_punctuator();
	Token _scan_word(); // a keyword or a name
	Token _scan_number();

	Error _validate_datatype(DataType p_type);
	bool _is_low_end() const;

	template <class T>
	T *alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}

	bool _find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type = nullptr, IdentifierType *r_type = nullptr, bool *r_is_const = nullptr, int *r_array_size = nullptr);
	bool _find_global_identifier(const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type, int *r_array_size) const;
	bool _is_operator_assign(Operator p_op) const;
	bool _validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types, String *r_message = nullptr);
	bool _validate_operator(OperatorNode *p_op, DataType *r_ret_type = nullptr);
	// From the operator table: the priority in the list (the smallest is
	// reduced first) and the kind.
	static int _operator_priority(Operator p_op);
	static OperatorKind _operator_kind(Operator p_op);
	bool _validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type);
	int _match_builtin(const OperatorNode *p_func, const String &p_name, const Vector<DataType> &p_args, bool &r_failed, int &r_unsupported) const;
	bool _take_builtin(BlockNode *p_block, OperatorNode *p_func, const BuiltinFunctionDef &p_def, const Vector<DataType> &p_args, DataType *r_ret_type);
	bool _check_builtin_outputs(const BlockNode *p_block, const OperatorNode *p_func, const String &p_name, int p_argcount);
	static bool _is_local_name(const BlockNode *p_block, const StringName &p_name);
	void _convert_literal_argument(OperatorNode *p_func, int p_index, DataType p_arg, DataType p_param);
	static bool _calls_itself(const BlockNode *p_block, const StringName &p_name);
	bool _match_user_function(OperatorNode *p_func, const StringName &p_name, const Vector<DataType> &p_args, DataType *r_ret_type);
	bool _parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg = nullptr);
	bool _get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &identifier);
	CallContext _call_context(const BlockNode *p_block) const { return p_block ? p_block->call_context : global_call_context; }
	bool _check_value_type(DataType p_type, const Node *p_value);

	// Expressions: the operands with their prefix and postfix parts and the
	// operators between them are scanned into a flat list, which is then
	// reduced by priority.
	Node *_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_parse_expression_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_reduce_expression(BlockNode *p_block, Node *p_node);
	Node *_reduce_construct(BlockNode *p_block, OperatorNode *p_op);
	Node *_reduce_negate(BlockNode *p_block, OperatorNode *p_op);
	Node *_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_parse_prefixed_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression);
	Node *_parse_primary(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const Token &p_tk, TkPos p_before);
	Node *_make_literal(const Token &p_tk);
	Node *_parse_construct(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, DataType p_type);
	void _set_call_completion(BlockNode *p_block, const StringName &p_name, int p_argument);
	Node *_parse_name(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, TkPos p_before);
	Node *_parse_call(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name);
	// Notes the call in the calling function's record; the index of the
	// called user function, -1 for a built-in.
	int _record_call(const StringName &p_name);
	bool _check_out_arguments(const FunctionNode *p_callee, const OperatorNode *p_call, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _is_constant_argument(const Node *p_arg, const Map<StringName, BuiltInInfo> &p_builtin_types) const;
	Node *_parse_variable(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name);
	bool _find_method(const BlockNode *p_block, const StringName &p_name, DataType *r_type) const;
	Node *_parse_array_access(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, DataType p_type, bool p_is_const, int p_size);
	Node *_parse_array_method(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_parse_integer_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_message);
	Node *_parse_array_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, int p_size);
	Node *_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand);
	Node *_parse_member(BlockNode *p_block, Node *p_owner);
	Node *_parse_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_owner);
	Node *_parse_post_increment(const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand, TokenType p_token);
	static int _next_operator(const Vector<Expression> &p_expression);
	Node *_reduce_by_priority(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression);
	bool _reduce_prefix_run(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression, int p_at);
	Node *_reduce_select(Vector<Expression> &p_expression, int p_at);
	Node *_reduce_binary(const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &p_expression, int p_at);

	// Statements and blocks. A statement that ends its block (a case
	// label, a jump out of a switch section) sets r_block_ends.
	Error _parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one = false, bool p_can_break = false, bool p_can_continue = false);
	Error _parse_block_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue);
	BlockNode *_new_block(BlockNode *p_parent);
	// A control-flow statement appended to p_block, with its first
	// expression and block when given.
	ControlFlowNode *_add_flow(BlockNode *p_block, FlowOperation p_op, Node *p_expression, BlockNode *p_body);
	Error _parse_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const Token &p_tk, TkPos p_pos, bool p_can_break, bool p_can_continue, bool &r_block_ends);
	// "(" expression ")" after if, while or switch; p_type (unless TYPE_VOID)
	// is the type the expression must have.
	Node *_parse_condition(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_open_message, DataType p_type, const char *p_type_message);
	Error _parse_local_declaration(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk);
	// After one name of a declaration list: ";" ends the list, "," brings
	// the next name into r_name; another token fails with p_message.
	Error _parse_list_separator(const Token &p_tk, const char *p_message, StringName &r_name, bool &r_ended);
	Error _parse_local_variable(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, const BlockNode::Variable &p_var, Token &r_tk);
	Error _parse_local_initializer(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, const BlockNode::Variable &p_var, Token &r_tk);
	Error _parse_local_array(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_name, BlockNode::Variable &r_var, Token &r_tk);
	Error _parse_local_array_values(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, BlockNode::Variable &r_var, bool p_unknown_size, ArrayDeclarationNode::Declaration &r_decl, Token &r_tk);
	Error _parse_array_constructor_type(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const BlockNode::Variable &p_var, Token &r_tk);
	static String _array_type_text(DataPrecision p_precision, DataType p_type, int p_size);
	Error _parse_switch(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_switch_sections(BlockNode *p_switch, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _check_case_labels(const BlockNode *p_switch);
	Error _parse_case(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk);
	Error _parse_braced_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue, bool &r_block_ends);
	Error _parse_if(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue);
	Error _parse_loop_body(BlockNode *p_body, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_do(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_while(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_for(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	static FunctionNode *_enclosing_function(BlockNode *p_block);
	Error _parse_return(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool &r_block_ends);
	Error _parse_discard(BlockNode *p_block);
	Error _parse_break(BlockNode *p_block, bool &r_block_ends);
	Error _parse_jump(BlockNode *p_block, FlowOperation p_op, const char *p_semicolon_message);
	Error _parse_expression_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, TkPos p_pos);
	// Whether p_block lies in a switch section (a case or default block).
	bool _ends_section(const BlockNode *p_block) const;
	// After a return or break: inside a switch section the section ends here.
	bool _jump_ends_section(const BlockNode *p_block);
	Error _find_last_flow_op_in_block(BlockNode *p_block, FlowOperation p_op);

	// Declarations.
	struct UniformCounts {
		int textures = 0; // texture_order of the next sampler uniform
		int values = 0; // order of the next other uniform
	};
	String _get_shader_type_list(const Set<String> &p_shader_types) const;
	Error _parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types);
	Error _parse_shader_type(const Set<String> &p_shader_types);
	Error _parse_render_modes(const Vector<StringName> &p_render_modes);
	Error _parse_uniform_or_varying(const Map<StringName, FunctionInfo> &p_functions, bool p_uniform, UniformCounts &r_counts);
	Error _parse_uniform(const StringName &p_name, DataType p_type, DataPrecision p_precision, UniformCounts &r_counts);
	Error _parse_uniform_hint(ShaderNode::Uniform &r_uniform, const Token &p_tk);
	Error _parse_hint_range(ShaderNode::Uniform &r_uniform);
	bool _parse_range_bound(float &r_value, const char *p_message);
	bool _parse_uniform_default(ShaderNode::Uniform &r_uniform);
	Error _parse_varying(const StringName &p_name, DataType p_type, DataPrecision p_precision, DataInterpolation p_interpolation);
	Error _parse_constant_or_function(const Map<StringName, FunctionInfo> &p_functions, Token p_tk);
	Error _parse_constant_list(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name, DataType p_type, DataPrecision p_precision, bool p_is_const, Token p_tk);
	Error _parse_function(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name, DataType p_type, DataPrecision p_precision);
	Error _parse_parameters(const Map<StringName, FunctionInfo> &p_functions, const Map<StringName, BuiltInInfo> &p_builtin_types, FunctionNode *p_function);
	// Fails unless p_name may name a new global (uniform, varying, constant or function).
	Error _check_global_name(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name);
};

// The tree's records are moved by byte copy inside their vectors.
DECLARE_RELOCATABLE(ShaderLanguage::VariableDeclarationNode::Declaration)
DECLARE_RELOCATABLE(ShaderLanguage::ArrayDeclarationNode::Declaration)
DECLARE_RELOCATABLE(ShaderLanguage::FunctionNode::Argument)
DECLARE_RELOCATABLE(ShaderLanguage::ShaderNode::Constant)
DECLARE_RELOCATABLE(ShaderLanguage::ShaderNode::Function)
DECLARE_RELOCATABLE(ShaderLanguage::ShaderNode::Uniform)
DECLARE_RELOCATABLE(ShaderLanguage::Expression)

#endif // QV_SHADER_LANGUAGE_H
