/*
 * Walks a finished parse tree and writes it as text for comparison with expected output. Control
 * enters at dump, which starts klass on the root; klass recurses into subclasses and hands
 * functions to function, whose body goes through block and statement. Those member methods share
 * one growing string and append whole lines through line, so output order is simply visiting
 * order. The static helpers for expressions, patterns and types append nothing: they return
 * fragments that the callers place in a line. Nodes are only read, through casts chosen by each
 * node's kind tag.
 */
#ifndef QV_TEST_QVSCRIPT_TREE_DUMP_H
#define QV_TEST_QVSCRIPT_TREE_DUMP_H

// The parse tree as indented text, so that the corpus can hold the tree a
// script must give: declarations one a line, statements below their
// function, expressions in prefix form ("(+ a int:1)"). Line markers of
// blocks are left out.

#include "modules/qvscript/qvscript_parser.h"
#include "tests/modules/qvscript/token_dump.h"

#include <algorithm>
#include <string>
#include <vector>

class TreeDump {
	typedef QVScriptParser P;
	std::string out;

	// The table is indexed by the enum's numeric value with no range check, so its entries must
	// stay in the enum's order. An operator inserted in the middle of the enum without a matching
	// entry here would shift every later name.
	static const char *op_name(P::OperatorNode::Operator p_op) {
		static const char *const names[] = {
			"call", "parent_call", "yield", "is", "is_builtin", "index", "index_named", "neg", "pos", "not", "~",
			"in", "==", "!=", "<", "<=", ">", ">=", "and", "or", "+", "-", "*", "/", "%", "<<", ">>",
			"init=", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "?:", "else"
		};
		return names[p_op];
	}

	void line(int p_indent, const std::string &p_text) {
		out += std::string(p_indent * 2, ' ') + p_text + "\n";
	}

public:
	// An empty result means that no type was given, and callers test for it to leave out the ":
	// type" or "-> type" part.
	static std::string type(const P::DataType &p_type) {
		return p_type.has_type ? qv_utf8(p_type.to_string()) : std::string();
	}

	// Recurses once per nesting level and returns a single fragment without a line break of its
	// own, so "a + b * 2" comes back as "(+ a (* b int:2))".
	static std::string expr(const P::Node *p_node) {
		// Optional children may be passed straight in: an assert with a null message prints
		// "<null>" in its place.
		if (!p_node) {
			return "<null>";
		}
		switch (p_node->kind) {
			case P::Node::NODE_CONSTANT: {
				const Variant &v = static_cast<const P::ConstantNode *>(p_node)->value;
				std::string text = qv_utf8(v);
				// The quotes keep an empty string visible and show where leading or trailing
				// spaces end. Quotes inside the text are not escaped.
				if (v.get_type() == Variant::STRING) {
					text = "\"" + text + "\"";
				}
				return qv_utf8(Variant::get_type_name(v.get_type())) + ":" + text;
			}
			case P::Node::NODE_IDENTIFIER:
				return qv_utf8(static_cast<const P::IdentifierNode *>(p_node)->name);
			case P::Node::NODE_SELF:
				return "self";
			case P::Node::NODE_TYPE:
				return "type:" + qv_utf8(Variant::get_type_name(static_cast<const P::TypeNode *>(p_node)->vtype));
			case P::Node::NODE_BUILT_IN_FUNCTION:
				return "builtin:" + qv_utf8(QVScriptFunctions::get_func_name(static_cast<const P::BuiltInFunctionNode *>(p_node)->function));
			case P::Node::NODE_ARRAY: {
				std::string s = "[";
				const P::ArrayNode *an = static_cast<const P::ArrayNode *>(p_node);
				for (int i = 0; i < an->elements.size(); i++) {
					s += (i ? " " : "") + expr(an->elements[i]);
				}
				return s + "]";
			}
			case P::Node::NODE_DICTIONARY: {
				std::string s = "{";
				const P::DictionaryNode *dn = static_cast<const P::DictionaryNode *>(p_node);
				for (int i = 0; i < dn->elements.size(); i++) {
					// Key and value each carry their own type prefix, so a dictionary from 1 to 2
					// prints as "{int:1:int:2}".
					s += (i ? " " : "") + expr(dn->elements[i].key) + ":" + expr(dn->elements[i].value);
				}
				return s + "}";
			}
			case P::Node::NODE_OPERATOR: {
				const P::OperatorNode *op = static_cast<const P::OperatorNode *>(p_node);
				std::string s = std::string("(") + op_name(op->op);
				for (int i = 0; i < op->arguments.size(); i++) {
					s += " " + expr(op->arguments[i]);
				}
				return s + ")";
			}
			case P::Node::NODE_CAST: {
				const P::CastNode *cn = static_cast<const P::CastNode *>(p_node);
				return "(as " + expr(cn->source_node) + " " + type(cn->cast_type) + ")";
			}
			default:
				// A kind without a case above still leaves its number in the dump, so it shows up
				// as a difference in the text.
				return "<node " + std::to_string(p_node->kind) + ">";
		}
	}

	// A null block adds no lines, so callers may pass an absent body unchecked.
	void block(const P::BlockNode *p_block, int p_indent) {
		if (!p_block) {
			return;
		}
		for (const List<P::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
			statement(E->get(), p_indent);
		}
	}

	// Needs a non-null node. Kinds not handled here are taken to be expressions used as statements
	// and go to expr; control flow leaves the first switch by break and is handled by the second.
	void statement(const P::Node *p_node, int p_indent) {
		switch (p_node->kind) {
			case P::Node::NODE_NEWLINE:
				return;
			case P::Node::NODE_LOCAL_VAR: {
				const P::LocalVarNode *lv = static_cast<const P::LocalVarNode *>(p_node);
				std::string t = type(lv->datatype);
				// Only the name and the type are printed; an initial value held by the node is not
				// read here.
				line(p_indent, "var " + qv_utf8(lv->name) + (t.empty() ? "" : ": " + t));
				return;
			}
			case P::Node::NODE_ASSERT: {
				const P::AssertNode *an = static_cast<const P::AssertNode *>(p_node);
				line(p_indent, "assert " + expr(an->condition) + " " + expr(an->message));
				return;
			}
			case P::Node::NODE_BREAKPOINT:
				line(p_indent, "breakpoint");
				return;
			case P::Node::NODE_CONTROL_FLOW:
				break;
			default:
				line(p_indent, expr(p_node));
				return;
		}
		const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(p_node);
		switch (cf->flow_type) {
			case P::ControlFlowNode::CF_IF:
				// Each elif stands alone in the else block before it: the
				// chain is walked in a loop, however long it is.
				for (int indent = p_indent; cf; indent++) {
					line(indent, "if " + expr(cf->arguments[0]));
					block(cf->body, indent + 1);
					if (!cf->body_else) {
						return;
					}
					line(indent, "else");
					// An else block counts as an elif only if its sole statement is an if.
					// Anything else goes through block, which would give the same text for a
					// nested if, because both ways print it at indent + 1; the loop just spares
					// the recursion. For "if a, elif b, else", the second "if" and its "else"
					// stand one level deeper than the first.
					const P::Node *only = cf->body_else->statements.size() == 1 ? cf->body_else->statements.front()->get() : nullptr;
					const bool elif = only && only->kind == P::Node::NODE_CONTROL_FLOW && static_cast<const P::ControlFlowNode *>(only)->flow_type == P::ControlFlowNode::CF_IF;
					if (!elif) {
						block(cf->body_else, indent + 1);
						return;
					}
					cf = static_cast<const P::ControlFlowNode *>(only);
				}
				return;
			case P::ControlFlowNode::CF_FOR:
				line(p_indent, "for " + expr(cf->arguments[0]) + " in " + expr(cf->arguments[1]));
				block(cf->body, p_indent + 1);
				return;
			case P::ControlFlowNode::CF_WHILE:
				line(p_indent, "while " + expr(cf->arguments[0]));
				block(cf->body, p_indent + 1);
				return;
			case P::ControlFlowNode::CF_BREAK:
				line(p_indent, "break");
				return;
			case P::ControlFlowNode::CF_CONTINUE:
				line(p_indent, "continue");
				return;
			case P::ControlFlowNode::CF_RETURN:
				// A bare return has no arguments, so the size is tested before the first one is
				// read.
				line(p_indent, cf->arguments.size() ? "return " + expr(cf->arguments[0]) : "return");
				return;
			case P::ControlFlowNode::CF_MATCH: {
				line(p_indent, "match " + expr(cf->match->match_value));
				// Patterns of one branch share a line one level in, joined by commas; the compiled
				// test and the body both stand two levels in, told apart by the leading "? ".
				for (int i = 0; i < cf->match->branches.size(); i++) {
					std::string patterns;
					const P::PatternBranchNode *br = cf->match->branches[i];
					for (int j = 0; j < br->patterns.size(); j++) {
						patterns += (j ? ", " : "") + pattern(br->patterns[j]);
					}
					line(p_indent + 1, patterns + ":");
					// The test the type pass compiled from the patterns.
					if (i < cf->match->compiled_branches.size()) {
						line(p_indent + 2, "? " + expr(cf->match->compiled_branches[i].compiled_pattern));
					}
					block(br->body, p_indent + 2);
				}
				return;
			}
		}
	}

	// Array and dictionary patterns recurse, so "[1, var x, ..]" prints as "[int:1, var x, ..]".
	static std::string pattern(const P::PatternNode *p_pattern) {
		switch (p_pattern->pattern_type) {
			case P::PatternNode::PT_CONSTANT: return expr(p_pattern->constant);
			case P::PatternNode::PT_BIND: return "var " + qv_utf8(p_pattern->bind);
			case P::PatternNode::PT_WILDCARD: return "_";
			case P::PatternNode::PT_IGNORE_REST: return "..";
			case P::PatternNode::PT_ARRAY: {
				std::string s = "[";
				for (int i = 0; i < p_pattern->array.size(); i++) {
					s += (i ? ", " : "") + pattern(p_pattern->array[i]);
				}
				return s + "]";
			}
			case P::PatternNode::PT_DICTIONARY: {
				std::string s = "{";
				bool first = true;
				for (const Map<P::ConstantNode *, P::PatternNode *>::Element *E = p_pattern->dictionary.front(); E; E = E->next()) {
					// A key with a null value pattern prints alone, without a colon.
					s += (first ? "" : ", ") + expr(E->key()) + (E->value() ? ": " + pattern(E->value()) : "");
					first = false;
				}
				// For a dictionary pattern, a non-empty array member is taken as the mark that
				// further keys are allowed, and adds "..". Its contents are not printed.
				return s + (p_pattern->array.size() ? ", ..}" : "}");
			}
		}
		return "?";
	}

	void klass(const P::ClassNode *p_class, int p_indent) {
		// A class with an empty name prints as "<top>"; nothing here checks that it really is the
		// root.
		std::string head = "class " + (p_class->name == StringName() ? std::string("<top>") : qv_utf8(p_class->name));
		if (p_class->is_tool) {
			head += " tool";
		}
		if (p_class->has_extends) {
			head += " extends";
			if (p_class->extends_path != StringName()) {
				head += " \"" + qv_utf8(p_class->extends_path) + "\"";
			}
			// The path comes first in quotes, then the names joined by dots: a path "p" with names
			// A and B gives extends "p" A.B, and without a path just extends A.B.
			for (int i = 0; i < p_class->extends_names.size(); i++) {
				head += (i ? "." : " ") + qv_utf8(p_class->extends_names[i]);
			}
		}
		line(p_indent, head);
		int in = p_indent + 1;
		// Constants in declaration order: by the line of their node, as the
		// map's own order is not alphabetical.
		std::vector<std::pair<std::string, std::string>> constants;
		for (const Map<StringName, P::ClassNode::Constant>::Element *E = p_class->constants.front(); E; E = E->next()) {
			constants.push_back({ qv_utf8(E->key()), expr(E->value().expression) });
		}
		// Pairs compare by name first, so the lines come out in byte order of the names and do not
		// depend on how the map orders its keys.
		std::sort(constants.begin(), constants.end());
		for (size_t i = 0; i < constants.size(); i++) {
			line(in, "const " + constants[i].first + " = " + constants[i].second);
		}
		for (int i = 0; i < p_class->signals.size(); i++) {
			std::string args;
			for (int j = 0; j < p_class->signals[i].arguments.size(); j++) {
				args += (j ? ", " : "") + qv_utf8(p_class->signals[i].arguments[j]);
			}
			line(in, "signal " + qv_utf8(p_class->signals[i].name) + "(" + args + ")");
		}
		for (int i = 0; i < p_class->members.size(); i++) {
			const P::ClassNode::Member &m = p_class->members[i];
			std::string text = "var " + qv_utf8(m.identifier);
			std::string t = type(m.data_type);
			if (!t.empty()) {
				text += ": " + t;
			}
			if (m.expression) {
				text += " = " + expr(m.expression);
			}
			// A NIL export type means the member is not exported. Type, hint and usage print as
			// plain numbers, so renumbering those enums changes the expected text.
			if (m.export_info.type != Variant::NIL) {
				text += " export(" + std::to_string(m.export_info.type) + "," + std::to_string(m.export_info.hint) + ",\"" + qv_utf8(m.export_info.hint_string) + "\"," + std::to_string(m.export_info.usage) + ")";
			}
			// Either accessor alone is enough to print both slots: a setter f without a getter
			// gives "setget f,".
			if (m.setter != StringName() || m.getter != StringName()) {
				text += " setget " + qv_utf8(m.setter) + "," + qv_utf8(m.getter);
			}
			if (m.rpc_mode) {
				text += " rpc" + std::to_string(m.rpc_mode);
			}
			line(in, text);
		}
		// Static functions are printed before the others, whatever their order in the script;
		// within each list the stored order is kept.
		const Vector<P::FunctionNode *> *lists[2] = { &p_class->static_functions, &p_class->functions };
		for (const Vector<P::FunctionNode *> *l : lists) {
			for (int i = 0; i < l->size(); i++) {
				function((*l)[i], in);
			}
		}
		for (int i = 0; i < p_class->subclasses.size(); i++) {
			klass(p_class->subclasses[i], in);
		}
	}

	void function(const P::FunctionNode *p_function, int p_indent) {
		std::string text = std::string(p_function->is_static ? "static " : "") + "func " + qv_utf8(p_function->name) + "(";
		// Defaults belong to the last arguments. With three arguments and one default this is 2,
		// so argument 2 takes default_values[0] and the first two print none.
		int first_default = p_function->arguments.size() - p_function->default_values.size();
		for (int i = 0; i < p_function->arguments.size(); i++) {
			text += (i ? ", " : "") + qv_utf8(p_function->arguments[i]);
			std::string t = type(p_function->argument_types[i]);
			if (!t.empty()) {
				text += ": " + t;
			}
			if (i >= first_default) {
				// Each default is stored as an operator node, and its second argument is the value
				// to print. The cast is unchecked, so this relies on the parser always wrapping
				// defaults that way.
				const P::OperatorNode *def = static_cast<const P::OperatorNode *>(p_function->default_values[i - first_default]);
				text += " = " + expr(def->arguments[1]);
			}
		}
		text += ")";
		std::string rt = type(p_function->return_type);
		if (!rt.empty()) {
			text += " -> " + rt;
		}
		if (p_function->rpc_mode) {
			text += " rpc" + std::to_string(p_function->rpc_mode);
		}
		line(p_indent, text);
		block(p_function->body, p_indent + 1);
	}

	// Each call uses a fresh TreeDump, so nothing carries over between dumps. The class must not
	// be null, as klass reads it at once.
	static std::string dump(const P::ClassNode *p_class) {
		TreeDump d;
		d.klass(p_class, 0);
		return d.out;
	}
};

#endif // QV_TEST_QVSCRIPT_TREE_DUMP_H
