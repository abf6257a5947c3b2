// The token set and the source text scanner: the numbering and names that
// files and messages depend on, the scan of every literal form with its
// position, and every scan error.

#include "modules/qvscript/qvscript_tokenizer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"
#include "tests/modules/qvscript/token_dump.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Runs short sources through the text tokenizer and compares the result with numbers and strings
// held in tables. The scan tables go through scan, which loads one source into a new tokenizer and
// writes its tokens as one line, so kinds, payloads and positions are compared together. The
// checks of literal names, lookahead and stepping drive a tokenizer directly. An ErrorCapture must
// be alive before the call whose report is wanted.
typedef QVScriptTokenizer T;

std::string scan(const std::string &p_source) {
	QVScriptTokenizerText tt;
	tt.set_code(qv_string(p_source));
	return dump_tokens(tt);
}

// Tokenised files store these numbers, so an enumerator inserted in the middle would change what
// existing files mean. The rows are samples, but an insertion anywhere before TK_CURSOR moves at
// least the last two.
TEST(QVScriptTokenSet, NumbersAndDisplayNamesAreTheFileFormat) {
	struct Case {
		T::Token token;
		int number;
		const char *name;
	};
	const Case cases[] = {
		{ T::TK_EMPTY, 0, "Empty" },
		{ T::TK_BUILT_IN_FUNC, 5, "Built-In Func" },
		{ T::TK_OP_AND, 13, "'and'" },
		{ T::TK_OP_ASSIGN_BIT_XOR, 33, "'^='" },
		{ T::TK_CF_MATCH, 47, "match" },
		{ T::TK_PR_REMOTE, 68, "rpc" },
		{ T::TK_PR_SLAVE, 71, "puppet" },
		{ T::TK_PR_PUPPET, 72, "slave" },
		{ T::TK_NEWLINE, 89, "'\\n'" },
		{ T::TK_CONST_NAN, 94, "NAN" },
		{ T::TK_CURSOR, 97, "Cursor" },
		{ T::TK_MAX, 98, "<error>" },
	};
	// Opened before the loop because looking up TK_MAX reports an error besides returning its
	// name.
	ErrorCapture errors;
	for (const Case &c : cases) {
		EXPECT_EQ(int(c.token), c.number);
		EXPECT_EQ(qv_utf8(T::get_token_name(c.token)), c.name) << c.number;
	}
	EXPECT_EQ(errors.count(), 1u); // only TK_MAX is out of range
	EXPECT_EQ(qv_utf8(QVScriptFunctions::get_func_name(QVScriptFunctions::FUNC_CONVERT)), "convert");
	EXPECT_EQ(qv_utf8(QVScriptFunctions::get_func_name(QVScriptFunctions::FUNC_RANGE)), "range");
	EXPECT_EQ(qv_utf8(QVScriptFunctions::get_func_name(QVScriptFunctions::FUNC_IS_INSTANCE_VALID)), "is_instance_valid");
}

// The two queries are checked apart because they can differ: "slave" is a literal in neither mode,
// yet its text can be read. With variable_safe set, "var" and "Vector2" stop being literals while
// "null" and "name" remain so.
TEST(QVScriptTokenSet, LiteralsStandForNames) {
	struct Case {
		const char *source;
		bool variable_safe;
		bool literal;
		const char *text; // of get_token_literal; nullptr: reports a failure
	};
	const Case cases[] = {
		{ "puppet", true, true, "puppet" },
		{ "slave", true, false, "slave" },
		{ "slave", false, false, "slave" },
		{ "var", true, false, "var" },
		{ "var", false, true, "var" },
		{ "5", true, false, nullptr },
		{ "5", false, false, nullptr },
		{ "null", true, true, "null" },
		{ "false", true, true, "false" },
		{ "!", false, false, "not" },
		{ "and", false, false, nullptr },
		{ "&&", false, false, nullptr },
		{ "Vector2", false, true, "Vector2" },
		{ "Vector2", true, false, "Vector2" },
		{ "print", false, true, "print" },
		{ "remote", true, true, "remote" },
		{ "name", true, true, "name" },
		{ "(", false, false, nullptr },
	};
	for (const Case &c : cases) {
		QVScriptTokenizerText tt;
		tt.set_code(qv_string(c.source));
		EXPECT_EQ(tt.is_token_literal(0, c.variable_safe), c.literal) << c.source;
		// Opened after is_token_literal, so the count covers get_token_literal alone.
		ErrorCapture errors;
		std::string text = qv_utf8(tt.get_token_literal());
		if (c.text) {
			EXPECT_EQ(text, c.text) << c.source;
			EXPECT_EQ(errors.count(), 0u) << c.source;
		} else {
			EXPECT_EQ(text, "") << c.source;
			EXPECT_TRUE(errors.has("Method failed. Returning: \"\"")) << c.source;
		}
	}
}

struct ScanCase {
	const char *source;
	// Written as kind(payload)@line:column. A newline's payload is the next line's indentation and
	// the number of tabs in it: a tab and a space give (2,1).
	const char *tokens;
};

// Words and operators carry the column where they start, numbers the column after their last
// character, strings that of the closing quote: in "a  = 1" the 1 stands in column 6 and is
// reported at 7. A line break that is escaped or inside a triple-quoted string raises the line
// without resetting the column, so the three-line string ends at 3:11.
TEST(QVScriptScanner, TokensWithPositions) {
	const ScanCase cases[] = {
		{ "", "EOF@1:1" },
		{ "a  = 1\n  b", "Identifier(a)@1:1 '='@1:4 Constant(int:1)@1:7 '\\n'(2,0)@2:1 Identifier(b)@2:3 EOF@2:4" },
		{ "a\r\rb", "Identifier(a)@1:1 Identifier(b)@1:4 EOF@1:5" },
		{ "a\r\nb", "Identifier(a)@1:1 '\\n'(0,0)@2:1 Identifier(b)@2:1 EOF@2:2" },
		{ "a\n\t x", "Identifier(a)@1:1 '\\n'(2,1)@2:1 Identifier(x)@2:3 EOF@2:4" },
		{ "a\n\n  b", "Identifier(a)@1:1 '\\n'(0,0)@2:1 '\\n'(2,0)@3:1 Identifier(b)@3:3 EOF@3:4" },
		{ "x = \\\n  5", "Identifier(x)@1:1 '='@1:3 Constant(int:5)@2:10 EOF@2:10" },
		{ "a # note\nb", "Identifier(a)@1:1 '\\n'(0,0)@2:1 Identifier(b)@2:1 EOF@2:2" },
		{ "a # note", "Identifier(a)@1:1 EOF@1:3" },
		{ "0x1f 0b101 1_000_000", "Constant(int:31)@1:5 Constant(int:5)@1:11 Constant(int:1000000)@1:21 EOF@1:21" },
		{ "1e3 1.5 .5", "Constant(float:1000)@1:4 Constant(float:1.5)@1:8 Constant(float:0.5)@1:11 EOF@1:11" },
		{ "0b12 0X1", "Constant(int:0)@1:5 Constant(int:0)@1:7 Identifier(X1)@1:7 EOF@1:9" },
		{ "12abc", "Constant(int:12)@1:3 Identifier(abc)@1:3 EOF@1:6" },
		{ "0xFF", "Constant(int:255)@1:5 EOF@1:5" },
		{ "a.b", "Identifier(a)@1:1 '.'@1:2 Identifier(b)@1:3 EOF@1:4" },
		{ "&& || ! and or not", "'and'@1:1 'or'@1:4 'not'@1:7 'and'@1:9 'or'@1:13 'not'@1:16 EOF@1:19" },
		{ "<<= >>= << >> <= >= < > -> -= - != ==", "'<<='@1:1 '>>='@1:5 '<<'@1:9 '>>'@1:12 '<='@1:15 '>='@1:18 '<'@1:21 '>'@1:23 '->'@1:25 '-='@1:28 '-'@1:31 '!='@1:33 '=='@1:36 EOF@1:38" },
		{ "+= *= /= %= ^= &= |= & | ^ ~", "'+='@1:1 '*='@1:4 '/='@1:7 '%='@1:10 '^='@1:13 '&='@1:16 '|='@1:19 '&'@1:22 '|'@1:24 '^'@1:26 '~'@1:28 EOF@1:29" },
		{ "([{}]),;:?$", "'('@1:1 '['@1:2 '{'@1:3 '}'@1:4 ']'@1:5 ')'@1:6 ','@1:7 ';'@1:8 ':'@1:9 '?'@1:10 '$'@1:11 EOF@1:12" },
		{ "null nullx true print Vector2 remote self PI _ INF", "Constant(Nil:Null)@1:1 Identifier(nullx)@1:6 Constant(bool:True)@1:12 Built-In Func(63)@1:17 Built-In Type(5)@1:23 rpc@1:31 Self@1:38 PI@1:43 _@1:46 INF@1:48 EOF@1:51" },
		{ "slave puppet", "puppet@1:1 slave@1:7 EOF@1:13" },
		{ "\"a\\tb\\u0041\"", "Constant(String:a\tbA)@1:12 EOF@1:13" },
		{ "'it''s'", "Constant(String:it)@1:4 Constant(String:s)@1:7 EOF@1:8" },
		{ "\"\"\"a\nb\nc\"\"\"", "Constant(String:a\nb\nc)@3:11 EOF@3:12" },
		{ "\"\"\"a\"\"b\"\"\"", "Constant(String:a\"\"b)@1:10 EOF@1:11" },
		{ "@\"a/b\"", "Constant(NodePath:a/b)@1:6 EOF@1:7" },
		{ "x\xef\xbf\xbfy", "Identifier(x)@1:1 Cursor@1:2 Identifier(y)@1:3 EOF@1:4" },
		{ "a\0b", "Identifier(a)@1:1 EOF@1:2" },
	};
	for (const ScanCase &c : cases) {
		EXPECT_EQ(scan(c.source), c.tokens) << c.source;
	}
	// A zero code unit ends the text for every consumer.
	QVScriptTokenizerText tt;
	// Built piece by piece, since a const char * row ends at its first zero and reaches the
	// scanner as plain "a".
	String with_zero = "a";
	with_zero += CharType(0);
	with_zero += "b";
	tt.set_code(with_zero);
	EXPECT_EQ(dump_tokens(tt), "Identifier(a)@1:1 EOF@1:2");
}

// A failing dump stops at its error token, with no EOF. For the unfinished triple-quoted string
// the line is the one reached but the column is where the literal began, hence 2:1. The last row
// is a counterexample: "1_" is accepted as 1.
TEST(QVScriptScanner, ErrorsAreTokensAtTheLiteralsStart) {
	const ScanCase cases[] = {
		{ "a `", "Identifier(a)@1:1 Error(Unknown character)@1:3" },
		{ "a @b", "Identifier(a)@1:1 Error(Unexpected '@')@1:3" },
		{ "x = \\ 5", "Identifier(x)@1:1 '='@1:3 Error(Expected newline after '\\'.)@1:6" },
		{ "a\n \tb", "Identifier(a)@1:1 Error(Spaces used before tabs on a line)@2:1" },
		{ " 'abc", "Error(Unterminated String)@1:2" },
		{ "\"ab\ncd\"", "Error(Unexpected EOL at String.)@1:1" },
		{ "\"a\\q\"", "Error(Invalid escape sequence)@1:1" },
		{ "\"\\u00G1\"", "Error(Malformed hex constant in string)@1:1" },
		{ "\"\\u00", "Error(Unterminated String)@1:1" },
		{ "@'a", "Error(Unterminated String)@1:2" },
		{ "\"\"\"a\nb", "Error(Unterminated String)@2:1" },
		{ "1.2.3", "Error(Invalid numeric constant at '.')@1:1" },
		{ "0b1.1", "Error(Invalid binary constant at '.')@1:1" },
		{ "0x1.5", "Error(Invalid hexadecimal constant at '.')@1:1" },
		{ "10x", "Error(Invalid numeric constant at 'x')@1:1" },
		{ "0b1b", "Error(Invalid numeric constant at 'b')@1:1" },
		{ "1e2e", "Error(Invalid numeric constant at 'e')@1:1" },
		{ "1e+-2", "Error(Invalid numeric constant at '-')@1:1" },
		{ "1e", "Error(Invalid numeric constant: 1e)@1:1" },
		{ "x = 1_", "Identifier(x)@1:1 '='@1:3 Constant(int:1)@1:7 EOF@1:7" },
	};
	for (const ScanCase &c : cases) {
		EXPECT_EQ(scan(c.source), c.tokens) << c.source;
	}
}

TEST(QVScriptScanner, ErrorRepeatsAndOffsetsAreChecked) {
	QVScriptTokenizerText tt;
	tt.set_code("`");
	// Looking ahead does not get past a scan error: offsets 0 to 3 all give the same one.
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(tt.get_token(i), T::TK_ERROR);
		EXPECT_EQ(qv_utf8(tt.get_token_error(i)), "Unknown character");
	}
	tt.set_code("a b");
	EXPECT_EQ(tt.get_token(-1), T::TK_EMPTY); // a slot no scan has reached yet
	ErrorCapture errors;
	// Offsets 4 and -4 are outside the lookahead window. A kind query answers TK_ERROR there and a
	// line query -1; the report is what tells this from a scan error.
	EXPECT_EQ(tt.get_token(4), T::TK_ERROR);
	EXPECT_TRUE(errors.has("Condition \"p_offset >= MAX_LOOKAHEAD\" is true. Returned: TK_ERROR"));
	EXPECT_EQ(tt.get_token(-4), T::TK_ERROR);
	EXPECT_TRUE(errors.has("Condition \"p_offset <= -MAX_LOOKAHEAD\" is true. Returned: TK_ERROR"));
	EXPECT_EQ(tt.get_token_line(4), -1);
	EXPECT_EQ(String(tt.get_token_identifier(2)), String()); // EOF is no identifier
	EXPECT_TRUE(errors.has("Condition \"tk_rb[ofs].type != TK_IDENTIFIER\" is true. Returned: StringName()"));
	// Cleared so that only a report from advance(0) can meet the next check. That call must also
	// leave the cursor on "a".
	errors.clear();
	tt.advance(0);
	EXPECT_TRUE(errors.has("Condition \"p_amount <= 0\" is true."));
	EXPECT_EQ(String(tt.get_token_identifier()), "a");
	// Steps over "a" and "b" to the end; consumed tokens stay readable behind the cursor, so
	// offset -2 is "a".
	tt.advance(2);
	EXPECT_EQ(tt.get_token(), T::TK_EOF);
	EXPECT_EQ(tt.get_token(-2), T::TK_IDENTIFIER);
	tt.advance(5);
	EXPECT_EQ(tt.get_token(), T::TK_EOF); // the end repeats
}

TEST(QVScriptScanner, BinaryOverflowSaturatesWithAReport) {
	ErrorCapture errors;
	// A one and 64 zeros is 2^64, too large for a signed 64-bit integer, so the value stops at
	// 2^63 - 1. The source has 67 characters, which puts both tokens in column 68.
	std::string source = "0b1" + std::string(64, '0');
	EXPECT_EQ(scan(source), "Constant(int:9223372036854775807)@1:" + std::to_string(source.size() + 1) + " EOF@1:" + std::to_string(source.size() + 1));
	EXPECT_TRUE(errors.has("Condition \"overflow\" is true."));
}

} // namespace

} // namespace QV_TEST_UNIT
