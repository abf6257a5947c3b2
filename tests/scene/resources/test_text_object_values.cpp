// Object values ("Object(Class, ...)") and resources named by path
// ("Resource( "path" )") in text scenes and resources: what the saver
// writes loads back, a path reads relative to its file, a file naming
// itself or a cycle of files is refused with a report, and a file from
// outside the game takes only counted objects that are not scripts.

#include "scene/resources/resource_format_text.h"

#include "core/classes/random_number_generator.h"
#include "scene/2d/sprite.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/texture_gradient.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/bare_script.h"

namespace QV_TEST_UNIT {

namespace {

using TextObjectValues = TextSceneFixture;

const char *const resource_head = "[qv_resource type=\"Resource\" format=2]\n\n[resource]\n";

// A file whose resource holds p_value as its metadata entry "x".
std::string holding(const std::string &p_value) {
	return resource_head + std::string("__meta__ = {\n\"x\": ") + p_value + "\n}\n";
}

Variant meta_x(const RES &p_res) {
	return p_res.is_valid() && p_res->has_meta("x") ? p_res->get_meta("x") : Variant();
}

} // namespace

// A counted object, a plain node, and a node holding a saved texture (which
// the saver names by path inside the object) in a resource's metadata, and
// a counted object in a scene's node: each saved and loaded back past the
// cache. The loaded node has no other owner and is freed here.
TEST_F(TextObjectValues, ObjectValuesTheSaverWritesLoadBack) {
	Ref<GradientTexture> made;
	made.instance();
	ASSERT_EQ(ResourceSaver::save("res://texture.tres", made), OK);
	Ref<Texture> texture = ResourceLoader::load("res://texture.tres");
	ASSERT_TRUE(texture.is_valid());

	Ref<RandomNumberGenerator> rng;
	rng.instance();
	rng->set_seed(1234);
	Node *node = memnew(Node);
	node->set_process_priority(7);
	Sprite *sprite = memnew(Sprite);
	sprite->set_texture(texture);
	RES res;
	res.instance();
	res->set_meta("rng", rng);
	res->set_meta("node", node);
	res->set_meta("sprite", sprite);
	const Error saved = ResourceSaver::save("res://meta.tres", res);
	memdelete(node);
	memdelete(sprite);
	ASSERT_EQ(saved, OK);
	EXPECT_NE(dir.read("meta.tres").find("Resource( \"res://texture.tres\" )"), std::string::npos) << dir.read("meta.tres");

	RES back = ResourceLoader::load("res://meta.tres", "", true);
	ASSERT_TRUE(back.is_valid()) << errors.last();
	Ref<RandomNumberGenerator> rng_back = back->get_meta("rng");
	ASSERT_TRUE(rng_back.is_valid());
	EXPECT_NE(rng_back, rng);
	EXPECT_EQ(rng_back->get_seed(), 1234u);
	Node *node_back = Object::cast_to<Node>(back->get_meta("node"));
	ASSERT_TRUE(node_back);
	EXPECT_EQ(node_back->get_process_priority(), 7);
	memdelete(node_back);
	Sprite *sprite_back = Object::cast_to<Sprite>(back->get_meta("sprite"));
	ASSERT_TRUE(sprite_back);
	EXPECT_EQ(sprite_back->get_texture(), texture);
	memdelete(sprite_back);

	Node *root = memnew(Node);
	root->set_meta("rng", rng);
	Ref<PackedScene> scene;
	scene.instance();
	ASSERT_EQ(scene->pack(root), OK);
	memdelete(root);
	ASSERT_EQ(ResourceSaver::save("res://scene.tscn", scene), OK);
	Ref<PackedScene> scene_back = ResourceLoader::load("res://scene.tscn", "", true);
	ASSERT_TRUE(scene_back.is_valid()) << errors.last();
	Node *instance = scene_back->instance();
	ASSERT_TRUE(instance);
	Ref<RandomNumberGenerator> in_scene = instance->get_meta("rng");
	ASSERT_TRUE(in_scene.is_valid());
	EXPECT_EQ(in_scene->get_seed(), 1234u);
	memdelete(instance);
}

// A resource named by path loads from that path, a relative one from the
// file's folder, in a scene's node too; a file naming itself, or two
// naming each other, fail to load with a report instead of loading
// without end.
TEST_F(TextObjectValues, ResourcesNamedByPathLoadOnceEach) {
	dir.mkdir("sub");
	dir.write("friction.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = 0.25\n");
	dir.write("absolute.tres", holding("Resource( \"res://friction.tres\" )"));
	dir.write("sub/relative.tres", holding("Resource( \"../friction.tres\" )"));
	dir.write("node.tscn", "[qv_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n__meta__ = {\n\"x\": Resource( \"friction.tres\" )\n}\n");
	for (const char *path : { "res://absolute.tres", "res://sub/relative.tres" }) {
		Ref<PhysicsMaterial> material = meta_x(ResourceLoader::load(path, "", true));
		ASSERT_TRUE(material.is_valid()) << path << ": " << errors.last();
		EXPECT_FLOAT_EQ(material->get_friction(), 0.25f);
	}
	Ref<PackedScene> scene = ResourceLoader::load("res://node.tscn", "", true);
	ASSERT_TRUE(scene.is_valid()) << errors.last();
	Node *n = scene->instance();
	ASSERT_TRUE(n);
	EXPECT_TRUE(Ref<PhysicsMaterial>(n->get_meta("x")).is_valid());
	memdelete(n);

	dir.write("itself.tres", holding("Resource( \"itself.tres\" )"));
	dir.write("a.tres", holding("Resource( \"res://b.tres\" )"));
	dir.write("b.tres", holding("Resource( \"res://a.tres\" )"));
	for (bool no_cache : { false, true }) {
		errors.clear();
		EXPECT_TRUE(ResourceLoader::load("res://itself.tres", "", no_cache).is_null());
		EXPECT_TRUE(reported(errors, "res://itself.tres:5 - Parse Error: Can't load resource at path: 'res://itself.tres'.")) << errors.last();
		errors.clear();
		EXPECT_TRUE(ResourceLoader::load("res://a.tres", "", no_cache).is_null());
		EXPECT_TRUE(reported(errors, "res://a.tres:5 - Parse Error: Can't load resource at path: 'res://b.tres'.")) << errors.last();
		EXPECT_FALSE(ResourceCache::has("res://a.tres") || ResourceCache::has("res://b.tres"));
	}
}

namespace {

// A script class whose name does not say so.
class Routine : public BareScript {
	QVCLASS(Routine, BareScript);
};

} // namespace

// A file from outside the game makes objects of counted classes only (a
// plain one would have no owner) and no script, and names by path only
// what its external references may name; so do bytes from outside read
// under a game path, from their first tag on.
TEST_F(TextObjectValues, FilesFromOutsideTheGameTakeCountedObjectsOnly) {
	ClassDB::register_class<Routine>();
	dir.write("routine.tres", "[qv_resource type=\"Routine\" format=2]\n\n[resource]\n");
	dir.write("friction.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = 0.25\n");
	TempDir outside;
	outside.write("counted.tres", holding("Object(RandomNumberGenerator,\"seed\":99,\"script\":null)"));
	Ref<RandomNumberGenerator> rng = meta_x(ResourceLoader::load(outside.str("counted.tres"), "", true));
	ASSERT_TRUE(rng.is_valid()) << errors.last();
	EXPECT_EQ(rng->get_seed(), 99u);
	outside.write("by_path.tres", holding("Resource( \"res://friction.tres\" )"));
	EXPECT_TRUE(Ref<PhysicsMaterial>(meta_x(ResourceLoader::load(outside.str("by_path.tres"), "", true))).is_valid()) << errors.last();

	const struct {
		const char *value;
		const char *report; // after "<file>:"
	} refused[] = {
		{ "Object(Node,\"process_priority\":7)", "5 - Parse Error: A file from outside the game makes an object that is not reference-counted: Node" },
		{ "Object(Routine,\"resource_name\":\"r\")", "5 - Parse Error: A file from outside the game makes a script: Routine" },
		{ "Resource( \"res://routine.tres\" )", "5 - Parse Error: A file from outside the game refers to a script: res://routine.tres" },
		{ "Resource( \"user://x.so\" )", "5 - Parse Error: External resource path not allowed: user://x.so" },
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.value);
		outside.write("mod.tres", holding(c.value));
		errors.clear();
		EXPECT_TRUE(ResourceLoader::load(outside.str("mod.tres"), "", true).is_null());
		const String report = outside.str("mod.tres") + ":" + c.report;
		EXPECT_TRUE(reported(errors, report.utf8().get_data())) << errors.last();
	}

	// The tag after the heading is read as the loader opens the file.
	outside.write("early.tres", "[qv_resource type=\"Resource\" format=2]\n\n[resource x=Object(Node,\"process_priority\":7)]\n");
	ResourceFormatLoaderText format;
	Ref<ResourceInteractiveLoader> loader = format.load_interactive(outside.str("early.tres"), "res://early.tres");
	ASSERT_TRUE(loader.is_valid());
	EXPECT_EQ(loader->poll(), ERR_FILE_CORRUPT);
}

// An object value's "resource_path" entry is set in a file of the game's
// own, as a resource's own "resource_path" line there is; the same text
// from outside the game leaves it unset. (Its "script" entry is shown
// through a script program: text_resource_object_script.)
TEST_F(TextObjectValues, ObjectEntriesNamingAPathAreSetInTheGamesOwnFilesOnly) {
	const std::string text = holding("Object(Resource,\"resource_path\":\"res://named.tres\",\"resource_name\":\"n\")");
	TempDir outside;
	dir.write("own.tres", text);
	outside.write("mod.tres", text);
	const struct {
		String path;
		const char *object_path;
	} cases[] = {
		{ "res://own.tres", "res://named.tres" },
		{ outside.str("mod.tres"), "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path.utf8().get_data());
		RES r = meta_x(ResourceLoader::load(c.path, "", true));
		ASSERT_TRUE(r.is_valid()) << errors.last();
		EXPECT_EQ(r->get_name(), String("n"));
		EXPECT_EQ(r->get_path(), String(c.object_path));
	}
}

} // namespace QV_TEST_UNIT
