// The global constant table: size, order of the families and the values
// that are easy to get wrong.

#include "core/variant/global_constants.h"
#include "core/variant/variant.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace QV_TEST_UNIT {

namespace {

int find_row(const char *p_name) {
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		if (strcmp(GlobalConstants::get_global_constant_name(i), p_name) == 0) {
			return i;
		}
	}
	return -1;
}

int value_of(const char *p_name) {
	int row = find_row(p_name);
	EXPECT_GE(row, 0) << p_name;
	return row < 0 ? 0x7fffffff : GlobalConstants::get_global_constant_value(row);
}

} // namespace

TEST(GlobalConstants, TableShapeAndFamilyOrder) {
	ASSERT_EQ(GlobalConstants::get_global_constant_count(), 507);
	EXPECT_STREQ(GlobalConstants::get_global_constant_name(0), "MARGIN_LEFT");
	EXPECT_EQ(GlobalConstants::get_global_constant_value(0), 0);
	EXPECT_STREQ(GlobalConstants::get_global_constant_name(506), "OP_MAX");
	EXPECT_EQ(GlobalConstants::get_global_constant_value(506), 25);

	// First row of each family.
	struct Start {
		int row;
		const char *name;
	};
	const Start starts[] = {
		{ 0, "MARGIN_LEFT" }, { 16, "SPKEY" }, { 259, "KEY_CODE_MASK" }, { 268, "BUTTON_LEFT" },
		{ 282, "JOY_INVALID_OPTION" }, { 352, "MIDI_MESSAGE_NOTE_OFF" }, { 359, "OK" },
		{ 408, "PROPERTY_HINT_NONE" }, { 430, "PROPERTY_USAGE_STORAGE" }, { 445, "METHOD_FLAG_NORMAL" },
		{ 453, "TYPE_NIL" }, { 481, "OP_EQUAL" },
	};
	for (const Start &s : starts) {
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(s.row), s.name);
	}
	EXPECT_EQ(find_row("HORIZONTAL"), find_row("VERTICAL") + 1);
}

TEST(GlobalConstants, Values) {
	EXPECT_EQ(value_of("KEY_MASK_CMD"), value_of("KEY_MASK_CTRL"));
	EXPECT_EQ(value_of("METHOD_FLAGS_DEFAULT"), value_of("METHOD_FLAG_NORMAL"));
	EXPECT_EQ(value_of("KEY_UNKNOWN"), value_of("KEY_CODE_MASK"));
	EXPECT_EQ(value_of("KEY_MODIFIER_MASK"), -16777216);
	EXPECT_EQ(value_of("SPKEY"), 16777216);
	EXPECT_EQ(value_of("KEY_F16"), 16777216 + 43);
	EXPECT_EQ(value_of("KEY_KP_9"), 16777216 + 143);
	EXPECT_EQ(value_of("KEY_LAUNCHF"), 16777216 + 103);
	EXPECT_EQ(value_of("KEY_A"), 'A');
	EXPECT_EQ(value_of("KEY_QUOTELEFT"), '`');
	EXPECT_EQ(value_of("KEY_ASCIITILDE"), '~');
	EXPECT_EQ(value_of("KEY_SSHARP"), 223);
	EXPECT_EQ(value_of("KEY_YDIAERESIS"), 255);
	EXPECT_EQ(value_of("BUTTON_MASK_XBUTTON2"), 256);
	EXPECT_EQ(value_of("JOY_OPENVR_TOUCHPADY"), 1);
	EXPECT_EQ(value_of("ERR_PRINTER_ON_FIRE"), 48);
	EXPECT_EQ(value_of("PROPERTY_HINT_KEY_ACCEL"), 7);
	EXPECT_EQ(value_of("PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS"), 22);
	EXPECT_EQ(value_of("PROPERTY_USAGE_DEFAULT_INTL"), 71);
	EXPECT_EQ(find_row("KEY_a"), -1);
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		if (std::string(GlobalConstants::get_global_constant_name(i)).rfind("PROPERTY_HINT_", 0) == 0) {
			EXPECT_NE(GlobalConstants::get_global_constant_value(i), 6);
		}
	}

	// Type and operator numbers are those of Variant.
	EXPECT_EQ(value_of("TYPE_RAW_ARRAY"), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(value_of("TYPE_COLOR_ARRAY"), Variant::POOL_COLOR_ARRAY);
	EXPECT_EQ(value_of("TYPE_MAX"), Variant::VARIANT_MAX);
	EXPECT_EQ(value_of("OP_IN"), Variant::OP_IN);
	EXPECT_EQ(value_of("OP_STRING_CONCAT"), Variant::OP_STRING_CONCAT);
}

// A second registration appends the rows once more (nothing guards against
// it); unregistration empties the table, and the next registration starts
// it afresh. The table is left as start-up made it.
TEST(GlobalConstants, RegistrationAppendsAndUnregistrationEmpties) {
	ASSERT_EQ(GlobalConstants::get_global_constant_count(), 507);
	register_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 1014);
	if (GlobalConstants::get_global_constant_count() == 1014) {
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(507), "MARGIN_LEFT");
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(1013), "OP_MAX");
		EXPECT_EQ(GlobalConstants::get_global_constant_value(1013), 25);
	}
	unregister_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 0);
	register_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 507);
	EXPECT_STREQ(GlobalConstants::get_global_constant_name(506), "OP_MAX");
}

// A native caller's index outside the table is reported and answered with
// null and 0; read unchecked, it would end the process in the array's guard.
TEST(GlobalConstants, AnIndexOutsideTheTableIsReported) {
	for (int index : { -1, 507, INT_MAX }) {
		SCOPED_TRACE(index);
		ErrorCapture capture;
		EXPECT_EQ(GlobalConstants::get_global_constant_name(index), nullptr);
		EXPECT_EQ(GlobalConstants::get_global_constant_value(index), 0);
		const std::string report = "Index p_index = " + std::to_string(index) + " is out of bounds (_global_constants.size() = 507).";
		ASSERT_EQ(capture.count(), 2u);
		EXPECT_EQ(capture.errors[0].error, report);
		EXPECT_EQ(capture.errors[1].error, report);
	}
}

} // namespace QV_TEST_UNIT
