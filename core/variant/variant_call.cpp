// The built-in method registry: the three per-type tables, the registration
// of the method rows, and the call dispatch and method queries of Variant.

#include "core/variant/variant_call.h"

#include "core/base/error_macros.h"
#include "core/object/property_info.h"

#include <initializer_list>

_VariantCall::TypeFunc *_VariantCall::type_funcs = nullptr;
_VariantCall::TypeConstructors *_VariantCall::construct_funcs = nullptr;
_VariantCall::TypeConstants *_VariantCall::constant_data = nullptr;

void _VariantCall::addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, CallAdapter p_func, const Vector<Variant> &p_defaultarg, const Arg &p_argtype1, const Arg &p_argtype2, const Arg &p_argtype3, const Arg &p_argtype4, const Arg &p_argtype5) {
	FuncData funcdata;
	funcdata.func = p_func;
	funcdata.default_args = p_defaultarg;
	funcdata.is_const = p_const;
	funcdata.has_return = p_has_return;
	funcdata.return_type = p_return;

	const Arg *args[] = { &p_argtype1, &p_argtype2, &p_argtype3, &p_argtype4, &p_argtype5 };
	for (const Arg *arg : args) {
		if (!arg->name) {
			break; // an empty name ends the list; later ones are never looked at
		}
		funcdata.arg_types.push_back(arg->type);
	}
	funcdata.arg_count = funcdata.arg_types.size();

	type_funcs[p_type].functions.insert(p_name, funcdata);
}

const _VariantCall::FuncData *_VariantCall::find_function(Variant::Type p_type, const StringName &p_method) {
	if (!type_funcs || (unsigned)p_type >= (unsigned)Variant::VARIANT_MAX) {
		return nullptr;
	}
	const Map<StringName, FuncData>::Element *e = type_funcs[p_type].functions.find(p_method);
	return e ? &e->value() : nullptr;
}

Object *_VariantCall::live_object(const Variant &p_arg) {
	if (p_arg.get_type() != Variant::OBJECT || p_arg.is_invalid_object()) {
		return nullptr;
	}
	return p_arg;
}

//////////////////// registration of the rows

namespace {

// The type tag of the value type each row section names.
constexpr Variant::Type tag_of(const String *) { return Variant::STRING; }
constexpr Variant::Type tag_of(const Vector2 *) { return Variant::VECTOR2; }
constexpr Variant::Type tag_of(const Rect2 *) { return Variant::RECT2; }
constexpr Variant::Type tag_of(const Vector3 *) { return Variant::VECTOR3; }
constexpr Variant::Type tag_of(const Transform2D *) { return Variant::TRANSFORM2D; }
constexpr Variant::Type tag_of(const Plane *) { return Variant::PLANE; }
constexpr Variant::Type tag_of(const Quat *) { return Variant::QUAT; }
constexpr Variant::Type tag_of(const AABB *) { return Variant::AABB; }
constexpr Variant::Type tag_of(const Basis *) { return Variant::BASIS; }
constexpr Variant::Type tag_of(const Transform *) { return Variant::TRANSFORM; }
constexpr Variant::Type tag_of(const Color *) { return Variant::COLOR; }
constexpr Variant::Type tag_of(const NodePath *) { return Variant::NODE_PATH; }
constexpr Variant::Type tag_of(const RID *) { return Variant::_RID; }
constexpr Variant::Type tag_of(const Dictionary *) { return Variant::DICTIONARY; }
constexpr Variant::Type tag_of(const Array *) { return Variant::ARRAY; }
constexpr Variant::Type tag_of(const PoolByteArray *) { return Variant::POOL_BYTE_ARRAY; }
constexpr Variant::Type tag_of(const PoolIntArray *) { return Variant::POOL_INT_ARRAY; }
constexpr Variant::Type tag_of(const PoolRealArray *) { return Variant::POOL_REAL_ARRAY; }
constexpr Variant::Type tag_of(const PoolStringArray *) { return Variant::POOL_STRING_ARRAY; }
constexpr Variant::Type tag_of(const PoolVector2Array *) { return Variant::POOL_VECTOR2_ARRAY; }
constexpr Variant::Type tag_of(const PoolVector3Array *) { return Variant::POOL_VECTOR3_ARRAY; }
constexpr Variant::Type tag_of(const PoolColorArray *) { return Variant::POOL_COLOR_ARRAY; }

// Default values in argument order.
template <class... V>
Vector<Variant> defaults(const V &...p_values) {
	Vector<Variant> v;
	(v.push_back(Variant(p_values)), ...);
	return v;
}

void add_row(Variant::Type p_type, const char *p_name, Variant::Type p_return, bool p_has_return, bool p_const, _VariantCall::CallAdapter p_func, std::initializer_list<_VariantCall::Arg> p_args, const Vector<Variant> &p_defaults) {
	_VariantCall::Arg args[5];
	int i = 0;
	for (const _VariantCall::Arg &a : p_args) {
		args[i++] = a;
	}
	_VariantCall::addfunc(p_const, p_type, p_return, p_has_return, StringName(p_name), p_func, p_defaults, args[0], args[1], args[2], args[3], args[4]);
}

void register_method_rows() {
#define RET(m_type) Variant::m_type, true
#define RET_ANY Variant::NIL, true
#define NO_RET Variant::NIL, false
#define IS_CONST true
#define MUTATES false
#define ARGS(...) { __VA_ARGS__ }
#define NO_ARGS {}
#define A(m_type, m_name) _VariantCall::Arg(Variant::m_type, StringName(#m_name))
#define DEFS(...) defaults(__VA_ARGS__)
#define NO_DEFS Vector<Variant>()
#define QV_METHOD(m_type, m_name, m_result, m_flag, m_args, m_defaults) \
	add_row(tag_of((const m_type *)nullptr), #m_name, m_result, m_flag, &_VariantCall::_call_##m_type##_##m_name, m_args, m_defaults);
#include "core/variant/variant_call_rows.inc"
#undef QV_METHOD
#undef NO_DEFS
#undef DEFS
#undef A
#undef NO_ARGS
#undef ARGS
#undef MUTATES
#undef IS_CONST
#undef NO_RET
#undef RET_ANY
#undef RET
}

} // namespace

void register_variant_methods() {
	ERR_FAIL_COND_MSG(_VariantCall::type_funcs, "The built-in method tables are registered already.");
	_VariantCall::type_funcs = memnew_arr(_VariantCall::TypeFunc, Variant::VARIANT_MAX);
	_VariantCall::construct_funcs = memnew_arr(_VariantCall::TypeConstructors, Variant::VARIANT_MAX);
	_VariantCall::constant_data = memnew_arr(_VariantCall::TypeConstants, Variant::VARIANT_MAX);

	register_method_rows();
	_VariantCall::register_constructors();
	_VariantCall::register_constants();
}

void unregister_variant_methods() {
	if (_VariantCall::type_funcs) {
		memdelete_arr(_VariantCall::type_funcs);
		memdelete_arr(_VariantCall::construct_funcs);
		memdelete_arr(_VariantCall::constant_data);
	}
	_VariantCall::type_funcs = nullptr;
	_VariantCall::construct_funcs = nullptr;
	_VariantCall::constant_data = nullptr;
}

//////////////////// dispatch

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	Variant ret;

	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		// A freed object is told apart by its instance id: it never gets the call.
		if (!obj || is_invalid_object()) {
			r_error.error = CallError::CALL_NULL_INSTANCE;
			return;
		}
		ret = obj->call(p_method, p_args, p_argcount, r_error);
	} else {
		const _VariantCall::FuncData *fd = _VariantCall::find_function(type, p_method);
		if (!fd) {
			r_error.error = CallError::CALL_METHOD_NOT_FOUND;
			// Only a value copied in from outside can carry such a tag; the
			// lookup above refused it, as its table would lie past the 27.
			ERR_FAIL_INDEX_MSG((int)type, (int)VARIANT_MAX, "A value with a corrupt type tag was called.");
			return;
		}
		r_error.error = CallError::CALL_OK;

		if (p_argcount >= fd->arg_count) {
			fd->func(ret, *this, p_args); // surplus arguments are never read
		} else {
			// Complete the trailing arguments: the defaulted ones from the
			// row, those before the first default with Nil (the thunk converts
			// it as it would a Nil the caller passed). The Nil lives in this
			// frame, so every pointer the thunk reads is to a live value.
			const Variant nil;
			const int first_default = fd->arg_count - fd->default_args.size();
			const Variant *args[5];
			const Variant *defs = fd->default_args.ptr();
			for (int i = 0; i < fd->arg_count; i++) {
				if (i < p_argcount) {
					args[i] = p_args[i];
				} else {
					args[i] = i >= first_default ? &defs[i - first_default] : &nil;
				}
			}
			fd->func(ret, *this, args);
		}
	}

	if (r_error.error == CallError::CALL_OK && r_ret) {
		*r_ret = ret;
	}
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	Variant ret;
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

//////////////////// method queries

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		return obj && !is_invalid_object() && obj->has_method(p_method);
	}
	return _VariantCall::find_function(type, p_method) != nullptr;
}

// A type number outside the 27 has no table; indexing the tables by it
// would read past them. It is reported, as by the queries below.
bool Variant::has_method(Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, false);
	return _VariantCall::find_function(p_type, p_method) != nullptr;
}

// The walk indexes the table by the type number: checked first.
void Variant::get_method_list(Type p_type, List<MethodInfo> *p_list) {
	ERR_FAIL_INDEX(p_type, VARIANT_MAX);
	if (!_VariantCall::type_funcs) {
		return;
	}
	for (const Map<StringName, _VariantCall::FuncData>::Element *e = _VariantCall::type_funcs[p_type].functions.front(); e; e = e->next()) {
		const _VariantCall::FuncData &fd = e->value();
		MethodInfo mi;
		mi.name = e->key();
		mi.flags = fd.is_const ? (METHOD_FLAG_NORMAL | METHOD_FLAG_CONST) : METHOD_FLAG_NORMAL;
		mi.return_value.type = fd.return_type;
		for (int i = 0; i < fd.arg_count; i++) {
			PropertyInfo arg; // argument names are not kept
			arg.type = fd.arg_types[i];
			mi.arguments.push_back(arg);
		}
		mi.default_arguments = fd.default_args;
		p_list->push_back(mi);
	}
}

// A type number outside the 27 would read past the tables: checked.
Variant::Type Variant::get_method_return_type(Type p_type, const StringName &p_method, bool *r_has_return) {
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, NIL);
	const _VariantCall::FuncData *fd = _VariantCall::find_function(p_type, p_method);
	if (!fd) {
		return NIL; // the flag stays as it was
	}
	if (r_has_return) {
		*r_has_return = fd->has_return;
	}
	return fd->return_type;
}

// As above: the type number is checked.
Vector<Variant> Variant::get_method_default_arguments(Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Vector<Variant>());
	const _VariantCall::FuncData *fd = _VariantCall::find_function(p_type, p_method);
	return fd ? fd->default_args : Vector<Variant>();
}

// As above: the type number is checked.
Vector<Variant::Type> Variant::get_method_argument_types(Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Vector<Type>());
	const _VariantCall::FuncData *fd = _VariantCall::find_function(p_type, p_method);
	return fd ? fd->arg_types : Vector<Type>();
}

// As above: the type number is checked.
bool Variant::is_method_const(Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, false);
	const _VariantCall::FuncData *fd = _VariantCall::find_function(p_type, p_method);
	return fd && fd->is_const;
}
