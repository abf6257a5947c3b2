// The shading language's parsers: expressions (a scan into a flat list of
// operands and operators, then a reduction by priority), statements and
// blocks, and the top-level declarations with the compile entry.

#include "servers/visual/shader_language.h"

#include "servers/redoru_rezize.h"

bool ShaderLanguage::_enter_nesting() {
	if (nesting >= MAX_NESTING) {
		_set_error("Nesting is too deep (more than " + itos(MAX_NESTING) + " levels).");
		return false;
	}
	nesting++;
	return true;
}

// ---- expressions ----

bool ShaderLanguage::_get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &identifier) {
	identifier = StringName();
	TkPos pos = { 0, 0 };
	Token tk = _get_token();
	if (tk.type == TK_IDENTIFIER) {
		identifier = tk.text;
		pos = _get_tkpos();
		tk = _get_token();
	}
	if (tk.type == TK_CURSOR) {
		completion_type = p_type;
		completion_line = token_line;
		completion_block = p_block;
		pos = _get_tkpos();
		tk = _get_token();
		if (tk.type == TK_IDENTIFIER) {
			identifier = String(identifier) + String(tk.text);
		} else {
			_set_tkpos(pos);
		}
		return true;
	} else if (identifier != StringName()) {
		_set_tkpos(pos);
	}
	return false;
}

bool ShaderLanguage::_parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg) {
	TkPos pos = _get_tkpos();
	Token tk = _get_token();
	if (tk.type == TK_PARENTHESIS_CLOSE) {
		return true;
	}
	_set_tkpos(pos);

	while (true) {
		if (r_complete_arg) {
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type == TK_CURSOR) {
				*r_complete_arg = p_func->arguments.size() - 1;
			} else {
				_set_tkpos(pos);
			}
		}

		Node *arg = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!arg) {
			return false;
		}
		p_func->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_PARENTHESIS_CLOSE) {
			return true;
		} else if (tk.type != TK_COMMA) {
			_set_error("Expected ',' or ')' after argument");
			return false;
		}
	}
}

ShaderLanguage::Node *ShaderLanguage::_parse_expression_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (!_enter_nesting()) {
		return nullptr;
	}
	Node *node = _parse_expression(p_block, p_builtin_types);
	_leave_nesting();
	return node;
}

ShaderLanguage::Node *ShaderLanguage::_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Vector<Expression> expression;

	while (true) {
		Node *expr = nullptr;
		TkPos prepos = _get_tkpos();
		Token tk = _get_token();
		TkPos pos = _get_tkpos();

		if (tk.type == TK_PARENTHESIS_OPEN) {
			expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!expr) {
				return nullptr;
			}
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}
		} else if (tk.type == TK_REAL_CONSTANT) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			ConstantNode::Value v;
			v.real = float(tk.constant);
			constant->values.push_back(v);
			constant->datatype = TYPE_FLOAT;
			expr = constant;
		} else if (tk.type == TK_INT_CONSTANT) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			ConstantNode::Value v;
			// A literal beyond 32 bits keeps its low bits, without a trap.
			v.sint = int32_t(int64_t(CLAMP(tk.constant, -9.2e18, 9.2e18)));
			constant->values.push_back(v);
			constant->datatype = TYPE_INT;
			expr = constant;
		} else if (tk.type == TK_TRUE || tk.type == TK_FALSE) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			ConstantNode::Value v;
			v.uint = 0;
			v.boolean = tk.type == TK_TRUE;
			constant->values.push_back(v);
			constant->datatype = TYPE_BOOL;
			expr = constant;
		} else if (tk.type == TK_TYPE_VOID) {
			_set_error("Void value not allowed in Expression");
			return nullptr;
		} else if (is_token_nonvoid_datatype(tk.type)) {
			// Constructor.
			OperatorNode *func = alloc_node<OperatorNode>();
			func->op = OP_CONSTRUCT;
			VariableNode *funcname = alloc_node<VariableNode>();
			funcname->name = get_datatype_name(get_token_datatype(tk.type));
			func->arguments.push_back(funcname);

			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after type name");
				return nullptr;
			}
			int carg = -1;
			bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg);
			if (carg >= 0) {
				completion_type = COMPLETION_CALL_ARGUMENTS;
				completion_line = token_line;
				completion_block = p_block;
				completion_function = funcname->name;
				completion_argument = carg;
			}
			if (!ok) {
				return nullptr;
			}
			if (!_validate_function_call(p_block, func, &func->result_type)) {
				_set_error("No matching constructor found for: '" + String(funcname->name) + "'");
				return nullptr;
			}
			expr = _reduce_expression(p_block, func);
		} else if (tk.type == TK_IDENTIFIER) {
			_set_tkpos(prepos);
			StringName identifier;
			_get_completable_identifier(p_block, COMPLETION_IDENTIFIER, identifier);

			tk = _get_token();
			if (tk.type == TK_PARENTHESIS_OPEN) {
				// A call.
				OperatorNode *func = alloc_node<OperatorNode>();
				func->op = OP_CALL;
				VariableNode *funcname = alloc_node<VariableNode>();
				funcname->name = identifier;
				func->arguments.push_back(funcname);

				int carg = -1;
				bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg);

				for (BlockNode *b = p_block; b; b = b->parent_block) {
					if (b->variables.has(identifier)) {
						_set_error("Expected function name");
						return nullptr;
					}
				}

				int function_index = -1;
				for (int i = 0; i < shader->functions.size(); i++) {
					if (shader->functions[i].name == identifier) {
						function_index = i;
						break;
					}
				}
				if (function_index != -1) {
					for (int i = 0; i < shader->functions.size(); i++) {
						if (shader->functions[i].name == current_function) {
							shader->functions.write[i].called_functions.insert(identifier);
							break;
						}
					}
				}

				if (carg >= 0) {
					completion_type = COMPLETION_CALL_ARGUMENTS;
					completion_line = token_line;
					completion_block = p_block;
					completion_function = funcname->name;
					completion_argument = carg;
				}
				if (!ok) {
					return nullptr;
				}
				if (!_validate_function_call(p_block, func, &func->result_type)) {
					_set_error("No matching function found for: '" + String(funcname->name) + "'");
					return nullptr;
				}
				completion_call_context = CALL_CONTEXT_GLOBAL;

				if (function_index != -1 && shader->functions[function_index].function) {
					FunctionNode *call_function = shader->functions[function_index].function;
					for (int i = 0; i < call_function->arguments.size(); i++) {
						const int argidx = i + 1;
						if (argidx >= func->arguments.size()) {
							break;
						}
						const ArgumentQualifier arg_qual = call_function->arguments[i].qualifier;
						const bool is_out_arg = arg_qual != ARGUMENT_QUALIFIER_IN;
						if (!is_out_arg) {
							continue;
						}
						bool error = false;
						Node *n = func->arguments[argidx];
						if (n->type == Node::TYPE_CONSTANT || n->type == Node::TYPE_OPERATOR) {
							error = true;
						} else if (n->type == Node::TYPE_ARRAY) {
							ArrayNode *an = static_cast<ArrayNode *>(n);
							error = an->member_call != nullptr || an->is_const;
						} else if (n->type == Node::TYPE_VARIABLE) {
							VariableNode *vn = static_cast<VariableNode *>(n);
							if (vn->is_const) {
								error = true;
							} else {
								const StringName varname = vn->name;
								if (shader->constants.has(varname) || shader->uniforms.has(varname)) {
									error = true;
								} else if (p_builtin_types.has(varname) && p_builtin_types[varname].constant) {
									error = true;
								}
							}
						}
						if (error) {
							_set_error(vformat("Constant value cannot be passed for '%s' parameter!", String(arg_qual == ARGUMENT_QUALIFIER_OUT ? "out" : "inout")));
							return nullptr;
						}
					}
				}
				expr = func;
			} else {
				// A value.
				_set_tkpos(pos);

				DataType data_type = TYPE_VOID;
				IdentifierType ident_type = IDENTIFIER_FUNCTION;
				bool is_const = false;
				int array_size = 0;

				if (_call_context(p_block) != CALL_CONTEXT_GLOBAL) {
					bool found = false;
					const String name_text = identifier;
					for (int idx = 0; builtin_func_defs[idx].name; idx++) {
						if (builtin_func_defs[idx].call_context == _call_context(p_block) && name_text == builtin_func_defs[idx].name) {
							found = true;
							data_type = builtin_func_defs[idx].return_type;
							break;
						}
					}
					if (!found) {
						_set_error("Unknown identifier in expression: " + String(identifier));
						return nullptr;
					}
				} else {
					if (!_find_identifier(p_block, p_builtin_types, identifier, &data_type, &ident_type, &is_const, &array_size)) {
						_set_error("Unknown identifier in expression: " + String(identifier));
						return nullptr;
					}
					if (ident_type == IDENTIFIER_FUNCTION) {
						_set_error("Can't use function as identifier: " + String(identifier));
						return nullptr;
					}
				}

				Node *index_expression = nullptr;
				Node *call_expression = nullptr;

				if (array_size > 0) {
					tk = _get_token();
					if (tk.type != TK_BRACKET_OPEN && tk.type != TK_PERIOD) {
						_set_error("Expected '[' or '.'");
						return nullptr;
					}
					if (tk.type == TK_PERIOD) {
						completion_call_context = CALL_CONTEXT_ARRAY;
						CallContext &context = p_block ? p_block->call_context : global_call_context;
						context = CALL_CONTEXT_ARRAY;
						// The member call is the call right after the period.
						call_expression = _parse_expression_nested(p_block, p_builtin_types);
						context = CALL_CONTEXT_GLOBAL;
						completion_call_context = CALL_CONTEXT_GLOBAL;
						if (!call_expression) {
							return nullptr;
						}
						data_type = call_expression->get_datatype();
					} else {
						index_expression = _parse_and_reduce_expression(p_block, p_builtin_types);
						if (!index_expression) {
							return nullptr;
						}
						if (index_expression->get_datatype() != TYPE_INT && index_expression->get_datatype() != TYPE_UINT) {
							_set_error("Only integer expressions are allowed for indexing");
							return nullptr;
						}
						if (index_expression->type == Node::TYPE_CONSTANT) {
							ConstantNode *cnode = static_cast<ConstantNode *>(index_expression);
							if (cnode && !cnode->values.empty()) {
								const int value = cnode->values[0].sint;
								if (value < 0 || value >= array_size) {
									_set_error(vformat("Index [%s] out of range [%s..%s]", value, 0, array_size - 1));
									return nullptr;
								}
							}
						}
						tk = _get_token();
						if (tk.type != TK_BRACKET_CLOSE) {
							_set_error("Expected ']'");
							return nullptr;
						}
					}

					ArrayNode *arrname = alloc_node<ArrayNode>();
					arrname->name = identifier;
					arrname->datatype = data_type;
					arrname->index_expression = index_expression;
					arrname->member_call = call_expression;
					arrname->is_const = is_const;
					expr = arrname;
				} else {
					VariableNode *varname = alloc_node<VariableNode>();
					varname->name = identifier;
					varname->datatype = data_type;
					// A read-only built-in is judged by its own table, not as a const.
					varname->is_const = is_const && ident_type != IDENTIFIER_BUILTIN_VAR;
					expr = varname;
				}
			}
		} else if (tk.type == TK_OP_ADD) {
			continue; // unary plus changes nothing
		} else if (tk.type == TK_OP_SUB || tk.type == TK_OP_NOT || tk.type == TK_OP_BIT_INVERT || tk.type == TK_OP_INCREMENT || tk.type == TK_OP_DECREMENT) {
			Expression e;
			e.is_op = true;
			switch (tk.type) {
				case TK_OP_SUB:
					e.op = OP_NEGATE;
					break;
				case TK_OP_NOT:
					e.op = OP_NOT;
					break;
				case TK_OP_BIT_INVERT:
					e.op = OP_BIT_INVERT;
					break;
				case TK_OP_INCREMENT:
					e.op = OP_INCREMENT;
					break;
				default:
					e.op = OP_DECREMENT;
					break;
			}
			expression.push_back(e);
			continue;
		} else {
			_set_error("Expected expression, found: " + get_token_text(tk));
			return nullptr;
		}

		ERR_FAIL_COND_V(!expr, nullptr);

		// Postfix parts.
		while (true) {
			TkPos pos2 = _get_tkpos();
			tk = _get_token();

			if (tk.type == TK_CURSOR) {
				continue;
			} else if (tk.type == TK_PERIOD) {
				StringName identifier;
				if (_get_completable_identifier(p_block, COMPLETION_MEMBER, identifier)) {
					completion_base_type = expr->get_datatype();
				}
				if (identifier == StringName()) {
					_set_error("Expected identifier as member");
					return nullptr;
				}
				const DataType dt = expr->get_datatype();
				const String ident = identifier;
				bool ok = true;
				DataType member_type = TYPE_VOID;
				int size = 0;
				const char *letters = nullptr;
				switch (dt) {
					case TYPE_BVEC2:
					case TYPE_IVEC2:
					case TYPE_UVEC2:
					case TYPE_VEC2:
						size = 2;
						letters = "rgxy";
						break;
					case TYPE_BVEC3:
					case TYPE_IVEC3:
					case TYPE_UVEC3:
					case TYPE_VEC3:
						size = 3;
						letters = "rgbxyz";
						break;
					case TYPE_BVEC4:
					case TYPE_IVEC4:
					case TYPE_UVEC4:
					case TYPE_VEC4:
						size = 4;
						letters = "rgbaxyzw";
						break;
					default:
						ok = false;
				}
				(void)size;
				const int l = ident.length();
				if (ok && (l < 1 || l > 4)) {
					ok = false;
				}
				for (int i = 0; ok && i < l; i++) {
					const char32_t c = ident[i];
					bool in_set = false;
					for (const char *p = letters; *p; p++) {
						in_set = in_set || c == char32_t(*p);
					}
					ok = in_set;
				}
				if (ok) {
					const DataType scalar = get_scalar_type(dt);
					static const DataType vec_bool[] = { TYPE_BOOL, TYPE_BVEC2, TYPE_BVEC3, TYPE_BVEC4 };
					static const DataType vec_int[] = { TYPE_INT, TYPE_IVEC2, TYPE_IVEC3, TYPE_IVEC4 };
					static const DataType vec_uint[] = { TYPE_UINT, TYPE_UVEC2, TYPE_UVEC3, TYPE_UVEC4 };
					static const DataType vec_float[] = { TYPE_FLOAT, TYPE_VEC2, TYPE_VEC3, TYPE_VEC4 };
					const DataType *family = scalar == TYPE_BOOL ? vec_bool : (scalar == TYPE_INT ? vec_int : (scalar == TYPE_UINT ? vec_uint : vec_float));
					member_type = family[l - 1];
				}
				if (!ok) {
					_set_error("Invalid member for " + get_datatype_name(dt) + " expression: ." + ident);
					return nullptr;
				}

				MemberNode *mn = alloc_node<MemberNode>();
				mn->base_type = dt;
				mn->datatype = member_type;
				mn->name = ident;
				mn->owner = expr;
				expr = mn;
			} else if (tk.type == TK_BRACKET_OPEN) {
				Node *index = _parse_and_reduce_expression(p_block, p_builtin_types);
				if (!index) {
					return nullptr;
				}
				if (index->get_datatype() != TYPE_INT && index->get_datatype() != TYPE_UINT) {
					_set_error("Only integer datatypes are allowed for indexing");
					return nullptr;
				}

				DataType member_type = TYPE_VOID;
				uint32_t max = 0;
				switch (expr->get_datatype()) {
					case TYPE_BVEC2:
						member_type = TYPE_BOOL;
						max = 2;
						break;
					case TYPE_IVEC2:
						member_type = TYPE_INT;
						max = 2;
						break;
					case TYPE_UVEC2:
						member_type = TYPE_UINT;
						max = 2;
						break;
					case TYPE_VEC2:
						member_type = TYPE_FLOAT;
						max = 2;
						break;
					case TYPE_MAT2:
						member_type = TYPE_VEC2;
						max = 2;
						break;
					case TYPE_BVEC3:
						member_type = TYPE_BOOL;
						max = 3;
						break;
					case TYPE_IVEC3:
						member_type = TYPE_INT;
						max = 3;
						break;
					case TYPE_UVEC3:
						member_type = TYPE_UINT;
						max = 3;
						break;
					case TYPE_VEC3:
						member_type = TYPE_FLOAT;
						max = 3;
						break;
					case TYPE_MAT3:
						member_type = TYPE_VEC3;
						max = 3;
						break;
					case TYPE_BVEC4:
						member_type = TYPE_BOOL;
						max = 4;
						break;
					case TYPE_IVEC4:
						member_type = TYPE_INT;
						max = 4;
						break;
					case TYPE_UVEC4:
						member_type = TYPE_UINT;
						max = 4;
						break;
					case TYPE_VEC4:
						member_type = TYPE_FLOAT;
						max = 4;
						break;
					case TYPE_MAT4:
						member_type = TYPE_VEC4;
						max = 4;
						break;
					default: {
						_set_error("Object of type '" + get_datatype_name(expr->get_datatype()) + "' can't be indexed");
						return nullptr;
					}
				}
				if (index->type != Node::TYPE_CONSTANT) {
					_set_error("Only integer constants are allowed as index at the moment");
					return nullptr;
				}
				ConstantNode *cnode = static_cast<ConstantNode *>(index);
				if (cnode->values.empty() || cnode->values[0].uint >= max) {
					_set_error("Index out of range (0-" + itos(max - 1) + ")");
					return nullptr;
				}

				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = OP_INDEX;
				op->result_type = member_type;
				op->arguments.push_back(expr);
				op->arguments.push_back(index);
				expr = op;

				tk = _get_token();
				if (tk.type != TK_BRACKET_CLOSE) {
					_set_error("Expected ']' after indexing expression");
					return nullptr;
				}
			} else if (tk.type == TK_OP_INCREMENT || tk.type == TK_OP_DECREMENT) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = tk.type == TK_OP_DECREMENT ? OP_POST_DECREMENT : OP_POST_INCREMENT;
				op->arguments.push_back(expr);
				if (!_validate_operator(op, &op->result_type)) {
					_set_error("Invalid base type for increment/decrement operator");
					return nullptr;
				}
				if (!_validate_assign(expr, p_builtin_types)) {
					_set_error("Invalid use of increment/decrement operator in constant expression.");
					return nullptr;
				}
				expr = op;
			} else {
				_set_tkpos(pos2);
				break;
			}
		}

		Expression e;
		e.is_op = false;
		e.node = expr;
		expression.push_back(e);

		// An operator, or the end of the expression.
		TkPos pos3 = _get_tkpos();
		tk = _get_token();
		if (is_token_operator(tk.type)) {
			Expression o;
			o.is_op = true;
			switch (tk.type) {
				case TK_OP_EQUAL:
					o.op = OP_EQUAL;
					break;
				case TK_OP_NOT_EQUAL:
					o.op = OP_NOT_EQUAL;
					break;
				case TK_OP_LESS:
					o.op = OP_LESS;
					break;
				case TK_OP_LESS_EQUAL:
					o.op = OP_LESS_EQUAL;
					break;
				case TK_OP_GREATER:
					o.op = OP_GREATER;
					break;
				case TK_OP_GREATER_EQUAL:
					o.op = OP_GREATER_EQUAL;
					break;
				case TK_OP_AND:
					o.op = OP_AND;
					break;
				case TK_OP_OR:
					o.op = OP_OR;
					break;
				case TK_OP_ADD:
					o.op = OP_ADD;
					break;
				case TK_OP_SUB:
					o.op = OP_SUB;
					break;
				case TK_OP_MUL:
					o.op = OP_MUL;
					break;
				case TK_OP_DIV:
					o.op = OP_DIV;
					break;
				case TK_OP_MOD:
					o.op = OP_MOD;
					break;
				case TK_OP_SHIFT_LEFT:
					o.op = OP_SHIFT_LEFT;
					break;
				case TK_OP_SHIFT_RIGHT:
					o.op = OP_SHIFT_RIGHT;
					break;
				case TK_OP_ASSIGN:
					o.op = OP_ASSIGN;
					break;
				case TK_OP_ASSIGN_ADD:
					o.op = OP_ASSIGN_ADD;
					break;
				case TK_OP_ASSIGN_SUB:
					o.op = OP_ASSIGN_SUB;
					break;
				case TK_OP_ASSIGN_MUL:
					o.op = OP_ASSIGN_MUL;
					break;
				case TK_OP_ASSIGN_DIV:
					o.op = OP_ASSIGN_DIV;
					break;
				case TK_OP_ASSIGN_MOD:
					o.op = OP_ASSIGN_MOD;
					break;
				case TK_OP_ASSIGN_SHIFT_LEFT:
					o.op = OP_ASSIGN_SHIFT_LEFT;
					break;
				case TK_OP_ASSIGN_SHIFT_RIGHT:
					o.op = OP_ASSIGN_SHIFT_RIGHT;
					break;
				case TK_OP_ASSIGN_BIT_AND:
					o.op = OP_ASSIGN_BIT_AND;
					break;
				case TK_OP_ASSIGN_BIT_OR:
					o.op = OP_ASSIGN_BIT_OR;
					break;
				case TK_OP_ASSIGN_BIT_XOR:
					o.op = OP_ASSIGN_BIT_XOR;
					break;
				case TK_OP_BIT_AND:
					o.op = OP_BIT_AND;
					break;
				case TK_OP_BIT_OR:
					o.op = OP_BIT_OR;
					break;
				case TK_OP_BIT_XOR:
					o.op = OP_BIT_XOR;
					break;
				case TK_QUESTION:
					o.op = OP_SELECT_IF;
					break;
				case TK_COLON:
					o.op = OP_SELECT_ELSE;
					break;
				default: {
					_set_error("Invalid token for operator: " + get_token_text(tk));
					return nullptr;
				}
			}
			expression.push_back(o);
		} else {
			_set_tkpos(pos3);
			break;
		}
	}

	// Reduce by priority: the smallest number binds tightest, the leftmost wins ties.
	while (expression.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;
		bool is_unary = false;
		bool is_ternary = false;

		for (int i = 0; i < expression.size(); i++) {
			if (!expression[i].is_op) {
				continue;
			}
			bool unary = false;
			bool ternary = false;
			int priority;
			switch (expression[i].op) {
				case OP_NOT:
				case OP_NEGATE:
				case OP_BIT_INVERT:
				case OP_INCREMENT:
				case OP_DECREMENT:
					priority = 3;
					unary = true;
					break;
				case OP_MUL:
				case OP_DIV:
				case OP_MOD:
					priority = 4;
					break;
				case OP_ADD:
				case OP_SUB:
					priority = 5;
					break;
				case OP_SHIFT_LEFT:
				case OP_SHIFT_RIGHT:
					priority = 6;
					break;
				case OP_LESS:
				case OP_LESS_EQUAL:
				case OP_GREATER:
				case OP_GREATER_EQUAL:
					priority = 7;
					break;
				case OP_EQUAL:
				case OP_NOT_EQUAL:
					priority = 8;
					break;
				case OP_BIT_AND:
					priority = 9;
					break;
				case OP_BIT_XOR:
					priority = 10;
					break;
				case OP_BIT_OR:
					priority = 11;
					break;
				case OP_AND:
					priority = 12;
					break;
				case OP_OR:
					priority = 14;
					break;
				case OP_SELECT_IF:
					priority = 15;
					ternary = true;
					break;
				case OP_SELECT_ELSE:
					priority = 15;
					ternary = true;
					break;
				case OP_ASSIGN:
				case OP_ASSIGN_ADD:
				case OP_ASSIGN_SUB:
				case OP_ASSIGN_MUL:
				case OP_ASSIGN_DIV:
				case OP_ASSIGN_MOD:
				case OP_ASSIGN_SHIFT_LEFT:
				case OP_ASSIGN_SHIFT_RIGHT:
				case OP_ASSIGN_BIT_AND:
				case OP_ASSIGN_BIT_OR:
				case OP_ASSIGN_BIT_XOR:
					priority = 16;
					break;
				default:
					ERR_FAIL_V(nullptr); // an operator outside the table
			}
			if (priority < min_priority) {
				next_op = i;
				min_priority = priority;
				is_unary = unary;
				is_ternary = ternary;
			}
		}

		if (next_op == -1) {
			_set_error("Parser bug...");
			return nullptr;
		}

		if (is_unary) {
			int expr_pos = next_op;
			while (expression[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == expression.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = expression[i].op;
				if ((op->op == OP_INCREMENT || op->op == OP_DECREMENT) && !_validate_assign(expression[i + 1].node, p_builtin_types)) {
					_set_error("Can't use increment/decrement operator in constant expression.");
					return nullptr;
				}
				op->arguments.push_back(expression[i + 1].node);
				expression.write[i].is_op = false;
				expression.write[i].node = op;
				if (!_validate_operator(op, &op->result_type)) {
					String at;
					for (int j = 0; j < op->arguments.size(); j++) {
						if (j > 0) {
							at += " and ";
						}
						at += get_datatype_name(op->arguments[j]->get_datatype());
					}
					_set_error("Invalid arguments to unary operator '" + get_operator_text(op->op) + "' :" + at);
					return nullptr;
				}
				expression.remove(i + 1);
			}
		} else if (is_ternary) {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (next_op + 2 >= expression.size() || !expression[next_op + 2].is_op || expression[next_op + 2].op != OP_SELECT_ELSE) {
				_set_error("Missing matching ':' for select operator");
				return nullptr;
			}
			if (next_op + 3 >= expression.size() || expression[next_op + 1].is_op || expression[next_op + 3].is_op || expression[next_op - 1].is_op) {
				_set_error("Missing matching ':' for select operator");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;
			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 1].node);
			op->arguments.push_back(expression[next_op + 3].node);
			expression.write[next_op - 1].is_op = false;
			expression.write[next_op - 1].node = op;
			if (!_validate_operator(op, &op->result_type)) {
				String at;
				for (int i = 0; i < op->arguments.size(); i++) {
					if (i > 0) {
						at += " and ";
					}
					at += get_datatype_name(op->arguments[i]->get_datatype());
				}
				_set_error("Invalid argument to ternary ?: operator: " + at);
				return nullptr;
			}
			for (int i = 0; i < 4; i++) {
				expression.remove(next_op);
			}
		} else {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (expression[next_op - 1].is_op || expression[next_op + 1].is_op) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;
			if (_is_operator_assign(op->op)) {
				String assign_message;
				if (!_validate_assign(expression[next_op - 1].node, p_builtin_types, &assign_message)) {
					_set_error(assign_message);
					return nullptr;
				}
			}
			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 1].node);
			expression.write[next_op - 1].node = op;
			if (!_validate_operator(op, &op->result_type)) {
				String at;
				for (int i = 0; i < op->arguments.size(); i++) {
					if (i > 0) {
						at += " and ";
					}
					at += get_datatype_name(op->arguments[i]->get_datatype());
				}
				_set_error("Invalid arguments to operator '" + get_operator_text(op->op) + "' :" + at);
				return nullptr;
			}
			expression.remove(next_op);
			expression.remove(next_op);
		}
	}

	return expression[0].node;
}

ShaderLanguage::Node *ShaderLanguage::_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Node *expr = _parse_expression_nested(p_block, p_builtin_types);
	if (!expr) {
		return nullptr;
	}
	return _reduce_expression(p_block, expr);
}

// ---- statements ----

bool ShaderLanguage::_ends_section(const BlockNode *p_block) const {
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->block_type == BlockNode::BLOCK_TYPE_CASE || b->block_type == BlockNode::BLOCK_TYPE_DEFAULT) {
			return true;
		}
	}
	return false;
}

Error ShaderLanguage::_parse_block_nested(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	if (!_enter_nesting()) {
		return ERR_PARSE_ERROR;
	}
	Error err = _parse_block(p_block, p_builtin_types, p_just_one, p_can_break, p_can_continue);
	_leave_nesting();
	return err;
}

Error ShaderLanguage::_parse_local_declaration(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk) {
	Token tk = p_tk;
	bool is_const = false;
	if (tk.type == TK_CONST) {
		is_const = true;
		tk = _get_token();
	}
	DataPrecision precision = PRECISION_DEFAULT;
	if (is_token_precision(tk.type)) {
		precision = get_token_precision(tk.type);
		tk = _get_token();
		if (!is_token_nonvoid_datatype(tk.type)) {
			_set_error("Expected datatype after precision");
			return ERR_PARSE_ERROR;
		}
	}
	if (!is_token_variable_datatype(tk.type)) {
		_set_error("Invalid data type for variable (samplers not allowed)");
		return ERR_PARSE_ERROR;
	}
	const DataType type = get_token_datatype(tk.type);
	if (_validate_datatype(type) != OK) {
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier after type");
		return ERR_PARSE_ERROR;
	}

	while (true) {
		const StringName name = tk.text;
		IdentifierType itype;
		if (_find_identifier(p_block, p_builtin_types, name, nullptr, &itype) && itype != IDENTIFIER_FUNCTION) {
			_set_error("Redefinition of '" + String(name) + "'");
			return ERR_PARSE_ERROR;
		}

		BlockNode::Variable var;
		var.type = type;
		var.precision = precision;
		var.line = token_line;
		var.array_size = 0;
		var.is_const = is_const;

		tk = _get_token();

		if (tk.type == TK_BRACKET_OPEN) {
			if (_is_low_end() && is_const) {
				_set_error("Local const arrays are supported only on high-end platform!");
				return ERR_PARSE_ERROR;
			}
			ArrayDeclarationNode *node = alloc_node<ArrayDeclarationNode>();
			node->datatype = type;
			node->precision = precision;
			node->is_const = is_const;
			ArrayDeclarationNode::Declaration decl;
			decl.name = name;
			decl.size = 0U;

			bool unknown_size = false;
			tk = _get_token();
			if (tk.type == TK_BRACKET_CLOSE) {
				unknown_size = true;
			} else {
				if (tk.type != TK_INT_CONSTANT || int32_t(tk.constant) <= 0) {
					_set_error("Expected integer constant > 0 or ']'");
					return ERR_PARSE_ERROR;
				}
				var.array_size = int32_t(tk.constant);
				decl.size = uint32_t(var.array_size);
				tk = _get_token();
				if (tk.type != TK_BRACKET_CLOSE) {
					_set_error("Expected ']'");
					return ERR_PARSE_ERROR;
				}
			}

			tk = _get_token();
			if (tk.type != TK_OP_ASSIGN) {
				if (unknown_size) {
					_set_error("Expected array initialization");
					return ERR_PARSE_ERROR;
				}
				if (is_const) {
					_set_error("Expected initialization of constant");
					return ERR_PARSE_ERROR;
				}
			} else {
				if (_is_low_end()) {
					_set_error("Array initialization is supported only on high-end platform!");
					return ERR_PARSE_ERROR;
				}
				tk = _get_token();
				bool braces = tk.type == TK_CURLY_BRACKET_OPEN;
				bool parens = false;
				if (!braces) {
					if (unknown_size) {
						_set_error("Expected '{'");
						return ERR_PARSE_ERROR;
					}
					DataPrecision precision2 = PRECISION_DEFAULT;
					if (is_token_precision(tk.type)) {
						precision2 = get_token_precision(tk.type);
						tk = _get_token();
						if (!is_token_nonvoid_datatype(tk.type)) {
							_set_error("Expected datatype after precision");
							return ERR_PARSE_ERROR;
						}
					}
					if (!is_token_variable_datatype(tk.type)) {
						_set_error("Invalid data type for array");
						return ERR_PARSE_ERROR;
					}
					const DataType type2 = get_token_datatype(tk.type);
					int array_size2 = 0;
					tk = _get_token();
					if (tk.type != TK_BRACKET_OPEN) {
						_set_error("Expected '['");
						return ERR_PARSE_ERROR;
					}
					TkPos pos = _get_tkpos();
					tk = _get_token();
					if (tk.type == TK_BRACKET_CLOSE) {
						array_size2 = var.array_size;
					} else {
						_set_tkpos(pos);
						Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
						if (!n || n->type != Node::TYPE_CONSTANT || n->get_datatype() != TYPE_INT || static_cast<ConstantNode *>(n)->values.size() != 1 || static_cast<ConstantNode *>(n)->values[0].sint <= 0) {
							_set_error("Expected single integer constant > 0");
							return ERR_PARSE_ERROR;
						}
						array_size2 = static_cast<ConstantNode *>(n)->values[0].sint;
						tk = _get_token();
						if (tk.type != TK_BRACKET_CLOSE) {
							_set_error("Expected ']'");
							return ERR_PARSE_ERROR;
						}
					}
					tk = _get_token();
					if (precision != precision2 || type != type2 || var.array_size != array_size2) {
						String error_str = "Cannot convert from '";
						if (precision2 != PRECISION_DEFAULT) {
							error_str += get_precision_name(precision2) + " ";
						}
						error_str += get_datatype_name(type2) + "[" + itos(array_size2) + "]'";
						error_str += " to '";
						if (precision != PRECISION_DEFAULT) {
							error_str += get_precision_name(precision) + " ";
						}
						error_str += get_datatype_name(type) + "[" + itos(var.array_size) + "]'";
						_set_error(error_str);
						return ERR_PARSE_ERROR;
					}
					if (tk.type == TK_CURLY_BRACKET_OPEN) {
						_set_error("Expected '('");
						return ERR_PARSE_ERROR;
					}
					parens = tk.type == TK_PARENTHESIS_OPEN;
				}

				if (braces || parens) {
					while (true) {
						Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
						if (!n) {
							return ERR_PARSE_ERROR;
						}
						if (is_const && n->type == Node::TYPE_OPERATOR && static_cast<OperatorNode *>(n)->op == OP_CALL) {
							_set_error("Expected constant expression");
							return ERR_PARSE_ERROR;
						}
						if (var.type != n->get_datatype()) {
							_set_error("Invalid assignment of '" + get_datatype_name(n->get_datatype()) + "' to '" + get_datatype_name(var.type) + "'");
							return ERR_PARSE_ERROR;
						}
						tk = _get_token();
						if (tk.type == TK_COMMA) {
							decl.initializer.push_back(n);
							continue;
						} else if ((braces && tk.type == TK_CURLY_BRACKET_CLOSE) || (parens && tk.type == TK_PARENTHESIS_CLOSE)) {
							decl.initializer.push_back(n);
							break;
						}
						_set_error(braces ? "Expected '}' or ','" : "Expected ')' or ','");
						return ERR_PARSE_ERROR;
					}
					if (unknown_size) {
						decl.size = uint32_t(decl.initializer.size());
						var.array_size = decl.initializer.size();
					} else if (int(decl.size) != decl.initializer.size()) {
						_set_error("Array size mismatch");
						return ERR_PARSE_ERROR;
					}
					tk = _get_token();
				}
			}
			node->declarations.push_back(decl);
			p_block->statements.push_back(node);
		} else if (tk.type == TK_OP_ASSIGN) {
			VariableDeclarationNode *node = alloc_node<VariableDeclarationNode>();
			node->datatype = type;
			node->precision = precision;
			node->is_const = is_const;
			VariableDeclarationNode::Declaration decl;
			decl.name = name;

			Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			if (is_const && n->type == Node::TYPE_OPERATOR && static_cast<OperatorNode *>(n)->op == OP_CALL) {
				_set_error("Expected constant expression after '='");
				return ERR_PARSE_ERROR;
			}
			decl.initializer = n;
			if (var.type != n->get_datatype()) {
				_set_error("Invalid assignment of '" + get_datatype_name(n->get_datatype()) + "' to '" + get_datatype_name(var.type) + "'");
				return ERR_PARSE_ERROR;
			}
			tk = _get_token();
			node->declarations.push_back(decl);
			p_block->statements.push_back(node);
		} else {
			if (is_const) {
				_set_error("Expected initialization of constant");
				return ERR_PARSE_ERROR;
			}
			VariableDeclarationNode *node = alloc_node<VariableDeclarationNode>();
			node->datatype = type;
			node->precision = precision;
			VariableDeclarationNode::Declaration decl;
			decl.name = name;
			node->declarations.push_back(decl);
			p_block->statements.push_back(node);
		}

		p_block->variables[name] = var;

		if (tk.type == TK_COMMA) {
			tk = _get_token();
			if (tk.type != TK_IDENTIFIER) {
				_set_error("Expected identifier after type");
				return ERR_PARSE_ERROR;
			}
		} else if (tk.type == TK_SEMICOLON) {
			return OK;
		} else {
			_set_error("Expected ',' or ';' after variable");
			return ERR_PARSE_ERROR;
		}
	}
}

Error ShaderLanguage::_parse_case(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Token p_tk) {
	if (p_block->block_type == BlockNode::BLOCK_TYPE_SWITCH) {
		ControlFlowNode *cf = alloc_node<ControlFlowNode>();
		BlockNode *section = alloc_node<BlockNode>();
		section->parent_block = p_block;
		if (p_tk.type == TK_CF_CASE) {
			Token tk = _get_token();
			int sign = 1;
			if (tk.type == TK_OP_SUB) {
				sign = -1;
				tk = _get_token();
			}
			if (tk.type != TK_INT_CONSTANT) {
				_set_error("Expected integer constant");
				return ERR_PARSE_ERROR;
			}
			const int constant = int32_t(int64_t(CLAMP(tk.constant, -9.2e18, 9.2e18))) * sign;
			tk = _get_token();
			if (tk.type != TK_COLON) {
				_set_error("Expected ':'");
				return ERR_PARSE_ERROR;
			}
			ConstantNode *n = alloc_node<ConstantNode>();
			ConstantNode::Value v;
			v.sint = constant;
			n->values.push_back(v);
			n->datatype = TYPE_INT;
			cf->flow_op = FLOW_OP_CASE;
			cf->expressions.push_back(n);
			section->block_type = BlockNode::BLOCK_TYPE_CASE;
		} else {
			Token tk = _get_token();
			if (tk.type != TK_COLON) {
				_set_error("Expected ':'");
				return ERR_PARSE_ERROR;
			}
			cf->flow_op = FLOW_OP_DEFAULT;
			section->block_type = BlockNode::BLOCK_TYPE_DEFAULT;
		}
		cf->blocks.push_back(section);
		p_block->statements.push_back(cf);
		return _parse_block_nested(section, p_builtin_types, false, true, false);
	}
	_set_error(p_tk.type == TK_CF_CASE ? "case must be placed within switch block" : "default must be placed within switch block");
	return ERR_PARSE_ERROR;
}

Error ShaderLanguage::_parse_switch(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (_is_low_end()) {
		_set_error("\"switch\" operator is supported only on high-end platform!");
		return ERR_PARSE_ERROR;
	}
	Token tk = _get_token();
	if (tk.type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after switch");
		return ERR_PARSE_ERROR;
	}
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_op = FLOW_OP_SWITCH;
	Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	if (n->get_datatype() != TYPE_INT) {
		_set_error("Expected integer expression");
		return ERR_PARSE_ERROR;
	}
	tk = _get_token();
	if (tk.type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after expression");
		return ERR_PARSE_ERROR;
	}
	tk = _get_token();
	if (tk.type != TK_CURLY_BRACKET_OPEN) {
		_set_error("Expected '{' after switch statement");
		return ERR_PARSE_ERROR;
	}
	BlockNode *switch_block = alloc_node<BlockNode>();
	switch_block->block_type = BlockNode::BLOCK_TYPE_SWITCH;
	switch_block->parent_block = p_block;
	cf->expressions.push_back(n);
	cf->blocks.push_back(switch_block);
	p_block->statements.push_back(cf);

	TokenType prev_type = TK_CF_CASE;
	while (true) {
		section_closed_switch = false;
		if (_parse_block_nested(switch_block, p_builtin_types, true, true, false) != OK) {
			return ERR_PARSE_ERROR;
		}
		// A section that ran into the switch's closing brace consumed it:
		// the switch ends there, and the next token belongs to the caller.
		if (section_closed_switch) {
			section_closed_switch = false;
			break;
		}
		// The section just read: a default one allows no section after it.
		if (switch_block->statements.back()) {
			const ControlFlowNode *last = static_cast<const ControlFlowNode *>(switch_block->statements.back()->get());
			prev_type = last->flow_op == FLOW_OP_DEFAULT ? TK_CF_DEFAULT : TK_CF_CASE;
		}
		TkPos pos = _get_tkpos();
		tk = _get_token();
		if (tk.type == TK_CF_CASE || tk.type == TK_CF_DEFAULT) {
			if (prev_type == TK_CF_DEFAULT) {
				if (tk.type == TK_CF_CASE) {
					_set_error("Cases must be defined before default case.");
					return ERR_PARSE_ERROR;
				}
				_set_error("Default case must be defined only once.");
				return ERR_PARSE_ERROR;
			}
			prev_type = tk.type;
			_set_tkpos(pos);
			continue;
		}
		break; // the switch's closing brace
	}

	Set<int> constants;
	for (List<Node *>::Element *E = switch_block->statements.front(); E; E = E->next()) {
		ControlFlowNode *flow = static_cast<ControlFlowNode *>(E->get());
		if (flow && flow->flow_op == FLOW_OP_CASE) {
			ConstantNode *cn = static_cast<ConstantNode *>(flow->expressions[0]);
			if (!cn || cn->values.empty()) {
				return ERR_PARSE_ERROR;
			}
			if (constants.has(cn->values[0].sint)) {
				_set_error("Duplicated case label: '" + itos(cn->values[0].sint) + "'");
				return ERR_PARSE_ERROR;
			}
			constants.insert(cn->values[0].sint);
		}
	}
	return OK;
}

Error ShaderLanguage::_parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	while (true) {
		ended_by_jump = false;
		TkPos pos = _get_tkpos();
		Token tk = _get_token();

		if (p_block && p_block->block_type == BlockNode::BLOCK_TYPE_SWITCH) {
			if (tk.type != TK_CF_CASE && tk.type != TK_CF_DEFAULT && tk.type != TK_CURLY_BRACKET_CLOSE) {
				_set_error("Switch may contains only case and default blocks");
				return ERR_PARSE_ERROR;
			}
		}

		if (tk.type == TK_CURLY_BRACKET_CLOSE) {
			if (p_just_one) {
				_set_error("Unexpected '}'");
				return ERR_PARSE_ERROR;
			}
			if (p_block->block_type == BlockNode::BLOCK_TYPE_CASE || p_block->block_type == BlockNode::BLOCK_TYPE_DEFAULT) {
				section_closed_switch = true;
			}
			return OK;
		} else if (tk.type == TK_CONST || is_token_precision(tk.type) || is_token_nonvoid_datatype(tk.type)) {
			Error err = _parse_local_declaration(p_block, p_builtin_types, tk);
			if (err != OK) {
				return err;
			}
		} else if (tk.type == TK_CURLY_BRACKET_OPEN) {
			BlockNode *block = alloc_node<BlockNode>();
			block->parent_block = p_block;
			ended_by_jump = false;
			Error err = _parse_block_nested(block, p_builtin_types, false, p_can_break, p_can_continue);
			if (err != OK) {
				return err;
			}
			p_block->statements.push_back(block);
			if (ended_by_jump) {
				// A break or return ended the section inside this braced
				// block: its brace is its own, and the section ends after it.
				TkPos after = _get_tkpos();
				tk = _get_token();
				if (tk.type == TK_CURLY_BRACKET_CLOSE) {
					return OK;
				}
				ended_by_jump = false;
				_set_tkpos(after);
			}
		} else if (tk.type == TK_CF_IF) {
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after if");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->flow_op = FLOW_OP_IF;
			Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			if (n->get_datatype() != TYPE_BOOL) {
				_set_error("Expected boolean expression");
				return ERR_PARSE_ERROR;
			}
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' after expression");
				return ERR_PARSE_ERROR;
			}
			BlockNode *block = alloc_node<BlockNode>();
			block->parent_block = p_block;
			cf->expressions.push_back(n);
			cf->blocks.push_back(block);
			p_block->statements.push_back(cf);

			Error err = _parse_block_nested(block, p_builtin_types, true, p_can_break, p_can_continue);
			if (err) {
				return err;
			}
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type == TK_CF_ELSE) {
				block = alloc_node<BlockNode>();
				block->parent_block = p_block;
				cf->blocks.push_back(block);
				err = _parse_block_nested(block, p_builtin_types, true, p_can_break, p_can_continue);
				if (err) {
					return err;
				}
			} else {
				_set_tkpos(pos);
			}
		} else if (tk.type == TK_CF_SWITCH) {
			Error err = _parse_switch(p_block, p_builtin_types);
			if (err != OK) {
				return err;
			}
			ended_by_jump = false; // a jump inside the switch ended one of its sections only
		} else if (tk.type == TK_CF_CASE || tk.type == TK_CF_DEFAULT) {
			if (p_block->block_type == BlockNode::BLOCK_TYPE_CASE) {
				_set_tkpos(pos); // the section ends; the switch reads the label
				return OK;
			}
			return _parse_case(p_block, p_builtin_types, tk);
		} else if (tk.type == TK_CF_DO || tk.type == TK_CF_WHILE) {
			BlockNode *do_block = nullptr;
			if (tk.type == TK_CF_DO) {
				do_block = alloc_node<BlockNode>();
				do_block->parent_block = p_block;
				loop_depth++;
				Error err = _parse_block_nested(do_block, p_builtin_types, true, true, true);
				loop_depth--;
				if (err) {
					return err;
				}
				tk = _get_token();
				if (tk.type != TK_CF_WHILE) {
					_set_error("Expected while after do");
					return ERR_PARSE_ERROR;
				}
			}
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after while");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->flow_op = do_block ? FLOW_OP_DO : FLOW_OP_WHILE;
			Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' after expression");
				return ERR_PARSE_ERROR;
			}
			if (do_block) {
				cf->expressions.push_back(n);
				cf->blocks.push_back(do_block);
				p_block->statements.push_back(cf);
				tk = _get_token();
				if (tk.type != TK_SEMICOLON) {
					_set_error("Expected ';'");
					return ERR_PARSE_ERROR;
				}
			} else {
				BlockNode *block = alloc_node<BlockNode>();
				block->parent_block = p_block;
				cf->expressions.push_back(n);
				cf->blocks.push_back(block);
				p_block->statements.push_back(cf);
				loop_depth++;
				Error err = _parse_block_nested(block, p_builtin_types, true, true, true);
				loop_depth--;
				if (err) {
					return err;
				}
			}
		} else if (tk.type == TK_CF_FOR) {
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after for");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->flow_op = FLOW_OP_FOR;
			BlockNode *init_block = alloc_node<BlockNode>();
			init_block->parent_block = p_block;
			init_block->single_statement = true;
			cf->blocks.push_back(init_block);
			if (_parse_block_nested(init_block, p_builtin_types, true, false, false) != OK) {
				return ERR_PARSE_ERROR;
			}
			Node *n = _parse_and_reduce_expression(init_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			if (n->get_datatype() != TYPE_BOOL) {
				_set_error("Middle expression is expected to be boolean.");
				return ERR_PARSE_ERROR;
			}
			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after middle expression");
				return ERR_PARSE_ERROR;
			}
			cf->expressions.push_back(n);
			n = _parse_and_reduce_expression(init_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			cf->expressions.push_back(n);
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' after third expression");
				return ERR_PARSE_ERROR;
			}
			BlockNode *block = alloc_node<BlockNode>();
			block->parent_block = init_block;
			cf->blocks.push_back(block);
			p_block->statements.push_back(cf);
			loop_depth++;
			Error err = _parse_block_nested(block, p_builtin_types, true, true, true);
			loop_depth--;
			if (err) {
				return err;
			}
		} else if (tk.type == TK_CF_RETURN) {
			BlockNode *b = p_block;
			if (b && b->parent_function && (b->parent_function->name == "vertex" || b->parent_function->name == "fragment" || b->parent_function->name == "light")) {
				_set_error(vformat("Using 'return' in '%s' processor function results in undefined behavior!", String(b->parent_function->name)));
				return ERR_PARSE_ERROR;
			}
			while (b && !b->parent_function) {
				b = b->parent_block;
			}
			if (!b) {
				_set_error("Bug");
				return ERR_BUG;
			}
			ControlFlowNode *flow = alloc_node<ControlFlowNode>();
			flow->flow_op = FLOW_OP_RETURN;
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type == TK_SEMICOLON) {
				if (b->parent_function->return_type != TYPE_VOID) {
					_set_error("Expected return with expression of type '" + get_datatype_name(b->parent_function->return_type) + "'");
					return ERR_PARSE_ERROR;
				}
			} else {
				_set_tkpos(pos);
				Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
				if (!expr) {
					return ERR_PARSE_ERROR;
				}
				if (b->parent_function->return_type != expr->get_datatype()) {
					_set_error("Expected return expression of type '" + get_datatype_name(b->parent_function->return_type) + "'");
					return ERR_PARSE_ERROR;
				}
				tk = _get_token();
				if (tk.type != TK_SEMICOLON) {
					_set_error("Expected ';' after return expression");
					return ERR_PARSE_ERROR;
				}
				flow->expressions.push_back(expr);
			}
			p_block->statements.push_back(flow);
			if (_ends_section(p_block)) {
				ended_by_jump = true;
				return OK;
			}
		} else if (tk.type == TK_CF_DISCARD) {
			BlockNode *b = p_block;
			while (b && !b->parent_function) {
				b = b->parent_block;
			}
			if (!b) {
				_set_error("Bug");
				return ERR_BUG;
			}
			if (!b->parent_function->discard_allowed) {
				_set_error("Use of 'discard' is not allowed here.");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *flow = alloc_node<ControlFlowNode>();
			flow->flow_op = FLOW_OP_DISCARD;
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after discard");
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(flow);
		} else if (tk.type == TK_CF_BREAK) {
			if (!p_can_break) {
				_set_error("Breaking is not allowed here");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *flow = alloc_node<ControlFlowNode>();
			flow->flow_op = FLOW_OP_BREAK;
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after break");
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(flow);
			if (_ends_section(p_block)) {
				ended_by_jump = true;
				return OK;
			}
		} else if (tk.type == TK_CF_CONTINUE) {
			// A switch section inside a loop may continue the loop; a continue
			// with no loop around it fails the compile (it is invalid GLSL).
			if (!p_can_continue && loop_depth == 0) {
				_set_error("Continuing is not allowed here");
				return ERR_PARSE_ERROR;
			}
			ControlFlowNode *flow = alloc_node<ControlFlowNode>();
			flow->flow_op = FLOW_OP_CONTINUE;
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after continue");
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(flow);
		} else {
			_set_tkpos(pos);
			Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!expr) {
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(expr);
			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after statement");
				return ERR_PARSE_ERROR;
			}
		}

		if (p_just_one) {
			break;
		}
	}
	return OK;
}

Error ShaderLanguage::_find_last_flow_op_in_block(BlockNode *p_block, FlowOperation p_op) {
	for (List<Node *>::Element *E = p_block->statements.back(); E; E = E->prev()) {
		Node *node = E->get();
		if (node->type == Node::TYPE_CONTROL_FLOW) {
			ControlFlowNode *flow = static_cast<ControlFlowNode *>(node);
			if (flow->flow_op == p_op) {
				return OK;
			}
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
	String valid_types;
	for (const Set<String>::Element *E = p_shader_types.front(); E; E = E->next()) {
		if (valid_types != String()) {
			valid_types += ", ";
		}
		valid_types += "'" + E->get() + "'";
	}
	return valid_types;
}

bool ShaderLanguage::_check_global_name(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name) {
	if (_find_identifier(nullptr, Map<StringName, BuiltInInfo>(), p_name) || has_builtin(p_functions, p_name)) {
		_set_error("Redefinition of '" + String(p_name) + "'");
		return false;
	}
	return true;
}

Error ShaderLanguage::_parse_uniform_hint(ShaderNode::Uniform &r_uniform, Token &r_tk) {
	Token &tk = r_tk;
	if (tk.type == TK_HINT_WHITE_TEXTURE || tk.type == TK_HINT_BLACK_TEXTURE || tk.type == TK_HINT_NORMAL_TEXTURE || tk.type == TK_HINT_ANISO_TEXTURE || tk.type == TK_HINT_ALBEDO_TEXTURE || tk.type == TK_HINT_BLACK_ALBEDO_TEXTURE) {
		if (!is_sampler_type(r_uniform.type)) {
			_set_error("This hint is only for sampler types");
			return ERR_PARSE_ERROR;
		}
		switch (tk.type) {
			case TK_HINT_WHITE_TEXTURE:
				r_uniform.hint = ShaderNode::Uniform::HINT_WHITE;
				break;
			case TK_HINT_BLACK_TEXTURE:
				r_uniform.hint = ShaderNode::Uniform::HINT_BLACK;
				break;
			case TK_HINT_NORMAL_TEXTURE:
				r_uniform.hint = ShaderNode::Uniform::HINT_NORMAL;
				break;
			case TK_HINT_ANISO_TEXTURE:
				r_uniform.hint = ShaderNode::Uniform::HINT_ANISO;
				break;
			case TK_HINT_ALBEDO_TEXTURE:
				r_uniform.hint = ShaderNode::Uniform::HINT_ALBEDO;
				break;
			default:
				r_uniform.hint = ShaderNode::Uniform::HINT_BLACK_ALBEDO;
				break;
		}
		return OK;
	}
	if (tk.type == TK_HINT_COLOR) {
		if (r_uniform.type != TYPE_VEC4) {
			_set_error("Color hint is for vec4 only");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint = ShaderNode::Uniform::HINT_COLOR;
		return OK;
	}
	if (tk.type == TK_HINT_RANGE) {
		r_uniform.hint = ShaderNode::Uniform::HINT_RANGE;
		if (r_uniform.type != TYPE_FLOAT && r_uniform.type != TYPE_INT) {
			_set_error("Range hint is for float and int only");
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
		if (tk.type != TK_PARENTHESIS_OPEN) {
			_set_error("Expected '(' after hint_range");
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
		float sign = 1.0;
		if (tk.type == TK_OP_SUB) {
			sign = -1.0;
			tk = _get_token();
		}
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error("Expected integer constant");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[0] = float(tk.constant) * sign;
		tk = _get_token();
		if (tk.type != TK_COMMA) {
			_set_error("Expected ',' after integer constant");
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
		sign = 1.0;
		if (tk.type == TK_OP_SUB) {
			sign = -1.0;
			tk = _get_token();
		}
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error("Expected integer constant after ','");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[1] = float(tk.constant) * sign;
		tk = _get_token();
		if (tk.type == TK_COMMA) {
			tk = _get_token();
			if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
				_set_error("Expected integer constant after ','");
				return ERR_PARSE_ERROR;
			}
			r_uniform.hint_range[2] = float(tk.constant);
			tk = _get_token();
		} else {
			r_uniform.hint_range[2] = r_uniform.type == TYPE_INT ? 1.0f : 0.001f;
		}
		if (tk.type != TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ','");
			return ERR_PARSE_ERROR;
		}
		return OK;
	}
	_set_error("Expected valid type hint after ':'.");
	return ERR_PARSE_ERROR;
}

Error ShaderLanguage::_parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	Token tk = _get_token();
	if (tk.type != TK_SHADER_TYPE) {
		_set_error("Expected 'shader_type' at the beginning of shader. Valid types are: " + _get_shader_type_list(p_shader_types));
		return ERR_PARSE_ERROR;
	}
	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier after 'shader_type', indicating type of shader. Valid types are: " + _get_shader_type_list(p_shader_types));
		return ERR_PARSE_ERROR;
	}
	const String shader_type_identifier = tk.text;
	if (!p_shader_types.has(shader_type_identifier)) {
		_set_error("Invalid shader type. Valid types are: " + _get_shader_type_list(p_shader_types));
		return ERR_PARSE_ERROR;
	}
	tk = _get_token();
	if (tk.type != TK_SEMICOLON) {
		_set_error("Expected ';' after 'shader_type <type>'.");
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	int texture_uniforms = 0;
	int uniforms = 0;

	while (tk.type != TK_EOF) {
		switch (tk.type) {
			case TK_RENDER_MODE: {
				while (true) {
					StringName mode;
					_get_completable_identifier(nullptr, COMPLETION_RENDER_MODE, mode);
					if (mode == StringName()) {
						_set_error("Expected identifier for render mode");
						return ERR_PARSE_ERROR;
					}
					if (p_render_modes.find(mode) == -1) {
						_set_error("Invalid render mode: '" + String(mode) + "'");
						return ERR_PARSE_ERROR;
					}
					if (shader->render_modes.find(mode) != -1) {
						_set_error("Duplicate render mode: '" + String(mode) + "'");
						return ERR_PARSE_ERROR;
					}
					shader->render_modes.push_back(mode);
					tk = _get_token();
					if (tk.type == TK_COMMA) {
						continue;
					} else if (tk.type == TK_SEMICOLON) {
						break;
					}
					_set_error("Unexpected token: " + get_token_text(tk));
					return ERR_PARSE_ERROR;
				}
			} break;
			case TK_UNIFORM:
			case TK_VARYING: {
				const bool uniform = tk.type == TK_UNIFORM;
				DataPrecision precision = PRECISION_DEFAULT;
				DataInterpolation interpolation = INTERPOLATION_SMOOTH;
				tk = _get_token();
				if (is_token_interpolation(tk.type)) {
					interpolation = get_token_interpolation(tk.type);
					tk = _get_token();
				}
				if (is_token_precision(tk.type)) {
					precision = get_token_precision(tk.type);
					tk = _get_token();
				}
				if (!is_token_datatype(tk.type)) {
					_set_error("Expected datatype. ");
					return ERR_PARSE_ERROR;
				}
				const DataType type = get_token_datatype(tk.type);
				if (type == TYPE_VOID) {
					_set_error("void datatype not allowed here");
					return ERR_PARSE_ERROR;
				}
				if (!uniform && (type < TYPE_FLOAT || type > TYPE_MAT4)) {
					_set_error("Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 or array of these types allowed.");
					return ERR_PARSE_ERROR;
				}
				tk = _get_token();
				if (tk.type != TK_IDENTIFIER) {
					_set_error("Expected identifier!");
					return ERR_PARSE_ERROR;
				}
				const StringName name = tk.text;
				if (!_check_global_name(p_functions, name)) {
					return ERR_PARSE_ERROR;
				}

				if (uniform) {
					ShaderNode::Uniform uniform2;
					if (is_sampler_type(type)) {
						uniform2.texture_order = texture_uniforms++;
						uniform2.order = -1;
						if (_validate_datatype(type) != OK) {
							return ERR_PARSE_ERROR;
						}
					} else {
						uniform2.texture_order = -1;
						uniform2.order = uniforms++;
					}
					uniform2.type = type;
					uniform2.precision = precision;

					tk = _get_token();
					if (tk.type == TK_COLON) {
						tk = _get_token();
						if (_parse_uniform_hint(uniform2, tk) != OK) {
							return ERR_PARSE_ERROR;
						}
						tk = _get_token();
					}
					if (tk.type == TK_OP_ASSIGN) {
						Node *expr = _parse_and_reduce_expression(nullptr, Map<StringName, BuiltInInfo>());
						if (!expr) {
							return ERR_PARSE_ERROR;
						}
						if (expr->type != Node::TYPE_CONSTANT) {
							_set_error("Expected constant expression after '='");
							return ERR_PARSE_ERROR;
						}
						ConstantNode *cn = static_cast<ConstantNode *>(expr);
						uniform2.default_value.resize(cn->values.size());
						if (!convert_constant(cn, uniform2.type, uniform2.default_value.ptrw())) {
							_set_error("Can't convert constant to " + get_datatype_name(uniform2.type));
							return ERR_PARSE_ERROR;
						}
						tk = _get_token();
					}
					shader->uniforms[name] = uniform2;
					if (tk.type != TK_SEMICOLON) {
						_set_error("Expected ';'");
						return ERR_PARSE_ERROR;
					}
				} else {
					ShaderNode::Varying varying;
					varying.type = type;
					varying.precision = precision;
					varying.interpolation = interpolation;
					tk = _get_token();
					if (tk.type != TK_SEMICOLON && tk.type != TK_BRACKET_OPEN) {
						_set_error("Expected ';' or '['");
						return ERR_PARSE_ERROR;
					}
					if (tk.type == TK_BRACKET_OPEN) {
						tk = _get_token();
						if (tk.type == TK_INT_CONSTANT && tk.constant > 0) {
							varying.array_size = int(MIN(tk.constant, 2147483647.0));
							tk = _get_token();
							if (tk.type == TK_BRACKET_CLOSE) {
								tk = _get_token();
								if (tk.type != TK_SEMICOLON) {
									_set_error("Expected ';'");
									return ERR_PARSE_ERROR;
								}
							} else {
								_set_error("Expected ']'");
								return ERR_PARSE_ERROR;
							}
						} else {
							_set_error("Expected single integer constant > 0");
							return ERR_PARSE_ERROR;
						}
					}
					shader->varyings[name] = varying;
				}
			} break;
			default: {
				bool is_constant = false;
				DataPrecision precision = PRECISION_DEFAULT;
				if (tk.type == TK_CONST) {
					is_constant = true;
					tk = _get_token();
				}
				if (is_token_precision(tk.type)) {
					precision = get_token_precision(tk.type);
					tk = _get_token();
				}
				if (!is_token_datatype(tk.type)) {
					_set_error("Expected constant, function, uniform or varying ");
					return ERR_PARSE_ERROR;
				}
				if (!is_token_variable_datatype(tk.type)) {
					_set_error("Invalid data type for constants or function return (samplers not allowed)");
					return ERR_PARSE_ERROR;
				}
				const DataType type = get_token_datatype(tk.type);

				TkPos prev_pos = _get_tkpos();
				tk = _get_token();
				if (tk.type == TK_BRACKET_OPEN) {
					_set_error("Cannot use arrays as return types");
					return ERR_PARSE_ERROR;
				}
				_set_tkpos(prev_pos);

				StringName name;
				_get_completable_identifier(nullptr, COMPLETION_MAIN_FUNCTION, name);
				if (name == StringName()) {
					_set_error("Expected function name after datatype");
					return ERR_PARSE_ERROR;
				}
				if (!_check_global_name(p_functions, name)) {
					return ERR_PARSE_ERROR;
				}

				tk = _get_token();
				if (tk.type != TK_PARENTHESIS_OPEN) {
					if (type == TYPE_VOID) {
						_set_error("Expected '(' after function identifier");
						return ERR_PARSE_ERROR;
					}
					// A list of constants.
					while (true) {
						ShaderNode::Constant constant;
						constant.name = name;
						constant.type = type;
						constant.precision = precision;
						constant.initializer = nullptr;
						if (tk.type != TK_OP_ASSIGN) {
							_set_error("Expected initialization of constant");
							return ERR_PARSE_ERROR;
						}
						if (!is_constant) {
							_set_error("Expected 'const' keyword before constant definition");
							return ERR_PARSE_ERROR;
						}
						Node *expr = _parse_and_reduce_expression(nullptr, Map<StringName, BuiltInInfo>());
						if (!expr) {
							return ERR_PARSE_ERROR;
						}
						if (expr->type == Node::TYPE_OPERATOR && static_cast<OperatorNode *>(expr)->op == OP_CALL) {
							_set_error("Expected constant expression after '='");
							return ERR_PARSE_ERROR;
						}
						constant.initializer = expr;
						if (type != expr->get_datatype()) {
							_set_error("Invalid assignment of '" + get_datatype_name(expr->get_datatype()) + "' to '" + get_datatype_name(type) + "'");
							return ERR_PARSE_ERROR;
						}
						tk = _get_token();
						shader->constants[name] = constant;
						shader->constant_list.push_back(constant);
						if (tk.type == TK_COMMA) {
							tk = _get_token();
							if (tk.type != TK_IDENTIFIER) {
								_set_error("Expected identifier after type");
								return ERR_PARSE_ERROR;
							}
							name = tk.text;
							if (!_check_global_name(p_functions, name)) {
								return ERR_PARSE_ERROR;
							}
							tk = _get_token();
						} else if (tk.type == TK_SEMICOLON) {
							break;
						} else {
							_set_error("Expected ',' or ';' after constant");
							return ERR_PARSE_ERROR;
						}
					}
					break;
				}

				// A function.
				Map<StringName, BuiltInInfo> builtin_types;
				if (p_functions.has(name)) {
					builtin_types = p_functions[name].built_ins;
				}

				ShaderNode::Function function;
				function.callable = !p_functions.has(name);
				function.name = name;

				FunctionNode *func_node = alloc_node<FunctionNode>();
				function.function = func_node;
				shader->functions.push_back(function);

				func_node->name = name;
				func_node->return_type = type;
				func_node->return_precision = precision;
				if (p_functions.has(name)) {
					func_node->discard_allowed = p_functions[name].discard_allowed;
				}
				func_node->body = alloc_node<BlockNode>();
				func_node->body->parent_function = func_node;

				tk = _get_token();
				while (true) {
					if (tk.type == TK_PARENTHESIS_CLOSE) {
						break;
					}
					ArgumentQualifier qualifier = ARGUMENT_QUALIFIER_IN;
					if (tk.type == TK_IN) {
						tk = _get_token();
					} else if (tk.type == TK_OUT) {
						qualifier = ARGUMENT_QUALIFIER_OUT;
						tk = _get_token();
					} else if (tk.type == TK_INOUT) {
						qualifier = ARGUMENT_QUALIFIER_INOUT;
						tk = _get_token();
					}
					DataPrecision pprecision = PRECISION_DEFAULT;
					if (is_token_precision(tk.type)) {
						pprecision = get_token_precision(tk.type);
						tk = _get_token();
					}
					if (!is_token_datatype(tk.type)) {
						_set_error("Expected a valid datatype for argument");
						return ERR_PARSE_ERROR;
					}
					const DataType ptype = get_token_datatype(tk.type);
					if (_validate_datatype(ptype) != OK) {
						return ERR_PARSE_ERROR;
					}
					if (ptype == TYPE_VOID) {
						_set_error("void not allowed in argument");
						return ERR_PARSE_ERROR;
					}
					tk = _get_token();
					if (tk.type == TK_BRACKET_OPEN) {
						_set_error("Arrays as parameters are not implemented yet");
						return ERR_PARSE_ERROR;
					}
					if (tk.type != TK_IDENTIFIER) {
						_set_error("Expected identifier for argument name");
						return ERR_PARSE_ERROR;
					}
					const StringName pname = tk.text;
					IdentifierType itype;
					if (_find_identifier(func_node->body, builtin_types, pname, nullptr, &itype) && itype != IDENTIFIER_FUNCTION) {
						_set_error("Redefinition of '" + String(pname) + "'");
						return ERR_PARSE_ERROR;
					}
					if (has_builtin(p_functions, pname)) {
						_set_error("Redefinition of '" + String(pname) + "'");
						return ERR_PARSE_ERROR;
					}
					FunctionNode::Argument arg;
					arg.type = ptype;
					arg.name = pname;
					arg.precision = pprecision;
					arg.qualifier = qualifier;
					func_node->arguments.push_back(arg);

					tk = _get_token();
					if (tk.type == TK_BRACKET_OPEN) {
						_set_error("Arrays as parameters are not implemented yet");
						return ERR_PARSE_ERROR;
					}
					if (tk.type == TK_COMMA) {
						tk = _get_token();
					} else if (tk.type != TK_PARENTHESIS_CLOSE) {
						_set_error("Expected ',' or ')' after identifier");
						return ERR_PARSE_ERROR;
					}
				}

				if (p_functions.has(name)) {
					if (func_node->arguments.size() > 0) {
						_set_error("Function '" + String(name) + "' expects no arguments.");
						return ERR_PARSE_ERROR;
					}
					if (func_node->return_type != TYPE_VOID) {
						_set_error("Function '" + String(name) + "' must be of void return type.");
						return ERR_PARSE_ERROR;
					}
				}

				tk = _get_token();
				if (tk.type != TK_CURLY_BRACKET_OPEN) {
					_set_error("Expected '{' to begin function");
					return ERR_PARSE_ERROR;
				}

				current_function = name;
				loop_depth = 0;
				Error err = _parse_block_nested(func_node->body, builtin_types, false, false, false);
				if (err) {
					return err;
				}
				if (func_node->return_type != TYPE_VOID) {
					if (_find_last_flow_op_in_block(func_node->body, FLOW_OP_RETURN) != OK) {
						_set_error("Expected at least one return statement in a non-void function.");
						return ERR_PARSE_ERROR;
					}
				}
				current_function = StringName();
			}
		}
		tk = _get_token();
	}
	return OK;
}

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
	return reading_type ? cur_identifier : String();
}

void ShaderLanguage::clear() {
	current_function = StringName();
	completion_type = COMPLETION_NONE;
	completion_block = nullptr;
	completion_function = StringName();
	completion_call_context = CALL_CONTEXT_GLOBAL;
	global_call_context = CALL_CONTEXT_GLOBAL;
	error_line = 0;
	has_error = false;
	error_text = String();
	char_index = 0;
	token_line = 1;
	nesting = 0;
	loop_depth = 0;
	section_closed_switch = false;
	ended_by_jump = false;
	while (nodes) {
		Node *n = nodes;
		nodes = nodes->next;
		memdelete(n);
	}
}

Error ShaderLanguage::compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	clear();
	code = p_code;
	nodes = nullptr;
	shader = alloc_node<ShaderNode>();
	Error err = _parse_shader(p_functions, p_render_modes, p_shader_types);
	if (err != OK) {
		return err;
	}
	// A message recorded on the way fails the compile even where the parse went on.
	return has_error ? ERR_PARSE_ERROR : OK;
}

ShaderLanguage::ShaderLanguage() {
	nodes = nullptr;
	completion_call_context = CALL_CONTEXT_GLOBAL;
}

ShaderLanguage::~ShaderLanguage() {
	clear();
}
