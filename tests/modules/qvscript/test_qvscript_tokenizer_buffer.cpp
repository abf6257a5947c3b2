// The tokenised script format: the exact bytes the writer produces, the
// reader's answers, its refusal of damaged files, and the round trip of
// every corpus script through it.

#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"
#include "tests/modules/qvscript/qvscript_corpus.h"
#include "tests/modules/qvscript/token_dump.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef QVScriptTokenizer T;
typedef QVScriptTokenizerBuffer B;

std::vector<uint8_t> bytes(const Vector<uint8_t> &p_v) {
	return std::vector<uint8_t>(p_v.ptr(), p_v.ptr() + p_v.size());
}

Vector<uint8_t> to_vector(const std::vector<uint8_t> &p_v) {
	Vector<uint8_t> v;
	v.resize((int)p_v.size());
	for (size_t i = 0; i < p_v.size(); i++) {
		v.write[(int)i] = p_v[i];
	}
	return v;
}

uint32_t u32(const std::vector<uint8_t> &p_b, size_t p_at) {
	return p_b[p_at] | (p_b[p_at + 1] << 8) | (p_b[p_at + 2] << 16) | (uint32_t(p_b[p_at + 3]) << 24);
}

TEST(QVScriptTokenizedFile, WriterLayout) {
	std::vector<uint8_t> b = bytes(B::parse_code_string("x = 1"));
	ASSERT_GE(b.size(), 24u);
	EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "QVSC");
	EXPECT_EQ(u32(b, 4), 13u);
	EXPECT_EQ(u32(b, 8), 1u); // identifiers
	EXPECT_EQ(u32(b, 12), 1u); // constants
	EXPECT_EQ(u32(b, 16), 1u); // line entries
	EXPECT_EQ(u32(b, 20), 4u); // tokens
	// "x": length 4, scrambled bytes
	EXPECT_EQ(u32(b, 24), 4u);
	EXPECT_EQ(b[28], 'x' ^ B::IDENTIFIER_SCRAMBLE);
	EXPECT_EQ(b[29], B::IDENTIFIER_SCRAMBLE);
	// the int 1 in the binary Variant encoding: type 2, then the value
	EXPECT_EQ(u32(b, 32), 2u);
	EXPECT_EQ(u32(b, 36), 1u);
	// line entry (token 0, line 1), then the four one-byte words
	EXPECT_EQ(u32(b, 40), 0u);
	EXPECT_EQ(u32(b, 44), 1u);
	std::vector<uint8_t> words(b.begin() + 48, b.end());
	EXPECT_EQ(words, (std::vector<uint8_t>{ T::TK_IDENTIFIER, T::TK_OP_ASSIGN, T::TK_CONSTANT, T::TK_EOF }));
}

TEST(QVScriptTokenizedFile, SharedEntriesAndWideWords) {
	// y and the second 1 reuse entries; 1.0 is a constant of its own.
	std::vector<uint8_t> b = bytes(B::parse_code_string("x = y\ny = 1 + 1 + 1.0\n\t\tVector2"));
	EXPECT_EQ(u32(b, 8), 2u);
	EXPECT_EQ(u32(b, 12), 2u);
	EXPECT_EQ(u32(b, 16), 3u);
	// identifier index 1 is the word 257, stored as 129, 1, 0, 0
	const uint8_t wide_y[] = { 129, 1, 0, 0 };
	EXPECT_NE(std::search(b.begin(), b.end(), wide_y, wide_y + 4), b.end());

	B reader;
	ASSERT_EQ(reader.set_code_buffer(to_vector(b)), OK);
	EXPECT_EQ(dump_tokens(reader, false),
			"Identifier(x)@1 '='@1 Identifier(y)@1 '\\n'(0)@2 Identifier(y)@2 '='@2 Constant(int:1)@2 '+'@2 "
			"Constant(int:1)@2 '+'@2 Constant(float:1)@2 '\\n'(2)@3 Built-In Type(5)@3 EOF@3");
}

TEST(QVScriptTokenizedFile, IdentifierLengthsArePadded) {
	struct Case {
		const char *name;
		uint32_t stored;
	};
	const Case cases[] = { { "abc", 4 }, { "abcd", 8 }, { "\xc3\xa9t\xc3\xa9", 8 } };
	for (const Case &c : cases) {
		std::vector<uint8_t> b = bytes(B::parse_code_string(qv_string(c.name)));
		if (std::string(c.name)[0] == 'a') {
			EXPECT_EQ(u32(b, 24), c.stored) << c.name;
		}
	}
	// A name outside ASCII is no word for the scanner: it is refused.
	ErrorCapture errors;
	EXPECT_EQ(B::parse_code_string(qv_string("\xc3\xa9t\xc3\xa9")).size(), 0);
	EXPECT_TRUE(errors.has("Method failed. Returning: Vector<uint8_t>()"));
}

TEST(QVScriptTokenizedFile, ReaderAnswers) {
	B reader;
	ASSERT_EQ(reader.set_code_buffer(B::parse_code_string("a b c d\ne f g\n")), OK);
	EXPECT_EQ(reader.get_token_line(2), 1);
	EXPECT_EQ(reader.get_token_line(5), 2);
	EXPECT_EQ(reader.get_token_column(5), 0);
	EXPECT_EQ(reader.get_token(100), T::TK_EOF);
	EXPECT_EQ(reader.get_token(-1), T::TK_EOF);
	EXPECT_EQ(reader.get_token_line_tab_indent(4), 0);
	ErrorCapture errors;
	EXPECT_EQ(reader.get_token_error(), String());
	EXPECT_TRUE(errors.has("Method failed. Returning: String()"));
	errors.clear();
	reader.advance(100);
	EXPECT_TRUE(errors.has("Index p_amount + token = 100 is out of bounds (tokens.size() = 10)."));
	EXPECT_EQ(reader.get_token(), T::TK_IDENTIFIER);
	EXPECT_EQ(String(reader.get_token_identifier(50)), String());
	EXPECT_EQ(reader.get_token_constant(50).get_type(), Variant::NIL);
	// Identifier-kind payloads read on other kinds name no entry.
	reader.advance(9);
	EXPECT_EQ(reader.get_token(), T::TK_EOF);
}

TEST(QVScriptTokenizedFile, VersionsAndDamage) {
	std::vector<uint8_t> good = bytes(B::parse_code_string("var x = \"text\"\nfunc f():\n\treturn x"));
	struct Case {
		const char *what;
		std::vector<uint8_t> file;
		Error result;
		const char *report; // nullptr: none checked
	};
	std::vector<Case> cases;
	auto with = [&](size_t p_at, uint8_t p_byte) {
		std::vector<uint8_t> f = good;
		f[p_at] = p_byte;
		return f;
	};
	auto cut = [&](size_t p_size) { return std::vector<uint8_t>(good.begin(), good.begin() + p_size); };
	cases.push_back({ "version 12", with(4, 12), OK, nullptr });
	cases.push_back({ "version 14", with(4, 14), ERR_INVALID_DATA, "Condition \"version > 13\" is true. Returned: ERR_INVALID_DATA" });
	cases.push_back({ "magic", with(0, 'X'), ERR_INVALID_DATA, nullptr });
	cases.push_back({ "short header", cut(20), ERR_INVALID_DATA, nullptr });
	cases.push_back({ "identifier past the end", with(24, 0xff), ERR_INVALID_DATA, "Condition \"len > total_len\" is true. Returned: ERR_INVALID_DATA" });
	cases.push_back({ "identifier length cut", cut(26), ERR_INVALID_DATA, "Condition \"len > total_len\" is true. Returned: ERR_INVALID_DATA" });
	cases.push_back({ "empty identifier", with(24, 0), ERR_INVALID_DATA, nullptr });
	cases.push_back({ "huge counts", with(11, 0xff), ERR_INVALID_DATA, nullptr });
	cases.push_back({ "line table past the end", with(19, 0x40), ERR_INVALID_DATA, "Condition \"line_count * 8 > total_len\" is true. Returned: ERR_INVALID_DATA" });
	cases.push_back({ "tokens cut", cut(good.size() - 1), ERR_INVALID_DATA, "Condition \"total_len < 1\" is true. Returned: ERR_INVALID_DATA" });
	// A built-in type or function is refused past the last of its table.
	const std::vector<uint8_t> built_ins = bytes(B::parse_code_string("x = Vector2(cos(1))"));
	auto built_in = [&](uint8_t p_kind, uint8_t p_from, uint8_t p_to) {
		std::vector<uint8_t> f = built_ins;
		const uint8_t word[] = { uint8_t(0x80 | p_kind), p_from, 0, 0 };
		auto at = std::search(f.begin(), f.end(), word, word + 4);
		EXPECT_NE(at, f.end());
		if (at != f.end()) {
			at[1] = p_to;
		}
		return f;
	};
	cases.push_back({ "type 26", built_in(T::TK_BUILT_IN_TYPE, Variant::VECTOR2, 26), OK, nullptr });
	cases.push_back({ "type 27", built_in(T::TK_BUILT_IN_TYPE, Variant::VECTOR2, 27), ERR_INVALID_DATA, "Condition \"kind == TK_BUILT_IN_TYPE && payload >= uint32_t(Variant::VARIANT_MAX)\" is true. Returned: ERR_INVALID_DATA" });
	cases.push_back({ "function 89", built_in(T::TK_BUILT_IN_FUNC, QVScriptFunctions::FUNC_COS, 89), OK, nullptr });
	cases.push_back({ "function 90", built_in(T::TK_BUILT_IN_FUNC, QVScriptFunctions::FUNC_COS, 90), ERR_INVALID_DATA, "Condition \"kind == TK_BUILT_IN_FUNC && payload >= uint32_t(QVScriptFunctions::FUNC_MAX)\" is true. Returned: ERR_INVALID_DATA" });
	for (const Case &c : cases) {
		ErrorCapture errors;
		B reader;
		EXPECT_EQ(reader.set_code_buffer(to_vector(c.file)), c.result) << c.what;
		if (c.report) {
			EXPECT_TRUE(errors.has(c.report)) << c.what << ": " << errors.last();
		}
	}
	// A wide word cut after its first byte.
	std::vector<uint8_t> wide = bytes(B::parse_code_string("a b"));
	wide.resize(wide.size() - 3); // EOF and three bytes of b's word
	ErrorCapture errors;
	B reader;
	EXPECT_EQ(reader.set_code_buffer(to_vector(wide)), ERR_INVALID_DATA);
	EXPECT_TRUE(errors.has("Condition \"total_len < 4\" is true. Returned: ERR_INVALID_DATA"));
}

TEST(QVScriptTokenizedFile, DamagedPayloadsAreRefusedOnUse) {
	// A token word naming identifier 5 of a table of 1, a kind past the
	// enumeration, and the last kind and the count of kinds, at the
	// enumeration's edge: every kind reads as its byte, which the parser's
	// rules turn down.
	std::vector<uint8_t> b = bytes(B::parse_code_string("x"));
	b.resize(b.size() - 2); // the identifier and EOF words
	b[20] = 5;
	const uint8_t words[] = { 0x81, 5, 0, 0, 120, T::TK_MAX - 1, T::TK_MAX, T::TK_EOF };
	b.insert(b.end(), words, words + sizeof(words));
	B reader;
	ASSERT_EQ(reader.set_code_buffer(to_vector(b)), OK);
	ErrorCapture errors;
	EXPECT_EQ(String(reader.get_token_identifier()), String());
	EXPECT_TRUE(errors.has("Index identifier = 5 is out of bounds ((uint32_t)identifiers.size() = 1)."));
	reader.advance();
	EXPECT_EQ(reader.get_token(), T::Token(120));
	reader.advance();
	EXPECT_EQ(reader.get_token(), T::Token(T::TK_MAX - 1));
	reader.advance();
	EXPECT_EQ(reader.get_token(), T::TK_MAX);
	reader.advance();
	EXPECT_EQ(reader.get_token(), T::TK_EOF);
}

// A file whose words stop before the end word: stepping past the last one
// reads the end, and no further step is taken.
TEST(QVScriptTokenizedFile, PastTheLastWordIsTheEnd) {
	std::vector<uint8_t> b = bytes(B::parse_code_string("pass"));
	ASSERT_EQ(b.back(), T::TK_EOF);
	b.pop_back();
	b[20]--;
	B reader;
	ASSERT_EQ(reader.set_code_buffer(to_vector(b)), OK);
	EXPECT_EQ(reader.get_token(), T::TK_CF_PASS);
	reader.advance();
	EXPECT_EQ(reader.get_token(), T::TK_EOF);
	ErrorCapture errors;
	reader.advance();
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(reader.get_token(), T::TK_EOF);
	EXPECT_EQ(reader.get_token(-1), T::TK_CF_PASS);
}

TEST(QVScriptTokenizedFile, ScanErrorsWriteNothing) {
	ErrorCapture errors;
	EXPECT_EQ(B::parse_code_string("x = \"open").size(), 0);
	EXPECT_TRUE(errors.has("Method failed. Returning: Vector<uint8_t>()"));
}

TEST(QVScriptTokenizedFile, CorpusRoundTrip) {
	int scripts = 0;
	for (const CorpusScript &script : load_corpus()) {
		QVScriptTokenizerText text;
		text.set_code(qv_string(script.source));
		std::string from_text = dump_tokens(text, false);
		if (from_text.find("Error(") != std::string::npos) {
			continue;
		}
		B reader;
		ASSERT_EQ(reader.set_code_buffer(B::parse_code_string(qv_string(script.source))), OK) << script.name;
		EXPECT_EQ(dump_tokens(reader, false), from_text) << script.name;
		scripts++;
	}
	EXPECT_GT(scripts, 10);
}

} // namespace

} // namespace QV_TEST_UNIT
