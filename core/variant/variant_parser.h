#ifndef QV_VARIANT_PARSER_H
#define QV_VARIANT_PARSER_H

// VariantParser reads, and VariantWriter writes, the text notation of
// values used by text scenes and resources, configuration files, the text
// settings file, import and remap files and str2var/var2str.
//
// The reader works on a character stream with one character of look-ahead,
// reports problems through an error text and a line counter passed by
// reference and prints nothing. It never crashes or hangs on bad input:
// nesting deeper than MAX_NESTING is an error. Two things are off unless the
// caller opts in through ResourceParser: creating objects of a named class
// (Object(...)), and loading a resource by path when no resolver is given
// (Resource("path")); a property named "script" is never set from text.
// Both writer and reader keep no state of their own.

#include "core/templates/map.h"
#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/variant/variant.h"

class VariantParser {
public:
	// Deepest nesting of arrays, dictionaries and objects the reader accepts.
	static const int MAX_NESTING = 256;

	// A character source with one character of look-ahead.
	struct Stream {
		CharType pushed_back = 0; // look-ahead character, 0 for none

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
	struct StreamFile; // a stream over a FileAccess: core/io/variant_parser_stream_file.h

	typedef Error (*ResolveResourceFunc)(void *p_self, Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);

	// The caller's resolvers of resource references, and its permissions.
	struct ResourceParser {
		void *user_data = nullptr;
		ResolveResourceFunc resource_func = nullptr; // "Resource(...)"
		ResolveResourceFunc ext_resource_func = nullptr; // "ExtResource(...)"
		ResolveResourceFunc sub_resource_func = nullptr; // "SubResource(...)"
		// Opt-ins for text from a trusted source only.
		bool allow_objects = false; // Object(Class, ...) creates instances
		bool allow_resource_loading = false; // Resource("path") loads without a resolver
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

	// A bracketed tag: its name and its fields by name.
	struct Tag {
		String name;
		Map<String, Variant> fields;
	};

	// The names under which error texts cite token kinds.
	static const char *tk_name[TOKEN_MAX];

	// Reads one token; ERR_PARSE_ERROR (and TOKEN_ERROR) for malformed input.
	static Error get_token(Stream *p_stream, Token &r_token, int &line, String &r_err_str);
	// Reads one value whose first token is already in token.
	static Error parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser = nullptr);
	// Reads one value from the stream; ERR_FILE_EOF when there is none.
	static Error parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser = nullptr);

	// Reads a tag whose "[" token is already read.
	static Error _parse_tag(Token &token, Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// Reads the next tag.
	static Error parse_tag(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// Reads the next tag (r_assign empty) or assignment (r_assign the key, r_value the value); ERR_FILE_EOF at the end.
	static Error parse_tag_assign_eof(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);

private:
	static Error _parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth);
	// Reads the next token and the value it starts.
	static Error _parse_next_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth);
	static Error _parse_dictionary(Dictionary &object, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth);
	static Error _parse_array(Array &array, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth);
	template <class T>
	static Error _parse_construct(Stream *p_stream, Vector<T> &r_construct, int &line, String &r_err_str);
};

class VariantWriter {
public:
	typedef Error (*TextSinkFunc)(void *ud, const String &p_string);
	typedef String (*ResourceEncoderFunc)(void *ud, const RES &p_resource);

	// Writes p_variant piece by piece to p_store_string_func; always OK.
	static Error write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud);
	// Replaces r_string with the text of p_variant.
	static Error write_to_string(const Variant &p_variant, String &r_string, ResourceEncoderFunc p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);
	// Text of a real as the writer formats it: "0" for zeros, else "%lg".
	static String rtosfix(double p_value);

private:
	static Error _write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud, List<const void *> &p_visited);
};

#endif // QV_VARIANT_PARSER_H
