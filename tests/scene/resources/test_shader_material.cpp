// Shader resources, ".shader" files, the material base and ShaderMaterial
// over the working rendering server: modes from the code, uniforms as
// properties, next-pass chains and priorities, and what reaches the server.

#include "scene/resources/material.h"
#include "scene/resources/shader.h"
#include "scene/resources/shader_file_format.h"
#include "scene/resources/texture_image.h"

#include "core/io/file_access.h"
#include "tests/support/temp_dir.h"
#include "tests/scene/resources/material_server.h"

namespace QV_TEST_UNIT {

namespace {

using ShaderResource = MaterialServerFixture;

// An Object that counts how often a signal reaches it. Signals find their target by method name,
// so `changed` has to be bound and the class registered before a test connects it. The counters
// live on the stack, and the tests disconnect them before they go out of scope.
struct ShaderChangeCounter : public Object {
	QVCLASS(ShaderChangeCounter, Object);

public:
	int count = 0;
	void changed() { count++; }
	static void _bind_methods() { ClassDB::bind_method("changed", &ShaderChangeCounter::changed); }
	// Registers the class before the first counter is made.
	static void ensure_registered() {
		// More than one test asks for the class within the same process, and they may run in any
		// order, so only the first call registers it.
		if (!ClassDB::class_exists("ShaderChangeCounter")) {
			ClassDB::register_class<ShaderChangeCounter>();
		}
	}
};

TEST_F(ShaderResource, ModeComesFromTheLeadingDeclaration) {
	struct Case {
		const char *code;
		Shader::Mode mode;
	};
	// Only whitespace and comments may come before the declaration. A uniform in front of it, a
	// different letter case or no declaration at all gives the spatial mode.
	const Case cases[] = {
		{ "shader_type canvas_item;\nvoid fragment(){}", Shader::MODE_CANVAS_ITEM },
		{ "shader_type particles;", Shader::MODE_PARTICLES },
		{ "shader_type spatial;", Shader::MODE_SPATIAL },
		{ "", Shader::MODE_SPATIAL },
		{ "void fragment(){}", Shader::MODE_SPATIAL },
		{ "shader_type Canvas_Item;", Shader::MODE_SPATIAL },
		{ "\n\n// a note\n/* block\n */ shader_type canvas_item;", Shader::MODE_CANVAS_ITEM },
		{ "uniform float a; shader_type canvas_item;", Shader::MODE_SPATIAL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		// A new shader for each row, so a row that expects the fallback can't pass or fail on the
		// mode left by the row before.
		Ref<Shader> shader = memnew(Shader);
		shader->set_code(c.code);
		EXPECT_EQ(shader->get_mode(), c.mode);
		EXPECT_EQ(shader->get_code(), String(c.code));
	}
}

// The order of calls matters here: has_param() answers from the last listing, and set_code() alone
// doesn't refresh it. get_param_list() and uniform_for_property() do.
TEST_F(ShaderResource, UniformsBecomeParamPropertiesFromTheLastListing) {
	ShaderChangeCounter::ensure_registered();
	ShaderChangeCounter counter;
	Ref<Shader> shader = memnew(Shader);
	shader->connect("changed", &counter, "changed");
	EXPECT_EQ(shader->get_mode(), Shader::MODE_SPATIAL);
	EXPECT_EQ(shader->get_custom_defines(), String());
	EXPECT_EQ(shader->get_save_class(), String("Shader"));

	shader->set_code("shader_type canvas_item; uniform float speed = 2.0; uniform sampler2D noise;");
	shader->set_code("shader_type canvas_item; uniform float speed = 2.0; uniform sampler2D noise;");
	EXPECT_EQ(counter.count, 2); // no comparison with the old code
	EXPECT_FALSE(shader->has_param("speed")); // not listed yet

	List<PropertyInfo> list;
	shader->get_param_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(list.front()->get().name, String("shader_param/speed"));
	EXPECT_EQ(list.back()->get().name, String("shader_param/noise"));
	EXPECT_EQ(list.back()->get().type, Variant::OBJECT); // a sampler listed as RID
	EXPECT_TRUE(shader->has_param("speed"));

	shader->set_code("shader_type canvas_item; uniform float tint;");
	EXPECT_TRUE(shader->has_param("speed")); // still the old listing
	// The new listing replaces the old one instead of adding to it: speed and noise give way to
	// tint, which is why speed is gone on the next check.
	EXPECT_EQ(shader->uniform_for_property("shader_param/tint"), StringName("tint")); // lists again
	EXPECT_FALSE(shader->has_param("speed"));

	Ref<Texture> texture = memnew(ImageTexture);
	shader->set_code("shader_type canvas_item; uniform sampler2D noise;");
	shader->set_default_texture_param("noise", texture);
	// The list still holds the entries of the first listing, which could hide that the next one
	// adds nothing.
	list.clear();
	shader->get_param_list(&list);
	EXPECT_TRUE(list.empty()); // a uniform with a default texture is neither listed nor mapped
	EXPECT_FALSE(shader->has_param("noise"));
	EXPECT_EQ(shader->get_default_texture_param("noise"), texture);
	// Counted from here because the earlier code changes have already raised the counter. Clearing
	// a default that was never set still notifies once.
	const int before = counter.count;
	shader->set_default_texture_param("never_set", Ref<Texture>());
	EXPECT_EQ(counter.count, before + 1);
	shader->disconnect("changed", &counter, "changed");
}

// A change of text is a removal of the old text followed by an addition of the new one. From empty
// to A there is nothing to remove, so one call; A to B makes two; B to empty makes two again,
// since the empty text is added as well. That gives the five calls expected below.
TEST_F(ShaderResource, CustomDefinesReplaceTheOldTextOnTheServer) {
	Ref<Shader> shader = memnew(Shader);
	// Reading the log also empties it, so this drops whatever creating the shader sent to the
	// server.
	calls();
	shader->set_custom_defines("");
	EXPECT_EQ(calls().size(), 0); // the current text: nothing
	shader->set_custom_defines("#define A");
	shader->set_custom_defines("#define B");
	shader->set_custom_defines("");
	const Vector<String> log = calls();
	const char *expected[] = { "shader_add_custom_define", "shader_remove_custom_define", "shader_add_custom_define", "shader_remove_custom_define", "shader_add_custom_define" };
	// Stops the test on a wrong size, because the loop below indexes five entries.
	ASSERT_EQ(log.size(), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(log[i], String(expected[i]));
	}
}

TEST_F(ShaderResource, FilesLoadAndSaveTheCodeByteForByte) {
	TempDir tmp;
	const String dir = tmp.str();
	ResourceFormatLoaderShader loader;
	ResourceFormatSaverShader saver;
	const String path = dir.plus_file("a.shader");
	// An array and not a pointer, so that sizeof gives the text's length plus its terminator for
	// the size check after saving.
	const char code[] = "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(1.0); }";

	FileAccess *f = FileAccess::open(path, FileAccess::WRITE);
	ASSERT_TRUE(f);
	const uint8_t bom[] = { 0xEF, 0xBB, 0xBF };
	f->store_buffer(bom, 3);
	f->store_string(code);
	// Deleting the handle closes the file, so the loader finds all of its content on disk.
	memdelete(f);
	// Starts as a failure, so the OK below must have been written by the loader.
	Error err = FAILED;
	Ref<Shader> shader = loader.load(path, "", &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(shader->get_mode(), Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(shader->get_code(), String(code)); // no byte-order mark
	ASSERT_EQ(saver.save(path, shader), OK);
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(path);
	EXPECT_EQ(bytes.size(), int(sizeof(code) - 1)); // no mark, no terminator

	// Opening for writing and closing at once leaves a file of zero bytes. It loads without error
	// as an empty shader, unlike a missing file.
	f = FileAccess::open(path, FileAccess::WRITE);
	memdelete(f);
	shader = loader.load(path, "", &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(shader->get_code(), String());
	EXPECT_EQ(shader->get_mode(), Shader::MODE_SPATIAL);

	// An unreadable file gives no shader (not an empty one).
	EXPECT_TRUE(loader.load(dir.plus_file("missing.shader"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);

	// The type is judged from the path's extension, ignoring case; the test creates no file at
	// this path.
	EXPECT_EQ(loader.get_resource_type("res://x/A.SHADER"), String("Shader"));
	EXPECT_EQ(loader.get_resource_type("res://x/a.tres"), String());
	EXPECT_TRUE(loader.handles_type("Shader"));
	Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	// The wrong resource type is refused before anything is created on disk, as the next check
	// shows.
	EXPECT_EQ(saver.save(dir.plus_file("not.shader"), material), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(FileAccess::exists(dir.plus_file("not.shader")));
	EXPECT_TRUE(saver.recognize(shader));
	EXPECT_FALSE(saver.recognize(material));
	List<String> ext;
	saver.get_recognized_extensions(material, &ext);
	EXPECT_TRUE(ext.empty());
	// The list is still empty after the material, so the one entry counted below comes from the
	// shader.
	saver.get_recognized_extensions(shader, &ext);
	EXPECT_EQ(ext.size(), 1);
}

using MaterialBase = MaterialServerFixture;

TEST_F(MaterialBase, NextPassChainsNeverCycle) {
	Ref<ShaderMaterial> a = memnew(ShaderMaterial);
	Ref<ShaderMaterial> b = memnew(ShaderMaterial);
	Ref<ShaderMaterial> c = memnew(ShaderMaterial);
	EXPECT_EQ(a->get_render_priority(), 0);
	EXPECT_TRUE(a->get_next_pass().is_null());
	EXPECT_TRUE(a->get_rid().is_valid());

	a->set_next_pass(a);
	EXPECT_TRUE(errors.has("Condition \"pass_child == this\" is true."));
	EXPECT_TRUE(a->get_next_pass().is_null());
	a->set_next_pass(b);
	// Linking a to itself has already left this same report; without clearing it, the next check
	// would pass on the old text.
	errors.clear();
	// Refused because a already leads to b, so this link would close the loop a, b, a. b keeps its
	// empty next pass.
	b->set_next_pass(a);
	EXPECT_TRUE(errors.has("Condition \"pass_child == this\" is true."));
	EXPECT_TRUE(b->get_next_pass().is_null());
	b->set_next_pass(c);
	EXPECT_EQ(a->get_next_pass()->get_next_pass(), Ref<Material>(c));

	calls();
	a->set_next_pass(b); // unchanged: no server call
	EXPECT_EQ(calls().size(), 0);
	// Removing the next pass is a change like any other and reaches the server as a single call.
	a->set_next_pass(Ref<Material>());
	EXPECT_EQ(calls().size(), 1);
}

TEST_F(MaterialBase, RenderPriorityStaysInASignedByte) {
	// One material goes through all the rows in order: 128 is rejected and still reads 127 from
	// the row before, and -129 likewise still reads -128.
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	const struct {
		int value;
		int kept;
		const char *report;
	} cases[] = {
		{ 127, 127, nullptr },
		{ 128, 127, "Condition \"p_priority > RENDER_PRIORITY_MAX\" is true." },
		{ -128, -128, nullptr },
		{ -129, -128, "Condition \"p_priority < RENDER_PRIORITY_MIN\" is true." },
	};
	for (const auto &c : cases) {
		// Cleared for each row, so the count below covers this one write.
		errors.clear();
		m->set_render_priority(c.value);
		EXPECT_EQ(m->get_render_priority(), c.kept);
		EXPECT_EQ(errors.count(), c.report ? 1u : 0u);
		if (c.report) {
			EXPECT_TRUE(errors.has(c.report));
		}
	}
	EXPECT_EQ(m->get_save_class(), String("Material"));
	EXPECT_EQ(m->get_base_extension(), String("material"));
}

// The usage of "next_pass" in a material's property list.
uint32_t _next_pass_usage(Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "next_pass") {
			return E->get().usage;
		}
	}
	// Differs from both 0 and the default usage, so a property missing from the list fails either
	// comparison.
	return 0xffffffff;
}

using ShaderMaterialParams = MaterialServerFixture;

// Whether the object took the property write.
bool _sets(Object *p_object, const char *p_name, const Variant &p_value) {
	// set() reports its outcome only through this flag.
	bool valid = false;
	p_object->set(p_name, p_value, &valid);
	return valid;
}

TEST_F(ShaderMaterialParams, ParamsGoStraightToTheServerMaterial) {
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	EXPECT_FALSE(_sets(m.ptr(), "shader_param/speed", 1.0)); // no shader: not handled
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_SPATIAL);
	// The property stays in the list with a usage of 0 unless the shader is spatial; having no
	// shader counts as not spatial here, although the mode reads as spatial.
	EXPECT_EQ(_next_pass_usage(m.ptr()), 0u);
	EXPECT_FALSE(m->property_can_revert("shader_param/speed"));
	// The direct setter takes the bare uniform name and needs no listing, so it works before a
	// shader is set.
	m->set_shader_param("speed", 3.0); // still reaches the server
	EXPECT_EQ(double(m->get_shader_param("speed")), 3.0);

	Ref<Shader> shader = memnew(Shader);
	shader->set_code("shader_type canvas_item; uniform float speed = 2.0; uniform float plain; uniform sampler2D noise;");
	m->set_shader(shader);
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(_next_pass_usage(m.ptr()), 0u);

	List<PropertyInfo> list;
	m->get_property_list(&list);
	int params = 0;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// The comparison adds 1 for a match and 0 otherwise.
		params += String(E->get().name).begins_with("shader_param/");
	}
	EXPECT_EQ(params, 3);

	EXPECT_TRUE(_sets(m.ptr(), "shader_param/speed", 5.0));
	EXPECT_EQ(double(m->get("shader_param/speed")), 5.0);
	// Revertible because the value 5.0 differs from the default 2.0 in the code. Once the value is
	// cleared, the property reads 2.0 and there is nothing left to revert.
	EXPECT_TRUE(m->property_can_revert("shader_param/speed"));
	EXPECT_EQ(double(m->property_get_revert("shader_param/speed")), 2.0);
	EXPECT_TRUE(_sets(m.ptr(), "shader_param/speed", Variant())); // clears: the default shows
	EXPECT_EQ(double(m->get("shader_param/speed")), 2.0);
	EXPECT_FALSE(m->property_can_revert("shader_param/speed"));
	EXPECT_FALSE(m->property_can_revert("shader_param/plain")); // no default
	EXPECT_EQ(m->property_get_revert("shader_param/plain").get_type(), Variant::NIL);

	// Older names reach any uniform; the revert queries take only listed names.
	EXPECT_TRUE(_sets(m.ptr(), "param/other", 7.0));
	// The prefix is cut off and the rest is used as the name. "other" isn't declared in the code,
	// yet its value is kept and can be read back under either prefix.
	EXPECT_EQ(double(m->get_shader_param("other")), 7.0);
	EXPECT_EQ(double(m->get("shader_param/other")), 7.0);
	EXPECT_FALSE(m->property_can_revert("param/speed"));
	// Nothing is left after the prefix, so there is no uniform to name and the write is refused.
	EXPECT_FALSE(_sets(m.ptr(), "param/", 1.0));
	EXPECT_FALSE(_sets(m.ptr(), "shader_param/", 1.0));
	// Starts as true, so get() itself has to report the unknown name.
	bool valid = true;
	m->get("unrelated", &valid);
	EXPECT_FALSE(valid);

	List<String> options;
	// Argument 1 is the value, which gets no suggestions; argument 0 is the name and gets the
	// uniforms in quotes.
	m->get_argument_options("set_shader_param", 1, &options);
	EXPECT_TRUE(options.empty());
	m->get_argument_options("get_shader_param", 0, &options);
	ASSERT_EQ(options.size(), 3);
	EXPECT_EQ(options.front()->get(), String("\"speed\""));

	// Changing the code of the shared shader is enough to reveal the next pass; the material needs
	// no second set_shader().
	shader->set_code("shader_type spatial;");
	EXPECT_EQ(_next_pass_usage(m.ptr()), uint32_t(PROPERTY_USAGE_DEFAULT));
	ShaderChangeCounter::ensure_registered();
	ShaderChangeCounter counter;
	m->connect("changed", &counter, "changed");
	m->set_shader(shader);
	m->set_shader(shader);
	EXPECT_EQ(counter.count, 2); // rebinds and tells every time
	// Read from the server's own storage, to show that the binding went beyond the material
	// object.
	EXPECT_EQ(driver->param_storage.material_get_shader(m->get_rid()), shader->get_rid());
	m->set_shader(Ref<Shader>());
	EXPECT_FALSE(driver->param_storage.material_get_shader(m->get_rid()).is_valid());
	EXPECT_EQ(double(m->get_shader_param("other")), 7.0); // values stay on the server
	// The counter was declared after the material and is destroyed first, so the connection has to
	// go before that.
	m->disconnect("changed", &counter, "changed");
}

} // namespace

} // namespace QV_TEST_UNIT
