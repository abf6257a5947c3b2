// The library object against real shared libraries compiled from C: the
// init options and tables a library sees, load-once sharing, the entry
// points, native calls, and every way a library can fail to load.

#include "core/base/memory.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <cstddef>

namespace QV_TEST_UNIT {

// QVNativeLibrary::loaded_libraries is static and outlives a single test. Tests that open a
// library therefore terminate their holders before they end, or the counts checked elsewhere would
// be off.
class QVNativeTest : public NativeFixture {};

TEST_F(QVNativeTest, InitHandsOverTheTablesAndTerminateCallsTheEntryOnce) {
	Ref<QVNative> native = native_for(describe("res://libbasic.so", false));
	ASSERT_TRUE(native->initialize());
	EXPECT_EQ(counter(native, "basic_init_calls"), 1);
	EXPECT_EQ(counter(native, "basic_last_editor_hint"), 0);
	EXPECT_EQ(counter(native, "basic_opened_path_given"), 1);
	EXPECT_EQ(counter(native, "basic_walk_ok"), 1);
	EXPECT_EQ(counter(native, "basic_core_slots_filled"), 1);
	// Bit n stands for extension type n, so 0x7E, binary 0111 1110, has bits 1 to 6 set and bit 0
	// clear.
	EXPECT_EQ(*symbol<unsigned>(native, "basic_extension_types"), 0x7Eu); // types 1 to 6

	EXPECT_TRUE(native->terminate());
	EXPECT_FALSE(native->is_initialized());
	ErrorCapture errors;
	void *address = nullptr;
	// After terminate the object has no handle, so the lookup is refused with ERR_CANT_OPEN before
	// any symbol is searched for.
	EXPECT_EQ(native->get_symbol("basic_init_calls", address, false), ERR_CANT_OPEN);
	EXPECT_TRUE(errors.has("No valid library handle, can't get symbol from QVNative object"));
	// A second terminate is reported and returns false; it does not reach the library again.
	EXPECT_FALSE(native->terminate());
	EXPECT_TRUE(errors.has("No valid library handle, can't terminate QVNative object"));
}

TEST_F(QVNativeTest, LoadOnceSharesOneOpenedLibraryUntilTheLastHolderTerminates) {
	Ref<QVNativeLibrary> lib = describe("res://libbasic.so");
	Ref<QVNative> first = native_for(lib);
	Ref<QVNative> second = native_for(lib);
	ASSERT_TRUE(first->initialize());
	ASSERT_TRUE(second->initialize());
	// Read through the second holder: initializing it joined the opened library and did not run
	// the init entry again.
	EXPECT_EQ(counter(second, "basic_init_calls"), 1);
	ASSERT_EQ(QVNativeLibrary::loaded_libraries["res://libbasic.so"].size(), 2);

	// Still open for the second holder: its counters stay readable.
	int *terminates = symbol<int>(second, "basic_terminate_calls");
	EXPECT_TRUE(first->terminate());
	// The library's terminate entry waits for the last holder; the first one leaving just takes
	// itself off the list.
	EXPECT_EQ(*terminates, 0);
	EXPECT_EQ(counter(second, "basic_init_calls"), 1);
	EXPECT_EQ(second->call_native("standard_varcall", "basic_description_class", Array()), Variant("QVNativeLibrary"));

	// The same file under another path text is another library.
	Ref<QVNative> absolute = native_for(describe(dir.str("libbasic.so")));
	ASSERT_TRUE(absolute->initialize());
	EXPECT_EQ(QVNativeLibrary::loaded_libraries.size(), 2);
	EXPECT_TRUE(absolute->terminate());

	EXPECT_TRUE(second->terminate());
	EXPECT_TRUE(QVNativeLibrary::loaded_libraries.empty());
	// With the last holder gone the call gives nil instead of reaching into the closed library.
	EXPECT_EQ(second->call_native("standard_varcall", "basic_description_class", Array()), Variant());
}

// A load-once holder that terminated early still reaches the library while
// another holds it open; once the last holder has closed it, the early
// holder's native calls find nothing instead of looking into the closed
// handle. Whichever of the two opened the library.
TEST_F(QVNativeTest, AnEarlyHolderCallsNothingOnceTheLastOneClosedTheLibrary) {
	// The two orders are run separately because the opener and the sharer got their handle in
	// different ways, yet both must lose it once the library is closed.
	for (bool opener_first : { true, false }) {
		SCOPED_TRACE(opener_first ? "the opener terminates first" : "the sharer terminates first");
		Ref<QVNativeLibrary> lib = describe("res://libbasic.so");
		Ref<QVNative> opener = native_for(lib);
		Ref<QVNative> sharer = native_for(lib);
		ASSERT_TRUE(opener->initialize());
		ASSERT_TRUE(sharer->initialize());
		Ref<QVNative> early = opener_first ? opener : sharer;
		Ref<QVNative> last = opener_first ? sharer : opener;
		EXPECT_TRUE(early->terminate());
		// The early holder has terminated, but the library is still held open by last, so the call
		// gets through.
		EXPECT_EQ(early->call_native("standard_varcall", "basic_description_class", Array()), Variant("QVNativeLibrary"));
		EXPECT_TRUE(last->terminate());
		ErrorCapture errors;
		EXPECT_EQ(early->call_native("standard_varcall", "basic_description_class", Array()), Variant());
		EXPECT_EQ(last->call_native("standard_varcall", "basic_description_class", Array()), Variant());
		// The calls that find nothing do so silently: nil is the whole answer, without a report.
		EXPECT_EQ(errors.count(), 0u);
	}
}

TEST_F(QVNativeTest, WithoutLoadOnceEachInitializeCallsInitAgain) {
	Ref<QVNative> native = native_for(describe("res://libbasic.so", false));
	ASSERT_TRUE(native->initialize());
	ASSERT_TRUE(native->initialize()); // dlopen hands back the same library
	// The library's data was kept between the two calls, so its counter goes on to 2. Without
	// load-once there is no sharing list that would stop the second init.
	EXPECT_EQ(counter(native, "basic_init_calls"), 2);
	EXPECT_TRUE(QVNativeLibrary::loaded_libraries.empty());
	EXPECT_TRUE(native->terminate());
}

// The terminate entry is optional, unlike the init entry, whose absence makes initialize fail.
TEST_F(QVNativeTest, LibraryWithoutTerminateEntryTerminatesSilently) {
	Ref<QVNative> native = native_for(describe("res://libplain.so"));
	ASSERT_TRUE(native->initialize());
	ErrorCapture errors;
	EXPECT_TRUE(native->terminate());
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(QVNativeTest, LibrariesThatCannotLoadAreReportedAndLeftClosed) {
	dir.write("libtext.so", "this is not a shared library\n");
	// A description of a library the game has, as if read from the file named.
	auto read_from = [this](const char *p_path) {
		Ref<QVNativeLibrary> lib = describe("res://libbasic.so");
		lib->set_path(p_path, true);
		return lib;
	};
	struct Case {
		const char *name;
		Ref<QVNativeLibrary> lib;
		const char *message; // the last report; "" for the OS service's own
	} cases[] = {
		{ "no description", Ref<QVNativeLibrary>(), "No library set, can't initialize QVNative object" },
		{ "no entry for this platform", describe(""), "No library set for this platform" },
		{ "missing file", describe("res://libmissing.so"), "" },
		{ "not a library", describe("res://libtext.so"), "" },
		{ "no init entry", describe("res://libno_init.so"), "Failed to obtain quoven_qvnative_init symbol" },
		// A system library named by its absolute path is opened as given.
		{ "a system library", describe("/usr/lib/x86_64-linux-gnu/libm.so.6"), "Failed to obtain quoven_qvnative_init symbol" },
		{ "a description from user://", read_from("user://native.qvnlib"), "Library description \"user://native.qvnlib\" is not one of the game's own files, its library is not opened" },
		{ "a description from outside", read_from("/tmp/native.qvnlib"), "Library description \"/tmp/native.qvnlib\" is not one of the game's own files, its library is not opened" },
		{ "a resource inside one from outside", read_from("user://level.tres::3"), "Library description \"user://level.tres::3\" is not one of the game's own files, its library is not opened" },
	};
	// Every row must end in the same state: not initialized, at least one report, nothing to
	// terminate, and native calls that give nil.
	for (Case &c : cases) {
		Ref<QVNative> native = native_for(c.lib);
		ErrorCapture errors;
		EXPECT_FALSE(native->initialize()) << c.name;
		EXPECT_FALSE(native->is_initialized()) << c.name;
		ASSERT_GE(errors.count(), 1u) << c.name;
		// The system's own wording varies, so those rows only check that something was reported.
		if (*c.message) {
			EXPECT_EQ(errors.last(), c.message) << c.name;
		}
		EXPECT_FALSE(native->terminate()) << c.name;
		EXPECT_EQ(native->call_native("standard_varcall", "anything", Array()), Variant()) << c.name;
	}
	// These descriptions use load-once, so a failed load must not leave an entry behind that a
	// later holder would take for an open library.
	EXPECT_TRUE(QVNativeLibrary::loaded_libraries.empty());
	// One of the game's own files opens its library.
	Ref<QVNative> own = native_for(read_from("res://native.qvnlib"));
	EXPECT_TRUE(own->initialize());
	EXPECT_TRUE(own->terminate());
}

TEST_F(QVNativeTest, SymbolsAndNativeCalls) {
	Ref<QVNative> native = native_for(describe("res://libbasic.so"));
	ASSERT_TRUE(native->initialize());
	ErrorCapture errors;
	void *address = nullptr;
	// The last argument marks the symbol as optional. The result is the same either way; only the
	// report is left out.
	EXPECT_EQ(native->get_symbol("no_such_symbol", address, true), ERR_CANT_RESOLVE);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(native->get_symbol("no_such_symbol", address, false), ERR_CANT_RESOLVE);
	EXPECT_EQ(errors.count(), 1u);

	EXPECT_EQ(native->call_native("standard_varcall", "basic_description_class", Array()), Variant("QVNativeLibrary"));
	errors.clear();
	// An unknown call type is caught before the procedure matters: the name given here does exist
	// in the library.
	EXPECT_EQ(native->call_native("no_such_call_type", "basic_description_class", Array()), Variant());
	EXPECT_EQ(errors.last(), "No handler for native call type \"no_such_call_type\" found");
	EXPECT_EQ(native->call_native("standard_varcall", "no_such_procedure", Array()), Variant());
	EXPECT_TRUE(native->terminate());
}

TEST_F(QVNativeTest, SetLibraryOnlyOnce) {
	Ref<QVNativeLibrary> lib = describe("res://libbasic.so");
	Ref<QVNative> native = native_for(lib);
	ErrorCapture errors;
	// The first library stays in place and the second is refused, even though nothing has been
	// initialized yet.
	native->set_library(describe("res://libplain.so"));
	EXPECT_EQ(errors.last(), "Condition \"library.is_valid()\" is true.");
	EXPECT_EQ(native->get_library(), lib);
	// Scripts reach it through the property as well.
	EXPECT_EQ(native->get("library"), Variant(lib));
}

TEST_F(QVNativeTest, VersionMismatchAndLoadingErrorReportsNameTheLibrary) {
	Ref<QVNative> native = native_for(describe("res://libneeds_newer.so"));
	ErrorCapture errors;
	// Both reports below come from the library's init entry, through the callbacks in its options.
	// They do not make initialize fail.
	ASSERT_TRUE(native->initialize()); // the init entry's result is the library's business
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "Error loading QVNative file res://libneeds_newer.so: Extension \"core\" can't be loaded.\nGot version 1.2 but needs 1.3!");
	EXPECT_EQ(errors.errors[0].function, "qvnative_init");
	EXPECT_EQ(errors.errors[0].file, "res://libneeds_newer.so");
	EXPECT_EQ(errors.errors[0].line, 0);
	EXPECT_EQ(errors.errors[1].error, "Error loading QVNative file res://libneeds_newer.so: init failed");
	EXPECT_TRUE(native->terminate());
}

// A library compiled earlier finds each function by its offset in the table, so a moved, inserted
// or removed entry would make it call the wrong one. Needs no library and therefore no fixture.
TEST(QVNativeTablesTest, LayoutAndChainsAreTheBinaryInterface) {
	// A 40-byte head and 744 pointers of 8 bytes: 40 + 5952 = 5992. quoven_print, at index 743
	// below, is thus the last entry.
	EXPECT_EQ(sizeof(quoven_core_api_struct), 5992u);
	EXPECT_EQ(offsetof(quoven_core_api_struct, quoven_object_destroy), 40u + 730 * 8);
	EXPECT_EQ(offsetof(quoven_core_api_struct, quoven_print), 40u + 743 * 8);
	EXPECT_EQ(offsetof(quoven_core_api_struct_1_1, quoven_is_instance_valid), 24u + 29 * 8);
	EXPECT_EQ(offsetof(quoven_core_api_struct_1_2, quoven_instance_from_id), 24u + 17 * 8);
	EXPECT_EQ(sizeof(quoven_core_api_struct_1_1), 24u + 35 * 8);
	// The head is 24 bytes here, and 18 entries follow. quoven_instance_from_id has index 17, so
	// it closes this table.
	EXPECT_EQ(sizeof(quoven_core_api_struct_1_2), 24u + 18 * 8);
	EXPECT_EQ(sizeof(quoven_qvnative_init_options), 72u);
	EXPECT_EQ(offsetof(quoven_qvnative_init_options, report_version_mismatch), 32u);
	EXPECT_EQ(offsetof(quoven_qvnative_init_options, opened_library_path), 64u);
	EXPECT_EQ(sizeof(quoven_variant_call_error), 12u);
	EXPECT_EQ(sizeof(quoven_pluginscript_api_struct), 32u);

	// A variant image: type at 0, payload at 8; strings one pointer.
	Variant value = (int64_t)0x1122334455667788LL;
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&value);
	EXPECT_EQ(*reinterpret_cast<const uint32_t *>(bytes), (uint32_t)QUOVEN_VARIANT_TYPE_INT);
	EXPECT_EQ(*reinterpret_cast<const int64_t *>(bytes + 8), 0x1122334455667788LL);
	EXPECT_EQ(sizeof(quoven_variant), 24u);
	EXPECT_EQ(sizeof(quoven_string), sizeof(void *));
	EXPECT_EQ(sizeof(quoven_array), sizeof(void *));
	EXPECT_EQ(sizeof(quoven_dictionary), sizeof(void *));
	// Nine floats of 4 bytes make 36; the transform adds an origin of three more, 36 + 12 = 48.
	EXPECT_EQ(sizeof(quoven_basis), 36u);
	EXPECT_EQ(sizeof(quoven_transform), 48u);
}

} // namespace QV_TEST_UNIT
