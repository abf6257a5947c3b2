// The text form of values: what printing a value shows. Meant for people,
// not for reading back (strings unquoted, no type marks). One function per
// C++ type below; a type without one (RID, PoolByteArray, PoolColorArray)
// shows its type name in brackets.

#include "core/templates/sort_array.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"
#include "core/variant/variant_types.h"

namespace {

// One dictionary entry as text, sorted by the key's text; entries with equal
// key texts keep their insertion order (the order breaks the tie, so any
// sort keeps it).
struct TextPair {
	String key;
	String value;
	int order = 0; // insertion order

	bool operator<(const TextPair &p) const { return key < p.key || (!(p.key < key) && order < p.order); }
};

} // namespace

DECLARE_RELOCATABLE(TextPair)

// "(x, y)"
static String _vector2_text(const Vector2 &p_v) {
	return "(" + String::num(p_v.x) + ", " + String::num(p_v.y) + ")";
}

// "(x, y, z)"
static String _vector3_text(const Vector3 &p_v) {
	return "(" + String::num(p_v.x) + ", " + String::num(p_v.y) + ", " + String::num(p_v.z) + ")";
}

// Types without a form of their own.
template <class T>
static String _value_text(const T &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return "[" + Variant::get_type_name(p_self.get_type()) + "]";
}

static String _value_text(std::nullptr_t, const Variant &p_self, VariantTrail &p_stack) {
	return "Null";
}

static String _value_text(const bool &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return p_v ? "True" : "False";
}

static String _value_text(const int64_t &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return itos(p_v);
}

static String _value_text(const double &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return String::num(p_v);
}

static String _value_text(const String &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return p_v;
}

static String _value_text(const Vector2 &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _vector2_text(p_v);
}

static String _value_text(const Rect2 &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return "(" + String::num(p_v.position.x) + ", " + String::num(p_v.position.y) + ", " + String::num(p_v.size.x) + ", " + String::num(p_v.size.y) + ")";
}

static String _value_text(const Transform2D &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return "(" + _vector2_text(p_v.elements[0]) + ", " + _vector2_text(p_v.elements[1]) + ", " + _vector2_text(p_v.elements[2]) + ")";
}

static String _value_text(const Vector3 &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _vector3_text(p_v);
}

static String _value_text(const Plane &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return String::num(p_v.normal.x) + ", " + String::num(p_v.normal.y) + ", " + String::num(p_v.normal.z) + ", " + String::num(p_v.d);
}

static String _value_text(const ::AABB &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return String::num(p_v.position.x) + ", " + String::num(p_v.position.y) + ", " + String::num(p_v.position.z) + " - " + String::num(p_v.size.x) + ", " + String::num(p_v.size.y) + ", " + String::num(p_v.size.z);
}

static String _value_text(const Quat &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return "(" + String::num(p_v.x) + ", " + String::num(p_v.y) + ", " + String::num(p_v.z) + ", " + String::num(p_v.w) + ")";
}

// "((a, b, c), (d, e, f), (g, h, i))", row by row.
static String _value_text(const Basis &p_v, const Variant &p_self, VariantTrail &p_stack) {
	String mtx("(");
	for (int i = 0; i < 3; i++) {
		if (i != 0) {
			mtx += ", ";
		}
		mtx += "(";
		for (int j = 0; j < 3; j++) {
			if (j != 0) {
				mtx += ", ";
			}
			mtx += String::num(p_v.elements[i][j]);
		}
		mtx += ")";
	}
	return mtx + ")";
}

// The nine basis values row by row, " - ", the origin.
static String _value_text(const Transform &p_v, const Variant &p_self, VariantTrail &p_stack) {
	String s;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				s += ", ";
			}
			s += String::num(p_v.basis.elements[i][j]);
		}
	}
	return s + " - " + String::num(p_v.origin.x) + ", " + String::num(p_v.origin.y) + ", " + String::num(p_v.origin.z);
}

static String _value_text(const Color &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return String::num(p_v.r) + "," + String::num(p_v.g) + "," + String::num(p_v.b) + "," + String::num(p_v.a);
}

static String _value_text(const NodePath &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return p_v;
}

static String _value_text(Object *const &p_v, const Variant &p_self, VariantTrail &p_stack) {
	if (!p_v) {
		return "[Object:null]";
	}
	// A raw pointer may outlive its object: ask the registry first.
	if (!p_self.is_ref() && !ObjectDB::get_instance(p_self.get_object_instance_id())) {
		return "[Deleted Object]";
	}
	return p_v->to_string();
}

// Containers deeper than the trail allows end the conversion, which gives
// no text (the trail keeps the refusal); it says so once. Without the
// bound, values nested thousands deep (built at run time) would overflow
// the stack while printing.
static void _report_depth(const VariantRecursionGuard &p_guard) {
	if (p_guard.is_first_too_deep()) {
		ERR_PRINT("Containers nested more than " + itos(VariantRecursionGuard::MAX_DEPTH) + " deep have no text; nothing is printed.");
	}
}

// A text memory refused a part of: the trail remembers it, so that every
// container around gives up at once and the conversion gives empty text
// rather than a part (reported once, here).
#define TEXT_FAIL_COND(m_cond, m_trail)                                                                                           \
	do {                                                                                                                          \
		if (unlikely(m_cond)) {                                                                                                   \
			(m_trail).refused = true;                                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Returned: String()"); \
			return String();                                                                                                      \
		}                                                                                                                         \
	} while (0)

// "{key:value, ...}" ordered by key text; pairs with equal key texts keep
// their insertion order. A non-empty dictionary printed before in this
// conversion prints "{...}".
static String _value_text(const Dictionary &p_v, const Variant &p_self, VariantTrail &p_stack) {
	// Every empty container has the same (null) identity: marking it would
	// print a second, unrelated empty container as "{...}", a cycle marker for
	// what is neither a cycle nor printed before. An empty one holds nothing
	// to walk into, so it needs no mark.
	if (p_v.empty()) {
		return "{}";
	}
	VariantRecursionGuard guard(p_stack, p_v._get_identity(), true);
	if (!guard.ok()) {
		_report_depth(guard);
		return "{...}";
	}
	// The entries are walked as they are stored, not looked up by key: a
	// key changed after it went in (an array grown since) is found by no
	// lookup, yet its entry is still there to print.
	const Array keys = p_v.keys();
	const Array values = p_v.values();
	// A refused list (reported by its resize) is shorter than the dictionary.
	TEXT_FAIL_COND(keys.size() != p_v.size() || values.size() != p_v.size(), p_stack);
	Vector<TextPair> pairs;
	TEXT_FAIL_COND(pairs.resize(keys.size()) != OK, p_stack);
	TextPair *w = pairs.ptrw();
	for (int i = 0; i < keys.size(); i++) {
		w[i].key = keys[i].stringify(p_stack);
		w[i].value = values[i].stringify(p_stack);
		w[i].order = i;
		if (unlikely(p_stack.refused)) {
			return String(); // an entry's text was refused (reported there)
		}
	}
	SortArray<TextPair> sorter;
	sorter.sort(w, pairs.size());
	String str("{");
	bool whole = true;
	for (int i = 0; whole && i < pairs.size(); i++) {
		whole = (i == 0 || str.try_append(", ")) && str.try_append(w[i].key) && str.try_append(":") && str.try_append(w[i].value);
	}
	TEXT_FAIL_COND(!whole || !str.try_append("}"), p_stack);
	return str;
}

// "[a, b]"; a non-empty array printed before in this conversion prints "[...]".
static String _value_text(const Array &p_v, const Variant &p_self, VariantTrail &p_stack) {
	// Not marked when empty, as for dictionaries: "[...]" for an empty array
	// would name a cycle that is not there.
	if (p_v.empty()) {
		return "[]";
	}
	VariantRecursionGuard guard(p_stack, p_v._get_identity(), true);
	if (!guard.ok()) {
		_report_depth(guard);
		return "[...]";
	}
	String str("[");
	bool whole = true;
	for (int i = 0; whole && i < p_v.size(); i++) {
		whole = (i == 0 || str.try_append(", ")) && str.try_append(p_v[i].stringify(p_stack));
		if (unlikely(p_stack.refused)) {
			return String(); // an element's text was refused (reported there)
		}
	}
	TEXT_FAIL_COND(!whole || !str.try_append("]"), p_stack);
	return str;
}

// Elements of the pool arrays that print theirs.
static String _element_text(int p_v) {
	return itos(p_v);
}
static String _element_text(real_t p_v) {
	return String::num(p_v);
}
static String _element_text(const String &p_v) {
	return p_v;
}
static String _element_text(const Vector2 &p_v) {
	return _vector2_text(p_v);
}
static String _element_text(const Vector3 &p_v) {
	return _vector3_text(p_v);
}

// "[a, b]"
template <class T>
static String _pool_text(const PoolVector<T> &p_v, VariantTrail &p_stack) {
	String str("[");
	const int size = p_v.size();
	typename PoolVector<T>::Read r = p_v.read();
	bool whole = true;
	for (int i = 0; whole && i < size; i++) {
		whole = (i == 0 || str.try_append(", ")) && str.try_append(_element_text(r[i]));
	}
	TEXT_FAIL_COND(!whole || !str.try_append("]"), p_stack);
	return str;
}

static String _value_text(const PoolIntArray &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _pool_text(p_v, p_stack);
}
static String _value_text(const PoolRealArray &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _pool_text(p_v, p_stack);
}
static String _value_text(const PoolStringArray &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _pool_text(p_v, p_stack);
}
static String _value_text(const PoolVector2Array &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _pool_text(p_v, p_stack);
}
static String _value_text(const PoolVector3Array &p_v, const Variant &p_self, VariantTrail &p_stack) {
	return _pool_text(p_v, p_stack);
}

Variant::operator String() const {
	// Text is already its own text: a shared copy, without the trail that
	// guards containers against cycles.
	if (type == STRING) {
		return *reinterpret_cast<const String *>(VariantPayload::mem(*this));
	}
	VariantTrail trail;
	const String text = stringify(trail);
	// Cut short for the depth, or a part refused memory: a text with parts
	// missing is no value's text.
	return (trail.refused || trail.depth_reported) ? String() : text;
}

String Variant::stringify(VariantTrail &p_stack) const {
	if (unlikely((unsigned)type >= (unsigned)VARIANT_MAX)) {
		return "[" + get_type_name(type) + "]";
	}
	return variant_dispatch(type, String(), [&](auto p_slot) { return _value_text(p_slot.get(*this), *this, p_stack); });
}
