// The named constants of the value types (ZERO, UP, AXIS_X, IDENTITY, the
// flips, the coordinate planes and one Color per named color) and the two
// queries that read them.

#include "core/variant/variant_call.h"

#include "core/base/error_macros.h"
#include "core/math/color_names.inc"

#include <cmath>

// Fills and reads a table, indexed by type, that gives each type two maps from names to constants:
// one of plain ints and one of Variants. register_constants fills both through the two small
// helpers, and this method stores the Variant entries, a repeated name replacing the earlier
// value. The two queries search the same maps, ints first, and take a null table to mean that
// there are no constants. The table has to be allocated before registration, because the writes
// index it directly.
void _VariantCall::add_variant_constant(int p_type, const StringName &p_constant_name, const Variant &p_constant_value) {
	constant_data[p_type].variant_values[p_constant_name] = p_constant_value;
}

namespace {

void add_integer_constant(Variant::Type p_type, const char *p_name, int p_value) {
	_VariantCall::constant_data[p_type].integer_values[StringName(p_name)] = p_value;
}

void add_value_constant(Variant::Type p_type, const char *p_name, const Variant &p_value) {
	_VariantCall::add_variant_constant(p_type, StringName(p_name), p_value);
}

// A basis given by its rows.
Basis rows(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
	return Basis(p_x, p_y, p_z);
}

} // namespace

void _VariantCall::register_constants() {
	// One Color per named color, under its lower-case table key.
	for (const NamedColor &nc : named_colors) {
		add_value_constant(Variant::COLOR, nc.name, nc.color);
	}

	const real_t inf = INFINITY;

	// The axis numbers go to the int map, so looking up AXIS_X gives an integer and not a vector,
	// although it is listed under VECTOR3.
	add_integer_constant(Variant::VECTOR3, "AXIS_X", Vector3::AXIS_X);
	add_integer_constant(Variant::VECTOR3, "AXIS_Y", Vector3::AXIS_Y);
	add_integer_constant(Variant::VECTOR3, "AXIS_Z", Vector3::AXIS_Z);
	add_value_constant(Variant::VECTOR3, "ZERO", Vector3(0, 0, 0));
	add_value_constant(Variant::VECTOR3, "ONE", Vector3(1, 1, 1));
	add_value_constant(Variant::VECTOR3, "INF", Vector3(inf, inf, inf));
	add_value_constant(Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0));
	add_value_constant(Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0));
	add_value_constant(Variant::VECTOR3, "UP", Vector3(0, 1, 0));
	add_value_constant(Variant::VECTOR3, "DOWN", Vector3(0, -1, 0));
	// Forward is negative z. With RIGHT (1, 0, 0) and UP (0, 1, 0) this keeps the axes
	// right-handed: RIGHT cross UP is (0, 0, 1), which is BACK.
	add_value_constant(Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1));
	add_value_constant(Variant::VECTOR3, "BACK", Vector3(0, 0, 1));

	// 2D directions follow the screen: UP points to negative y.
	add_integer_constant(Variant::VECTOR2, "AXIS_X", Vector2::AXIS_X);
	add_integer_constant(Variant::VECTOR2, "AXIS_Y", Vector2::AXIS_Y);
	add_value_constant(Variant::VECTOR2, "ZERO", Vector2(0, 0));
	add_value_constant(Variant::VECTOR2, "ONE", Vector2(1, 1));
	add_value_constant(Variant::VECTOR2, "INF", Vector2(inf, inf));
	add_value_constant(Variant::VECTOR2, "LEFT", Vector2(-1, 0));
	add_value_constant(Variant::VECTOR2, "RIGHT", Vector2(1, 0));
	add_value_constant(Variant::VECTOR2, "UP", Vector2(0, -1));
	add_value_constant(Variant::VECTOR2, "DOWN", Vector2(0, 1));

	// The first four numbers are the two axes and the last two the origin, so each flip negates
	// one number on the diagonal and moves nothing.
	add_value_constant(Variant::TRANSFORM2D, "IDENTITY", Transform2D(1, 0, 0, 1, 0, 0));
	add_value_constant(Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0));
	add_value_constant(Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0));

	// Negated rows are written out: -x would be (-1, -0, -0), and the zeros'
	// sign shows in print and in a division by them.
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	const Vector3 nx(-1, 0, 0), ny(0, -1, 0), nz(0, 0, -1);
	// These matrices are all diagonal, so giving them by rows or by columns comes to the same;
	// that would not hold for a rotation added here.
	add_value_constant(Variant::TRANSFORM, "IDENTITY", Transform(rows(x, y, z), Vector3()));
	add_value_constant(Variant::TRANSFORM, "FLIP_X", Transform(rows(nx, y, z), Vector3()));
	add_value_constant(Variant::TRANSFORM, "FLIP_Y", Transform(rows(x, ny, z), Vector3()));
	add_value_constant(Variant::TRANSFORM, "FLIP_Z", Transform(rows(x, y, nz), Vector3()));

	add_value_constant(Variant::BASIS, "IDENTITY", rows(x, y, z));
	add_value_constant(Variant::BASIS, "FLIP_X", rows(nx, y, z));
	add_value_constant(Variant::BASIS, "FLIP_Y", rows(x, ny, z));
	add_value_constant(Variant::BASIS, "FLIP_Z", rows(x, y, nz));

	// Each plane is named after the two axes it contains, and its normal is the third: PLANE_YZ
	// has normal x. The distance 0 puts it through the origin.
	add_value_constant(Variant::PLANE, "PLANE_YZ", Plane(x, 0));
	add_value_constant(Variant::PLANE, "PLANE_XZ", Plane(y, 0));
	add_value_constant(Variant::PLANE, "PLANE_XY", Plane(z, 0));

	add_value_constant(Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1));
}

// Appends to the caller's list without clearing it, integer constants first. For VECTOR3 the three
// axis names therefore come before ZERO, UP and the rest.
void Variant::get_constants_for_type(Type p_type, List<StringName> *p_constants) {
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	if (!_VariantCall::constant_data) {
		return;
	}
	const _VariantCall::TypeConstants &cd = _VariantCall::constant_data[p_type];
	for (const Map<StringName, int>::Element *e = cd.integer_values.front(); e; e = e->next()) {
		p_constants->push_back(e->key());
	}
	for (const Map<StringName, Variant>::Element *e = cd.variant_values.front(); e; e = e->next()) {
		p_constants->push_back(e->key());
	}
}

Variant Variant::get_constant_value(Type p_type, const StringName &p_value, bool *r_valid) {
	// Cleared before the first check, so each early return below already reports failure. The
	// pointer is optional, hence the test before every write.
	if (r_valid) {
		*r_valid = false;
	}
	// A type out of range gives 0, while an unknown name gives -1; r_valid is false in both cases.
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	if (!_VariantCall::constant_data) {
		return -1;
	}
	const _VariantCall::TypeConstants &cd = _VariantCall::constant_data[p_type];
	// Lookup uses find on a const map, so asking for an unknown name adds no entry. The ints are
	// searched first and would win if a name stood in both maps.
	if (const Map<StringName, int>::Element *e = cd.integer_values.find(p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return e->value();
	}
	if (const Map<StringName, Variant>::Element *e = cd.variant_values.find(p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return e->value();
	}
	return -1; // indistinguishable from a constant of -1 without r_valid
}
