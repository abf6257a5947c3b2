// Construction of values from native types, conversion back to them, the
// array conversions and the can_convert tables. Conversions never fail: a
// source they do not accept gives the target's empty value.

#include "core/string/core_string_names.h"
#include "core/object/resource.h"
#include "core/variant/variant_slot.h"
#include "core/variant/variant_types.h"

#include <cmath>

//////////////////// construction

Variant::Variant(const StringName &p_string) {
	// A name gets no type of its own: its text is stored and the value is a STRING. The slot is
	// raw memory in a constructor, so the object is built in place; assigning to it would treat
	// leftover bytes as a live object.
	type = STRING;
	memnew_placement(_data._mem, String(p_string.operator String()));
}

Variant::Variant(const String &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string));
}

Variant::Variant(const char *const p_cstring) {
	type = STRING;
	memnew_placement(_data._mem, String((const char *)p_cstring));
}

Variant::Variant(const Vector3 &p_vector3) {
	type = VECTOR3;
	memnew_placement(_data._mem, Vector3(p_vector3));
}

Variant::Variant(const Vector2 &p_vector2) {
	type = VECTOR2;
	memnew_placement(_data._mem, Vector2(p_vector2));
}

Variant::Variant(const Rect2 &p_rect2) {
	type = RECT2;
	memnew_placement(_data._mem, Rect2(p_rect2));
}

Variant::Variant(const Plane &p_plane) {
	type = PLANE;
	memnew_placement(_data._mem, Plane(p_plane));
}

Variant::Variant(const ::AABB &p_aabb) {
	// The slot keeps a pointer to a box with the copy in it, not the AABB itself, so readers go
	// through *_data._aabb and not through _as. Basis, Transform and Transform2D are held the same
	// way.
	type = AABB;
	_data._aabb = VariantBoxed<::AABB>::make_box(p_aabb);
}

Variant::Variant(const Basis &p_matrix) {
	type = BASIS;
	_data._basis = VariantBoxed<Basis>::make_box(p_matrix);
}

Variant::Variant(const Quat &p_quat) {
	type = QUAT;
	memnew_placement(_data._mem, Quat(p_quat));
}

Variant::Variant(const Transform &p_transform) {
	type = TRANSFORM;
	_data._transform = VariantBoxed<Transform>::make_box(p_transform);
}

Variant::Variant(const Transform2D &p_transform) {
	type = TRANSFORM2D;
	_data._transform2d = VariantBoxed<Transform2D>::make_box(p_transform);
}

Variant::Variant(const Color &p_color) {
	type = COLOR;
	memnew_placement(_data._mem, Color(p_color));
}

Variant::Variant(const NodePath &p_node_path) {
	type = NODE_PATH;
	memnew_placement(_data._mem, NodePath(p_node_path));
}

void Variant::_init_reference(Reference *p_ref) {
	type = OBJECT;
	// Cleared before _set_reference because the slot has no defined content yet when a constructor
	// calls this.
	_get_obj().ref_bits = 0;
	_set_reference(p_ref);
}

Variant::Variant(const RefPtr &p_resource) {
	_init_reference(p_resource.get());
}

Variant::Variant(const RID &p_rid) {
	type = _RID;
	memnew_placement(_data._mem, RID(p_rid));
}

Variant::Variant(const Object *p_object) {
	type = OBJECT;
	_set_object(const_cast<Object *>(p_object));
}

Variant::Variant(const Dictionary &p_dictionary) {
	type = DICTIONARY;
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}

Variant::Variant(const Array &p_array) {
	type = ARRAY;
	memnew_placement(_data._mem, Array(p_array));
}

Variant::Variant(const PoolVector<Plane> &p_array) {
	type = ARRAY;
	// The Array is built before the resize, since type already says ARRAY: an early return must
	// leave a live array in the slot.
	Array *plane_array = memnew_placement(_data._mem, Array);
	if (plane_array->resize(p_array.size()) != OK) {
		return; // refused, and reported by the resize: an empty array
	}
	for (int i = 0; i < p_array.size(); i++) {
		plane_array->operator[](i) = Variant(p_array[i]);
	}
}

Variant::Variant(const Vector<Plane> &p_array) {
	type = ARRAY;
	Array *plane_array = memnew_placement(_data._mem, Array);
	if (plane_array->resize(p_array.size()) != OK) {
		return; // refused, and reported by the resize: an empty array
	}
	for (int i = 0; i < p_array.size(); i++) {
		plane_array->operator[](i) = Variant(p_array[i]);
	}
}

Variant::Variant(const Vector<Variant> &p_array) {
	// The assignment below acts on a finished value, so type must be defined first; NIL means
	// there is nothing to release. Filling v apart also keeps *this out of the loop until the list
	// is complete.
	type = NIL;
	Array v;
	int len = p_array.size();
	if (v.resize(len) == OK) { // refused, and reported by the resize: empty
		for (int i = 0; i < len; i++) {
			v.operator[](i) = p_array[i];
		}
	}
	*this = v;
}

Variant::Variant(const PoolVector<uint8_t> &p_raw_array) {
	type = POOL_BYTE_ARRAY;
	memnew_placement(_data._mem, PoolVector<uint8_t>(p_raw_array));
}

Variant::Variant(const PoolVector<int> &p_int_array) {
	type = POOL_INT_ARRAY;
	memnew_placement(_data._mem, PoolVector<int>(p_int_array));
}

Variant::Variant(const PoolVector<real_t> &p_real_array) {
	type = POOL_REAL_ARRAY;
	memnew_placement(_data._mem, PoolVector<real_t>(p_real_array));
}

Variant::Variant(const PoolVector<String> &p_string_array) {
	type = POOL_STRING_ARRAY;
	memnew_placement(_data._mem, PoolVector<String>(p_string_array));
}

Variant::Variant(const PoolVector<Vector3> &p_vector3_array) {
	type = POOL_VECTOR3_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector3>(p_vector3_array));
}

Variant::Variant(const PoolVector<Vector2> &p_vector2_array) {
	type = POOL_VECTOR2_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector2>(p_vector2_array));
}

Variant::Variant(const PoolVector<Color> &p_color_array) {
	type = POOL_COLOR_ARRAY;
	memnew_placement(_data._mem, PoolVector<Color>(p_color_array));
}

// A value of the pool type of T holding a copy of the list (empty lists too).
template <class T>
static Variant _pool_from_vector(const Vector<T> &p_vector) {
	PoolVector<T> v;
	int len = p_vector.size();
	if (len > 0) {
		// Refused: an empty list of the type, never a part of one.
		ERR_FAIL_COND_V(v.resize(len) != OK, Variant(PoolVector<T>()));
		// Declared inside the if, so the write access ends before v is handed to the Variant
		// below.
		typename PoolVector<T>::Write w = v.write();
		for (int i = 0; i < len; i++) {
			w[i] = p_vector[i];
		}
	}
	// The element type picks the constructor and with it the value's type: Vector<int> gives
	// POOL_INT_ARRAY.
	return Variant(v);
}

Variant::Variant(const Vector<uint8_t> &p_array) {
	// As with Vector<Variant>, NIL makes *this a valid target for the assignment; the six
	// constructors that follow do the same.
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<int> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<real_t> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<String> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<Vector3> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<Vector2> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

Variant::Variant(const Vector<Color> &p_array) {
	type = NIL;
	*this = _pool_from_vector(p_array);
}

//////////////////// numbers

// Float to integer: truncation toward zero, with NaN giving 0 and values
// beyond the target's range its nearest limit (C++ leaves those undefined).
static int64_t _double_to_int64(double p_value) {
	// NaN is the one value unequal to itself. It must go first, since it would fail both range
	// tests and reach the undefined cast.
	if (p_value != p_value) {
		return 0;
	}
	// The bound is 2^63, which a double holds exactly; INT64_MAX would be rounded up to it. The
	// test includes equality because 2^63 itself is one too many.
	if (p_value >= 9223372036854775808.0) {
		return INT64_MAX;
	}
	// Strict here: -2^63 is a valid int64_t and the cast handles it. In range the cast drops the
	// fraction, 3.9 to 3 and -3.9 to -3.
	if (p_value < -9223372036854775808.0) {
		return INT64_MIN;
	}
	return (int64_t)p_value;
}

static int32_t _double_to_int32(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	// Values just below 2^31 still fit after truncation: 2147483647.5 passes and gives 2147483647.
	if (p_value >= 2147483648.0) {
		return INT32_MAX;
	}
	if (p_value < -2147483648.0) {
		return INT32_MIN;
	}
	return (int32_t)p_value;
}

static uint64_t _double_to_uint64(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value >= 18446744073709551616.0) {
		return UINT64_MAX;
	}
	// -1.5 becomes -1 and then 18446744073709551615, and -0.5 truncates to 0. Casting a double of
	// -1 or less straight to uint64_t would be undefined.
	if (p_value < 0) {
		return (uint64_t)_double_to_int64(p_value); // negatives wrap as through int64
	}
	return (uint64_t)p_value;
}

Variant::operator bool() const {
	return booleanize();
}

Variant::operator signed int() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			// Integers keep their low 32 bits while floats stop at the limits: 4294967297 gives 1,
			// but 4294967297.0 gives 2147483647.
			return (int)(uint32_t)_data._int;
		case REAL:
			return _double_to_int32(_data._real);
		case STRING:
			return _as<String>()->to_int();
		default: {
			return 0;
		}
	}
}

Variant::operator unsigned int() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (uint32_t)_data._int;
		case REAL:
			// Through int64_t and not the signed int form, so floats from 2^31 up to 2^32 keep
			// their value: 3000000000.0 stays 3000000000. -1.0 wraps to 4294967295.
			return (uint32_t)_double_to_int64(_data._real);
		case STRING:
			return (uint32_t)_as<String>()->to_int();
		default: {
			return 0;
		}
	}
}

Variant::operator int64_t() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case REAL:
			return _double_to_int64(_data._real);
		case STRING:
			// Text is read with the 64-bit parser here, and an empty one gives 0 without reaching
			// it.
			return _as<String>()->empty() ? 0 : _as<String>()->to_int64();
		default: {
			return 0;
		}
	}
}

Variant::operator uint64_t() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (uint64_t)_data._int;
		case REAL:
			// The unsigned helper keeps floats from 2^63 up to 2^64, which the signed one would
			// cut to INT64_MAX.
			return _double_to_uint64(_data._real);
		case STRING:
			// Parsed as a 32-bit number and sign-extended, as stored data expects.
			return (uint64_t)(int64_t)_as<String>()->to_int();
		default: {
			return 0;
		}
	}
}

Variant::operator signed short() const {
	// The 32-bit form is cut to 16 bits with no limit test: 40000 gives -25536.
	return (signed short)operator signed int();
}

// The low 16 bits of the 32-bit integer form, as for short: through the
// unsigned int form a float past 2^31 would keep other bits than it does
// for a short parameter.
Variant::operator unsigned short() const {
	// 3000000000.0 shows the difference: the signed form stops at 2147483647, whose low bits give
	// 65535, while the unsigned form would give 24064.
	return (unsigned short)operator signed int();
}

Variant::operator signed char() const {
	return (signed char)operator signed int();
}

Variant::operator unsigned char() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return (unsigned char)_data._int;
		case REAL:
			// Limited to 32 bits first, then cut to 8: 300.7 gives 300 and then 44.
			return (unsigned char)_double_to_int32(_data._real);
		case STRING:
			return (unsigned char)_as<String>()->to_int();
		default: {
			return 0;
		}
	}
}

Variant::operator float() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			// Rounded once past 2^24: 16777217 comes out as 16777216.
			return (float)_data._int;
		case REAL:
			return _data._real;
		case STRING:
			return _as<String>()->empty() ? 0 : (float)_as<String>()->to_double();
		default: {
			return 0;
		}
	}
}

Variant::operator double() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			return (double)_data._int;
		case REAL:
			return _data._real;
		case STRING:
			return _as<String>()->empty() ? 0 : _as<String>()->to_double();
		default: {
			return 0;
		}
	}
}

//////////////////// names, paths and values

Variant::operator StringName() const {
	if (type == NODE_PATH) {
		const NodePath &np = *_as<NodePath>();
		// A path of one name and no subnames is that name, taken without a trip through text;
		// otherwise the path's text form becomes the name.
		if (np.get_subname_count() == 0 && np.get_name_count() == 1) {
			return np.get_name(0);
		}
	}
	return StringName(operator String());
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_as<NodePath>();
	} else if (type == STRING) {
		return NodePath(operator String());
	} else {
		return NodePath();
	}
}

Variant::operator Vector2() const {
	if (type == VECTOR2) {
		return *_as<Vector2>();
	} else if (type == VECTOR3) {
		// z is dropped here and comes back as 0 in operator Vector3, so a round trip through
		// Vector2 flattens the vector.
		return Vector2(_as<Vector3>()->x, _as<Vector3>()->y);
	} else {
		return Vector2();
	}
}

Variant::operator Rect2() const {
	if (type == RECT2) {
		return *_as<Rect2>();
	} else {
		return Rect2();
	}
}

Variant::operator Vector3() const {
	if (type == VECTOR3) {
		return *_as<Vector3>();
	} else if (type == VECTOR2) {
		return Vector3(_as<Vector2>()->x, _as<Vector2>()->y, 0.0);
	} else {
		return Vector3();
	}
}

Variant::operator Plane() const {
	if (type == PLANE) {
		return *_as<Plane>();
	} else {
		return Plane();
	}
}

Variant::operator ::AABB() const {
	if (type == AABB) {
		// Dereferenced only under the type test: for other types the slot's bytes are no such
		// pointer.
		return *_data._aabb;
	} else {
		return ::AABB();
	}
}

Variant::operator Basis() const {
	if (type == BASIS) {
		return *_data._basis;
	} else if (type == QUAT) {
		Basis b;
		b.set_quat(*_as<Quat>());
		return b;
	} else if (type == VECTOR3) {
		Basis b;
		// A vector is read as Euler angles in the YXZ form, the one Basis get_euler hands to
		// scripts, and not as a scale.
		b.set_euler_yxz(*_as<Vector3>());
		return b;
	} else if (type == TRANSFORM) {
		// The origin is lost here; converting the result back to a Transform puts Vector3() in its
		// place.
		return _data._transform->basis;
	} else {
		return Basis();
	}
}

Variant::operator Quat() const {
	if (type == QUAT) {
		return *_as<Quat>();
	} else if (type == BASIS) {
		return _data._basis->get_quat();
	} else if (type == TRANSFORM) {
		return _data._transform->basis.get_quat();
	} else {
		return Quat();
	}
}

Variant::operator Transform() const {
	if (type == TRANSFORM) {
		return *_data._transform;
	} else if (type == BASIS) {
		return Transform(*_data._basis, Vector3());
	} else if (type == QUAT) {
		Basis b;
		b.set_quat(*_as<Quat>());
		return Transform(b, Vector3());
	} else if (type == TRANSFORM2D) {
		Transform m;
		const Transform2D &t = *_data._transform2d;
		// The 2D form stores the x axis, y axis and origin as vectors, while the 3D basis is
		// indexed row first, so the indices swap: an x axis of (0, 1) puts 0 in elements[0][0] and
		// 1 in elements[1][0]. Entries with index 2 keep the values of a default Transform.
		m.basis.elements[0][0] = t.elements[0].x;
		m.basis.elements[1][0] = t.elements[0].y;
		m.basis.elements[0][1] = t.elements[1].x;
		m.basis.elements[1][1] = t.elements[1].y;
		m.origin[0] = t.elements[2].x;
		m.origin[1] = t.elements[2].y;
		return m;
	} else {
		return Transform();
	}
}

Variant::operator Transform2D() const {
	if (type == TRANSFORM2D) {
		return *_data._transform2d;
	} else if (type == TRANSFORM) {
		const Transform &t = *_data._transform;
		Transform2D m;
		// The reverse of the copy in operator Transform, so 2D to 3D and back keeps all six
		// numbers; coming from 3D, the entries for z have no place and are dropped.
		m.elements[0].x = t.basis.elements[0][0];
		m.elements[0].y = t.basis.elements[1][0];
		m.elements[1].x = t.basis.elements[0][1];
		m.elements[1].y = t.basis.elements[1][1];
		m.elements[2].x = t.origin[0];
		m.elements[2].y = t.origin[1];
		return m;
	} else {
		return Transform2D();
	}
}

Variant::operator Color() const {
	if (type == COLOR) {
		return *_as<Color>();
	} else if (type == STRING) {
		return Color::html(*_as<String>());
	} else if (type == INT) {
		// The unsigned form keeps the low 32 bits as they are, so an integer of -1 reaches hex as
		// 0xFFFFFFFF.
		return Color::hex(operator unsigned int());
	} else {
		return Color();
	}
}

Variant::operator RID() const {
	if (type == _RID) {
		return *_as<RID>();
	} else if (type == OBJECT && _obj_reference()) {
		// A referenced object: a Resource knows its handle.
		Resource *res = dynamic_cast<Resource *>(_get_obj().obj);
		// An object held by reference that is not a Resource ends here with an empty handle; a
		// get_rid method of its own is not called, as it would be for a plain object below.
		return res ? res->get_rid() : RID();
	} else if (type == OBJECT && _get_obj().obj && !is_invalid_object()) {
		// A plain object may offer "get_rid"; a freed one is not called (use
		// after free) and gives an empty handle.
		CallError ce;
		Variant ret = _get_obj().obj->call(CoreStringNames::get_singleton()->get_rid, nullptr, 0, ce);
		// The call may fail or answer with another type; only a RID counts, and ret then converts
		// through the first branch of this operator.
		if (ce.error == CallError::CALL_OK && ret.get_type() == _RID) {
			return ret;
		}
	}
	return RID();
}

// A raw pointer whose object was freed names nothing: such a value gives
// null, so that no reader of a value a script handed in uses the freed
// memory (use after free).
Variant::operator Object *() const {
	if (type != OBJECT || is_invalid_object()) {
		return nullptr;
	}
	return _get_obj().obj;
}

// The held reference-counted object, bare pointers included, with a count of
// its own (see _take_variant_reference).
Variant::operator RefPtr() const {
	return RefPtr(Ref<Reference>(*this));
}

Variant::operator Dictionary() const {
	if (type == DICTIONARY) {
		return *_as<Dictionary>();
	} else {
		return Dictionary();
	}
}

//////////////////// arrays

// Element access shared by Array and the pool arrays.
template <class T>
static QV_FORCE_INLINE Variant _array_get(const PoolVector<T> &p_array, int p_index) {
	// Wraps a typed element, while the Array overload has Variants already. With both, one loop
	// serves every source array.
	return Variant(p_array[p_index]);
}

static QV_FORCE_INLINE Variant _array_get(const Array &p_array, int p_index) {
	return p_array[p_index];
}

template <class DA, class SA>
static DA _convert_array(const SA &p_array) {
	DA da;
	if (da.resize(p_array.size()) != OK) {
		return da; // refused, and reported by the resize: empty
	}
	for (int i = 0; i < p_array.size(); i++) {
		// The Variant is converted to the element type, so the count stays and an element that
		// does not convert becomes an empty value: the Array [1, "7", Nil] gives 1, 7, 0 as
		// integers.
		da.set(i, _array_get(p_array, i));
	}
	return da;
}

template <class SA>
static Array _convert_to_array(const SA &p_array) {
	Array da;
	if (da.resize(p_array.size()) != OK) {
		return da; // refused, and reported by the resize: empty
	}
	for (int i = 0; i < p_array.size(); i++) {
		da[i] = _array_get(p_array, i);
	}
	return da;
}

template <class DA>
static DA _convert_array_from_variant(const Variant &p_variant) {
	// The stored type picks the source, so each operator called below returns its own array
	// unconverted. That is what ends the mutual calls between the pool operators, _to_pool and
	// this function.
	switch (p_variant.get_type()) {
		case Variant::ARRAY: {
			return _convert_array<DA, Array>(p_variant.operator Array());
		}
		case Variant::POOL_BYTE_ARRAY: {
			return _convert_array<DA, PoolVector<uint8_t>>(p_variant.operator PoolVector<uint8_t>());
		}
		case Variant::POOL_INT_ARRAY: {
			return _convert_array<DA, PoolVector<int>>(p_variant.operator PoolVector<int>());
		}
		case Variant::POOL_REAL_ARRAY: {
			return _convert_array<DA, PoolVector<real_t>>(p_variant.operator PoolVector<real_t>());
		}
		case Variant::POOL_STRING_ARRAY: {
			return _convert_array<DA, PoolVector<String>>(p_variant.operator PoolVector<String>());
		}
		case Variant::POOL_VECTOR2_ARRAY: {
			return _convert_array<DA, PoolVector<Vector2>>(p_variant.operator PoolVector<Vector2>());
		}
		case Variant::POOL_VECTOR3_ARRAY: {
			return _convert_array<DA, PoolVector<Vector3>>(p_variant.operator PoolVector<Vector3>());
		}
		case Variant::POOL_COLOR_ARRAY: {
			return _convert_array<DA, PoolVector<Color>>(p_variant.operator PoolVector<Color>());
		}
		default: {
			return DA();
		}
	}
}

Variant::operator Array() const {
	switch (type) {
		case ARRAY:
			return *_as<Array>();
		case POOL_BYTE_ARRAY:
			// A pool array becomes a new Array with each element wrapped as a Variant; later
			// changes to it do not reach the pool array.
			return _convert_to_array(*_as<PoolVector<uint8_t>>());
		case POOL_INT_ARRAY:
			return _convert_to_array(*_as<PoolVector<int>>());
		case POOL_REAL_ARRAY:
			return _convert_to_array(*_as<PoolVector<real_t>>());
		case POOL_STRING_ARRAY:
			return _convert_to_array(*_as<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY:
			return _convert_to_array(*_as<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return _convert_to_array(*_as<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return _convert_to_array(*_as<PoolVector<Color>>());
		default:
			return Array();
	}
}

// The pool array of T: shared when the value is one, else converted element by element.
template <class T>
static PoolVector<T> _to_pool(const Variant &p_value, Variant::Type p_own_type, const PoolVector<T> *p_own) {
	// p_own is taken from the slot before the type is known, so it may be dereferenced only after
	// this test.
	if (p_value.get_type() == p_own_type) {
		return *p_own;
	}
	return _convert_array_from_variant<PoolVector<T>>(p_value);
}

Variant::operator PoolVector<uint8_t>() const {
	return _to_pool(*this, POOL_BYTE_ARRAY, _as<PoolVector<uint8_t>>());
}

Variant::operator PoolVector<int>() const {
	return _to_pool(*this, POOL_INT_ARRAY, _as<PoolVector<int>>());
}

Variant::operator PoolVector<real_t>() const {
	return _to_pool(*this, POOL_REAL_ARRAY, _as<PoolVector<real_t>>());
}

Variant::operator PoolVector<String>() const {
	return _to_pool(*this, POOL_STRING_ARRAY, _as<PoolVector<String>>());
}

Variant::operator PoolVector<Vector3>() const {
	return _to_pool(*this, POOL_VECTOR3_ARRAY, _as<PoolVector<Vector3>>());
}

Variant::operator PoolVector<Vector2>() const {
	return _to_pool(*this, POOL_VECTOR2_ARRAY, _as<PoolVector<Vector2>>());
}

Variant::operator PoolVector<Color>() const {
	return _to_pool(*this, POOL_COLOR_ARRAY, _as<PoolVector<Color>>());
}

// The pool array of T, copied into a Vector.
template <class T>
static Vector<T> _vector_from_pool(const PoolVector<T> &p_from) {
	Vector<T> to;
	int len = p_from.size();
	if (len == 0) {
		return to;
	}
	// The pool holds exactly its elements; the Vector's block is rounded up
	// to a power of two, so it can be refused where the pool was not.
	if (to.resize(len) != OK) {
		return to; // refused, and reported by the resize: empty
	}
	typename PoolVector<T>::Read r = p_from.read();
	T *w = to.ptrw();
	for (int i = 0; i < len; i++) {
		w[i] = r[i];
	}
	return to;
}

Variant::operator Vector<uint8_t>() const {
	// Goes by way of the pool array, so the same sources are accepted: the type's own pool array,
	// any other array element by element, and an empty list for the rest.
	return _vector_from_pool(operator PoolVector<uint8_t>());
}

Variant::operator Vector<int>() const {
	return _vector_from_pool(operator PoolVector<int>());
}

Variant::operator Vector<real_t>() const {
	return _vector_from_pool(operator PoolVector<real_t>());
}

Variant::operator Vector<String>() const {
	return _vector_from_pool(operator PoolVector<String>());
}

Variant::operator Vector<Vector3>() const {
	return _vector_from_pool(operator PoolVector<Vector3>());
}

Variant::operator Vector<Vector2>() const {
	return _vector_from_pool(operator PoolVector<Vector2>());
}

Variant::operator Vector<Color>() const {
	return _vector_from_pool(operator PoolVector<Color>());
}

Variant::operator Vector<Variant>() const {
	Array from = operator Array();
	Vector<Variant> to;
	int len = from.size();
	if (to.resize(len) != OK) {
		return to; // refused, and reported by the resize: empty
	}
	for (int i = 0; i < len; i++) {
		to.set(i, from[i]);
	}
	return to;
}

Variant::operator Vector<Plane>() const {
	Array va = operator Array();
	Vector<Plane> planes;
	int va_size = va.size();
	if (va_size == 0) {
		return planes;
	}

	if (planes.resize(va_size) != OK) {
		return planes; // refused, and reported by the resize: empty
	}
	Plane *w = planes.ptrw();
	for (int i = 0; i < va_size; i++) {
		// Converted by operator Plane: an element that is not a plane becomes Plane() and keeps
		// its place, so indices match the source.
		w[i] = va[i];
	}

	return planes;
}

Variant::operator Vector<RID>() const {
	Array va = operator Array();
	Vector<RID> rids;
	if (rids.resize(va.size()) != OK) {
		return rids; // refused, and reported by the resize: empty
	}
	for (int i = 0; i < rids.size(); i++) {
		// Each element goes through operator RID, so objects in the array are asked for their
		// handle and a plain object's get_rid may run here.
		rids.set(i, va[i]);
	}
	return rids;
}

//////////////////// compatibility tables

// Whether p_from is one of the listed types.
static bool _type_in(Variant::Type p_from, const Variant::Type *p_list, int p_count) {
	// p_count may be less than the list's length: strict callers pass 2 to leave out the last
	// entry.
	for (int i = 0; i < p_count; i++) {
		if (p_list[i] == p_from) {
			return true;
		}
	}
	return false;
}

// Answers from the types alone, so true does not promise a useful value: a loose STRING to INT
// passes whatever the text is. Equal types and Nil are settled first, then the target picks its
// sources. The table is narrower than the operators: VECTOR3 to VECTOR2, or one pool type to
// another, convert there yet give false here.
static bool _can_convert(Variant::Type p_type_from, Variant::Type p_type_to, bool p_strict) {
	if (p_type_from == p_type_to) {
		return true;
	}
	// The target is the Nil side in this test, and it accepts any source type.
	if (p_type_to == Variant::NIL && p_type_from != Variant::NIL) { // nil can convert to anything
		return true;
	}
	// Nil as a source passes for an OBJECT target only, where it converts to a null pointer. For
	// INT the answer is false, although the int conversion of Nil gives 0.
	if (p_type_from == Variant::NIL) {
		return (p_type_to == Variant::OBJECT);
	}

	static const Variant::Type array_sources[] = {
		Variant::POOL_BYTE_ARRAY, Variant::POOL_INT_ARRAY, Variant::POOL_STRING_ARRAY, Variant::POOL_REAL_ARRAY,
		Variant::POOL_COLOR_ARRAY, Variant::POOL_VECTOR2_ARRAY, Variant::POOL_VECTOR3_ARRAY
	};

	switch (p_type_to) {
		case Variant::BOOL: {
			static const Variant::Type valid[] = { Variant::INT, Variant::REAL, Variant::STRING };
			// STRING is last in this list and the two after it, and the strict count of 2 cuts it
			// off: text to a number or bool is a loose conversion only. A new strict source must
			// go before it, with both counts raised.
			return _type_in(p_type_from, valid, p_strict ? 2 : 3);
		}
		case Variant::INT: {
			static const Variant::Type valid[] = { Variant::BOOL, Variant::REAL, Variant::STRING };
			return _type_in(p_type_from, valid, p_strict ? 2 : 3);
		}
		case Variant::REAL: {
			static const Variant::Type valid[] = { Variant::BOOL, Variant::INT, Variant::STRING };
			return _type_in(p_type_from, valid, p_strict ? 2 : 3);
		}
		case Variant::STRING: {
			if (p_strict) {
				// Strict mode takes a path as text but no number, so INT to STRING passes in loose
				// mode only.
				return p_type_from == Variant::NODE_PATH;
			}
			// Any known type but OBJECT can become text; the range test keeps out numbers that are
			// not a type. A Nil source does not get here, having returned false above.
			return p_type_from != Variant::OBJECT && p_type_from >= 0 && p_type_from < Variant::VARIANT_MAX;
		}
		case Variant::TRANSFORM2D: {
			return p_type_from == Variant::TRANSFORM;
		}
		case Variant::QUAT: {
			return p_type_from == Variant::BASIS;
		}
		case Variant::BASIS: {
			return p_type_from == Variant::QUAT || p_type_from == Variant::VECTOR3;
		}
		case Variant::TRANSFORM: {
			return p_type_from == Variant::TRANSFORM2D || p_type_from == Variant::QUAT || p_type_from == Variant::BASIS;
		}
		case Variant::COLOR: {
			return p_type_from == Variant::STRING || p_type_from == Variant::INT;
		}
		case Variant::NODE_PATH: {
			return p_type_from == Variant::STRING;
		}
		case Variant::_RID: {
			return p_type_from == Variant::OBJECT;
		}
		case Variant::ARRAY: {
			// The 7 is the length of array_sources and must follow it: a type added to the list
			// alone would not be looked at.
			return _type_in(p_type_from, array_sources, 7);
		}
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY: {
			return p_type_from == Variant::ARRAY;
		}
		default: {
		}
	}

	// Targets with no case, such as VECTOR2 or DICTIONARY, accept only their own type, which the
	// first test has already passed.
	return false;
}

bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, false);
}

bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, true);
}
