#ifndef QV_VISUAL_SCRIPT_EXPRESSION_H
#define QV_VISUAL_SCRIPT_EXPRESSION_H

// The expression node of visual scripts: a one-line expression over the
// node's named inputs, compiled to a tree when the next run-time object is
// made and evaluated by every step.
//
// The text comes from files and players, and parsing and evaluation recurse
// once per level of nesting, so a level that would start near the end of the
// thread's native stack is refused ("Expression nested too deeply.": a parse
// error, or an evaluation error for a tree deeper than the running thread's
// stack holds). Where the stack's end is unknown, nesting deeper than
// MAX_NESTING or a tree deeper than MAX_DEPTH is refused instead. An operator
// list has no bound of its own: it is folded in one loop. Each compile makes a tree of
// its own, shared by the run-time objects made from it, so a later change
// never pulls a tree from under a running one.

#include "modules/visual_script/visual_script.h"

#include <memory>

class VisualScriptExpression : public VisualScriptNode {
	QVCLASS(VisualScriptExpression, VisualScriptNode);

public:
	// Only where the thread's stack end is unknown.
	static const int MAX_NESTING = 256;
	static const int MAX_DEPTH = 1024;
	// Input counts come from files and scripts: past this the list is
	// refused rather than grown. A named entry per input, and a run-time
	// object that takes a slot, a default value and a pointer per port,
	// would run to gigabytes, and no run-time object is made for a node
	// with more ports (the visual script instance's own bound, whose call
	// block size would wrap). The editor's range ends far below it.
	static const int MAX_INPUTS = 1 << 24;

	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_IDENTIFIER,
		TK_BUILTIN_FUNC,
		TK_SELF,
		TK_CONSTANT,
		TK_BASIC_TYPE,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
		TK_OP_IN,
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
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	struct ENode {
		enum Kind {
			NODE_INPUT,
			NODE_CONSTANT,
			NODE_SELF,
			NODE_OPERATOR,
			NODE_INDEX,
			NODE_NAMED_INDEX,
			NODE_ARRAY,
			NODE_DICTIONARY,
			NODE_CONSTRUCTOR,
			NODE_BUILTIN_FUNC,
			NODE_CALL
		};
		ENode *next = nullptr; // the node made before this one (the owning chain)
		Kind kind;
		int depth = 1; // levels of the subtree, this node included
		explicit ENode(Kind p_kind) :
				kind(p_kind) {}
		virtual ~ENode() {}
	};

	struct InputNode : public ENode {
		int index = 0;
		InputNode() :
				ENode(NODE_INPUT) {}
	};
	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() :
				ENode(NODE_CONSTANT) {}
	};
	struct SelfNode : public ENode {
		SelfNode() :
				ENode(NODE_SELF) {}
	};
	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		ENode *operands[2] = { nullptr, nullptr }; // the second is null for a prefix operator
		OperatorNode() :
				ENode(NODE_OPERATOR) {}
	};
	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() :
				ENode(NODE_INDEX) {}
	};
	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() :
				ENode(NODE_NAMED_INDEX) {}
	};
	struct ArrayNode : public ENode {
		Vector<ENode *> elements;
		ArrayNode() :
				ENode(NODE_ARRAY) {}
	};
	struct DictionaryNode : public ENode {
		Vector<ENode *> entries; // key, value, key, value ...
		DictionaryNode() :
				ENode(NODE_DICTIONARY) {}
	};
	struct ConstructorNode : public ENode {
		Variant::Type data_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() :
				ENode(NODE_CONSTRUCTOR) {}
	};
	struct BuiltinFuncNode : public ENode {
		int func = 0;
		Vector<ENode *> arguments;
		BuiltinFuncNode() :
				ENode(NODE_BUILTIN_FUNC) {}
	};
	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() :
				ENode(NODE_CALL) {}
	};

	// One compiled text: its nodes (freed together) and the root.
	struct Tree {
		ENode *node_list = nullptr;
		ENode *root = nullptr;
		int input_count = 0; // every input node's index is below this
		~Tree();
	};

	struct Input {
		Variant::Type type = Variant::NIL;
		String name;
	};

	// An entry of the flat operand/operator list of one expression.
	struct Expression {
		bool is_op = false;
		Variant::Operator op = Variant::OP_ADD;
		ENode *node = nullptr;
	};

private:
	Vector<Input> inputs;
	Variant::Type out_type = Variant::NIL;
	String expression;
	bool sequenced = false;

	// Parse state; the tree being built belongs to `building` until it succeeds.
	int cursor = 0;
	int nesting = 0;
	bool needs_compile = true;
	String error_text;
	bool has_error = true; // also before the first compile
	Tree *building = nullptr;
	std::shared_ptr<Tree> tree; // the last good compile, null after a failed one

	template <class T>
	T *_alloc_node();
	Error _get_token(Token &r_token);
	// An expression's phases: each operand (its prefix operators counted
	// apart), what follows it (indexing, members, calls), and the fold of
	// the operator list into a tree. Null after an error.
	ENode *_parse_expression();
	ENode *_parse_operand(Token &r_token);
	ENode *_parse_dictionary();
	ENode *_parse_call_of(bool p_builtin, int p_which);
	ENode *_parse_postfix(ENode *p_expr);
	// r_internal_fault: the list could not have come from the parse (an
	// operand without an operator beside it), which the caller reports.
	ENode *_fold_operators(Vector<Expression> &p_list, bool &r_internal_fault);
	// Items up to p_close, separated by commas (one may end them), each
	// parsed by p_item (false after an error it set); p_message is the error
	// for anything else after an item. _parse_list's items are expressions.
	template <class T_Item>
	bool _parse_items(TokenType p_close, const char *p_message, T_Item p_item);
	bool _parse_list(TokenType p_close, const char *p_message, Vector<ENode *> &r_items);
	void _set_error(const String &p_err);
	bool _compile();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	int get_output_sequence_port_count() const override { return sequenced ? 1 : 0; }
	bool has_input_sequence_port() const override { return sequenced; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return inputs.size(); }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(out_type, "result"); }
	String get_caption() const override { return "Expression"; }
	String get_text() const override { return expression; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Compiles when the settings changed; the first parse error, or empty.
	String compile_error();

	VisualScriptExpression() {}
	~VisualScriptExpression();
};

DECLARE_RELOCATABLE(VisualScriptExpression::Input); // a type and a String

#endif // QV_VISUAL_SCRIPT_EXPRESSION_H
