// Building values of the built-in types from a type and arguments: the
// default of each type, the one-argument copy or conversion, and the
// registered constructors picked by argument count.

#include "core/variant/variant_call.h"

#include "core/base/error_macros.h"
#include "core/object/property_info.h"

namespace {

// The default value and the one-argument conversion of one type.
struct TypeMaker {
	// Serves construct when it is given no arguments.
	Variant (*make)();
	// Called only with an argument of another type, since construct returns a value of the wanted
	// type before it looks here.
	Variant (*convert)(const Variant &p_from);
};

template <class T>
Variant make_value() {
	// T() value-initializes, so bool gives false and the class types run their default
	// constructors.
	return Variant(T());
}

template <class T>
Variant convert_value(const Variant &p_from) {
	// Naming the conversion operator settles which of Variant's many conversions runs; T(p_from)
	// could be ambiguous between several constructors of T.
	return Variant(p_from.operator T());
}

Variant make_nil() {
	return Variant();
}
Variant convert_nil(const Variant &) {
	return Variant();
}
Variant convert_bool(const Variant &p_from) {
	// Truth is the negation of is_zero, so an int of 2 or -1 gives true and 0 gives false.
	return Variant(!p_from.is_zero());
}
Variant make_int() {
	// The cast selects the 64-bit integer constructor; a bare 0 is an int and also a null pointer
	// constant, so it could match other overloads.
	return Variant((int64_t)0);
}
Variant convert_int(const Variant &p_from) {
	return Variant(p_from.operator int64_t());
}
Variant make_real() {
	return Variant(0.0);
}
// Through a 32-bit float, as the float conversion of every value goes.
Variant convert_real(const Variant &p_from) {
	// An int of 16777217 comes out as 16777216.0, because a float has 24 significant bits. A REAL
	// argument is not narrowed here, since construct returns it unconverted.
	return Variant((double)p_from.operator float());
}
// Text is read as HTML hex; anything else as 0xRRGGBBAA.
Variant convert_color(const Variant &p_from) {
	if (p_from.get_type() == Variant::STRING) {
		return Color::html(p_from);
	}
	// The number 0xFF0000FF gives opaque red: red and alpha are 255, green and blue 0.
	return Color::hex(p_from.operator uint32_t());
}
Variant make_object() {
	// The cast picks the object constructor, where a bare nullptr could match other pointer
	// parameters.
	return Variant((const Object *)nullptr);
}
// The argument is ignored. Real objects are returned by construct before this runs, so what
// arrives here is not an object and becomes a null one.
Variant convert_object(const Variant &) {
	return Variant((const Object *)nullptr);
}

// Indexed by the type number, so the rows must stay in the order of Variant::Type. A new type
// needs its row at the same position: rows left out at the end would hold null function pointers,
// and one left out in the middle would shift all later types to the wrong maker.
const TypeMaker type_makers[Variant::VARIANT_MAX] = {
	{ make_nil, convert_nil }, // NIL
	{ make_value<bool>, convert_bool }, // BOOL
	{ make_int, convert_int }, // INT
	{ make_real, convert_real }, // REAL
	{ make_value<String>, convert_value<String> }, // STRING
	{ make_value<Vector2>, convert_value<Vector2> }, // VECTOR2
	{ make_value<Rect2>, convert_value<Rect2> }, // RECT2
	{ make_value<Vector3>, convert_value<Vector3> }, // VECTOR3
	{ make_value<Transform2D>, convert_value<Transform2D> }, // TRANSFORM2D
	{ make_value<Plane>, convert_value<Plane> }, // PLANE
	{ make_value<Quat>, convert_value<Quat> }, // QUAT
	{ make_value<AABB>, convert_value<AABB> }, // AABB
	{ make_value<Basis>, convert_value<Basis> }, // BASIS
	{ make_value<Transform>, convert_value<Transform> }, // TRANSFORM
	{ make_value<Color>, convert_color }, // COLOR
	{ make_value<NodePath>, convert_value<NodePath> }, // NODE_PATH
	{ make_value<RID>, convert_value<RID> }, // _RID
	{ make_object, convert_object }, // OBJECT
	{ make_value<Dictionary>, convert_value<Dictionary> }, // DICTIONARY
	{ make_value<Array>, convert_value<Array> }, // ARRAY
	{ make_value<PoolByteArray>, convert_value<PoolByteArray> }, // POOL_BYTE_ARRAY
	{ make_value<PoolIntArray>, convert_value<PoolIntArray> }, // POOL_INT_ARRAY
	{ make_value<PoolRealArray>, convert_value<PoolRealArray> }, // POOL_REAL_ARRAY
	{ make_value<PoolStringArray>, convert_value<PoolStringArray> }, // POOL_STRING_ARRAY
	{ make_value<PoolVector2Array>, convert_value<PoolVector2Array> }, // POOL_VECTOR2_ARRAY
	{ make_value<PoolVector3Array>, convert_value<PoolVector3Array> }, // POOL_VECTOR3_ARRAY
	{ make_value<PoolColorArray>, convert_value<PoolColorArray> }, // POOL_COLOR_ARRAY
};

} // namespace

// Tries the default value, then the copy or conversion of a single argument, then the registered
// constructors. p_strict affects only the single-argument conversion; registered constructors have
// their arguments checked either way. A Nil result can be a success or a failure, so callers have
// to read r_error.
Variant Variant::construct(Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict) {
	// Set before the range check because the macro returns at once, and the caller must then find
	// an error and not a stale value.
	r_error.error = CallError::CALL_METHOD_NOT_FOUND;
	// The type indexes the makers and constructor tables: a number that is
	// no type (a script's conversion to one) would read past them and crash.
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Variant());
	r_error.error = CallError::CALL_OK;

	// p_args is not read on this path, so it may be null when there are no arguments.
	if (p_argcount == 0) {
		return type_makers[p_type].make();
	}
	if (p_argcount == 1) {
		const Variant &arg = *p_args[0];
		// Returning the argument itself avoids a lossy round trip: a REAL keeps its double
		// precision, which convert_real would cut to a float.
		if (arg.type == p_type) {
			return arg;
		}
		// Without p_strict every remaining single-argument call ends here, whether or not
		// can_convert would allow it. Only a strict call whose conversion is refused goes on to
		// the registered constructors, where QUAT has one that takes a single argument.
		if (!p_strict || can_convert(arg.type, p_type)) {
			return type_makers[p_type].convert(arg);
		}
	}

	if (p_argcount > 0 && _VariantCall::construct_funcs) {
		// Only the first constructor with that many arguments is considered.
		for (const List<_VariantCall::ConstructorEntry>::Element *e = _VariantCall::construct_funcs[p_type].constructors.front(); e; e = e->next()) {
			const _VariantCall::ConstructorEntry &ctor = e->get();
			if (ctor.arg_count != p_argcount) {
				continue;
			}
			for (int i = 0; i < p_argcount; i++) {
				// Checks all arguments before the constructor runs, since the constructors convert
				// without testing. The first misfit is reported by its zero-based index and the
				// type wanted, from which get_call_error_text builds its message.
				if (!can_convert(p_args[i]->type, ctor.arg_types[i])) {
					r_error.error = CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
					r_error.arg_index = i;
					r_error.expected_type = ctor.arg_types[i];
					return Variant();
				}
			}
			Variant ret;
			ctor.func(ret, p_args);
			return ret;
		}
	}

	// Reached when no constructor takes this many arguments, such as VECTOR2 with three, or when a
	// strict single-argument conversion was refused and no constructor takes one argument.
	r_error.error = CallError::CALL_METHOD_NOT_FOUND;
	return Variant();
}

// Describes the registered constructors first, in registration order, and then one entry for each
// type that can_convert accepts. Entries are appended, so whatever the list already holds stays.
void Variant::get_constructor_list(Type p_type, List<MethodInfo> *p_list) {
	// A number that is no type would read past the constructor table: a crash.
	ERR_FAIL_INDEX(p_type, VARIANT_MAX);
	const String name = get_type_name(p_type);

	if (_VariantCall::construct_funcs) {
		for (const List<_VariantCall::ConstructorEntry>::Element *e = _VariantCall::construct_funcs[p_type].constructors.front(); e; e = e->next()) {
			const _VariantCall::ConstructorEntry &ctor = e->get();
			MethodInfo mi;
			mi.name = name;
			mi.return_value.type = p_type;
			for (int i = 0; i < ctor.arg_count; i++) {
				mi.arguments.push_back(PropertyInfo(ctor.arg_types[i], ctor.arg_names[i]));
			}
			p_list->push_back(mi);
		}
	}

	// Then the one-argument conversions: the default form and the copy are not listed.
	for (int t = 0; t < VARIANT_MAX; t++) {
		// Uses the same can_convert test as a strict construct, so the conversions listed are
		// those a strict call accepts.
		if (t == p_type || !can_convert((Type)t, p_type)) {
			continue;
		}
		MethodInfo mi;
		mi.name = name;
		mi.return_value.type = p_type;
		mi.arguments.push_back(PropertyInfo((Type)t, "from"));
		p_list->push_back(mi);
	}
}

// Takes up to four name and type pairs, and the first empty name ends them. For VECTOR2 the names
// are "x", "y" and then an empty one, so arg_count becomes 2 and the remaining types are ignored.
void _VariantCall::add_constructor(ConstructorFunction p_func, Variant::Type p_type, const String &p_name1, Variant::Type p_type1, const String &p_name2, Variant::Type p_type2, const String &p_name3, Variant::Type p_type3, const String &p_name4, Variant::Type p_type4) {
	ConstructorEntry ctor;
	ctor.func = p_func;
	const String *names[] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[] = { p_type1, p_type2, p_type3, p_type4 };
	// The bound is tested before the name, or a constructor with four arguments would read past
	// the end of names.
	for (int i = 0; i < 4 && !names[i]->empty(); i++) {
		ctor.arg_names.push_back(*names[i]);
		ctor.arg_types.push_back(types[i]);
	}
	ctor.arg_count = ctor.arg_types.size();
	// Appending makes registration order the search order of construct and the listing order of
	// get_constructor_list.
	construct_funcs[p_type].constructors.push_back(ctor);
}

//////////////////// the registered constructors

void _VariantCall::Vector2_init1(Variant &r_ret, const Variant **p_args) {
	// Like the constructors below, this relies on construct having checked the count and types: it
	// reads p_args by position and lets Variant's conversions produce the numbers.
	r_ret = Vector2(*p_args[0], *p_args[1]);
}

void _VariantCall::Rect2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(p_args[0]->operator Vector2(), p_args[1]->operator Vector2());
}

void _VariantCall::Rect2_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

void _VariantCall::Transform2D_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D((real_t)*p_args[0], p_args[1]->operator Vector2());
}

void _VariantCall::Transform2D_init3(Variant &r_ret, const Variant **p_args) {
	Transform2D m;
	// The axes and origin are stored as given, without normalizing, so scale and skew in the
	// arguments are kept.
	m.elements[0] = *p_args[0];
	m.elements[1] = *p_args[1];
	m.elements[2] = *p_args[2];
	r_ret = m;
}

void _VariantCall::Vector3_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(*p_args[0], *p_args[1], *p_args[2]);
}

void _VariantCall::Plane_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

// The plane through three points; points on one line give the zero normal.
void _VariantCall::Plane_init2(Variant &r_ret, const Variant **p_args) {
	const Vector3 v1 = *p_args[0];
	const Vector3 v2 = *p_args[1];
	const Vector3 v3 = *p_args[2];
	// The order of the points decides which way the normal faces. For (0, 0, 2), (1, 0, 2), (0, 1,
	// 2) the differences are (0, -1, 0) and (-1, 0, 0), their cross product is (0, 0, -1) and the
	// distance is -2. Swapping the last two points negates both.
	const Vector3 normal = (v1 - v3).cross(v1 - v2).normalized();
	r_ret = Plane(normal, normal.dot(v1));
}

void _VariantCall::Plane_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(p_args[0]->operator Vector3(), (real_t)*p_args[1]);
}

void _VariantCall::Quat_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

void _VariantCall::Quat_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(p_args[0]->operator Vector3(), (real_t)*p_args[1]);
}

void _VariantCall::Quat_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(p_args[0]->operator Vector3());
}

void _VariantCall::Color_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

void _VariantCall::Color_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2]);
}

void _VariantCall::AABB_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = ::AABB(*p_args[0], *p_args[1]);
}

void _VariantCall::Basis_init1(Variant &r_ret, const Variant **p_args) {
	// The Basis constructor with three vectors takes rows, as the constants use it, so the axes
	// have to go through set to become columns.
	Basis m;
	m.set(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), p_args[2]->operator Vector3()); // the columns
	r_ret = m;
}

void _VariantCall::Basis_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Basis(p_args[0]->operator Vector3(), (real_t)*p_args[1]);
}

void _VariantCall::Transform_init1(Variant &r_ret, const Variant **p_args) {
	Transform t;
	t.basis.set(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), p_args[2]->operator Vector3()); // the columns
	t.origin = *p_args[3];
	r_ret = t;
}

void _VariantCall::Transform_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(p_args[0]->operator Basis(), p_args[1]->operator Vector3());
}

// No type has two constructors with the same argument count, and that must stay so: construct
// considers only the first match, so a second would be listed but never called. The types given
// here must also agree in number and order with what each function reads from p_args, because they
// are the only check made before it runs.
void _VariantCall::register_constructors() {
	add_constructor(Vector2_init1, Variant::VECTOR2, "x", Variant::REAL, "y", Variant::REAL);
	add_constructor(Rect2_init1, Variant::RECT2, "position", Variant::VECTOR2, "size", Variant::VECTOR2);
	add_constructor(Rect2_init2, Variant::RECT2, "x", Variant::REAL, "y", Variant::REAL, "width", Variant::REAL, "height", Variant::REAL);
	add_constructor(Transform2D_init2, Variant::TRANSFORM2D, "rotation", Variant::REAL, "position", Variant::VECTOR2);
	add_constructor(Transform2D_init3, Variant::TRANSFORM2D, "x_axis", Variant::VECTOR2, "y_axis", Variant::VECTOR2, "origin", Variant::VECTOR2);
	add_constructor(Vector3_init1, Variant::VECTOR3, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL);
	add_constructor(Plane_init1, Variant::PLANE, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL, "d", Variant::REAL);
	add_constructor(Plane_init2, Variant::PLANE, "v1", Variant::VECTOR3, "v2", Variant::VECTOR3, "v3", Variant::VECTOR3);
	add_constructor(Plane_init3, Variant::PLANE, "normal", Variant::VECTOR3, "d", Variant::REAL);
	add_constructor(Quat_init1, Variant::QUAT, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL, "w", Variant::REAL);
	add_constructor(Quat_init2, Variant::QUAT, "axis", Variant::VECTOR3, "angle", Variant::REAL);
	// The only registration with a single argument, which construct reaches only in strict mode
	// and when can_convert refuses the argument.
	add_constructor(Quat_init3, Variant::QUAT, "euler", Variant::VECTOR3);
	add_constructor(Color_init1, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL, "a", Variant::REAL);
	add_constructor(Color_init2, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL);
	add_constructor(AABB_init1, Variant::AABB, "position", Variant::VECTOR3, "size", Variant::VECTOR3);
	add_constructor(Basis_init1, Variant::BASIS, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3);
	add_constructor(Basis_init2, Variant::BASIS, "axis", Variant::VECTOR3, "phi", Variant::REAL);
	add_constructor(Transform_init1, Variant::TRANSFORM, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3, "origin", Variant::VECTOR3);
	add_constructor(Transform_init2, Variant::TRANSFORM, "basis", Variant::BASIS, "origin", Variant::VECTOR3);
}
