#include "modules/qvnative/c_api/variant_entries.h"

#include "core/object/reference.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "core/variant/variant_slot.h"
#include "modules/qvnative/c_api/c_images.h"

#include <cstring>

static_assert(sizeof(quoven_rid) == sizeof(RID), "a handle image is an RID");

extern "C" {

quoven_variant_type quoven_variant_get_type(const quoven_variant *p_v) {
	return (quoven_variant_type)qvn_value<Variant>(p_v)->get_type();
}

void quoven_variant_new_copy(quoven_variant *r_dest, const quoven_variant *p_src) {
	memnew_placement(r_dest, Variant(*qvn_value<Variant>(p_src)));
}

void quoven_variant_new_nil(quoven_variant *r_dest) {
	memnew_placement(r_dest, Variant);
}

void quoven_variant_new_bool(quoven_variant *r_dest, const quoven_bool p_b) {
	memnew_placement(r_dest, Variant((bool)p_b));
}

void quoven_variant_new_uint(quoven_variant *r_dest, const uint64_t p_i) {
	memnew_placement(r_dest, Variant(p_i));
}

void quoven_variant_new_int(quoven_variant *r_dest, const int64_t p_i) {
	memnew_placement(r_dest, Variant(p_i));
}

void quoven_variant_new_real(quoven_variant *r_dest, const double p_r) {
	memnew_placement(r_dest, Variant(p_r));
}

// A reference-counted object gets a counted reference when it can still take
// one (a fresh one becomes the variant's alone); a dying one, and every other
// object, is held by address only.
void quoven_variant_new_object(quoven_variant *r_dest, const quoven_object *p_obj) {
	Object *object = reinterpret_cast<Object *>(const_cast<quoven_object *>(p_obj));
	Reference *reference = Object::cast_to<Reference>(object);
	if (reference) {
		Ref<Reference> counted(reference);
		if (counted.is_valid()) {
			memnew_placement(r_dest, Variant(counted));
			return;
		}
	}
	memnew_placement(r_dest, Variant(object));
}

// One constructor and one conversion per value image.
#define QVN_VARIANT_VALUE_ENTRIES(m_name, m_c, m_engine)                                         \
	void quoven_variant_new_##m_name(quoven_variant *r_dest, const m_c *p_value) {                \
		memnew_placement(r_dest, Variant(*qvn_value<m_engine>(p_value)));                          \
	}                                                                                            \
	m_c quoven_variant_as_##m_name(const quoven_variant *p_self) {                               \
		return qvn_image<m_c>(qvn_value<Variant>(p_self)->operator m_engine());                    \
	}

QVN_VARIANT_VALUE_ENTRIES(string, quoven_string, String)
QVN_VARIANT_VALUE_ENTRIES(vector2, quoven_vector2, Vector2)
QVN_VARIANT_VALUE_ENTRIES(rect2, quoven_rect2, Rect2)
QVN_VARIANT_VALUE_ENTRIES(vector3, quoven_vector3, Vector3)
QVN_VARIANT_VALUE_ENTRIES(transform2d, quoven_transform2d, Transform2D)
QVN_VARIANT_VALUE_ENTRIES(plane, quoven_plane, Plane)
QVN_VARIANT_VALUE_ENTRIES(quat, quoven_quat, Quat)
QVN_VARIANT_VALUE_ENTRIES(aabb, quoven_aabb, ::AABB)
QVN_VARIANT_VALUE_ENTRIES(basis, quoven_basis, Basis)
QVN_VARIANT_VALUE_ENTRIES(transform, quoven_transform, Transform)
QVN_VARIANT_VALUE_ENTRIES(color, quoven_color, Color)
QVN_VARIANT_VALUE_ENTRIES(node_path, quoven_node_path, NodePath)
QVN_VARIANT_VALUE_ENTRIES(rid, quoven_rid, RID)
QVN_VARIANT_VALUE_ENTRIES(dictionary, quoven_dictionary, Dictionary)
QVN_VARIANT_VALUE_ENTRIES(array, quoven_array, Array)
QVN_VARIANT_VALUE_ENTRIES(pool_byte_array, quoven_pool_byte_array, PoolByteArray)
QVN_VARIANT_VALUE_ENTRIES(pool_int_array, quoven_pool_int_array, PoolIntArray)
QVN_VARIANT_VALUE_ENTRIES(pool_real_array, quoven_pool_real_array, PoolRealArray)
QVN_VARIANT_VALUE_ENTRIES(pool_string_array, quoven_pool_string_array, PoolStringArray)
QVN_VARIANT_VALUE_ENTRIES(pool_vector2_array, quoven_pool_vector2_array, PoolVector2Array)
QVN_VARIANT_VALUE_ENTRIES(pool_vector3_array, quoven_pool_vector3_array, PoolVector3Array)
QVN_VARIANT_VALUE_ENTRIES(pool_color_array, quoven_pool_color_array, PoolColorArray)

#undef QVN_VARIANT_VALUE_ENTRIES

quoven_bool quoven_variant_as_bool(const quoven_variant *p_self) {
	return qvn_value<Variant>(p_self)->booleanize();
}

uint64_t quoven_variant_as_uint(const quoven_variant *p_self) {
	return qvn_value<Variant>(p_self)->operator uint64_t();
}

int64_t quoven_variant_as_int(const quoven_variant *p_self) {
	return qvn_value<Variant>(p_self)->operator int64_t();
}

double quoven_variant_as_real(const quoven_variant *p_self) {
	return qvn_value<Variant>(p_self)->operator double();
}

// The address as stored, whether or not the object still lives: this entry
// only hands it back (a library may compare it with one it kept); the
// entries that reach the object are the ones a freed object is outside of.
quoven_object *quoven_variant_as_object(const quoven_variant *p_self) {
	Variant *self = const_cast<Variant *>(qvn_value<Variant>(p_self));
	if (self->get_type() != Variant::OBJECT) {
		return nullptr;
	}
	Object *stored = nullptr;
	memcpy(&stored, VariantPayload::mem(*self), sizeof(stored));
	return stored;
}

quoven_variant quoven_variant_call(quoven_variant *p_self, const quoven_string *p_method, const quoven_variant **p_args, const quoven_int p_argcount, quoven_variant_call_error *r_error) {
	Variant *self = qvn_value<Variant>(p_self);
	const StringName method(*qvn_value<String>(p_method));
	Variant result;
	Variant::CallError error;
	if (self->is_ref() && method == StringName("free")) {
		// Counted references (this variant's among them) still hold the
		// object: deleting it here would leave them dangling.
		error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	} else {
		self->call_ptr(method, reinterpret_cast<const Variant **>(p_args), p_argcount, &result, error);
	}
	if (r_error) {
		r_error->error = (uint32_t)error.error;
		r_error->argument = error.arg_index;
		r_error->expected = (quoven_variant_type)error.expected_type;
	}
	return qvn_image<quoven_variant>(result);
}

quoven_bool quoven_variant_has_method(const quoven_variant *p_self, const quoven_string *p_method) {
	return qvn_value<Variant>(p_self)->has_method(StringName(*qvn_value<String>(p_method)));
}

quoven_bool quoven_variant_operator_equal(const quoven_variant *p_self, const quoven_variant *p_other) {
	return *qvn_value<Variant>(p_self) == *qvn_value<Variant>(p_other);
}

quoven_bool quoven_variant_operator_less(const quoven_variant *p_self, const quoven_variant *p_other) {
	return *qvn_value<Variant>(p_self) < *qvn_value<Variant>(p_other);
}

quoven_bool quoven_variant_hash_compare(const quoven_variant *p_self, const quoven_variant *p_other) {
	return qvn_value<Variant>(p_self)->hash_compare(*qvn_value<Variant>(p_other));
}

quoven_bool quoven_variant_booleanize(const quoven_variant *p_self) {
	return qvn_value<Variant>(p_self)->booleanize();
}

void quoven_variant_destroy(quoven_variant *p_self) {
	qvn_value<Variant>(p_self)->~Variant();
}

quoven_string quoven_variant_get_operator_name(quoven_variant_operator p_op) {
	// Tested unsigned, so a negative number is out of range as well.
	if (p_op >= (quoven_variant_operator)Variant::OP_MAX) {
		_err_print_index_error("get_operator_name", "core/variant_op", __LINE__, (int64_t)(int32_t)p_op, Variant::OP_MAX, "p_op", "OP_MAX");
		return qvn_image<quoven_string>(String());
	}
	return qvn_image<quoven_string>(Variant::get_operator_name((Variant::Operator)p_op));
}

void quoven_variant_evaluate(quoven_variant_operator p_op, const quoven_variant *p_a, const quoven_variant *p_b, quoven_variant *r_dest, quoven_bool *r_valid) {
	// The operator table has no row past OP_MAX: such a number is an
	// undefined combination, never a read outside the table.
	if (p_op >= (quoven_variant_operator)Variant::OP_MAX) {
		*r_valid = false;
		return;
	}
	bool valid = true;
	Variant::evaluate((Variant::Operator)p_op, *qvn_value<Variant>(p_a), *qvn_value<Variant>(p_b), *qvn_value<Variant>(r_dest), valid);
	*r_valid = valid;
}
}
