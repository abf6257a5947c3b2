// The shading language's tables, tokenizer and typing rules: names of types,
// precisions, operators and tokens, the built-in function table, operator
// and assignment checks, constant conversion and folding, call resolution.

#include "servers/visual/shader_language.h"

#include "core/string/print_string.h"
#include "servers/redoru_rezize.h"

#include <array>

// ---- names ----

String ShaderLanguage::get_operator_text(Operator p_op) {
	// The text is found by the operator's number, so the entries must stand in the order of the
	// Operator enumeration. Some texts repeat because different operators are written alike: "-"
	// stands for negation and for subtraction, and "++" and "--" appear once for the prefix and
	// once for the postfix form. An enumerator inserted without its text here would shift the
	// later ones.
	static const char *op_names[OP_MAX] = { "==", "!=", "<", "<=", ">", ">=", "&&", "||", "!", "-", "+", "-", "*", "/", "%", "<<", ">>", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "~", "++", "--", "?", ":", "++", "--", "()", "construct", "index" };
	// The check comes before the lookup, so a value outside the enumeration gives an empty string
	// instead of a read past the table.
	if (int(p_op) < 0 || int(p_op) >= OP_MAX) {
		return String();
	}
	return op_names[p_op];
}

// Indexed by TokenType, in the order of that enumeration. The array has TK_MAX entries whatever
// the list holds, so a name left out does not stop the build: the names after the gap move down by
// one and the last entry becomes null. These are names for messages; the spelling used in shader
// code comes from keyword_list and the punctuator table.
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

// Gives the token's name, followed in parentheses by what it carries where it carries something:
// an identifier foo reads "IDENTIFIER(foo)", a semicolon just "SEMICOLON". The type is used as an
// index without a range check, so it has to be a real token type below TK_MAX.
String ShaderLanguage::get_token_text(Token p_token) {
	String name = token_names[p_token.type];
	if (p_token.type == TK_INT_CONSTANT || p_token.type == TK_REAL_CONSTANT) {
		name += "(" + String::num(p_token.constant) + ")";
	} else if (p_token.type == TK_IDENTIFIER || p_token.type == TK_ERROR) {
		name += "(" + String(p_token.text) + ")";
	}
	return name;
}

// One name per DataType, from TYPE_VOID at 0 to TYPE_SAMPLEREXT at 30. cardinality_table and
// scalar_types further down are laid out by the same order, so a new type needs its entry at the
// same place in all three.
static const char *const datatype_names[] = { "void", "bool", "bvec2", "bvec3", "bvec4", "int", "ivec2", "ivec3", "ivec4", "uint", "uvec2", "uvec3", "uvec4", "float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray", "usampler2DArray", "sampler3D", "isampler3D", "usampler3D", "samplerCube", "samplerExternalOES" };

String ShaderLanguage::get_datatype_name(DataType p_type) {
	if (int(p_type) < 0 || int(p_type) > TYPE_SAMPLEREXT) {
		return String();
	}
	return datatype_names[p_type];
}

// A declaration without a stated precision falls to the default branch and gets an empty string,
// as does a value outside the enumeration.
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

// _scan_word walks this list from the top until it meets a null text, so the last row must stay
// last. A word listed here cannot serve as an identifier, and the comparison is by exact case:
// "Float" is an identifier while "float" is a type.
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

// Digits are included because they may follow the first character of a word. _scan_token tests for
// a number first, so a word does not start with a digit. Letters outside ASCII are not accepted
// and end in its unknown character error.
static bool is_ascii_identifier_char(char32_t c) {
	return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

namespace {

// One mark and the token it yields. The text must begin with an ASCII character, because
// first_punctuators uses its first byte as an index into a table of 128 entries.
struct Punctuator {
	const char *text;
	ShaderLanguage::TokenType token;
};

// The operators and punctuation marks. Rows that start alike stand
// together, the longest first, so the first row that matches is the token
// ("<<=" before "<=" before "<<" before "<").
constexpr Punctuator punctuators[] = {
	{ "==", ShaderLanguage::TK_OP_EQUAL },
	{ "=", ShaderLanguage::TK_OP_ASSIGN },
	{ "<<=", ShaderLanguage::TK_OP_ASSIGN_SHIFT_LEFT },
	{ "<=", ShaderLanguage::TK_OP_LESS_EQUAL },
	{ "<<", ShaderLanguage::TK_OP_SHIFT_LEFT },
	{ "<", ShaderLanguage::TK_OP_LESS },
	{ ">>=", ShaderLanguage::TK_OP_ASSIGN_SHIFT_RIGHT },
	{ ">=", ShaderLanguage::TK_OP_GREATER_EQUAL },
	{ ">>", ShaderLanguage::TK_OP_SHIFT_RIGHT },
	{ ">", ShaderLanguage::TK_OP_GREATER },
	{ "!=", ShaderLanguage::TK_OP_NOT_EQUAL },
	{ "!", ShaderLanguage::TK_OP_NOT },
	{ "&=", ShaderLanguage::TK_OP_ASSIGN_BIT_AND },
	{ "&&", ShaderLanguage::TK_OP_AND },
	{ "&", ShaderLanguage::TK_OP_BIT_AND },
	{ "|=", ShaderLanguage::TK_OP_ASSIGN_BIT_OR },
	{ "||", ShaderLanguage::TK_OP_OR },
	{ "|", ShaderLanguage::TK_OP_BIT_OR },
	{ "^=", ShaderLanguage::TK_OP_ASSIGN_BIT_XOR },
	{ "^", ShaderLanguage::TK_OP_BIT_XOR },
	{ "+=", ShaderLanguage::TK_OP_ASSIGN_ADD },
	{ "++", ShaderLanguage::TK_OP_INCREMENT },
	{ "+", ShaderLanguage::TK_OP_ADD },
	{ "-=", ShaderLanguage::TK_OP_ASSIGN_SUB },
	{ "--", ShaderLanguage::TK_OP_DECREMENT },
	{ "-", ShaderLanguage::TK_OP_SUB },
	{ "*=", ShaderLanguage::TK_OP_ASSIGN_MUL },
	{ "*", ShaderLanguage::TK_OP_MUL },
	{ "/=", ShaderLanguage::TK_OP_ASSIGN_DIV },
	{ "/", ShaderLanguage::TK_OP_DIV },
	{ "%=", ShaderLanguage::TK_OP_ASSIGN_MOD },
	{ "%", ShaderLanguage::TK_OP_MOD },
	{ "~", ShaderLanguage::TK_OP_BIT_INVERT },
	{ "{", ShaderLanguage::TK_CURLY_BRACKET_OPEN },
	{ "}", ShaderLanguage::TK_CURLY_BRACKET_CLOSE },
	{ "[", ShaderLanguage::TK_BRACKET_OPEN },
	{ "]", ShaderLanguage::TK_BRACKET_CLOSE },
	{ "(", ShaderLanguage::TK_PARENTHESIS_OPEN },
	{ ")", ShaderLanguage::TK_PARENTHESIS_CLOSE },
	{ ",", ShaderLanguage::TK_COMMA },
	{ ";", ShaderLanguage::TK_SEMICOLON },
	{ "?", ShaderLanguage::TK_QUESTION },
	{ ":", ShaderLanguage::TK_COLON },
	{ ".", ShaderLanguage::TK_PERIOD },
};

constexpr int punctuator_count = sizeof(punctuators) / sizeof(punctuators[0]);

// The first row of each ASCII character, -1 for a character no row starts with.
constexpr std::array<int8_t, 128> first_punctuators() {
	std::array<int8_t, 128> first{};
	for (int8_t &row : first) {
		row = -1;
	}
	// Going from the last row to the first lets the earliest row of a character overwrite the
	// later ones. For '=', row 1 ("=") is written first and then row 0 ("=="), so the entry ends
	// as 0 and the scan starts at the longest form. The 44 rows fit an int8_t, which can number up
	// to 127.
	for (int i = punctuator_count - 1; i >= 0; i--) {
		first[uint8_t(punctuators[i].text[0])] = int8_t(i);
	}
	return first;
}

constexpr std::array<int8_t, 128> first_punctuator = first_punctuators();

// How a number is written, as far as its characters tell.
struct NumberShape {
	bool period = false;
	bool exponent = false;
	bool hexa = false;
	bool sign = false; // of the exponent
	bool float_suffix = false;
};

// The characters of the number at p_start into r_text, and how many were
// read; -1 when a character repeats or contradicts what came before it.
int scan_number_text(const String &p_code, int p_start, String &r_text, NumberShape &r_shape) {
	// Reads one character per turn and lets the shape gathered so far decide what it may be.
	// "1e-5" takes the digit, notes the exponent, accepts the '-' as its sign, takes the 5 and
	// returns 4. r_text and r_shape must come in empty, since the test for "0x" looks at the text
	// read up to then. Past the end the character counts as 0, which fits no branch and ends the
	// number.
	int i = 0;
	while (true) {
		const int at = p_start + i;
		const char32_t ch = at < p_code.length() ? p_code[at] : 0;
		if (ch == '.') {
			if (r_shape.period || r_shape.exponent || r_shape.hexa || r_shape.float_suffix) {
				return -1;
			}
			r_shape.period = true;
		} else if (ch == 'x') {
			// The 'x' is accepted directly after a single "0" and nowhere else: "0x1F" is read as
			// hexadecimal, while "1x" and "00x1" give -1.
			if (r_shape.hexa || r_text != "0") {
				return -1;
			}
			r_shape.hexa = true;
		} else if (r_shape.hexa && is_hex_digit(ch)) {
		} else if (r_shape.hexa) {
			// The first character that is not a hexadecimal digit ends the number. The hexadecimal
			// branches stand before those for 'e' and 'f', so that in "0xfe" both letters are
			// digits and not an exponent or a float suffix.
			return i;
		} else if (ch == 'e') {
			if (r_shape.exponent || r_shape.float_suffix) {
				return -1;
			}
			r_shape.exponent = true;
		} else if (ch == 'f') {
			if (r_shape.exponent) {
				return -1;
			}
			r_shape.float_suffix = true;
		} else if (is_digit(ch)) {
			if (r_shape.float_suffix) {
				return -1;
			}
		} else if (ch == '-' || ch == '+') {
			// Without an exponent the sign belongs to the expression around the number: "3-2"
			// stops after the 3 and leaves "-2" for the following tokens.
			if (!r_shape.exponent) {
				return i;
			}
			if (r_shape.sign) {
				return -1;
			}
			r_shape.sign = true;
		} else {
			return i;
		}
		r_text += ch;
		i++;
	}
}

// Whether the characters read make a number of their kind (a float's
// suffix is dropped from r_text); the message when they do not.
const char *check_number_text(String &r_text, const NumberShape &p_shape) {
	const char32_t last = r_text.length() ? r_text[r_text.length() - 1] : 0;
	if (p_shape.hexa) {
		// Ten characters are "0x" and eight digits, which is as much as 32 bits hold: "0xFFFFFFFF"
		// passes and "0x100000000" is refused.
		return r_text.length() > 10 || !r_text.is_valid_hex_number(true) ? "Invalid (hexadecimal) numeric constant" : nullptr;
	}
	if (!p_shape.period && !p_shape.exponent && !p_shape.float_suffix) {
		if (!is_digit(last)) {
			return "Invalid (integer) numeric constant";
		}
		return r_text.is_valid_integer() ? nullptr : "Invalid numeric constant";
	}
	if (p_shape.float_suffix && (p_shape.period || !p_shape.exponent)) {
		if (last != 'f') {
			return "Invalid (float) numeric constant";
		}
		// The suffix has told the kind of the number and is cut off so that the validity test and
		// the later conversion see plain digits: "1.5f" becomes "1.5", and "2f" becomes "2" while
		// its shape still marks it as a float.
		r_text = r_text.substr(0, r_text.length() - 1);
	} else if (p_shape.period && !p_shape.float_suffix && last != '.' && !is_digit(last)) {
		return "Invalid (float) numeric constant";
	}
	return r_text.is_valid_float() ? nullptr : "Invalid (float) numeric constant";
}

} // namespace

// Reads relative to char_index without moving it. An index before the start or past the end gives
// 0, which the scanners take as the end of the code, so they can look ahead without checking the
// length themselves.
char32_t ShaderLanguage::_peek(int p_offset) const {
	const int idx = char_index + p_offset;
	return (idx >= 0 && idx < code.length()) ? code[idx] : 0;
}

ShaderLanguage::Token ShaderLanguage::_make_token(TokenType p_type, const StringName &p_text) {
	Token tk;
	tk.type = p_type;
	tk.text = p_text;
	tk.line = uint16_t(token_line);
	// An error token also records its text as the compile error, so the scanners report a problem
	// simply by returning such a token.
	if (tk.type == TK_ERROR) {
		_set_error(p_text);
	}
	return tk;
}

ShaderLanguage::Token ShaderLanguage::_get_token() {
	while (true) {
		// The index moves on before the character is read back with _peek(-1), so char_index
		// already stands behind c. That is why the comment test below finds the second character
		// at _peek().
		char_index++;
		const char32_t c = _peek(-1);
		if (c == 0) {
			// Past the end, stay there: every later call gives EOF again.
			if (char_index > code.length()) {
				char_index = code.length() + 1;
			}
			return _make_token(TK_EOF);
		}
		// This character becomes a token of its own before the general scan, which would otherwise
		// refuse it as unknown.
		if (c == 0xFFFF) {
			return _make_token(TK_CURSOR);
		}
		if (c == ' ' || c == '\t' || c == '\r') {
			continue;
		}
		if (c == '\n') {
			token_line++;
			continue;
		}
		if (c == '/' && (_peek() == '*' || _peek() == '/')) {
			if (!_skip_comment()) {
				return _make_token(TK_EOF);
			}
			continue;
		}
		// The scanners called from here start at _peek(), so the character consumed above has to
		// be given back first.
		char_index--; // look at the character again
		return _scan_token();
	}
}

// Entered with char_index on the second character of the marker. It consumes the comment and
// counts the line breaks inside, so that later tokens keep their right line. It returns false when
// the code ends first.
bool ShaderLanguage::_skip_comment() {
	if (_peek() == '*') {
		char_index++;
		while (true) {
			if (_peek() == 0) {
				return false;
			}
			if (_peek() == '*' && _peek(1) == '/') {
				char_index += 2;
				return true;
			}
			if (_peek() == '\n') {
				token_line++;
			}
			char_index++;
		}
	}
	while (true) {
		if (_peek() == '\n') {
			// The line break is consumed together with the comment, so it must be counted here;
			// the loop of _get_token will not see it again.
			token_line++;
			char_index++;
			return true;
		}
		if (_peek() == 0) {
			return false;
		}
		char_index++;
	}
}

ShaderLanguage::Token ShaderLanguage::_scan_token() {
	const char32_t c = _peek();
	// Numbers are tried before marks, so that ".5" becomes a number, while the '.' in "a.x" has no
	// digit behind it and goes on to the mark table as a period. Trying them before words keeps a
	// leading digit out of identifiers.
	if (is_digit(c) || (c == '.' && is_digit(_peek(1)))) {
		return _scan_number();
	}
	// The bound must be tested before the lookup, because the table covers the 128 ASCII
	// characters and c may be any code point.
	if (c < 128 && first_punctuator[c] >= 0) {
		return _scan_punctuator();
	}
	if (is_ascii_identifier_char(c)) {
		return _scan_word();
	}
	// The character stays unread: the compile ends at its error.
	if (c > 32) {
		// Characters above the space are shown as well as numbered; control characters below it
		// are given by number alone in the other message.
		return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c) + ": '" + String::chr(c) + "'");
	}
	return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c));
}

ShaderLanguage::Token ShaderLanguage::_scan_punctuator() {
	const char32_t first = _peek();
	// Starts at the first row of this character and stops when the rows move on to another one,
	// which works because rows that start alike are neighbours. For "<5" the rows "<<=", "<=" and
	// "<<" each fail at their second character, then "<" matches in full and one character is
	// consumed.
	for (int i = first_punctuator[first]; i < punctuator_count && char32_t(punctuators[i].text[0]) == first; i++) {
		const char *text = punctuators[i].text;
		int length = 1;
		while (text[length] && _peek(length) == char32_t(text[length])) {
			length++;
		}
		if (!text[length]) {
			char_index += length;
			return _make_token(punctuators[i].token);
		}
	}
	return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(first)); // no row of one character
}

ShaderLanguage::Token ShaderLanguage::_scan_word() {
	int length = 0;
	while (is_ascii_identifier_char(_peek(length))) {
		length++;
	}
	String str = code.substr(char_index, length);
	char_index += length;
	// Only the keywords of the same first letter are compared in full.
	const char32_t first = str[0];
	// The first letter is compared before the whole word to spare most of the string comparisons.
	// The loop ends at the row with the null text.
	for (int k = 0; keyword_list[k].text; k++) {
		if (char32_t(keyword_list[k].text[0]) == first && str == keyword_list[k].text) {
			return _make_token(keyword_list[k].token);
		}
	}
	// The replacement comes after the keyword test, so it affects identifiers alone. Two spellings
	// that differ just by it are the same name from here on.
	str = str.replace("dus_", "_");
	return _make_token(TK_IDENTIFIER, str);
}

ShaderLanguage::Token ShaderLanguage::_scan_number() {
	String str;
	NumberShape shape;
	const int length = scan_number_text(code, char_index, str, shape);
	// The scan can fail on the order of characters, the check on the finished text. Either way
	// char_index is still at the start of the number, since it moves only after both have passed.
	const char *message = length < 0 ? "Invalid numeric constant" : check_number_text(str, shape);
	if (message) {
		return _make_token(TK_ERROR, message);
	}
	char_index += length;
	Token tk;
	// A period, an exponent or the suffix makes the constant real, whatever its value: "1e3" and
	// "2f" are real, "10" and "0x10" are integers, the latter with the value 16. The value is kept
	// as a double in both cases, and a double holds 32-bit integers exactly.
	tk.type = shape.period || shape.exponent || shape.float_suffix ? TK_REAL_CONSTANT : TK_INT_CONSTANT;
	tk.constant = shape.hexa ? double(str.hex_to_int64(true)) : str.to_double();
	tk.line = uint16_t(token_line);
	return tk;
}


// ---- types ----

bool ShaderLanguage::is_token_datatype(TokenType p_type) {
	// This and the next two tests are range checks, so they depend on the type tokens standing
	// side by side in TokenType, with void first and the samplers last.
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_SAMPLEREXT;
}

// The range ends at the matrices, which leaves the samplers out. Void is still inside it, so a
// caller that must refuse void has to do so separately.
bool ShaderLanguage::is_token_variable_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_MAT4;
}

bool ShaderLanguage::is_token_nonvoid_datatype(TokenType p_type) {
	return is_token_datatype(p_type) && p_type != TK_TYPE_VOID;
}

// Works because the type tokens and DataType run in the same order: TK_TYPE_BVEC2 lies two after
// TK_TYPE_VOID, and TYPE_BVEC2 is 2. Test the token with is_token_datatype first, as another token
// would yield a number that is no type.
ShaderLanguage::DataType ShaderLanguage::get_token_datatype(TokenType p_type) {
	return DataType(p_type - TK_TYPE_VOID);
}

bool ShaderLanguage::is_token_interpolation(TokenType p_type) {
	return p_type == TK_INTERPOLATION_FLAT || p_type == TK_INTERPOLATION_SMOOTH;
}

// Whatever is not "flat" counts as smooth, so the answer means something only for a token that
// passed is_token_interpolation.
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
	// The middle precision is also what a token that names no precision gets, so
	// is_token_precision should have been asked before.
	return PRECISION_MEDIUMP;
}

bool ShaderLanguage::is_sampler_type(DataType p_type) {
	return p_type >= TYPE_SAMPLER2D && p_type <= TYPE_SAMPLEREXT;
}

// One entry per type, samplers included (all of them scalar handles).
const int ShaderLanguage::cardinality_table[] = { 0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 4, 9, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

// The component type of each type. A sampler is listed with the kind of value it is named for,
// isampler2D with int and usampler2D with uint. A sampler therefore differs from its scalar type,
// and the test get_scalar_type(t) == t used by the call checks does not take it for a scalar.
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

// Stricter than comparing a type with its scalar type: void equals its own entry in scalar_types
// but is not a scalar here.
bool ShaderLanguage::is_scalar_type(DataType p_type) {
	return p_type == TYPE_BOOL || p_type == TYPE_INT || p_type == TYPE_UINT || p_type == TYPE_FLOAT;
}

bool ShaderLanguage::_is_low_end() const {
	// Without a rendering server the high-end rules apply.
	RedoruRezize *server = RedoruRezize::get_singleton();
	return server && server->is_low_end();
}

// On a high-end platform each type is accepted without a look. On a low-end one the unsigned
// types, the integer samplers and the array and 3D samplers set the compile error and return
// ERR_UNAVAILABLE; signed integers, sampler2D, samplerCube and the external sampler stay usable.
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

namespace {

using SL = ShaderLanguage;

// A typing rule: whether operands of p_types are accepted by p_op, and the
// type of the result (given for some rejected operands too, which callers
// do not read).
typedef bool (*TypeRule)(SL::Operator p_op, const SL::DataType *p_types, SL::DataType &r_result);

// Both ends are included. The ranges used below rely on the order of DataType, where each scalar
// is followed directly by its vectors: TYPE_INT to TYPE_UVEC4 covers int, ivec2 to ivec4, uint and
// uvec2 to uvec4.
bool is_in(SL::DataType p_type, SL::DataType p_first, SL::DataType p_last) {
	return p_type >= p_first && p_type <= p_last;
}

// Two operands of the same type are enough, vectors and matrices included, and the result is a
// single bool: comparing two vec3 does not give a bvec3.
bool equality_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	r_result = SL::TYPE_BOOL;
	return p_types[0] == p_types[1];
}

bool order_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	const SL::DataType na = p_types[0];
	r_result = SL::TYPE_BOOL;
	// Ordering is defined for scalars alone, so vec2 < vec2 is refused, and so is int < float,
	// since the types must be equal.
	return na == p_types[1] && (na == SL::TYPE_UINT || na == SL::TYPE_INT || na == SL::TYPE_FLOAT);
}

bool logic_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	r_result = SL::TYPE_BOOL;
	return p_types[0] == p_types[1] && p_types[0] == SL::TYPE_BOOL;
}

bool not_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	r_result = SL::TYPE_BOOL;
	return p_types[0] == SL::TYPE_BOOL;
}

// Negation and the increments: any numeric scalar or vector (the boolean
// vectors included).
bool step_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	r_result = p_types[0];
	return p_types[0] > SL::TYPE_BOOL && p_types[0] < SL::TYPE_MAT2;
}

bool invert_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	const bool valid = is_in(p_types[0], SL::TYPE_INT, SL::TYPE_UVEC4);
	if (valid) {
		r_result = p_types[0];
	}
	return valid;
}

// One permitted pair of different types. Because arithmetic_type sorts the operands before the
// search, a row with low and high the wrong way round would never match, and one row serves both
// orders of writing.
struct MixedOperands {
	SL::DataType low; // the operand type earlier in the enumeration
	SL::DataType high;
	SL::DataType result;
	bool mul_only;
};

// The operands of + - * / of two types: a scalar with a vector or matrix
// of its kind, and (for * only) a vector with its matrix.
const MixedOperands arithmetic_mixes[] = {
	{ SL::TYPE_INT, SL::TYPE_IVEC2, SL::TYPE_IVEC2, false },
	{ SL::TYPE_INT, SL::TYPE_IVEC3, SL::TYPE_IVEC3, false },
	{ SL::TYPE_INT, SL::TYPE_IVEC4, SL::TYPE_IVEC4, false },
	{ SL::TYPE_UINT, SL::TYPE_UVEC2, SL::TYPE_UVEC2, false },
	{ SL::TYPE_UINT, SL::TYPE_UVEC3, SL::TYPE_UVEC3, false },
	{ SL::TYPE_UINT, SL::TYPE_UVEC4, SL::TYPE_UVEC4, false },
	{ SL::TYPE_FLOAT, SL::TYPE_VEC2, SL::TYPE_VEC2, false },
	{ SL::TYPE_FLOAT, SL::TYPE_VEC3, SL::TYPE_VEC3, false },
	{ SL::TYPE_FLOAT, SL::TYPE_VEC4, SL::TYPE_VEC4, false },
	{ SL::TYPE_FLOAT, SL::TYPE_MAT2, SL::TYPE_MAT2, false },
	{ SL::TYPE_FLOAT, SL::TYPE_MAT3, SL::TYPE_MAT3, false },
	{ SL::TYPE_FLOAT, SL::TYPE_MAT4, SL::TYPE_MAT4, false },
	{ SL::TYPE_VEC2, SL::TYPE_MAT2, SL::TYPE_VEC2, true },
	{ SL::TYPE_VEC3, SL::TYPE_MAT3, SL::TYPE_VEC3, true },
	{ SL::TYPE_VEC4, SL::TYPE_MAT4, SL::TYPE_VEC4, true },
};

// + - * /, whichever side each operand stands on.
bool arithmetic_type(SL::Operator p_op, const SL::DataType *p_types, SL::DataType &r_result) {
	// Sorting makes the search independent of the side. For mat3 * vec3 and vec3 * mat3 alike, low
	// is vec3 and high is mat3, and the row gives vec3 because the operator is *; with + the same
	// pair is refused. An int with a vec2 has no row and is refused too.
	const SL::DataType low = MIN(p_types[0], p_types[1]);
	const SL::DataType high = MAX(p_types[0], p_types[1]);
	if (low == high) {
		r_result = low;
		// Equal operands are accepted from the types after bool up to mat4. Two bools fall below
		// the range, two samplers above it.
		return low > SL::TYPE_BOOL && low <= SL::TYPE_MAT4;
	}
	for (const MixedOperands &mix : arithmetic_mixes) {
		if (mix.low == low && mix.high == high && (!mix.mul_only || p_op == SL::OP_MUL)) {
			r_result = mix.result;
			return true;
		}
	}
	return false;
}

// % and the shifts, and the assignments of % << >> & | ^: integer scalars,
// or integer vectors with their scalar or the same vector on the right.
bool integer_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	// The sides matter here, unlike in bitwise_type: ivec2 % int is accepted and gives ivec2,
	// while int % ivec2 is refused. This also suits the assignments that use the rule, since the
	// result is the type of the left operand, the target.
	const SL::DataType na = p_types[0];
	const SL::DataType nb = p_types[1];
	const bool valid = (na == SL::TYPE_INT && nb == SL::TYPE_INT) || (is_in(na, SL::TYPE_IVEC2, SL::TYPE_IVEC4) && (nb == SL::TYPE_INT || nb == na)) || (na == SL::TYPE_UINT && nb == SL::TYPE_UINT) || (is_in(na, SL::TYPE_UVEC2, SL::TYPE_UVEC4) && (nb == SL::TYPE_UINT || nb == na));
	if (valid) {
		r_result = na;
	}
	return valid;
}

bool assign_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	r_result = p_types[0];
	return p_types[0] == p_types[1];
}

// += -= *= /=: the target keeps its type.
bool compound_assign_type(SL::Operator p_op, const SL::DataType *p_types, SL::DataType &r_result) {
	const SL::DataType na = p_types[0];
	const SL::DataType nb = p_types[1];
	const bool mul = p_op == SL::OP_ASSIGN_MUL;
	if (na == nb) {
		r_result = na;
		// With equal types, the scalars and vectors take all four operators, while two equal
		// matrices are accepted for *= alone.
		return (na > SL::TYPE_BOOL && na < SL::TYPE_MAT2) || (mul && is_in(na, SL::TYPE_MAT2, SL::TYPE_MAT4));
	}
	// The right operand may be narrower than the target but not wider: vec3 *= float is accepted
	// and float *= vec3 is not, since the result has to fit the target. A vector may be multiplied
	// by the matrix of its size, as vec3 *= mat3, and stays a vec3.
	const bool valid = (is_in(na, SL::TYPE_IVEC2, SL::TYPE_IVEC4) && nb == SL::TYPE_INT) || (is_in(na, SL::TYPE_UVEC2, SL::TYPE_UVEC4) && nb == SL::TYPE_UINT) || ((is_in(na, SL::TYPE_VEC2, SL::TYPE_VEC4) || is_in(na, SL::TYPE_MAT2, SL::TYPE_MAT4)) && nb == SL::TYPE_FLOAT) || (mul && ((na == SL::TYPE_VEC2 && nb == SL::TYPE_MAT2) || (na == SL::TYPE_VEC3 && nb == SL::TYPE_MAT3) || (na == SL::TYPE_VEC4 && nb == SL::TYPE_MAT4)));
	if (valid) {
		r_result = na;
	}
	return valid;
}

// & | ^: integer scalars, or integer vectors with their scalar (on either
// side) or the same vector.
bool bitwise_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	// Once sorted, a scalar stands before its vectors, so int & ivec3 and ivec3 & int both have
	// low int and high ivec3, and the result is the wider ivec3. An int with a uint matches no
	// part of the test and is refused.
	const SL::DataType low = MIN(p_types[0], p_types[1]);
	const SL::DataType high = MAX(p_types[0], p_types[1]);
	const bool valid = (low == SL::TYPE_INT && (high == SL::TYPE_INT || is_in(high, SL::TYPE_IVEC2, SL::TYPE_IVEC4))) || (is_in(low, SL::TYPE_IVEC2, SL::TYPE_IVEC4) && high == low) || (low == SL::TYPE_UINT && (high == SL::TYPE_UINT || is_in(high, SL::TYPE_UVEC2, SL::TYPE_UVEC4))) || (is_in(low, SL::TYPE_UVEC2, SL::TYPE_UVEC4) && high == low);
	if (valid) {
		r_result = high;
	}
	return valid;
}

bool select_type(SL::Operator, const SL::DataType *p_types, SL::DataType &r_result) {
	// The operands are the condition and the two choices. The choices must agree exactly in type,
	// so a select between an int and a float is refused even for literals.
	r_result = p_types[1];
	return p_types[0] == SL::TYPE_BOOL && p_types[1] == p_types[2];
}

// What the parser needs to know about one operator. The operand count says how many arguments
// _validate_operator reads from the node, so it may not exceed the three that its array holds.
struct OperatorRow {
	SL::Operator op;
	int priority; // in an expression's flat list; 0 for the operators never in it
	SL::OperatorKind kind;
	int operands;
	TypeRule rule; // null for the operators typed where they are parsed
};

// Every operator: how it binds in the flat list an expression is scanned
// into, and how its operands are typed.
//
// The reduction of the list takes the smallest priority first and, among
// equal ones, the leftmost: so every two-operand operator groups from the
// left, assignments too ("a = b = c" is "(a = b) = c", which the
// assignment check then judges), a run of prefix operators applies from
// the operand outwards, and a select is taken whole at its leftmost "?"
// (so "a ? b : c ? d : e" is "(a ? b : c) ? d : e"). 13 is the place of a
// logical xor, which the language has not.
constexpr OperatorRow operator_rows[] = {
	{ SL::OP_NOT, 3, SL::OPERATOR_PREFIX, 1, not_type },
	{ SL::OP_NEGATE, 3, SL::OPERATOR_PREFIX, 1, step_type },
	{ SL::OP_BIT_INVERT, 3, SL::OPERATOR_PREFIX, 1, invert_type },
	{ SL::OP_INCREMENT, 3, SL::OPERATOR_PREFIX, 1, step_type },
	{ SL::OP_DECREMENT, 3, SL::OPERATOR_PREFIX, 1, step_type },
	{ SL::OP_MUL, 4, SL::OPERATOR_BINARY, 2, arithmetic_type },
	{ SL::OP_DIV, 4, SL::OPERATOR_BINARY, 2, arithmetic_type },
	{ SL::OP_MOD, 4, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ADD, 5, SL::OPERATOR_BINARY, 2, arithmetic_type },
	{ SL::OP_SUB, 5, SL::OPERATOR_BINARY, 2, arithmetic_type },
	{ SL::OP_SHIFT_LEFT, 6, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_SHIFT_RIGHT, 6, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_LESS, 7, SL::OPERATOR_BINARY, 2, order_type },
	{ SL::OP_LESS_EQUAL, 7, SL::OPERATOR_BINARY, 2, order_type },
	{ SL::OP_GREATER, 7, SL::OPERATOR_BINARY, 2, order_type },
	{ SL::OP_GREATER_EQUAL, 7, SL::OPERATOR_BINARY, 2, order_type },
	{ SL::OP_EQUAL, 8, SL::OPERATOR_BINARY, 2, equality_type },
	{ SL::OP_NOT_EQUAL, 8, SL::OPERATOR_BINARY, 2, equality_type },
	{ SL::OP_BIT_AND, 9, SL::OPERATOR_BINARY, 2, bitwise_type },
	{ SL::OP_BIT_XOR, 10, SL::OPERATOR_BINARY, 2, bitwise_type },
	{ SL::OP_BIT_OR, 11, SL::OPERATOR_BINARY, 2, bitwise_type },
	{ SL::OP_AND, 12, SL::OPERATOR_BINARY, 2, logic_type },
	{ SL::OP_OR, 14, SL::OPERATOR_BINARY, 2, logic_type },
	{ SL::OP_SELECT_IF, 15, SL::OPERATOR_SELECT, 3, select_type },
	{ SL::OP_SELECT_ELSE, 15, SL::OPERATOR_SELECT, 0, nullptr },
	{ SL::OP_ASSIGN, 16, SL::OPERATOR_BINARY, 2, assign_type },
	{ SL::OP_ASSIGN_ADD, 16, SL::OPERATOR_BINARY, 2, compound_assign_type },
	{ SL::OP_ASSIGN_SUB, 16, SL::OPERATOR_BINARY, 2, compound_assign_type },
	{ SL::OP_ASSIGN_MUL, 16, SL::OPERATOR_BINARY, 2, compound_assign_type },
	{ SL::OP_ASSIGN_DIV, 16, SL::OPERATOR_BINARY, 2, compound_assign_type },
	{ SL::OP_ASSIGN_MOD, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ASSIGN_SHIFT_LEFT, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ASSIGN_SHIFT_RIGHT, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ASSIGN_BIT_AND, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ASSIGN_BIT_OR, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_ASSIGN_BIT_XOR, 16, SL::OPERATOR_BINARY, 2, integer_type },
	{ SL::OP_POST_INCREMENT, 0, SL::OPERATOR_NONE, 1, step_type },
	{ SL::OP_POST_DECREMENT, 0, SL::OPERATOR_NONE, 1, step_type },
};

// The rows by operator; calls, constructors and indexing have none.
constexpr std::array<OperatorRow, SL::OP_MAX> rows_by_operator() {
	std::array<OperatorRow, SL::OP_MAX> table{};
	for (OperatorRow &row : table) {
		// The entries are first set to an operator without priority, kind or rule. Operators that
		// have no row keep this filling, and the null rule is how _validate_operator recognises
		// them.
		row = { SL::OP_MAX, 0, SL::OPERATOR_NONE, 0, nullptr };
	}
	for (const OperatorRow &row : operator_rows) {
		table[row.op] = row;
	}
	return table;
}

constexpr std::array<OperatorRow, SL::OP_MAX> operator_table = rows_by_operator();

} // namespace

// Like _operator_kind, this indexes the table directly, so p_op must lie below OP_MAX. A result of
// 0 means the operator is not bound through the flat list.
int ShaderLanguage::_operator_priority(Operator p_op) {
	return operator_table[p_op].priority;
}

ShaderLanguage::OperatorKind ShaderLanguage::_operator_kind(Operator p_op) {
	return operator_table[p_op].kind;
}

// Looks up the operator's rule and hands it the types of the operands, which must already be
// typed. An operator without a rule (a call, a constructor, an index or the ":" of a select) is
// reported as an internal error, as it is typed elsewhere. The result type is written even when
// the answer is false, so read it only after true.
bool ShaderLanguage::_validate_operator(OperatorNode *p_op, DataType *r_ret_type) {
	ERR_FAIL_INDEX_V(p_op->op, OP_MAX, false);
	const OperatorRow &row = operator_table[p_op->op];
	if (!row.rule) {
		ERR_FAIL_V(false);
	}
	DataType types[3];
	for (int i = 0; i < row.operands; i++) {
		types[i] = p_op->arguments[i]->get_datatype();
	}
	DataType ret_type = TYPE_VOID;
	const bool valid = row.rule(p_op->op, types, ret_type);
	if (r_ret_type) {
		*r_ret_type = ret_type;
	}
	return valid;
}

// A range check: it needs the assignment operators to stay together in the enumeration, from "="
// to "^=".
bool ShaderLanguage::_is_operator_assign(Operator p_op) const {
	return p_op >= OP_ASSIGN && p_op <= OP_ASSIGN_BIT_XOR;
}

// Follows the target down to the name it is stored under and judges that name: for a[2].x it goes
// from the member to its owner, from the index to the indexed expression, and ends at a. When it
// refuses, r_message receives the reason if the caller passed one.
bool ShaderLanguage::_validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types, String *r_message) {
	if (p_node->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(p_node);
		if (op->op == OP_INDEX) {
			return _validate_assign(op->arguments[0], p_builtin_types, r_message);
		} else if (_is_operator_assign(op->op)) {
			// A target that is itself an assignment is judged by its right operand. In "a = b =
			// c", grouped as "(a = b) = c", the outer check comes here with (a = b) and goes on to
			// b.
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
		// The test looks at the function being parsed, so a varying is writable in the body of
		// vertex itself and refused in a helper function, whoever calls that helper.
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
		// A writable built-in and an ordinary name are accepted here. A built-in marked constant
		// falls through to the general message at the end.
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

	// Reached by what has no more specific reason: literals, results of operators such as a + b,
	// and built-ins that are read-only in this function.
	if (r_message) {
		*r_message = "Assignment to constant expression.";
	}
	return false;
}

// ---- constants ----

bool ShaderLanguage::convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *p_value) {
	// With a null p_value the function just answers whether the conversion is possible, which
	// argument_fits uses. For an equal type all components are copied, so p_value needs room for
	// as many as the constant has; the real conversions below write a single one.
	if (p_constant->datatype == p_to_type) {
		if (p_value) {
			for (int i = 0; i < p_constant->values.size(); i++) {
				p_value[i] = p_constant->values[i];
			}
		}
		return true;
	}
	// The conversions read the first value, so a constant without values can stand for nothing but
	// its own type.
	if (p_constant->values.size() == 0) {
		return false;
	}
	if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			// Large integers are rounded to the nearest float: 16777217 becomes 16777216.0.
			p_value->real = float(p_constant->values[0].sint);
		}
		return true;
	} else if (p_constant->datatype == TYPE_UINT && p_to_type == TYPE_FLOAT) {
		if (p_value) {
			p_value->real = float(p_constant->values[0].uint);
		}
		return true;
	} else if (p_constant->datatype == TYPE_INT && p_to_type == TYPE_UINT) {
		// The conversions between int and uint go through only when the value exists in both: 5
		// converts to uint, -1 does not. In the other direction the limit is 0x7FFFFFFF, the
		// largest int. There is no conversion from float or bool, nor to bool.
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
	// This guards the fixed indices used in the cases below. A mat4 asks for twelve values because
	// its case reads v[i * 4 + 3] with i up to 2, so index 11 is the last one touched. Samplers
	// need none and end as nil in the default case.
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
			// The engine's Plane serves as the carrier for four components here; a vec4 becomes a
			// Color instead when its uniform has the colour hint.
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
			// The second and third values change places on the way: the list 1, 2, 3, 4 is passed
			// as 1, 3, 2, 4, with a zero origin behind it.
			return Transform2D(v[0].real, v[2].real, v[1].real, v[3].real, 0.0, 0.0);
		case TYPE_MAT3: {
			Basis b;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					// The list is taken row by row: value 5 goes to elements[1][2].
					b.elements[i][j] = v[i * 3 + j].real;
				}
			}
			return b;
		}
		case TYPE_MAT4: {
			Transform t;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					// Four values make one row here: three go to the basis and the fourth to the
					// origin, so value 7 becomes origin[1]. The values from 12 on have no place in
					// a Transform and are not read.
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

namespace {

// -v of one component of a constant of scalar type p_base: ints wrap (the
// most negative stays itself), a float only changes its sign bit (so -0.0
// and NaNs keep their bits), a bool is inverted.
SL::ConstantNode::Value negated_value(SL::DataType p_base, const SL::ConstantNode::Value &p_value) {
	SL::ConstantNode::Value nv;
	// Clears the whole value first, so that writing a bool, which may be smaller than the value's
	// storage, leaves no undefined bytes beside it.
	nv.uint = 0;
	switch (p_base) {
		case SL::TYPE_BOOL:
			nv.boolean = !p_value.boolean;
			break;
		case SL::TYPE_INT:
			// Calculated unsigned because negating the most negative int directly would overflow,
			// which is undefined in C++, while unsigned arithmetic wraps.
			nv.sint = int32_t(0u - uint32_t(p_value.sint));
			break;
		case SL::TYPE_UINT:
			nv.uint = 0u - p_value.uint;
			break;
		case SL::TYPE_FLOAT: {
			uint32_t bits;
			memcpy(&bits, &p_value.real, 4);
			bits ^= 0x80000000u;
			memcpy(&nv.real, &bits, 4);
		} break;
		default:
			nv = p_value;
			break;
	}
	return nv;
}

// A constructor's single value spread over the type: down the diagonal of
// a matrix (zeros elsewhere), into every component of a vector.
Vector<SL::ConstantNode::Value> spread_single_value(SL::DataType p_type, const SL::ConstantNode::Value &p_value) {
	Vector<SL::ConstantNode::Value> values;
	if (p_type >= SL::TYPE_MAT2 && p_type <= SL::TYPE_MAT4) {
		SL::ConstantNode::Value zero;
		zero.uint = 0;
		// The matrix types follow each other, so the distance from mat2 gives the size: mat3 is
		// one further and has size 3. A mat2 made from 2.0 thus becomes 2, 0, 0, 2. The zero is
		// stored through uint, whose cleared bits also read as 0.0.
		const int size = 2 + (p_type - SL::TYPE_MAT2);
		for (int i = 0; i < size; i++) {
			for (int j = 0; j < size; j++) {
				values.push_back(i == j ? p_value : zero);
			}
		}
		return values;
	}
	for (int i = 0; i < SL::get_cardinality(p_type); i++) {
		values.push_back(p_value);
	}
	return values;
}

} // namespace

// Returns the node that is to stand in place of p_node, which may be a new constant or the same
// node, so the caller has to store the result. Only constructors and negations are folded: in
// vec2(1.0 + 1.0) the sum stays an operator, and therefore the constructor stays one too.
ShaderLanguage::Node *ShaderLanguage::_reduce_expression(BlockNode *p_block, Node *p_node) {
	if (p_node->type != Node::TYPE_OPERATOR) {
		return p_node;
	}
	OperatorNode *op = static_cast<OperatorNode *>(p_node);
	if (op->op == OP_CONSTRUCT) {
		ERR_FAIL_COND_V(op->arguments[0]->type != Node::TYPE_VARIABLE, p_node);
		return _reduce_construct(p_block, op);
	}
	if (op->op == OP_NEGATE) {
		return _reduce_negate(p_block, op);
	}
	return p_node;
}

// Folds a constructor whose arguments all reduce to constants (of its
// scalar type, or scalars that convert to it) into one constant; anything
// else is left to the generated code.
ShaderLanguage::Node *ShaderLanguage::_reduce_construct(BlockNode *p_block, OperatorNode *p_op) {
	QV_REPORTS_AS("_reduce_expression");
	// Collects the components of the arguments in order and then compares their number with what
	// the type needs. vec3(1, 2.0, 3) has the base float, so the literals 1 and 3 are converted
	// and the result is one constant with 1.0, 2.0, 3.0. Argument 0 is the callee, so the loop
	// starts at 1.
	const DataType type = p_op->get_datatype();
	const DataType base = get_scalar_type(type);

	Vector<ConstantNode::Value> values;
	for (int i = 1; i < p_op->arguments.size(); i++) {
		// The reduced argument is written back at once, so nested parts stay folded even when the
		// constructor as a whole is given up further on.
		p_op->arguments.write[i] = _reduce_expression(p_block, p_op->arguments[i]);
		if (p_op->arguments[i]->type != Node::TYPE_CONSTANT) {
			return p_op;
		}
		ConstantNode *cn = static_cast<ConstantNode *>(p_op->arguments[i]);
		// A constant of the same base contributes all its components, whatever its size, which is
		// how vec4(vec2(1.0, 2.0), 3.0, 4.0) reaches four values.
		if (get_scalar_type(cn->datatype) == base) {
			for (int j = 0; j < cn->values.size(); j++) {
				values.push_back(cn->values[j]);
			}
		} else if (get_scalar_type(cn->datatype) == cn->datatype) {
			ConstantNode::Value v;
			// A scalar that does not convert, such as the 1.5 in ivec2(1.5), leaves the
			// constructor as it is, and so does a vector of another base below.
			if (!convert_constant(cn, base, &v)) {
				return p_op;
			}
			values.push_back(v);
		} else {
			return p_op;
		}
	}

	if (values.size() == 1) {
		// One value fills the type by itself: vec3(2.0) becomes 2.0 three times, and mat3(2.0)
		// gets it on the diagonal. Any other number of values has to match the cardinality
		// exactly.
		values = spread_single_value(type, values[0]);
	} else if (values.size() != get_cardinality(type)) {
		ERR_PRINT("Failed to reduce expression, values and cardinality mismatch.");
		return p_op;
	}

	ConstantNode *cn = alloc_node<ConstantNode>();
	cn->datatype = type;
	cn->values = values;
	return cn;
}

// Negates a constant operand in place (the operator node is dropped).
ShaderLanguage::Node *ShaderLanguage::_reduce_negate(BlockNode *p_block, OperatorNode *p_op) {
	// The operand is reduced first, so nested signs fold from the inside: for -(-1) the inner call
	// gives the constant -1 and this one turns it into 1. The constant itself is altered, so it
	// must not be in use at another place in the tree.
	p_op->arguments.write[0] = _reduce_expression(p_block, p_op->arguments[0]);
	if (p_op->arguments[0]->type != Node::TYPE_CONSTANT) {
		return p_op;
	}
	ConstantNode *cn = static_cast<ConstantNode *>(p_op->arguments[0]);
	const DataType base = get_scalar_type(cn->datatype);
	for (int i = 0; i < cn->values.size(); i++) {
		cn->values.write[i] = negated_value(base, cn->values[i]);
	}
	return cn;
}

// ---- identifiers and calls ----

namespace {

// Writes what a found name is into the outputs the caller asked for (the
// others stay null); each kind of name fills only the outputs it has.
template <class T>
void put_found(T *r_out, const T &p_value) {
	if (r_out) {
		*r_out = p_value;
	}
}

} // namespace

bool ShaderLanguage::_find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type, bool *r_is_const, int *r_array_size) {
	// The order of the lookups decides which name hides which: built-ins come first, then the
	// blocks from the innermost outwards, the function's arguments and last the shader's globals.
	// An output is written only if the kind of name found has it, so callers should preset what
	// they pass: a global constant, for example, is told by r_type and leaves r_is_const
	// untouched.
	if (p_builtin_types.has(p_identifier)) {
		const BuiltInInfo &info = p_builtin_types[p_identifier];
		put_found(r_data_type, info.type);
		put_found(r_is_const, info.constant);
		put_found(r_type, IDENTIFIER_BUILTIN_VAR);
		return true;
	}
	// The blocks around p_block up to the function's body, then its arguments.
	const FunctionNode *function = nullptr;
	int steps = 0;
	while (p_block) {
		if (p_block->variables.has(p_identifier)) {
			const BlockNode::Variable &var = p_block->variables[p_identifier];
			put_found(r_data_type, var.type);
			put_found(r_is_const, var.is_const);
			put_found(r_array_size, var.array_size);
			put_found(r_type, IDENTIFIER_LOCAL_VAR);
			return true;
		}
		// The block with a parent function is the function's body. The climb ends there because
		// what lies beyond is no longer local.
		if (p_block->parent_function) {
			function = p_block->parent_function;
			break;
		}
		// A block needs either a function or a block around it. The step limit turns a cycle among
		// the parents into a reported error instead of an endless loop.
		ERR_FAIL_COND_V(!p_block->parent_block || ++steps > 100000, false);
		p_block = p_block->parent_block;
	}
	if (function) {
		for (int i = 0; i < function->arguments.size(); i++) {
			if (function->arguments[i].name == p_identifier) {
				put_found(r_data_type, function->arguments[i].type);
				put_found(r_type, IDENTIFIER_FUNCTION_ARGUMENT);
				return true;
			}
		}
	}
	return _find_global_identifier(p_identifier, r_data_type, r_type, r_array_size);
}

// A varying, uniform, constant or (callable) function of the shader.
bool ShaderLanguage::_find_global_identifier(const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type, int *r_array_size) const {
	if (shader->varyings.has(p_identifier)) {
		const ShaderNode::Varying &varying = shader->varyings[p_identifier];
		put_found(r_data_type, varying.type);
		put_found(r_array_size, varying.array_size);
		put_found(r_type, IDENTIFIER_VARYING);
		return true;
	}
	if (shader->uniforms.has(p_identifier)) {
		put_found(r_data_type, shader->uniforms[p_identifier].type);
		put_found(r_type, IDENTIFIER_UNIFORM);
		return true;
	}
	if (shader->constants.has(p_identifier)) {
		put_found(r_data_type, shader->constants[p_identifier].type);
		put_found(r_type, IDENTIFIER_CONSTANT);
		return true;
	}
	for (int i = 0; i < shader->functions.size(); i++) {
		const ShaderNode::Function &f = shader->functions[i];
		// Functions that shader code may not call are passed over, so their names count as unknown
		// here.
		if (f.callable && f.name == p_identifier) {
			put_found(r_data_type, f.function->return_type);
			put_found(r_type, IDENTIFIER_FUNCTION);
			return true;
		}
	}
	return false;
}

// Overloads are separate rows, and the row with the null name ends each walk through the table.
// Order matters among overloads: _match_builtin takes the first row that fits, and an integer
// literal also fits a float parameter, so a float row placed before an int row would receive it.
const ShaderLanguage::BuiltinFunctionDef ShaderLanguage::builtin_func_defs[] = {
#include "servers/visual/shader_builtin_funcs.inc"
	{ nullptr, TYPE_VOID, { TYPE_VOID }, CALL_CONTEXT_GLOBAL, false }
};

// Arguments are counted from 0 here, so the 1 for modf is its second parameter. The null name ends
// the list.
const ShaderLanguage::BuiltinOutputArg ShaderLanguage::builtin_output_args[] = {
	{ "modf", 1 },
	{ nullptr, 0 }
};

namespace {

// p_name == p_text, compared in full only when the first characters agree.
bool same_name(const String &p_name, const char *p_text) {
	const char32_t first = p_name.length() ? p_name[0] : 0;
	return first == char32_t(uint8_t(p_text[0])) && p_name == p_text;
}

// Whether argument p_index of a call (of type p_arg) may stand for a
// parameter of p_param: of that type, or a scalar literal that converts.
bool argument_fits(const SL::OperatorNode *p_call, int p_index, SL::DataType p_arg, SL::DataType p_param) {
	// arguments[0] of a call is the function's name, so argument p_index stands one further on.
	// This shift recurs wherever call arguments are read or replaced.
	SL::Node *arg = p_call->arguments[p_index + 1];
	// Conversion is offered to literals alone: the literal 4 may stand for a float parameter, an
	// int variable may not. No target is passed, so this just asks and changes nothing.
	if (SL::get_scalar_type(p_arg) == p_arg && arg->type == SL::Node::TYPE_CONSTANT && SL::convert_constant(static_cast<SL::ConstantNode *>(arg), p_param)) {
		return true;
	}
	return p_arg == p_param;
}

String unsupported_builtin_message(const String &p_name, const SL::BuiltinFunctionDef &p_def, int p_argcount) {
	String arglist;
	for (int i = 0; i < p_argcount; i++) {
		if (i > 0) {
			arglist += ", ";
		}
		arglist += SL::get_datatype_name(p_def.args[i]);
	}
	return "Built-in function \"" + p_name + "(" + arglist + ")\" is supported only on high-end platform!";
}

// The argument types as written, a negative integer literal marked "-int".
String mismatched_builtin_message(const String &p_name, const SL::OperatorNode *p_call, const Vector<SL::DataType> &p_args) {
	String err = "Invalid arguments for built-in function: " + p_name + "(";
	for (int i = 0; i < p_args.size(); i++) {
		if (i > 0) {
			err += ",";
		}
		const SL::Node *arg = p_call->arguments[i + 1];
		if (arg->type == SL::Node::TYPE_CONSTANT && arg->get_datatype() == SL::TYPE_INT && static_cast<const SL::ConstantNode *>(arg)->values.size() && static_cast<const SL::ConstantNode *>(arg)->values[0].sint < 0) {
			err += "-";
		}
		err += SL::get_datatype_name(p_args[i]);
	}
	return err + ")";
}

} // namespace

// Built-ins are tried first, the shader's own functions after them. Once a row of the name in this
// context has refused the arguments, the call fails there, so a user function of that name is not
// reached. False does not always come with an error: when no function fits, none is set, and the
// caller has to report the unknown call.
bool ShaderLanguage::_validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type) {
	ERR_FAIL_COND_V(p_func->op != OP_CALL && p_func->op != OP_CONSTRUCT, false);
	ERR_FAIL_COND_V(p_func->arguments[0]->type != Node::TYPE_VARIABLE, false);
	const StringName name = static_cast<VariableNode *>(p_func->arguments[0])->name.operator String();
	Vector<DataType> args;
	for (int i = 1; i < p_func->arguments.size(); i++) {
		args.push_back(p_func->arguments[i]->get_datatype());
	}

	bool failed_builtin = false;
	int unsupported_row = -1;
	// A row describes at most four parameters, so a longer call cannot be a built-in and would
	// read past the row's list.
	if (args.size() <= 4) {
		const int row = _match_builtin(p_func, name, args, failed_builtin, unsupported_row);
		if (row >= 0) {
			return _take_builtin(p_block, p_func, builtin_func_defs[row], args, r_ret_type);
		}
	}
	// Tested before the general failure, because a high-end refusal also sets failed_builtin and
	// its message tells the user more.
	if (unsupported_row >= 0) {
		_set_error(unsupported_builtin_message(name, builtin_func_defs[unsupported_row], args.size()));
		return false;
	}
	if (failed_builtin) {
		_set_error(mismatched_builtin_message(name, p_func, args));
		return false;
	}
	if (_calls_itself(p_block, name)) {
		_set_error("Recursion is not allowed");
		return false;
	}
	return _match_user_function(p_func, name, args, r_ret_type);
}

// The first built-in row of this name and call context that takes the
// arguments; -1 when none does. r_failed tells whether a row of the name
// was refused, r_unsupported which one was refused only for being
// high-end.
int ShaderLanguage::_match_builtin(const OperatorNode *p_func, const String &p_name, const Vector<DataType> &p_args, bool &r_failed, int &r_unsupported) const {
	const int argcount = p_args.size();
	for (int idx = 0; builtin_func_defs[idx].name; idx++) {
		const BuiltinFunctionDef &def = builtin_func_defs[idx];
		// A built-in of another call context is skipped before it counts as a failure, so it does
		// not keep a user function of the same name from being found.
		if (completion_call_context != def.call_context || !same_name(p_name, def.name)) {
			continue;
		}
		bool fail = false;
		// An argument beyond the row's parameters meets TYPE_VOID there and fails, so surplus
		// arguments need no separate check.
		for (int i = 0; i < argcount && !fail; i++) {
			fail = !argument_fits(p_func, i, p_args[i], def.args[i]);
		}
		if (!fail && _is_low_end() && def.high_end_only) {
			fail = true;
			// The search goes on after this, since a later overload may be available on the
			// low-end platform. If one matches, the caller uses it and ignores this index.
			r_unsupported = idx;
		}
		// With fewer than four arguments the next parameter slot must be empty. With four there is
		// no further slot to look at.
		if (!fail && argcount < 4 && def.args[argcount] != TYPE_VOID) {
			fail = true; // too few arguments
		}
		if (!fail) {
			return idx;
		}
		r_failed = true;
	}
	return -1;
}

bool ShaderLanguage::_take_builtin(BlockNode *p_block, OperatorNode *p_func, const BuiltinFunctionDef &p_def, const Vector<DataType> &p_args, DataType *r_ret_type) {
	// The outputs are checked before any literal is converted, so a refused call keeps its
	// arguments as they were parsed.
	if (!_check_builtin_outputs(p_block, p_func, p_def.name, p_args.size())) {
		return false;
	}
	for (int i = 0; i < p_args.size(); i++) {
		_convert_literal_argument(p_func, i, p_args[i], p_def.args[i]);
	}
	if (r_ret_type) {
		*r_ret_type = p_def.return_type;
	}
	return true;
}

// The arguments a built-in writes to must be local variables (or the
// enclosing function's parameters).
bool ShaderLanguage::_check_builtin_outputs(const BlockNode *p_block, const OperatorNode *p_func, const String &p_name, int p_argcount) {
	for (int o = 0; builtin_output_args[o].name; o++) {
		const BuiltinOutputArg &out = builtin_output_args[o];
		if (p_name != out.name || out.argument >= p_argcount) {
			continue;
		}
		// For modf(x, y) the entry 1 leads to arguments[2], which is y, and the message counts
		// from one and says "Argument 2".
		const Node *arg = p_func->arguments[out.argument + 1];
		if (arg->type != Node::TYPE_VARIABLE) {
			_set_error("Argument " + itos(out.argument + 1) + " of function '" + p_name + "' is not a variable");
			return false;
		}
		// Uniforms, varyings and built-in variables are not found among the local names, so they
		// are refused as outputs.
		if (!_is_local_name(p_block, static_cast<const VariableNode *>(arg)->name)) {
			_set_error("Argument " + itos(out.argument + 1) + " of function '" + p_name + "' can only take a local variable");
			return false;
		}
	}
	return true;
}

bool ShaderLanguage::_is_local_name(const BlockNode *p_block, const StringName &p_name) {
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->variables.has(p_name)) {
			return true;
		}
		if (b->parent_function) {
			for (int i = 0; i < b->parent_function->arguments.size(); i++) {
				if (b->parent_function->arguments[i].name == p_name) {
					return true;
				}
			}
		}
	}
	return false;
}

// A scalar literal passed for a parameter of another type becomes a
// constant of the parameter's type.
void ShaderLanguage::_convert_literal_argument(OperatorNode *p_func, int p_index, DataType p_arg, DataType p_param) {
	Node *arg = p_func->arguments[p_index + 1];
	// The same condition as in argument_fits, less the case of equal types, where nothing needs to
	// change. The caller must already know that the literal fits, because the result of
	// convert_constant is not looked at.
	if (get_scalar_type(p_arg) != p_arg || arg->type != Node::TYPE_CONSTANT || p_arg == p_param) {
		return;
	}
	// The converted value goes into a new node that takes the argument's place; the literal's own
	// node stays unchanged.
	ConstantNode *conversion = alloc_node<ConstantNode>();
	conversion->datatype = p_param;
	conversion->values.resize(1);
	convert_constant(static_cast<ConstantNode *>(arg), p_param, conversion->values.ptrw());
	p_func->arguments.write[p_index + 1] = conversion;
}

// The function whose body is being parsed may not call itself.
bool ShaderLanguage::_calls_itself(const BlockNode *p_block, const StringName &p_name) {
	StringName last_name;
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->parent_function) {
			last_name = b->parent_function->name;
		}
	}
	// Compares names alone, so inside a function f a call to f is refused whatever its arguments
	// are. Outside any function last_name stays empty and nothing is refused.
	return last_name != StringName() && p_name == last_name;
}

// Goes through the functions in their stored order and takes the first with this name, the same
// number of arguments and fitting types. A mismatch just moves on to the next function, but a
// function that may not be called ends the search with an error at once.
bool ShaderLanguage::_match_user_function(OperatorNode *p_func, const StringName &p_name, const Vector<DataType> &p_args, DataType *r_ret_type) {
	const int argcount = p_args.size();
	for (int i = 0; i < shader->functions.size(); i++) {
		if (p_name != shader->functions[i].name) {
			continue;
		}
		if (!shader->functions[i].callable) {
			_set_error("Function '" + String(p_name) + " can't be called from source code.");
			return false;
		}
		const FunctionNode *pfunc = shader->functions[i].function;
		if (pfunc->arguments.size() != argcount) {
			continue;
		}
		bool fail = false;
		for (int j = 0; j < argcount && !fail; j++) {
			fail = !argument_fits(p_func, j, p_args[j], pfunc->arguments[j].type);
		}
		if (fail) {
			continue;
		}
		// Literals are converted only after the whole list has fitted, so a candidate that fails
		// halfway leaves the call untouched for the next one.
		for (int k = 0; k < argcount; k++) {
			_convert_literal_argument(p_func, k, p_args[k], pfunc->arguments[k].type);
		}
		if (r_ret_type) {
			*r_ret_type = pfunc->return_type;
		}
		return true;
	}
	// No error is set here; the caller learns from false alone that nothing matched.
	return false;
}

bool ShaderLanguage::has_builtin(const Map<StringName, FunctionInfo> &p_functions, const StringName &p_name) {
	static const char *const stages[] = { "vertex", "fragment", "light" };
	for (const char *stage : stages) {
		const StringName key(stage);
		// A stage that the given map does not contain is skipped, so the map may hold any part of
		// the three.
		if (p_functions.has(key) && p_functions[key].built_ins.has(p_name)) {
			return true;
		}
	}
	return false;
}

void ShaderLanguage::get_builtin_funcs(List<String> *r_keywords) {
	// The set leaves one entry per name, since an overloaded built-in has several rows. The names
	// are appended, so what r_keywords already holds is kept.
	Set<String> kws;
	for (int idx = 0; builtin_func_defs[idx].name; idx++) {
		kws.insert(builtin_func_defs[idx].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		r_keywords->push_back(E->get());
	}
}
