#include "core/io/json.h"

#include "core/base/error_macros.h"
#include "core/templates/vector.h"
#include "core/variant/variant_recursion.h"

#include <algorithm>
#include <cstring>
#include <vector>

const char *JSON::tk_name[TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

namespace {

// The printer's state: the output and the containers being printed (to stop at cycles).
struct Printer {
	String indent;
	bool sort_keys;
	const char *colon;
	const char *end_statement;
	String out;
	VariantTrail open; // the containers on the current path, marked by their guards
	// The allocator refused the output's growth, a piece or a dictionary's
	// entries (and reported it): the printing stops, as printing on would
	// give a text with parts missing, and another refusal for every piece.
	bool refused = false;
	// A container held itself or nested too deep (reported where it was
	// met): JSON has no text for it, and null in its place would read back
	// as another value, so nothing is printed.
	bool cut = false;

	void put(const String &p_text) {
		refused = refused || !out.try_append(p_text);
	}
	void put(const char *p_text) {
		refused = refused || !out.try_append(p_text);
	}
	void put_indent(int p_count) {
		for (int i = 0; i < p_count && !indent.empty() && !refused; i++) {
			put(indent);
		}
	}

	// Whether the container p_guard marks may be printed at p_depth; when
	// not, reports why and ends the printing.
	bool enter(const VariantRecursionGuard &p_guard, int p_depth) {
		if (p_guard.ok() && p_depth < JSON::MAX_DEPTH) {
			return true;
		}
		// Writing null in its place would read back as another value: the
		// whole text is given up instead.
		cut = true;
		if (p_guard.ok() || p_guard.is_too_deep()) {
			ERR_PRINT("Containers nested more than " + itos(JSON::MAX_DEPTH) + " deep cannot be printed as JSON; nothing is printed.");
		} else {
			ERR_PRINT("A container that contains itself cannot be printed as JSON; nothing is printed.");
		}
		return false;
	}

	void quoted(const String &p_text) {
		const String escaped = p_text.json_escape();
		refused = refused || (escaped.empty() && !p_text.empty());
		put("\"");
		put(escaped);
		put("\"");
	}

	void array(const Array &a, int p_depth) {
		VariantRecursionGuard guard(open, a._get_identity(), false);
		if (!enter(guard, p_depth)) {
			return;
		}
		put("[");
		put(end_statement);
		for (int i = 0; i < a.size() && !refused && !cut; i++) {
			if (i > 0) {
				put(",");
				put(end_statement);
			}
			put_indent(p_depth + 1);
			value(a[i], p_depth + 1);
		}
		put(end_statement);
		put_indent(p_depth);
		put("]");
	}

	void dictionary(const Dictionary &d, int p_depth) {
		VariantRecursionGuard guard(open, d._get_identity(), false);
		if (!enter(guard, p_depth)) {
			return;
		}
		// Each key with its own entry's value, as the entries are stored: a
		// key changed after it went in (an array grown since) is found by no
		// lookup, yet its entry is still there to write.
		const Array keys = d.keys();
		const Array values = d.values();
		Vector<int> order;
		// Lists the allocator refused: "{}" in their place lost the entries,
		// and a value list shorter than the keys was read past its end.
		if (keys.size() != d.size() || values.size() != d.size() || order.resize(keys.size()) != OK) {
			refused = true;
			return;
		}
		int *w_order = order.ptrw();
		for (int i = 0; i < keys.size(); i++) {
			w_order[i] = i;
		}
		if (sort_keys) {
			std::stable_sort(w_order, w_order + order.size(), [&](int a, int b) { return keys[a] < keys[b]; });
		}
		put("{");
		put(end_statement);
		for (int i = 0; i < order.size() && !refused && !cut; i++) {
			if (i > 0) {
				put(",");
				put(end_statement);
			}
			put_indent(p_depth + 1);
			// The key's text form; a key nested too deep has none (the
			// conversion reported it).
			VariantTrail key_trail;
			const String key = keys[order[i]].stringify(key_trail);
			if (key_trail.depth_reported) {
				cut = true;
				return;
			}
			quoted(key);
			put(colon);
			value(values[order[i]], p_depth + 1);
		}
		put(end_statement);
		put_indent(p_depth);
		put("}");
	}

	void value(const Variant &p_var, int p_depth) {
		if (refused || cut) {
			return;
		}
		switch (p_var.get_type()) {
			case Variant::NIL:
				put("null");
				break;
			case Variant::BOOL:
				put(p_var.operator bool() ? "true" : "false");
				break;
			case Variant::INT:
				put(itos(p_var));
				break;
			case Variant::REAL:
				put(String::num(p_var));
				break;
			case Variant::POOL_INT_ARRAY:
			case Variant::POOL_REAL_ARRAY:
			case Variant::POOL_STRING_ARRAY:
			case Variant::ARRAY:
				array(p_var, p_depth);
				break;
			case Variant::DICTIONARY:
				dictionary(p_var, p_depth);
				break;
			default:
				quoted(String(p_var));
		}
	}
};

bool is_hex(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(CharType c) {
	return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool is_letter(CharType c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point of a "\\uXXXX" escape whose four digits gave p_unit and
// end just before p_str[r_index + 1]. A high surrogate directly followed by
// an escaped low one is joined into one code point (r_index then moves past
// the second escape): kept as two units, the text would not be the
// character the pair names, and its UTF-8 would be two invalid 3-byte
// sequences. A half alone stays the unit it is.
CharType _join_surrogates(const CharType *p_str, int &r_index, CharType p_unit) {
	if (p_unit < 0xD800 || p_unit > 0xDFFF) {
		return p_unit;
	}
	const CharType *next = p_str + r_index + 1;
	if (p_unit <= 0xDBFF && next[0] == '\\' && next[1] == 'u') {
		CharType low = 0;
		int digits = 0;
		while (digits < 4 && is_hex(next[2 + digits])) {
			low = (low << 4) | hex_value(next[2 + digits]);
			digits++;
		}
		if (digits == 4 && low >= 0xDC00 && low <= 0xDFFF) {
			r_index += 6;
			return 0x10000 + ((p_unit - 0xD800) << 10) + (low - 0xDC00);
		}
	}
	return p_unit;
}

// The code unit that an escape letter stands for; the letter itself when it names none.
CharType unescape(CharType c) {
	switch (c) {
		case 'b':
			return 8;
		case 'f':
			return 12;
		case 'n':
			return '\n';
		case 'r':
			return '\r';
		case 't':
			return '\t';
		default:
			return c;
	}
}

} // namespace

String JSON::_print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys) {
	Printer p{ p_indent, p_sort_keys, p_indent.empty() ? ":" : ": ", p_indent.empty() ? "" : "\n", String(), VariantTrail() };
	p.value(p_var, p_cur_indent);
	// No JSON text is empty: the caller tells the failure by that.
	if (p.cut) {
		return String();
	}
	ERR_FAIL_COND_V_MSG(p.refused, String(), "The JSON text does not fit in memory; nothing is printed.");
	return p.out;
}

namespace {

// Buffers a thread's parses reuse. Kept between parses so that a parse makes
// no large request of the allocator until its outermost array is built:
// glibc merges every small free block on such a request, and the blocks the
// previous tree left would then be handed out the slow way for a whole parse.
struct Scratch {
	std::vector<CharType> unescaped; // a string with escapes, decoded
	// The elements of the arrays being read, one list per depth (reserved
	// whole so the lists never move while an outer array fills its own);
	// empty between parses.
	std::vector<std::vector<Variant>> items;
	bool in_use = false; // a parse on this thread holds the buffers

	// Drops what a failed parse left, and buffers grown past what parses
	// usually need.
	void release() {
		for (std::vector<Variant> &list : items) {
			list.clear();
			if (list.capacity() > (1u << 16)) {
				std::vector<Variant>().swap(list);
			}
		}
		if (unescaped.capacity() > (1u << 20)) {
			std::vector<CharType>().swap(unescaped);
		}
		in_use = false;
	}
};

// One parse: the text, the place in it, and buffers reused from one value to
// the next, so that strings, keys and arrays are each allocated once and
// repeated keys share one text.
class Reader {
	const CharType *str;
	int &index;
	const int len;
	int &line;
	String &err;

	// Buffers kept by the thread from one parse to the next (see Scratch).
	std::vector<CharType> &unescaped;
	std::vector<std::vector<Variant>> &items;

	// Keys seen lately, by a hash of their text: objects of one shape repeat
	// the same few keys, and a shared text costs no allocation.
	static const int KEY_SLOTS = 256;
	static const int KEY_MAX_LENGTH = 64;
	String keys[KEY_SLOTS];

	// Identifiers are compared in place; their text is made only for errors.
	int identifier_start = 0;
	int identifier_length = 0;

	const String &_shared_key(const CharType *p_text, int p_length) {
		uint32_t h = 2166136261u;
		for (int i = 0; i < p_length; i++) {
			h = (h ^ (uint32_t)p_text[i]) * 16777619u;
		}
		String &slot = keys[(h ^ (h >> 16)) & (KEY_SLOTS - 1)];
		// An empty slot has no text to compare, and an empty key matches it.
		if (slot.length() != p_length || (p_length > 0 && memcmp(slot.ptr(), p_text, p_length * sizeof(CharType)) != 0)) {
			slot = String(p_text, p_length);
		}
		return slot;
	}

	bool _identifier_is(const char *p_word) const {
		const int n = (int)strlen(p_word);
		if (n != identifier_length) {
			return false;
		}
		for (int i = 0; i < n; i++) {
			if (str[identifier_start + i] != (CharType)p_word[i]) {
				return false;
			}
		}
		return true;
	}

public:
	Reader(Scratch &p_scratch, const CharType *p_str, int &r_index, int p_len, int &r_line, String &r_err) :
			str(p_str), index(r_index), len(p_len), line(r_line), err(r_err), unescaped(p_scratch.unescaped), items(p_scratch.items) {}

	Error string(Variant &r_value, bool p_key);
	Error token(JSON::Token &r_token, bool p_key = false);
	Error value(Variant &r_value, JSON::Token &p_token, int p_depth);
	Error array(Variant &r_value, int p_depth);
	Error object(Variant &r_value, int p_depth);
	// The identifier token just read, as text.
	String identifier() const { return String(str + identifier_start, identifier_length); }
};

Error Reader::string(Variant &r_value, bool p_key) {
	index++;
	// A string without escapes is copied once, from the text itself.
	const int start = index;
	int lines = 0;
	while (str[index] != 0 && str[index] != '"' && str[index] != '\\') {
		lines += str[index] == '\n' ? 1 : 0;
		index++;
	}
	if (str[index] == '"') {
		const int length = index - start;
		line += lines;
		index++;
		if (p_key && length <= KEY_MAX_LENGTH) {
			r_value = _shared_key(str + start, length);
		} else {
			r_value = String(str + start, length);
		}
		return OK;
	}
	index = start;
	unescaped.clear();
	while (true) {
		while (str[index] != 0 && str[index] != '"' && str[index] != '\\') {
			line += str[index] == '\n' ? 1 : 0;
			unescaped.push_back(str[index]);
			index++;
		}
		CharType c = str[index];
		if (c == 0) {
			err = "Unterminated String";
			return ERR_PARSE_ERROR;
		}
		if (c == '"') {
			index++;
			break;
		}
		index++; // the escape letter
		CharType next = str[index];
		if (next == 0) {
			err = "Unterminated String";
			return ERR_PARSE_ERROR;
		}
		if (next == 'u') {
			CharType res = 0;
			for (int j = 0; j < 4; j++) {
				CharType h = str[index + j + 1];
				if (h == 0) {
					err = "Unterminated String";
					return ERR_PARSE_ERROR;
				}
				if (!is_hex(h)) {
					err = "Malformed hex constant in string";
					return ERR_PARSE_ERROR;
				}
				res = (res << 4) | hex_value(h);
			}
			index += 4;
			unescaped.push_back(_join_surrogates(str, index, res));
		} else {
			unescaped.push_back(unescape(next));
		}
		index++;
	}
	// Copied as they are: a decoded unit may be 0 ("\u0000") and stays in the text.
	String decoded;
	const int length = (int)unescaped.size();
	if (length > 0 && decoded.resize(length + 1) == OK) {
		CharType *w = decoded.ptrw();
		memcpy(w, unescaped.data(), length * sizeof(CharType));
		w[length] = 0;
	}
	r_value = decoded;
	return OK;
}

Error Reader::token(JSON::Token &r_token, bool p_key) {
	if (len <= 0) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		CharType c = str[index];
		switch (c) {
			case 0:
				r_token.kind = JSON::TOKEN_END_OF_TEXT;
				return OK;
			case '\n':
				line++;
				index++;
				continue;
			case '{':
			case '}':
			case '[':
			case ']':
			case ':':
			case ',': {
				static const char PUNCT[] = "{}[]";
				const char *p = strchr(PUNCT, (char)c);
				r_token.kind = p ? JSON::TokenKind(p - PUNCT) : (c == ':' ? JSON::TOKEN_COLON : JSON::TOKEN_COMMA);
				r_token.value = Variant();
				index++;
				return OK;
			}
			case '"':
				r_token.kind = JSON::TOKEN_STRING;
				return string(r_token.value, p_key);
			default:
				break;
		}
		if (c > 0 && c <= 32) {
			index++;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			const CharType *rptr;
			double number = built_in_strtod<CharType>(&str[index], &rptr);
			if (rptr == &str[index]) {
				number = -0.0; // a lone minus sign
			}
			index += rptr - (&str[index]);
			r_token.kind = JSON::TOKEN_NUMBER;
			r_token.value = number;
			return OK;
		}
		if (is_letter(c)) {
			identifier_start = index;
			while (is_letter(str[index])) {
				index++;
			}
			identifier_length = index - identifier_start;
			r_token.kind = JSON::TOKEN_IDENTIFIER;
			r_token.value = Variant();
			return OK;
		}
		err = "Unexpected character.";
		return ERR_PARSE_ERROR;
	}
}

Error Reader::value(Variant &r_value, JSON::Token &p_token, int p_depth) {
	switch (p_token.kind) {
		case JSON::TOKEN_OBJECT_BEGIN:
		case JSON::TOKEN_ARRAY_BEGIN: {
			if (p_depth >= JSON::MAX_DEPTH) {
				err = "Too deeply nested";
				return ERR_PARSE_ERROR;
			}
			return p_token.kind == JSON::TOKEN_OBJECT_BEGIN ? object(r_value, p_depth + 1) : array(r_value, p_depth + 1);
		}
		case JSON::TOKEN_IDENTIFIER: {
			if (_identifier_is("true")) {
				r_value = true;
			} else if (_identifier_is("false")) {
				r_value = false;
			} else if (_identifier_is("null")) {
				r_value = Variant();
			} else {
				err = "Expected 'true','false' or 'null', got '" + identifier() + "'.";
				return ERR_PARSE_ERROR;
			}
			return OK;
		}
		case JSON::TOKEN_NUMBER:
		case JSON::TOKEN_STRING:
			r_value = p_token.value;
			return OK;
		default:
			err = "Expected value, got " + String(JSON::tk_name[p_token.kind]) + ".";
			return ERR_PARSE_ERROR;
	}
}

Error Reader::array(Variant &r_value, int p_depth) {
	if (items.capacity() == 0) {
		items.reserve(JSON::MAX_DEPTH + 1);
	}
	while ((int)items.size() <= p_depth) {
		items.emplace_back();
	}
	std::vector<Variant> &elements = items[p_depth];
	elements.clear();
	bool need_comma = false;
	while (index < len) {
		JSON::Token token;
		Error e = this->token(token);
		if (e != OK) {
			return e;
		}
		if (token.kind == JSON::TOKEN_ARRAY_END) {
			Array result;
			result.resize((int)elements.size());
			for (size_t i = 0; i < elements.size(); i++) {
				result[(int)i] = elements[i];
			}
			elements.clear();
			r_value = result;
			return OK;
		}
		if (need_comma) {
			if (token.kind != JSON::TOKEN_COMMA) {
				err = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		elements.emplace_back();
		e = value(elements.back(), token, p_depth);
		if (e) {
			return e;
		}
		need_comma = true;
	}
	err = "Expected ']'";
	return ERR_PARSE_ERROR;
}

Error Reader::object(Variant &r_value, int p_depth) {
	Dictionary result;
	bool need_comma = false;
	while (index < len) {
		JSON::Token token;
		Error e = this->token(token, !need_comma);
		if (e != OK) {
			return e;
		}
		if (token.kind == JSON::TOKEN_OBJECT_END) {
			r_value = result;
			return OK;
		}
		if (need_comma) {
			if (token.kind != JSON::TOKEN_COMMA) {
				err = "Expected '}' or ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		if (token.kind != JSON::TOKEN_STRING) {
			err = "Expected key";
			return ERR_PARSE_ERROR;
		}
		const Variant key = token.value;
		e = this->token(token);
		if (e != OK) {
			return e;
		}
		if (token.kind != JSON::TOKEN_COLON) {
			err = "Expected ':'";
			return ERR_PARSE_ERROR;
		}
		if (index >= len) {
			break;
		}
		e = this->token(token);
		if (e != OK) {
			return e;
		}
		Variant v;
		e = value(v, token, p_depth);
		if (e) {
			return e;
		}
		result[key] = v;
		need_comma = true;
	}
	err = "Expected '}'";
	return ERR_PARSE_ERROR;
}

// The thread's scratch, or a private one while a parse holds it.
class ScratchLease {
	Scratch own;
	Scratch *used;

public:
	ScratchLease() {
		static thread_local Scratch shared;
		used = shared.in_use ? &own : &shared;
		used->in_use = true;
	}
	~ScratchLease() { used->release(); }
	Scratch &get() { return *used; }
};

} // namespace

Error JSON::_get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str) {
	ScratchLease scratch;
	Reader reader(scratch.get(), p_str, index, p_len, line, r_err_str);
	Error err = reader.token(r_token);
	if (err == OK && r_token.kind == TOKEN_IDENTIFIER) {
		r_token.value = reader.identifier();
	}
	return err;
}

Error JSON::_parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	ScratchLease scratch;
	Reader reader(scratch.get(), p_str, index, p_len, line, r_err_str);
	if (token.kind == TOKEN_IDENTIFIER) {
		// The token came from outside: compare its text as the reader would.
		const String id = token.value;
		if (id == "true") {
			value = true;
		} else if (id == "false") {
			value = false;
		} else if (id == "null") {
			value = Variant();
		} else {
			r_err_str = "Expected 'true','false' or 'null', got '" + id + "'.";
			return ERR_PARSE_ERROR;
		}
		return OK;
	}
	return reader.value(value, token, p_depth);
}

Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.ptr();
	int idx = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;

	ScratchLease scratch;
	Reader reader(scratch.get(), str, idx, len, r_err_line, r_err_str);
	Error err = reader.token(token);
	if (err) {
		return err;
	}
	Variant value;
	err = reader.value(value, token, 0);
	if (err == OK) {
		r_ret = value;
	}
	return err;
}
