// Member access: v[key] and v.member on every type. Members of the math
// types and colors are looked up once into a member id, either by text (the
// indexed forms) or by interned-name identity (the named forms), and then
// read or written by the overload for the value's C++ type, reached through
// the per-type slot table (variant_slot.h) like the other value operations.
// Refusals set the flag false and change nothing; nothing is printed.

#include "core/string/core_string_names.h"
#include "core/object/property_info.h"
#include "core/variant/variant_slot.h"
#include "core/variant/variant_types.h"

#include <cmath>

namespace {

// The order carries meaning. The runs M_X to M_W, M_R to M_A and M_R8 to M_A8 are tested as
// ranges, and subtracting a run's first id gives a component index, so M_Z - M_X is 2. M_NONE
// stays last: it is the table length and also the "no such member" answer, which falls outside
// those ranges.
enum Member {
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	M_NONE
};

// Indexed by Member, so an entry added or moved here needs the same change in the enumeration and
// in the pointer list of member_from_name.
const char *const member_names[M_NONE] = {
	"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end", "basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
};

// The member a text names (compared by text), or M_NONE.
Member member_from_text(const String &p_name) {
	for (int i = 0; i < M_NONE; i++) {
		if (p_name == member_names[i]) {
			return (Member)i;
		}
	}
	return M_NONE;
}

// The member an interned name is (compared by identity), or M_NONE.
Member member_from_name(const StringName &p_name) {
	const CoreStringNames *n = CoreStringNames::get_singleton();
	// The same order as Member, since the position of the match is returned as the id. Pointers
	// are listed so that no StringName is copied for a lookup.
	const StringName *names[M_NONE] = {
		&n->x, &n->y, &n->z, &n->w, &n->r, &n->g, &n->b, &n->a, &n->position, &n->size, &n->end, &n->basis,
		&n->origin, &n->normal, &n->d, &n->h, &n->s, &n->v, &n->r8, &n->g8, &n->b8, &n->a8
	};
	for (int i = 0; i < M_NONE; i++) {
		if (p_name == *names[i]) {
			return (Member)i;
		}
	}
	return M_NONE;
}

// Whether a type has members in the table: the math values.
bool has_members(Variant::Type p_type) {
	// The slot argument only carries the C++ type of the tag, and the answer is a compile-time
	// constant of that type; no value is read.
	return variant_dispatch(p_type, false, [](auto p_slot) { return VariantMathValue<typename decltype(p_slot)::Type>::value; });
}

// The tag of the types that pool arrays and boxes hold.
template <class T>
struct TagOf;
// The primary template has no definition, so using an element type that is not listed fails to
// compile. Numeric pool elements need no entry because index_set tests them with is_arithmetic
// instead.
template <>
struct TagOf<String> {
	static constexpr Variant::Type type = Variant::STRING;
};
template <>
struct TagOf<Vector2> {
	static constexpr Variant::Type type = Variant::VECTOR2;
};
template <>
struct TagOf<Vector3> {
	static constexpr Variant::Type type = Variant::VECTOR3;
};
template <>
struct TagOf<Color> {
	static constexpr Variant::Type type = Variant::COLOR;
};

// The index a key gives into something of length p_len; false when refused.
bool key_to_index(const Variant &p_key, int p_len, bool p_allow_float, int &r_index) {
	// A bool or text key is refused here even though it could be converted to a number. Callers
	// depend on this: r_index is left unwritten after a refusal.
	if (p_key.get_type() != Variant::INT && !(p_allow_float && p_key.get_type() == Variant::REAL)) {
		return false;
	}
	// Range-checked in 64 bits: a key past 32 bits must not wrap onto an
	// element, and a float too large for an integer is out of range.
	int64_t i;
	if (p_key.get_type() == Variant::INT) {
		i = p_key;
	} else {
		const double d = p_key;
		// Written as a negated "inside the range" test so that NaN, for which both comparisons are
		// false, is refused as well. What passes fits an int64_t, which keeps the cast below
		// defined.
		if (!(d > -9.0e15 && d < 9.0e15)) {
			return false;
		}
		// The cast drops the fraction towards zero: 1.9 gives 1, and -0.5 gives 0, the first
		// element and not the last.
		i = (int64_t)d;
	}
	// Negative keys count from the end, once only. With length 4, -1 becomes 3, while -5 becomes
	// -1 and is refused below. With length 0 the test below refuses every key.
	if (i < 0) {
		i += p_len;
	}
	if (i < 0 || i >= p_len) {
		return false;
	}
	r_index = (int)i;
	return true;
}

// A channel times 255, to the nearest integer with halves away from zero.
// A channel no int holds that way gives the nearest int limit and NaN 0:
// the plain conversion of those is undefined.
int channel8(float p_channel) {
	double x = (double)p_channel * 255.0;
	// The negative side is mirrored instead of using one floor for both. A channel of 0.5 gives
	// 127.5 and then 128, and -0.5 gives -128, where floor(x + 0.5) would give -127.
	x = x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5);
	// Only NaN differs from itself. This has to come before the limit tests, which NaN would fail
	// on both sides and so reach the cast.
	if (!(x == x)) {
		return 0;
	}
	return x >= 2147483647.0 ? INT32_MAX : (x <= -2147483648.0 ? INT32_MIN : (int)x);
}

// The first index of elements is the row, so a column is gathered from one entry of each of the
// three rows. Scripts see these columns as the x, y and z of a basis.
Vector3 basis_column(const Basis &p_basis, int p_col) {
	return Vector3(p_basis.elements[0][p_col], p_basis.elements[1][p_col], p_basis.elements[2][p_col]);
}

void set_basis_column(Basis &r_basis, int p_col, const Vector3 &p_value) {
	r_basis.elements[0][p_col] = p_value.x;
	r_basis.elements[1][p_col] = p_value.y;
	r_basis.elements[2][p_col] = p_value.z;
}

/* Members by id, one overload per type with members */

Variant member_get(const Vector2 &p_v, Member p_member, bool &r_valid) {
	// In all the member_get overloads r_valid must be true on entry: they clear it on a refusal
	// and never set it. An unknown name arrives as M_NONE and takes the refusing path like a
	// member of another type.
	switch (p_member) {
		case M_X:
			return p_v.x;
		case M_Y:
			return p_v.y;
		default:
			r_valid = false;
			return Variant();
	}
}

// Rect2 and AABB: a corner and a size.
template <class T>
Variant box_member_get(const T &p_v, Member p_member, bool &r_valid) {
	switch (p_member) {
		case M_POSITION:
			return p_v.position;
		case M_SIZE:
			return p_v.size;
		// The end is derived, not stored: position (1, 2) with size (3, 4) gives (4, 6).
		// box_member_set does the reverse.
		case M_END:
			return p_v.position + p_v.size;
		default:
			r_valid = false;
			return Variant();
	}
}
Variant member_get(const Rect2 &p_v, Member p_member, bool &r_valid) {
	return box_member_get(p_v, p_member, r_valid);
}
Variant member_get(const ::AABB &p_v, Member p_member, bool &r_valid) {
	return box_member_get(p_v, p_member, r_valid);
}

Variant member_get(const Vector3 &p_v, Member p_member, bool &r_valid) {
	if (p_member >= M_X && p_member <= M_Z) {
		return p_v[p_member - M_X];
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Transform2D &p_v, Member p_member, bool &r_valid) {
	// Elements 0 and 1 are the axes x and y, and element 2 is the origin, so the range stops at
	// M_Y and the origin has its own test.
	if (p_member >= M_X && p_member <= M_Y) {
		return p_v.elements[p_member - M_X];
	}
	if (p_member == M_ORIGIN) {
		return p_v.elements[2];
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Plane &p_v, Member p_member, bool &r_valid) {
	if (p_member == M_NORMAL) {
		return p_v.normal;
	}
	// x, y and z of a plane are the components of its normal, so plane.x and plane.normal.x read
	// the same number.
	if (p_member >= M_X && p_member <= M_Z) {
		return p_v.normal[p_member - M_X];
	}
	if (p_member == M_D) {
		return p_v.d;
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Quat &p_v, Member p_member, bool &r_valid) {
	// Listing the components in the order of the ids lets the offset from M_X pick one without
	// relying on how Quat lays out its fields.
	const real_t c[] = { p_v.x, p_v.y, p_v.z, p_v.w };
	if (p_member >= M_X && p_member <= M_W) {
		return c[p_member - M_X];
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Basis &p_v, Member p_member, bool &r_valid) {
	if (p_member >= M_X && p_member <= M_Z) {
		return basis_column(p_v, p_member - M_X);
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Transform &p_v, Member p_member, bool &r_valid) {
	if (p_member == M_BASIS) {
		return p_v.basis;
	}
	if (p_member == M_ORIGIN) {
		return p_v.origin;
	}
	r_valid = false;
	return Variant();
}

Variant member_get(const Color &p_v, Member p_member, bool &r_valid) {
	// The order r, g, b, a of the ids matches the channel index of Color, so M_B - M_R reads
	// channel 2. The r8 to a8 run below uses the same offsets.
	if (p_member >= M_R && p_member <= M_A) {
		return p_v[p_member - M_R];
	}
	if (p_member >= M_R8 && p_member <= M_A8) {
		return channel8(p_v[p_member - M_R8]);
	}
	switch (p_member) {
		case M_H:
			return p_v.get_h();
		case M_S:
			return p_v.get_s();
		case M_V:
			return p_v.get_v();
		default:
			r_valid = false;
			return Variant();
	}
}

// A bool does not count as a number, so a numeric member or component refuses true and false
// although a Variant could convert them.
bool is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// The setters change r_v only when they accept. p_named: the named form,
// whose numeric members (Plane d included) want a number.

bool member_set(Vector2 &r_v, Member p_member, const Variant &p_value, bool p_named) {
	// M_NONE is larger than M_Y, so the range test also refuses unknown names. The Vector3, Quat
	// and Basis setters rely on the same ordering.
	if (!is_number(p_value) || p_member < M_X || p_member > M_Y) {
		return false;
	}
	r_v[p_member - M_X] = p_value;
	return true;
}

// Rect2 and AABB; V is the corner's type.
template <class T, class V>
bool box_member_set(T &r_v, Member p_member, const Variant &p_value) {
	// The type must match exactly. Without this test the assignments below would convert silently,
	// for example a Vector3 written to a Rect2 corner.
	if (p_value.get_type() != TagOf<V>::type) {
		return false;
	}
	switch (p_member) {
		case M_POSITION:
			r_v.position = p_value;
			return true;
		case M_SIZE:
			r_v.size = p_value;
			return true;
		case M_END:
			// Setting the end keeps the position and changes the size: with position (1, 2), an
			// end of (4, 6) gives size (3, 4). Setting the position, in contrast, keeps the size
			// and so moves the end.
			r_v.size = V(p_value) - r_v.position;
			return true;
		default:
			return false;
	}
}
// p_named has no effect for boxes since they have no numeric members; the parameter keeps one
// signature for the generic callers.
bool member_set(Rect2 &r_v, Member p_member, const Variant &p_value, bool p_named) {
	return box_member_set<Rect2, Vector2>(r_v, p_member, p_value);
}
bool member_set(::AABB &r_v, Member p_member, const Variant &p_value, bool p_named) {
	return box_member_set<::AABB, Vector3>(r_v, p_member, p_value);
}

bool member_set(Vector3 &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (!is_number(p_value) || p_member < M_X || p_member > M_Z) {
		return false;
	}
	r_v[p_member - M_X] = p_value;
	return true;
}

bool member_set(Transform2D &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (p_value.get_type() != Variant::VECTOR2 || (p_member != M_X && p_member != M_Y && p_member != M_ORIGIN)) {
		return false;
	}
	// Maps x, y and origin to elements 0, 1 and 2, the same numbering as component_set uses.
	r_v.elements[p_member == M_ORIGIN ? 2 : p_member - M_X] = p_value;
	return true;
}

bool member_set(Plane &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (p_member == M_NORMAL) {
		if (p_value.get_type() != Variant::VECTOR3) {
			return false;
		}
		// The vector is stored as given: it is not normalized and d is not adjusted.
		r_v.normal = p_value;
	} else if (p_member == M_D) {
		// The indexed form takes any value through the float conversion.
		if (p_named && !is_number(p_value)) {
			return false;
		}
		// Through the indexed form a value that has no numeric conversion stores 0 here and still
		// counts as accepted.
		r_v.d = p_value;
	} else if (p_member >= M_X && p_member <= M_Z) {
		if (!is_number(p_value)) {
			return false;
		}
		r_v.normal[p_member - M_X] = p_value;
	} else {
		return false;
	}
	return true;
}

bool member_set(Quat &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (!is_number(p_value) || p_member < M_X || p_member > M_W) {
		return false;
	}
	// Pointers in id order, the writable counterpart of the array in member_get, so the offset
	// from M_X selects the field to write.
	real_t *c[] = { &r_v.x, &r_v.y, &r_v.z, &r_v.w };
	*c[p_member - M_X] = p_value;
	return true;
}

bool member_set(Basis &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (p_value.get_type() != Variant::VECTOR3 || p_member < M_X || p_member > M_Z) {
		return false;
	}
	set_basis_column(r_v, p_member - M_X, p_value);
	return true;
}

bool member_set(Transform &r_v, Member p_member, const Variant &p_value, bool p_named) {
	// Each member takes exactly one type. A Basis given for the origin, or a Vector3 for the
	// basis, matches neither branch and is refused.
	if (p_member == M_BASIS && p_value.get_type() == Variant::BASIS) {
		r_v.basis = p_value;
	} else if (p_member == M_ORIGIN && p_value.get_type() == Variant::VECTOR3) {
		r_v.origin = p_value;
	} else {
		return false;
	}
	return true;
}

bool member_set(Color &r_v, Member p_member, const Variant &p_value, bool p_named) {
	if (!is_number(p_value)) {
		return false;
	}
	if (p_member >= M_R && p_member <= M_A) {
		r_v[p_member - M_R] = p_value;
	} else if (p_member >= M_R8 && p_member <= M_A8) {
		// The named form divides in double and rounds to float once; the indexed form converts to
		// float first and divides in float. The two may differ in the last bit, and an int above
		// 2^24 may already be rounded before the indexed division. In both, 255 gives 1.
		r_v[p_member - M_R8] = p_named ? (float)((double)p_value / 255.0) : (float)p_value / 255.0f;
	} else if (p_member == M_H) {
		// Hue, saturation and value are set together, so the two that should stay are read back
		// from the current color, and alpha is passed along to be kept.
		r_v.set_hsv(p_value, r_v.get_s(), r_v.get_v(), r_v.a);
	} else if (p_member == M_S) {
		r_v.set_hsv(r_v.get_h(), p_value, r_v.get_v(), r_v.a);
	} else if (p_member == M_V) {
		r_v.set_hsv(r_v.get_h(), r_v.get_s(), p_value, r_v.a);
	} else {
		return false;
	}
	return true;
}

/* Numbered components (v[0], v[1], ...) of the types that have them */

// How many, and whether a float key is taken as well as an int; 0 for the
// types without numbered components.
template <class T>
struct Components {
	// With a count of 0 the component branches of index_get and index_set are discarded at compile
	// time, so these types need no component_get or component_set overload.
	static constexpr int count = 0;
	static constexpr bool float_key = true;
};
template <>
struct Components<Vector2> {
	static constexpr int count = 2;
	static constexpr bool float_key = true;
};
template <>
struct Components<Vector3> {
	static constexpr int count = 3;
	static constexpr bool float_key = true;
};
template <>
struct Components<Transform2D> {
	// The x axis, the y axis and then the origin, as stored in elements.
	static constexpr int count = 3;
	static constexpr bool float_key = true;
};
template <>
struct Components<Basis> {
	static constexpr int count = 3;
	static constexpr bool float_key = true;
};
template <>
struct Components<Transform> {
	static constexpr int count = 4; // the basis columns, then the origin
	static constexpr bool float_key = true;
};
template <>
struct Components<Color> {
	static constexpr int count = 4;
	// color[0] is accepted but color[0.0] is refused: key_to_index gets this flag as
	// p_allow_float.
	static constexpr bool float_key = false;
};

Variant component_get(const Vector2 &p_v, int p_i) {
	// The component_get and component_set overloads do no range check. p_i must already lie in 0
	// to count - 1, which key_to_index ensures in both callers.
	return p_v[p_i];
}
Variant component_get(const Vector3 &p_v, int p_i) {
	return p_v[p_i];
}
Variant component_get(const Transform2D &p_v, int p_i) {
	return p_v.elements[p_i];
}
Variant component_get(const Basis &p_v, int p_i) {
	return basis_column(p_v, p_i);
}
Variant component_get(const Transform &p_v, int p_i) {
	// Index 3 is the origin, so a key of -1, which key_to_index turns into 3, reads the origin
	// too.
	return p_i == 3 ? p_v.origin : basis_column(p_v.basis, p_i);
}
Variant component_get(const Color &p_v, int p_i) {
	return p_v[p_i];
}

bool component_set(Vector2 &r_v, int p_i, const Variant &p_value) {
	// The comma expression assigns and then yields true. When the value is not a number, && stops
	// before the assignment and the component keeps its old value.
	return is_number(p_value) && (r_v[p_i] = p_value, true);
}
bool component_set(Vector3 &r_v, int p_i, const Variant &p_value) {
	return is_number(p_value) && (r_v[p_i] = p_value, true);
}
bool component_set(Color &r_v, int p_i, const Variant &p_value) {
	return is_number(p_value) && (r_v[p_i] = p_value, true);
}
bool component_set(Transform2D &r_v, int p_i, const Variant &p_value) {
	return p_value.get_type() == Variant::VECTOR2 && (r_v.elements[p_i] = p_value, true);
}
bool component_set(Basis &r_v, int p_i, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR3) {
		return false;
	}
	set_basis_column(r_v, p_i, p_value);
	return true;
}
bool component_set(Transform &r_v, int p_i, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR3) {
		return false;
	}
	// Uses the same numbering as component_get: 0 to 2 are basis columns and 3 is the origin.
	if (p_i == 3) {
		r_v.origin = p_value;
	} else {
		set_basis_column(r_v.basis, p_i, p_value);
	}
	return true;
}

/* v[key], one overload per kind of container; the rest refuse */

// Nil, bool, numbers, NodePath, RID: nothing to index.
template <class T>
Variant index_get(const T &p_v, const Variant &p_key, bool &r_valid) {
	if constexpr (Components<T>::count > 0) {
		int idx;
		// The index_get overloads for values expect r_valid to be false on entry and set it on
		// success. A number out of range therefore just falls through to the Nil at the end.
		if (is_number(p_key) && key_to_index(p_key, Components<T>::count, Components<T>::float_key, idx)) {
			r_valid = true;
			return component_get(p_v, idx);
		}
	}
	if constexpr (VariantMathValue<T>::value) {
		if (p_key.get_type() == Variant::STRING) {
			// Set before the call because member_get can only clear the flag; an unknown member
			// name turns it back to false.
			r_valid = true;
			return member_get(p_v, member_from_text(p_key), r_valid);
		}
	}
	return Variant();
}

Variant index_get(const String &p_v, const Variant &p_key, bool &r_valid) {
	int idx;
	if (key_to_index(p_key, p_v.length(), true, idx)) {
		r_valid = true;
		// A character is returned as a String of length 1, not as a number, although index_set
		// accepts both.
		return p_v.substr(idx, 1);
	}
	return Variant();
}

Variant index_get(const Dictionary &p_v, const Variant &p_key, bool &r_valid) {
	const Variant *v = p_v.getptr(p_key);
	// The flag separates a key that is absent from one whose stored value is Nil; both return Nil.
	r_valid = v != nullptr;
	return v ? *v : Variant();
}

Variant index_get(const Array &p_v, const Variant &p_key, bool &r_valid) {
	int idx;
	if (key_to_index(p_key, p_v.size(), true, idx)) {
		r_valid = true;
		return p_v[idx];
	}
	return Variant();
}

template <class E>
Variant index_get(const PoolVector<E> &p_v, const Variant &p_key, bool &r_valid) {
	int idx;
	if (key_to_index(p_key, p_v.size(), true, idx)) {
		r_valid = true;
		return p_v[idx];
	}
	return Variant();
}

template <class T>
bool index_set(T &r_v, const Variant &p_key, const Variant &p_value) {
	if constexpr (VariantMathValue<T>::value) {
		// The change is made on a copy and stored back only when accepted, so a refusal leaves r_v
		// as it was.
		T v = r_v;
		bool done = false;
		if constexpr (Components<T>::count > 0) {
			int idx;
			// The order of the operands matters: idx has no value until key_to_index has
			// succeeded, and && keeps component_set from running before that.
			done = is_number(p_key) && key_to_index(p_key, Components<T>::count, Components<T>::float_key, idx) && component_set(v, idx, p_value);
		}
		// A key is either a number or text, so this never overrides a component write that
		// succeeded above.
		if (p_key.get_type() == Variant::STRING) {
			done = member_set(v, member_from_text(p_key), p_value, false);
		}
		if (done) {
			r_v = v;
		}
		return done;
	}
	return false;
}

bool index_set(String &r_v, const Variant &p_key, const Variant &p_value) {
	int idx;
	if (!key_to_index(p_key, r_v.length(), true, idx)) {
		return false;
	}
	String chr;
	if (is_number(p_value)) {
		// A number is taken as a character code, so 65 writes "A".
		chr = String::chr(p_value.operator unsigned int());
	} else if (p_value.get_type() == Variant::STRING) {
		chr = p_value;
	} else {
		return false;
	}
	// The replacement may have any length: writing "XY" at index 1 of "abc" gives "aXYc", and an
	// empty String removes the character. Indices after it shift accordingly.
	r_v = r_v.substr(0, idx) + chr + r_v.substr(idx + 1, r_v.length());
	return true;
}

bool index_set(Dictionary &r_v, const Variant &p_key, const Variant &p_value) {
	// Any key is accepted, so unlike the sequences, which only overwrite existing positions, this
	// overload never refuses.
	r_v[p_key] = p_value;
	return true;
}

bool index_set(Array &r_v, const Variant &p_key, const Variant &p_value) {
	int idx;
	// Only existing elements can be written: a key equal to the size is refused and does not
	// append. The store is shared, so other values holding this array see the write.
	if (!key_to_index(p_key, r_v.size(), true, idx)) {
		return false;
	}
	r_v[idx] = p_value;
	return true;
}

// A pool array takes only values of its element's kind: any number for the
// numeric ones.
template <class E>
bool index_set(PoolVector<E> &r_v, const Variant &p_key, const Variant &p_value) {
	bool accepted;
	// Selected at compile time, since TagOf has no entry for the numeric elements. An int is
	// therefore accepted by a real array and a real by an int array, with the element conversion
	// done at the write.
	if constexpr (std::is_arithmetic<E>::value) {
		accepted = is_number(p_value);
	} else {
		accepted = p_value.get_type() == TagOf<E>::type;
	}
	int idx;
	if (!accepted || !key_to_index(p_key, r_v.size(), true, idx)) {
		return false;
	}
	r_v.set(idx, p_value);
	return true;
}

// Reads member p_member of a value; refused for a type without members.
Variant get_member(const Variant &p_self, Member p_member, bool &r_valid) {
	// Types without members never touch the flag inside the dispatch, so it must start as false.
	// For the others it is raised just before member_get, which may clear it again.
	r_valid = false;
	return variant_dispatch(p_self.get_type(), Variant(), [&](auto p_slot) {
		typedef typename decltype(p_slot)::Type T;
		if constexpr (VariantMathValue<T>::value) {
			r_valid = true;
			return member_get(p_slot.get(p_self), p_member, r_valid);
		}
		return Variant();
	});
}

// Writes member p_member of a value; refused for a type without members.
bool set_member(Variant &r_self, Member p_member, const Variant &p_value) {
	return variant_dispatch(r_self.get_type(), false, [&](auto p_slot) {
		typedef typename decltype(p_slot)::Type T;
		if constexpr (VariantMathValue<T>::value) {
			T v = p_slot.get(r_self);
			if (member_set(v, p_member, p_value, true)) {
				// The slot gives a reference to the stored value, in the payload or in its box, so
				// this assignment updates the Variant itself. It runs only after member_set has
				// accepted.
				p_slot.get(r_self) = v;
				return true;
			}
		}
		return false;
	});
}

} // namespace

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		// A null or freed object is not refused here but falls through to the dispatch, where the
		// pointer branch returns Nil and valid stays false.
		if (obj && !is_invalid_object()) {
			// The object sets the caller's flag itself.
			return p_key.type == STRING ? obj->get(p_key.operator StringName(), r_valid) : obj->getvar(p_key, r_valid);
		}
	}
	bool valid = false;
	Variant ret = variant_dispatch(type, Variant(), [&](auto p_slot) {
		typedef typename decltype(p_slot)::Type T;
		// The Object slot is the one holding a pointer; a live object has already returned above,
		// so nothing is left to index.
		if constexpr (std::is_pointer<T>::value) {
			return Variant();
		} else {
			return index_get(p_slot.get(*this), p_key, valid);
		}
	});
	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? ret : Variant();
}

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		// valid is still false when the object is null or freed, so such a write is reported as
		// refused without calling into the object.
		if (obj && !is_invalid_object()) {
			if (p_key.type == STRING) {
				obj->set(p_key.operator StringName(), p_value, &valid);
			} else {
				obj->setvar(p_key, p_value, &valid);
			}
		}
	} else {
		valid = variant_dispatch(type, false, [&](auto p_slot) {
			typedef typename decltype(p_slot)::Type T;
			// Nil has no contents to write and objects were handled above; these two are kept away
			// from index_set, which needs a writable value.
			if constexpr (std::is_pointer<T>::value || std::is_same<T, std::nullptr_t>::value) {
				return false;
			} else {
				return index_set(p_slot.get(*this), p_key, p_value);
			}
		});
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (has_members(type)) {
		// Needs no initial value: get_member assigns the flag before anything else.
		bool valid;
		Variant ret = get_member(*this, member_from_name(p_name), valid);
		if (r_valid) {
			*r_valid = valid;
		}
		return ret;
	}
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		// Returns at once, so the interned name goes straight to a live object and never takes the
		// text route below.
		if (!obj || is_invalid_object()) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant();
		}
		return obj->get(p_name, r_valid);
	}
	// The name becomes a text key: on a Dictionary, d.foo reads the entry whose key is the String
	// "foo". Arrays, pool arrays and Strings refuse it because they take number keys only.
	return get(Variant(String(p_name)), r_valid);
}

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (has_members(type)) {
		// A name that is not a member becomes M_NONE and is refused by member_set; there is no
		// second attempt through set.
		valid = set_member(*this, member_from_name(p_name), p_value);
	} else if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (obj && !is_invalid_object()) {
			obj->set(p_name, p_value, &valid);
		}
	} else {
		set(Variant(String(p_name)), p_value, &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	// Per type: runs of members sharing a type, names separated by spaces.
	auto add = [p_list](Type p_type, const char *p_names) {
		// For example, "position size end" with VECTOR2 appends three descriptions in that order.
		// A double space would produce an extra entry with an empty name.
		String names = p_names;
		Vector<String> list = names.split(" ");
		for (int i = 0; i < list.size(); i++) {
			p_list->push_back(PropertyInfo(p_type, list[i]));
		}
	};
	// These names repeat what member_get accepts for each type, so a member added there has to be
	// added here to be listed.
	switch (type) {
		case VECTOR2:
			add(REAL, "x y");
			break;
		case RECT2:
			add(VECTOR2, "position size end");
			break;
		case VECTOR3:
			add(REAL, "x y z");
			break;
		case TRANSFORM2D:
			add(VECTOR2, "x y origin");
			break;
		case PLANE:
			// Two calls because the members differ in type: normal is a vector, while x, y, z and
			// d are numbers.
			add(VECTOR3, "normal");
			add(REAL, "x y z d");
			break;
		case QUAT:
			add(REAL, "x y z w");
			break;
		case AABB:
			add(VECTOR3, "position size end");
			break;
		case BASIS:
			add(VECTOR3, "x y z");
			break;
		case TRANSFORM:
			add(BASIS, "basis");
			add(VECTOR3, "origin");
			break;
		case COLOR:
			add(REAL, "r g b a h s v");
			add(INT, "r8 g8 b8 a8");
			break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			// A null or freed object appends nothing, which leaves p_list as the caller gave it.
			if (obj && !is_invalid_object()) {
				obj->get_property_list(p_list);
			}
		} break;
		case DICTIONARY: {
			List<Variant> keys;
			_as<Dictionary>()->get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				// A property name is text, so entries with keys of other types are left out. The
				// description carries the type STRING whatever the type of the entry's value.
				if (E->get().get_type() == STRING) {
					p_list->push_back(PropertyInfo(STRING, *E->get()._as<String>()));
				}
			}
		} break;
		default: {
		}
	}
}
