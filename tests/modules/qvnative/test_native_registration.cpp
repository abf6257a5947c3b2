// Start-up and shut-down of native extensions: the singleton libraries the
// settings list, the ones they disable, and what a library without the
// singleton entry gets.

#include "core/io/resource_loader.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

class NativeRegistrationTest : public NativeFixture {
protected:
	void SetUp() override {
		// Registration itself is what these tests drive.
		settings.reset(new RootedSettings(dir.str()));
		for (const char *lib : { "basic", "plain" }) {
			dir.write(std::string("lib") + lib + ".so", native_lib_bytes(lib));
			dir.write(std::string(lib) + ".qvnlib", std::string("[general]\n\nload_once=false\n\n[entry]\n\n64=\"res://lib") + lib + ".so\"\n");
		}
	}
	void TearDown() override { settings.reset(); }

	// The counters of the basic library, read with a handle of the test's
	// own (the module's stays as it is).
	int lib_counter(const char *p_lib, const char *p_name) {
		Ref<QVNative> probe = native_for(describe(String("res://lib") + p_lib + ".so", false));
		EXPECT_TRUE(probe->initialize());
		const int value = counter(probe, p_name);
		probe->terminate();
		return value;
	}
	int basic_counter(const char *p_name) { return lib_counter("basic", p_name); }
};

TEST_F(NativeRegistrationTest, ListedSingletonsStartAndTerminateAtShutDown) {
	PoolStringArray singletons; // a pool array counts as the same list
	singletons.push_back("res://basic.qvnlib");
	singletons.push_back("res://basic.qvnlib");
	singletons.push_back("res://plain.qvnlib");
	singletons.push_back("res://missing.qvnlib");
	settings->set("qvnative/singletons", singletons);
	Array disabled;
	disabled.push_back("res://PLAIN.qvnlib");
	disabled.push_back(3);
	settings->set("qvnative/singletons_disabled", disabled);

	ErrorCapture errors;
	register_qvnative_types();
	EXPECT_TRUE(errors.has("No quoven_qvnative_singleton in \"res://libplain.so\" found"));
	EXPECT_TRUE(errors.has("No library set for this platform")); // a missing file loads as an empty description
	// The probe's own init counts once more; the library is open twice over.
	EXPECT_EQ(basic_counter("basic_init_calls"), 3);
	EXPECT_EQ(basic_counter("basic_singleton_calls"), 2);
	EXPECT_EQ(ResourceLoader::load("res://basic.qvnlib")->get_class(), "QVNativeLibrary");

	// Shut-down terminates both starts; a probe holding the library open
	// across it sees them.
	Ref<QVNative> probe = native_for(describe("res://libbasic.so", false));
	ASSERT_TRUE(probe->initialize());
	int *terminates = symbol<int>(probe, "basic_terminate_calls");
	const int before = *terminates; // the earlier probes' own
	unregister_qvnative_types();
	EXPECT_EQ(*terminates, before + 2);
	probe->terminate();

	// The library without the entry was initialised once and never closed:
	// a probe's own init counts on from there.
	EXPECT_EQ(lib_counter("plain", "plain_init_calls"), 2);
}

TEST_F(NativeRegistrationTest, DisabledPathsAreSkippedAndNoSettingsLoadNothing) {
	register_qvnative_types();
	unregister_qvnative_types();
	EXPECT_TRUE(QVNativeLibrary::loaded_libraries.empty());

	Array singletons;
	singletons.push_back("res://basic.qvnlib");
	settings->set("qvnative/singletons", singletons);
	settings->set("qvnative/singletons_disabled", singletons);
	ErrorCapture errors;
	register_qvnative_types();
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(basic_counter("basic_init_calls"), 1); // only the probe's
	unregister_qvnative_types();
}

} // namespace QV_TEST_UNIT
