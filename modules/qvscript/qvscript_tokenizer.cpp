/*
 * Turns script source text into tokens and answers questions about the tokens around the current
 * one. set_code resets the scanner and fills a ring buffer; from then on each step forward scans
 * one more token, picked by its first character, and writes it over the oldest slot. Words are
 * looked up in one sorted table merged from the keyword, type and function lists, and a word not
 * found there becomes an identifier. The getters take an offset from the current token and check
 * the token's kind before reading its payload. The first error is sticky: every later scan yields
 * it again until set_code is called.
 */
#include "modules/qvscript/qvscript_tokenizer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"

#include "core/base/error_macros.h"
#include "core/math/vector2.h"
#include "core/string/node_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The display names, indexed by token kind.
static const char *const token_names[QVScriptTokenizer::TK_MAX] = {
	"Empty", "Identifier", "Constant", "Self", "Built-In Type", "Built-In Func", "In",
	"'=='", "'!='", "'<'", "'<='", "'>'", "'>='", "'and'", "'or'", "'not'",
	"'+'", "'-'", "'*'", "'/'", "'%'", "'<<'", "'>>'",
	"'='", "'+='", "'-='", "'*='", "'/='", "'%='", "'<<='", "'>>='", "'&='", "'|='", "'^='",
	"'&'", "'|'", "'^'", "'~'",
	"if", "elif", "else", "for", "while", "break", "continue", "pass", "return", "match",
	"func", "class", "class_name", "extends", "is", "onready", "tool", "static", "export", "setget",
	"const", "var", "as", "void", "enum", "preload", "assert", "yield", "signal", "breakpoint",
	"rpc", "sync", "master", "puppet", "slave", "remotesync", "mastersync", "puppetsync",
	"'['", "']'", "'{'", "'}'", "'('", "')'", "','", "';'", "'.'", "'?'", "':'", "'$'", "'->'",
	"'\\n'", "PI", "TAU", "_", "INF", "NAN", "Error", "EOF", "Cursor",
};

// The list ends at the entry whose text is null, and the loops over it test the text, not the
// token. A keyword added after that entry would never be seen.
struct KeywordEntry {
	QVScriptTokenizer::Token token;
	const char *text;
};

// Searched in this order: the first entry of a token gives its literal text.
static const KeywordEntry keyword_list[] = {
	{ QVScriptTokenizer::TK_OP_IN, "in" },
	{ QVScriptTokenizer::TK_OP_NOT, "not" },
	{ QVScriptTokenizer::TK_OP_OR, "or" },
	{ QVScriptTokenizer::TK_OP_AND, "and" },
	{ QVScriptTokenizer::TK_PR_FUNCTION, "func" },
	{ QVScriptTokenizer::TK_PR_CLASS, "class" },
	{ QVScriptTokenizer::TK_PR_CLASS_NAME, "class_name" },
	{ QVScriptTokenizer::TK_PR_EXTENDS, "extends" },
	{ QVScriptTokenizer::TK_PR_IS, "is" },
	{ QVScriptTokenizer::TK_PR_ONREADY, "onready" },
	{ QVScriptTokenizer::TK_PR_TOOL, "tool" },
	{ QVScriptTokenizer::TK_PR_STATIC, "static" },
	{ QVScriptTokenizer::TK_PR_EXPORT, "export" },
	{ QVScriptTokenizer::TK_PR_SETGET, "setget" },
	{ QVScriptTokenizer::TK_PR_VAR, "var" },
	{ QVScriptTokenizer::TK_PR_AS, "as" },
	{ QVScriptTokenizer::TK_PR_VOID, "void" },
	{ QVScriptTokenizer::TK_PR_PRELOAD, "preload" },
	{ QVScriptTokenizer::TK_PR_ASSERT, "assert" },
	{ QVScriptTokenizer::TK_PR_YIELD, "yield" },
	{ QVScriptTokenizer::TK_PR_SIGNAL, "signal" },
	{ QVScriptTokenizer::TK_PR_BREAKPOINT, "breakpoint" },
	{ QVScriptTokenizer::TK_PR_REMOTE, "remote" },
	{ QVScriptTokenizer::TK_PR_MASTER, "master" },
	{ QVScriptTokenizer::TK_PR_SLAVE, "slave" },
	{ QVScriptTokenizer::TK_PR_PUPPET, "puppet" },
	{ QVScriptTokenizer::TK_PR_SYNC, "sync" },
	{ QVScriptTokenizer::TK_PR_REMOTESYNC, "remotesync" },
	{ QVScriptTokenizer::TK_PR_MASTERSYNC, "mastersync" },
	{ QVScriptTokenizer::TK_PR_PUPPETSYNC, "puppetsync" },
	{ QVScriptTokenizer::TK_PR_CONST, "const" },
	{ QVScriptTokenizer::TK_PR_ENUM, "enum" },
	{ QVScriptTokenizer::TK_CF_IF, "if" },
	{ QVScriptTokenizer::TK_CF_ELIF, "elif" },
	{ QVScriptTokenizer::TK_CF_ELSE, "else" },
	{ QVScriptTokenizer::TK_CF_FOR, "for" },
	{ QVScriptTokenizer::TK_CF_WHILE, "while" },
	{ QVScriptTokenizer::TK_CF_BREAK, "break" },
	{ QVScriptTokenizer::TK_CF_CONTINUE, "continue" },
	{ QVScriptTokenizer::TK_CF_RETURN, "return" },
	{ QVScriptTokenizer::TK_CF_MATCH, "match" },
	{ QVScriptTokenizer::TK_CF_PASS, "pass" },
	{ QVScriptTokenizer::TK_SELF, "self" },
	{ QVScriptTokenizer::TK_CONST_PI, "PI" },
	{ QVScriptTokenizer::TK_CONST_TAU, "TAU" },
	{ QVScriptTokenizer::TK_WILDCARD, "_" },
	{ QVScriptTokenizer::TK_CONST_INF, "INF" },
	{ QVScriptTokenizer::TK_CONST_NAN, "NAN" },
	{ QVScriptTokenizer::TK_EMPTY, nullptr },
};

// Ends at a null text like the keyword list, so the NIL in the last entry is never compared with a
// wanted type.
struct TypeEntry {
	Variant::Type type;
	const char *text;
};

// Searched in this order: the first entry of a type gives its literal text.
static const TypeEntry type_list[] = {
	{ Variant::BOOL, "bool" },
	{ Variant::INT, "int" },
	{ Variant::REAL, "float" },
	{ Variant::STRING, "String" },
	{ Variant::VECTOR2, "Vector2" },
	{ Variant::RECT2, "Rect2" },
	{ Variant::TRANSFORM2D, "Transform2D" },
	{ Variant::VECTOR3, "Vector3" },
	{ Variant::AABB, "AABB" },
	{ Variant::PLANE, "Plane" },
	{ Variant::QUAT, "Quat" },
	{ Variant::BASIS, "Basis" },
	{ Variant::TRANSFORM, "Transform" },
	{ Variant::COLOR, "Color" },
	{ Variant::_RID, "RID" },
	{ Variant::OBJECT, "Object" },
	{ Variant::NODE_PATH, "NodePath" },
	{ Variant::DICTIONARY, "Dictionary" },
	{ Variant::ARRAY, "Array" },
	{ Variant::POOL_BYTE_ARRAY, "PoolByteArray" },
	{ Variant::POOL_INT_ARRAY, "PoolIntArray" },
	{ Variant::POOL_REAL_ARRAY, "PoolRealArray" },
	{ Variant::POOL_STRING_ARRAY, "PoolStringArray" },
	{ Variant::POOL_VECTOR2_ARRAY, "PoolVector2Array" },
	{ Variant::POOL_VECTOR3_ARRAY, "PoolVector3Array" },
	{ Variant::POOL_COLOR_ARRAY, "PoolColorArray" },
	{ Variant::NIL, nullptr },
};

namespace {

// The text is a borrowed pointer, so the string behind it has to live as long as the table does.
struct WordEntry {
	const char *text;
	QVScriptTokenizer::Word word;
};

// Orders a word of code units against an ASCII text: <0, 0, >0.
int _compare_word(const CharType *p_word, int p_len, const char *p_text) {
	// The word is not zero-terminated, so its length bounds the loop, while the text is bounded by
	// its own terminator. A shorter prefix sorts first: "in" against "int" matches twice, then
	// finds 't' left over and gives -1, while "int" against "in" meets the terminator at index 2
	// and gives 1.
	for (int i = 0; i < p_len; i++) {
		CharType t = (unsigned char)p_text[i];
		if (t == 0 || p_word[i] != t) {
			return t == 0 ? 1 : (p_word[i] < t ? -1 : 1);
		}
	}
	return p_text[p_len] == 0 ? 0 : -1;
}

// Every reserved word, sorted by code unit. No word stands in two of the
// source tables, so the scanner's order among them does not matter here.
struct WordTable {
	// Three constants, 26 types, the functions and 48 keywords. add() does not check the bound, so
	// a new entry in type_list or keyword_list needs the matching number raised here.
	WordEntry entries[3 + 26 + QVScriptFunctions::FUNC_MAX + 48];
	int count = 0;

	// What the value means depends on the token: 0, 1 or 2 for null, false and true, a
	// Variant::Type for a type, an index for a function, and an unused 0 for a keyword. _scan_word
	// decodes it by the same rule.
	void add(const char *p_text, QVScriptTokenizer::Token p_token, int p_value) {
		entries[count++] = { p_text, { p_token, p_value } };
	}

	WordTable() {
		add("null", QVScriptTokenizer::TK_CONSTANT, 0);
		add("false", QVScriptTokenizer::TK_CONSTANT, 1);
		add("true", QVScriptTokenizer::TK_CONSTANT, 2);
		for (int i = 0; type_list[i].text; i++) {
			add(type_list[i].text, QVScriptTokenizer::TK_BUILT_IN_TYPE, type_list[i].type);
		}
		for (int i = 0; i < QVScriptFunctions::FUNC_MAX; i++) {
			add(QVScriptFunctions::get_func_name_text(QVScriptFunctions::Function(i)), QVScriptTokenizer::TK_BUILT_IN_FUNC, i);
		}
		for (int i = 0; keyword_list[i].text; i++) {
			add(keyword_list[i].text, keyword_list[i].token, 0);
		}
		// strcmp orders by unsigned char, as _compare_word does. The two orders have to agree, or
		// the binary search would miss words that are in the table.
		std::sort(entries, entries + count, [](const WordEntry &a, const WordEntry &b) { return strcmp(a.text, b.text) < 0; });
	}
};

} // namespace

// Binary search over the merged table, which is built once, on the first call. When the word is
// not reserved the result is false and r_word is left untouched.
bool QVScriptTokenizer::classify_word(const CharType *p_word, int p_len, Word &r_word) {
	static const WordTable table;
	int lo = 0, hi = table.count - 1;
	while (lo <= hi) {
		int mid = (lo + hi) / 2;
		int c = _compare_word(p_word, p_len, table.entries[mid].text);
		if (c == 0) {
			r_word = table.entries[mid].word;
			return true;
		}
		if (c < 0) {
			hi = mid - 1;
		} else {
			lo = mid + 1;
		}
	}
	return false;
}

// Indexes token_names directly, so a new token kind needs its name at the same position. The array
// is sized by TK_MAX and still compiles with too few names, which would leave null pointers at its
// end.
String QVScriptTokenizer::get_token_name(Token p_token) {
	ERR_FAIL_INDEX_V(p_token, TK_MAX, "<error>");
	return token_names[p_token];
}

// Which tokens may stand as a plain name: always, only where the name need
// not be safe as a variable, or never (the zero entries).
enum LiteralClass : uint8_t {
	LITERAL_NEVER,
	LITERAL_ALWAYS,
	LITERAL_UNSAFE,
};

// A token not listed here cannot stand as a name, so a new keyword is reserved everywhere until it
// gets a case. TK_CONSTANT is missing because its answer depends on the value, which
// is_token_literal checks first.
static LiteralClass _literal_class(QVScriptTokenizer::Token p_token) {
	typedef QVScriptTokenizer T;
	switch (p_token) {
		case T::TK_IDENTIFIER:
		case T::TK_PR_ONREADY:
		case T::TK_PR_TOOL:
		case T::TK_PR_STATIC:
		case T::TK_PR_EXPORT:
		case T::TK_PR_SETGET:
		case T::TK_PR_SIGNAL:
		case T::TK_PR_REMOTE:
		case T::TK_PR_SYNC:
		case T::TK_PR_MASTER:
		case T::TK_PR_PUPPET:
		case T::TK_PR_REMOTESYNC:
		case T::TK_PR_MASTERSYNC:
		case T::TK_PR_PUPPETSYNC:
			return LITERAL_ALWAYS;
		case T::TK_SELF:
		case T::TK_BUILT_IN_TYPE:
		case T::TK_BUILT_IN_FUNC:
		case T::TK_OP_IN:
		case T::TK_CF_IF:
		case T::TK_CF_ELIF:
		case T::TK_CF_ELSE:
		case T::TK_CF_FOR:
		case T::TK_CF_WHILE:
		case T::TK_CF_BREAK:
		case T::TK_CF_CONTINUE:
		case T::TK_CF_PASS:
		case T::TK_CF_RETURN:
		case T::TK_CF_MATCH:
		case T::TK_PR_FUNCTION:
		case T::TK_PR_CLASS:
		case T::TK_PR_EXTENDS:
		case T::TK_PR_CONST:
		case T::TK_PR_VAR:
		case T::TK_PR_ENUM:
		case T::TK_PR_PRELOAD:
		case T::TK_PR_ASSERT:
		case T::TK_PR_YIELD:
		case T::TK_CONST_PI:
		case T::TK_CONST_TAU:
		case T::TK_WILDCARD:
		case T::TK_CONST_INF:
		case T::TK_CONST_NAN:
		case T::TK_ERROR:
			return LITERAL_UNSAFE;
		default:
			return LITERAL_NEVER;
	}
}

bool QVScriptTokenizer::is_token_literal(int p_offset, bool p_variable_safe) const {
	Token token = get_token(p_offset);
	if (token == TK_CONSTANT) {
		// Only null, true and false read as words; number, string and node path constants do not.
		// These three pass even when p_variable_safe is set.
		Variant::Type t = get_token_constant(p_offset).get_type();
		return t == Variant::NIL || t == Variant::BOOL;
	}
	LiteralClass c = _literal_class(token);
	// For example, "if" is accepted as a name when p_variable_safe is false and refused when it is
	// true, while "tool" is accepted both ways.
	return c == LITERAL_ALWAYS || (c == LITERAL_UNSAFE && !p_variable_safe);
}

// Gets the text back from the token kind by searching the tables the scanner was built from. A
// token without a text there, such as a comma or a number, falls through to the failure at the
// end, which reports an error and gives an empty name.
StringName QVScriptTokenizer::get_token_literal(int p_offset) const {
	Token token = get_token(p_offset);
	switch (token) {
		case TK_IDENTIFIER:
			return get_token_identifier(p_offset);
		case TK_BUILT_IN_TYPE: {
			Variant::Type type = get_token_type(p_offset);
			for (int i = 0; type_list[i].text; i++) {
				if (type_list[i].type == type) {
					return type_list[i].text;
				}
			}
		} break;
		case TK_BUILT_IN_FUNC: {
			int func = get_token_built_in_func(p_offset);
			// get_token_built_in_func answers FUNC_MAX on failure, which this check stops before
			// it is used as a function.
			ERR_FAIL_INDEX_V(func, QVScriptFunctions::FUNC_MAX, StringName());
			return QVScriptFunctions::get_func_name(QVScriptFunctions::Function(func));
		}
		case TK_CONSTANT: {
			const Variant &value = get_token_constant(p_offset);
			if (value.get_type() == Variant::NIL) {
				return "null";
			}
			if (value.get_type() == Variant::BOOL) {
				return bool(value) ? "true" : "false";
			}
		} break;
		case TK_OP_AND:
		case TK_OP_OR:
			break;
		default:
			for (int i = 0; keyword_list[i].text; i++) {
				if (keyword_list[i].token == token) {
					return keyword_list[i].text;
				}
			}
	}
	ERR_FAIL_V("");
}

// ---------------------------------------------------------------------------
// The source text scanner.

static bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static bool _is_hex_letter(CharType c) {
	return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII only. A word cannot begin with any other letter, so _advance reports such a letter as an
// unknown character.
static bool _is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The caller must have checked that c is a hex digit. Setting bit 0x20 folds upper case into
// lower: 'A' is 0x41, becomes 0x61, which is 'a', and gives 10.
static int _hex_value(CharType c) {
	if (_is_digit(c)) {
		return c - '0';
	}
	return (c | 0x20) - 'a' + 10;
}

// "0b101" with an optional '-': 0 for a malformed text, the extreme value
// (with a report) when the digits do not fit 64 bits.
static int64_t bin_to_int64(const String &p_text) {
	int len = p_text.length();
	int from = (len > 0 && p_text[0] == '-') ? 1 : 0;
	// At least one digit has to follow the "0b".
	if (len - from < 3 || p_text[from] != '0' || p_text[from + 1] != 'b') {
		return 0;
	}
	int64_t sign = from ? -1 : 1;
	uint64_t value = 0;
	for (int i = from + 2; i < len; i++) {
		CharType c = p_text[i];
		if (c != '0' && c != '1') {
			return 0;
		}
		// Tested before the shift: a value up to INT64_MAX >> 1 can double and take one more bit
		// without passing INT64_MAX. So 63 significant digits fit and a 64th gives the extreme
		// value; leading zeros do not count. For "0b101" the value goes 1, 2, 5.
		bool overflow = value > (uint64_t(INT64_MAX) >> 1);
		if (overflow) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"overflow\" is true.");
			return sign == 1 ? INT64_MAX : INT64_MIN;
		}
		value = (value << 1) | uint64_t(c - '0');
	}
	return int64_t(value) * sign;
}

// Writes the next slot and steps round the ring. Only kind and position are set here; the payload
// fields keep what an older token left, so the caller fills the one its kind uses and the getters
// must check the kind first. The reference is good only until the slot is written again.
QVScriptTokenizerText::TokenData &QVScriptTokenizerText::_push(Token p_type, int p_line, int p_col) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = p_type;
	tk.line = p_line;
	tk.col = p_col;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
	return tk;
}

void QVScriptTokenizerText::_make_token(Token p_type) {
	_push(p_type, line, column);
}

void QVScriptTokenizerText::_make_newline(int p_indent, int p_tabs) {
	// Both counts travel in the constant field: x is all leading whitespace, y the tabs alone.
	// get_token_line_indent and get_token_line_tab_indent unpack them.
	_push(TK_NEWLINE, line, column).constant = Vector2(p_indent, p_tabs);
}

void QVScriptTokenizerText::_make_identifier(const StringName &p_identifier) {
	_push(TK_IDENTIFIER, line, column).identifier = p_identifier;
}

void QVScriptTokenizerText::_make_built_in_func(QVScriptFunctions::Function p_func) {
	// vtype serves both functions and types; the token kind tells which of the two it holds.
	_push(TK_BUILT_IN_FUNC, line, column).vtype = p_func;
}

void QVScriptTokenizerText::_make_type(Variant::Type p_type) {
	_push(TK_BUILT_IN_TYPE, line, column).vtype = p_type;
}

// Takes the position as arguments, unlike the other makers, which use the scanner's current line
// and column.
void QVScriptTokenizerText::_make_constant(const Variant &p_constant, int p_line, int p_col) {
	_push(TK_CONSTANT, p_line, p_col).constant = p_constant;
}

void QVScriptTokenizerText::_make_error(const String &p_error) {
	// From here on _advance pushes this error instead of scanning, so a parser looking further
	// ahead finds the same message at every later offset. Tokens already in the ring stay
	// readable.
	error_flag = true;
	last_error = p_error;
	_push(TK_ERROR, line, column).constant = p_error;
}

// Punctuation and operators, longest match first. False when c starts none.
bool QVScriptTokenizerText::_scan_operator(CharType c) {
	Token single = TK_EMPTY;
	switch (c) {
		case '(': single = TK_PARENTHESIS_OPEN; break;
		case ')': single = TK_PARENTHESIS_CLOSE; break;
		case '[': single = TK_BRACKET_OPEN; break;
		case ']': single = TK_BRACKET_CLOSE; break;
		case '{': single = TK_CURLY_BRACKET_OPEN; break;
		case '}': single = TK_CURLY_BRACKET_CLOSE; break;
		case ',': single = TK_COMMA; break;
		case ';': single = TK_SEMICOLON; break;
		case ':': single = TK_COLON; break;
		case '?': single = TK_QUESTION_MARK; break;
		case '$': single = TK_DOLLAR; break;
		case '~': single = TK_OP_BIT_INVERT; break;
		default: break;
	}
	Token token = single;
	int size = 1;
	CharType n = _peek(1);
	// The one-character operators that take a '=' to become their assigning
	// or comparing form.
	struct EqualForm {
		CharType c;
		Token plain, with_equal;
	};
	static const EqualForm equal_forms[] = {
		{ '!', TK_OP_NOT, TK_OP_NOT_EQUAL },
		{ '=', TK_OP_ASSIGN, TK_OP_EQUAL },
		{ '+', TK_OP_ADD, TK_OP_ASSIGN_ADD },
		{ '*', TK_OP_MUL, TK_OP_ASSIGN_MUL },
		{ '/', TK_OP_DIV, TK_OP_ASSIGN_DIV },
		{ '%', TK_OP_MOD, TK_OP_ASSIGN_MOD },
		{ '^', TK_OP_BIT_XOR, TK_OP_ASSIGN_BIT_XOR },
	};
	for (const EqualForm &f : equal_forms) {
		if (f.c == c) {
			// '!' gives the same token as the word "not", as "&&" and "||" below do for "and" and
			// "or", so a reader of the tokens cannot tell the spellings apart.
			token = n == '=' ? f.with_equal : f.plain;
			size = n == '=' ? 2 : 1;
		}
	}
	if (c == '-') {
		token = n == '=' ? TK_OP_ASSIGN_SUB : (n == '>' ? TK_FORWARD_ARROW : TK_OP_SUB);
		size = (n == '=' || n == '>') ? 2 : 1;
	} else if (c == '&' || c == '|') {
		bool amp = c == '&';
		token = n == c ? (amp ? TK_OP_AND : TK_OP_OR) : (n == '=' ? (amp ? TK_OP_ASSIGN_BIT_AND : TK_OP_ASSIGN_BIT_OR) : (amp ? TK_OP_BIT_AND : TK_OP_BIT_OR));
		size = (n == c || n == '=') ? 2 : 1;
	} else if (c == '<' || c == '>') {
		bool less = c == '<';
		if (n == '=') {
			token = less ? TK_OP_LESS_EQUAL : TK_OP_GREATER_EQUAL;
			size = 2;
		} else if (n == c && _peek(2) == '=') {
			token = less ? TK_OP_ASSIGN_SHIFT_LEFT : TK_OP_ASSIGN_SHIFT_RIGHT;
			size = 3;
		} else if (n == c) {
			token = less ? TK_OP_SHIFT_LEFT : TK_OP_SHIFT_RIGHT;
			size = 2;
		} else {
			token = less ? TK_OP_LESS : TK_OP_GREATER;
		}
	}
	if (token == TK_EMPTY) {
		return false;
	}
	// Pushed before the position moves, so the token carries the column of its first character.
	_make_token(token);
	code_pos += size;
	column += size;
	return true;
}

void QVScriptTokenizerText::_scan_newline() {
	line++;
	code_pos++;
	column = 1;
	int indent = 0;
	int tabs = 0;
	bool space_seen = false;
	for (int i = code_pos; i < len; i++) {
		CharType c = _code[i];
		if (c == '\t') {
			if (space_seen) {
				_make_error("Spaces used before tabs on a line");
				return;
			}
			tabs++;
		} else if (c == ' ') {
			space_seen = true;
		} else {
			break;
		}
		indent++;
	}
	_make_newline(indent, tabs);
}

// A backslash that joins the next line: the column keeps counting.
void QVScriptTokenizerText::_scan_continuation() {
	code_pos++;
	column++;
	if (_peek(0) == '\r') {
		code_pos++;
		column++;
	}
	if (code_pos >= len || _code[code_pos] != '\n') {
		_make_error("Expected newline after '\\'.");
		return;
	}
	code_pos++;
	column++;
	line++;
	while (code_pos < len && (_code[code_pos] == ' ' || _code[code_pos] == '\t')) {
		code_pos++;
		column++;
	}
}

// Collects the literal into str while the flags record its form, then checks the last character
// and converts. An unfinished literal such as "0x", "1." or "3e" is refused because its last
// character is not a digit. A character that fits no form ends the number: "12a" gives 12 and then
// the word "a".
void QVScriptTokenizerText::_scan_number() {
	bool period = false, exponent = false, hexa = false, bin = false, sign = false;
	String str;
	int i = 0;
	for (; code_pos + i < len; i++) {
		CharType c = _code[code_pos + i];
		// True only for the second character after a plain "0", the one place where 'x' or 'b' may
		// mark a base. The test on i also refuses "0_x1".
		bool only_zero = str.length() == 1 && str[0] == '0' && i == 1;
		if (c == '.') {
			if (period || exponent) {
				_make_error("Invalid numeric constant at '.'");
				return;
			} else if (bin) {
				_make_error("Invalid binary constant at '.'");
				return;
			} else if (hexa) {
				_make_error("Invalid hexadecimal constant at '.'");
				return;
			}
			period = true;
		} else if (c == 'x') {
			if (hexa || bin || !only_zero) {
				_make_error("Invalid numeric constant at 'x'");
				return;
			}
			// Once hexa is set, the branch below takes 'b' and 'e' as digits before they can be
			// read as a base mark or an exponent. This order is what lets "0xbe" through.
			hexa = true;
		} else if (hexa && (_is_digit(c) || _is_hex_letter(c))) {
			// collected below
		} else if (c == 'b') {
			if (bin || !only_zero) {
				_make_error("Invalid numeric constant at 'b'");
				return;
			}
			bin = true;
			hexa = false;
		} else if (c == 'e') {
			if (exponent || bin) {
				_make_error("Invalid numeric constant at 'e'");
				return;
			}
			exponent = true;
		} else if (_is_digit(c)) {
			// collected below
		} else if ((c == '-' || c == '+') && exponent) {
			if (sign) {
				_make_error("Invalid numeric constant at '-'");
				return;
			}
			sign = true;
		} else if (c == '_') {
			// Underscores are dropped from the text but still counted in i: "1_000" converts as
			// "1000" and moves the position by 5.
			continue;
		} else {
			break;
		}
		str += c;
	}
	CharType last = str.length() ? str[str.length() - 1] : 0;
	if (!_is_digit(last) && !(hexa && _is_hex_letter(last))) {
		_make_error("Invalid numeric constant: " + str);
		return;
	}
	// The position moves before the constant is made, so a number carries the column just past its
	// last character, while words and operators carry their first.
	code_pos += i;
	column += i;
	Variant value;
	if (hexa) {
		value = str.hex_to_int64(true);
	} else if (bin) {
		value = bin_to_int64(str);
	} else if (period || exponent) {
		value = str.to_double();
	} else {
		value = str.to_int64();
	}
	_make_constant(value, line, column);
}

// code_pos has to stand on the opening quote. i is the offset from there, and the position moves
// only once the whole literal has been read.
void QVScriptTokenizerText::_scan_string(bool p_node_path) {
	enum Quote {
		SINGLE,
		DOUBLE,
		TRIPLE
	};
	CharType open = _code[code_pos];
	Quote quote = open == '\'' ? SINGLE : DOUBLE;
	int i = 1;
	// Only double quotes have a triple form. An empty "" stays DOUBLE as long as no third quote
	// follows.
	if (quote == DOUBLE && _peek(1) == '"' && _peek(2) == '"') {
		quote = TRIPLE;
		i = 3;
	}
	String str;
	bool at_cursor = false;
	while (true) {
		if (code_pos + i >= len || _code[code_pos + i] == 0) {
			_make_error("Unterminated String");
			return;
		}
		CharType c = _code[code_pos + i];
		if (quote == TRIPLE && c == '"' && _peek(i + 1) == '"' && _peek(i + 2) == '"') {
			// Leaves i on the last of the three quotes, so both forms end with i on their final
			// quote and the shared code after the loop steps over just one.
			i += 2;
			break;
		}
		if (quote != TRIPLE && c == open) {
			break;
		}
		// A raw line break is allowed only between triple quotes, where it must be counted so that
		// later tokens get the right line.
		if (c == '\n') {
			if (quote != TRIPLE) {
				_make_error("Unexpected EOL at String.");
				return;
			}
			line++;
			column = 1;
		}
		// The cursor mark ends the string early. It is not consumed, so the constant holds the
		// text before it and the next scan yields TK_CURSOR.
		if (c == 0xFFFF) {
			at_cursor = true;
			break;
		}
		if (c != '\\') {
			str += c;
			i++;
			continue;
		}
		if (code_pos + i + 1 >= len || _peek(i + 1) == 0) {
			_make_error("Unterminated String");
			return;
		}
		CharType next = _peek(i + 1);
		CharType res = 0;
		switch (next) {
			case 'a': res = 7; break;
			case 'b': res = 8; break;
			case 'f': res = 12; break;
			case 'n': res = 10; break;
			case 'r': res = 13; break;
			case 't': res = 9; break;
			case 'v': res = 11; break;
			case '\'':
			case '"':
			case '\\':
			case '/':
				res = next;
				break;
			case 'u': {
				for (int k = 0; k < 4; k++) {
					int at = i + 2 + k;
					if (code_pos + at >= len || _peek(at) == 0) {
						_make_error("Unterminated String");
						return;
					}
					CharType h = _peek(at);
					if (!_is_digit(h) && !_is_hex_letter(h)) {
						_make_error("Malformed hex constant in string");
						return;
					}
					res = (res << 4) | _hex_value(h);
				}
				i += 4;
			} break;
			default:
				_make_error("Invalid escape sequence");
				return;
		}
		str += res;
		i += 2;
	}
	code_pos += i;
	column += i;
	if (p_node_path) {
		_make_constant(NodePath(str), line, column);
	} else {
		_make_constant(str, line, column);
	}
	if (!at_cursor) {
		code_pos++;
		column++;
	}
}

// A cache with one slot per hash value, which saves building a String and a StringName for names
// that repeat. Words that share a slot simply replace each other; the comparison of the full text
// keeps a collision from returning the wrong name. The length must be above zero, as an unused
// slot has an empty text, and _scan_word passes at least 1.
StringName QVScriptTokenizerText::_intern(const CharType *p_word, int p_length) {
	uint32_t hash = 2166136261u;
	for (int i = 0; i < p_length; i++) {
		hash = (hash ^ uint32_t(p_word[i])) * 16777619u;
	}
	CachedName &slot = name_cache[hash % NAME_CACHE_SIZE];
	if (slot.text.length() != p_length || memcmp(slot.text.ptr(), p_word, p_length * sizeof(CharType)) != 0) {
		slot.text = String(p_word, p_length);
		slot.name = StringName(slot.text);
	}
	return slot.name;
}

void QVScriptTokenizerText::_scan_word() {
	// The caller has already checked the first character, so the scan starts at the second, where
	// digits are allowed too.
	int i = 1;
	while (code_pos + i < len) {
		CharType c = _code[code_pos + i];
		if (!_is_word_start(c) && !_is_digit(c)) {
			break;
		}
		i++;
	}
	const CharType *word = _code + code_pos;
	Word w;
	if (!classify_word(word, i, w)) {
		_make_identifier(_intern(word, i));
	} else if (w.token == TK_CONSTANT) {
		// Value 0 is null, 1 is false and 2 is true, as entered in WordTable.
		_make_constant(w.value ? Variant(w.value == 2) : Variant(), line, column);
	} else if (w.token == TK_BUILT_IN_TYPE) {
		_make_type(Variant::Type(w.value));
	} else if (w.token == TK_BUILT_IN_FUNC) {
		_make_built_in_func(QVScriptFunctions::Function(w.value));
	} else {
		_make_token(w.token);
	}
	code_pos += i;
	column += i;
}

// Pushes exactly one token per call, which advance and set_code rely on when they count steps.
// Blanks, and a backslash that joins lines, go round the loop again without a token.
void QVScriptTokenizerText::_advance() {
	if (error_flag) {
		_make_error(last_error);
		return;
	}
	while (true) {
		// Repeats at the end of the text, so looking ahead past it keeps finding TK_EOF.
		if (code_pos >= len) {
			_make_token(TK_EOF);
			return;
		}
		CharType c = _code[code_pos];
		switch (c) {
			case 0:
				_make_token(TK_EOF);
				code_pos++;
				return;
			case ' ':
			case '\t':
			case '\r':
				code_pos++;
				column++;
				continue;
			case '\n':
				_scan_newline();
				return;
			case '#':
				// The column is not counted through a comment, since the newline that follows
				// resets it to 1.
				while (code_pos < len && _code[code_pos] != '\n' && _code[code_pos] != 0) {
					code_pos++;
				}
				if (code_pos < len && _code[code_pos] == '\n') {
					_scan_newline();
				} else {
					_make_token(TK_EOF);
				}
				return;
			case '\\':
				_scan_continuation();
				// The error token has already been pushed, so going on would add a second one in
				// the same call.
				if (error_flag) {
					return;
				}
				continue;
			case '"':
			case '\'':
				_scan_string(false);
				return;
			case '@':
				if (_peek(1) == '"' || _peek(1) == '\'') {
					// Steps over the '@' because _scan_string expects to start at the quote.
					code_pos++;
					column++;
					_scan_string(true);
				} else {
					_make_error("Unexpected '@'");
				}
				return;
			case 0xFFFF:
				_make_token(TK_CURSOR);
				code_pos++;
				column++;
				return;
			default:
				break;
		}
		// Has to come before the test for a lone '.', so that ".5" is read as a number and not as
		// a period and a 5.
		if (_is_digit(c) || (c == '.' && _is_digit(_peek(1)))) {
			_scan_number();
		} else if (c == '.') {
			_make_token(TK_PERIOD);
			code_pos++;
			column++;
		} else if (_is_word_start(c)) {
			_scan_word();
		} else if (!_scan_operator(c)) {
			_make_error("Unknown character");
		}
		return;
	}
}

// _code points into the member copy, which keeps the text alive while it is scanned, so the copy
// is made before the pointer is taken. The name cache is kept, as its names do not depend on the
// source.
void QVScriptTokenizerText::set_code(const String &p_code) {
	code = p_code;
	len = code.length();
	_code = len ? code.ptr() : nullptr;
	code_pos = 0;
	line = 1;
	column = 1;
	tk_rb_pos = 0;
	error_flag = false;
	last_error = "";
	// Fills one token for the current position and MAX_LOOKAHEAD after it. Scanning therefore runs
	// ahead of the current token, and an error can already be in the ring while valid tokens
	// before it are still being read.
	for (int i = 0; i < MAX_LOOKAHEAD + 1; i++) {
		_advance();
	}
}

// Each step scans one new token at the far end of the look-ahead. An amount of zero or less is
// reported and changes nothing.
void QVScriptTokenizerText::advance(int p_amount) {
	ERR_FAIL_COND(p_amount <= 0);
	for (int i = 0; i < p_amount; i++) {
		_advance();
	}
}

// Allows offsets from -MAX_LOOKAHEAD + 1 to MAX_LOOKAHEAD - 1 and returns m_retval from the
// calling function for others. It expands to several statements and declares ofs, so it needs a
// parameter named p_offset and cannot stand as the body of an if without braces.
#define QV_CHECK_OFFSET(m_retval)                              \
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, m_retval); \
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, m_retval);  \
	int ofs = _slot(p_offset)

// A bad offset gives TK_ERROR too, the kind a real scan error has.
QVScriptTokenizer::Token QVScriptTokenizerText::get_token(int p_offset) const {
	QV_CHECK_OFFSET(TK_ERROR);
	return tk_rb[ofs].type;
}

// The reference points into the ring, so copy the value if it has to outlive later calls to
// advance. On failure it refers to slot 0, only because a reference must bind to something; that
// value means nothing to the caller.
const Variant &QVScriptTokenizerText::get_token_constant(int p_offset) const {
	QV_CHECK_OFFSET(tk_rb[0].constant);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_CONSTANT, tk_rb[0].constant);
	return tk_rb[ofs].constant;
}

StringName QVScriptTokenizerText::get_token_identifier(int p_offset) const {
	QV_CHECK_OFFSET(StringName());
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_IDENTIFIER, StringName());
	return tk_rb[ofs].identifier;
}

QVScriptFunctions::Function QVScriptTokenizerText::get_token_built_in_func(int p_offset) const {
	QV_CHECK_OFFSET(QVScriptFunctions::FUNC_MAX);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_BUILT_IN_FUNC, QVScriptFunctions::FUNC_MAX);
	return QVScriptFunctions::Function(tk_rb[ofs].vtype);
}

// NIL marks failure. No entry of type_list with a text has that type, so get_token_literal then
// ends in its own error.
Variant::Type QVScriptTokenizerText::get_token_type(int p_offset) const {
	QV_CHECK_OFFSET(Variant::NIL);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_BUILT_IN_TYPE, Variant::NIL);
	return Variant::Type(tk_rb[ofs].vtype);
}

int QVScriptTokenizerText::get_token_line(int p_offset) const {
	QV_CHECK_OFFSET(-1);
	return tk_rb[ofs].line;
}

int QVScriptTokenizerText::get_token_column(int p_offset) const {
	QV_CHECK_OFFSET(-1);
	return tk_rb[ofs].col;
}

// Valid only on a newline token, which describes the line that follows it. The 0 given on failure
// looks the same as an unindented line, so check the kind first.
int QVScriptTokenizerText::get_token_line_indent(int p_offset) const {
	QV_CHECK_OFFSET(0);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_NEWLINE, 0);
	return int(Vector2(tk_rb[ofs].constant).x);
}

int QVScriptTokenizerText::get_token_line_tab_indent(int p_offset) const {
	QV_CHECK_OFFSET(0);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_NEWLINE, 0);
	return int(Vector2(tk_rb[ofs].constant).y);
}

// The message was stored in the constant field by _make_error, and is converted back to a String
// here.
String QVScriptTokenizerText::get_token_error(int p_offset) const {
	QV_CHECK_OFFSET(String());
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_ERROR, String());
	return tk_rb[ofs].constant;
}
