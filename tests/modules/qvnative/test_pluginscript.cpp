// A script language supplied by a C library (liblanguage, built from the
// shipped header alone): the descriptor checks at registration, the
// language's answers, scripts filled from the library's manifests, their
// instances, and the language's files.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "modules/qvnative/pluginscript/pluginscript_instance.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_loader.h"
#include "modules/qvnative/pluginscript/pluginscript_script.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Each test runs with liblanguage opened without load-once and with the one language it registers
// while loading. What the library was asked to do is read back through its exported counters and
// its text log, so most checks pair an engine call with the trace that call left in the library.
class PluginScriptTest : public NativeFixture {
protected:
	Ref<QVNative> native;
	PluginScriptLanguage *language = nullptr;

	// The count is asserted before front() is used, since an empty list has no front element. When
	// an assertion here fails, gtest skips the test body but still runs TearDown, which needs
	// native to have been assigned.
	void SetUp() override {
		NativeFixture::SetUp();
		native = native_for(describe("res://liblanguage.so", false));
		ASSERT_TRUE(native->initialize());
		ASSERT_EQ(pluginscript_languages().size(), 1);
		language = pluginscript_languages().front()->get();
	}
	// The languages go first because they forward to callbacks whose code lives in the library;
	// terminating closes that library.
	void TearDown() override {
		pluginscript_unregister_languages();
		native->terminate();
		native.unref();
		NativeFixture::TearDown();
	}

	// Returns what the library logged since the last call and empties the log, so each expectation
	// sees just the entries of the steps before it. The text is copied out before the first byte
	// is zeroed, because log points into the library's own buffer and not at a copy.
	std::string take_log() const {
		char *log = symbol<char>(native, "language_log");
		std::string text = log ? log : "";
		if (log) {
			log[0] = 0;
		}
		return text;
	}
	// Makes a script bound to this language with its source set but not yet read: the tables stay
	// empty and can_instance() false until the test calls reload().
	Ref<PluginScript> script_of(const char *p_source) const {
		Ref<PluginScript> script = Ref<PluginScript>(Object::cast_to<PluginScript>(language->create_script()));
		script->set_source_code(p_source);
		return script;
	}
	// Keeps the list's order, so comparisons against the result also check the order in which the
	// library gave the entries. Standard strings let gtest compare and print them.
	static std::vector<std::string> texts(const List<String> &p_list) {
		std::vector<std::string> out;
		for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
			out.push_back(E->get().utf8().get_data());
		}
		return out;
	}
};

// The argument picks which field the library leaves out. Each refusal gives two reports, first the
// failed check and then the registering caller's "Method failed.", and the language count stays at
// the one from SetUp.
TEST_F(PluginScriptTest, IncompleteDescriptorsAreRefusedAtTheFirstMissingField) {
	const struct {
		int which;
		const char *message;
	} cases[] = {
		{ 0, "Condition \"!desc->name || desc->name == String()\" is true. Returned: ERR_BUG" },
		{ 1, "Condition \"!desc->recognized_extensions || !desc->recognized_extensions[0]\" is true. Returned: ERR_BUG" },
		{ 2, "Condition \"!desc->script_desc.instance_desc.call_method\" is true. Returned: ERR_BUG" },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		symbol<void(int)>(native, "language_register_broken")(c.which);
		// Fatal, because the lines below index both reports.
		ASSERT_EQ(errors.count(), 2u) << c.which;
		EXPECT_EQ(errors.errors[0].error, c.message);
		EXPECT_EQ(errors.errors[0].function, "_check_language_desc");
		EXPECT_EQ(errors.errors[1].error, "Method failed.");
		EXPECT_EQ(pluginscript_languages().size(), 1);
	}
}

TEST_F(PluginScriptTest, TheLanguageForwardsToItsDescriptor) {
	EXPECT_EQ(language->get_name(), "Tiny");
	EXPECT_EQ(language->get_type(), "PluginScript");
	EXPECT_EQ(language->get_extension(), "tiny");
	// A newly registered language is appended, so it sits at the last index.
	EXPECT_EQ(ScriptServer::get_language(ScriptServer::get_language_count() - 1), language);
	// The counter reads 1 after this explicit call, which shows that registering alone had not
	// called the library's init.
	language->init();
	EXPECT_EQ(counter(native, "language_init_calls"), 1);

	List<String> words;
	// A word already in the list shows that the language appends to what the caller passes and
	// does not clear it.
	words.push_back("kept");
	language->get_reserved_words(&words);
	language->get_string_delimiters(&words); // none given
	EXPECT_EQ(texts(words), (std::vector<std::string>{ "kept", "method", "property" }));
	List<String> extensions;
	language->get_recognized_extensions(&extensions);
	EXPECT_EQ(texts(extensions), (std::vector<std::string>{ "tiny", "tny" }));
	// The language recognizes both extensions, but its resource loader offers just the main one,
	// the same that get_extension() returns.
	List<String> loadable;
	language->get_resource_loader()->get_recognized_extensions(&loadable);
	EXPECT_EQ(texts(loadable), (std::vector<std::string>{ "tiny" }));

	int line = 0, column = 0;
	String error;
	List<String> functions;
	EXPECT_FALSE(language->validate("x", line, column, error, "res://a.tiny", &functions));
	EXPECT_EQ(line, 3);
	EXPECT_EQ(texts(functions), (std::vector<std::string>{ "second", "first" }));

	List<ScriptCodeCompletionOption> options;
	// Starts false so that the true checked below must have been written by the library's answer.
	bool force = false;
	String hint;
	EXPECT_EQ(language->complete_code("x", "res://a.tiny", nullptr, &options, force, hint), OK);
	ASSERT_EQ(options.size(), 3);
	EXPECT_EQ(options.back()->get().display, "30");
	EXPECT_EQ(options.back()->get().kind, 9);
	EXPECT_TRUE(force);

	// Callbacks the library left out give the fixed answers.
	EXPECT_EQ(language->debug_get_error(), "Nothing");
	EXPECT_EQ(language->debug_get_stack_level_count(), 1);
	EXPECT_EQ(language->find_function("f", "code"), -1);
	EXPECT_EQ(language->make_function("A", "f", PoolVector<String>()), "");

	language->add_global_constant("PI", 3);
	// The log holds this entry alone, so the earlier calls in this test wrote none.
	EXPECT_EQ(take_log(), "constant PI;");
	// The library fills the class name and the base name into its template text, and the result
	// comes back as a script already bound to this language.
	Ref<Script> made = language->get_template("Hero", "Reference");
	EXPECT_EQ(made->get_source_code(), "base Reference\nline Hero 1\n");
	EXPECT_EQ(made->get_language(), language);
}

TEST_F(PluginScriptTest, ReloadFillsTheTablesFromTheManifest) {
	// The source is a manifest the library parses line by line. "method add 1" gives add the rpc
	// mode 1, "method quiet" has no number and gets 0, and "property speed 2 3" gives type 2, read
	// back as Variant::INT, and rset mode 3.
	Ref<PluginScript> script = script_of("base Object\nmethod add 1\nmethod quiet\nproperty speed 2 3\nsignal hit\nline speed 4\ntool\n");
	EXPECT_FALSE(script->can_instance());
	ASSERT_EQ(script->reload(), OK);
	EXPECT_TRUE(script->can_instance());
	EXPECT_TRUE(script->is_tool());
	EXPECT_EQ(String(script->get_instance_base_type()), "Object");
	EXPECT_TRUE(script->has_method("add"));
	EXPECT_TRUE(script->has_script_signal("hit"));
	EXPECT_EQ(script->get_rpc_mode("add"), 1);
	EXPECT_EQ(script->get_rpc_mode("quiet"), 0);
	EXPECT_EQ(script->get_rset_mode("speed"), 3);
	EXPECT_EQ(script->get_member_line("speed"), -1);
	// A value set beforehand shows that a false result leaves the caller's variant as it was.
	Variant value = 9;
	EXPECT_FALSE(script->get_property_default_value("speed", value));
	EXPECT_EQ(value, Variant(9));
	List<PropertyInfo> properties;
	script->get_script_property_list(&properties);
	ASSERT_EQ(properties.size(), 1);
	EXPECT_EQ(properties.front()->get().type, Variant::INT);

	// A later manifest adds and overwrites but never removes.
	script->set_source_code("method other\n");
	// The log below gives the order: the old script data (1) is finished before the library is
	// asked to init the new data (2).
	ASSERT_EQ(script->reload(), OK);
	EXPECT_TRUE(script->has_method("quiet"));
	EXPECT_TRUE(script->has_method("other"));
	EXPECT_EQ(take_log(), "script init 1;script finish 1;script init 2;");

	// A manifest refused for its base leaves the data that came with it to
	// the library: the script keeps none and finishes none.
	ErrorCapture errors;
	// The rows share one script and depend on their order. The first finishes data 2 and then
	// fails, so the script holds nothing when the second starts and that row logs no finish. The
	// ids go from 2 to 4 because the failing init in between logs nothing.
	const struct {
		const char *source;
		Error result;
		const char *report;
		const char *log;
	} refused[] = {
		{ "fail\n", ERR_PARSE_ERROR, "", "script finish 2;" },
		{ "base res://nowhere.tiny\n", ERR_PARSE_ERROR, "Method failed. Returning: ERR_PARSE_ERROR", "script init 4;" },
	};
	for (const auto &c : refused) {
		script->set_source_code(c.source);
		EXPECT_EQ(script->reload(), c.result) << c.source;
		// The script could be instanced before the loop, so a failed reload also withdraws that.
		EXPECT_FALSE(script->can_instance()) << c.source;
		// An empty report means the row has no message to look for. The capture is shared by the
		// rows, so has() searches everything reported so far.
		if (*c.report) {
			EXPECT_TRUE(errors.has(c.report)) << c.source;
		}
		EXPECT_EQ(take_log(), c.log) << c.source;
	}
	// The refused manifest's data is the only one the library still holds.
	EXPECT_EQ(symbol<int()>(native, "language_release_unfinished")(), 1);
	// A script made without create_script() has no language to ask, so reload refuses before it
	// reaches any callback.
	Ref<PluginScript> unbound;
	unbound.instance();
	EXPECT_EQ(unbound->reload(), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.last(), "Condition \"!_language\" is true. Returned: ERR_UNCONFIGURED");
}

TEST_F(PluginScriptTest, InstancesForwardToTheLibraryWithTheirData) {
	Ref<PluginScript> script = script_of("method add\nproperty speed 2 3\n");
	ASSERT_EQ(script->reload(), OK);
	// Made on the heap because the test deletes it by hand below, to watch what the library is
	// told when an owner dies.
	Object *owner = memnew(Object);
	// Setting the script is what creates the instance, which needs the successful reload above.
	owner->set_script(script.ptr());
	ScriptInstance *instance = owner->get_script_instance();
	ASSERT_NE(instance, nullptr);
	EXPECT_TRUE(script->instance_has(owner));
	EXPECT_EQ(instance->get_owner(), owner);

	EXPECT_TRUE(instance->set("speed", 12));
	Variant speed;
	EXPECT_TRUE(instance->get("speed", speed));
	EXPECT_EQ(speed, Variant(12));
	EXPECT_FALSE(instance->set("other", 1));
	// Starts true, so the false for an unknown property must be written by the call, and the true
	// for speed must be written back after it.
	bool valid = true;
	EXPECT_EQ(instance->get_property_type("other", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(instance->get_property_type("speed", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_EQ(instance->get_rset_mode("speed"), 3);

	const Variant a = 2, b = 40;
	const Variant *args[2] = { &a, &b };
	Variant::CallError err;
	// The library adds the two arguments, 2 + 40 = 42, and the variants behind the pointers stay
	// owned by the caller.
	EXPECT_EQ(instance->call("add", args, 2, err), Variant(42));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(instance->call("nothing", args, 0, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	instance->call_multilevel("nothing", args, 0); // the error is dropped
	// Drops the entries from loading and instancing, so the next check sees the notification
	// alone.
	take_log();
	instance->notification(13);
	EXPECT_EQ(take_log(), "notification 13;");
	EXPECT_TRUE(instance->refcount_decremented()); // no callback: the object may go

	// A reload that keeps state finishes the old script data at once; the
	// live instance keeps its own data.
	ErrorCapture errors;
	// Refused while a live instance exists, before anything is touched: the log checked below
	// holds entries of the second reload only.
	EXPECT_EQ(script->reload(false), ERR_ALREADY_IN_USE);
	EXPECT_EQ(errors.last(), "Condition \"!p_keep_state && _instances.size()\" is true. Returned: ERR_ALREADY_IN_USE");
	EXPECT_EQ(script->reload(true), OK);
	EXPECT_EQ(take_log(), "script finish 1;script init 2;");
	// Returns the id of the script data this instance was created with. It is still 1 although the
	// script itself now holds data 2.
	EXPECT_EQ(instance->call("script_id", args, 0, err), Variant(1));

	// Deleting the owner first sends the instance a last notification and then finishes its data,
	// in that order.
	memdelete(owner);
	EXPECT_EQ(take_log(), "notification 1;instance finish;");
	EXPECT_FALSE(script->instance_has(owner));
}

TEST_F(PluginScriptTest, RefusedInstancesAndNew) {
	Ref<PluginScript> refusing = script_of("refuse\n");
	ASSERT_EQ(refusing->reload(), OK);
	ErrorCapture errors;
	Object owner;
	// The manifest loads, but the library returns no instance data. That counts as a failed init:
	// the finish callback still runs, without data, and the owner is taken off the script's list
	// again.
	EXPECT_EQ(refusing->instance_create(&owner), nullptr);
	EXPECT_TRUE(errors.has("Condition \"_data == __null\" is true. Returned: false"));
	EXPECT_NE(take_log().find("instance finish (none);"), std::string::npos);
	EXPECT_FALSE(refusing->instance_has(&owner));

	Ref<PluginScript> typed = script_of("base Reference\n");
	ASSERT_EQ(typed->reload(), OK);
	errors.clear();
	// The base type is checked before the library is asked: the script wants a Reference and the
	// owner is a plain Object, so there is exactly one report.
	EXPECT_EQ(typed->instance_create(&owner), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].message, "Script inherits from native type 'Reference', so it can't be instanced in object of type: 'Object'");

	Variant::CallError err;
	const Variant one = 1, two = 2;
	const Variant *args[2] = { &one, &two };
	// Unlike instance_create, _new makes the object itself from the script's base type, so the
	// result is a Reference. Arguments are reported as unsupported, yet the call still succeeds.
	Variant made = typed->_new(args, 2, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_NE(Object::cast_to<Reference>((Object *)made), nullptr);
	EXPECT_EQ(errors.last(), "PluginScript doesn't support arguments in the constructor");
	// Drops the reference held by the variant, and with it the new object, before the test goes
	// on.
	made = Variant();

	Ref<PluginScript> broken = script_of("fail\n");
	// The result is ignored on purpose: the script only has to be one that cannot be instanced.
	broken->reload();
	EXPECT_EQ(broken->_new(args, 0, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
}

TEST_F(PluginScriptTest, FilesAreTheSourceTextInUtf8) {
	// The two bytes \xc3\xa9 are one accented letter in UTF-8. Saving must give back the same
	// bytes, so the text survives decoding and encoding.
	dir.write("a.tiny", "method add\nmethod tr\xc3\xa9s\n");
	Ref<PluginScript> loaded = ResourceLoader::load("res://a.tiny");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_TRUE(loaded->can_instance());
	EXPECT_EQ(loaded->get_path(), "res://a.tiny");
	EXPECT_EQ(ResourceSaver::save("res://b.tiny", loaded), OK);
	EXPECT_EQ(dir.read("b.tiny"), "method add\nmethod tr\xc3\xa9s\n");

	// The explicit length keeps the zero byte in the middle: 11 bytes, the zero, 12 more bytes and
	// the literal's own terminator make 25. The source ends at the first zero, so just the first
	// 11 bytes are kept.
	dir.write("cut.tiny", std::string("method add\n\0method gone\n", 25));
	Ref<PluginScript> cut = ResourceLoader::load("res://cut.tiny");
	ASSERT_TRUE(cut.is_valid());
	EXPECT_EQ(cut->get_source_code(), "method add\n");

	ErrorCapture errors;
	// The bytes \xff and \xfe cannot occur in valid UTF-8, so the file exists but cannot be turned
	// into source text.
	dir.write("bad.tiny", "method \xff\xfe\n");
	ResourceFormatLoaderPluginScript *loader = language->get_resource_loader().ptr();
	Error err = OK;
	EXPECT_TRUE(loader->load(dir.str("bad.tiny"), "res://bad.tiny", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	// The saver takes plugin scripts only and refuses another kind of resource by its type.
	EXPECT_EQ(language->get_resource_saver()->save(dir.str("c.tiny"), Ref<QVNativeLibrary>(memnew(QVNativeLibrary)), 0), ERR_INVALID_PARAMETER);

	// Loading a path whose script is still cached gives a second script
	// that cannot take the path over; the first keeps it.
	errors.clear();
	// Calling the loader directly goes past the cache that ResourceLoader would consult. err still
	// holds the earlier failure, so the OK below shows that the loader writes it on success too.
	Ref<PluginScript> second = loader->load(dir.str("a.tiny"), "res://a.tiny", &err);
	ASSERT_TRUE(second.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(errors.has("Condition \"exists\" is true."));
	EXPECT_EQ(second->get_path(), "");
	EXPECT_EQ(loaded->get_path(), "res://a.tiny");
	EXPECT_EQ(Ref<PluginScript>(ResourceLoader::load("res://a.tiny")), loaded);

	// The extension is matched without regard to case and only at the very end of the path. The
	// language's second extension, tny, is not claimed by the loader.
	const struct {
		const char *path;
		const char *type;
	} paths[] = { { "a.tiny", "PluginScript" }, { "a.TINY", "PluginScript" }, { "a.tny", "" }, { "a.tiny.bak", "" } };
	for (const auto &c : paths) {
		EXPECT_EQ(loader->get_resource_type(c.path), c.type) << c.path;
	}
	EXPECT_TRUE(loader->handles_type("PluginScript"));
	// The loader answers for its own type and for Script, but not for the wider Resource.
	EXPECT_TRUE(loader->handles_type("Script"));
	EXPECT_FALSE(loader->handles_type("Resource"));
}

} // namespace QV_TEST_UNIT
