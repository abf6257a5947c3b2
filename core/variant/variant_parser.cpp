#include "core/variant/variant_parser.h"

#include "core/variant/variant_types.h"

#include "core/object/class_db.h"
#include "core/templates/sort_array.h"
#include "core/string/string_buffer.h"

#include <charconv>
#include <cmath>

CharType VariantParser::StreamString::get_char() {
	if (position > text.length()) {
		return 0;
	} else if (position == text.length()) {
		// The end is seen only after one read past the last character, as a file does.
		position++;
		return 0;
	} else {
		return text[position++];
	}
}

const char *VariantParser::tk_name[TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR"
};

static QV_FORCE_INLINE bool _is_hex_digit(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Error VariantParser::get_token(Stream *p_stream, Token &r_token, int &line, String &r_err_str) {
	while (true) {
		CharType cchar;
		if (p_stream->pushed_back) {
			cchar = p_stream->pushed_back;
			p_stream->pushed_back = 0;
		} else {
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.kind = TOKEN_EOF;
				return OK;
			}
		}

		switch (cchar) {
			case '\n': {
				line++;
				break;
			}
			case 0: {
				r_token.kind = TOKEN_EOF;
				return OK;
			}
			case '{': {
				r_token.kind = TOKEN_CURLY_OPEN;
				return OK;
			}
			case '}': {
				r_token.kind = TOKEN_CURLY_CLOSE;
				return OK;
			}
			case '[': {
				r_token.kind = TOKEN_BRACKET_OPEN;
				return OK;
			}
			case ']': {
				r_token.kind = TOKEN_BRACKET_CLOSE;
				return OK;
			}
			case '(': {
				r_token.kind = TOKEN_PAREN_OPEN;
				return OK;
			}
			case ')': {
				r_token.kind = TOKEN_PAREN_CLOSE;
				return OK;
			}
			case ':': {
				r_token.kind = TOKEN_COLON;
				return OK;
			}
			case ';': {
				while (true) {
					CharType ch = p_stream->get_char();
					if (p_stream->is_eof()) {
						r_token.kind = TOKEN_EOF;
						return OK;
					}
					if (ch == '\n') {
						line++;
						break;
					}
				}
				break;
			}
			case ',': {
				r_token.kind = TOKEN_COMMA;
				return OK;
			}
			case '.': {
				r_token.kind = TOKEN_PERIOD;
				return OK;
			}
			case '=': {
				r_token.kind = TOKEN_EQUAL;
				return OK;
			}
			case '#': {
				StringBuffer<> color_str;
				color_str.append('#');
				while (true) {
					// The stream's 0 at the end stops the literal and is not kept.
					CharType ch = p_stream->get_char();
					if (_is_hex_digit(ch)) {
						color_str.append(ch);
					} else {
						p_stream->pushed_back = ch;
						break;
					}
				}

				r_token.value = Color::html(color_str.as_string());
				r_token.kind = TOKEN_COLOR;
				return OK;
			}
			case '"': {
				String str;
				while (true) {
					CharType ch = p_stream->get_char();

					if (ch == 0) {
						r_err_str = "Unterminated String";
						r_token.kind = TOKEN_ERROR;
						return ERR_PARSE_ERROR;
					} else if (ch == '"') {
						break;
					} else if (ch == '\\') {
						//escaped characters...
						CharType next = p_stream->get_char();
						if (next == 0) {
							r_err_str = "Unterminated String";
							r_token.kind = TOKEN_ERROR;
							return ERR_PARSE_ERROR;
						}
						CharType res = 0;

						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								//hexnumbarh - oct is deprecated
								for (int j = 0; j < 4; j++) {
									CharType c = p_stream->get_char();
									if (c == 0) {
										r_err_str = "Unterminated String";
										r_token.kind = TOKEN_ERROR;
										return ERR_PARSE_ERROR;
									}
									if (!_is_hex_digit(c)) {
										r_err_str = "Malformed hex constant in string";
										r_token.kind = TOKEN_ERROR;
										return ERR_PARSE_ERROR;
									}
									CharType v;
									if (c >= '0' && c <= '9') {
										v = c - '0';
									} else if (c >= 'a' && c <= 'f') {
										v = c - 'a';
										v += 10;
									} else {
										v = c - 'A';
										v += 10;
									}

									res <<= 4;
									res |= v;
								}

							} break;
							default: {
								res = next;
							} break;
						}

						if (next == 'u' && p_stream->is_utf8() && res > 0x7F) {
							// File text is decoded from bytes when the literal
							// closes: put a \u code point in as its UTF-8 bytes,
							// not cut to its low 8 bits. Any other escaped
							// character already is one of the file's bytes.
							if (res < 0x800) {
								str += (CharType)(0xC0 | (res >> 6));
							} else {
								str += (CharType)(0xE0 | (res >> 12));
								str += (CharType)(0x80 | ((res >> 6) & 0x3F));
							}
							str += (CharType)(0x80 | (res & 0x3F));
						} else {
							str += res;
						}
						if (res == '\n') {
							line++;
						}

					} else {
						if (ch == '\n') {
							line++;
						}
						str += ch;
					}
				}

				if (p_stream->is_utf8() && !str.empty()) {
					// File text: the literal's characters are UTF-8 bytes.
					CharString bytes;
					bytes.resize(str.length() + 1);
					char *w = bytes.ptrw();
					for (int i = 0; i < str.length(); i++) {
						w[i] = (char)(uint8_t)str[i];
					}
					w[str.length()] = 0;
					str.parse_utf8(bytes.ptr(), str.length());
				}
				r_token.kind = TOKEN_STRING;
				r_token.value = str;
				return OK;

			} break;
			default: {
				if (cchar <= 32) {
					break;
				}

				if (cchar == '-' || (cchar >= '0' && cchar <= '9')) {
					//a number

					StringBuffer<> num;
#define READING_SIGN 0
#define READING_INT 1
#define READING_DEC 2
#define READING_EXP 3
#define READING_DONE 4
					int reading = READING_INT;

					if (cchar == '-') {
						num.append('-');
						cchar = p_stream->get_char();
					}

					CharType c = cchar;
					bool exp_sign = false;
					bool exp_beg = false;
					bool is_float = false;

					while (true) {
						switch (reading) {
							case READING_INT: {
								if (c >= '0' && c <= '9') {
									//pass
								} else if (c == '.') {
									reading = READING_DEC;
									is_float = true;
								} else if (c == 'e') {
									reading = READING_EXP;
									is_float = true;
								} else {
									reading = READING_DONE;
								}

							} break;
							case READING_DEC: {
								if (c >= '0' && c <= '9') {
								} else if (c == 'e') {
									reading = READING_EXP;
								} else {
									reading = READING_DONE;
								}

							} break;
							case READING_EXP: {
								if (c >= '0' && c <= '9') {
									exp_beg = true;

								} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
									exp_sign = true;

								} else {
									reading = READING_DONE;
								}
							} break;
						}

						if (reading == READING_DONE) {
							break;
						}
						num.append(c);
						c = p_stream->get_char();
					}
#undef READING_SIGN
#undef READING_INT
#undef READING_DEC
#undef READING_EXP
#undef READING_DONE

					p_stream->pushed_back = c;

					r_token.kind = TOKEN_NUMBER;

					String text = num.as_string();
					if (is_float) {
						r_token.value = built_in_strtod<CharType>(text.c_str());
					} else {
						r_token.value = String::to_int(text.c_str());
					}
					return OK;

				} else if ((cchar >= 'A' && cchar <= 'Z') || (cchar >= 'a' && cchar <= 'z') || cchar == '_') {
					StringBuffer<> id;
					bool first = true;

					while ((cchar >= 'A' && cchar <= 'Z') || (cchar >= 'a' && cchar <= 'z') || cchar == '_' || (!first && cchar >= '0' && cchar <= '9')) {
						id.append(cchar);
						cchar = p_stream->get_char();
						first = false;
					}

					p_stream->pushed_back = cchar;

					r_token.kind = TOKEN_IDENTIFIER;
					r_token.value = id.as_string();
					return OK;
				} else {
					r_err_str = "Unexpected character.";
					r_token.kind = TOKEN_ERROR;
					return ERR_PARSE_ERROR;
				}
			}
		}
	}
}

template <class T>
Error VariantParser::_parse_construct(Stream *p_stream, Vector<T> &r_construct, int &line, String &r_err_str) {
	Token token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		r_err_str = "Expected '(' in constructor";
		return ERR_PARSE_ERROR;
	}

	bool first = true;
	while (true) {
		if (!first) {
			get_token(p_stream, token, line, r_err_str);
			if (token.kind == TOKEN_COMMA) {
				//do none
			} else if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			} else {
				r_err_str = "Expected ',' or ')' in constructor";
				return ERR_PARSE_ERROR;
			}
		}
		get_token(p_stream, token, line, r_err_str);

		if (first && token.kind == TOKEN_PAREN_CLOSE) {
			break;
		} else if (token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected float in constructor";
			return ERR_PARSE_ERROR;
		}

		r_construct.push_back(token.value);
		first = false;
	}

	return OK;
}

// Reads one token and gives p_err when it is not of p_type (the
// tokenizer's own error text is replaced too).
static Error _expect(VariantParser::Stream *p_stream, VariantParser::Token &token, VariantParser::TokenKind p_type, const char *p_err, int &line, String &r_err_str) {
	VariantParser::get_token(p_stream, token, line, r_err_str);
	if (token.kind != p_type) {
		r_err_str = p_err;
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Reads the ":" after a key; a tokenizer error is passed on unchanged.
static Error _expect_colon(VariantParser::Stream *p_stream, VariantParser::Token &token, int &line, String &r_err_str) {
	Error err = VariantParser::get_token(p_stream, token, line, r_err_str);
	if (err != OK) {
		return err;
	}
	if (token.kind != VariantParser::TOKEN_COLON) {
		r_err_str = "Expected ':'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error VariantParser::_parse_next_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth) {
	Error err = get_token(p_stream, token, line, r_err_str);
	if (err != OK) {
		return err;
	}
	return _parse_value(token, value, p_stream, line, r_err_str, p_res_parser, p_depth);
}

// Math constructors: name, number of floats.
struct MathConstructorForm {
	const char *name;
	const char *old_name;
	int count;
	const char *count_error;
};

static const MathConstructorForm _math_constructors[] = {
	{ "Vector2", nullptr, 2, "Expected 2 arguments for constructor" },
	{ "Rect2", nullptr, 4, "Expected 4 arguments for constructor" },
	{ "Vector3", nullptr, 3, "Expected 3 arguments for constructor" },
	{ "Transform2D", "Matrix32", 6, "Expected 6 arguments for constructor" },
	{ "Plane", nullptr, 4, "Expected 4 arguments for constructor" },
	{ "Quat", nullptr, 4, "Expected 4 arguments for constructor" },
	{ "AABB", "Rect3", 6, "Expected 6 arguments for constructor" },
	{ "Basis", "Matrix3", 9, "Expected 9 arguments for constructor" },
	{ "Transform", nullptr, 12, "Expected 12 arguments for constructor" },
	{ "Color", nullptr, 4, "Expected 4 arguments for constructor" },
};

// The value of a math constructor from exactly spec.count floats.
static Variant _make_math_value(int p_index, const real_t *a) {
	switch (p_index) {
		case 0:
			return Vector2(a[0], a[1]);
		case 1:
			return Rect2(a[0], a[1], a[2], a[3]);
		case 2:
			return Vector3(a[0], a[1], a[2]);
		case 3: {
			Transform2D m;
			m[0] = Vector2(a[0], a[1]);
			m[1] = Vector2(a[2], a[3]);
			m[2] = Vector2(a[4], a[5]);
			return m;
		}
		case 4:
			return Plane(a[0], a[1], a[2], a[3]);
		case 5:
			return Quat(a[0], a[1], a[2], a[3]);
		case 6:
			return ::AABB(Vector3(a[0], a[1], a[2]), Vector3(a[3], a[4], a[5]));
		case 7:
			return Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
		case 8:
			return Transform(Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]), Vector3(a[9], a[10], a[11]));
		default:
			return Color(a[0], a[1], a[2], a[3]);
	}
}

Error VariantParser::parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser) {
	return _parse_value(token, value, p_stream, line, r_err_str, p_res_parser, 0);
}

Error VariantParser::_parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth) {
	if (token.kind == TOKEN_CURLY_OPEN) {
		if (p_depth >= MAX_NESTING) {
			r_err_str = "Too deeply nested value";
			return ERR_PARSE_ERROR;
		}
		Dictionary d;
		Error err = _parse_dictionary(d, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
		if (err) {
			return err;
		}
		value = d;
		return OK;
	} else if (token.kind == TOKEN_BRACKET_OPEN) {
		if (p_depth >= MAX_NESTING) {
			r_err_str = "Too deeply nested value";
			return ERR_PARSE_ERROR;
		}
		Array a;
		Error err = _parse_array(a, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
		if (err) {
			return err;
		}
		value = a;
		return OK;

	} else if (token.kind == TOKEN_IDENTIFIER) {
		String id = token.value;
		if (id == "true") {
			value = true;
		} else if (id == "false") {
			value = false;
		} else if (id == "null" || id == "nil") {
			value = Variant();
		} else if (id == "inf") {
			value = (double)INFINITY;
		} else if (id == "nan") {
			value = (double)NAN;
		} else if (id == "NodePath") {
			if (_expect(p_stream, token, TOKEN_PAREN_OPEN, "Expected '('", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			if (_expect(p_stream, token, TOKEN_STRING, "Expected string as argument for NodePath()", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			value = NodePath(String(token.value));
			if (_expect(p_stream, token, TOKEN_PAREN_CLOSE, "Expected ')'", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
		} else if (id == "RID") {
			if (_expect(p_stream, token, TOKEN_PAREN_OPEN, "Expected '('", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			if (_expect(p_stream, token, TOKEN_NUMBER, "Expected number as argument", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			value = token.value;
			if (_expect(p_stream, token, TOKEN_PAREN_CLOSE, "Expected ')'", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
		} else if (id == "Object") {
			if (_expect(p_stream, token, TOKEN_PAREN_OPEN, "Expected '('", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			if (_expect(p_stream, token, TOKEN_IDENTIFIER, "Expected identifier with type of object", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			String type = token.value;
			// Text may come from anyone (a settings file in the user's folder,
			// str2var): creating instances of named classes is for callers
			// that trust their text and say so.
			if (!p_res_parser || !p_res_parser->allow_objects) {
				r_err_str = "Object() values are not allowed in this text: " + type;
				return ERR_UNAUTHORIZED;
			}
			if (p_depth >= MAX_NESTING) {
				r_err_str = "Too deeply nested value";
				return ERR_PARSE_ERROR;
			}

			Object *obj = ClassDB::instance(type);

			if (!obj) {
				r_err_str = "Can't instance Object() of type: " + type;
				return ERR_PARSE_ERROR;
			}

			// A reference-counted instance is held from the start, so every
			// failure below releases it; a plain one is deleted by hand.
			Ref<Reference> ref(Object::cast_to<Reference>(obj));
			struct PlainGuard {
				Object *obj;
				~PlainGuard() {
					if (obj) {
						memdelete(obj);
					}
				}
			} plain{ ref.is_valid() ? nullptr : obj };

			get_token(p_stream, token, line, r_err_str);
			if (token.kind != TOKEN_COMMA) {
				r_err_str = "Expected ',' after object type";
				return ERR_PARSE_ERROR;
			}

			bool at_key = true;
			String key;
			bool need_comma = false;

			while (true) {
				if (p_stream->is_eof()) {
					r_err_str = "Unexpected End of File while parsing Object()";
					return ERR_FILE_CORRUPT;
				}

				if (at_key) {
					Error err = get_token(p_stream, token, line, r_err_str);
					if (err != OK) {
						return err;
					}

					if (token.kind == TOKEN_PAREN_CLOSE) {
						if (ref.is_valid()) {
							value = ref;
						} else {
							value = obj;
							plain.obj = nullptr;
						}
						return OK;
					}

					if (need_comma) {
						if (token.kind != TOKEN_COMMA) {
							r_err_str = "Expected ',' or ')'";
							return ERR_PARSE_ERROR;
						} else {
							need_comma = false;
							continue;
						}
					}

					if (token.kind != TOKEN_STRING) {
						r_err_str = "Expected property name as string";
						return ERR_PARSE_ERROR;
					}

					key = token.value;

					err = _expect_colon(p_stream, token, line, r_err_str);
					if (err != OK) {
						return err;
					}
					at_key = false;
				} else {
					Variant v;
					Error err = _parse_next_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
					if (err != OK) {
						return err;
					}
					// Code never comes from data: a "script" entry is dropped.
					if (key != "script") {
						obj->set(key, v);
					}
					need_comma = true;
					at_key = true;
				}
			}
		} else if (id == "Resource" || id == "SubResource" || id == "ExtResource") {
			if (_expect(p_stream, token, TOKEN_PAREN_OPEN, "Expected '('", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}

			ResolveResourceFunc func = nullptr;
			if (p_res_parser) {
				func = id == "Resource" ? p_res_parser->resource_func : (id == "SubResource" ? p_res_parser->sub_resource_func : p_res_parser->ext_resource_func);
			}
			if (func) {
				RES res;
				Error err = func(p_res_parser->user_data, p_stream, res, line, r_err_str);
				if (err) {
					return err;
				}
				value = res;
			} else {
				if (_expect(p_stream, token, TOKEN_STRING, "Expected string as argument for Resource().", line, r_err_str)) {
					return ERR_PARSE_ERROR;
				}
				String path = token.value;
				// Loading any path named by the text (scripts, native
				// libraries, files outside the project) is for callers that
				// trust their text and say so.
				if (!p_res_parser || !p_res_parser->allow_resource_loading) {
					r_err_str = "Loading resources by path is not allowed in this text: '" + path + "'.";
					return ERR_UNAUTHORIZED;
				}
				// The resource loader is not part of this tree yet: no path loads.
				r_err_str = "Can't load resource at path: '" + path + "'.";
				return ERR_PARSE_ERROR;
			}
		} else if (id == "PoolByteArray" || id == "ByteArray" || id == "PoolIntArray" || id == "IntArray") {
			bool bytes = id == "PoolByteArray" || id == "ByteArray";
			Vector<Variant> args;
			Error err = _parse_construct<Variant>(p_stream, args, line, r_err_str);
			if (err) {
				return err;
			}
			if (bytes) {
				PoolVector<uint8_t> arr;
				arr.resize(args.size());
				PoolVector<uint8_t>::Write w = arr.write();
				for (int i = 0; i < args.size(); i++) {
					w[i] = (uint8_t)(int64_t)args[i];
				}
				w.release();
				value = arr;
			} else {
				PoolVector<int> arr;
				arr.resize(args.size());
				PoolVector<int>::Write w = arr.write();
				for (int i = 0; i < args.size(); i++) {
					w[i] = args[i];
				}
				w.release();
				value = arr;
			}
		} else if (id == "PoolRealArray" || id == "FloatArray" || id == "PoolVector2Array" || id == "Vector2Array" || id == "PoolVector3Array" || id == "Vector3Array" || id == "PoolColorArray" || id == "ColorArray") {
			Vector<real_t> args;
			Error err = _parse_construct<real_t>(p_stream, args, line, r_err_str);
			if (err) {
				return err;
			}
			const real_t *r = args.ptr();
			if (id == "PoolRealArray" || id == "FloatArray") {
				PoolVector<real_t> arr;
				arr.resize(args.size());
				PoolVector<real_t>::Write w = arr.write();
				for (int i = 0; i < args.size(); i++) {
					w[i] = r[i];
				}
				w.release();
				value = arr;
			} else if (id == "PoolVector2Array" || id == "Vector2Array") {
				PoolVector<Vector2> arr;
				int len = args.size() / 2;
				arr.resize(len);
				PoolVector<Vector2>::Write w = arr.write();
				for (int i = 0; i < len; i++) {
					w[i] = Vector2(r[i * 2 + 0], r[i * 2 + 1]);
				}
				w.release();
				value = arr;
			} else if (id == "PoolVector3Array" || id == "Vector3Array") {
				PoolVector<Vector3> arr;
				int len = args.size() / 3;
				arr.resize(len);
				PoolVector<Vector3>::Write w = arr.write();
				for (int i = 0; i < len; i++) {
					w[i] = Vector3(r[i * 3 + 0], r[i * 3 + 1], r[i * 3 + 2]);
				}
				w.release();
				value = arr;
			} else {
				PoolVector<Color> arr;
				int len = args.size() / 4;
				arr.resize(len);
				PoolVector<Color>::Write w = arr.write();
				for (int i = 0; i < len; i++) {
					w[i] = Color(r[i * 4 + 0], r[i * 4 + 1], r[i * 4 + 2], r[i * 4 + 3]);
				}
				w.release();
				value = arr;
			}
		} else if (id == "PoolStringArray" || id == "StringArray") {
			if (_expect(p_stream, token, TOKEN_PAREN_OPEN, "Expected '('", line, r_err_str)) {
				return ERR_PARSE_ERROR;
			}

			Vector<String> cs;
			while (true) {
				get_token(p_stream, token, line, r_err_str);
				if (token.kind == TOKEN_PAREN_CLOSE) {
					break;
				}
				if (token.kind != TOKEN_STRING) {
					r_err_str = "Expected string";
					return ERR_PARSE_ERROR;
				}
				cs.push_back(token.value);
				get_token(p_stream, token, line, r_err_str);
				if (token.kind == TOKEN_COMMA) {
					continue;
				} else if (token.kind == TOKEN_PAREN_CLOSE) {
					break;
				} else {
					r_err_str = "Expected ',' or ')'";
					return ERR_PARSE_ERROR;
				}
			}

			PoolVector<String> arr;
			arr.resize(cs.size());
			PoolVector<String>::Write w = arr.write();
			for (int i = 0; i < cs.size(); i++) {
				w[i] = cs[i];
			}
			w.release();
			value = arr;
		} else {
			for (int k = 0; k < (int)(sizeof(_math_constructors) / sizeof(_math_constructors[0])); k++) {
				const MathConstructorForm &spec = _math_constructors[k];
				if (id != spec.name && !(spec.old_name && id == spec.old_name)) {
					continue;
				}
				Vector<real_t> args;
				Error err = _parse_construct<real_t>(p_stream, args, line, r_err_str);
				if (err) {
					return err;
				}
				if (args.size() != spec.count) {
					r_err_str = spec.count_error;
					return ERR_PARSE_ERROR;
				}
				value = _make_math_value(k, args.ptr());
				return OK;
			}
			r_err_str = "Unexpected identifier: '" + id + "'.";
			return ERR_PARSE_ERROR;
		}

		return OK;

	} else if (token.kind == TOKEN_NUMBER) {
		value = token.value;
		return OK;
	} else if (token.kind == TOKEN_STRING) {
		value = token.value;
		return OK;
	} else if (token.kind == TOKEN_COLOR) {
		value = token.value;
		return OK;
	} else {
		r_err_str = "Expected value, got " + String(tk_name[token.kind]) + ".";
		return ERR_PARSE_ERROR;
	}
}

Error VariantParser::_parse_array(Array &array, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth) {
	Token token;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing array";
			return ERR_FILE_CORRUPT;
		}

		Error err = get_token(p_stream, token, line, r_err_str);
		if (err != OK) {
			return err;
		}

		if (token.kind == TOKEN_BRACKET_CLOSE) {
			return OK;
		}

		if (need_comma) {
			if (token.kind != TOKEN_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			} else {
				need_comma = false;
				continue;
			}
		}

		Variant v;
		err = _parse_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth);
		if (err) {
			return err;
		}

		array.push_back(v);
		need_comma = true;
	}
}

Error VariantParser::_parse_dictionary(Dictionary &object, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser, int p_depth) {
	bool at_key = true;
	Variant key;
	Token token;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing dictionary";
			return ERR_FILE_CORRUPT;
		}

		if (at_key) {
			Error err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.kind == TOKEN_CURLY_CLOSE) {
				return OK;
			}

			if (need_comma) {
				if (token.kind != TOKEN_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				} else {
					need_comma = false;
					continue;
				}
			}

			err = _parse_value(token, key, p_stream, line, r_err_str, p_res_parser, p_depth);

			if (err) {
				return err;
			}

			err = _expect_colon(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			at_key = false;
		} else {
			Variant v;
			Error err = _parse_next_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth);
			if (err != OK) {
				return err;
			}
			object[key] = v;
			need_comma = true;
			at_key = true;
		}
	}
}

Error VariantParser::_parse_tag(Token &token, Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_tag.fields.clear();

	if (token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	if (p_simple_tag) {
		r_tag.name = "";
		r_tag.fields.clear();

		while (true) {
			CharType c = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_err_str = "Unexpected EOF while parsing simple tag";
				return ERR_PARSE_ERROR;
			}
			if (c == ']') {
				break;
			}
			if (c == '\n') {
				line++;
			}
			if (c != 0) {
				r_tag.name += c;
			}
		}

		r_tag.name = r_tag.name.strip_edges();

		return OK;
	}

	get_token(p_stream, token, line, r_err_str);

	if (token.kind != TOKEN_IDENTIFIER) {
		r_err_str = "Expected identifier (tag name)";
		return ERR_PARSE_ERROR;
	}

	r_tag.name = token.value;
	bool parsing_tag = true;

	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing tag: " + r_tag.name;
			return ERR_FILE_CORRUPT;
		}

		get_token(p_stream, token, line, r_err_str);
		if (token.kind == TOKEN_BRACKET_CLOSE) {
			break;
		}

		if (parsing_tag && token.kind == TOKEN_PERIOD) {
			r_tag.name += "."; //support tags such as [someprop.Android] for specific platforms
			get_token(p_stream, token, line, r_err_str);
		} else if (parsing_tag && token.kind == TOKEN_COLON) {
			r_tag.name += ":"; //support tags such as [someprop.Android] for specific platforms
			get_token(p_stream, token, line, r_err_str);
		} else {
			parsing_tag = false;
		}

		if (token.kind != TOKEN_IDENTIFIER) {
			r_err_str = "Expected Identifier";
			return ERR_PARSE_ERROR;
		}

		String id = token.value;

		if (parsing_tag) {
			r_tag.name += id;
			continue;
		}

		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_EQUAL) {
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, line, r_err_str);
		Variant value;
		Error err = parse_value(token, value, p_stream, line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}

		r_tag.fields[id] = value;
	}

	return OK;
}

Error VariantParser::parse_tag(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	Token token;
	get_token(p_stream, token, line, r_err_str);

	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}

	if (token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	return _parse_tag(token, p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);
}

Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag) {
	//assign..
	r_assign = "";
	String what;

	while (true) {
		CharType c;
		if (p_stream->pushed_back) {
			c = p_stream->pushed_back;
			p_stream->pushed_back = 0;

		} else {
			c = p_stream->get_char();
		}

		if (p_stream->is_eof()) {
			return ERR_FILE_EOF;
		}

		if (c == ';') { //comment
			while (true) {
				CharType ch = p_stream->get_char();
				if (p_stream->is_eof()) {
					return ERR_FILE_EOF;
				}
				if (ch == '\n') {
					line++;
					break;
				}
			}
			continue;
		}

		if (c == '[' && what.length() == 0) {
			//it's a tag!
			p_stream->pushed_back = '['; //go back one

			Error err = parse_tag(p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);

			return err;
		}

		if (c > 32) {
			if (c == '"') { //quoted
				p_stream->pushed_back = '"';
				Token tk;
				Error err = get_token(p_stream, tk, line, r_err_str);
				if (err) {
					return err;
				}
				if (tk.kind != TOKEN_STRING) {
					r_err_str = "Error reading quoted string";
					return ERR_INVALID_DATA;
				}

				what = tk.value;

			} else if (c != '=') {
				what += c;
			} else {
				r_assign = what;
				Token token;
				get_token(p_stream, token, line, r_err_str);
				Error err = parse_value(token, r_value, p_stream, line, r_err_str, p_res_parser);
				return err;
			}
		} else if (c == '\n') {
			line++;
		}
	}
}

Error VariantParser::parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser) {
	Token token;
	Error err = get_token(p_stream, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}

	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}

	return parse_value(token, r_ret, p_stream, r_err_line, r_err_str, p_res_parser);
}

//////////////////// writer

String VariantWriter::rtosfix(double p_value) {
	if (p_value == 0.0) {
		return "0";
	}
	// "%lg" without the process locale: six significant digits, shortest of
	// fixed and exponent form, trailing zeros removed.
	char buf[256];
	std::to_chars_result res = std::to_chars(buf, buf + sizeof(buf) - 1, p_value, std::chars_format::general, 6);
	*res.ptr = 0;
	return String(buf);
}

// Whether the text is only digits with an optional leading "-".
static bool _is_integer_text(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		CharType c = p_text[i];
		if (!((c >= '0' && c <= '9') || (i == 0 && c == '-'))) {
			return false;
		}
	}
	return true;
}

// "Name( " + the reals in the writer's form, ", " between + " )".
static void _write_reals(const char *p_open, const real_t *p_values, int p_count, VariantWriter::TextSinkFunc p_store, void *p_ud) {
	String s = p_open;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			s += ", ";
		}
		s += VariantWriter::rtosfix(p_values[i]);
	}
	p_store(p_ud, s + " )");
}

// Whether a container is already being written further up (a cycle).
static bool _on_path(const List<const void *> &p_visited, const void *p_id) {
	for (const List<const void *>::Element *E = p_visited.front(); E; E = E->next()) {
		if (E->get() == p_id) {
			return true;
		}
	}
	return false;
}

Error VariantWriter::write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud) {
	List<const void *> visited;
	return _write(p_variant, p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, visited);
}

Error VariantWriter::_write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud, List<const void *> &p_visited) {
	switch (p_variant.get_type()) {
		case Variant::NIL: {
			p_store_string_func(p_store_string_ud, "null");
		} break;
		case Variant::BOOL: {
			p_store_string_func(p_store_string_ud, p_variant.operator bool() ? "true" : "false");
		} break;
		case Variant::INT: {
			p_store_string_func(p_store_string_ud, itos(p_variant.operator int64_t()));
		} break;
		case Variant::REAL: {
			String s = rtosfix(p_variant.operator float());
			if (_is_integer_text(s)) {
				s += ".0";
			}
			p_store_string_func(p_store_string_ud, s);
		} break;
		case Variant::STRING: {
			String str = p_variant;

			str = "\"" + str.c_escape_multiline() + "\"";
			p_store_string_func(p_store_string_ud, str);
		} break;
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			const real_t c[] = { v.x, v.y };
			_write_reals("Vector2( ", c, 2, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::RECT2: {
			Rect2 aabb = p_variant;
			const real_t c[] = { aabb.position.x, aabb.position.y, aabb.size.x, aabb.size.y };
			_write_reals("Rect2( ", c, 4, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			const real_t c[] = { v.x, v.y, v.z };
			_write_reals("Vector3( ", c, 3, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::PLANE: {
			Plane p = p_variant;
			const real_t c[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			_write_reals("Plane( ", c, 4, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::AABB: {
			AABB aabb = p_variant;
			const real_t c[] = { aabb.position.x, aabb.position.y, aabb.position.z, aabb.size.x, aabb.size.y, aabb.size.z };
			_write_reals("AABB( ", c, 6, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::QUAT: {
			Quat quat = p_variant;
			const real_t c[] = { quat.x, quat.y, quat.z, quat.w };
			_write_reals("Quat( ", c, 4, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D m3 = p_variant;
			const real_t c[] = { m3.elements[0].x, m3.elements[0].y, m3.elements[1].x, m3.elements[1].y, m3.elements[2].x, m3.elements[2].y };
			_write_reals("Transform2D( ", c, 6, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::BASIS: {
			Basis m3 = p_variant;
			real_t c[9];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					c[i * 3 + j] = m3.elements[i][j];
				}
			}
			_write_reals("Basis( ", c, 9, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::TRANSFORM: {
			Transform t = p_variant;
			real_t c[12];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					c[i * 3 + j] = t.basis.elements[i][j];
				}
			}
			c[9] = t.origin.x;
			c[10] = t.origin.y;
			c[11] = t.origin.z;
			_write_reals("Transform( ", c, 12, p_store_string_func, p_store_string_ud);
		} break;

		// misc types
		case Variant::COLOR: {
			Color c = p_variant;
			const real_t v[] = { c.r, c.g, c.b, c.a };
			_write_reals("Color( ", v, 4, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::NODE_PATH: {
			String str = p_variant;

			str = "NodePath(\"" + str.c_escape() + "\")";
			p_store_string_func(p_store_string_ud, str);

		} break;

		case Variant::OBJECT: {
			Object *obj = p_variant;

			if (!obj || p_variant.is_invalid_object()) {
				p_store_string_func(p_store_string_ud, "null");
				break; // don't save it
			}

			Resource *resource = dynamic_cast<Resource *>(obj);
			if (resource) {
				RES res(resource);
				String res_text;

				//try external function
				if (p_encode_res_func) {
					res_text = p_encode_res_func(p_encode_res_ud, res);
				}

				//try path because it's a file
				if (res_text == String() && res->get_path().is_resource_file()) {
					// Escaped so that a path holding a quote or a backslash reads back.
					res_text = "Resource( \"" + res->get_path().c_escape_multiline() + "\")";
				}

				//could come up with some sort of text
				if (res_text != String()) {
					p_store_string_func(p_store_string_ud, res_text);
					break;
				}
			}

			// A plain object: its class and stored properties. An object met
			// again inside its own properties would never end.
			if (_on_path(p_visited, obj)) {
				ERR_PRINT("An object that contains itself cannot be written; null is written in its place.");
				p_store_string_func(p_store_string_ud, "null");
				break;
			}
			p_visited.push_back(obj);
			p_store_string_func(p_store_string_ud, "Object(" + obj->get_class() + ",");

			List<PropertyInfo> props;
			obj->get_property_list(&props);
			bool first = true;
			for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (E->get().usage & PROPERTY_USAGE_STORAGE || E->get().usage & PROPERTY_USAGE_SCRIPT_VARIABLE) {
					//must be serialized

					if (first) {
						first = false;
					} else {
						p_store_string_func(p_store_string_ud, ",");
					}

					p_store_string_func(p_store_string_ud, "\"" + E->get().name + "\":");
					_write(obj->get(E->get().name), p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, p_visited);
				}
			}

			p_store_string_func(p_store_string_ud, ")\n");
			p_visited.erase(p_visited.back());

		} break;

		case Variant::DICTIONARY: {
			Dictionary dict = p_variant;
			const void *id = dict._get_identity();
			if (id && _on_path(p_visited, id)) {
				ERR_PRINT("A dictionary that contains itself cannot be written; null is written in its place.");
				p_store_string_func(p_store_string_ud, "null");
				break;
			}
			p_visited.push_back(id);

			Vector<Variant> keys;
			keys.resize(dict.size());
			int k = 0;
			for (const Variant *key = dict.next(); key; key = dict.next(key)) {
				keys.set(k++, *key);
			}
			SortArray<Variant> sorter;
			sorter.sort(keys.ptrw(), keys.size());

			p_store_string_func(p_store_string_ud, "{\n");
			for (int i = 0; i < keys.size(); i++) {
				_write(keys[i], p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, p_visited);
				p_store_string_func(p_store_string_ud, ": ");
				_write(dict[keys[i]], p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, p_visited);
				if (i + 1 < keys.size()) {
					p_store_string_func(p_store_string_ud, ",\n");
				} else {
					p_store_string_func(p_store_string_ud, "\n");
				}
			}

			p_store_string_func(p_store_string_ud, "}");
			p_visited.erase(p_visited.back());

		} break;
		case Variant::ARRAY: {
			Array array = p_variant;
			const void *id = array._get_identity();
			if (id && _on_path(p_visited, id)) {
				ERR_PRINT("An array that contains itself cannot be written; null is written in its place.");
				p_store_string_func(p_store_string_ud, "null");
				break;
			}
			p_visited.push_back(id);

			p_store_string_func(p_store_string_ud, "[ ");
			int len = array.size();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(p_store_string_ud, ", ");
				}
				_write(array[i], p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, p_visited);
			}
			p_store_string_func(p_store_string_ud, " ]");
			p_visited.erase(p_visited.back());

		} break;

		case Variant::POOL_BYTE_ARRAY: {
			p_store_string_func(p_store_string_ud, "PoolByteArray( ");
			String s;
			PoolVector<uint8_t> data = p_variant;
			int len = data.size();
			PoolVector<uint8_t>::Read r = data.read();
			const uint8_t *ptr = r.ptr();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(p_store_string_ud, ", ");
				}

				p_store_string_func(p_store_string_ud, itos(ptr[i]));
			}

			p_store_string_func(p_store_string_ud, " )");

		} break;
		case Variant::POOL_INT_ARRAY: {
			p_store_string_func(p_store_string_ud, "PoolIntArray( ");
			PoolVector<int> data = p_variant;
			int len = data.size();
			PoolVector<int>::Read r = data.read();
			const int *ptr = r.ptr();

			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(p_store_string_ud, ", ");
				}

				p_store_string_func(p_store_string_ud, itos(ptr[i]));
			}

			p_store_string_func(p_store_string_ud, " )");

		} break;
		case Variant::POOL_REAL_ARRAY: {
			PoolVector<real_t> data = p_variant;
			PoolVector<real_t>::Read r = data.read();
			_write_reals("PoolRealArray( ", r.ptr(), data.size(), p_store_string_func, p_store_string_ud);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			p_store_string_func(p_store_string_ud, "PoolStringArray( ");
			PoolVector<String> data = p_variant;
			int len = data.size();
			PoolVector<String>::Read r = data.read();
			const String *ptr = r.ptr();
			String s;
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(p_store_string_ud, ", ");
				}
				String str = ptr[i];
				p_store_string_func(p_store_string_ud, "\"" + str.c_escape() + "\"");
			}

			p_store_string_func(p_store_string_ud, " )");

		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			PoolVector<Vector2> data = p_variant;
			PoolVector<Vector2>::Read r = data.read();
			_write_reals("PoolVector2Array( ", reinterpret_cast<const real_t *>(r.ptr()), data.size() * 2, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			PoolVector<Vector3> data = p_variant;
			PoolVector<Vector3>::Read r = data.read();
			_write_reals("PoolVector3Array( ", reinterpret_cast<const real_t *>(r.ptr()), data.size() * 3, p_store_string_func, p_store_string_ud);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			PoolVector<Color> data = p_variant;
			PoolVector<Color>::Read r = data.read();
			_write_reals("PoolColorArray( ", reinterpret_cast<const real_t *>(r.ptr()), data.size() * 4, p_store_string_func, p_store_string_ud);
		} break;
		default: {
			// An RID, and anything outside the 27 types, writes nothing.
		}
	}

	return OK;
}

static Error _write_to_str(void *ud, const String &p_string) {
	String *str = (String *)ud;
	(*str) += p_string;
	return OK;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud) {
	r_string = String();

	return write(p_variant, _write_to_str, &r_string, p_encode_res_func, p_encode_res_ud);
}
