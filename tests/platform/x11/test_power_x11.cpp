// The battery reader over recorded trees of the kernel's power files: the
// sysfs power supplies, the ACPI battery and adapter files and the APM
// line, in that order of preference; and the text scanners of the /proc files.

#include "platform/x11/power_x11.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace QV_TEST_UNIT {

namespace {

std::string fixture(const char *p_case) {
	return std::string(QV_TEST_FIXTURES) + "/power/" + p_case;
}

} // namespace

TEST(PowerX11, RecordedTrees) {
	struct Case {
		const char *tree;
		OS::PowerState state;
		int seconds;
		int percent;
	};
	const Case cases[] = {
		// The battery with the most time left wins, with its state.
		{ "sysfs_two_timed_batteries", OS::POWERSTATE_CHARGING, 7200, 40 },
		// Without times, the fuller one.
		{ "sysfs_two_untimed_batteries", OS::POWERSTATE_ON_BATTERY, -1, 80 },
		{ "sysfs_unknown_status", OS::POWERSTATE_UNKNOWN, -1, 100 },
		// Sysfs answers even without a battery; the APM file beside it is not read.
		{ "sysfs_mains_only", OS::POWERSTATE_NO_BATTERY, -1, -1 },
		{ "sysfs_empty_bay", OS::POWERSTATE_NO_BATTERY, -1, 0 },
		{ "acpi_half_charged", OS::POWERSTATE_CHARGED, -1, 50 },
		{ "acpi_charging", OS::POWERSTATE_CHARGING, -1, 25 },
		// A design capacity of 0 tells nothing of the charge.
		{ "acpi_zero_design_capacity", OS::POWERSTATE_ON_BATTERY, -1, -1 },
		{ "apm_charging", OS::POWERSTATE_CHARGING, 7200, 85 },
		{ "apm_on_battery", OS::POWERSTATE_ON_BATTERY, 5400, 42 },
		{ "apm_unknown", OS::POWERSTATE_UNKNOWN, -1, -1 },
		{ "apm_truncated", OS::POWERSTATE_UNKNOWN, -1, -1 },
		{ "no_such_tree", OS::POWERSTATE_UNKNOWN, -1, -1 },
	};
	for (const Case &c : cases) {
		PowerX11 power(String(fixture(c.tree).c_str()));
		EXPECT_EQ(power.get_power_state(), c.state) << c.tree;
		EXPECT_EQ(power.get_power_seconds_left(), c.seconds) << c.tree;
		EXPECT_EQ(power.get_power_percent_left(), c.percent) << c.tree;
	}
}

// Every query reads the files again.
TEST(PowerX11, NothingIsCached) {
	TempDir dir;
	for (const char *d : { "sys", "sys/class", "sys/class/power_supply", "sys/class/power_supply/BAT0" }) {
		dir.mkdir(d);
	}
	dir.write("sys/class/power_supply/BAT0/type", "Battery\n");
	dir.write("sys/class/power_supply/BAT0/status", "Discharging\n");
	dir.write("sys/class/power_supply/BAT0/capacity", "61\n");
	PowerX11 power(dir.str());
	EXPECT_EQ(power.get_power_percent_left(), 61);
	dir.write("sys/class/power_supply/BAT0/capacity", "60\n");
	dir.write("sys/class/power_supply/BAT0/status", "Charging\n");
	EXPECT_EQ(power.get_power_percent_left(), 60);
	EXPECT_EQ(power.get_power_state(), OS::POWERSTATE_CHARGING);
}

// Hostile APM times: huge minute counts either way give no time, never an overflow.
TEST(PowerX11, ApmMinutesOutOfRange) {
	struct Case {
		const char *line;
		int seconds;
	} cases[] = {
		{ "1.16 1.2 0x03 0x00 0x00 0x01 42% 99999999 min\n", INT_MAX },
		{ "1.16 1.2 0x03 0x00 0x00 0x01 42% -99999999 min\n", -1 },
		{ "1.16 1.2 0x03 0x00 0x00 0x01 42% -1 min\n", -1 },
	};
	for (const Case &c : cases) {
		TempDir dir;
		dir.mkdir("proc");
		dir.write("proc/apm", c.line);
		PowerX11 power(dir.str());
		EXPECT_EQ(power.get_power_seconds_left(), c.seconds) << c.line;
	}
}

TEST(PowerX11Scanners, KeyValuePairs) {
	char text[] = "present:      yes\n  charging state :  charging  \nno colon here\nlast: x";
	char *ptr = text;
	char *key = nullptr;
	char *val = nullptr;
	ASSERT_TRUE(PowerX11::make_proc_acpi_key_val(&ptr, &key, &val));
	EXPECT_STREQ(key, "present");
	EXPECT_STREQ(val, "yes");
	ASSERT_TRUE(PowerX11::make_proc_acpi_key_val(&ptr, &key, &val));
	EXPECT_STREQ(key, "charging state "); // trailing spaces stay in key and value
	EXPECT_STREQ(val, "charging  ");
	// The key runs to the next ":", over the line end.
	ASSERT_TRUE(PowerX11::make_proc_acpi_key_val(&ptr, &key, &val));
	EXPECT_STREQ(key, "no colon here\nlast");
	EXPECT_STREQ(val, "x");
	EXPECT_FALSE(PowerX11::make_proc_acpi_key_val(&ptr, &key, &val));

	char dangling[] = "key:   ";
	ptr = dangling;
	EXPECT_FALSE(PowerX11::make_proc_acpi_key_val(&ptr, &key, &val));
}

TEST(PowerX11Scanners, TokensAndNumbers) {
	char text[] = "1.16  0x1f\n\n85%";
	char *ptr = text;
	char *str = nullptr;
	std::vector<std::string> tokens;
	while (PowerX11::next_string(&ptr, &str)) {
		tokens.push_back(str);
	}
	EXPECT_EQ(tokens, (std::vector<std::string>{ "1.16", "0x1f", "", "85%" })); // a line end at the start: an empty token

	struct Case {
		const char *text;
		bool ok;
		int value;
	};
	const Case cases[] = {
		{ "85%", true, 85 },
		{ "0x1f", true, 31 },
		{ "0XFF", true, 255 },
		{ "-1", true, -1 },
		{ "min", true, 0 },
		{ "", false, 7 },
		{ "99999999999", true, 2147483647 },
	};
	for (const Case &c : cases) {
		char buffer[32];
		snprintf(buffer, sizeof(buffer), "%s", c.text);
		int value = 7;
		EXPECT_EQ(PowerX11::int_string(buffer, &value), c.ok) << c.text;
		EXPECT_EQ(value, c.value) << c.text;
	}
}

} // namespace QV_TEST_UNIT
