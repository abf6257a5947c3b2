// The parser: the corpus of scripts with the tree or the error each must
// give (from source and from its tokenised form), the mended faults, the
// bounds on nesting, and the parser's ownership of its nodes.

#include "modules/qvscript/qvscript_parser.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "tests/modules/qvscript/qvscript_corpus.h"
#include "tests/modules/qvscript/global_names.h"
#include "tests/modules/qvscript/tree_dump.h"
#include "tests/support/error_capture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

typedef QVScriptParser P;

// "OK" and the tree, or "error line:column: message".
std::string outcome(P &p_parser, Error p_err, bool p_columns = true) {
	if (p_err == OK) {
		return "OK\n" + TreeDump::dump(static_cast<const P::ClassNode *>(p_parser.get_parse_tree()));
	}
	std::string where = std::to_string(p_parser.get_error_line());
	if (p_columns) {
		where += ":" + std::to_string(p_parser.get_error_column());
	}
	return "error " + where + ": " + qv_utf8(p_parser.get_error());
}

std::string parse(const std::string &p_source, bool p_tree = false) {
	P parser;
	std::string result = outcome(parser, parser.parse(qv_string(p_source), "res://"));
	if (!p_tree && result.compare(0, 2, "OK") == 0) {
		return "OK";
	}
	return result;
}

std::string repeated(const std::string &p_text, int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++) {
		s += p_text;
	}
	return s;
}

std::string trimmed(std::string p_text) {
	while (!p_text.empty() && p_text.back() == '\n') {
		p_text.pop_back();
	}
	return p_text;
}

TEST(QVScriptParserCorpus, EveryScriptGivesItsTreeOrError) {
	GlobalNames names;
	std::vector<CorpusScript> corpus = load_corpus();
	ASSERT_GT(corpus.size(), 20u);
	ErrorCapture errors;
	for (const CorpusScript &script : corpus) {
		if (script.expected.compare(0, 7, "tokens:") == 0) {
			continue;
		}
		P parser;
		std::string got = trimmed(outcome(parser, parser.parse(qv_string(script.source), "res://")));
		bool tree = script.expected.find('\n') != std::string::npos || script.expected.compare(0, 5, "error") == 0;
		EXPECT_EQ(tree ? got : got.substr(0, 2), script.expected) << script.name;

		// The tokenised form parses to the same tree, or fails on the same
		// line with the same message (tokenised files keep no columns).
		Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string(qv_string(script.source));
		if (bytes.size() == 0 || got.find("Mixed tabs") != std::string::npos) {
			continue; // a scan error: nothing to load; tab counts are not stored
		}
		P from_bytes;
		std::string got_bytes = trimmed(outcome(from_bytes, from_bytes.parse_bytecode(bytes, "res://"), false));
		std::string expected_bytes = got;
		if (expected_bytes.compare(0, 5, "error") == 0) {
			size_t colon = expected_bytes.find(':');
			size_t end = expected_bytes.find(':', colon + 1);
			expected_bytes = expected_bytes.substr(0, colon) + expected_bytes.substr(end);
		}
		EXPECT_EQ(got_bytes, expected_bytes) << script.name << " (tokenised)";
	}
}

struct ErrorCase {
	const char *source;
	const char *expected;
};

TEST(QVScriptParser, MessagesAndPositions) {
	const ErrorCase cases[] = {
		{ "", "OK" },
		{ "var s = 'open", "error 1:9: Parse error: Unterminated String" },
		{ "func f():\n\tbreakpoint x", "error 2:13: Expected end of statement (\"breakpoint\"), got Identifier (\"x\") instead." },
		{ "func f():\n\tbreakpoint (", "error 2:13: Expected end of statement (\"breakpoint\"), got '(' instead." },
		{ "func f():\n    if true:\n        pass\n      pass", "error 4:1: Unindent does not match any outer indentation level." },
		{ "func f():\n    if x\n        pass", "error 2:8: ':' expected at end of line." },
		{ "foo()", "error 1:1: Unexpected token: Identifier:foo" },
		{ "if x:\n\tpass", "error 1:1: Unexpected token: if:" },
		{ "5", "error 1:2: Unexpected constant of type: int" },
		{ "const A = 1\nextends Node", "error 2:1: \"extends\" must be used before anything else." },
		{ "func f(a = 1, b):\n\tpass", "error 1:16: Default parameter expected." },
		{ "func f():\n\tpass\nfunc f():\n\tpass", "error 3:7: The function \"f\" already exists in this class (at line 1)." },
		{ "const A = f()", "error 1:14: Expected a constant expression." },
		{ "enum {A = 1.5}", "error 1:14: Expected an integer value for \"enum\"." },
		{ "func f():\n\tvar x = sin()", "error 2:15: Too few arguments for 'sin' intrinsic function." },
		{ "func f():\n\tvar x = Vector2.FOO", "error 2:21: Static constant  'FOO' not present in built-in type Vector2." },
		{ "func f():\n\tbreak", "error 2:2: Unexpected keyword \"break\" outside a loop." },
		{ "func f():\n\ta = b = c", "error 2:8: Unexpected assign." },
		{ "func f():\n\ta + not b", "error 2:11: Unexpected two consecutive operators." },
		{ "func f():\n\tmatch x:\n\t\t1, var a:\n\t\t\tpass", "error 3:11: Cannot use bindings with multipattern." },
		{ "func f():\n\tvar d = {'a': 1, a = 2}", "error 2:24: Duplicate key found in Dictionary literal" },
		// Keys are duplicates when equal: distinct keys of a type without an
		// order are kept, and an int and a float are different keys.
		{ "func f():\n\tvar d = {Color.red: 1, Color.blue: 2}", "OK" },
		{ "func f():\n\tvar d = {Color.red: 1, Color.red: 2}", "error 2:37: Duplicate key found in Dictionary literal" },
		{ "func f():\n\tvar d = {1: 0, 1.0: 0}", "OK" },
		{ "func f():\n\treturn 1 + 'x'", "error 2:16: Invalid operands for operator" },
	};
	ErrorCapture errors;
	for (const ErrorCase &c : cases) {
		EXPECT_EQ(parse(c.source), c.expected) << c.source;
	}
}

TEST(QVScriptParser, ConstantRangeLoopsCountExactly) {
	const struct {
		const char *loop, *iterates;
	} cases[] = {
		// Bounds a float32 cannot hold stay a call (its int bounds are exact)
		// instead of becoming a rounded Vector2.
		{ "range(16777216, 16777219)", "(call builtin:range int:16777216 int:16777219)" },
		{ "range(3000000000)", "int:3000000000" },
		{ "range(2, 5)", "Vector2:(2, 5)" },
		// A call kept for a long loop would build an array of gigabytes, or
		// none (and loop no time): long loops take the rounded vector.
		{ "range(16777217, 17825793)", "(call builtin:range int:16777217 int:17825793)" },
		{ "range(16777217, 17825794)", "Vector2:(16777216, 17825794)" },
		{ "range(1, 300000001, 3)", "Vector3:(1, 300000000, 3)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(parse(std::string("func f():\n\tfor i in ") + c.loop + ":\n\t\tpass", true),
				std::string("OK\nclass <top>\n  func f()\n    for i in ") + c.iterates + "\n")
				<< c.loop;
	}
}

TEST(QVScriptParser, ReturnAfterIfStillReturns) {
	P parser;
	ASSERT_EQ(parser.parse("func f(c):\n\treturn 1\n\tif c:\n\t\tpass"), OK);
	const P::ClassNode *cls = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_TRUE(cls->functions[0]->body->has_return);
	ASSERT_EQ(parser.parse("func f(c):\n\tif c:\n\t\treturn 1\n\telse:\n\t\treturn 2"), OK);
	cls = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_TRUE(cls->functions[0]->body->has_return);
	ASSERT_EQ(parser.parse("func f(c):\n\tif c:\n\t\treturn 1"), OK);
	cls = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_FALSE(cls->functions[0]->body->has_return);
}

TEST(QVScriptParser, NestingIsBoundedWithAnError) {
	struct Case {
		std::string source;
		std::string message_start;
	};
	std::string deep_parens = "var x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
	std::string long_chain = "var x = 1";
	for (int i = 0; i < 100000; i++) {
		long_chain += "+a";
	}
	// Two flat lists, each short enough, one the first operand of the other.
	std::string deep_chain = "var x = (1";
	for (int i = 0; i < 600; i++) {
		deep_chain += "+a";
	}
	deep_chain += ")";
	for (int i = 0; i < 600; i++) {
		deep_chain += "+a";
	}
	std::string deep_blocks = "func f():\n";
	for (int i = 0; i < 300; i++) {
		deep_blocks += std::string(i + 1, '\t') + "if a:\n";
	}
	deep_blocks += std::string(301, '\t') + "pass\n";
	std::string deep_arrays = "var x = " + std::string(100000, '[');
	std::string deep_calls = "func f():\n\t";
	for (int i = 0; i < 100000; i++) {
		deep_calls += "g(";
	}
	std::string deep_index = "func f():\n\tx";
	for (int i = 0; i < 100000; i++) {
		deep_index += ".a";
	}
	std::string deep_patterns = "func f():\n\tmatch x:\n\t\t" + std::string(100000, '[') + ":\n\t\t\tpass";
	std::string deep_unary = "var x = " + std::string(100000, '-') + "1";
	const Case cases[] = {
		{ deep_parens, "Code is nested too deeply" },
		{ long_chain, "Expression is nested too deeply" },
		{ deep_chain, "Expression is nested too deeply" },
		{ deep_blocks, "Code is nested too deeply" },
		{ deep_arrays, "Code is nested too deeply" },
		{ deep_calls, "Code is nested too deeply" },
		{ deep_index, "Expression is nested too deeply" },
		{ deep_patterns, "Code is nested too deeply" },
		{ deep_unary, "Expression is nested too deeply" },
	};
	for (const Case &c : cases) {
		P parser;
		EXPECT_EQ(parser.parse(qv_string(c.source)), ERR_PARSE_ERROR);
		EXPECT_EQ(qv_utf8(parser.get_error()).compare(0, c.message_start.size(), c.message_start), 0) << qv_utf8(parser.get_error());
	}
	// Well inside the bounds, deep code parses.
	std::string ok_parens = "var x = " + std::string(60, '(') + "1" + std::string(60, ')');
	EXPECT_EQ(parse(ok_parens), "OK");
}

// The nesting cap of 128 levels at its edge, counted with the class and
// the statement or block that holds the brackets: the deepest code the cap
// allows parses, one bracket or block more is refused.
TEST(QVScriptParser, NestingStopsExactlyAtTheCap) {
	struct Case {
		const char *what;
		std::string (*source)(int p_depth);
		int deepest;
	};
	const Case cases[] = {
		{ "parentheses", [](int n) { return "var x = " + std::string(n, '(') + "1" + std::string(n, ')'); }, 126 },
		{ "arrays", [](int n) { return "var x = " + std::string(n, '[') + "1" + std::string(n, ']'); }, 126 },
		{ "blocks", [](int n) {
			std::string s = "func f():\n";
			for (int i = 0; i < n; i++) {
				s += std::string(i + 1, '\t') + "if true:\n";
			}
			return s + std::string(n + 1, '\t') + "pass\n";
		}, 126 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(parse(c.source(c.deepest)), "OK");
		const std::string deeper = parse(c.source(c.deepest + 1));
		EXPECT_NE(deeper.find("Code is nested too deeply (more than 128 levels"), std::string::npos) << deeper;
	}
}

// The bound on the depth of one expression tree at its edge, for each kind
// of level that needs no nesting (brackets, calls and containers meet the
// nesting bound first): a tree at the bound parses, one level deeper is
// refused however it is written. A flat sum takes no recursion to read but
// as deep a tree as it has terms, which every walk after the grammar
// recurses through.
TEST(QVScriptParser, ExpressionDepthStopsExactlyAtTheBound) {
	struct Case {
		const char *what;
		std::string (*expression)(int p_depth);
	};
	const Case cases[] = {
		// Half of the terms in brackets: the depth of the inner list adds
		// to that of the outer one.
		{ "a sum", [](int n) { return "(" + repeated("x + ", n / 2 - 1) + "x)" + repeated(" + x", n - n / 2); } },
		{ "a chain of 'and'", [](int n) { return "(" + repeated("x and ", n / 2 - 1) + "x)" + repeated(" and x", n - n / 2); } },
		{ "prefix operators", [](int n) { return std::string(n - 1, '-') + "x"; } },
		{ "member names", [](int n) { return "x" + repeated(".a", n - 1); } },
		{ "subscripts", [](int n) { return "x" + repeated("[0]", n - 1); } },
	};
	const int bound = 1024;
	const std::string refused = "Expression is nested too deeply (more than " + std::to_string(bound) + " levels).";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(parse("func f(x):\n\treturn " + c.expression(bound) + "\n"), "OK");
		const std::string deeper = parse("func f(x):\n\treturn " + c.expression(bound + 1) + "\n");
		EXPECT_NE(deeper.find(refused), std::string::npos) << deeper;
	}
	// A sum of 600 terms in one flat list.
	EXPECT_EQ(parse("func f(x):\n\treturn " + repeated("x + ", 599) + "x\n"), "OK");
}

// The tokenised form of p_source, whose text constant "a" (when it has
// one) is replaced by p_length letters: a tokenised file names a stored
// constant as often as it likes.
Vector<uint8_t> tokenised_with_long_text(const std::string &p_source, int p_length) {
	const Vector<uint8_t> small = QVScriptTokenizerBuffer::parse_code_string(qv_string(p_source));
	std::string bytes(reinterpret_cast<const char *>(small.ptr()), small.size());
	const std::string a("\x04\0\0\0\x01\0\0\0a\0\0\0", 12); // the text "a", encoded
	const size_t at = bytes.find(a);
	if (at != std::string::npos) {
		const uint32_t n = uint32_t(p_length);
		std::string text("\x04\0\0\0", 4);
		text += std::string(reinterpret_cast<const char *>(&n), 4) + std::string(p_length, 'A') + std::string((4 - p_length % 4) % 4, '\0');
		bytes.replace(at, a.size(), text);
	}
	Vector<uint8_t> out;
	out.resize(int(bytes.size()));
	memcpy(out.ptrw(), bytes.data(), bytes.size());
	return out;
}

// Folding is charged the work the text does not stand for (a stored text
// named again, shared parts each time they are reached), out of a bound per
// fold and a total per parse.
// Small folds still give one constant; a text folded into itself until it
// would take gigabytes, the printing of a list that reaches one long text
// hundreds of times and a format asking for a field of a billion
// characters are left to run with the script, or, declared constant, are
// refused as not constant.
TEST(QVScriptParser, ConstantFoldingWorkIsBounded) {
	std::string chain = "\"a\"";
	std::string listed = "\"a\"";
	for (int i = 0; i < 500; i++) {
		chain += " + \"a\"";
		listed += ", \"a\"";
	}
	struct Case {
		std::string source; // declares "var x" or "const X"
		int text_length; // of the constant "a"
		const char *outcome; // "constant", "expression" or the error
	};
	const Case cases[] = {
		{ "var x = " + chain, 1, "constant" },
		{ "var x = " + chain, 30000, "expression" },
		{ "const X = " + chain, 30000, "Expected a constant expression." },
		{ "const X = str([" + listed + "])", 1, "constant" },
		{ "const X = str([" + listed + "])", 30000, "Expected a constant expression." },
		{ "var x = \"%05d\" % 1", 1, "constant" },
		{ "var x = \"%0999999999d\" % 1", 1, "expression" },
		{ "const X = \"%0*d\" % [999999999, 1]", 1, "Expected a constant expression." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source.substr(0, 40) + " with " + std::to_string(c.text_length));
		P parser;
		std::string outcome;
		if (parser.parse_bytecode(tokenised_with_long_text(c.source, c.text_length), "res://", "res://x.qvc") != OK) {
			outcome = qv_utf8(parser.get_error());
		} else {
			const P::ClassNode *cls = static_cast<const P::ClassNode *>(parser.get_parse_tree());
			const P::Node *value = cls->members.size() ? cls->members[0].expression : cls->constants.front()->value().expression;
			outcome = value->kind == P::Node::NODE_CONSTANT ? "constant" : "expression";
		}
		EXPECT_EQ(outcome, c.outcome);
	}
}

// What the text spells out folds however large it is, from source and from
// the tokenised form alike: tables of numbers and of long texts. So do folds
// of a few MB each, declaration after declaration. What only the folding
// would make stays refused: a text doubled through named constants, a
// format asking for a field of a billion characters, the printing of a list
// that names one text thousands of times, and a long text handled afresh
// declaration after declaration past the parse's total.
TEST(QVScriptParser, LargePlainConstantsFoldAmplifyingOnesAreRefused) {
	std::string numbers = "7";
	for (int i = 0; i < 16; i++) {
		numbers += ", " + numbers;
	}
	const std::string tables = "const T0 = PoolByteArray([" + numbers + "])\nconst T1 = PoolIntArray([" + numbers + "])\n";
	std::string texts = "const S = PoolStringArray([";
	for (char c = 'a'; c < 'f'; c++) {
		texts += std::string(c == 'a' ? "\"" : ", \"") + std::string(1000000, c) + "\"";
	}
	texts += "])\n";
	std::string doubled = "const A0 = \"a\"\n";
	for (int i = 1; i <= 27; i++) {
		doubled += "const A" + std::to_string(i) + " = A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + "\n";
	}
	std::string named = "const A = \"" + std::string(2000, 'a') + "\"\nconst L = [A";
	for (int i = 1; i < 5000; i++) {
		named += ", A";
	}
	named += "]\nconst S = str(L)\n";
	const std::string text = "\"" + std::string(1000000, 'a') + "\"";
	std::string chain = "const T = " + text;
	std::string copies = "const T = " + text + "\n";
	for (int i = 0; i < 6; i++) {
		chain += " + \"\"";
		copies += "const C" + std::to_string(i) + " = T + \"\"\n";
	}
	chain += "\n";
	// Each comparison handles the named text twice and makes nothing: only
	// the parse's total refuses the last of them.
	std::string compared = "const T = " + text + "\n";
	for (int i = 0; i < 70; i++) {
		compared += "const E" + std::to_string(i) + " = T == T\n";
	}
	// A help text of literal pieces, and the length and type of a named
	// table read many times: each handles only what the text spells out.
	std::string help = "const HELP = (\"" + std::string(199, 'h') + "\\n\"";
	for (int i = 1; i < 500; i++) {
		help += " +\n\t\t\"" + std::string(199, 'h') + "\\n\"";
	}
	help += ")\n";
	std::string lengths = "const T = [" + numbers + "]\n";
	for (int i = 0; i < 40; i++) {
		lengths += "const N" + std::to_string(i) + " = len(T)\nconst Y" + std::to_string(i) + " = typeof(T)\n";
	}
	// A tokenised file stores a name once, however many keys spell it: each
	// key after the first is paid for, here well within the parse's total.
	std::string keys = "const S = str([{" + std::string(4000, 'k') + " = 1}";
	for (int i = 1; i < 1100; i++) {
		keys += ", {" + std::string(4000, 'k') + " = 1}";
	}
	keys += "])\n";
	// Printing a number or a node path makes far more text than the value
	// counts for: the text must be paid for before it is made.
	std::string numbers_printed = "const X = -1.7e308\nconst L0 = [X";
	for (int i = 1; i < 100; i++) {
		numbers_printed += ", X";
	}
	std::string few_numbers_printed = numbers_printed + "]\nconst S = str(L0)\n";
	numbers_printed += "]\nconst L1 = [L0";
	for (int i = 1; i < 400; i++) {
		numbers_printed += ", L0";
	}
	numbers_printed += "]\nconst P = PoolStringArray(L1)\n";
	std::string path_printed = "const NP = @\"" + std::string(4000, 'p') + "\"\nconst L = [NP";
	for (int i = 1; i < 2500; i++) {
		path_printed += ", NP";
	}
	path_printed += "]\nconst S = str(L)\n";
	struct Case {
		const char *what;
		std::string source;
		bool folds; // from source
		bool folds_tokenised;
	};
	const Case cases[] = {
		{ "tables of numbers", tables, true, true },
		{ "a table of long texts", texts, true, true },
		{ "a text doubled", doubled, false, false },
		{ "a wide field", "const F = \"%0999999999d\" % 1\n", false, false },
		{ "one text printed thousands of times", named, false, false },
		{ "a long text joined in one chain", chain, true, true },
		{ "a long text handled by declaration after declaration", copies, true, true },
		{ "a long text handled declaration after declaration past the total", compared, false, false },
		{ "one long dictionary key name written thousands of times", keys, true, true },
		{ "a hundred long numbers printed", few_numbers_printed, true, true },
		{ "long numbers printed thousands of times", numbers_printed, false, false },
		{ "a long node path printed thousands of times", path_printed, false, false },
		{ "a help text of five hundred pieces", help, true, true },
		{ "the length and type of a named table read eighty times", lengths, true, true },
	};
	for (const Case &c : cases) {
		for (bool tokenised : { false, true }) {
			SCOPED_TRACE(std::string(c.what) + (tokenised ? ", tokenised" : ", from source"));
			const bool folds = tokenised ? c.folds_tokenised : c.folds;
			P parser;
			const Error err = tokenised ? parser.parse_bytecode(QVScriptTokenizerBuffer::parse_code_string(qv_string(c.source)), "res://", "res://x.qvc") : parser.parse(qv_string(c.source), "res://");
			EXPECT_EQ(err, folds ? OK : ERR_PARSE_ERROR);
			EXPECT_EQ(qv_utf8(parser.get_error()), folds ? "" : "Expected a constant expression.");
		}
	}
}

TEST(QVScriptParser, DependenciesAndClear) {
	P parser;
	ASSERT_EQ(parser.parse("extends 'base.qv'.Inner\n", "res://scripts", false, "", false, nullptr, true), OK);
	ASSERT_EQ(parser.get_dependencies().size(), 1);
	EXPECT_EQ(qv_utf8(parser.get_dependencies().front()->get()), "res://scripts/base.qv");
	parser.clear();
	EXPECT_EQ(parser.get_parse_tree(), nullptr);
	EXPECT_EQ(parser.get_dependencies().size(), 0);
}

TEST(QVScriptParser, DamagedTokenisedFilesFailCleanly) {
	Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string("func f(a):\n\treturn a + 1\n");
	ErrorCapture errors;
	// A file that is no tokenised script at all is refused by the reader,
	// which reports why; nothing was parsed, so the parser has no error.
	{
		Vector<uint8_t> text;
		for (const char *c = "extends Node\n"; *c; c++) {
			text.push_back(uint8_t(*c));
		}
		P parser;
		const size_t reports = errors.count();
		EXPECT_EQ(parser.parse_bytecode(text), ERR_INVALID_DATA);
		EXPECT_GT(errors.count(), reports);
		EXPECT_EQ(parser.get_error(), "");
	}
	// Every cut of the file, and every byte set to each of a few values,
	// is refused by the reader or parses to some result without a fault.
	for (int cut = 0; cut < bytes.size(); cut++) {
		Vector<uint8_t> b = bytes;
		b.resize(cut);
		P parser;
		parser.parse_bytecode(b);
	}
	// Fewer words counted than written: the file has no end word.
	const int words = bytes[20];
	for (int count = 0; count < words; count++) {
		Vector<uint8_t> b = bytes;
		b.write[20] = uint8_t(count);
		P parser;
		parser.parse_bytecode(b);
	}
	const uint8_t values[] = { 0, 1, 0x7f, 0x80, 0xff };
	for (int at = 24; at < bytes.size(); at++) {
		for (uint8_t v : values) {
			Vector<uint8_t> b = bytes;
			b.write[at] = v;
			P parser;
			parser.parse_bytecode(b);
		}
	}
}

} // namespace

namespace {

// Run by hand (--gtest_also_run_disabled_tests) to write the expectation of
// a new corpus script, which is then read and checked by eye.
TEST(QVScriptParserCorpus, DISABLED_WriteMissingExpectations) {
	for (const CorpusScript &script : load_corpus()) {
		if (!script.expected.empty()) {
			continue;
		}
		P parser;
		std::string got = outcome(parser, parser.parse(qv_string(script.source), "res://"));
		std::ofstream(std::string(QV_QVSCRIPT_CORPUS) + "/" + script.name + ".expected") << got;
	}
	// The tokenised forms seed the fuzz target of the tokenised file reader.
	const std::string seeds = std::string(QV_QVSCRIPT_CORPUS) + "/../../../../fuzz/corpus/qvscript_buffer_fuzzer/";
	for (const CorpusScript &script : load_corpus()) {
		Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string(qv_string(script.source));
		if (bytes.size()) {
			std::ofstream(seeds + script.name + ".qvc", std::ios::binary).write((const char *)bytes.ptr(), bytes.size());
		}
	}
}

} // namespace

namespace {

// Errors of inheritance stand at the class's line and the column of the
// token where the grammar stopped (the end of the text here).
TEST(QVScriptParser, InheritanceResolution) {
	GlobalNames names;
	const ErrorCase cases[] = {
		{ "class A extends B:\n\tpass\nclass B:\n\tpass", "OK" },
		{ "class A extends A:\n\tpass", "error 1:6: Cyclic inheritance." },
		{ "class A extends B:\n\tpass\nclass B extends A:\n\tpass", "error 3:6: Cyclic inheritance." },
		{ "extends Nowhere", "error 1:16: Unknown class: \"Nowhere\"" },
		// A single name is looked up in the language's table of global
		// names: engine classes by their script-facing names, constants too.
		{ "extends File", "OK" },
		{ "extends _File", "error 1:14: Unknown class: \"_File\"" },
		{ "extends TYPE_INT", "OK" },
		{ "extends Reference.Foo", "error 1:22: Invalid inheritance (unknown class + subclasses)." },
		{ "extends 'base.qv'", "error 1:18: Couldn't load the base class: res://base.qv" },
		{ "class A:\n\tconst K = 1\n\tclass B extends K:\n\t\tpass", "error 3:7: Constant isn't a class: K" },
	};
	ErrorCapture errors;
	for (const ErrorCase &c : cases) {
		EXPECT_EQ(parse(c.source), c.expected) << c.source;
	}
	P parser;
	ASSERT_EQ(parser.parse("class A extends B:\n\tpass\nclass B:\n\tpass"), OK);
	const P::ClassNode *top = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_EQ(qv_utf8(top->base_type.to_string()), "Reference");
	EXPECT_EQ(top->subclasses[0]->base_type.kind, P::DataType::CLASS);
	EXPECT_EQ(top->subclasses[0]->base_type.class_type, top->subclasses[1]);
	// A relative path needs a base path to resolve against.
	EXPECT_EQ(parser.parse("extends 'base.qv'"), ERR_PARSE_ERROR);
	EXPECT_EQ(qv_utf8(parser.get_error()), "Couldn't resolve relative path for the parent class: base.qv");
}

} // namespace

} // namespace QV_TEST_UNIT
