#ifndef QV_TEST_NATIVE_FIXTURE_H
#define QV_TEST_NATIVE_FIXTURE_H

// A game folder for native library tests: a fresh "res://" root holding
// copies of the C test libraries (built from the shipped header alone), the
// module registered around each test, and helpers to describe, open and
// read back a library.

#include "core/io/resource_loader.h"
#include "core/templates/pool_vector.h"
#include "modules/qvnative/include/quoven_native.h"
#include "modules/qvnative/qvnative.h"
#include "modules/qvnative/register_types.h"
#include "tests/support/error_capture.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::string native_lib_bytes(const std::string &p_name) {
	std::ifstream in(std::string(QV_NATIVE_TEST_LIBS) + "/lib" + p_name + ".so", std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

class NativeFixture : public testing::Test {
protected:
	TempDir dir;
	std::unique_ptr<RootedSettings> settings;

	void SetUp() override {
		settings.reset(new RootedSettings(dir.str()));
		for (const char *lib : { "basic", "plain", "no_init", "needs_newer", "values", "classes", "language", "decoder", "netpeer", "xr", "threads" }) {
			dir.write(std::string("lib") + lib + ".so", native_lib_bytes(lib));
		}
		register_qvnative_types();
	}
	void TearDown() override {
		unregister_qvnative_types();
		EXPECT_TRUE(QVNativeLibrary::loaded_libraries.empty()) << "a test left a load-once library open";
		settings.reset();
	}

	// A description whose only entry, for every 64-bit platform, is p_path.
	static Ref<QVNativeLibrary> describe(const String &p_path, bool p_load_once = true) {
		Ref<QVNativeLibrary> lib;
		lib.instance();
		lib->set_load_once(p_load_once);
		lib->set("entry/64", p_path);
		return lib;
	}
	static Ref<QVNative> native_for(const Ref<QVNativeLibrary> &p_lib) {
		Ref<QVNative> native;
		native.instance();
		native->set_library(p_lib);
		return native;
	}
	// The address of a library symbol (the native must be initialized).
	template <class T>
	static T *symbol(const Ref<QVNative> &p_native, const char *p_name) {
		void *address = nullptr;
		EXPECT_EQ(p_native->get_symbol(p_name, address, false), OK) << p_name;
		return reinterpret_cast<T *>(address);
	}
	static int counter(const Ref<QVNative> &p_native, const char *p_name) {
		int *value = symbol<int>(p_native, p_name);
		return value ? *value : -1;
	}
};

#endif // QV_TEST_NATIVE_FIXTURE_H
