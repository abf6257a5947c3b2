#ifndef QV_EXPRESSION_H
#define QV_EXPRESSION_H

// Expression: a one-line expression language that scripts (and the spin box,
// for text a player types) parse once and evaluate any number of times:
// literals, inputs by name or "$" index, the Variant operators, indexing,
// member reads, method calls, constructors of the built-in types and the 69
// built-in functions of ExpressionBuiltins.
//
// Text is outside input. Parsing and evaluation are bounded: sub-expressions
// nested deeper than MAX_NESTING, or a tree deeper than MAX_DEPTH, are a
// parse error,
// so evaluation (which recurses along the tree) is bounded too; operator
// lists are folded in time linear in their length; nodes are freed by a loop.
// A base object gives the text access to every method and property of that
// object; without one (the default) the text reaches no object it was not
// handed as an input. str2var never builds objects; bytes2var builds them
// only when its second argument asks.
//
// Kept as the language has always had them: "and"/"or" evaluate both sides,
// text after a complete expression is ignored, an upper-case "E" ends a
// number ("1E3" is the int 1), "2e3" is the int 2000.
//
// Ownership: every node is owned by node_list (newest first) from its
// creation, before it is linked into the tree, so a parse that fails half way
// frees everything. Threading: none; one thread uses an object at a time.

#include "core/object/reference.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class Expression : public Reference {
	QVCLASS(Expression, Reference);

public:
	// Deepest chain of sub-expressions (brackets, braces, argument lists) that
	// parse accepts: each level costs a few stack frames of the parser.
	static const int MAX_NESTING = 256;
	// Deepest node tree that parse accepts: evaluation recurses once per level.
	static const int MAX_DEPTH = 1024;

	// The checks evaluation makes around the steps through which a text
	// could fault the process: each operator, built-in function and method
	// call, before it with its evaluated operands, and after it with its
	// result. A caller that evaluates text outside data steers installs one
	// (the spin box, for what is typed). At a step it refuses the
	// evaluation fails, with no result, and was_execute_refused() says so.
	// A null member lets its steps run.
	struct Screen {
		bool (*operator_allowed)(Variant::Operator p_op, const Variant &p_a, const Variant &p_b);
		bool (*builtin_allowed)(int p_func, const Variant **p_args, int p_argcount);
		bool (*call_allowed)(const Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount);
		bool (*result_allowed)(const Variant &p_result);
	};

	// Token kinds; the operator kinds 14 to 34 map onto Variant operators in this order.
	enum TokenType {
		TOKEN_BRACE_OPEN,
		TOKEN_BRACE_CLOSE,
		TOKEN_BRACKET_OPEN,
		TOKEN_BRACKET_CLOSE,
		TOKEN_PAREN_OPEN,
		TOKEN_PAREN_CLOSE,
		TOKEN_IDENTIFIER,
		TOKEN_BUILTIN_FUNC,
		TOKEN_SELF,
		TOKEN_CONSTANT,
		TOKEN_TYPE_NAME,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_PERIOD,
		TOKEN_IN,
		TOKEN_EQUAL,
		TOKEN_NOT_EQUAL,
		TOKEN_LESS,
		TOKEN_LESS_EQUAL,
		TOKEN_GREATER,
		TOKEN_GREATER_EQUAL,
		TOKEN_AND,
		TOKEN_OR,
		TOKEN_NOT,
		TOKEN_ADD,
		TOKEN_SUBTRACT,
		TOKEN_MULTIPLY,
		TOKEN_DIVIDE,
		TOKEN_MODULO,
		TOKEN_SHIFT_LEFT,
		TOKEN_SHIFT_RIGHT,
		TOKEN_BIT_AND,
		TOKEN_BIT_OR,
		TOKEN_BIT_XOR,
		TOKEN_BIT_INVERT,
		TOKEN_INPUT,
		TOKEN_EOF,
		TOKEN_ERROR,
		TOKEN_MAX
	};

	struct Token {
		TokenType type = TOKEN_EOF;
		Variant value; // the constant, the name, the type or function number, the input index
	};

	struct ENode {
		enum Type {
			TYPE_INPUT,
			TYPE_CONSTANT,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_INDEX,
			TYPE_NAMED_INDEX,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_CONSTRUCTOR,
			TYPE_BUILTIN_FUNC,
			TYPE_CALL
		};

		ENode *next = nullptr; // the node created before this one (the owning list)
		Type type;

		explicit ENode(Type p_type) :
				type(p_type) {}
		// Releases the node's own values only: the list is freed by a loop.
		virtual ~ENode() {}
	};

	struct InputNode : public ENode {
		int index = 0; // position in the inputs of execute
		InputNode() :
				ENode(TYPE_INPUT) {}
	};

	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() :
				ENode(TYPE_CONSTANT) {}
	};

	struct SelfNode : public ENode {
		SelfNode() :
				ENode(TYPE_SELF) {}
	};

	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		ENode *nodes[2] = { nullptr, nullptr }; // the second is null for a prefix operator
		OperatorNode() :
				ENode(TYPE_OPERATOR) {}
	};

	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() :
				ENode(TYPE_INDEX) {}
	};

	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() :
				ENode(TYPE_NAMED_INDEX) {}
	};

	struct ArrayNode : public ENode {
		Vector<ENode *> array;
		ArrayNode() :
				ENode(TYPE_ARRAY) {}
	};

	struct DictionaryNode : public ENode {
		Vector<ENode *> dict; // key, value, key, value ...
		DictionaryNode() :
				ENode(TYPE_DICTIONARY) {}
	};

	struct ConstructorNode : public ENode {
		Variant::Type data_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() :
				ENode(TYPE_CONSTRUCTOR) {}
	};

	struct BuiltinFuncNode : public ENode {
		int func = 0; // function number, 0 to 68
		Vector<ENode *> arguments;
		BuiltinFuncNode() :
				ENode(TYPE_BUILTIN_FUNC) {}
	};

	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() :
				ENode(TYPE_CALL) {}
	};

	// The built-in functions, numbered as the rows of the catalogue
	// (expression_builtins_table.h), which gives names and argument counts.
	static const int FUNC_MAX = 69;
	// The number of the function called p_name, or -1.
	static int find_func(const String &p_name);
	// Runs function p_func (outside 0 to 68: nothing) on exactly its argument
	// count of values. A failure sets r_error, and r_error_str for the
	// functions that explain themselves.
	static void exec_func(int p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error, String &r_error_str);

	// One entry of the flat operand/operator list that one parse level folds.
	struct ExpressionNode {
		bool is_op = false;
		Variant::Operator op = Variant::OP_ADD; // when is_op
		ENode *node = nullptr; // otherwise
	};

private:
	String str_ofs_text; // the source text of the last parse
	int str_ofs = 0; // next character the tokenizer reads
	String error_str; // first error of the last parse, or text of the last failed execution
	bool error_set = true; // an error was recorded in the current parse (set before any parse)
	int parse_depth = 0; // sub-expressions being parsed, one inside the other

	ENode *root = nullptr; // tree of the last successful parse
	ENode *nodes = nullptr; // newest node; owns every node of the parse
	Vector<String> input_names; // position = input index
	bool execution_error = false; // the last execution failed
	bool execution_refused = false; // ... at a step the screen refused
	const Screen *screen = nullptr; // not owned; null: every step runs

	// Records p_err unless an error is already recorded.
	void _set_error(const String &p_err);
	// Allocates a node and links it into the owning list before anything else.
	template <class T>
	T *alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}
	// Frees every node and forgets the tree.
	void _free_nodes();

	// Reads the next token; ERR_PARSE_ERROR (type TOKEN_ERROR) after recording a lexical error.
	Error _get_token(Token &r_token);

	// Parses one expression at the read position; null after recording an error.
	ENode *_parse_expression();
	// Parses one expression one nesting level deeper; null after an error.
	ENode *_parse_sub_expression();
	// The operand at the read position with its postfix accesses; null after an error.
	ENode *_parse_operand(Vector<ExpressionNode> &r_list);
	// Items up to p_close into r_items (pairs with ':' when p_pairs); false after an error.
	bool _parse_list(TokenType p_close, bool p_pairs, const char *p_separator_error, Vector<ENode *> &r_items);
	// Folds an operand/operator list by priority into one node; null after an error.
	ENode *_fold(Vector<ExpressionNode> &p_list);
	// Records an error when the tree under p_root is deeper than MAX_DEPTH.
	void _check_depth(ENode *p_root);

	// Ends an evaluation at a step the screen refused; always true.
	QV_NO_INLINE bool _refuse(const String &p_step, String &r_error_str);
	// Whether the screen refuses the result of a step; a refused one is dropped.
	bool _result_refused(Variant &r_ret) const;
	// Evaluates p_node into r_ret; true on failure with r_error_str set.
	bool _execute(const Array &p_inputs, Object *p_instance, Expression::ENode *p_node, Variant &r_ret, String &r_error_str);
	// One function per node kind, each with only its own locals: the
	// recursion's frames stay small. Each is true on failure.
	QV_NO_INLINE bool _execute_leaf(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE static bool _apply_operator(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_operator(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_index(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_named_index(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_array(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_dictionary(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_constructor(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_builtin(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	QV_NO_INLINE bool _execute_call(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	// Evaluates p_nodes in order into r_values; true on the first failure.
	bool _execute_list(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, String &r_error_str);

protected:
	static void _bind_methods();

public:
	// Parses p_expression with the input names; OK or ERR_INVALID_PARAMETER (see get_error_text).
	Error parse(const String &p_expression, const Vector<String> &p_input_names = Vector<String>());
	// Evaluates the last parsed expression; Nil on failure (see has_execute_failed).
	Variant execute(Array p_inputs = Array(), Object *p_base = nullptr, bool p_show_error = true);
	// Whether the last execution failed.
	bool has_execute_failed() const { return execution_error; }
	// The error of the last failed parse, or of a failed execution since then.
	String get_error_text() const { return error_str; }

	// p_screen (null: none, the default) must outlive the evaluations.
	void set_screen(const Screen *p_screen) { screen = p_screen; }
	// Whether the last execution failed at a step the screen refused.
	bool was_execute_refused() const { return execution_refused; }

	Expression() {}
	~Expression();
};

#endif // QV_EXPRESSION_H
