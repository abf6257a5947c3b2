// Changing the current scene: by path, by packed scene, reloading; the
// change waits for the next message flush, a change after quit frees the
// new scene, and failures are reported without queuing anything.

#include "core/object/message_queue.h"
#include "scene/resources/packed_scene.h"
#include "tests/scene/resources/text_fixture.h"

#include <algorithm>
#include <sys/stat.h>

namespace QV_TEST_UNIT {

namespace {

class SceneChange : public TextSceneFixture {
protected:
	void SetUp() override {
		TextSceneFixture::SetUp();
		dir.write("one.tscn", "[qv_scene format=2]\n\n[node name=\"One\" type=\"Node\"]\n");
		dir.write("two.tscn", "[qv_scene format=2]\n\n[node name=\"Two\" type=\"Node\"]\n\n[node name=\"Inside\" type=\"Timer\" parent=\".\"]\n");
	}
	String current() const { return tree->get_current_scene() ? String(tree->get_current_scene()->get_name()) : String("-"); }
};

} // namespace

TEST_F(SceneChange, ChangesWaitForTheFlushAndReplaceTheCurrentScene) {
	EXPECT_EQ(tree->change_scene("res://one.tscn"), OK);
	EXPECT_EQ(current(), "-");
	frame();
	EXPECT_EQ(current(), "One");
	EXPECT_EQ(tree->get_current_scene()->get_parent(), root());
	EXPECT_EQ(tree->get_current_scene()->get_filename(), String("res://one.tscn"));

	// Two requests in one frame: the second replaces what the first installed.
	Ref<PackedScene> two = ResourceLoader::load("res://two.tscn");
	EXPECT_EQ(tree->change_scene_to(two), OK);
	EXPECT_EQ(tree->change_scene("res://one.tscn"), OK);
	frame();
	EXPECT_EQ(current(), "One");
	EXPECT_EQ(root()->get_child_count(), 1);

	EXPECT_EQ(tree->reload_current_scene(), OK);
	Node *before = tree->get_current_scene();
	MessageQueue::get_singleton()->flush();
	EXPECT_NE(tree->get_current_scene(), before);
	EXPECT_EQ(current(), "One");

	// An invalid scene just removes the current one.
	EXPECT_EQ(tree->change_scene_to(Ref<PackedScene>()), OK);
	frame();
	EXPECT_EQ(current(), "-");
	EXPECT_EQ(root()->get_child_count(), 0);
}

TEST_F(SceneChange, FailuresAreReportedAndQueueNothing) {
	errors.clear();
	EXPECT_EQ(tree->change_scene("res://none.tscn"), ERR_CANT_OPEN);
	EXPECT_EQ(tree->reload_current_scene(), ERR_UNCONFIGURED);
	EXPECT_TRUE(errors.has("Condition \"!current_scene\" is true. Returned: ERR_UNCONFIGURED"));
	// A path to a resource of another kind loads, is turned away here and
	// reports nothing.
	dir.write("box.tres", "[qv_resource type=\"StyleBoxFlat\" format=2]\n\n[resource]\n");
	errors.clear();
	EXPECT_EQ(tree->change_scene("res://box.tres"), ERR_CANT_OPEN);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	// A packed scene without nodes cannot instance.
	Ref<PackedScene> empty = memnew(PackedScene);
	EXPECT_EQ(tree->change_scene_to(empty), ERR_CANT_CREATE);
	frame();
	EXPECT_EQ(root()->get_child_count(), 0);

	// After quit a requested scene is freed, not added.
	const int orphans = Node::orphan_node_count;
	EXPECT_EQ(tree->change_scene("res://two.tscn"), OK);
	tree->quit();
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(root()->get_child_count(), 0);
	EXPECT_EQ(Node::orphan_node_count, orphans);
}

TEST_F(SceneChange, CurrentSceneMustBeAChildOfTheRoot) {
	Node *a = add(root(), "A");
	Node *b = add(a, "B");
	tree->set_current_scene(a);
	errors.clear();
	tree->set_current_scene(b);
	EXPECT_EQ(errors.last(), "Condition \"p_scene && p_scene->get_parent() != root\" is true.");
	EXPECT_EQ(tree->get_current_scene(), a);
	// Leaving the tree clears it.
	root()->remove_child(a);
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	memdelete(a);
}

TEST_F(SceneChange, CompletionListsSceneFilesQuoted) {
	mkdir(dir.path("sub").c_str(), 0755);
	dir.write("sub/three.scn", "x");
	List<String> options;
	tree->get_argument_options("change_scene", 0, &options);
	std::vector<std::string> found;
	for (List<String>::Element *E = options.front(); E; E = E->next()) {
		found.push_back(E->get().utf8().get_data());
	}
	std::sort(found.begin(), found.end());
	EXPECT_EQ(found, (std::vector<std::string>{ "\"res://one.tscn\"", "\"res://sub/three.scn\"", "\"res://two.tscn\"" }));
	options.clear();
	tree->get_argument_options("quit", 0, &options);
	EXPECT_TRUE(options.empty());
}

TEST_F(SceneChange, DebugCollisionMaterialIsMadeOnceUnshadedAndSeeThrough) {
	// While the material class cannot be made there is no material yet.
	ClassDB::set_class_enabled("SpatialMaterial", false);
	EXPECT_TRUE(tree->get_debug_collision_material().is_null());
	ClassDB::set_class_enabled("SpatialMaterial", true);
	Ref<Resource> mat = tree->get_debug_collision_material();
	ASSERT_TRUE(mat.is_valid());
	EXPECT_TRUE(mat->is_class("SpatialMaterial"));
	EXPECT_TRUE(tree->get_debug_collision_material() == mat);
	for (const char *flag : { "flags_unshaded", "flags_transparent", "vertex_color_is_srgb", "vertex_color_use_as_albedo" }) {
		EXPECT_EQ(mat->get(flag), Variant(true)) << flag;
	}
	EXPECT_EQ(Color(mat->get("albedo_color")), Color(0.0, 0.6, 0.7, 0.5));
	// The hints are fixed off in a running game.
	tree->set_debug_collisions_hint(true);
	EXPECT_FALSE(tree->is_debugging_collisions_hint());
	EXPECT_EQ(tree->get_edited_scene_root(), nullptr);
}

} // namespace QV_TEST_UNIT
