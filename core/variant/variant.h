#ifndef QV_VARIANT_H
#define QV_VARIANT_H

// Variant: the engine's universal value, a tagged union of 27 types.
//
// Layout (native extensions copy values byte for byte): a 32-bit type tag at
// offset 0 and a 16-byte payload at offset 8, 24 bytes in all.
//  - inline types (bool, int, float, Vector2, Rect2, Vector3, Plane, Quat,
//    Color, RID) live in the payload and are copied bit for bit;
//  - Transform2D, AABB, Basis and Transform are too large: the payload points
//    to a heap box owned by this value alone (copies allocate a new box);
//  - String, NodePath, Array, Dictionary and the pool arrays are handles to
//    shared, reference-counted stores (copies share them);
//  - Object is the object slot: the object pointer and, when the value was
//    made from a reference, a RefPtr that keeps the object alive. Without a
//    reference the second word keeps the object's instance id instead, so
//    that a freed object can be recognised.
// Operations never print and never throw for an undefined combination:
// operators report through r_valid, conversions give the target's empty
// value. No lock: one value must not be written while another thread uses
// it; the shared stores' counts are atomic.

// This header defines Variant only: the value types it converts to and from
// are declared (core/variant/variant_fwd.h), and a source that uses them
// includes their headers. String, StringName, List, Array and Dictionary,
// which nearly every user of a Variant handles, come with it.

#include "core/base/relocatable.h"
#include "core/base/typedefs.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_fwd.h"

#include <cstring>

struct VariantTrail; // core/variant/variant_recursion.h
class IP_Address; // core/io/ip_address.h, which defines the conversion (the io layer is above this one)

// No pointer into itself (boxes and stores are elsewhere): a value may be
// moved by byte copy.
DECLARE_RELOCATABLE(Variant)

class Variant {
public:
	// The type tags, in the order every table of the engine uses. The type
	// is fixed so the enumeration holds every int: a type number a file or a
	// script gives (a port's or a property's declared type) is stored as
	// given, and whatever reads it as a type checks the range.
	enum Type : int {
		NIL,

		// atomic types
		BOOL,
		INT,
		REAL,
		STRING,

		// math types
		VECTOR2, // 5
		RECT2,
		VECTOR3,
		TRANSFORM2D,
		PLANE,
		QUAT, // 10
		AABB,
		BASIS,
		TRANSFORM,

		// misc types
		COLOR,
		NODE_PATH, // 15
		_RID,
		OBJECT,
		DICTIONARY,
		ARRAY,

		// arrays
		POOL_BYTE_ARRAY, // 20
		POOL_INT_ARRAY,
		POOL_REAL_ARRAY,
		POOL_STRING_ARRAY,
		POOL_VECTOR2_ARRAY,
		POOL_VECTOR3_ARRAY, // 25
		POOL_COLOR_ARRAY,

		VARIANT_MAX
	};

	// The 25 operators of evaluate, in the order scripts see their numbers.
	enum Operator {
		// comparison
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		// mathematic
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_STRING_CONCAT,
		// bitwise
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		// logic
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,
		// containment
		OP_IN,
		OP_MAX
	};

	// The outcome of a dynamic call by name (defined after Variant: Object,
	// which Variant's header needs first, already names it).
	typedef VariantCallError CallError;

private:
	friend struct _VariantCall;
	friend class VariantPayload;

	// The object slot. ref_bits is either a Reference pointer taken by this
	// value (low bit 0, the same object as obj), or the instance id of obj
	// shifted left once with the low bit set (a raw pointer), or 0 (no object).
	struct ObjData {
		Object *obj;
		uintptr_t ref_bits;
	};

	Type type;

	union {
		bool _bool;
		int64_t _int;
		double _real;
		Transform2D *_transform2d;
		::AABB *_aabb;
		Basis *_basis;
		Transform *_transform;
		void *_ptr;
		uint8_t _mem[sizeof(ObjData) > (sizeof(real_t) * 4) ? sizeof(ObjData) : (sizeof(real_t) * 4)];
	} _data alignas(8);

	static void _check_layout();

	// Whether values of a type own nothing (no box, store or reference).
	static QV_FORCE_INLINE bool _is_plain(Type p_type) {
		return (1u << p_type) & ((1u << NIL) | (1u << BOOL) | (1u << INT) | (1u << REAL) | (1u << VECTOR2) | (1u << RECT2) |
										(1u << VECTOR3) | (1u << PLANE) | (1u << QUAT) | (1u << COLOR) | (1u << _RID));
	}

	// Sets the type of a value under construction and gives its payload, whose
	// second word is zeroed: a plain value is copied bit for bit, all of it.
	QV_FORCE_INLINE decltype(_data) &_set_scalar(Type p_type) {
		type = p_type;
		memset(_data._mem + 8, 0, sizeof(_data._mem) - 8);
		return _data;
	}

	template <class T>
	QV_FORCE_INLINE T *_as() { return reinterpret_cast<T *>(_data._mem); }
	template <class T>
	QV_FORCE_INLINE const T *_as() const { return reinterpret_cast<const T *>(_data._mem); }

	QV_FORCE_INLINE ObjData &_get_obj() { return *_as<ObjData>(); }
	QV_FORCE_INLINE const ObjData &_get_obj() const { return *_as<ObjData>(); }
	// The Reference held by the slot, or null.
	QV_FORCE_INLINE Reference *_obj_reference() const {
		uintptr_t b = _get_obj().ref_bits;
		return (b & 1) ? nullptr : reinterpret_cast<Reference *>(b);
	}
	void _set_object(Object *p_obj);
	void _set_reference(Reference *p_ref);
	// Makes this value (not yet constructed) hold p_ref, taking a count.
	void _init_reference(Reference *p_ref);

	void reference(const Variant &p_variant);
	// operator= when either side owns something.
	void _assign(const Variant &p_variant);
	void clear_internal();
	bool _iter_object_step(const StringName &p_callback, Variant &r_iter, bool &r_valid) const;

public:
	// The type tag.
	QV_FORCE_INLINE Type get_type() const { return type; }
	// "Nil", "bool", ... for a tag; the empty string outside 0 to 26.
	static String get_type_name(Variant::Type p_type);
	// Whether source values of p_type_from are accepted by conversions to p_type_to.
	static bool can_convert(Type p_type_from, Type p_type_to);
	// The same with the narrower (strict) lists.
	static bool can_convert_strict(Type p_type_from, Type p_type_to);

	// Whether the value is an Object holding a reference.
	bool is_ref() const { return type == OBJECT && _obj_reference() != nullptr; }
	// Whether the value is one of the number types.
	QV_FORCE_INLINE bool is_num() const { return type == INT || type == REAL; }
	// Whether the value is an Array or a pool array.
	QV_FORCE_INLINE bool is_array() const { return type >= ARRAY; }
	// Whether the value is copied by sharing a store.
	bool is_shared() const;
	// The instance id of the held object (0 for none; kept even after a raw object was freed).
	ObjectID get_object_instance_id() const;
	// Whether an Object value holds an object that is no longer alive (raw
	// pointers only). Readers ask first: calling into the freed object would
	// be a use after free.
	bool is_invalid_object() const;

	// Numbers: a source that does not convert gives 0.
	operator bool() const;
	operator signed int() const;
	operator unsigned int() const; // this is the real one
	operator signed short() const;
	operator unsigned short() const;
	operator signed char() const;
	operator unsigned char() const;
	operator int64_t() const;
	operator uint64_t() const;
	operator float() const;
	operator double() const;

	operator String() const;
	operator StringName() const;
	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator ::AABB() const;
	operator Quat() const;
	operator Basis() const;
	operator Transform() const;
	operator Transform2D() const;

	operator Color() const;
	operator NodePath() const;
	operator RefPtr() const;
	operator RID() const;
	// Four octets from a byte, int or real pool array of exactly four
	// elements (each cut to its low 8 bits); any other value is read as text.
	operator IP_Address() const;

	operator Object *() const;

	operator Dictionary() const;
	operator Array() const;

	operator PoolVector<uint8_t>() const;
	operator PoolVector<int>() const;
	operator PoolVector<real_t>() const;
	operator PoolVector<String>() const;
	operator PoolVector<Vector3>() const;
	operator PoolVector<Color>() const;
	operator PoolVector<Vector2>() const;

	operator Vector<Variant>() const;
	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<real_t>() const;
	operator Vector<String>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<RID>() const;
	operator Vector<Vector2>() const;
	operator Vector<Plane>() const;

	// Numbers and bools are built inline, so that arithmetic on values
	// builds its result without a call and without a round trip through memory.
	QV_FORCE_INLINE Variant(bool p_bool) { _set_scalar(BOOL)._bool = p_bool; }
	QV_FORCE_INLINE Variant(signed int p_int) { _set_scalar(INT)._int = p_int; }
	QV_FORCE_INLINE Variant(unsigned int p_int) { _set_scalar(INT)._int = p_int; }
	QV_FORCE_INLINE Variant(signed long p_int) { _set_scalar(INT)._int = p_int; }
	QV_FORCE_INLINE Variant(unsigned long p_int) { _set_scalar(INT)._int = (int64_t)p_int; } // keeps the bit pattern
	QV_FORCE_INLINE Variant(signed long long p_int) { _set_scalar(INT)._int = p_int; }
	QV_FORCE_INLINE Variant(unsigned long long p_int) { _set_scalar(INT)._int = (int64_t)p_int; }
	QV_FORCE_INLINE Variant(signed short p_short) { _set_scalar(INT)._int = p_short; }
	QV_FORCE_INLINE Variant(unsigned short p_short) { _set_scalar(INT)._int = p_short; }
	QV_FORCE_INLINE Variant(signed char p_char) { _set_scalar(INT)._int = p_char; }
	QV_FORCE_INLINE Variant(unsigned char p_char) { _set_scalar(INT)._int = p_char; }
	QV_FORCE_INLINE Variant(float p_float) { _set_scalar(REAL)._real = p_float; }
	QV_FORCE_INLINE Variant(double p_double) { _set_scalar(REAL)._real = p_double; }
	Variant(const String &p_string);
	Variant(const StringName &p_string);
	Variant(const char *const p_cstring);
	Variant(const Vector2 &p_vector2);
	Variant(const Rect2 &p_rect2);
	Variant(const Vector3 &p_vector3);
	Variant(const Plane &p_plane);
	Variant(const ::AABB &p_aabb);
	Variant(const Quat &p_quat);
	Variant(const Basis &p_matrix);
	Variant(const Transform2D &p_transform);
	Variant(const Transform &p_transform);
	Variant(const Color &p_color);
	Variant(const NodePath &p_node_path);
	Variant(const RefPtr &p_resource);
	template <class T>
	Variant(const Ref<T> &p_ref) { _init_reference(p_ref.ptr()); }
	Variant(const RID &p_rid);
	Variant(const Object *p_object);
	Variant(const Dictionary &p_dictionary);

	Variant(const Array &p_array);
	Variant(const PoolVector<Plane> &p_array);
	Variant(const PoolVector<uint8_t> &p_raw_array);
	Variant(const PoolVector<int> &p_int_array);
	Variant(const PoolVector<real_t> &p_real_array);
	Variant(const PoolVector<String> &p_string_array);
	Variant(const PoolVector<Vector3> &p_vector3_array);
	Variant(const PoolVector<Color> &p_color_array);
	Variant(const PoolVector<Vector2> &p_vector2_array);

	Variant(const Vector<Variant> &p_array);
	Variant(const Vector<uint8_t> &p_array);
	Variant(const Vector<int> &p_array);
	Variant(const Vector<real_t> &p_array);
	Variant(const Vector<String> &p_array);
	Variant(const Vector<Vector3> &p_array);
	Variant(const Vector<Color> &p_array);
	Variant(const Vector<Plane> &p_array);
	Variant(const Vector<Vector2> &p_array);

	// The display name of an operator ("==", "- (negation)", ...); out of range reports and gives "".
	static String get_operator_name(Operator p_op);
	// Applies p_op to p_a (left) and p_b (right). r_valid tells whether the
	// combination is defined; r_result is written only then (and by the
	// refusals of OP_IN and of String formatting). r_result may be p_a or p_b.
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_result, bool &r_valid);
	// evaluate in functional form; r_valid may be null.
	static QV_FORCE_INLINE Variant evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, bool *r_valid = nullptr) {
		bool valid = true;
		Variant res;
		evaluate(p_op, p_a, p_b, res, valid);
		if (r_valid) {
			*r_valid = valid;
		}
		return res;
	}

	// v[key]: the member, element or value at p_key; Nil (and false) when refused.
	Variant get(const Variant &p_key, bool *r_valid = nullptr) const;
	// v[key] = value; *r_valid (always given) says whether it was written.
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// v.member, members matched by name identity; other types fall back to get.
	Variant get_named(const StringName &p_name, bool *r_valid = nullptr) const;
	// v.member = value, members matched by name identity; other types fall back to set.
	void set_named(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);

	// Appends the value's named members as property descriptions.
	void get_property_list(List<PropertyInfo> *p_list) const;

	// Iteration (a script's for loop): the iterator is the caller's; r_valid
	// false means the value cannot be iterated.
	// Sets the iterator to the first position; false when there is none.
	bool iter_init(Variant &r_iter, bool &r_valid) const;
	// Moves the iterator on; false at the end (the iterator is then unchanged).
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	// The item at the iterator's position.
	Variant iter_get(const Variant &r_iter, bool &r_valid) const;

	// "'Class::method': reason" for a failed call ("Call OK" for a successful one).
	static String get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Variant::CallError &ce);

	// Built-in methods, constructors and constants of the value types, from
	// the tables that register_variant_methods fills at start-up (read-only
	// afterwards: any thread may use them). Type numbers outside 0 to 26 are
	// reported and answered as "not found".
	// Calls p_method on this value (an Object value passes the call to its
	// object): missing trailing arguments come from the method's defaults,
	// surplus ones are ignored. Nil when the call fails.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	// The same; r_ret (may be null) is written only when the call succeeds.
	void call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error);
	// Whether the value has a method of that name (an Object value asks its object).
	bool has_method(const StringName &p_method) const;
	// Whether values of p_type have a built-in method of that name.
	static bool has_method(Type p_type, const StringName &p_method);
	// Appends the built-in methods of p_type in table order (argument names are not kept).
	static void get_method_list(Type p_type, List<MethodInfo> *p_list);
	// The result type (NIL: none, or any type) and, through r_has_return, whether
	// there is one; NIL with the flag untouched for an unknown method.
	static Type get_method_return_type(Type p_type, const StringName &p_method, bool *r_has_return = nullptr);
	// The defaults of the method's last arguments, in argument order (empty when unknown).
	static Vector<Variant> get_method_default_arguments(Type p_type, const StringName &p_method);
	// The declared argument types (NIL: any type); empty when unknown.
	static Vector<Type> get_method_argument_types(Type p_type, const StringName &p_method);
	// The method's const flag as registered (false when unknown).
	static bool is_method_const(Type p_type, const StringName &p_method);
	// A new value of p_type: the default for no argument, a copy or conversion
	// of one argument, else the registered constructor with that many arguments.
	static Variant construct(Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict = true);
	// Appends the registered constructors of p_type, then one "from" form per convertible type.
	static void get_constructor_list(Type p_type, List<MethodInfo> *p_list);
	// Appends the names of p_type's constants: the integer ones, then the others.
	static void get_constants_for_type(Type p_type, List<StringName> *p_constants);
	// The constant's value, with r_valid (may be null) telling whether it exists; -1 when it does not.
	static Variant get_constant_value(Type p_type, const StringName &p_value, bool *r_valid = nullptr);

	// A copy whose arrays and dictionaries are new containers (nested ones too when p_deep).
	Variant duplicate(bool p_deep = false) const;

	// Blends a towards b by p_c (not limited to 0..1) into r_dst.
	static void interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst);

	// Whether the value is its type's zero, empty or identity value.
	bool is_zero() const;
	// The truth value: the negation of is_zero.
	bool booleanize() const;

	// The text form, carrying the visited containers through the recursion.
	String stringify(VariantTrail &p_trail) const;

	// Native comparisons: different types are never equal and order by tag.
	bool operator==(const Variant &p_variant) const;
	bool operator!=(const Variant &p_variant) const;
	bool operator<(const Variant &p_variant) const;

	// 32-bit hash for hash tables; equal under hash_compare gives equal hashes
	// (but for the byte-hashed PoolRealArray).
	uint32_t hash() const;
	// Key equality: same type and equal values, NaN equal to NaN.
	bool hash_compare(const Variant &p_variant) const;

	// Makes this value a copy of p_variant (a box is reused for the same boxed type).
	QV_FORCE_INLINE void operator=(const Variant &p_variant) {
		// Between values that own nothing, a copy of the bits.
		if (_is_plain(type) && _is_plain(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
		} else {
			_assign(p_variant);
		}
	}
	QV_FORCE_INLINE Variant(const Variant &p_variant) {
		// Values that own nothing are copied bit for bit.
		if (_is_plain(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
		} else {
			type = NIL;
			reference(p_variant);
		}
	}
	QV_FORCE_INLINE Variant() {
		type = NIL;
		// A Nil is copied bit for bit like any plain value: give it defined bits.
		memset(_data._mem, 0, sizeof(_data._mem));
	}
	// Releases what the value owns and makes it Nil.
	QV_FORCE_INLINE void clear() {
		if (type > REAL) { // only those own something
			clear_internal();
		}
		type = NIL;
	}
	QV_FORCE_INLINE ~Variant() {
		if (type != Variant::NIL) {
			clear();
		}
	}
};

struct VariantCallError {
	enum Error {
		CALL_OK,
		CALL_METHOD_NOT_FOUND,
		CALL_ARGUMENT_NOT_CONVERTIBLE, // arg_index and expected_type are set
		CALL_TOO_MANY_ARGUMENTS, // arg_index is the expected count
		CALL_TOO_FEW_ARGUMENTS, // arg_index is the expected count
		CALL_NULL_INSTANCE,
	};
	Error error = CALL_OK;
	int arg_index = 0; // offending argument (from 0), or the expected count
	Variant::Type expected_type = Variant::NIL; // type the offending argument should have had
};

static_assert(sizeof(Variant) == 24, "Variant is 24 bytes: native extensions copy it byte for byte");

// Formats a printf-style template with up to five values (the list ends at
// the first Nil); a template that does not fit reports and gives "".
String vformat(const String &p_text, const Variant &p1 = Variant(), const Variant &p2 = Variant(), const Variant &p3 = Variant(), const Variant &p4 = Variant(), const Variant &p5 = Variant());

// A list of one or two values (default arguments, bound connection values).
Vector<Variant> varray();
Vector<Variant> varray(const Variant &p_arg1);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2);

// Hash-table policies for Variant keys.
struct VariantHasher {
	static QV_FORCE_INLINE uint32_t hash(const Variant &p_variant) { return p_variant.hash(); }
};

struct VariantComparator {
	static QV_FORCE_INLINE bool compare(const Variant &p_lhs, const Variant &p_rhs) { return p_lhs.hash_compare(p_rhs); }
};

#endif // QV_VARIANT_H
