#include "core/variant/variant_writer.h"

#include "core/templates/sort_array.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"
#include "core/variant/variant_types.h"

#include <charconv>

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

namespace {

// A dictionary entry, ordered by its key alone (Variant's <), so the entries
// come out in the order their keys sort in.
struct KeyValue {
	Variant key;
	Variant value;

	bool operator<(const KeyValue &p_other) const { return key < p_other.key; }
};

} // namespace

DECLARE_RELOCATABLE(KeyValue)

namespace {

// One writing: the caller's sink and resource encoder, and the containers
// and objects being written (the path from the value written first).
struct Writer {
	VariantWriter::TextSinkFunc store;
	void *store_ud;
	VariantWriter::ResourceEncoderFunc encode;
	void *encode_ud;
	VariantTrail path;
	// The first failure of the sink, or of a piece that could not be made:
	// nothing more is written after it, and write gives it.
	Error error = OK;

	void put(const String &p_text) {
		if (error == OK) {
			error = store(store_ud, p_text);
		}
	}
	// Ends the writing: a piece or the entries of a container could not be
	// held in memory (the allocator's refusal was reported). Writing on
	// without it would give a text that reads back as another value.
	void refused() {
		if (error == OK) {
			error = ERR_OUT_OF_MEMORY;
		}
	}
	// A text piece that escaping, or another step, must not have emptied:
	// empty for a non-empty source means the allocator refused it.
	void put_made(const String &p_text, const String &p_source) {
		if (p_text.empty() && !p_source.empty()) {
			refused();
		}
		put(p_text);
	}
	// When p_guard refused to enter, ends the writing with ERR_INVALID_DATA
	// and reports p_message (a cycle) or the depth (once per writing): null
	// in its place would read back as another value, and the reader takes
	// nothing deeper than the depth back.
	bool refuse_cycle(const VariantRecursionGuard &p_guard, const char *p_message) {
		if (p_guard.ok()) {
			return false;
		}
		if (!p_guard.is_too_deep()) {
			ERR_PRINT(p_message);
		} else if (p_guard.is_first_too_deep()) {
			ERR_PRINT("Values nested more than " + itos(path.max_depth) + " deep cannot be written; nothing is written.");
		}
		if (error == OK) {
			error = ERR_INVALID_DATA;
		}
		return true;
	}
	void value(const Variant &p_value);
	// "Name( " + the reals in the writer's form, ", " between + " )", as one piece.
	void reals(const String &p_open, const real_t *p_values, int p_count);
	template <class E>
	void pool(const String &p_open, const PoolVector<E> &p_v);
};

// Whether the text is only digits with an optional leading "-".
bool _is_integer_text(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		CharType c = p_text[i];
		if (!((c >= '0' && c <= '9') || (i == 0 && c == '-'))) {
			return false;
		}
	}
	return true;
}

void Writer::reals(const String &p_open, const real_t *p_values, int p_count) {
	String s = p_open;
	bool whole = true;
	for (int i = 0; i < p_count && whole; i++) {
		whole = (i == 0 || s.try_append(", ")) && s.try_append(VariantWriter::rtosfix(p_values[i]));
	}
	if (!whole || !s.try_append(" )")) {
		refused();
		return;
	}
	put(s);
}

// A type without a form of its own (RID) writes nothing.
template <class T>
void _write_value(const T &p_v, const Variant &p_self, Writer &w) {
}

void _write_value(std::nullptr_t, const Variant &p_self, Writer &w) {
	w.put("null");
}

void _write_value(const bool &p_v, const Variant &p_self, Writer &w) {
	w.put(p_v ? "true" : "false");
}

void _write_value(const int64_t &p_v, const Variant &p_self, Writer &w) {
	w.put(itos(p_v));
}

// As a float (single precision), always with a point or an exponent.
void _write_value(const double &p_v, const Variant &p_self, Writer &w) {
	String s = VariantWriter::rtosfix((float)p_v);
	if (_is_integer_text(s)) {
		s += ".0";
	}
	w.put(s);
}

// The quotes and the text as pieces of their own: a long text is handed on
// as it is held, not copied again between its quotes.
void _write_value(const String &p_v, const Variant &p_self, Writer &w) {
	w.put("\"");
	w.put_made(p_v.c_escape_multiline(), p_v);
	w.put("\"");
}

void _write_value(const NodePath &p_v, const Variant &p_self, Writer &w) {
	const String path = p_v;
	w.put("NodePath(\"");
	w.put_made(path.c_escape(), path);
	w.put("\")");
}

// A resource as its encoder or its file path says; another object (or a
// resource neither gives a text) as Object(Class, "property": value, ...)
// with its stored properties.
void _write_value(Object *const &p_v, const Variant &p_self, Writer &w) {
	// A freed object's properties are not read (use after free).
	if (!p_v || p_self.is_invalid_object()) {
		w.put("null"); // not saved
		return;
	}
	Resource *resource = dynamic_cast<Resource *>(p_v);
	if (resource) {
		RES res(resource);
		String res_text;
		if (w.encode) {
			res_text = w.encode(w.encode_ud, res);
		}
		if (res_text == String() && res->get_path().is_resource_file()) {
			// Escaped so that a path holding a quote or a backslash reads back.
			res_text = "Resource( \"" + res->get_path().c_escape_multiline() + "\")";
		}
		if (res_text != String()) {
			w.put(res_text);
			return;
		}
	}

	// An object met again inside its own properties would never end.
	VariantRecursionGuard guard(w.path, p_v, false);
	if (w.refuse_cycle(guard, "An object that contains itself cannot be written; nothing is written.")) {
		return;
	}
	w.put("Object(" + p_v->get_class() + ",");
	List<PropertyInfo> props;
	p_v->get_property_list(&props);
	bool first = true;
	for (List<PropertyInfo>::Element *E = props.front(); E && w.error == OK; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE || E->get().usage & PROPERTY_USAGE_SCRIPT_VARIABLE)) {
			continue;
		}
		if (first) {
			first = false;
		} else {
			w.put(",");
		}
		w.put("\"" + E->get().name + "\":");
		w.value(p_v->get(E->get().name));
	}
	w.put(")\n");
}

// "{\n" + "key: value" per entry, keys in order, ",\n" between + "\n}".
void _write_value(const Dictionary &p_v, const Variant &p_self, Writer &w) {
	VariantRecursionGuard guard(w.path, p_v._get_identity(), false);
	if (w.refuse_cycle(guard, "A dictionary that contains itself cannot be written; nothing is written.")) {
		return;
	}
	// The entries are walked as they are stored, each key with its own
	// value, rather than looked up by key: a key changed after it went in
	// (an array grown since) is found by no lookup, yet its entry is still
	// there to write.
	const Array keys = p_v.keys();
	const Array values = p_v.values();
	Vector<KeyValue> entries;
	// Lists the allocator refused (reported there) end the writing: the
	// empty dictionary written in their place lost every entry.
	if (keys.size() != p_v.size() || values.size() != p_v.size() || entries.resize(keys.size()) != OK) {
		w.refused();
		return;
	}
	{
		KeyValue *w_entries = entries.ptrw();
		for (int i = 0; i < keys.size(); i++) {
			w_entries[i].key = keys[i];
			w_entries[i].value = values[i];
		}
	}
	SortArray<KeyValue> sorter;
	sorter.sort(entries.ptrw(), entries.size());

	w.put("{\n");
	for (int i = 0; i < entries.size() && w.error == OK; i++) {
		w.value(entries[i].key);
		w.put(": ");
		w.value(entries[i].value);
		w.put(i + 1 < entries.size() ? ",\n" : "\n");
	}
	w.put("}");
}

void _write_value(const Array &p_v, const Variant &p_self, Writer &w) {
	VariantRecursionGuard guard(w.path, p_v._get_identity(), false);
	if (w.refuse_cycle(guard, "An array that contains itself cannot be written; nothing is written.")) {
		return;
	}
	w.put("[ ");
	for (int i = 0; i < p_v.size() && w.error == OK; i++) {
		if (i > 0) {
			w.put(", ");
		}
		w.value(p_v[i]);
	}
	w.put(" ]");
}

// The pool arrays: of reals, vectors and colors every component in one
// piece (see reals); of bytes, integers and strings "Name( ", then each
// element as a piece of its own, ", " between, then " )".
template <class E>
void Writer::pool(const String &p_open, const PoolVector<E> &p_v) {
	typename PoolVector<E>::Read r = p_v.read();
	if constexpr (std::is_same<E, real_t>::value || VariantMathValue<E>::value) {
		reals(p_open, reinterpret_cast<const real_t *>(r.ptr()), p_v.size() * int(sizeof(E) / sizeof(real_t)));
	} else {
		put(p_open);
		for (int i = 0; i < p_v.size() && error == OK; i++) {
			if (i > 0) {
				put(", ");
			}
			if constexpr (std::is_same<E, String>::value) {
				put("\"");
				put_made(r[i].c_escape(), r[i]);
				put("\"");
			} else {
				put(itos(r[i]));
			}
		}
		put(" )");
	}
}

// Math values: "Name( " + their components in stored order + " )"; pool arrays as above.
void Writer::value(const Variant &p_value) {
	variant_dispatch(p_value.get_type(), [&](auto p_slot) {
		typedef typename decltype(p_slot)::Type T;
		if constexpr (VariantMathValue<T>::value || VariantPoolArray<T>::value) {
			static const String open = String(decltype(p_slot)::name) + "( "; // made once per type
			if constexpr (VariantMathValue<T>::value) {
				reals(open, variant_math_components(p_slot.get(p_value)), int(sizeof(T) / sizeof(real_t)));
			} else {
				pool(open, p_slot.get(p_value));
			}
		} else {
			_write_value(p_slot.get(p_value), p_value, *this);
		}
	});
}

// A growth of the text the allocator refuses (the resize reported it) fails.
Error _write_to_str(void *ud, const String &p_string) {
	String *str = (String *)ud;
	return str->try_append(p_string) ? OK : ERR_OUT_OF_MEMORY;
}

} // namespace

Error VariantWriter::write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud) {
	Writer w{ p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, VariantTrail() };
	// No deeper than the reader takes back: text nested deeper would be
	// written whole and then refused whole when read, losing the value.
	w.path.max_depth = VariantParser::MAX_NESTING;
	w.value(p_variant);
	return w.error;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud) {
	r_string = String();
	const Error err = write(p_variant, _write_to_str, &r_string, p_encode_res_func, p_encode_res_ud);
	if (err != OK) {
		r_string = String(); // a text with pieces missing is no value's text
	}
	return err;
}
