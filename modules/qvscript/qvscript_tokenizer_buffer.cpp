#include "modules/qvscript/qvscript_tokenizer_buffer.h"

#include "core/base/error_macros.h"
#include "core/io/marshalls.h"
#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"

// The payload a token word carries for its kind, or 0 for a kind without one.
static uint32_t _token_payload(const QVScriptTokenizerText &p_tt, Map<StringName, int> &r_identifiers, HashMap<Variant, int, VariantHasher, VariantComparator> &r_constants) {
	switch (p_tt.get_token()) {
		case QVScriptTokenizer::TK_IDENTIFIER: {
			StringName id = p_tt.get_token_identifier();
			if (!r_identifiers.has(id)) {
				int index = r_identifiers.size();
				r_identifiers[id] = index;
			}
			return r_identifiers[id];
		}
		case QVScriptTokenizer::TK_CONSTANT: {
			const Variant &c = p_tt.get_token_constant();
			if (!r_constants.has(c)) {
				int index = r_constants.size();
				r_constants[c] = index;
			}
			return r_constants[c];
		}
		case QVScriptTokenizer::TK_BUILT_IN_TYPE:
			return p_tt.get_token_type();
		case QVScriptTokenizer::TK_BUILT_IN_FUNC:
			return p_tt.get_token_built_in_func();
		case QVScriptTokenizer::TK_NEWLINE:
			return p_tt.get_token_line_indent();
		default:
			return 0;
	}
}

static void _append_uint32(Vector<uint8_t> &r_buf, uint32_t p_value) {
	int at = r_buf.size();
	r_buf.resize(at + 4);
	encode_uint32(p_value, r_buf.ptrw() + at);
}

Vector<uint8_t> QVScriptTokenizerBuffer::parse_code_string(const String &p_code) {
	Vector<uint8_t> buf;
	Map<StringName, int> identifier_map;
	HashMap<Variant, int, VariantHasher, VariantComparator> constant_map;
	Map<int, int> line_map; // line -> first token index
	Vector<uint32_t> token_array;

	QVScriptTokenizerText tt;
	tt.set_code(p_code);
	int line = -1;
	while (true) {
		if (tt.get_token_line() != line) {
			line = tt.get_token_line();
			line_map[line] = token_array.size();
		}
		Token kind = tt.get_token();
		if (kind == TK_ERROR) {
			ERR_FAIL_V(Vector<uint8_t>());
		}
		uint32_t payload = _token_payload(tt, identifier_map, constant_map);
		token_array.push_back(uint32_t(kind) | (payload << TOKEN_BITS));
		if (kind == TK_EOF) {
			break;
		}
		tt.advance();
	}

	buf.resize(HEADER_SIZE);
	uint8_t *header = buf.ptrw();
	header[0] = 'Q';
	header[1] = 'V';
	header[2] = 'S';
	header[3] = 'C';
	encode_uint32(BYTECODE_VERSION, &header[4]);
	encode_uint32(identifier_map.size(), &header[8]);
	encode_uint32(constant_map.size(), &header[12]);
	encode_uint32(line_map.size(), &header[16]);
	encode_uint32(token_array.size(), &header[20]);

	Vector<StringName> ordered_identifiers;
	ordered_identifiers.resize(identifier_map.size());
	for (Map<StringName, int>::Element *E = identifier_map.front(); E; E = E->next()) {
		ordered_identifiers.write[E->value()] = E->key();
	}
	for (int i = 0; i < ordered_identifiers.size(); i++) {
		CharString cs = String(ordered_identifiers[i]).utf8();
		int len = cs.length() + 1;
		int padded = (len + 3) & ~3;
		_append_uint32(buf, padded);
		for (int j = 0; j < padded; j++) {
			uint8_t byte = j < cs.length() ? uint8_t(cs[j]) : 0;
			buf.push_back(byte ^ IDENTIFIER_SCRAMBLE);
		}
	}

	Vector<Variant> ordered_constants;
	ordered_constants.resize(constant_map.size());
	for (const Variant *K = constant_map.next(nullptr); K; K = constant_map.next(K)) {
		ordered_constants.write[constant_map.get(*K)] = *K;
	}
	for (int i = 0; i < ordered_constants.size(); i++) {
		int len = 0;
		Error err = encode_variant(ordered_constants[i], nullptr, len, false);
		ERR_FAIL_COND_V(err != OK, Vector<uint8_t>());
		int at = buf.size();
		ERR_FAIL_COND_V(buf.resize(at + len) != OK, Vector<uint8_t>());
		err = encode_variant(ordered_constants[i], buf.ptrw() + at, len, false);
		ERR_FAIL_COND_V(err != OK, Vector<uint8_t>());
	}

	for (Map<int, int>::Element *E = line_map.front(); E; E = E->next()) {
		_append_uint32(buf, E->value());
		_append_uint32(buf, uint32_t(E->key()) & TOKEN_LINE_MASK);
	}

	for (int i = 0; i < token_array.size(); i++) {
		uint32_t word = token_array[i];
		if (word < 256) {
			buf.push_back(uint8_t(word));
		} else {
			_append_uint32(buf, word | TOKEN_BYTE_MASK);
		}
	}
	return buf;
}

Error QVScriptTokenizerBuffer::set_code_buffer(const Vector<uint8_t> &p_buffer) {
	const uint8_t *buf = p_buffer.ptr();
	int total_len = p_buffer.size();
	ERR_FAIL_COND_V(total_len < HEADER_SIZE || buf[0] != 'Q' || buf[1] != 'V' || buf[2] != 'S' || buf[3] != 'C', ERR_INVALID_DATA);

	uint32_t version = decode_uint32(&buf[4]);
	ERR_FAIL_COND_V(version > 13, ERR_INVALID_DATA);
	uint32_t identifier_count = decode_uint32(&buf[8]);
	uint32_t constant_count = decode_uint32(&buf[12]);
	int64_t line_count = decode_uint32(&buf[16]);
	uint32_t token_count = decode_uint32(&buf[20]);

	identifiers = Vector<StringName>();
	constants = Vector<Variant>();
	line_tokens = Vector<uint32_t>();
	line_words = Vector<uint32_t>();
	cached_entry = -1;
	tokens = Vector<uint32_t>();
	token = 0;

	const uint8_t *b = &buf[HEADER_SIZE];
	total_len -= HEADER_SIZE;

	// Each table grows record by record, so a count that the data cannot
	// back fails at the first missing record instead of allocating first.
	for (uint32_t i = 0; i < identifier_count; i++) {
		// A length field cut short announces more than remains; its bytes
		// are not read.
		int64_t len = total_len >= 4 ? int64_t(decode_uint32(b)) : INT64_MAX;
		total_len -= 4;
		ERR_FAIL_COND_V(len > total_len, ERR_INVALID_DATA);
		ERR_FAIL_COND_V_MSG(len == 0, ERR_INVALID_DATA, "Empty identifier record in a tokenised script.");
		b += 4;
		Vector<char> cs;
		cs.resize(len);
		for (int64_t j = 0; j < len; j++) {
			cs.write[j] = char(b[j] ^ IDENTIFIER_SCRAMBLE);
		}
		cs.write[len - 1] = 0;
		String s;
		s.parse_utf8(cs.ptr());
		b += len;
		total_len -= len;
		identifiers.push_back(s);
	}

	for (uint32_t i = 0; i < constant_count; i++) {
		Variant v;
		int len = 0;
		Error err = decode_variant(v, b, total_len, &len, false);
		if (err) {
			return err;
		}
		b += len;
		total_len -= len;
		constants.push_back(v);
	}

	ERR_FAIL_COND_V(line_count * 8 > total_len, ERR_INVALID_DATA);
	Map<uint32_t, uint32_t> lines;
	for (int64_t i = 0; i < line_count; i++) {
		uint32_t token_index = decode_uint32(b);
		b += 4;
		uint32_t line_word = decode_uint32(b);
		b += 4;
		total_len -= 8;
		lines[token_index] = line_word;
	}
	for (Map<uint32_t, uint32_t>::Element *E = lines.front(); E; E = E->next()) {
		line_tokens.push_back(E->key());
		line_words.push_back(E->value());
	}

	for (uint32_t i = 0; i < token_count; i++) {
		ERR_FAIL_COND_V(total_len < 1, ERR_INVALID_DATA);
		uint32_t word;
		if (*b & TOKEN_BYTE_MASK) {
			ERR_FAIL_COND_V(total_len < 4, ERR_INVALID_DATA);
			word = decode_uint32(b) & ~uint32_t(TOKEN_BYTE_MASK);
			b += 4;
			total_len -= 4;
		} else {
			word = *b;
			b += 1;
			total_len -= 1;
		}
		// A built-in type or function past its table is refused here: the
		// parser, the compiler and the interpreter take either for an entry
		// without a check (a type shifts a bit in a mask of types, a
		// function is held as a value of its enumeration).
		const uint32_t kind = word & TOKEN_MASK;
		const uint32_t payload = word >> TOKEN_BITS;
		ERR_FAIL_COND_V_MSG(kind == TK_BUILT_IN_TYPE && payload >= uint32_t(Variant::VARIANT_MAX), ERR_INVALID_DATA,
				"Token " + itos(i) + " of a tokenised script names built-in type " + itos(payload) + "; the last is " + itos(Variant::VARIANT_MAX - 1) + ".");
		ERR_FAIL_COND_V_MSG(kind == TK_BUILT_IN_FUNC && payload >= uint32_t(QVScriptFunctions::FUNC_MAX), ERR_INVALID_DATA,
				"Token " + itos(i) + " of a tokenised script names built-in function " + itos(payload) + "; the last is " + itos(QVScriptFunctions::FUNC_MAX - 1) + ".");
		tokens.push_back(word);
	}

	token = 0;
	return OK;
}

// The line word of the line entry covering a token index: the entry with the
// greatest token index not above it, else the first (0 with no entries).
int QVScriptTokenizerBuffer::_line_word(int p_index) const {
	if (line_tokens.size() == 0) {
		return 0;
	}
	int c = cached_entry;
	if (c >= 0 && c < line_tokens.size() && int64_t(line_tokens[c]) <= int64_t(p_index) && (c + 1 == line_tokens.size() || int64_t(line_tokens[c + 1]) > int64_t(p_index))) {
		return line_words[c];
	}
	int lo = 0, hi = line_tokens.size() - 1, found = 0;
	while (lo <= hi) {
		int mid = (lo + hi) / 2;
		if (int64_t(line_tokens[mid]) <= int64_t(p_index)) {
			found = mid;
			lo = mid + 1;
		} else {
			hi = mid - 1;
		}
	}
	cached_entry = found;
	return line_words[found];
}

QVScriptTokenizer::Token QVScriptTokenizerBuffer::get_token(int p_offset) const {
	int offset = token + p_offset;
	if (offset < 0 || offset >= tokens.size()) {
		return TK_EOF;
	}
	// The kind byte as it is: one past the enumeration (a damaged file)
	// falls to every grammar rule's default, an unexpected-token error, as
	// the parser only compares kinds and the name table is looked up
	// guarded. (Read as the error token, it would pass where a name may
	// stand.) Bit 7 marks the four-byte form, so the byte stays below 128,
	// a value the enumeration can hold.
	uint32_t kind = tokens[offset] & TOKEN_MASK;
	return Token(kind);
}

StringName QVScriptTokenizerBuffer::get_token_identifier(int p_offset) const {
	int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), StringName());
	uint32_t identifier = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_UNSIGNED_INDEX_V(identifier, (uint32_t)identifiers.size(), StringName());
	return identifiers[identifier];
}

const Variant &QVScriptTokenizerBuffer::get_token_constant(int p_offset) const {
	int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), nil);
	uint32_t constant = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_UNSIGNED_INDEX_V(constant, (uint32_t)constants.size(), nil);
	return constants[constant];
}

int QVScriptTokenizerBuffer::get_token_constant_entry(int p_offset) const {
	const int offset = token + p_offset;
	if (offset < 0 || offset >= tokens.size()) {
		return -1;
	}
	const uint32_t constant = tokens[offset] >> TOKEN_BITS;
	return constant < uint32_t(constants.size()) ? int(constant) : -1;
}

int QVScriptTokenizerBuffer::get_token_identifier_entry(int p_offset) const {
	const int offset = token + p_offset;
	if (offset < 0 || offset >= tokens.size() || (tokens[offset] & TOKEN_MASK) != TK_IDENTIFIER) {
		return -1;
	}
	const uint32_t identifier = tokens[offset] >> TOKEN_BITS;
	return identifier < uint32_t(identifiers.size()) ? int(identifier) : -1;
}

QVScriptFunctions::Function QVScriptTokenizerBuffer::get_token_built_in_func(int p_offset) const {
	int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), QVScriptFunctions::FUNC_MAX);
	// Within the table for a function token: the loader refuses any other.
	return QVScriptFunctions::Function(tokens[offset] >> TOKEN_BITS);
}

Variant::Type QVScriptTokenizerBuffer::get_token_type(int p_offset) const {
	int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), Variant::NIL);
	// Within the types for a type token: the loader refuses any other.
	return Variant::Type(tokens[offset] >> TOKEN_BITS);
}

int QVScriptTokenizerBuffer::get_token_line(int p_offset) const {
	return _line_word(token + p_offset) & TOKEN_LINE_MASK;
}

int QVScriptTokenizerBuffer::get_token_column(int p_offset) const {
	return uint32_t(_line_word(token + p_offset)) >> TOKEN_LINE_BITS;
}

int QVScriptTokenizerBuffer::get_token_line_indent(int p_offset) const {
	int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), 0);
	return tokens[offset] >> TOKEN_BITS;
}

int QVScriptTokenizerBuffer::get_token_line_tab_indent(int p_offset) const {
	return 0;
}

String QVScriptTokenizerBuffer::get_token_error(int p_offset) const {
	ERR_FAIL_V(String());
}

void QVScriptTokenizerBuffer::advance(int p_amount) {
	// One step past the last word reads as the end, as a text does: a
	// damaged file without its end word still ends, where a reader held on
	// its last word would keep a parser stepping over it for ever.
	if (p_amount + token != tokens.size()) {
		ERR_FAIL_INDEX(p_amount + token, tokens.size());
	}
	token += p_amount;
}
