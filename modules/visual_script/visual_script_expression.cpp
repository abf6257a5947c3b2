#include "modules/visual_script/visual_script_expression.h"

#include "core/object/class_db.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include <cmath>
#include <limits>

namespace {

typedef VisualScriptExpression VSE;

// Binding strength of each operator (lower binds tighter); -1: not an operator of the language.
int vs_expression_priority(Variant::Operator p_op) {
	switch (p_op) {
		case Variant::OP_BIT_NEGATE:
			return 0;
		case Variant::OP_NEGATE:
			return 1;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			return 2;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			return 3;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			return 4;
		case Variant::OP_BIT_AND:
			return 5;
		case Variant::OP_BIT_XOR:
			return 6;
		case Variant::OP_BIT_OR:
			return 7;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
			return 8;
		case Variant::OP_IN:
			return 10;
		case Variant::OP_NOT:
			return 11;
		case Variant::OP_AND:
			return 12;
		case Variant::OP_OR:
			return 13;
		default:
			return -1;
	}
}

bool vs_expression_unary(Variant::Operator p_op) {
	return p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NEGATE || p_op == Variant::OP_NOT;
}

// The operator of each operator token, from TK_OP_IN on.
const Variant::Operator vs_token_operators[] = {
	Variant::OP_IN,
	Variant::OP_EQUAL,
	Variant::OP_NOT_EQUAL,
	Variant::OP_LESS,
	Variant::OP_LESS_EQUAL,
	Variant::OP_GREATER,
	Variant::OP_GREATER_EQUAL,
	Variant::OP_AND,
	Variant::OP_OR,
	Variant::OP_NOT,
	Variant::OP_ADD,
	Variant::OP_SUBTRACT,
	Variant::OP_MULTIPLY,
	Variant::OP_DIVIDE,
	Variant::OP_MODULE,
	Variant::OP_SHIFT_LEFT,
	Variant::OP_SHIFT_RIGHT,
	Variant::OP_BIT_AND,
	Variant::OP_BIT_OR,
	Variant::OP_BIT_XOR,
	Variant::OP_BIT_NEGATE,
};

int vs_hex_digit(CharType p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

bool vs_name_start(CharType p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || p_c == '_';
}

int vs_max_depth(const Vector<VSE::ENode *> &p_nodes) {
	int d = 0;
	for (int i = 0; i < p_nodes.size(); i++) {
		d = MAX(d, p_nodes[i]->depth);
	}
	return d;
}

String vs_type_hint() {
	String hint = "Any";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += "," + Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

class VisualScriptNodeInstanceExpression : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptExpression *node = nullptr;
	std::shared_ptr<VSE::Tree> tree; // the compile this object was made with
	String error_text; // the parse error, when there is no tree

	// True on failure, with r_error_str (and maybe r_error) filled.
	bool _execute(const Variant **p_inputs, VSE::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
		switch (p_node->kind) {
			case VSE::ENode::NODE_INPUT:
				r_ret = *p_inputs[static_cast<VSE::InputNode *>(p_node)->index];
				return false;
			case VSE::ENode::NODE_CONSTANT:
				r_ret = static_cast<VSE::ConstantNode *>(p_node)->value;
				return false;
			case VSE::ENode::NODE_SELF:
				r_ret = instance->get_owner_ptr();
				return false;
			case VSE::ENode::NODE_OPERATOR: {
				VSE::OperatorNode *op = static_cast<VSE::OperatorNode *>(p_node);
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
					r_error_str = "Invalid operands to operator " + Variant::get_operator_name(op->op) + ": " + Variant::get_type_name(a.get_type()) + " and " + Variant::get_type_name(b.get_type()) + ".";
					return true;
				}
				return false;
			}
			case VSE::ENode::NODE_INDEX: {
				VSE::IndexNode *index = static_cast<VSE::IndexNode *>(p_node);
				Variant base, idx;
				if (_execute(p_inputs, index->base, base, r_error_str, ce) || _execute(p_inputs, index->index, idx, r_error_str, ce)) {
					return true;
				}
				bool valid = false;
				r_ret = base.get(idx, &valid);
				if (!valid) {
					r_error_str = "Invalid index of type " + Variant::get_type_name(idx.get_type()) + " for base of type " + Variant::get_type_name(base.get_type()) + ".";
					return true;
				}
				return false;
			}
			case VSE::ENode::NODE_NAMED_INDEX: {
				VSE::NamedIndexNode *index = static_cast<VSE::NamedIndexNode *>(p_node);
				Variant base;
				if (_execute(p_inputs, index->base, base, r_error_str, ce)) {
					return true;
				}
				bool valid = false;
				r_ret = base.get_named(index->name, &valid);
				if (!valid) {
					r_error_str = "Invalid index '" + String(index->name) + "' for base of type " + Variant::get_type_name(base.get_type()) + ".";
					return true;
				}
				return false;
			}
			case VSE::ENode::NODE_ARRAY: {
				VSE::ArrayNode *array = static_cast<VSE::ArrayNode *>(p_node);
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
			case VSE::ENode::NODE_DICTIONARY: {
				VSE::DictionaryNode *dictionary = static_cast<VSE::DictionaryNode *>(p_node);
				Dictionary d;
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
			case VSE::ENode::NODE_CONSTRUCTOR:
			case VSE::ENode::NODE_BUILTIN_FUNC:
			case VSE::ENode::NODE_CALL:
				return _execute_call(p_inputs, p_node, r_ret, r_error_str, ce);
		}
		return false;
	}

	// Constructors, built-in functions and method calls: arguments first.
	bool _execute_call(const Variant **p_inputs, VSE::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &ce) {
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
			if (_execute(p_inputs, (*arguments)[i], values[i], r_error_str, ce)) {
				return true;
			}
			ptrs[i] = &values[i];
		}
		switch (p_node->kind) {
			case VSE::ENode::NODE_CONSTRUCTOR: {
				Variant::Type type = static_cast<VSE::ConstructorNode *>(p_node)->data_type;
				r_ret = Variant::construct(type, ptrs, count, ce);
				if (ce.error != Variant::CallError::CALL_OK) {
					r_error_str = "Invalid arguments to construct '" + Variant::get_type_name(type) + "'.";
					return true;
				}
			} break;
			case VSE::ENode::NODE_BUILTIN_FUNC: {
				VisualScriptBuiltinFunc::exec_func(VisualScriptBuiltinFunc::BuiltinFunc(static_cast<VSE::BuiltinFuncNode *>(p_node)->func), ptrs, &r_ret, ce, r_error_str);
				if (ce.error != Variant::CallError::CALL_OK) {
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
		if (!tree || !tree->root) {
			r_error_str = error_text;
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		if (_execute(p_inputs, tree->root, *p_outputs[0], r_error_str, r_error) && r_error.error == Variant::CallError::CALL_OK) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		}
		return 0;
	}
};

} // namespace

VisualScriptExpression::Tree::~Tree() {
	while (node_list) {
		ENode *next = node_list->next;
		memdelete(node_list);
		node_list = next;
	}
}

template <class T>
T *VisualScriptExpression::_alloc_node() {
	T *node = memnew(T);
	node->next = building->node_list;
	building->node_list = node;
	return node;
}

void VisualScriptExpression::_set_error(const String &p_err) {
	if (has_error) {
		return;
	}
	error_text = p_err;
	has_error = true;
}

Error VisualScriptExpression::_get_token(Token &r_token) {
	auto get_char = [&]() -> CharType {
		if (cursor >= expression.length()) {
			return 0;
		}
		return expression[cursor++];
	};
	auto peek = [&]() -> CharType {
		return cursor >= expression.length() ? 0 : expression[cursor];
	};
	auto error = [&](const char *p_message) {
		_set_error(p_message);
		r_token.type = TK_ERROR;
		return ERR_PARSE_ERROR;
	};
	auto simple = [&](TokenType p_type) {
		r_token.type = p_type;
		return OK;
	};
	auto pair = [&](CharType p_next, TokenType p_two, TokenType p_one) {
		if (peek() == p_next) {
			cursor++;
			return simple(p_two);
		}
		return simple(p_one);
	};

	while (true) {
		CharType c = get_char();
		switch (c) {
			case 0:
				return simple(TK_EOF);
			case '{':
				return simple(TK_CURLY_BRACKET_OPEN);
			case '}':
				return simple(TK_CURLY_BRACKET_CLOSE);
			case '[':
				return simple(TK_BRACKET_OPEN);
			case ']':
				return simple(TK_BRACKET_CLOSE);
			case '(':
				return simple(TK_PARENTHESIS_OPEN);
			case ')':
				return simple(TK_PARENTHESIS_CLOSE);
			case ',':
				return simple(TK_COMMA);
			case ':':
				return simple(TK_COLON);
			case '.':
				return simple(TK_PERIOD);
			case '%':
				return simple(TK_OP_MOD);
			case '*':
				return simple(TK_OP_MUL);
			case '+':
				return simple(TK_OP_ADD);
			case '-':
				return simple(TK_OP_SUB);
			case '/':
				return simple(TK_OP_DIV);
			case '^':
				return simple(TK_OP_BIT_XOR);
			case '~':
				return simple(TK_OP_BIT_INVERT);
			case '=':
				if (peek() == '=') {
					cursor++;
					return simple(TK_OP_EQUAL);
				}
				return error("Expected '='");
			case '!':
				return pair('=', TK_OP_NOT_EQUAL, TK_OP_NOT);
			case '&':
				return pair('&', TK_OP_AND, TK_OP_BIT_AND);
			case '|':
				return pair('|', TK_OP_OR, TK_OP_BIT_OR);
			case '<':
				if (peek() == '<') {
					cursor++;
					return simple(TK_OP_SHIFT_LEFT);
				}
				return pair('=', TK_OP_LESS_EQUAL, TK_OP_LESS);
			case '>':
				if (peek() == '>') {
					cursor++;
					return simple(TK_OP_SHIFT_RIGHT);
				}
				return pair('=', TK_OP_GREATER_EQUAL, TK_OP_GREATER);
			case '"': {
				String str;
				while (true) {
					CharType ch = get_char();
					if (ch == 0) {
						return error("Unterminated String");
					}
					if (ch == '"') {
						break;
					}
					if (ch == '\\') {
						CharType next = get_char();
						if (next == 0) {
							return error("Unterminated String");
						}
						CharType res = 0;
						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								for (int j = 0; j < 4; j++) {
									CharType h = get_char();
									if (h == 0) {
										return error("Unterminated String");
									}
									int v = vs_hex_digit(h);
									if (v < 0) {
										return error("Malformed hex constant in string");
									}
									res = (res << 4) | v;
								}
							} break;
							default:
								res = next;
								break;
						}
						str += res;
					} else {
						str += ch;
					}
				}
				r_token.type = TK_CONSTANT;
				r_token.value = str;
				return OK;
			}
			default:
				break;
		}

		if (c <= 32) {
			continue; // blanks and control characters separate tokens
		}

		if (c >= '0' && c <= '9') {
			// Any exponent is read as a real number: "1e3" is 1000.0.
			enum { READING_INT, READING_DEC, READING_EXP, READING_DONE } reading = READING_INT;
			String num;
			bool is_float = false;
			bool exp_sign = false;
			bool exp_beg = false;
			num += c;
			while (reading != READING_DONE) {
				CharType ch = peek();
				switch (reading) {
					case READING_INT:
						if (ch >= '0' && ch <= '9') {
						} else if (ch == '.') {
							reading = READING_DEC;
							is_float = true;
						} else if (ch == 'e') {
							reading = READING_EXP;
							is_float = true;
						} else {
							reading = READING_DONE;
						}
						break;
					case READING_DEC:
						if (ch >= '0' && ch <= '9') {
						} else if (ch == 'e') {
							reading = READING_EXP;
						} else {
							reading = READING_DONE;
						}
						break;
					case READING_EXP:
						if (ch >= '0' && ch <= '9') {
							exp_beg = true;
						} else if ((ch == '-' || ch == '+') && !exp_sign && !exp_beg) {
							exp_sign = true;
						} else {
							reading = READING_DONE;
						}
						break;
					case READING_DONE:
						break;
				}
				if (reading != READING_DONE) {
					num += ch;
					cursor++;
				}
			}
			r_token.type = TK_CONSTANT;
			if (is_float) {
				r_token.value = num.to_double();
			} else {
				r_token.value = num.to_int();
			}
			return OK;
		}

		if (vs_name_start(c)) {
			String id;
			id += c;
			while (vs_name_start(peek()) || (peek() >= '0' && peek() <= '9')) {
				id += get_char();
			}
			struct Constant {
				const char *name;
				TokenType type;
				Variant value;
			};
			const Constant words[] = {
				{ "in", TK_OP_IN, Variant() },
				{ "null", TK_CONSTANT, Variant() },
				{ "true", TK_CONSTANT, true },
				{ "false", TK_CONSTANT, false },
				{ "PI", TK_CONSTANT, 3.141592653589793 },
				{ "TAU", TK_CONSTANT, 6.283185307179586 },
				{ "INF", TK_CONSTANT, std::numeric_limits<double>::infinity() },
				{ "NAN", TK_CONSTANT, std::numeric_limits<double>::quiet_NaN() },
				{ "not", TK_OP_NOT, Variant() },
				{ "or", TK_OP_OR, Variant() },
				{ "and", TK_OP_AND, Variant() },
				{ "self", TK_SELF, Variant() },
			};
			for (const Constant &w : words) {
				if (id == w.name) {
					r_token.type = w.type;
					if (w.type == TK_CONSTANT) {
						r_token.value = w.value;
					}
					return OK;
				}
			}
			for (int i = 0; i < Variant::VARIANT_MAX; i++) {
				if (id == Variant::get_type_name(Variant::Type(i))) {
					r_token.type = TK_BASIC_TYPE;
					r_token.value = i;
					return OK;
				}
			}
			VisualScriptBuiltinFunc::BuiltinFunc bifunc = VisualScriptBuiltinFunc::find_func_by_name(id);
			if (bifunc != VisualScriptBuiltinFunc::FUNC_MAX) {
				r_token.type = TK_BUILTIN_FUNC;
				r_token.value = int(bifunc);
				return OK;
			}
			r_token.type = TK_IDENTIFIER;
			r_token.value = id;
			return OK;
		}

		return error("Unexpected character.");
	}
}

bool VisualScriptExpression::_parse_list(TokenType p_close, const char *p_message, Vector<ENode *> &r_items) {
	Token tk;
	while (true) {
		int cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return false;
		}
		if (tk.type == p_close) {
			return true;
		}
		cursor = cofs;
		ENode *item = _parse_expression();
		if (!item) {
			return false;
		}
		r_items.push_back(item);
		cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return false;
		}
		if (tk.type == TK_COMMA) {
			continue;
		}
		if (tk.type == p_close) {
			cursor = cofs;
			continue;
		}
		_set_error(p_message);
		return false;
	}
}

VisualScriptExpression::ENode *VisualScriptExpression::_parse_expression() {
	if (nesting >= MAX_NESTING) {
		_set_error("Expression nested too deeply.");
		return nullptr;
	}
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
		if (expression_list.size() >= MAX_LIST) {
			_set_error("Expression too long.");
			return nullptr;
		}

		ENode *expr = nullptr;
		switch (tk.type) {
			case TK_CURLY_BRACKET_OPEN: {
				DictionaryNode *dn = _alloc_node<DictionaryNode>();
				while (true) {
					int cofs = cursor;
					_get_token(tk);
					if (has_error) {
						return nullptr;
					}
					if (tk.type == TK_CURLY_BRACKET_CLOSE) {
						break;
					}
					cursor = cofs;
					ENode *key = _parse_expression();
					if (!key) {
						return nullptr;
					}
					_get_token(tk);
					if (has_error) {
						return nullptr;
					}
					if (tk.type != TK_COLON) {
						_set_error("Expected ':'");
						return nullptr;
					}
					ENode *value = _parse_expression();
					if (!value) {
						return nullptr;
					}
					dn->entries.push_back(key);
					dn->entries.push_back(value);
					cofs = cursor;
					_get_token(tk);
					if (has_error) {
						return nullptr;
					}
					if (tk.type == TK_COMMA) {
						continue;
					}
					if (tk.type == TK_CURLY_BRACKET_CLOSE) {
						cursor = cofs;
						continue;
					}
					_set_error("Expected ',' or '}'");
					return nullptr;
				}
				dn->depth = 1 + vs_max_depth(dn->entries);
				expr = dn;
			} break;
			case TK_BRACKET_OPEN: {
				ArrayNode *an = _alloc_node<ArrayNode>();
				if (!_parse_list(TK_BRACKET_CLOSE, "Expected ',' or ']'", an->elements)) {
					return nullptr;
				}
				an->depth = 1 + vs_max_depth(an->elements);
				expr = an;
			} break;
			case TK_PARENTHESIS_OPEN: {
				ENode *e = _parse_expression();
				if (has_error) {
					return nullptr;
				}
				_get_token(tk);
				if (tk.type != TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')'");
					return nullptr;
				}
				expr = e;
			} break;
			case TK_IDENTIFIER: {
				String what = tk.value;
				int index = -1;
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
				expr = input;
			} break;
			case TK_SELF:
				expr = _alloc_node<SelfNode>();
				break;
			case TK_CONSTANT: {
				ConstantNode *constant = _alloc_node<ConstantNode>();
				constant->value = tk.value;
				expr = constant;
			} break;
			case TK_BASIC_TYPE:
			case TK_BUILTIN_FUNC: {
				bool builtin = tk.type == TK_BUILTIN_FUNC;
				int which = tk.value;
				_get_token(tk);
				if (has_error) {
					return nullptr;
				}
				if (tk.type != TK_PARENTHESIS_OPEN) {
					_set_error("Expected '('");
					return nullptr;
				}
				if (builtin) {
					BuiltinFuncNode *bifunc = _alloc_node<BuiltinFuncNode>();
					bifunc->func = which;
					if (!_parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", bifunc->arguments)) {
						return nullptr;
					}
					int expected = VisualScriptBuiltinFunc::get_func_arg_count(VisualScriptBuiltinFunc::BuiltinFunc(which));
					if (bifunc->arguments.size() != expected) {
						_set_error("Builtin func '" + VisualScriptBuiltinFunc::get_func_name(VisualScriptBuiltinFunc::BuiltinFunc(which)) + "' expects " + itos(expected) + " arguments.");
						return nullptr;
					}
					bifunc->depth = 1 + vs_max_depth(bifunc->arguments);
					expr = bifunc;
				} else {
					ConstructorNode *constructor = _alloc_node<ConstructorNode>();
					constructor->data_type = Variant::Type(which);
					if (!_parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", constructor->arguments)) {
						return nullptr;
					}
					constructor->depth = 1 + vs_max_depth(constructor->arguments);
					expr = constructor;
				}
			} break;
			case TK_OP_SUB:
			case TK_OP_NOT:
			case TK_OP_BIT_INVERT: {
				// Prefix operators; "~" is accepted like the other two.
				Expression e;
				e.is_op = true;
				e.op = tk.type == TK_OP_SUB ? Variant::OP_NEGATE : (tk.type == TK_OP_NOT ? Variant::OP_NOT : Variant::OP_BIT_NEGATE);
				expression_list.push_back(e);
				continue;
			}
			default:
				_set_error("Expected expression.");
				return nullptr;
		}

		// Postfix: indexing, members and method calls.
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
				break;
			}
		}

		Expression e;
		e.is_op = false;
		e.node = expr;
		expression_list.push_back(e);

		// Stage 2: an operator continues the expression; anything else ends it.
		int cofs = cursor;
		_get_token(tk);
		if (has_error) {
			return nullptr;
		}
		if (tk.type >= TK_OP_IN && tk.type <= TK_OP_BIT_INVERT) {
			Expression o;
			o.is_op = true;
			o.op = vs_token_operators[tk.type - TK_OP_IN];
			expression_list.push_back(o);
		} else {
			cursor = cofs;
			break;
		}
	}

	// Stage 3: fold the list, tightest operator first, leftmost among equals.
	while (expression_list.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;
		for (int i = 0; i < expression_list.size(); i++) {
			if (!expression_list[i].is_op) {
				continue;
			}
			int priority = vs_expression_priority(expression_list[i].op);
			if (priority < 0) {
				_set_error("Parser bug, invalid operator in expression: " + itos(expression_list[i].op));
				return nullptr;
			}
			if (priority < min_priority) {
				min_priority = priority;
				next_op = i;
			}
		}
		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_V(nullptr);
		}

		if (vs_expression_unary(expression_list[next_op].op)) {
			int expr_pos = next_op;
			while (expression_list[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == expression_list.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = _alloc_node<OperatorNode>();
				op->op = expression_list[i].op;
				op->operands[0] = expression_list[i + 1].node;
				op->depth = 1 + op->operands[0]->depth;
				expression_list.write[i].is_op = false;
				expression_list.write[i].node = op;
				expression_list.remove(i + 1);
			}
		} else {
			if (next_op < 1 || next_op >= expression_list.size() - 1) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			OperatorNode *op = _alloc_node<OperatorNode>();
			op->op = expression_list[next_op].op;
			if (expression_list[next_op - 1].is_op) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (expression_list[next_op + 1].is_op) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			op->operands[0] = expression_list[next_op - 1].node;
			op->operands[1] = expression_list[next_op + 1].node;
			op->depth = 1 + MAX(op->operands[0]->depth, op->operands[1]->depth);
			expression_list.write[next_op - 1].node = op;
			expression_list.remove(next_op);
			expression_list.remove(next_op);
		}
	}

	ENode *result = expression_list[0].node;
	if (result->depth > MAX_DEPTH) {
		_set_error("Expression nested too deeply.");
		return nullptr;
	}
	return result;
}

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
		_set_error("Expected expression.");
		tree.reset();
		return false; // parsed again by the next instance
	}
	tree = fresh;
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
		ERR_FAIL_COND_V(!visual_script_is_type(type), false);
		out_type = Variant::Type(type);
	} else if (name == "sequenced") {
		sequenced = p_value;
		ports_changed_notify();
		return true;
	} else if (name == "input_count") {
		int from = inputs.size();
		int count = p_value;
		ERR_FAIL_COND_V(count < 0 || count > MAX_INPUTS, false);
		inputs.resize(count);
		for (int i = from; i < inputs.size(); i++) {
			inputs.write[i].name = String::chr(97 + i);
			inputs.write[i].type = from == 0 ? out_type : inputs[from - 1].type;
		}
	} else if (name.begins_with("input_")) {
		int idx = name.get_slicec('_', 1).get_slicec('/', 0).to_int();
		ERR_FAIL_INDEX_V(idx, inputs.size(), false);
		String what = name.get_slice("/", 1);
		if (what == "type") {
			int type = p_value;
			ERR_FAIL_COND_V(!visual_script_is_type(type), false);
			inputs.write[idx].type = Variant::Type(type);
		} else if (what == "name") {
			inputs.write[idx].name = p_value;
		} else {
			return false;
		}
	} else {
		return false;
	}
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
		int idx = name.get_slicec('_', 1).get_slicec('/', 0).to_int();
		ERR_FAIL_INDEX_V(idx, inputs.size(), false);
		String what = name.get_slice("/", 1);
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
	for (int i = 0; i < inputs.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "input_" + itos(i) + "/type", PROPERTY_HINT_ENUM, types));
		p_list->push_back(PropertyInfo(Variant::STRING, "input_" + itos(i) + "/name"));
	}
}

VisualScriptNodeInstance *VisualScriptExpression::instance(VisualScriptInstance *p_instance) {
	if (needs_compile) {
		_compile();
	}
	VisualScriptNodeInstanceExpression *instance = memnew(VisualScriptNodeInstanceExpression);
	instance->instance = p_instance;
	instance->node = this;
	instance->tree = tree;
	instance->error_text = error_text;
	return instance;
}

VisualScriptExpression::~VisualScriptExpression() {
}
