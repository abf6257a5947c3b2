#ifndef QVSCRIPT_TOKENIZER_TEXT_H
#define QVSCRIPT_TOKENIZER_TEXT_H

// QVScriptTokenizerText: scans script source text into tokens on demand,
// one token per advance, keeping a ring of nine scanned tokens so that the
// parser can look three tokens ahead and three back (offsets -3..3; any
// other offset is reported and answered with a fallback).
//
// A scan error never throws: it becomes a TK_ERROR token carrying the
// message, and every later token repeats it until the next set_code. The
// scanner reads the text in place and never recurses, so any text scans in
// time linear in its length.

#include "modules/qvscript/qvscript_tokenizer.h"

class QVScriptTokenizerText : public QVScriptTokenizer {
	enum {
		MAX_LOOKAHEAD = 4,
		TK_RB_SIZE = MAX_LOOKAHEAD * 2 + 1
	};

	struct TokenData {
		Token type = TK_EMPTY;
		StringName identifier; // TK_IDENTIFIER only
		// TK_CONSTANT: the value; TK_NEWLINE: Vector2(columns, tabs);
		// TK_ERROR: the message.
		Variant constant;
		int vtype = 0; // TK_BUILT_IN_TYPE: Variant type; TK_BUILT_IN_FUNC: index
		int line = 0;
		int col = 0;
	};

	String code;
	int len = 0; // code units of code
	int code_pos = 0; // next unread code unit
	const CharType *_code = nullptr; // null for an empty text
	int line = 0; // 1-based position of code_pos
	int column = 0;
	TokenData tk_rb[TK_RB_SIZE];
	int tk_rb_pos = 0; // slot of the next scanned token
	String last_error; // the first scan error
	bool error_flag = false;

	// Recent names by a hash of their text: a script repeats its names, and
	// a hit saves building a String and a lookup in the global name table.
	enum {
		NAME_CACHE_SIZE = 256,
	};
	struct CachedName {
		String text; // the name's text; empty in an unused slot
		StringName name; // its interned entry
	};
	CachedName name_cache[NAME_CACHE_SIZE];
	StringName _intern(const CharType *p_word, int p_length);

	CharType _peek(int p_ofs) const { return code_pos + p_ofs < len ? _code[code_pos + p_ofs] : 0; }
	TokenData &_push(Token p_type, int p_line, int p_col);
	void _make_token(Token p_type);
	void _make_newline(int p_indent, int p_tabs);
	void _make_identifier(const StringName &p_identifier);
	void _make_built_in_func(QVScriptFunctions::Function p_func);
	void _make_type(Variant::Type p_type);
	void _make_constant(const Variant &p_constant, int p_line, int p_col);
	void _make_error(const String &p_error);

	bool _scan_operator(CharType p_c);
	void _scan_newline();
	void _scan_continuation();
	void _scan_number();
	void _scan_string(bool p_node_path);
	void _scan_word();
	void _advance();

	int _slot(int p_offset) const { return (tk_rb_pos + p_offset + MAX_LOOKAHEAD) % TK_RB_SIZE; }

public:
	void set_code(const String &p_code);

	const Variant &get_token_constant(int p_offset = 0) const override;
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

#endif // QVSCRIPT_TOKENIZER_TEXT_H
