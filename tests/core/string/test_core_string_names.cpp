// Core string names: the 35 prepared names and their identity with names
// interned later.

#include "core/string/core_string_names.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

// The address check steps through the object as an array of StringName, which holds only because
// the object's size is exactly 35 names. A new name therefore goes into both tables at its
// declared position, and every 35 here goes up with it.
TEST(CoreStringNames, MembersInOrderAndIdentity) {
	CoreStringNames *csn = CoreStringNames::get_singleton();
	ASSERT_NE(csn, nullptr);
	const StringName *members[] = {
		&csn->free_, &csn->changed, &csn->_meta, &csn->_script, &csn->script_changed, &csn->_pdcdata, &csn->_getvar,
		&csn->_iter_init, &csn->_iter_next, &csn->_iter_get, &csn->get_rid, &csn->_to_string, &csn->_custom_features,
		&csn->x, &csn->y, &csn->z, &csn->w, &csn->r, &csn->g, &csn->b, &csn->a, &csn->position, &csn->size, &csn->end,
		&csn->basis, &csn->origin, &csn->normal, &csn->d, &csn->h, &csn->s, &csn->v, &csn->r8, &csn->g8, &csn->b8, &csn->a8
	};
	// Paired by index with members. Texts can differ from the member's name: index 2 pairs _meta
	// with "__meta__", index 3 pairs _script with "script".
	const char *texts[] = {
		"free", "changed", "__meta__", "script", "script_changed", "___pdcdata", "__getvar",
		"_iter_init", "_iter_next", "_iter_get", "get_rid", "_to_string", "_custom_features",
		"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end",
		"basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
	};
	static_assert(sizeof(members) / sizeof(members[0]) == 35, "35 names");
	static_assert(sizeof(CoreStringNames) == 35 * sizeof(StringName), "nothing but the names");
	for (int i = 0; i < 35; i++) {
		// Declaration order is memory order.
		EXPECT_EQ((const void *)members[i], (const void *)((const StringName *)csn + i)) << texts[i];
		// A C string, a String and a plain text comparison must all lead to the same name.
		EXPECT_TRUE(*members[i] == StringName(texts[i])) << texts[i];
		EXPECT_TRUE(*members[i] == StringName(String(texts[i]))) << texts[i];
		EXPECT_TRUE(*members[i] == texts[i]);
	}
}

} // namespace QV_TEST_UNIT
