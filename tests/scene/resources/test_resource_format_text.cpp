// The text scene and resource format against hand-written files: what they
// load to, that saving writes them back byte for byte, the reader's exact
// refusals with file and line, progress, dependencies and renaming, and
// the safe mode for files from outside the game.

#include "scene/resources/resource_format_text.h"

#include "core/object/object_connection.h"
#include "core/object/script_language.h"
#include "scene/main/timer.h"
#include "scene/resources/material.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/gradient.h"
#include "scene/resources/texture_gradient.h"
#include "scene/resources/texture_stream.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/bare_script.h"

#include <cmath>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

using TextFormat = TextSceneFixture;

TEST_F(TextFormat, GoldenResourceLoadsAndSavesBackByteForByte) {
	install("material.tres", "material.tres");
	Error err = FAILED;
	Ref<ShaderMaterial> m = ResourceLoader::load("res://material.tres", "", false, &err);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_path(), String("res://material.tres"));
	EXPECT_EQ(m->get_render_priority(), 3);
	ASSERT_TRUE(m->get_shader().is_valid());
	EXPECT_EQ(m->get_shader()->get_mode(), Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(m->get_shader()->get_path(), String("res://material.tres::1"));

	ASSERT_EQ(ResourceSaver::save("res://copy.tres", m), OK);
	EXPECT_EQ(dir.read("copy.tres"), golden("material.tres"));
	EXPECT_FALSE(dir.exists("copy.tres.tmp"));
}

TEST_F(TextFormat, GoldenSceneLoadsInstancesAndSavesBack) {
	install("material.tres", "material.tres");
	install("level.tscn", "level.tscn");
	Ref<PackedScene> scene = ResourceLoader::load("res://level.tscn");
	ASSERT_TRUE(scene.is_valid());
	Ref<SceneState> state = scene->get_state();
	ASSERT_EQ(state->get_node_count(), 3);
	EXPECT_EQ(state->get_node_path(2, true), NodePath("./Clock")); // "." put in front

	Node *level = scene->instance();
	ASSERT_TRUE(level);
	EXPECT_EQ(level->get_filename(), String("res://level.tscn"));
	Timer *clock = Object::cast_to<Timer>(level->get_node_or_null(NodePath("Clock")));
	ASSERT_TRUE(clock);
	EXPECT_FLOAT_EQ(clock->get_wait_time(), 2.5f);
	EXPECT_TRUE(clock->is_in_group("a_group") && clock->is_in_group("b_group"));
	EXPECT_EQ(clock->get_owner(), level);
	const Dictionary meta = clock->get("__meta__");
	Ref<ShaderMaterial> look = meta["look"];
	Ref<PhysicsMaterial> surface = meta["surface"];
	ASSERT_TRUE(look.is_valid() && surface.is_valid());
	EXPECT_EQ(look->get_path(), String("res://material.tres"));
	EXPECT_FLOAT_EQ(surface->get_friction(), 0.5f);
	ASSERT_EQ(clock->get_child_count(), 1);
	EXPECT_EQ(String(clock->get_child(0)->get_name()), String("Inner \"quoted\""));
	List<Object::Connection> conns;
	clock->get_signal_connection_list("timeout", &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(conns.front()->get().target, level);
	EXPECT_EQ(conns.front()->get().flags, 3u);
	memdelete(level);

	ASSERT_EQ(ResourceSaver::save("res://copy.tscn", scene), OK);
	EXPECT_EQ(dir.read("copy.tscn"), golden("level.tscn"));
}

// A resource with two plain resource properties and one whose value is
// saved with its owner only (made again by the owner, never searched).
class Keeper : public Resource {
	QVCLASS(Keeper, Resource);

public:
	RES first, second, made;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_first", &Keeper::set_first);
		ClassDB::bind_method("get_first", &Keeper::get_first);
		ClassDB::bind_method("set_second", &Keeper::set_second);
		ClassDB::bind_method("get_second", &Keeper::get_second);
		ClassDB::bind_method("set_made", &Keeper::set_made);
		ClassDB::bind_method("get_made", &Keeper::get_made);
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "first", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_first", "get_first");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "second", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_second", "get_second");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "made", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT), "set_made", "get_made");
	}

public:
	void set_first(const RES &p_res) { first = p_res; }
	RES get_first() const { return first; }
	void set_second(const RES &p_res) { second = p_res; }
	RES get_second() const { return second; }
	void set_made(const RES &p_res) { made = p_res; }
	RES get_made() const { return made; }
};

// A value saved with its owner only is listed at each owner that holds it:
// shared by two owners, its block is written twice under one id (and
// counted twice in the load steps); loaded back, the owners share it again.
TEST_F(TextFormat, ValuesSavedWithTheirOwnerAreListedAtEachOwner) {
	ClassDB::register_class<Keeper>();
	Ref<PhysicsMaterial> made = memnew(PhysicsMaterial);
	made->set_friction(0.25);
	Ref<Keeper> a = memnew(Keeper), b = memnew(Keeper), main = memnew(Keeper);
	a->made = made;
	b->made = made;
	main->first = a;
	main->second = b;
	ASSERT_EQ(ResourceSaver::save("res://keeper.tres", main), OK);
	const std::string text = dir.read("keeper.tres");
	const std::string heading = "[qv_resource type=\"Keeper\" load_steps=5 format=2]\n\n";
	EXPECT_EQ(text.substr(0, heading.size()), heading);
	const std::string block = "[sub_resource type=\"PhysicsMaterial\" id=1]\nfriction = 0.25\n";
	const size_t at = text.find(block);
	ASSERT_NE(at, std::string::npos) << text;
	EXPECT_NE(text.find(block, at + 1), std::string::npos) << text;
	// Saved again, the value's stored id is a repeat of its own: it takes one
	// new id, the same at both blocks and both references.
	ASSERT_EQ(ResourceSaver::save("res://keeper.tres", main), OK);
	std::string renumbered = text;
	for (size_t i = renumbered.find("id=1]"); i != std::string::npos; i = renumbered.find("id=1]", i)) {
		renumbered.replace(i, 5, "id=4]");
	}
	for (size_t i = renumbered.find("SubResource( 1 )"); i != std::string::npos; i = renumbered.find("SubResource( 1 )", i)) {
		renumbered.replace(i, 16, "SubResource( 4 )");
	}
	EXPECT_EQ(dir.read("keeper.tres"), renumbered);

	Ref<Keeper> back = ResourceLoader::load("res://keeper.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	const Ref<Keeper> first = back->first, second = back->second;
	ASSERT_TRUE(first.is_valid() && second.is_valid());
	ASSERT_TRUE(first->made.is_valid());
	EXPECT_EQ(first->made.ptr(), second->made.ptr());
	EXPECT_FLOAT_EQ(Ref<PhysicsMaterial>(first->made)->get_friction(), 0.25f);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A save that fails changes nothing: its sub-resources keep their paths and
// ids, whether the file's folder is missing or the file is a folder.
TEST_F(TextFormat, AFailedSaveChangesNothing) {
	Ref<Shader> shader = memnew(Shader);
	shader->set_code("shader_type canvas_item;\n");
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	m->set_shader(shader);
	dir.mkdir("taken.tres"); // a folder: refused as writing in place refuses it
	const struct {
		const char *path;
		Error err;
	} failures[] = { { "res://no_such_dir/m.tres", ERR_CANT_OPEN }, { "res://taken.tres", ERR_CANT_OPEN } };
	for (const auto &f : failures) {
		SCOPED_TRACE(f.path);
		EXPECT_EQ(ResourceSaver::save(f.path, m, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), f.err);
		EXPECT_EQ(shader->get_path(), String());
		EXPECT_EQ(shader->get_subindex(), 0);
	}
	ASSERT_EQ(ResourceSaver::save("res://m.tres", m, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(shader->get_path(), String("res://m.tres::1"));
	EXPECT_EQ(shader->get_subindex(), 1);
}

// Each scene of a chain holds the next inside 250 nested arrays: each value
// is well within what the writer takes, though the chain as a whole runs
// more than a thousand levels down. Every scene of it is saved.
TEST_F(TextFormat, ResourcesNestedDeepAlongAChainAreAllSaved) {
	const int links = 5;
	Ref<PackedScene> inner = nested_scene_chain(0);
	for (int i = 0; i < links; i++) {
		Variant held = inner;
		for (int d = 0; d < 250; d++) {
			Array outer;
			outer.push_back(held);
			held = outer;
		}
		Ref<PackedScene> outer = nested_scene_chain(0);
		outer->get_state()->add_value(held);
		inner = outer;
	}
	ErrorCapture errors;
	ASSERT_EQ(ResourceSaver::save("res://deep.tscn", inner), OK);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	const std::string text = dir.read("deep.tscn");
	int sub_resources = 0;
	for (size_t at = text.find("[sub_resource"); at != std::string::npos; at = text.find("[sub_resource", at + 1)) {
		sub_resources++;
	}
	EXPECT_EQ(sub_resources, links);
}

TEST_F(TextFormat, PackedTreesRoundTripThroughText) {
	Node *root = memnew(Node);
	root->set_name("Root");
	for (int i = 0; i < 3; i++) {
		Timer *t = memnew(Timer);
		t->set_name("T" + itos(i));
		t->set_wait_time(1 + i);
		root->add_child(t);
		t->set_owner(root);
	}
	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(root), OK);
	memdelete(root);
	ASSERT_EQ(ResourceSaver::save("res://made.tscn", scene), OK);
	EXPECT_EQ(dir.read("made.tscn").substr(0, 24), "[qv_scene format=2]\n\n[no");
	const std::string made = dir.read("made.tscn");
	EXPECT_EQ(made.substr(made.size() - 17), "\nwait_time = 3.0\n"); // no blank line at the end

	Ref<PackedScene> back = ResourceLoader::load("res://made.tscn");
	ASSERT_TRUE(back.is_valid());
	Node *copy = back->instance();
	ASSERT_TRUE(copy);
	ASSERT_EQ(copy->get_child_count(), 3);
	EXPECT_FLOAT_EQ(Object::cast_to<Timer>(copy->get_child(2))->get_wait_time(), 3.0f);
	memdelete(copy);

	// A scene of no nodes is saved as its heading alone, with OK, and must
	// load back: as a corrupt file, that save would be lost.
	Ref<PackedScene> empty = memnew(PackedScene);
	ASSERT_EQ(ResourceSaver::save("res://empty.tscn", empty), OK);
	EXPECT_EQ(dir.read("empty.tscn"), "[qv_scene format=2]\n\n");
	errors.clear();
	Error err = FAILED;
	Ref<PackedScene> empty_back = ResourceLoader::load("res://empty.tscn", "", true, &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(empty_back.is_valid()) << errors.last();
	EXPECT_EQ(empty_back->get_state()->get_node_count(), 0);
	EXPECT_EQ(errors.count(), 0u) << errors.last();

	// A resource with nothing to refer to: no load_steps, "[resource]" last.
	Ref<PhysicsMaterial> plain = memnew(PhysicsMaterial);
	ASSERT_EQ(ResourceSaver::save("res://plain.tres", plain), OK);
	EXPECT_EQ(dir.read("plain.tres"), "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\n");
}

TEST_F(TextFormat, RefusalsNameTheFileAndLine) {
	struct Case {
		const char *file;
		const char *text;
		const char *report;
		Error error;
	};
	install("material.tres", "material.tres");
	const Case cases[] = {
		{ "newer.tres", "[qv_resource type=\"PhysicsMaterial\" format=3]\n", "res://newer.tres:1 - Parse Error: Saved with newer format version", ERR_PARSE_ERROR },
		{ "notype.tres", "[qv_resource format=2]\n", "res://notype.tres:1 - Parse Error: Missing 'type' field in 'qv_resource' tag", ERR_PARSE_ERROR },
		{ "other.tres", "[something format=2]\n", "res://other.tres:1 - Parse Error: Unrecognized file type: something", ERR_PARSE_ERROR },
		// Files that end before their resource: a failure, not a finished load of nothing.
		{ "blank.tres", "", "res://blank.tres:1 - Parse Error: Unexpected end of file", ERR_FILE_CORRUPT },
		// A first tag after the heading that cannot be read, whatever is wrong with it.
		{ "badfirst.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"res://material.tres\" type=\"Material\" id=Vector2( 1 )]\n", "res://badfirst.tres:3 - Parse Error: Unexpected end of file", ERR_FILE_CORRUPT },
		{ "firstref.tscn", "[qv_scene format=2]\n[node name=\"R\" instance=ExtResource( 3 )]\n", "res://firstref.tscn:2 - Parse Error: Unexpected end of file", ERR_FILE_CORRUPT },
		{ "unclosed.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"PhysicsMaterial\" id=1\nfriction = 0.5\n", "res://unclosed.tres:5 - Parse Error: Unexpected end of file", ERR_FILE_CORRUPT },
		{ "endext.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"res://material.tres\" type=\"Material\" id=1]\n", "res://endext.tres:4 - Parse Error: Unexpected end of file", ERR_FILE_CORRUPT },
		{ "nopath.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource type=\"Texture\" id=1]\n", "res://nopath.tres:3 - Parse Error: Missing 'path' in external resource tag", ERR_FILE_CORRUPT },
		{ "missing.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"res://gone.tres\" type=\"Resource\" id=1]\n[resource]\n", "res://missing.tres:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://gone.tres", ERR_FILE_CORRUPT },
		{ "badsub.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"NoSuchClass\" id=1]\n", "res://badsub.tres:3 - Parse Error: Can't create sub resource of type: NoSuchClass", ERR_FILE_CORRUPT },
		{ "nodesub.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"Timer\" id=1]\n", "res://nodesub.tres:3 - Parse Error: Can't create sub resource of type, because not a resource: Timer", ERR_FILE_CORRUPT },
		{ "cut.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"PhysicsMaterial\" id=1]\nfriction = 0.5\n", "res://cut.tres:5 - Parse Error: Premature end of file while parsing [sub_resource]", ERR_FILE_CORRUPT },
		{ "res.tscn", "[qv_scene format=2]\n\n[resource]\n", "res://res.tscn:3 - Parse Error: found the 'resource' tag on a scene file!", ERR_FILE_CORRUPT },
		{ "extra.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = 0.5\n[node name=\"x\"]\n", "res://extra.tres:5 - Parse Error: Extra tag found when parsing main resource file", ERR_FILE_CORRUPT },
		{ "node.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[node name=\"x\"]\n", "res://node.tres:3 - Parse Error: found the 'node' tag on a resource file!", ERR_FILE_CORRUPT },
		{ "unknown.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[what]\n", "res://unknown.tres:3 - Parse Error: Unknown tag in file: what", ERR_FILE_CORRUPT },
		{ "placeholder.tscn", "[qv_scene format=2]\n\n[node name=\"R\" instance_placeholder=\"res://x.tscn\"]\n", "res://placeholder.tscn:3 - Parse Error: Instance Placeholder can't be used for inheritance.", ERR_FILE_CORRUPT },
		{ "conn.tscn", "[qv_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n\n[connection signal=\"s\" from=\".\" to=\".\"]\n", "res://conn.tscn:5 - Parse Error: missing 'method' field from connection tag", ERR_FILE_CORRUPT },
		{ "ext.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = ExtResource( 4 )\n", "res://ext.tres:4 - Parse Error: Can't load cached ext-resource #4", ERR_PARSE_ERROR },
		{ "sub.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = SubResource( 2 )\n", "res://sub.tres:4 - Parse Error: Can't load cached sub-resource: res://sub.tres::2", ERR_PARSE_ERROR },
		{ "num.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[resource]\nfriction = SubResource( x )\n", "res://num.tres:4 - Parse Error: Expected number (sub-resource index)", ERR_PARSE_ERROR },
		{ "paren.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"PhysicsMaterial\" id=1]\n\n[resource]\nfriction = SubResource( 1 \n", "res://paren.tres:7 - Parse Error: Expected ')'", ERR_PARSE_ERROR },
		{ "climb.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"res://../../etc/passwd\" type=\"Resource\" id=1]\n", "res://climb.tres:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://../../etc/passwd", ERR_FILE_CORRUPT },
		{ "abs.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"/etc/passwd\" type=\"Resource\" id=1]\n", "res://abs.tres:3 - Parse Error: [ext_resource] referenced nonexistent resource at: /etc/passwd", ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		dir.write(c.file, c.text);
		errors.clear();
		Error err = OK;
		EXPECT_TRUE(ResourceLoader::load(String("res://") + c.file, "", false, &err).is_null());
		EXPECT_EQ(err, c.error);
		EXPECT_TRUE(reported(errors, c.report)) << errors.last();
	}
}

// The game's own files may name an external resource by its absolute file
// path, inside the project or not; a file from outside the game may not.
TEST_F(TextFormat, ExternalReferencesByAbsoluteFilePath) {
	TempDir outside;
	const std::string gradient = "[qv_resource type=\"Gradient\" format=2]\n\n[resource]\n";
	dir.write("inner.tres", gradient);
	outside.write("outer.tres", gradient);
	const struct {
		bool from_game;
		std::string target;
		bool loads;
	} cases[] = {
		{ true, dir.path("inner.tres"), true },
		{ true, outside.path("outer.tres"), true },
		{ false, dir.path("inner.tres"), false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((c.from_game ? "game file naming " : "outside file naming ") + c.target);
		const std::string text = "[qv_resource type=\"GradientTexture\" load_steps=2 format=2]\n\n[ext_resource path=\"" + c.target + "\" type=\"Gradient\" id=1]\n\n[resource]\ngradient = ExtResource( 1 )\n";
		String path;
		if (c.from_game) {
			dir.write("abs.tres", text);
			path = "res://abs.tres";
		} else {
			outside.write("abs.tres", text);
			path = outside.str("abs.tres");
		}
		errors.clear();
		Ref<GradientTexture> tex = ResourceLoader::load(path, "", true);
		ASSERT_EQ(tex.is_valid(), c.loads) << errors.last();
		if (c.loads) {
			EXPECT_TRUE(tex->get_gradient().is_valid());
			EXPECT_EQ(errors.count(), 0u) << errors.last();
		} else {
			const String report = path + ":3 - Parse Error: External resource path not allowed: " + String(c.target.c_str());
			EXPECT_TRUE(reported(errors, report.utf8().get_data())) << errors.last();
		}
	}
}

// Infinite and undefined floats are written as words ("inf", "-inf",
// "nan", "-nan"); each must read back as its value, and no word may be
// left over to swallow the sub-resource after it.
TEST_F(TextFormat, ParentPathGetsALeadingDotAndKeepsTheRest) {
	const struct {
		const char *parent;
		NodePath stored;
	} cases[] = {
		{ ".", NodePath(".") },
		{ "A/B", NodePath("./A/B") },
		{ "./A", NodePath("./A") },
		{ "Sub:foo:bar", NodePath("./Sub:foo:bar") },
		{ "/root/X", NodePath() }, // absolute, [".", "root", "X"]: made below
	};
	Vector<StringName> absolute_names;
	absolute_names.push_back(".");
	absolute_names.push_back("root");
	absolute_names.push_back("X");
	const NodePath absolute(absolute_names, Vector<StringName>(), true);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.parent);
		dir.write("p.tscn", std::string("[qv_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n\n"
										"[node name=\"C\" type=\"Node\" parent=\"") +
									c.parent + "\"]\n");
		Ref<PackedScene> scene = ResourceLoader::load("res://p.tscn", "", true);
		ASSERT_TRUE(scene.is_valid()) << errors.last();
		// The stored path, as the bundled form and a resave see it.
		const Array paths = scene->get_state()->get_bundled_scene()["node_paths"];
		ASSERT_EQ(paths.size(), 1);
		const NodePath kept = paths[0];
		const NodePath &stored = c.stored.is_empty() ? absolute : c.stored;
		EXPECT_EQ(kept, stored) << String(kept).utf8().get_data();
		EXPECT_EQ(kept.is_absolute(), stored.is_absolute());
	}
}

TEST_F(TextFormat, InfiniteAndUndefinedFloatsReadBackWithTheirNeighbours) {
	dir.write("odd.tscn", "[qv_scene format=2]\n\n"
						  "[sub_resource type=\"StyleBoxFlat\" id=1]\n"
						  "content_margin_left = -inf\n"
						  "content_margin_right = inf\n"
						  "content_margin_top = -nan\n"
						  "shadow_offset = Vector2( -inf, nan )\n\n"
						  "[sub_resource type=\"StyleBoxFlat\" id=2]\n"
						  "content_margin_left = 7.0\n\n"
						  "[node name=\"Root\" type=\"Panel\"]\n"
						  "custom_styles/panel = SubResource( 1 )\n\n"
						  "[node name=\"Child\" type=\"Panel\" parent=\".\"]\n"
						  "custom_styles/panel = SubResource( 2 )\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://odd.tscn");
	ASSERT_TRUE(scene.is_valid()) << errors.last();
	Node *root = scene->instance();
	ASSERT_NE(root, nullptr);
	Ref<StyleBoxFlat> odd = root->get("custom_styles/panel");
	Ref<StyleBoxFlat> next = root->get_child(0)->get("custom_styles/panel");
	memdelete(root);
	ASSERT_TRUE(odd.is_valid());
	ASSERT_TRUE(next.is_valid());
	EXPECT_EQ(odd->get_default_margin(MARGIN_LEFT), -INFINITY);
	EXPECT_EQ(odd->get_default_margin(MARGIN_RIGHT), INFINITY);
	EXPECT_TRUE(std::isnan(odd->get_default_margin(MARGIN_TOP)));
	EXPECT_EQ(odd->get_shadow_offset().x, -INFINITY);
	EXPECT_TRUE(std::isnan(odd->get_shadow_offset().y));
	EXPECT_EQ(next->get_default_margin(MARGIN_LEFT), 7.0f);

	// What the writer makes of them loads back.
	ASSERT_EQ(ResourceSaver::save("res://odd.tres", odd), OK);
	Ref<StyleBoxFlat> back = ResourceLoader::load("res://odd.tres", "", true);
	ASSERT_TRUE(back.is_valid()) << errors.last() << "\n"
								 << dir.read("odd.tres");
	EXPECT_EQ(back->get_default_margin(MARGIN_LEFT), -INFINITY);
	EXPECT_EQ(back->get_default_margin(MARGIN_RIGHT), INFINITY);
	EXPECT_TRUE(std::isnan(back->get_default_margin(MARGIN_TOP)));
	EXPECT_EQ(back->get_shadow_offset().x, -INFINITY);
	EXPECT_TRUE(std::isnan(back->get_shadow_offset().y));
}

// A root node that names no class and instances no scene loads (the text
// does not say what the scene lacks) but is refused when instanced, before
// any later step asks the missing root for a node.
TEST_F(TextFormat, ARootWithoutATypeIsRefusedWhenInstanced) {
	dir.write("untyped.tscn", "[qv_scene format=2]\n\n[node name=\"Root\"]\n\n[editable path=\"A\"]\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://untyped.tscn");
	ASSERT_TRUE(scene.is_valid());
	errors.clear();
	EXPECT_EQ(scene->instance(), nullptr);
	EXPECT_TRUE(reported(errors, "The scene's root node has no type and is not instanced from another scene; refused.")) << errors.last();
}

// Node paths of the text are taken however many names they hold (a tree
// has no depth bound), in each field that takes a path.
TEST_F(TextFormat, NodePathsOfAnyDepthAreTaken) {
	const std::string head = "[qv_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n\n";
	for (int names : { 1024, 1025, 5000 }) {
		std::string deep = "A";
		for (int i = 1; i < names; i++) {
			deep += "/A";
		}
		const struct {
			const char *field;
			std::string tag;
		} cases[] = {
			{ "parent", "[node name=\"C\" type=\"Node\" parent=\"" + deep + "\"]\n" },
			{ "owner", "[node name=\"C\" type=\"Node\" parent=\".\" owner=\"" + deep + "\"]\n" },
			{ "from", "[connection signal=\"s\" from=\"" + deep + "\" to=\".\" method=\"m\"]\n" },
			{ "to", "[connection signal=\"s\" from=\".\" to=\"" + deep + "\" method=\"m\"]\n" },
		};
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(names));
			dir.write("deep.tscn", head + c.tag);
			errors.clear();
			Ref<PackedScene> scene = ResourceLoader::load("res://deep.tscn", "", true);
			ASSERT_TRUE(scene.is_valid()) << errors.last();
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			// The whole path is kept.
			const Ref<SceneState> state = scene->get_state();
			NodePath kept;
			if (c.field[0] == 'p') {
				kept = state->get_node_path(1, true);
			} else if (c.field[0] == 'o') {
				kept = state->get_node_owner_path(1);
			} else {
				kept = c.field[0] == 'f' ? state->get_connection_source(0) : state->get_connection_target(0);
			}
			EXPECT_EQ(String(kept), String(((c.field[0] == 'p' ? "./" : "") + deep).c_str()));
		}
	}
}

TEST_F(TextFormat, ProgressCountsTagsAndTheMainResource) {
	install("material.tres", "material.tres");
	dir.write("steps.tres", "[qv_resource type=\"PhysicsMaterial\" load_steps=4 format=2]\n\n"
							"[ext_resource path=\"material.tres\" type=\"Material\" id=2]\n"
							"[ext_resource path=\"res://material.tres\" type=\"Material\" id=5]\n\n"
							"[sub_resource type=\"PhysicsMaterial\" id=1]\n\n[resource]\nfriction = 0.25\n");
	ResourceFormatLoaderText loader;
	Ref<ResourceInteractiveLoader> ria = loader.load_interactive(dir.str("steps.tres"), "res://steps.tres");
	ASSERT_TRUE(ria.is_valid());
	EXPECT_EQ(ria->get_stage_count(), 4);
	for (int expected = 1; expected <= 3; expected++) {
		ASSERT_EQ(ria->poll(), OK);
		EXPECT_EQ(ria->get_stage(), expected);
	}
	EXPECT_TRUE(ria->get_resource().is_null());
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ria->get_stage(), 4);
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF); // sticks
	Ref<PhysicsMaterial> m = ria->get_resource();
	ASSERT_TRUE(m.is_valid());
	EXPECT_FLOAT_EQ(m->get_friction(), 0.25f);

	List<String> ext;
	loader.get_recognized_extensions_for_type("PackedScene", &ext);
	loader.get_recognized_extensions_for_type("Texture", &ext);
	ASSERT_EQ(ext.size(), 2);
	EXPECT_EQ(ext.front()->get(), String("tscn"));
	EXPECT_EQ(ext.back()->get(), String("tres"));
	EXPECT_EQ(loader.get_resource_type("res://nothing.tscn"), String("PackedScene"));
	EXPECT_EQ(loader.get_resource_type(dir.str("steps.tres")), String("PhysicsMaterial")) << errors.last();
	EXPECT_EQ(loader.get_resource_type("res://x.png"), String());
}

// The loader reads its file as the parser asks, not whole at open: a file
// of more than 4 GiB (sparse here, so it costs no disk), whose length
// would also wrap to a few bytes in 32 bits, loads tag by tag from its
// start. The zeros after the tags are read as white space up to the end of
// the file, so the polls past the heading are what is checked.
TEST_F(TextFormat, AFileOfMoreThanFourGibibytesLoadsFromItsStart) {
	install("material.tres", "material.tres");
	const std::string text = "[qv_resource type=\"PhysicsMaterial\" load_steps=3 format=2]\n\n"
							 "[ext_resource path=\"res://material.tres\" type=\"Material\" id=1]\n\n"
							 "[sub_resource type=\"PhysicsMaterial\" id=2]\nfriction = 0.5\n\n[resource]\n";
	dir.write("big.tres", text);
	ASSERT_EQ(truncate(dir.path("big.tres").c_str(), (off_t(1) << 32) + off_t(text.size())), 0);
	errors.clear();
	ResourceFormatLoaderText loader;
	Ref<ResourceInteractiveLoader> ria = loader.load_interactive(dir.str("big.tres"), "res://big.tres");
	ASSERT_TRUE(ria.is_valid());
	EXPECT_EQ(ria->get_stage_count(), 3);
	EXPECT_EQ(ria->poll(), OK) << errors.last();
	EXPECT_EQ(ria->poll(), OK) << errors.last();
	EXPECT_EQ(ria->get_stage(), 2);
	PhysicsMaterial *sub = Object::cast_to<PhysicsMaterial>(ResourceCache::get("res://big.tres::2"));
	ASSERT_TRUE(sub);
	EXPECT_FLOAT_EQ(sub->get_friction(), 0.5f);
	EXPECT_TRUE(ResourceCache::has("res://material.tres"));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A path is written between quotes, unescaped: one that holds a quote would
// end the field early and leave a file that does not load back. Neither a
// save nor a renaming writes it.
TEST_F(TextFormat, AnExternalPathHoldingAQuoteIsNotWritten) {
	Ref<Shader> shader = memnew(Shader);
	shader->set_path("res://a\"b.shader");
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	m->set_shader(shader);
	EXPECT_EQ(ResourceSaver::save("res://quoted.tres", m), ERR_INVALID_DATA);
	EXPECT_FALSE(dir.exists("quoted.tres"));

	const std::string text = "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://a.png\" type=\"Texture\" id=1]\n\n[node name=\"R\" type=\"Node\"]\n";
	dir.write("l.tscn", text);
	Map<String, String> map;
	map["res://a.png"] = "res://b\"c.png";
	ResourceFormatLoaderText loader;
	EXPECT_EQ(loader.rename_dependencies(dir.str("l.tscn"), map), ERR_INVALID_DATA);
	EXPECT_EQ(dir.read("l.tscn"), text);
}

TEST_F(TextFormat, DependenciesAreListedAndRenamedInPlace) {
	dir.mkdir("levels");
	const std::string text = "[qv_scene load_steps=3 format=2]\n\n"
							 "[ext_resource path=\"art/a.png\" type=\"Texture\" id=1]\n"
							 "[ext_resource path=\"res://levels/art/b.png\" type=\"Texture\" id=2]\n\n"
							 "[node name=\"R\" type=\"Node\"]\n";
	dir.write("levels/l1.tscn", text);
	ResourceFormatLoaderText loader;
	List<String> deps;
	loader.get_dependencies(dir.str("levels/l1.tscn"), &deps, true);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), String("res://levels/art/a.png::Texture"));

	Map<String, String> map;
	map["res://levels/art/a.png"] = "res://gfx/a.png";
	map["res://levels/art/b.png"] = "res://gfx/b.png";
	ASSERT_EQ(loader.rename_dependencies(dir.str("levels/l1.tscn"), map), OK);
	EXPECT_EQ(dir.read("levels/l1.tscn"), "[qv_scene load_steps=3 format=2]\n\n"
										  "[ext_resource path=\"../gfx/a.png\" type=\"Texture\" id=1]\n"
										  "[ext_resource path=\"res://gfx/b.png\" type=\"Texture\" id=2]\n"
										  "\n\n[node name=\"R\" type=\"Node\"]\n"); // the rest copied from after the last tag
	EXPECT_FALSE(dir.exists("levels/l1.tscn.depren"));

	// Refused part-way: the original untouched, and what was written so far
	// left beside it.
	const struct {
		const char *name;
		std::string text;
		std::string written;
	} refused[] = {
		{ "cut.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"a.png\" type=\"Texture\" id=1]\n",
				"[qv_resource type=\"PhysicsMaterial\" load_steps=0 format=2]\n\n[ext_resource path=\"./a.png\" type=\"Texture\" id=1]\n" },
		{ "no_id.tscn", "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"a.png\" type=\"Texture\"]\n\n[node name=\"R\" type=\"Node\"]\n",
				"[qv_scene load_steps=2 format=2]\n\n" },
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.name);
		dir.write(c.name, c.text);
		EXPECT_EQ(loader.rename_dependencies(dir.str(c.name), map), ERR_FILE_CORRUPT);
		EXPECT_EQ(dir.read(c.name), c.text);
		EXPECT_EQ(dir.read(std::string(c.name) + ".depren"), c.written);
	}
	// A file that cannot be opened, listed and renamed.
	errors.clear();
	List<String> none;
	loader.get_dependencies(dir.str("missing.tscn"), &none, false);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(loader.rename_dependencies(dir.str("missing.tscn"), map), ERR_CANT_OPEN);
	EXPECT_EQ(errors.last(), "Method failed. Returning: ERR_CANT_OPEN");
	dir.write("newer.tscn", "[qv_scene format=3]\n");
	EXPECT_EQ(loader.rename_dependencies(dir.str("newer.tscn"), map), ERR_PARSE_ERROR);
	EXPECT_EQ(errors.last(), "Condition \"error != OK\" is true. Returned: error");
}

TEST_F(TextFormat, FilesFromOutsideTheGameLoadInSafeMode) {
	TempDir outside;
	const std::string text = "[qv_scene format=2]\n\n[node name=\"R\" type=\"Timer\"]\nwait_time = 4.0\nscript = null\n\n"
							 "[node name=\"C\" type=\"Node\" parent=\".\"]\n\n"
							 "[connection signal=\"timeout\" from=\".\" to=\"C\" method=\"queue_free\"]\n";
	outside.write("mod.tscn", text);
	Ref<PackedScene> scene = ResourceLoader::load(outside.str("mod.tscn"));
	ASSERT_TRUE(scene.is_valid());
	EXPECT_TRUE(scene->get_state()->is_safe_mode());
	Node *n = scene->instance();
	ASSERT_TRUE(n);
	EXPECT_FLOAT_EQ(Object::cast_to<Timer>(n)->get_wait_time(), 4.0f);
	EXPECT_FALSE(n->is_connected("timeout", n->get_node(NodePath("C")), "queue_free"));
	memdelete(n);

	// Its references may name only resources of the game's kinds.
	outside.write("ref.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[ext_resource path=\"user://x.so\" type=\"Resource\" id=1]\n");
	errors.clear();
	EXPECT_TRUE(ResourceLoader::load(outside.str("ref.tres")).is_null());
	const String report = outside.str("ref.tres") + ":3 - Parse Error: External resource path not allowed: user://x.so";
	EXPECT_TRUE(reported(errors, report.utf8().get_data())) << errors.last();

	// Nor may it give itself the path of a file of the game's own. Loaded
	// again past the cache while its first copy is still held, it would
	// keep that path, and the game's later loads of the file would be
	// handed the outside resource from the cache.
	dir.write("victim.tres", "[qv_resource type=\"Shader\" format=2]\n\n[resource]\ncode = \"shader_type spatial;\"\n");
	outside.write("hijack.tres", "[qv_resource type=\"Shader\" format=2]\n\n[resource]\nresource_path = \"res://victim.tres\"\ncode = \"shader_type canvas_item;\"\n");
	errors.clear();
	Ref<Shader> first = ResourceLoader::load(outside.str("hijack.tres"));
	ASSERT_TRUE(first.is_valid());
	Ref<Shader> again = ResourceLoader::load(outside.str("hijack.tres"), "", true);
	ASSERT_TRUE(again.is_valid());
	EXPECT_NE(again->get_path(), String("res://victim.tres"));
	const String kept = "Property 'resource_path' of '" + outside.str("hijack.tres") + "' is not set: the file is not one of the game's own.";
	EXPECT_TRUE(reported(errors, kept.utf8().get_data())) << errors.last();
	Ref<Shader> victim = ResourceLoader::load("res://victim.tres");
	ASSERT_TRUE(victim.is_valid());
	EXPECT_EQ(victim->get_code(), String("shader_type spatial;"));
}

// A script class whose name does not say so: the loader must know it by its
// class chain.
class Behaviour : public BareScript {
	QVCLASS(Behaviour, BareScript);
};

// A file from outside the game neither loads a script (whatever type its
// reference declares: the file's own type decides) nor makes one, as a
// sub-resource or as its main resource. The game's own files still may.
TEST_F(TextFormat, FilesFromOutsideTheGameNeitherLoadNorMakeScripts) {
	ClassDB::register_class<Behaviour>();
	dir.write("behaviour.tres", "[qv_resource type=\"Behaviour\" format=2]\n\n[resource]\n");
	ASSERT_TRUE(Object::cast_to<Behaviour>(ResourceLoader::load("res://behaviour.tres", "", true).ptr()));
	dir.write("mine.tres", "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n[sub_resource type=\"Behaviour\" id=1]\n\n[resource]\n");
	EXPECT_TRUE(ResourceLoader::load("res://mine.tres", "", true).is_valid());

	const std::string head = "[qv_resource type=\"PhysicsMaterial\" format=2]\n\n";
	struct Case {
		std::string text;
		const char *report; // after "<file>:<line> - Parse Error: "
	};
	const Case cases[] = {
		{ head + "[ext_resource path=\"res://behaviour.tres\" type=\"Resource\" id=1]\n", "3 - Parse Error: A file from outside the game refers to a script: res://behaviour.tres" },
		{ head + "[ext_resource path=\"res://behaviour.tres\" type=\"PhysicsMaterial\" id=1]\n", "3 - Parse Error: A file from outside the game refers to a script: res://behaviour.tres" },
		{ head + "[sub_resource type=\"Behaviour\" id=1]\n", "3 - Parse Error: A file from outside the game makes a script: Behaviour" },
		{ "[qv_resource type=\"Behaviour\" format=2]\n\n[resource]\n", "3 - Parse Error: A file from outside the game makes a script: Behaviour" },
	};
	TempDir outside;
	for (const Case &c : cases) {
		outside.write("mod.tres", c.text);
		errors.clear();
		EXPECT_TRUE(ResourceLoader::load(outside.str("mod.tres"), "", true).is_null()) << c.text;
		const String report = outside.str("mod.tres") + ":" + c.report;
		EXPECT_TRUE(reported(errors, report.utf8().get_data())) << errors.last();
	}
}

TEST_F(TextFormat, StreamTexturesSavedAsTexturesLoadBack) {
	// A 2 x 2 L8 stream texture file with its pixels stored raw.
	const std::string le16[] = { std::string("\x02\x00", 2), std::string("\x00\x00", 2) };
	const std::string stex = "QVST" + le16[0] + le16[1] + le16[0] + le16[1] + std::string("\x04\0\0\0", 4) + std::string(1, char(Image::FORMAT_L8)) + std::string(3, '\0') + "abcd";
	dir.write("tex.stex", stex);
	{
		Ref<AtlasTexture> atlas;
		atlas.instance();
		atlas->set_atlas(ResourceLoader::load("res://tex.stex"));
		ASSERT_TRUE(atlas->get_atlas().is_valid());
		ASSERT_EQ(ResourceSaver::save("res://atlas.tres", atlas), OK);
	}
	// The saver declares the reference by its save class.
	EXPECT_NE(dir.read("atlas.tres").find("[ext_resource path=\"res://tex.stex\" type=\"Texture\" id=1]"), std::string::npos);
	Ref<AtlasTexture> back = ResourceLoader::load("res://atlas.tres");
	ASSERT_TRUE(back.is_valid());
	ASSERT_TRUE(back->get_atlas().is_valid());
	EXPECT_EQ(back->get_atlas()->get_class(), "StreamTexture");
	EXPECT_EQ(back->get_atlas()->get_size(), Size2(2, 2));
	EXPECT_EQ(errors.count(), 0u);
	back.unref();

	// A declared type the file is no kind of still fails as before.
	dir.write("wrong.tres", "[qv_resource type=\"AtlasTexture\" load_steps=2 format=2]\n\n[ext_resource path=\"res://tex.stex\" type=\"Material\" id=1]\n\n[resource]\natlas = ExtResource( 1 )\n");
	EXPECT_TRUE(ResourceLoader::load("res://wrong.tres").is_null());
	EXPECT_TRUE(reported(errors, "res://wrong.tres:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://tex.stex")) << errors.last();
}

} // namespace

} // namespace QV_TEST_UNIT
