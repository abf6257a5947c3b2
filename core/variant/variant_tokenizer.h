#ifndef QV_VARIANT_TOKENIZER_H
#define QV_VARIANT_TOKENIZER_H

// VariantTokenizer: the tokens of the value text notation (see
// core/variant/variant_parser.h), read from a character stream with one
// character of look-ahead. Errors come back as ERR_PARSE_ERROR with a
// TOKEN_ERROR token and an error text; the line counter passed by reference
// counts the newlines read. Keeps no state of its own: the stream holds the
// look-ahead.

#include "core/variant/variant.h"

class VariantTokenizer {
public:
	// A character source with one character of look-ahead.
	struct Stream {
		CharType pushed_back = 0; // look-ahead character, 0 for none
		String pending_word; // a word read after a lone '-': the next token, empty for none

		// The next character; 0 at and after the end.
		virtual CharType get_char() = 0;
		// Whether string literals hold UTF-8 bytes to decode.
		virtual bool is_utf8() const = 0;
		// Whether a read went past the end.
		virtual bool is_eof() const = 0;

		virtual ~Stream() {}
	};

	// A stream over a String: one character per code point, no decoding.
	struct StreamString : public Stream {
		String text; // the text read
		int position = 0; // next character; length + 1 once a read went past the end

		CharType get_char() override;
		bool is_utf8() const override { return false; }
		bool is_eof() const override { return position > text.length(); }
	};

	enum TokenKind {
		TOKEN_CURLY_OPEN,
		TOKEN_CURLY_CLOSE,
		TOKEN_BRACKET_OPEN,
		TOKEN_BRACKET_CLOSE,
		TOKEN_PAREN_OPEN,
		TOKEN_PAREN_CLOSE,
		TOKEN_IDENTIFIER,
		TOKEN_STRING,
		TOKEN_NUMBER,
		TOKEN_COLOR,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_PERIOD,
		TOKEN_EQUAL,
		TOKEN_EOF,
		TOKEN_ERROR,
		TOKEN_MAX
	};

	struct Token {
		TokenKind kind;
		Variant value; // identifiers, strings, numbers and colors
	};

	// The names under which error texts cite token kinds.
	static const char *tk_name[TOKEN_MAX];

	// Reads one token; ERR_PARSE_ERROR (and TOKEN_ERROR) for malformed input.
	static Error get_token(Stream *p_stream, Token &r_token, int &line, String &r_err_str);

protected:
	// Skips a ';' comment through its newline; false when the stream ends first.
	static bool skip_comment(Stream *p_stream, int &line);
};

#endif // QV_VARIANT_TOKENIZER_H
