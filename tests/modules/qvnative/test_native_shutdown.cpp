// Module shut-down, seen from the terminate entries of the libraries it
// closes: a singleton that supplies a script language still finds the
// language in place and may drop the scripts and instances of it that it
// holds; a script library the native script language closes finds the
// language's file loader gone already.

#include "core/object/script_language.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_script.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <dlfcn.h>

#include <string>

namespace QV_TEST_UNIT {

namespace {

// What a library holds until its terminate entry runs, and what that entry
// saw.
struct HeldAtTerminate {
	PluginScriptLanguage *language = nullptr;
	Ref<PluginScript> script;
	Object *owner = nullptr;
	const char *log = nullptr; // the library's own
	std::string log_after; // read before the library closes
	bool ran = false;
	bool language_registered = false;
	bool loader_registered = false;
	bool qvns_loadable = false;
};
HeldAtTerminate held;

bool pluginscript_listed(PluginScriptLanguage *p_language) {
	for (List<PluginScriptLanguage *>::Element *E = pluginscript_languages().front(); E; E = E->next()) {
		if (E->get() == p_language) {
			return true;
		}
	}
	return false;
}

void language_terminates() {
	held.ran = true;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		held.language_registered = held.language_registered || ScriptServer::get_language(i) == held.language;
	}
	if (!pluginscript_listed(held.language)) {
		return; // destroyed already: the test fails on what it saw
	}
	for (int i = 0; i < ResourceLoader::get_resource_format_loader_count(); i++) {
		held.loader_registered = held.loader_registered || ResourceLoader::get_resource_format_loader(i) == held.language->get_resource_loader();
	}
	// The instance's and the script's finish run in the library.
	memdelete(held.owner);
	held.owner = nullptr;
	held.script.unref();
	held.log_after = held.log;
}

bool qvns_loadable() {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("NativeScript", &extensions);
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get() == "qvns") {
			return true;
		}
	}
	return false;
}

void classes_terminates() {
	held.ran = true;
	held.qvns_loadable = qvns_loadable();
}

} // namespace

class NativeShutdownTest : public NativeFixture {
protected:
	void SetUp() override {
		// Each test drives the shut-down itself.
		settings.reset(new RootedSettings(dir.str()));
		for (const char *lib : { "language", "classes" }) {
			dir.write(std::string("lib") + lib + ".so", native_lib_bytes(lib));
		}
	}
	void TearDown() override {
		held = HeldAtTerminate();
		settings.reset();
	}
};

TEST_F(NativeShutdownTest, ASingletonTerminatesWhileItsScriptLanguageIsRegistered) {
	dir.write("language.qvnlib", "[general]\n\nload_once=true\n\n[entry]\n\n64=\"res://liblanguage.so\"\n");
	Array singletons;
	singletons.push_back("res://language.qvnlib");
	settings->set("qvnative/singletons", singletons);
	ErrorCapture errors;
	register_qvnative_types();
	ASSERT_EQ(pluginscript_languages().size(), 1);
	held.language = pluginscript_languages().front()->get();
	const void *code = reinterpret_cast<const void *>(held.language->get_desc().init);
	Dl_info info;
	ASSERT_NE(dladdr(code, &info), 0);
	const std::string file = info.dli_fname;
	void *library = QVNative::library_holding(code);
	ASSERT_NE(library, nullptr);
	auto hook = reinterpret_cast<void (**)()>(dlsym(library, "language_on_terminate"));
	held.log = reinterpret_cast<const char *>(dlsym(library, "language_log"));
	ASSERT_NE(hook, nullptr);
	ASSERT_NE(held.log, nullptr);
	*hook = language_terminates;

	held.script = Ref<PluginScript>(Object::cast_to<PluginScript>(held.language->create_script()));
	held.script->set_source_code("method add\n");
	ASSERT_EQ(held.script->reload(), OK);
	held.owner = memnew(Object);
	held.owner->set_script(held.script.ptr());
	ASSERT_NE(held.owner->get_script_instance(), nullptr);

	unregister_qvnative_types();
	EXPECT_TRUE(held.ran);
	EXPECT_TRUE(held.language_registered);
	EXPECT_TRUE(held.loader_registered);
	EXPECT_NE(held.log_after.find("instance finish;script finish 1;"), std::string::npos) << held.log_after;
	// The library is unloaded, and what went after the close did not reach it.
	EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		EXPECT_NE(ScriptServer::get_language(i)->get_name(), "Tiny");
	}
	EXPECT_TRUE(pluginscript_languages().empty());
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(NativeShutdownTest, AScriptLibraryClosesAfterTheNativeScriptFilesAreUnhooked) {
	ErrorCapture errors; // the library's deliberate mistakes
	register_qvnative_types();
	Ref<NativeScript> script;
	script.instance();
	script->set_class_name("Counter");
	script->set_library(describe("res://libclasses.so", false));
	ASSERT_TRUE(script->can_instance());
	Ref<QVNative> native = NativeScriptLanguage::singleton->natives_by_library["res://libclasses.so"];
	ASSERT_TRUE(native.is_valid());
	*symbol<void (*)()>(native, "classes_on_terminate") = classes_terminates;
	ASSERT_TRUE(qvns_loadable());
	native.unref();
	script.unref();

	unregister_qvnative_types();
	EXPECT_TRUE(held.ran);
	EXPECT_FALSE(held.qvns_loadable);
}

} // namespace QV_TEST_UNIT
