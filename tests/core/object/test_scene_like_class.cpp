/*
 * Drives a scene-like class purely by name, from creation through properties, calls and signals,
 * with a listener counting the moves it hears. The steps build on each other: the position set
 * first is the one the later calls start from.
 */
#include "tests/core/object/scene_like_class.h"

#include "core/object/class_db.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(SceneLikeClass, BoundMethodsPropertiesAndSignalsWork) {
	ClassDB::register_class<TSceneItem>();
	ClassDB::register_class<TSceneListener>();

	Object *item = ClassDB::instance("TSceneItem");
	ASSERT_NE(item, nullptr);
	// On the stack, so it outlives the item, which is deleted at the end of the test while still
	// connected.
	TSceneListener listener;
	ASSERT_EQ(item->connect("moved", &listener, "on_moved"), OK);

	// Properties go through the bound setters, which emit.
	item->set("position", Vector2(3, 4));
	item->set("z_index", 7);
	EXPECT_EQ(Vector2(item->get("position")), Vector2(3, 4));
	EXPECT_EQ(int(item->get("z_index")), 7);
	// One move for two property changes: setting z_index does not emit "moved".
	EXPECT_EQ(listener.moves, 1);

	// A call by name fills the trailing default and converts each argument.
	Variant::CallError ce;
	Variant offset = Vector2(1, 1);
	const Variant *args[] = { &offset };
	item->call("move_by", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	// From (3, 4), an offset of (1, 1) gives (4, 5).
	EXPECT_EQ(listener.last, Vector2(4, 5));
	// Relative to the new position: (5, 5) minus (4, 5) is (1, 0).
	EXPECT_EQ(Vector2(item->call("to_local", Vector2(5, 5), Variant(), Variant(), Variant(), Variant())), Vector2(1, 0));

	List<MethodInfo> methods;
	ClassDB::get_method_list("TSceneItem", &methods, true);
	EXPECT_EQ(methods.size(), 20);
	List<PropertyInfo> props;
	ClassDB::get_property_list("TSceneItem", &props, true);
	EXPECT_EQ(props.size(), 5);
	EXPECT_TRUE(ClassDB::has_signal("TSceneItem", "visibility_changed"));

	memdelete(item);
}

} // namespace QV_TEST_UNIT
