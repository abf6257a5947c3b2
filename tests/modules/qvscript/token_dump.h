#ifndef QV_TEST_QVSCRIPT_TOKEN_DUMP_H
#define QV_TEST_QVSCRIPT_TOKEN_DUMP_H

// The token stream of a tokenizer as one line of text, so that a corpus file
// can hold the expected stream: each token is its display name, its payload
// in parentheses where it has one, and "@line:column"; the dump stops after
// TK_EOF or the first TK_ERROR.

#include "modules/qvscript/qvscript_tokenizer.h"

#include <string>

inline std::string qv_utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

inline String qv_string(const std::string &p_text) {
	String s;
	s.parse_utf8(p_text.c_str(), (int)p_text.size());
	return s;
}

// With p_positions false only the kinds and payloads, as both token sources
// agree on them (a tokenised file keeps no columns and no tab counts).
inline std::string dump_tokens(QVScriptTokenizer &p_tk, bool p_positions = true) {
	typedef QVScriptTokenizer T;
	std::string out;
	for (int guard = 0; guard < 1000000; guard++) {
		T::Token t = p_tk.get_token();
		if (!out.empty()) {
			out += " ";
		}
		out += qv_utf8(T::get_token_name(t));
		switch (t) {
			case T::TK_IDENTIFIER:
				out += "(" + qv_utf8(p_tk.get_token_identifier()) + ")";
				break;
			case T::TK_CONSTANT: {
				const Variant &v = p_tk.get_token_constant();
				out += "(" + qv_utf8(Variant::get_type_name(v.get_type())) + ":" + qv_utf8(v) + ")";
			} break;
			case T::TK_BUILT_IN_TYPE:
				out += "(" + std::to_string(p_tk.get_token_type()) + ")";
				break;
			case T::TK_BUILT_IN_FUNC:
				out += "(" + std::to_string(p_tk.get_token_built_in_func()) + ")";
				break;
			case T::TK_NEWLINE:
				out += "(" + std::to_string(p_tk.get_token_line_indent());
				if (p_positions) {
					out += "," + std::to_string(p_tk.get_token_line_tab_indent());
				}
				out += ")";
				break;
			case T::TK_ERROR:
				out += "(" + qv_utf8(p_tk.get_token_error()) + ")";
				break;
			default:
				break;
		}
		out += "@" + std::to_string(p_tk.get_token_line());
		if (p_positions) {
			out += ":" + std::to_string(p_tk.get_token_column());
		}
		if (t == T::TK_EOF || t == T::TK_ERROR) {
			break;
		}
		p_tk.advance();
	}
	return out;
}

#endif // QV_TEST_QVSCRIPT_TOKEN_DUMP_H
