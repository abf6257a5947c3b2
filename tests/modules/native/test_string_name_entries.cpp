// The interned-name entries, driven from C.

#include "tests/modules/native/native_fixture.h"

namespace QV_TEST_UNIT {

class StringNameEntriesTest : public NativeFixture {};

TEST_F(StringNameEntriesTest, NamesFromBothTextFormsAreOneEntry) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	String abc = "abc";
	// The C side gets a pointer to the String itself, so abc has to outlive the call; 0 is the
	// passing result.
	EXPECT_EQ(symbol<int(const quoven_string *)>(values, "values_check_names")(reinterpret_cast<const quoven_string *>(&abc)), 0);

	quoven_string text = symbol<quoven_string(const char *)>(values, "values_name_text")("from C");
	EXPECT_EQ(*reinterpret_cast<String *>(&text), "from C");
	// The C struct has no destructor, so the returned text is released by hand, and before the
	// variable is reused.
	reinterpret_cast<String *>(&text)->~String();
	// A null C string must give an empty name.
	text = symbol<quoven_string(const char *)>(values, "values_name_text")(nullptr);
	EXPECT_TRUE(reinterpret_cast<String *>(&text)->empty());
	reinterpret_cast<String *>(&text)->~String();
	EXPECT_TRUE(values->terminate());
}

} // namespace QV_TEST_UNIT
