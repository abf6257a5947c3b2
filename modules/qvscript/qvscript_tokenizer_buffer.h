#ifndef QVSCRIPT_TOKENIZER_BUFFER_H
#define QVSCRIPT_TOKENIZER_BUFFER_H

// QVScriptTokenizerBuffer: the tokenised script format (".qvc", magic
// "QVSC", version 13) in both directions. parse_code_string writes the file
// for a source text; set_code_buffer loads one, after which the object
// serves the parser as a token source with any look-ahead offset.
//
// The bytes come from outside (a shipped pack): every count and length is
// checked against what remains before it is used, tables are grown only as
// records actually arrive, a built-in type or function past its table
// refuses the file, and a name or constant index outside its table is
// reported and answered with a fallback, never followed.

#include "core/templates/vector.h"
#include "modules/qvscript/qvscript_tokenizer.h"

#include <cstdint>

class QVScriptTokenizerBuffer : public QVScriptTokenizer {
public:
	enum {
		TOKEN_BYTE_MASK = 0x80, // first byte of a four-byte token word
		TOKEN_BITS = 8, // the kind's bits in a token word
		TOKEN_MASK = (1 << TOKEN_BITS) - 1,
		TOKEN_LINE_BITS = 24, // the line's bits in a line word
		TOKEN_LINE_MASK = (1 << TOKEN_LINE_BITS) - 1,
		BYTECODE_VERSION = 13,
		HEADER_SIZE = 24,
	};
	// Every byte of an identifier record is stored exclusive-or'ed with it.
	static constexpr uint8_t IDENTIFIER_SCRAMBLE = 0xb6;

private:
	Vector<StringName> identifiers;
	Vector<Variant> constants;
	// The line table sorted by first token index (a repeated index keeps the
	// later word): line_tokens[i] starts the line of line_words[i].
	Vector<uint32_t> line_tokens;
	Vector<uint32_t> line_words;
	Vector<uint32_t> tokens; // kind in the low 8 bits, payload above
	Variant nil;
	int token = 0; // the current token's index
	// The line entry found last: the parser asks for the current token's
	// line at every node, and the entry rarely changes between two asks.
	mutable int cached_entry = -1;

	int _line_word(int p_index) const;

public:
	static Vector<uint8_t> parse_code_string(const String &p_code);
	Error set_code_buffer(const Vector<uint8_t> &p_buffer);

	const Variant &get_token_constant(int p_offset = 0) const override;
	int get_token_constant_entry(int p_offset = 0) const override;
	int get_token_identifier_entry(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	QVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	int get_token_line_tab_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	void advance(int p_amount = 1) override;
};

#endif // QVSCRIPT_TOKENIZER_BUFFER_H
