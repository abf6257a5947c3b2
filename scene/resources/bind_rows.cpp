#include "scene/resources/bind_rows.h"

#include "core/object/class_db.h"

void bind_property_rows(const char *p_class, const PropertyRow *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const PropertyRow &row = p_rows[i];
		if (row.type == Variant::NIL) {
			ClassDB::add_property_group(p_class, row.name, row.hint_string);
		} else {
			ClassDB::add_property(p_class, PropertyInfo(row.type, row.name, row.hint, row.hint_string), row.setter, row.getter, row.index);
		}
	}
}

void bind_constant_rows(const char *p_class, const ConstantRow *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		ClassDB::bind_integer_constant(p_class, "", p_rows[i].name, p_rows[i].value);
	}
}
