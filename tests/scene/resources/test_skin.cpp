// Skin: the bind list and its "changed" signals, the index guards, the
// stored keys and their property list, and a store-and-restore trip.

#include "scene/resources/skin.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using SkinTest = TextSceneFixture;

// Returns the valid flag of the property setter, which tells whether the key was recognised, not
// whether the value was stored: "bind/3/bone" on a skin of three binds gives true although the
// index is refused.
bool skin_set(Skin *p_skin, const String &p_key, const Variant &p_value) {
	bool valid = false;
	p_skin->set(p_key, p_value, &valid);
	return valid;
}

} // namespace

TEST_F(SkinTest, BindsResizeAndSignal) {
	Ref<Skin> skin;
	skin.instance();
	MeshChangeCounter counter;
	counter.watch(skin.ptr());
	// Growing from 0 to 3 emits a single signal, not one per bind, and each new bind starts with
	// bone -1, no name and the identity pose.
	skin->set_bind_count(3);
	EXPECT_EQ(counter.changes, 1);
	EXPECT_EQ(skin->get_bind_bone(2), -1);
	EXPECT_EQ(String(skin->get_bind_name(2)), "");
	EXPECT_EQ(skin->get_bind_pose(2), Transform());

	skin->set_bind_bone(0, 7);
	skin->set_bind_name(1, "hip");
	// Shrinking to 1 drops bind 1 and its name, so growing back to 2 makes a fresh bind there,
	// while bind 0 keeps bone 7.
	skin->set_bind_count(1);
	skin->set_bind_count(2);
	EXPECT_EQ(skin->get_bind_bone(0), 7);
	EXPECT_EQ(String(skin->get_bind_name(1)), ""); // new, not the old one
	counter.changes = 0;
	skin->set_bind_count(2);
	EXPECT_EQ(counter.changes, 1);

	const Transform pose(Basis(), Vector3(1, 2, 3));
	// The counter stands at 1 from the resize to the same size, so reaching 4 means add_bind emits
	// three signals. The new bind lands at index 2, the old count.
	skin->add_bind(5, pose);
	EXPECT_EQ(counter.changes, 4);
	EXPECT_EQ(skin->get_bind_count(), 3);
	EXPECT_EQ(skin->get_bind_bone(2), 5);
	EXPECT_EQ(skin->get_bind_pose(2), pose);

	errors.clear();
	counter.changes = 0;
	// Three calls are refused, the last through the property path, and each reports one error.
	// None may emit a signal or alter the list.
	skin->set_bind_count(-1);
	skin->set_bind_bone(3, 0);
	EXPECT_TRUE(skin_set(skin.ptr(), "bind/3/bone", 0)); // taken, though refused
	EXPECT_EQ(counter.changes, 0);
	EXPECT_EQ(errors.errors[0].error, "Condition \"p_size < 0\" is true.");
	EXPECT_EQ(errors.errors[1].error, "Index p_index = 3 is out of bounds (bind_count = 3).");
	EXPECT_EQ(errors.count(), 3u);
	// Readers keep out-of-range indices inside the list.
	EXPECT_EQ(skin->get_bind_bone(10), -1);

	skin->set_bind_name(1, "hip");
	counter.changes = 0;
	// The setter emits even when the name is unchanged. Both clears emit as well, the second on an
	// empty list, which takes the counter from 1 to 3.
	skin->set_bind_name(1, "hip");
	EXPECT_EQ(counter.changes, 1);
	skin->clear_binds();
	skin->clear_binds();
	EXPECT_EQ(counter.changes, 3);
	EXPECT_EQ(skin->get_bind_count(), 0);
	// The counter is declared after the skin and so is destroyed first; the connection is cut
	// while both still exist.
	skin->disconnect("changed", &counter, "_on_changed");
}

TEST_F(SkinTest, StoredKeys) {
	Ref<Skin> skin;
	skin.instance();
	skin->set_bind_count(1);
	struct Case {
		const char *key;
		Variant value;
		bool taken;
	};
	const Transform pose(Basis(), Vector3(4, 5, 6));
	const Case cases[] = {
		{ "bind/0/pose/x", pose, true }, // fields past the third are ignored
		{ "bind/x/bone", 9, true }, // no digits: bind 0
		{ "bind/0/weight", 1, false },
		{ "bind/0", 1, false },
		{ "Bind_count", 2, false },
	};
	// All cases write to the same skin, and the checks after the loop read what the accepted ones
	// left in bind 0.
	for (const Case &c : cases) {
		EXPECT_EQ(skin_set(skin.ptr(), c.key, c.value), c.taken) << c.key;
	}
	EXPECT_EQ(skin->get_bind_pose(0), pose);
	EXPECT_EQ(skin->get_bind_bone(0), 9);
	EXPECT_EQ(skin->get_bind_count(), 1);
	EXPECT_EQ(skin->get("bind/0/name").get_type(), Variant::STRING);
	EXPECT_TRUE(skin_set(skin.ptr(), "bind_count", 20000)); // the hint does not limit it
	EXPECT_EQ(skin->get_bind_count(), 20000);
	// As a file may ask: also a count whose 2 GiB of binds the array would
	// hold, which nothing refuses but the bound.
	for (int count : { 2000000000, (1 << 25) - 1 }) {
		errors.clear();
		skin_set(skin.ptr(), "bind_count", count);
		EXPECT_EQ(skin->get_bind_count(), 20000) << count;
		EXPECT_EQ(errors.errors.back().message, "Too many binds for one skin.");
	}

	// Bind 0 keeps bone 9 and its pose through the shrink, and the round trip below compares them.
	skin->set_bind_count(2);
	skin->set_bind_name(0, "spine");
	List<PropertyInfo> props;
	skin->get_property_list(&props);
	std::vector<std::string> names;
	uint32_t named_bone_usage = 0, unnamed_bone_usage = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String n = E->get().name;
		// The list also holds properties that are not the skin's own, so only its keys are kept,
		// in listed order.
		if (n == "bind_count" || n.begins_with("bind/")) {
			names.push_back(n.utf8().get_data());
		}
		if (n == "bind/0/bone") {
			named_bone_usage = E->get().usage;
		}
		if (n == "bind/1/bone") {
			unnamed_bone_usage = E->get().usage;
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "bind_count", "bind/0/name", "bind/0/bone", "bind/0/pose", "bind/1/name", "bind/1/bone", "bind/1/pose" }));
	// A named bind's bone is hidden from the editor but still stored: the reloaded skin has bone
	// 9.
	EXPECT_EQ(named_bone_usage, uint32_t(PROPERTY_USAGE_NOEDITOR));
	EXPECT_EQ(unnamed_bone_usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	for (const char *path : { "res://skin.tres", "res://skin.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, skin), OK);
		const Ref<Skin> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		ASSERT_EQ(back->get_bind_count(), 2);
		EXPECT_EQ(String(back->get_bind_name(0)), "spine");
		EXPECT_EQ(back->get_bind_bone(0), 9);
		EXPECT_EQ(back->get_bind_pose(0), pose);
	}
}

} // namespace QV_TEST_UNIT
