// The shading language's tables, tokenizer and typing rules: names of types,
// precisions, operators and tokens, the built-in function table, operator
// and assignment checks, constant conversion and folding, call resolution.

#include "servers/visual/shader_language.h"

#include "core/string/print_string.h"
#include "servers/redoru_rezize.h"

// ---- names ----

String ShaderLanguage::get_operator_text(Operator p_op) {
	static const char *op_names[OP_MAX] = { "==", "!=", "<", "<=", ">", ">=", "&&", "||", "!", "-", "+", "-", "*", "/", "%", "<<", ">>", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "~", "++", "--", "?", ":", "++", "--", "()", "construct", "index" };
	if (int(p_op) < 0 || int(p_op) >= OP_MAX) {
		return String();
	}
	return op_names[p_op];
}

const char *ShaderLanguage::token_names[TK_MAX] = {
	"EMPTY", "IDENTIFIER", "TRUE", "FALSE", "REAL_CONSTANT", "INT_CONSTANT", "TYPE_VOID", "TYPE_BOOL", "TYPE_BVEC2", "TYPE_BVEC3", "TYPE_BVEC4", "TYPE_INT",
	"TYPE_IVEC2", "TYPE_IVEC3", "TYPE_IVEC4", "TYPE_UINT", "TYPE_UVEC2", "TYPE_UVEC3", "TYPE_UVEC4", "TYPE_FLOAT", "TYPE_VEC2", "TYPE_VEC3", "TYPE_VEC4",
	"TYPE_MAT2", "TYPE_MAT3", "TYPE_MAT4", "TYPE_SAMPLER2D", "TYPE_ISAMPLER2D", "TYPE_USAMPLER2D", "TYPE_SAMPLER2DARRAY", "TYPE_ISAMPLER2DARRAY",
	"TYPE_USAMPLER2DARRAY", "TYPE_SAMPLER3D", "TYPE_ISAMPLER3D", "TYPE_USAMPLER3D", "TYPE_SAMPLERCUBE", "TYPE_SAMPLEREXT", "INTERPOLATION_FLAT",
	"INTERPOLATION_SMOOTH", "CONST", "PRECISION_LOW", "PRECISION_MID", "PRECISION_HIGH", "OP_EQUAL", "OP_NOT_EQUAL", "OP_LESS", "OP_LESS_EQUAL",
	"OP_GREATER", "OP_GREATER_EQUAL", "OP_AND", "OP_OR", "OP_NOT", "OP_ADD", "OP_SUB", "OP_MUL", "OP_DIV", "OP_MOD", "OP_SHIFT_LEFT", "OP_SHIFT_RIGHT",
	"OP_ASSIGN", "OP_ASSIGN_ADD", "OP_ASSIGN_SUB", "OP_ASSIGN_MUL", "OP_ASSIGN_DIV", "OP_ASSIGN_MOD", "OP_ASSIGN_SHIFT_LEFT", "OP_ASSIGN_SHIFT_RIGHT",
	"OP_ASSIGN_BIT_AND", "OP_ASSIGN_BIT_OR", "OP_ASSIGN_BIT_XOR", "OP_BIT_AND", "OP_BIT_OR", "OP_BIT_XOR", "OP_BIT_INVERT", "OP_INCREMENT", "OP_DECREMENT",
	"CF_IF", "CF_ELSE", "CF_FOR", "CF_WHILE", "CF_DO", "CF_SWITCH", "CF_CASE", "CF_DEFAULT", "CF_BREAK", "CF_CONTINUE", "CF_RETURN", "CF_DISCARD",
	"BRACKET_OPEN", "BRACKET_CLOSE", "CURLY_BRACKET_OPEN", "CURLY_BRACKET_CLOSE", "PARENTHESIS_OPEN", "PARENTHESIS_CLOSE", "QUESTION", "COMMA", "COLON",
	"SEMICOLON", "PERIOD", "UNIFORM", "VARYING", "IN", "OUT", "INOUT", "RENDER_MODE", "HINT_WHITE_TEXTURE", "HINT_BLACK_TEXTURE", "HINT_NORMAL_TEXTURE",
	"HINT_ANISO_TEXTURE", "HINT_ALBEDO_TEXTURE", "HINT_BLACK_ALBEDO_TEXTURE", "HINT_COLOR", "HINT_RANGE", "SHADER_TYPE", "CURSOR", "ERROR", "EOF"
};

String ShaderLanguage::get_token_text(Token p_token) {
	String name = token_names[p_token.type];
	if (p_token.type == TK_INT_CONSTANT || p_token.type == TK_REAL_CONSTANT) {
		name += "(" + String::num(p_token.constant) + ")";
	} else if (p_token.type == TK_IDENTIFIER || p_token.type == TK_ERROR) {
		name += "(" + String(p_token.text) + ")";
	}
	return name;
}

static const char *const datatype_names[] = { "void", "bool", "bvec2", "bvec3", "bvec4", "int", "ivec2", "ivec3", "ivec4", "uint", "uvec2", "uvec3", "uvec4", "float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray", "usampler2DArray", "sampler3D", "isampler3D", "usampler3D", "samplerCube", "samplerExternalOES" };

String ShaderLanguage::get_datatype_name(DataType p_type) {
	if (int(p_type) < 0 || int(p_type) > TYPE_SAMPLEREXT) {
		return String();
	}
	return datatype_names[p_type];
}

String ShaderLanguage::get_precision_name(DataPrecision p_type) {
	switch (p_type) {
		case PRECISION_LOWP:
			return "lowp";
		case PRECISION_MEDIUMP:
			return "mediump";
		case PRECISION_HIGHP:
			return "highp";
		default:
			return String();
	}
}

const ShaderLanguage::KeyWord ShaderLanguage::keyword_list[] = {
	{ TK_TRUE, "true" },
	{ TK_FALSE, "false" },
	{ TK_TYPE_VOID, "void" },
	{ TK_TYPE_BOOL, "bool" },
	{ TK_TYPE_BVEC2, "bvec2" },
	{ TK_TYPE_BVEC3, "bvec3" },
	{ TK_TYPE_BVEC4, "bvec4" },
	{ TK_TYPE_INT, "int" },
	{ TK_TYPE_IVEC2, "ivec2" },
	{ TK_TYPE_IVEC3, "ivec3" },
	{ TK_TYPE_IVEC4, "ivec4" },
	{ TK_TYPE_UINT, "uint" },
	{ TK_TYPE_UVEC2, "uvec2" },
	{ TK_TYPE_UVEC3, "uvec3" },
	{ TK_TYPE_UVEC4, "uvec4" },
	{ TK_TYPE_FLOAT, "float" },
	{ TK_TYPE_VEC2, "vec2" },
	{ TK_TYPE_VEC3, "vec3" },
	{ TK_TYPE_VEC4, "vec4" },
	{ TK_TYPE_MAT2, "mat2" },
	{ TK_TYPE_MAT3, "mat3" },
	{ TK_TYPE_MAT4, "mat4" },
	{ TK_TYPE_SAMPLER2D, "sampler2D" },
	{ TK_TYPE_ISAMPLER2D, "isampler2D" },
	{ TK_TYPE_USAMPLER2D, "usampler2D" },
	{ TK_TYPE_SAMPLER2DARRAY, "sampler2DArray" },
	{ TK_TYPE_ISAMPLER2DARRAY, "isampler2DArray" },
	{ TK_TYPE_USAMPLER2DARRAY, "usampler2DArray" },
	{ TK_TYPE_SAMPLER3D, "sampler3D" },
	{ TK_TYPE_ISAMPLER3D, "isampler3D" },
	{ TK_TYPE_USAMPLER3D, "usampler3D" },
	{ TK_TYPE_SAMPLERCUBE, "samplerCube" },
	{ TK_TYPE_SAMPLEREXT, "samplerExternalOES" },
	{ TK_INTERPOLATION_FLAT, "flat" },
	{ TK_INTERPOLATION_SMOOTH, "smooth" },
	{ TK_CONST, "const" },
	{ TK_PRECISION_LOW, "lowp" },
	{ TK_PRECISION_MID, "mediump" },
	{ TK_PRECISION_HIGH, "highp" },
	{ TK_CF_IF, "if" },
	{ TK_CF_ELSE, "else" },
	{ TK_CF_FOR, "for" },
	{ TK_CF_WHILE, "while" },
	{ TK_CF_DO, "do" },
	{ TK_CF_SWITCH, "switch" },
	{ TK_CF_CASE, "case" },
	{ TK_CF_DEFAULT, "default" },
	{ TK_CF_BREAK, "break" },
	{ TK_CF_CONTINUE, "continue" },
	{ TK_CF_RETURN, "return" },
	{ TK_CF_DISCARD, "discard" },
	{ TK_UNIFORM, "uniform" },
	{ TK_VARYING, "varying" },
	{ TK_IN, "in" },
	{ TK_OUT, "out" },
	{ TK_INOUT, "inout" },
	{ TK_RENDER_MODE, "render_mode" },
	{ TK_HINT_WHITE_TEXTURE, "hint_white" },
	{ TK_HINT_BLACK_TEXTURE, "hint_black" },
	{ TK_HINT_NORMAL_TEXTURE, "hint_normal" },
	{ TK_HINT_ANISO_TEXTURE, "hint_aniso" },
	{ TK_HINT_ALBEDO_TEXTURE, "hint_albedo" },
	{ TK_HINT_BLACK_ALBEDO_TEXTURE, "hint_black_albedo" },
	{ TK_HINT_COLOR, "hint_color" },
	{ TK_HINT_RANGE, "hint_range" },
	{ TK_SHADER_TYPE, "shader_type" },
	{ TK_ERROR, nullptr }
};

// ---- tokenizer ----

static bool is_digit(char32_t c) {
	return c >= '0' && c <= '9';
}

static bool is_hex_digit(char32_t c) {
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static bool is_ascii_identifier_char(char32_t c) {
	return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char32_t ShaderLanguage::_peek(int p_offset) const {
	const int idx = char_index + p_offset;
	return (idx >= 0 && idx < code.length()) ? code[idx] : 0;
}

ShaderLanguage::Token ShaderLanguage::_make_token(TokenType p_type, const StringName &p_text) {
	Token tk;
	tk.type = p_type;
	tk.text = p_text;
	tk.line = uint16_t(token_line);
	if (tk.type == TK_ERROR) {
		_set_error(p_text);
	}
	return tk;
}

ShaderLanguage::Token ShaderLanguage::_get_token() {
#define GETCHAR(m_idx) _peek(m_idx)
	while (true) {
		char_index++;
		switch (GETCHAR(-1)) {
			case 0:
				// Past the end, stay there: every later call gives EOF again.
				if (char_index > code.length()) {
					char_index = code.length() + 1;
				}
				return _make_token(TK_EOF);
			case 0xFFFF:
				return _make_token(TK_CURSOR);
			case '\t':
			case '\r':
			case ' ':
				continue;
			case '\n':
				token_line++;
				continue;
			case '/': {
				switch (GETCHAR(0)) {
					case '*': {
						char_index++;
						while (true) {
							if (GETCHAR(0) == 0) {
								return _make_token(TK_EOF);
							}
							if (GETCHAR(0) == '*' && GETCHAR(1) == '/') {
								char_index += 2;
								break;
							} else if (GETCHAR(0) == '\n') {
								token_line++;
							}
							char_index++;
						}
					} break;
					case '/': {
						while (true) {
							if (GETCHAR(0) == '\n') {
								token_line++;
								char_index++;
								break;
							}
							if (GETCHAR(0) == 0) {
								return _make_token(TK_EOF);
							}
							char_index++;
						}
					} break;
					case '=': {
						char_index++;
						return _make_token(TK_OP_ASSIGN_DIV);
					} break;
					default:
						return _make_token(TK_OP_DIV);
				}
				continue; // after a comment
			} break;
			case '=': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_EQUAL);
				}
				return _make_token(TK_OP_ASSIGN);
			} break;
			case '<': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_LESS_EQUAL);
				} else if (GETCHAR(0) == '<') {
					char_index++;
					if (GETCHAR(0) == '=') {
						char_index++;
						return _make_token(TK_OP_ASSIGN_SHIFT_LEFT);
					}
					return _make_token(TK_OP_SHIFT_LEFT);
				}
				return _make_token(TK_OP_LESS);
			} break;
			case '>': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_GREATER_EQUAL);
				} else if (GETCHAR(0) == '>') {
					char_index++;
					if (GETCHAR(0) == '=') {
						char_index++;
						return _make_token(TK_OP_ASSIGN_SHIFT_RIGHT);
					}
					return _make_token(TK_OP_SHIFT_RIGHT);
				}
				return _make_token(TK_OP_GREATER);
			} break;
			case '!': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_NOT_EQUAL);
				}
				return _make_token(TK_OP_NOT);
			} break;
			case '{':
				return _make_token(TK_CURLY_BRACKET_OPEN);
			case '}':
				return _make_token(TK_CURLY_BRACKET_CLOSE);
			case '[':
				return _make_token(TK_BRACKET_OPEN);
			case ']':
				return _make_token(TK_BRACKET_CLOSE);
			case '(':
				return _make_token(TK_PARENTHESIS_OPEN);
			case ')':
				return _make_token(TK_PARENTHESIS_CLOSE);
			case ',':
				return _make_token(TK_COMMA);
			case ';':
				return _make_token(TK_SEMICOLON);
			case '?':
				return _make_token(TK_QUESTION);
			case ':':
				return _make_token(TK_COLON);
			case '^': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_BIT_XOR);
				}
				return _make_token(TK_OP_BIT_XOR);
			} break;
			case '~':
				return _make_token(TK_OP_BIT_INVERT);
			case '&': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_BIT_AND);
				} else if (GETCHAR(0) == '&') {
					char_index++;
					return _make_token(TK_OP_AND);
				}
				return _make_token(TK_OP_BIT_AND);
			} break;
			case '|': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_BIT_OR);
				} else if (GETCHAR(0) == '|') {
					char_index++;
					return _make_token(TK_OP_OR);
				}
				return _make_token(TK_OP_BIT_OR);
			} break;
			case '*': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_MUL);
				}
				return _make_token(TK_OP_MUL);
			} break;
			case '+': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_ADD);
				} else if (GETCHAR(0) == '+') {
					char_index++;
					return _make_token(TK_OP_INCREMENT);
				}
				return _make_token(TK_OP_ADD);
			} break;
			case '-': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_SUB);
				} else if (GETCHAR(0) == '-') {
					char_index++;
					return _make_token(TK_OP_DECREMENT);
				}
				return _make_token(TK_OP_SUB);
			} break;
			case '%': {
				if (GETCHAR(0) == '=') {
					char_index++;
					return _make_token(TK_OP_ASSIGN_MOD);
				}
				return _make_token(TK_OP_MOD);
			} break;
			default: {
				char_index--; // look at the character again
				const char32_t c = GETCHAR(0);
				if (is_digit(c) || (c == '.' && is_digit(GETCHAR(1)))) {
					String str;
					int i = 0;
					bool period_found = false, exponent_found = false, hexa_found = false, sign_found = false, float_suffix_found = false;
					while (true) {
						const char32_t ch = GETCHAR(i);
						if (ch == '.') {
							if (period_found || exponent_found || hexa_found || float_suffix_found) {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
							period_found = true;
						} else if (ch == 'x') {
							if (hexa_found || str != "0") {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
							hexa_found = true;
						} else if (hexa_found && is_hex_digit(ch)) {
						} else if (hexa_found) {
							break;
						} else if (ch == 'e') {
							if (exponent_found || float_suffix_found) {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
							exponent_found = true;
						} else if (ch == 'f') {
							if (exponent_found) {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
							float_suffix_found = true;
						} else if (is_digit(ch)) {
							if (float_suffix_found) {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
						} else if (ch == '-' || ch == '+') {
							if (!exponent_found) {
								break;
							}
							if (sign_found) {
								return _make_token(TK_ERROR, "Invalid numeric constant");
							}
							sign_found = true;
						} else {
							break;
						}
						str += ch;
						i++;
					}

					const char32_t last = str.length() ? str[str.length() - 1] : 0;
					if (hexa_found) {
						if (str.length() > 10 || !str.is_valid_hex_number(true)) {
							return _make_token(TK_ERROR, "Invalid (hexadecimal) numeric constant");
						}
					} else if (period_found || exponent_found || float_suffix_found) {
						if (period_found && float_suffix_found) {
							if (last != 'f') {
								return _make_token(TK_ERROR, "Invalid (float) numeric constant");
							}
							str = str.substr(0, str.length() - 1);
						} else if (period_found) {
							if (last != '.' && !is_digit(last)) {
								return _make_token(TK_ERROR, "Invalid (float) numeric constant");
							}
						} else if (float_suffix_found && !exponent_found) {
							if (last != 'f') {
								return _make_token(TK_ERROR, "Invalid (float) numeric constant");
							}
							str = str.substr(0, str.length() - 1);
						}
						if (!str.is_valid_float()) {
							return _make_token(TK_ERROR, "Invalid (float) numeric constant");
						}
					} else {
						if (!is_digit(last)) {
							return _make_token(TK_ERROR, "Invalid (integer) numeric constant");
						}
						if (!str.is_valid_integer()) {
							return _make_token(TK_ERROR, "Invalid numeric constant");
						}
					}

					char_index += i;
					Token tk;
					if (period_found || exponent_found || float_suffix_found) {
						tk.type = TK_REAL_CONSTANT;
					} else {
						tk.type = TK_INT_CONSTANT;
					}
					tk.constant = hexa_found ? double(str.hex_to_int64(true)) : str.to_double();
					tk.line = uint16_t(token_line);
					return tk;
				}

				if (c == '.') {
					char_index++;
					return _make_token(TK_PERIOD);
				}

				if (is_ascii_identifier_char(c) && !is_digit(c)) {
					String str;
					int i = 0;
					while (is_ascii_identifier_char(GETCHAR(i))) {
						str += GETCHAR(i);
						i++;
					}
					char_index += i;
					for (int k = 0; keyword_list[k].text; k++) {
						if (str == keyword_list[k].text) {
							return _make_token(keyword_list[k].token);
						}
					}
					str = str.replace("dus_", "_");
					return _make_token(TK_IDENTIFIER, str);
				}

				if (c > 32) {
					return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c) + ": '" + String::chr(c) + "'");
				}
				return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c));
			}
		}
	}
#undef GETCHAR
}

// ---- types ----

bool ShaderLanguage::is_token_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_SAMPLEREXT;
}

bool ShaderLanguage::is_token_variable_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_MAT4;
}

bool ShaderLanguage::is_token_nonvoid_datatype(TokenType p_type) {
	return is_token_datatype(p_type) && p_type != TK_TYPE_VOID;
}

ShaderLanguage::DataType ShaderLanguage::get_token_datatype(TokenType p_type) {
	return DataType(p_type - TK_TYPE_VOID);
}

bool ShaderLanguage::is_token_interpolation(TokenType p_type) {
	return p_type == TK_INTERPOLATION_FLAT || p_type == TK_INTERPOLATION_SMOOTH;
}

ShaderLanguage::DataInterpolation ShaderLanguage::get_token_interpolation(TokenType p_type) {
	return p_type == TK_INTERPOLATION_FLAT ? INTERPOLATION_FLAT : INTERPOLATION_SMOOTH;
}

bool ShaderLanguage::is_token_precision(TokenType p_type) {
	return p_type == TK_PRECISION_LOW || p_type == TK_PRECISION_MID || p_type == TK_PRECISION_HIGH;
}

ShaderLanguage::DataPrecision ShaderLanguage::get_token_precision(TokenType p_type) {
	if (p_type == TK_PRECISION_LOW) {
		return PRECISION_LOWP;
	} else if (p_type == TK_PRECISION_HIGH) {
		return PRECISION_HIGHP;
	}
	return PRECISION_MEDIUMP;
}

bool ShaderLanguage::is_sampler_type(DataType p_type) {
	return p_type >= TYPE_SAMPLER2D && p_type <= TYPE_SAMPLEREXT;
}

// One entry per type, samplers included (all of them scalar handles).
const int ShaderLanguage::cardinality_table[] = { 0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 4, 9, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

const ShaderLanguage::DataType ShaderLanguage::scalar_types[] = {
	TYPE_VOID, TYPE_BOOL, TYPE_BOOL, TYPE_BOOL, TYPE_BOOL, TYPE_INT, TYPE_INT, TYPE_INT, TYPE_INT, TYPE_UINT, TYPE_UINT, TYPE_UINT, TYPE_UINT,
	TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_FLOAT, TYPE_INT, TYPE_UINT, TYPE_FLOAT, TYPE_INT,
	TYPE_UINT, TYPE_FLOAT, TYPE_INT, TYPE_UINT, TYPE_FLOAT, TYPE_FLOAT
};

int ShaderLanguage::get_cardinality(DataType p_type) {
	ERR_FAIL_INDEX_V(int(p_type), TYPE_SAMPLEREXT + 1, 0);
	return cardinality_table[p_type];
}

ShaderLanguage::DataType ShaderLanguage::get_scalar_type(DataType p_type) {
	ERR_FAIL_INDEX_V(int(p_type), TYPE_SAMPLEREXT + 1, TYPE_VOID);
	return scalar_types[p_type];
}

bool ShaderLanguage::is_scalar_type(DataType p_type) {
	return p_type == TYPE_BOOL || p_type == TYPE_INT || p_type == TYPE_UINT || p_type == TYPE_FLOAT;
}

bool ShaderLanguage::_is_low_end() const {
	// Without a rendering server the high-end rules apply.
	RedoruRezize *server = RedoruRezize::get_singleton();
	return server && server->is_low_end();
}

Error ShaderLanguage::_validate_datatype(DataType p_type) {
	if (!_is_low_end()) {
		return OK;
	}
	switch (p_type) {
		case TYPE_UINT:
		case TYPE_UVEC2:
		case TYPE_UVEC3:
		case TYPE_UVEC4:
		case TYPE_ISAMPLER2D:
		case TYPE_USAMPLER2D:
		case TYPE_SAMPLER2DARRAY:
		case TYPE_ISAMPLER2DARRAY:
		case TYPE_USAMPLER2DARRAY:
		case TYPE_SAMPLER3D:
		case TYPE_ISAMPLER3D:
		case TYPE_USAMPLER3D:
			_set_error(vformat("\"%s\" type is supported only on high-end platform!", get_datatype_name(p_type)));
			return ERR_UNAVAILABLE;
		default:
			return OK;
	}
}

// ---- operators ----

bool ShaderLanguage::_validate_operator(OperatorNode *p_op, DataType *r_ret_type) {
	bool valid = false;
	DataType ret_type = TYPE_VOID;

	switch (p_op->op) {
		case OP_EQUAL:
		case OP_NOT_EQUAL: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			valid = na == nb;
			ret_type = TYPE_BOOL;
		} break;
		case OP_LESS:
		case OP_LESS_EQUAL:
		case OP_GREATER:
		case OP_GREATER_EQUAL: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			valid = na == nb && (na == TYPE_UINT || na == TYPE_INT || na == TYPE_FLOAT);
			ret_type = TYPE_BOOL;
		} break;
		case OP_AND:
		case OP_OR: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			valid = na == nb && na == TYPE_BOOL;
			ret_type = TYPE_BOOL;
		} break;
		case OP_NOT: {
			DataType na = p_op->arguments[0]->get_datatype();
			valid = na == TYPE_BOOL;
			ret_type = TYPE_BOOL;
		} break;
		case OP_INCREMENT:
		case OP_DECREMENT:
		case OP_POST_INCREMENT:
		case OP_POST_DECREMENT:
		case OP_NEGATE: {
			DataType na = p_op->arguments[0]->get_datatype();
			valid = na > TYPE_BOOL && na < TYPE_MAT2;
			ret_type = na;
		} break;
		case OP_ADD:
		case OP_SUB:
		case OP_MUL:
		case OP_DIV: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			if (na > nb) {
				SWAP(na, nb); // the earlier type first
			}
			if (na == nb) {
				valid = (na > TYPE_BOOL && na <= TYPE_MAT4);
				ret_type = na;
			} else if (na == TYPE_INT && nb == TYPE_IVEC2) {
				valid = true;
				ret_type = TYPE_IVEC2;
			} else if (na == TYPE_INT && nb == TYPE_IVEC3) {
				valid = true;
				ret_type = TYPE_IVEC3;
			} else if (na == TYPE_INT && nb == TYPE_IVEC4) {
				valid = true;
				ret_type = TYPE_IVEC4;
			} else if (na == TYPE_UINT && nb == TYPE_UVEC2) {
				valid = true;
				ret_type = TYPE_UVEC2;
			} else if (na == TYPE_UINT && nb == TYPE_UVEC3) {
				valid = true;
				ret_type = TYPE_UVEC3;
			} else if (na == TYPE_UINT && nb == TYPE_UVEC4) {
				valid = true;
				ret_type = TYPE_UVEC4;
			} else if (na == TYPE_FLOAT && nb == TYPE_VEC2) {
				valid = true;
				ret_type = TYPE_VEC2;
			} else if (na == TYPE_FLOAT && nb == TYPE_VEC3) {
				valid = true;
				ret_type = TYPE_VEC3;
			} else if (na == TYPE_FLOAT && nb == TYPE_VEC4) {
				valid = true;
				ret_type = TYPE_VEC4;
			} else if (na == TYPE_FLOAT && nb == TYPE_MAT2) {
				valid = true;
				ret_type = TYPE_MAT2;
			} else if (na == TYPE_FLOAT && nb == TYPE_MAT3) {
				valid = true;
				ret_type = TYPE_MAT3;
			} else if (na == TYPE_FLOAT && nb == TYPE_MAT4) {
				valid = true;
				ret_type = TYPE_MAT4;
			} else if (p_op->op == OP_MUL && na == TYPE_VEC2 && nb == TYPE_MAT2) {
				valid = true;
				ret_type = TYPE_VEC2;
			} else if (p_op->op == OP_MUL && na == TYPE_VEC3 && nb == TYPE_MAT3) {
				valid = true;
				ret_type = TYPE_VEC3;
			} else if (p_op->op == OP_MUL && na == TYPE_VEC4 && nb == TYPE_MAT4) {
				valid = true;
				ret_type = TYPE_VEC4;
			}
		} break;
		case OP_ASSIGN_MOD:
		case OP_MOD:
		case OP_SHIFT_LEFT:
		case OP_SHIFT_RIGHT:
		case OP_ASSIGN_SHIFT_LEFT:
		case OP_ASSIGN_SHIFT_RIGHT:
		case OP_ASSIGN_BIT_AND:
		case OP_ASSIGN_BIT_OR:
		case OP_ASSIGN_BIT_XOR: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			if (na == TYPE_INT && nb == TYPE_INT) {
				valid = true;
				ret_type = TYPE_INT;
			} else if ((na >= TYPE_IVEC2 && na <= TYPE_IVEC4) && (nb == TYPE_INT || nb == na)) {
				valid = true;
				ret_type = na;
			} else if (na == TYPE_UINT && nb == TYPE_UINT) {
				valid = true;
				ret_type = TYPE_UINT;
			} else if ((na >= TYPE_UVEC2 && na <= TYPE_UVEC4) && (nb == TYPE_UINT || nb == na)) {
				valid = true;
				ret_type = na;
			}
		} break;
		case OP_ASSIGN: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			valid = na == nb;
			ret_type = na;
		} break;
		case OP_ASSIGN_ADD:
		case OP_ASSIGN_SUB:
		case OP_ASSIGN_MUL:
		case OP_ASSIGN_DIV: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			if (na == nb) {
				valid = (na > TYPE_BOOL && na < TYPE_MAT2) || (p_op->op == OP_ASSIGN_MUL && na >= TYPE_MAT2 && na <= TYPE_MAT4);
				ret_type = na;
			} else if ((na >= TYPE_IVEC2 && na <= TYPE_IVEC4) && nb == TYPE_INT) {
				valid = true;
				ret_type = na;
			} else if ((na >= TYPE_UVEC2 && na <= TYPE_UVEC4) && nb == TYPE_UINT) {
				valid = true;
				ret_type = na;
			} else if (((na >= TYPE_VEC2 && na <= TYPE_VEC4) || (na >= TYPE_MAT2 && na <= TYPE_MAT4)) && nb == TYPE_FLOAT) {
				valid = true;
				ret_type = na;
			} else if (p_op->op == OP_ASSIGN_MUL && ((na == TYPE_VEC2 && nb == TYPE_MAT2) || (na == TYPE_VEC3 && nb == TYPE_MAT3) || (na == TYPE_VEC4 && nb == TYPE_MAT4))) {
				valid = true;
				ret_type = na;
			}
		} break;
		case OP_BIT_AND:
		case OP_BIT_OR:
		case OP_BIT_XOR: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			if (na > nb && p_op->op >= OP_BIT_AND) {
				SWAP(na, nb); // the scalar may stand on either side
			}
			if (na == TYPE_INT && nb == TYPE_INT) {
				valid = true;
				ret_type = TYPE_INT;
			} else if (na == TYPE_INT && nb >= TYPE_IVEC2 && nb <= TYPE_IVEC4) {
				valid = true;
				ret_type = nb;
			} else if (na >= TYPE_IVEC2 && na <= TYPE_IVEC4 && nb == na) {
				valid = true;
				ret_type = na;
			} else if (na == TYPE_UINT && nb == TYPE_UINT) {
				valid = true;
				ret_type = TYPE_UINT;
			} else if (na == TYPE_UINT && nb >= TYPE_UVEC2 && nb <= TYPE_UVEC4) {
				valid = true;
				ret_type = nb;
			} else if (na >= TYPE_UVEC2 && na <= TYPE_UVEC4 && nb == na) {
				valid = true;
				ret_type = na;
			}
		} break;
		case OP_BIT_INVERT: {
			DataType na = p_op->arguments[0]->get_datatype();
			switch (na) {
				case TYPE_INT:
				case TYPE_IVEC2:
				case TYPE_IVEC3:
				case TYPE_IVEC4:
				case TYPE_UINT:
				case TYPE_UVEC2:
				case TYPE_UVEC3:
				case TYPE_UVEC4:
					valid = true;
					ret_type = na;
					break;
				default:
					break;
			}
		} break;
		case OP_SELECT_IF: {
			DataType na = p_op->arguments[0]->get_datatype();
			DataType nb = p_op->arguments[1]->get_datatype();
			DataType nc = p_op->arguments[2]->get_datatype();
			valid = na == TYPE_BOOL && (nb == nc);
			ret_type = nb;
		} break;
		default: {
			ERR_FAIL_V(false);
		}
	}

	if (r_ret_type) {
		*r_ret_type = ret_type;
	}
	return valid;
}

bool ShaderLanguage::_is_operator_assign(Operator p_op) const {
	return p_op >= OP_ASSIGN && p_op <= OP_ASSIGN_BIT_XOR;
}

bool ShaderLanguage::_validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types, String *r_message) {
	if (p_node->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(p_node);
		if (op->op == OP_INDEX) {
			return _validate_assign(op->arguments[0], p_builtin_types, r_message);
		} else if (_is_operator_assign(op->op)) {
			return _validate_assign(op->arguments[1], p_builtin_types, r_message);
		} else if (op->op == OP_CALL) {
			if (r_message) {
				*r_message = RTR("Assignment to function.");
			}
			return false;
		}
	} else if (p_node->type == Node::TYPE_MEMBER) {
		MemberNode *member = static_cast<MemberNode *>(p_node);
		return _validate_assign(member->owner, p_builtin_types, r_message);
	} else if (p_node->type == Node::TYPE_VARIABLE) {
		VariableNode *var = static_cast<VariableNode *>(p_node);
		if (shader->uniforms.has(var->name)) {
			if (r_message) {
				*r_message = RTR("Assignment to uniform.");
			}
			return false;
		}
		if (shader->varyings.has(var->name) && current_function != StringName("vertex")) {
			if (r_message) {
				*r_message = RTR("Varyings can only be assigned in vertex function.");
			}
			return false;
		}
		if (shader->constants.has(var->name) || var->is_const) {
			if (r_message) {
				*r_message = RTR("Constants cannot be modified.");
			}
			return false;
		}
		if (!(p_builtin_types.has(var->name) && p_builtin_types[var->name].constant)) {
			return true;
		}
	} else if (p_node->type == Node::TYPE_ARRAY) {
		ArrayNode *arr = static_cast<ArrayNode *>(p_node);
		if (arr->is_const) {
			if (r_message) {
				*r_message = RTR("Constants cannot be modified.");
			}
			return false;
		}
		if (shader->varyings.has(arr->name) && current_function != StringName("vertex")) {
			if (r_message) {
				*r_message = RTR("Varyings can only be assigned in vertex function.");
			}
			return false;
		}
		return true;
	}

	if (r_message) {
		*r_message = "Assignment to constant expression.";
	}
	return false;
}

// ---- constants ----

bool ShaderLanguage::convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *p_value) {
	if (p_constant->datatype == p_to_type) {
		if (p_value) {
			for (int i = 0; i < p_constant->values.size(); i++) {
				p_value[i] = p_constant->values[i];
			}
		}
		return true;
	}
	if (p_constant->values.size() == 0) {
		return false;
	}
	if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			p_value->real = float(p_constant->values[0].sint);
		}
		return true;
	} else if (p_constant->datatype == TYPE_UINT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			p_value->real = float(p_constant->values[0].uint);
		}
		return true;
	} else if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_UINT) {
		if (p_constant->values[0].sint < 0) {
			return false;
		}
		if (p_value) {
			p_value->uint = p_constant->values[0].sint;
		}
		return true;
	} else if (p_constant->datatype == TYPE_UINT && p_to_type == TYPE_INT) {
		if (p_constant->values[0].uint > 0x7FFFFFFF) {
			return false;
		}
		if (p_value) {
			p_value->sint = p_constant->values[0].uint;
		}
		return true;
	}
	return false;
}

Variant ShaderLanguage::constant_value_to_variant(const Vector<ConstantNode::Value> &p_value, DataType p_type, ShaderNode::Uniform::Hint p_hint) {
	if (p_value.size() == 0) {
		return Variant();
	}
	// A list shorter than the type needs gives nil rather than a read past it.
	const int needed = p_type == TYPE_MAT4 ? 12 : (p_type <= TYPE_MAT4 ? get_cardinality(p_type) : 0);
	const bool scalar_from_first = p_type == TYPE_BVEC2 || p_type == TYPE_BVEC3 || p_type == TYPE_BVEC4;
	if (!scalar_from_first && p_value.size() < needed) {
		return Variant();
	}
	const ConstantNode::Value *v = p_value.ptr();
	switch (p_type) {
		case TYPE_BOOL:
			return v[0].boolean;
		case TYPE_BVEC2:
		case TYPE_BVEC3:
		case TYPE_BVEC4:
		case TYPE_INT:
			return int64_t(v[0].sint);
		case TYPE_IVEC2:
			return Vector2(v[0].sint, v[1].sint);
		case TYPE_IVEC3:
			return Vector3(v[0].sint, v[1].sint, v[2].sint);
		case TYPE_IVEC4:
			return Plane(v[0].sint, v[1].sint, v[2].sint, v[3].sint);
		case TYPE_UINT:
			return int64_t(v[0].uint);
		case TYPE_UVEC2:
			return Vector2(v[0].uint, v[1].uint);
		case TYPE_UVEC3:
			return Vector3(v[0].uint, v[1].uint, v[2].uint);
		case TYPE_UVEC4:
			return Plane(v[0].uint, v[1].uint, v[2].uint, v[3].uint);
		case TYPE_FLOAT:
			return double(v[0].real);
		case TYPE_VEC2:
			return Vector2(v[0].real, v[1].real);
		case TYPE_VEC3:
			return Vector3(v[0].real, v[1].real, v[2].real);
		case TYPE_VEC4:
			if (p_hint == ShaderNode::Uniform::HINT_COLOR) {
				return Color(v[0].real, v[1].real, v[2].real, v[3].real);
			}
			return Plane(v[0].real, v[1].real, v[2].real, v[3].real);
		case TYPE_MAT2:
			return Transform2D(v[0].real, v[2].real, v[1].real, v[3].real, 0.0, 0.0);
		case TYPE_MAT3: {
			Basis b;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					b.elements[i][j] = v[i * 3 + j].real;
				}
			}
			return b;
		}
		case TYPE_MAT4: {
			Transform t;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					t.basis.elements[i][j] = v[i * 4 + j].real;
				}
				t.origin[i] = v[i * 4 + 3].real;
			}
			return t;
		}
		default:
			return Variant();
	}
}

ShaderLanguage::Node *ShaderLanguage::_reduce_expression(BlockNode *p_block, Node *p_node) {
	if (p_node->type != Node::TYPE_OPERATOR) {
		return p_node;
	}
	OperatorNode *op = static_cast<OperatorNode *>(p_node);

	if (op->op == OP_CONSTRUCT) {
		ERR_FAIL_COND_V(op->arguments[0]->type != Node::TYPE_VARIABLE, p_node);
		const DataType type = op->get_datatype();
		const DataType base = get_scalar_type(type);
		const int cardinality = get_cardinality(type);

		Vector<ConstantNode::Value> values;
		for (int i = 1; i < op->arguments.size(); i++) {
			op->arguments.write[i] = _reduce_expression(p_block, op->arguments[i]);
			if (op->arguments[i]->type != Node::TYPE_CONSTANT) {
				return p_node;
			}
			ConstantNode *cn = static_cast<ConstantNode *>(op->arguments[i]);
			if (get_scalar_type(cn->datatype) == base) {
				for (int j = 0; j < cn->values.size(); j++) {
					values.push_back(cn->values[j]);
				}
			} else if (get_scalar_type(cn->datatype) == cn->datatype) {
				ConstantNode::Value v;
				if (!convert_constant(cn, base, &v)) {
					return p_node;
				}
				values.push_back(v);
			} else {
				return p_node;
			}
		}

		if (values.size() == 1) {
			if (type >= TYPE_MAT2 && type <= TYPE_MAT4) {
				const ConstantNode::Value value = values[0];
				ConstantNode::Value zero;
				zero.uint = 0;
				const int size = 2 + (type - TYPE_MAT2);
				values.resize(0);
				for (int i = 0; i < size; i++) {
					for (int j = 0; j < size; j++) {
						values.push_back(i == j ? value : zero);
					}
				}
			} else {
				const ConstantNode::Value value = values[0];
				for (int i = 1; i < cardinality; i++) {
					values.push_back(value);
				}
			}
		} else if (values.size() != cardinality) {
			ERR_PRINT("Failed to reduce expression, values and cardinality mismatch.");
			return p_node;
		}

		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->datatype = type;
		cn->values = values;
		return cn;
	} else if (op->op == OP_NEGATE) {
		op->arguments.write[0] = _reduce_expression(p_block, op->arguments[0]);
		if (op->arguments[0]->type == Node::TYPE_CONSTANT) {
			ConstantNode *cn = static_cast<ConstantNode *>(op->arguments[0]);
			const DataType base = get_scalar_type(cn->datatype);
			Vector<ConstantNode::Value> values;
			for (int i = 0; i < cn->values.size(); i++) {
				ConstantNode::Value nv;
				nv.uint = 0;
				switch (base) {
					case TYPE_BOOL:
						nv.boolean = !cn->values[i].boolean;
						break;
					case TYPE_INT:
						nv.sint = int32_t(0u - uint32_t(cn->values[i].sint));
						break;
					case TYPE_UINT:
						nv.uint = 0u - cn->values[i].uint;
						break;
					case TYPE_FLOAT: {
						uint32_t bits;
						memcpy(&bits, &cn->values[i].real, 4);
						bits ^= 0x80000000u;
						memcpy(&nv.real, &bits, 4);
					} break;
					default:
						nv = cn->values[i];
						break;
				}
				values.push_back(nv);
			}
			cn->values = values;
			return cn;
		}
	}
	return p_node;
}

// ---- identifiers and calls ----

bool ShaderLanguage::_find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type, bool *r_is_const, int *r_array_size) {
	if (p_builtin_types.has(p_identifier)) {
		if (r_data_type) {
			*r_data_type = p_builtin_types[p_identifier].type;
		}
		if (r_is_const) {
			*r_is_const = p_builtin_types[p_identifier].constant;
		}
		if (r_type) {
			*r_type = IDENTIFIER_BUILTIN_VAR;
		}
		return true;
	}

	FunctionNode *function = nullptr;
	int steps = 0;
	while (p_block) {
		if (p_block->variables.has(p_identifier)) {
			const BlockNode::Variable &var = p_block->variables[p_identifier];
			if (r_data_type) {
				*r_data_type = var.type;
			}
			if (r_is_const) {
				*r_is_const = var.is_const;
			}
			if (r_array_size) {
				*r_array_size = var.array_size;
			}
			if (r_type) {
				*r_type = IDENTIFIER_LOCAL_VAR;
			}
			return true;
		}
		if (p_block->parent_function) {
			function = p_block->parent_function;
			break;
		}
		ERR_FAIL_COND_V(!p_block->parent_block || ++steps > 100000, false);
		p_block = p_block->parent_block;
	}

	if (function) {
		for (int i = 0; i < function->arguments.size(); i++) {
			if (function->arguments[i].name == p_identifier) {
				if (r_data_type) {
					*r_data_type = function->arguments[i].type;
				}
				if (r_type) {
					*r_type = IDENTIFIER_FUNCTION_ARGUMENT;
				}
				return true;
			}
		}
	}

	if (shader->varyings.has(p_identifier)) {
		if (r_data_type) {
			*r_data_type = shader->varyings[p_identifier].type;
		}
		if (r_array_size) {
			*r_array_size = shader->varyings[p_identifier].array_size;
		}
		if (r_type) {
			*r_type = IDENTIFIER_VARYING;
		}
		return true;
	}

	if (shader->uniforms.has(p_identifier)) {
		if (r_data_type) {
			*r_data_type = shader->uniforms[p_identifier].type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_UNIFORM;
		}
		return true;
	}

	if (shader->constants.has(p_identifier)) {
		if (r_data_type) {
			*r_data_type = shader->constants[p_identifier].type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_CONSTANT;
		}
		return true;
	}

	for (int i = 0; i < shader->functions.size(); i++) {
		if (!shader->functions[i].callable) {
			continue;
		}
		if (shader->functions[i].name == p_identifier) {
			if (r_data_type) {
				*r_data_type = shader->functions[i].function->return_type;
			}
			if (r_type) {
				*r_type = IDENTIFIER_FUNCTION;
			}
			return true;
		}
	}
	return false;
}

const ShaderLanguage::BuiltinFunctionDef ShaderLanguage::builtin_func_defs[] = {
#include "servers/visual/shader_builtin_funcs.inc"
	{ nullptr, TYPE_VOID, { TYPE_VOID }, CALL_CONTEXT_GLOBAL, false }
};

const ShaderLanguage::BuiltinOutputArg ShaderLanguage::builtin_output_args[] = {
	{ "modf", 1 },
	{ nullptr, 0 }
};

bool ShaderLanguage::_validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type) {
	ERR_FAIL_COND_V(p_func->op != OP_CALL && p_func->op != OP_CONSTRUCT, false);
	Vector<DataType> args;
	ERR_FAIL_COND_V(p_func->arguments[0]->type != Node::TYPE_VARIABLE, false);
	const StringName name = static_cast<VariableNode *>(p_func->arguments[0])->name.operator String();

	for (int i = 1; i < p_func->arguments.size(); i++) {
		args.push_back(p_func->arguments[i]->get_datatype());
	}
	const int argcount = args.size();

	bool failed_builtin = false;
	bool unsupported_builtin = false;
	int builtin_idx = 0;

	if (argcount <= 4) {
		const String name_text = name;
		for (int idx = 0; builtin_func_defs[idx].name; idx++) {
			const BuiltinFunctionDef &def = builtin_func_defs[idx];
			if (completion_call_context != def.call_context) {
				continue;
			}
			if (name_text != def.name) {
				continue;
			}
			bool fail = false;
			for (int i = 0; i < argcount; i++) {
				if (get_scalar_type(args[i]) == args[i] && p_func->arguments[i + 1]->type == Node::TYPE_CONSTANT && convert_constant(static_cast<ConstantNode *>(p_func->arguments[i + 1]), def.args[i])) {
					// A literal that converts to the parameter's scalar type fits.
				} else if (args[i] != def.args[i]) {
					fail = true;
					break;
				}
			}
			if (!fail && _is_low_end() && def.high_end_only) {
				fail = true;
				unsupported_builtin = true;
				builtin_idx = idx;
			}
			if (!fail && argcount < 4 && def.args[argcount] != TYPE_VOID) {
				fail = true; // too few arguments
			}
			if (fail) {
				failed_builtin = true;
				continue;
			}

			for (int o = 0; builtin_output_args[o].name; o++) {
				const BuiltinOutputArg &out = builtin_output_args[o];
				if (name_text != out.name || out.argument >= argcount) {
					continue;
				}
				const int arg = out.argument + 1;
				if (p_func->arguments[arg]->type != Node::TYPE_VARIABLE) {
					_set_error("Argument " + itos(out.argument + 1) + " of function '" + name_text + "' is not a variable");
					return false;
				}
				const StringName var_name = static_cast<VariableNode *>(p_func->arguments[arg])->name;
				const BlockNode *b = p_block;
				bool valid = false;
				while (b) {
					if (b->variables.has(var_name)) {
						valid = true;
						break;
					}
					if (b->parent_function) {
						for (int i = 0; i < b->parent_function->arguments.size(); i++) {
							if (b->parent_function->arguments[i].name == var_name) {
								valid = true;
								break;
							}
						}
					}
					if (valid) {
						break;
					}
					b = b->parent_block;
				}
				if (!valid) {
					_set_error("Argument " + itos(out.argument + 1) + " of function '" + name_text + "' can only take a local variable");
					return false;
				}
			}

			// Literal arguments become constants of the parameter's type.
			for (int i = 0; i < argcount; i++) {
				if (get_scalar_type(args[i]) == args[i] && p_func->arguments[i + 1]->type == Node::TYPE_CONSTANT && args[i] != def.args[i]) {
					ConstantNode *constant = static_cast<ConstantNode *>(p_func->arguments[i + 1]);
					ConstantNode *conversion = alloc_node<ConstantNode>();
					conversion->datatype = def.args[i];
					conversion->values.resize(1);
					convert_constant(constant, def.args[i], conversion->values.ptrw());
					p_func->arguments.write[i + 1] = conversion;
				}
			}
			if (r_ret_type) {
				*r_ret_type = def.return_type;
			}
			return true;
		}
	}

	if (unsupported_builtin) {
		String arglist = "";
		for (int i = 0; i < argcount; i++) {
			if (i > 0) {
				arglist += ", ";
			}
			arglist += get_datatype_name(builtin_func_defs[builtin_idx].args[i]);
		}
		_set_error("Built-in function \"" + String(name) + "(" + arglist + ")\" is supported only on high-end platform!");
		return false;
	}

	if (failed_builtin) {
		String err = "Invalid arguments for built-in function: " + String(name) + "(";
		for (int i = 0; i < argcount; i++) {
			if (i > 0) {
				err += ",";
			}
			if (p_func->arguments[i + 1]->type == Node::TYPE_CONSTANT && p_func->arguments[i + 1]->get_datatype() == TYPE_INT && static_cast<ConstantNode *>(p_func->arguments[i + 1])->values.size() && static_cast<ConstantNode *>(p_func->arguments[i + 1])->values[0].sint < 0) {
				err += "-";
			}
			err += get_datatype_name(args[i]);
		}
		err += ")";
		_set_error(err);
		return false;
	}

	// The function whose body is being parsed may not call itself.
	StringName last_name;
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->parent_function) {
			last_name = b->parent_function->name;
		}
	}
	if (last_name != StringName() && name == last_name) {
		_set_error("Recursion is not allowed");
		return false;
	}

	for (int i = 0; i < shader->functions.size(); i++) {
		if (name != shader->functions[i].name) {
			continue;
		}
		if (!shader->functions[i].callable) {
			_set_error("Function '" + String(name) + " can't be called from source code.");
			return false;
		}
		FunctionNode *pfunc = shader->functions[i].function;
		if (pfunc->arguments.size() != argcount) {
			continue;
		}
		bool fail = false;
		for (int j = 0; j < argcount; j++) {
			if (get_scalar_type(args[j]) == args[j] && p_func->arguments[j + 1]->type == Node::TYPE_CONSTANT && convert_constant(static_cast<ConstantNode *>(p_func->arguments[j + 1]), pfunc->arguments[j].type)) {
			} else if (args[j] != pfunc->arguments[j].type) {
				fail = true;
				break;
			}
		}
		if (fail) {
			continue;
		}
		for (int k = 0; k < argcount; k++) {
			if (get_scalar_type(args[k]) == args[k] && p_func->arguments[k + 1]->type == Node::TYPE_CONSTANT && args[k] != pfunc->arguments[k].type) {
				ConstantNode *constant = static_cast<ConstantNode *>(p_func->arguments[k + 1]);
				ConstantNode *conversion = alloc_node<ConstantNode>();
				conversion->datatype = pfunc->arguments[k].type;
				conversion->values.resize(1);
				convert_constant(constant, pfunc->arguments[k].type, conversion->values.ptrw());
				p_func->arguments.write[k + 1] = conversion;
			}
		}
		if (r_ret_type) {
			*r_ret_type = pfunc->return_type;
		}
		return true;
	}
	return false;
}

bool ShaderLanguage::has_builtin(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name) {
	static const char *const stages[] = { "vertex", "fragment", "light" };
	for (const char *stage : stages) {
		const StringName key(stage);
		if (p_functions.has(key) && p_functions[key].built_ins.has(p_name)) {
			return true;
		}
	}
	return false;
}

void ShaderLanguage::get_builtin_funcs(List<String> *r_keywords) {
	Set<String> kws;
	for (int idx = 0; builtin_func_defs[idx].name; idx++) {
		kws.insert(builtin_func_defs[idx].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		r_keywords->push_back(E->get());
	}
}
