// ResourcePreloader (names, numbering, the stored form) and
// InstancePlaceholder (recorded properties, creating the instance with and
// without replacement), and both placeholders and editable-instance marks
// through a text scene.

#include "core/io/resource_saver.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/resource_preloader.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/text_file.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Placeholders = TextSceneFixture;

std::vector<std::string> _names(const PoolStringArray &p_names) {
	std::vector<std::string> out;
	for (int i = 0; i < p_names.size(); i++) {
		out.push_back(p_names[i].utf8().get_data());
	}
	return out;
}

std::vector<std::string> _sorted(std::vector<std::string> p_names) {
	std::sort(p_names.begin(), p_names.end());
	return p_names;
}

Ref<Resource> _res() {
	return Ref<Resource>(memnew(TextFile));
}

const char *const part_scene = "[qv_scene format=2]\n\n[node name=\"Part\" type=\"Timer\"]\n";

} // namespace

TEST_F(Placeholders, PreloaderNumbersTakenNamesAndStoresSortedPairs) {
	ResourcePreloader *rp = memnew(ResourcePreloader);
	Ref<Resource> a = _res(), b = _res(), c = _res();
	rp->add_resource("x", a);
	rp->add_resource("x", b);
	rp->add_resource("x", c);
	EXPECT_EQ(_sorted(_names(rp->call("get_resource_list"))), (std::vector<std::string>{ "x", "x 2", "x 3" }));
	rp->remove_resource("x 2");
	rp->add_resource("x", a);
	EXPECT_TRUE(rp->get_resource("x 2") == a); // the count starts at 2 again
	rp->add_resource("x 2", b);
	EXPECT_TRUE(rp->has_resource("x 2 2"));
	rp->rename_resource("x 2 2", "x"); // x, x 2 and x 3 are taken
	EXPECT_FALSE(rp->has_resource("x 2 2"));
	EXPECT_TRUE(rp->get_resource("x 4") == b);

	errors.clear();
	rp->add_resource("y", Ref<Resource>());
	rp->remove_resource("nope");
	rp->rename_resource("nope", "z");
	EXPECT_TRUE(rp->get_resource("nope").is_null());
	EXPECT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.last(), "Condition \"!resources.has(p_name)\" is true. Returned: RES()");

	// Stored form: names sorted by text, resources alongside.
	Array stored = rp->get("resources");
	ASSERT_EQ(stored.size(), 2);
	const std::vector<std::string> names = _names(stored[0]);
	EXPECT_EQ(names, _sorted(names));
	Array values = stored[1];
	ASSERT_EQ(values.size(), int(names.size()));
	for (int i = 0; i < values.size(); i++) {
		EXPECT_TRUE(Ref<Resource>(values[i]) == rp->get_resource(String(names[i].c_str())));
	}

	// Restoring skips non-resources and clears before refusing bad data.
	Array restored;
	PoolStringArray rn;
	rn.push_back("p");
	rn.push_back("q");
	rn.push_back("p");
	Array rv;
	rv.push_back(a);
	rv.push_back(5);
	rv.push_back(c);
	restored.push_back(rn);
	restored.push_back(rv);
	rp->set("resources", restored);
	EXPECT_EQ(_names(rp->call("get_resource_list")), (std::vector<std::string>{ "p" }));
	EXPECT_TRUE(rp->get_resource("p") == c); // a repeated stored name keeps the later one
	Array bad;
	bad.push_back(rn);
	rp->set("resources", bad);
	EXPECT_EQ(rp->call("get_resource_list").operator PoolStringArray().size(), 0);
	memdelete(rp);
	ResourcePreloader *fresh = memnew(ResourcePreloader);
	Array empty = fresh->get("resources");
	memdelete(fresh);
	ASSERT_EQ(empty.size(), 2);
	EXPECT_EQ(PoolStringArray(empty[0]).size(), 0);
}

TEST_F(Placeholders, PlaceholderRecordsPropertiesAndCreatesItsScene) {
	dir.write("part.tscn", part_scene);
	dir.write("other.tscn", "[qv_scene format=2]\n\n[node name=\"Other\" type=\"Node\"]\n");
	Node *parent = add(root(), "Parent");
	for (int i = 0; i < 2; i++) {
		add(parent, "S" + itos(i));
	}
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_instance_path("res://part.tscn");
	ip->set_name("Hold");
	ip->set("wait_time", 2.0);
	ip->set("wait_time", 5.0);
	EXPECT_EQ(ip->get("wait_time"), Variant(2.0));
	Dictionary d = ip->get_stored_values(true);
	EXPECT_EQ(d["wait_time"], Variant(5.0));
	EXPECT_EQ(_names(d[".order"]), (std::vector<std::string>{ "wait_time", "wait_time" }));
	EXPECT_FALSE(ip->get_stored_values(false).has(".order"));
	List<PropertyInfo> plist;
	ip->get_property_list(&plist);
	int listed = 0;
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		listed += E->get().name == "wait_time" ? 1 : 0;
	}
	EXPECT_EQ(listed, 2);

	// Outside the tree: refused even with a scene given.
	errors.clear();
	EXPECT_EQ(ip->create_instance(false, ResourceLoader::load("res://part.tscn")), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: __null");

	parent->add_child(ip);
	add(parent, "S2");
	add(parent, "S3");
	ASSERT_EQ(ip->get_index(), 2);
	Node *kept = ip->create_instance(false);
	ASSERT_TRUE(kept);
	EXPECT_EQ(kept->get_index(), 2);
	EXPECT_EQ(ip->get_index(), 3);
	EXPECT_NE(kept->get_name(), ip->get_name());
	EXPECT_EQ(kept->get("wait_time"), Variant(5.0));

	// A custom scene wins over the path, which stays.
	Node *custom = ip->create_instance(false, ResourceLoader::load("res://other.tscn"));
	ASSERT_TRUE(custom);
	EXPECT_TRUE(custom->is_class("Node") && !custom->is_class("Timer"));
	EXPECT_EQ(ip->get_instance_path(), String("res://part.tscn"));

	ip->replace_by_instance();
	Node *replaced = parent->get_node_or_null(NodePath("Hold"));
	ASSERT_TRUE(replaced);
	EXPECT_TRUE(replaced->is_class("Timer"));
	EXPECT_EQ(ip->get_parent(), nullptr);
	frame(); // the placeholder is freed with the frame
}

// Asked while the parent walks its children (here from a sibling's ready),
// the instance could be neither added nor swapped in: refused with a report,
// and the placeholder stays where it is, not freed.
TEST_F(Placeholders, PlaceholderUnderABusyParentRefusesAndStays) {
	dir.write("part.tscn", part_scene);
	Node *parent = memnew(Node);
	parent->set_name("Parent");
	LogNode *sibling = memnew(LogNode("Sibling"));
	parent->add_child(sibling);
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_instance_path("res://part.tscn");
	ip->set_name("Hold");
	parent->add_child(ip);
	const ObjectID ip_id = ip->get_instance_id();
	bool asked = false;
	Node *made = nullptr;
	Node *beside = nullptr;
	sibling->on_notification = [&](LogNode *, int p_what) {
		if (p_what == Node::NOTIFICATION_READY && !asked) {
			asked = true;
			made = ip->create_instance(true);
			beside = ip->create_instance(false);
		}
	};
	errors.clear();
	root()->add_child(parent);
	ASSERT_TRUE(asked);
	EXPECT_EQ(made, nullptr);
	EXPECT_TRUE(errors.has("Condition \"p_replace && base->is_busy()\" is true. Returned: __null"));
	if (made) {
		memdelete(made); // the old way: a parentless instance handed back
	}
	// Not replacing, the instance is made; the parent refuses to add it.
	ASSERT_TRUE(beside);
	EXPECT_EQ(beside->get_parent(), nullptr);
	EXPECT_TRUE(errors.has("Condition \"data.blocked > 0\" is true."));
	memdelete(beside);
	frame();
	ASSERT_EQ(ObjectDB::get_instance(ip_id), ip);
	EXPECT_EQ(ip->get_parent(), parent);
	EXPECT_EQ(ip->get_index(), 1);
	EXPECT_EQ(parent->get_child_count(), 2);
	// Once the walk is over the same call works.
	Node *replaced = ip->create_instance(true);
	ASSERT_TRUE(replaced);
	EXPECT_EQ(replaced->get_parent(), parent);
	EXPECT_EQ(String(replaced->get_name()), "Hold");
	frame();
}

TEST_F(Placeholders, PlaceholdersAndEditableMarksRoundTripThroughText) {
	dir.write("part.tscn", "[qv_scene format=2]\n\n[node name=\"Part\" type=\"Node\"]\n\n[node name=\"Inner\" type=\"Timer\" parent=\".\"]\n");
	dir.write("level.tscn",
			"[qv_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://part.tscn\" type=\"PackedScene\" id=1]\n\n"
			"[node name=\"Level\" type=\"Node\"]\n\n"
			"[node name=\"Later\" parent=\".\" instance_placeholder=\"res://part.tscn\"]\n"
			"pause_mode = 2\n\n"
			"[node name=\"Open\" parent=\".\" instance=ExtResource( 1 )]\n\n"
			"[node name=\"Inner\" parent=\"Open\"]\n"
			"wait_time = 3.0\n\n"
			"[editable path=\"Open\"]\n");
	Ref<PackedScene> level = ResourceLoader::load("res://level.tscn");
	ASSERT_TRUE(level.is_valid());
	Node *l = level->instance();
	ASSERT_TRUE(l);
	InstancePlaceholder *later = Object::cast_to<InstancePlaceholder>(l->get_node(NodePath("Later")));
	ASSERT_TRUE(later);
	EXPECT_EQ(later->get_instance_path(), String("res://part.tscn"));
	EXPECT_TRUE(later->get_scene_instance_load_placeholder());
	EXPECT_EQ(later->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	Node *open = l->get_node(NodePath("Open"));
	EXPECT_TRUE(l->is_editable_instance(open));
	EXPECT_EQ(open->get_node(NodePath("Inner"))->get("wait_time"), Variant(3.0));

	// A live tree: an instanced child marked to load as a placeholder and
	// an editable one are packed and saved as such.
	Node *made = memnew(Node);
	made->set_name("Made");
	Ref<PackedScene> part = ResourceLoader::load("res://part.tscn");
	Node *lazy = part->instance();
	lazy->set_name("Lazy");
	lazy->set_scene_instance_load_placeholder(true);
	made->add_child(lazy);
	lazy->set_owner(made);
	Node *shown = part->instance();
	shown->set_name("Shown");
	made->add_child(shown);
	shown->set_owner(made);
	made->set_editable_instance(shown, true);
	Ref<PackedScene> packed = memnew(PackedScene);
	ASSERT_EQ(packed->pack(made), OK);
	Ref<SceneState> st = packed->get_state();
	EXPECT_TRUE(st->is_node_instance_placeholder(1));
	EXPECT_EQ(st->get_node_instance_placeholder(1), String("res://part.tscn"));
	ASSERT_EQ(st->get_editable_instances().size(), 1);
	EXPECT_EQ(st->get_editable_instances()[0], NodePath("Shown"));
	ASSERT_EQ(ResourceSaver::save("res://made.tscn", packed), OK);
	const std::string text = dir.read("made.tscn");
	EXPECT_NE(text.find("instance_placeholder=\"res://part.tscn\""), std::string::npos) << text;
	EXPECT_NE(text.find("[editable path=\"Shown\"]"), std::string::npos) << text;
	memdelete(made);
	memdelete(l);
}

} // namespace QV_TEST_UNIT
