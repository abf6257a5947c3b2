#ifndef QV_BIND_ROWS_H
#define QV_BIND_ROWS_H

// Tables of script-visible properties and integer constants, registered
// with the class registry in table order. Used by classes whose long
// property lists are a stored-file contract, so the list reads as data.

#include "core/object/object.h"
#include "core/variant/variant.h"

// One entry of a class's property list. A group row has type NIL, its label
// as name and its name prefix as hint string; it groups the rows after it.
struct PropertyRow {
	Variant::Type type;
	const char *name;
	PropertyHint hint;
	const char *hint_string;
	const char *setter; // null in a group row
	const char *getter; // null in a group row
	int index; // passed to an indexed property's setter and getter; -1 for none
};

// A plain integer class constant (it belongs to no enumeration).
struct ConstantRow {
	const char *name;
	int value;
};

void bind_property_rows(const char *p_class, const PropertyRow *p_rows, int p_count);
void bind_constant_rows(const char *p_class, const ConstantRow *p_rows, int p_count);

#endif // QV_BIND_ROWS_H
