#ifndef QV_VARIANT_CALL_H
#define QV_VARIANT_CALL_H

// _VariantCall: the built-in method tables of the value types, with their
// constructor lists and named constants, and the call adapters ("thunks")
// that run the methods on a value held in a Variant.
//
// Contract:
//  - register_variant_methods fills the three per-type tables once, at core
//    type registration, before any script runs; unregister_variant_methods
//    frees them. In between they are only read, so any thread may read them
//    without a lock. Reading them outside that window finds no tables (the
//    queries of Variant answer "not found").
//  - Every table has exactly Variant::VARIANT_MAX entries, indexed by type.
//    Method and constant maps are keyed by StringName and ordered by the
//    identity of the interned name (not alphabetically, not by registration).
//  - A thunk works on the value in place (p_self is the caller's own
//    Variant, whose type picked the table, so it is never tested), reads
//    exactly its row's argument count from p_args and converts every
//    argument with the Variant conversion operators; it never reports a
//    wrong argument type. Variant::call_ptr completes omitted trailing
//    arguments first: from the row's defaults, and with Nil for those
//    before the first default (never a refusal).
//  - The const flag of a row is what the registration states, kept as the
//    script interfaces expect it; a few rows flagged const do change the
//    value (String.erase, Quat.set_euler and set_axis_angle, every pool
//    array mutator). Callers that hold the value in a slot of their own (a
//    script VM register) must write p_self back after every call.
//
// This header is for the method tables' own sources and for the readers of
// the tables (script compilers, visual scripting, native extensions); other
// code goes through the queries of Variant.

#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/variant/variant_types.h"

#include <cstdint>

struct _VariantCall {
	// A built-in method: the result slot, the value the method works on, and
	// the argument pointers (at least the row's argument count of them).
	typedef void (*CallAdapter)(Variant &r_ret, Variant &p_self, const Variant **p_args);
	// A registered constructor: the result slot and the argument pointers.
	typedef void (*ConstructorFunction)(Variant &r_ret, const Variant **p_args);

	// One argument as registration describes it; not stored. An empty name
	// stands for "no argument" and ends the list.
	struct Arg {
		StringName name;
		Variant::Type type = Variant::NIL;

		Arg() {}
		Arg(Variant::Type p_type, const StringName &p_name) :
				name(p_name),
				type(p_type) {}
	};

	// The record of one built-in method. Copies share the vectors.
	struct FuncData {
		int32_t arg_count = 0; // always arg_types.size(), 0 to 5
		Vector<Variant> default_args; // defaults of the last default_args.size() arguments, in order
		Vector<Variant::Type> arg_types; // declared type of each argument; NIL means any type
		Vector<StringName> arg_names; // stays empty: argument names are not kept
		Variant::Type return_type = Variant::NIL; // NIL with has_return: a value of any type
		bool is_const = false; // as registered; not consulted by the dispatch
		bool has_return = false;
		CallAdapter func = nullptr;
	};

	// The methods of one type.
	struct TypeFunc {
		Map<StringName, FuncData> functions;
	};

	// One registered constructor of a type.
	struct ConstructorEntry {
		int32_t arg_count = 0; // always arg_types.size(), 1 to 4
		Vector<Variant::Type> arg_types;
		Vector<String> arg_names; // kept and listed
		ConstructorFunction func = nullptr;
	};

	// The registered constructors of one type, in registration order.
	struct TypeConstructors {
		List<ConstructorEntry> constructors;
	};

	// The named constants of one type.
	struct TypeConstants {
		Map<StringName, int> integer_values;
		Map<StringName, Variant> variant_values;
	};

	// Null outside the registration window; else VARIANT_MAX entries each.
	static TypeFunc *type_funcs;
	static TypeConstructors *construct_funcs;
	static TypeConstants *constant_data;

	// Registers (or replaces) one method of p_type. The leading arguments
	// with a name are the method's; the first empty one ends the list.
	static void addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, CallAdapter p_func, const Vector<Variant> &p_defaultarg, const Arg &p_argtype1 = Arg(), const Arg &p_argtype2 = Arg(), const Arg &p_argtype3 = Arg(), const Arg &p_argtype4 = Arg(), const Arg &p_argtype5 = Arg());
	// Appends a constructor of p_type; the first empty name ends its arguments.
	static void add_constructor(ConstructorFunction p_func, Variant::Type p_type, const String &p_name1 = String(), Variant::Type p_type1 = Variant::NIL, const String &p_name2 = String(), Variant::Type p_type2 = Variant::NIL, const String &p_name3 = String(), Variant::Type p_type3 = Variant::NIL, const String &p_name4 = String(), Variant::Type p_type4 = Variant::NIL);
	// Sets a whole-value constant of p_type (a valid type number).
	static void add_variant_constant(int p_type, const StringName &p_constant_name, const Variant &p_constant_value);

	// The record of p_method for p_type, or null (also outside the window).
	static const FuncData *find_function(Variant::Type p_type, const StringName &p_method);

	// The value held by a Variant of T's type, in place.
	template <class T>
	static QV_FORCE_INLINE T &self(Variant &p_self) { return *p_self._as<T>(); }

	// The object of an Object argument if it is still alive, else null: a
	// freed object must never reach a call.
	static Object *live_object(const Variant &p_arg);

	// Registration of the rows of each group, in the order the whole
	// registration runs them.
	static void register_string_methods();
	static void register_math_methods(); // Vector2, Rect2, Vector3, Plane, Quat
	static void register_misc_methods(); // Color, RID, NodePath
	static void register_container_methods(); // Dictionary, Array
	static void register_pool_methods();
	static void register_transform_methods(); // AABB, Transform2D, Basis, Transform
	static void register_constructors();
	static void register_constants();

	// One call adapter per method row, named _call_<Type>_<method>.
#define QV_METHOD(m_type, m_name, ...) static void _call_##m_type##_##m_name(Variant &r_ret, Variant &p_self, const Variant **p_args);
#include "core/variant/variant_call_rows.inc"
#undef QV_METHOD

	// The registered constructors.
	static void Vector2_init1(Variant &r_ret, const Variant **p_args);
	static void Rect2_init1(Variant &r_ret, const Variant **p_args);
	static void Rect2_init2(Variant &r_ret, const Variant **p_args);
	static void Transform2D_init2(Variant &r_ret, const Variant **p_args);
	static void Transform2D_init3(Variant &r_ret, const Variant **p_args);
	static void Vector3_init1(Variant &r_ret, const Variant **p_args);
	static void Plane_init1(Variant &r_ret, const Variant **p_args);
	static void Plane_init2(Variant &r_ret, const Variant **p_args);
	static void Plane_init3(Variant &r_ret, const Variant **p_args);
	static void Quat_init1(Variant &r_ret, const Variant **p_args);
	static void Quat_init2(Variant &r_ret, const Variant **p_args);
	static void Quat_init3(Variant &r_ret, const Variant **p_args);
	static void Color_init1(Variant &r_ret, const Variant **p_args);
	static void Color_init2(Variant &r_ret, const Variant **p_args);
	static void AABB_init1(Variant &r_ret, const Variant **p_args);
	static void Basis_init1(Variant &r_ret, const Variant **p_args);
	static void Basis_init2(Variant &r_ret, const Variant **p_args);
	static void Transform_init1(Variant &r_ret, const Variant **p_args);
	static void Transform_init2(Variant &r_ret, const Variant **p_args);
};

// Opens the definition of the call adapter of one row, in the thunk sources.
#define QV_THUNK(m_type, m_name) void _VariantCall::_call_##m_type##_##m_name(Variant &r_ret, Variant &p_self, const Variant **p_args)

// Boxed types live behind the payload's pointer.
template <>
QV_FORCE_INLINE Transform2D &_VariantCall::self<Transform2D>(Variant &p_self) { return *p_self._data._transform2d; }
template <>
QV_FORCE_INLINE AABB &_VariantCall::self<AABB>(Variant &p_self) { return *p_self._data._aabb; }
template <>
QV_FORCE_INLINE Basis &_VariantCall::self<Basis>(Variant &p_self) { return *p_self._data._basis; }
template <>
QV_FORCE_INLINE Transform &_VariantCall::self<Transform>(Variant &p_self) { return *p_self._data._transform; }

// The compression service that PoolByteArray.compress and decompress use.
// It lives in a higher layer, which installs it; until then both methods
// report that the service is missing and give an empty array.
struct VariantCompressionHooks {
	// Upper bound of the compressed size of p_src_size bytes in p_mode (negative: bad mode).
	int (*get_max_compressed_buffer_size)(int p_src_size, int p_mode) = nullptr;
	// Compresses into p_dst; the compressed size, or negative on failure.
	int (*compress)(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, int p_mode) = nullptr;
	// Decompresses into p_dst (at most p_dst_max_size bytes); the size, or negative on failure.
	int (*decompress)(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, int p_mode) = nullptr;
};

// Installs (or, with null members, removes) the compression service; done
// once at start-up by the layer that owns it, before any script runs.
void set_variant_compression_hooks(const VariantCompressionHooks &p_hooks);
// The service installed now (null members when there is none).
VariantCompressionHooks get_variant_compression_hooks();

// Fills the method tables, then the constructor lists, then the constants.
void register_variant_methods();
// Frees the three tables.
void unregister_variant_methods();

#endif // QV_VARIANT_CALL_H
