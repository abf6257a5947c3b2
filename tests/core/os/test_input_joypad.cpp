// The joypad side of the input singleton: the mapping-string parser, the
// database and its name queries, connections, and the standard events made
// from raw buttons, axes and hats.

#include "core/object/class_db.h"
#include "tests/support/error_capture.h"
#include "tests/support/recording_input.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

typedef InputDefault::JoyBinding JoyBinding;

// Collects joy_connection_changed emissions.
class ConnectionLog : public Object {
	QVCLASS(ConnectionLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_changed", &ConnectionLog::on_changed);
	}

public:
	std::vector<std::pair<int, bool>> calls;
	void on_changed(int p_device, bool p_connected) { calls.push_back({ p_device, p_connected }); }
};

// A produced event in short text form: "b12+" / "b12-" for buttons, "a6=0.4" for axes.
std::string brief(const Ref<InputEvent> &p_event) {
	if (const InputEventJoypadButton *b = Object::cast_to<InputEventJoypadButton>(p_event.ptr())) {
		return "b" + std::to_string(b->get_button_index()) + (b->is_pressed() ? "+" : "-");
	}
	if (const InputEventJoypadMotion *m = Object::cast_to<InputEventJoypadMotion>(p_event.ptr())) {
		return "a" + std::to_string(m->get_axis()) + "=" + text(String::num(m->get_axis_value()));
	}
	return text(p_event->get_class());
}

InputDefault::JoyAxis sample(int p_range_min, float p_value) {
	InputDefault::JoyAxis a;
	a.range_min = p_range_min;
	a.value = p_value;
	return a;
}

class JoypadTest : public testing::Test {
protected:
	InputHostFake host;
	RecordingInput *input = nullptr;

	void SetUp() override { input = memnew(RecordingInput); }
	void TearDown() override { memdelete(input); }

	// Connects device p_id with a fresh mapping of the given entries.
	void connect_mapped(int p_id, const char *p_guid, const char *p_entries) {
		input->add_joy_mapping(String(p_guid) + ",Test Pad," + p_entries, false);
		input->joy_connection_changed(p_id, true, "raw name", p_guid);
		input->log.clear();
	}

	// The events produced since the last call, briefly.
	std::vector<std::string> produced() {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : input->events()) {
			out.push_back(brief(e));
		}
		input->log.clear();
		return out;
	}
};

typedef std::vector<std::string> Events;

} // namespace

// One entry at a time: what it binds, or which guard refuses it.
TEST_F(JoypadTest, ParserEntries) {
	const int H = InputDefault::KIND_HAT;
	const int A = InputDefault::KIND_AXIS;
	const int B = InputDefault::KIND_BUTTON;
	struct Case {
		const char *entry;
		const char *guard; // "" when accepted, nullptr when skipped silently
		int in_kind, in_index, in_extra; // in_extra: hat mask, or the input half for axes
		bool inverted;
		int out_kind, out_index, out_range;
	};
	const Case cases[] = {
		{ "x:b2", "", B, 2, 0, false, B, 2, 0 },
		{ " x : b 2 ", "", B, 2, 0, false, B, 2, 0 },
		{ "lefttrigger:a2", "", A, 2, 0, false, B, JOY_L2, 0 },
		{ "leftx:a0", "", A, 0, 0, false, A, 0, 0 },
		{ "dpup:h0.1", "", H, 0, 1, false, B, JOY_DPAD_UP, 0 },
		{ "dpleft:h0.8", "", H, 0, 8, false, B, JOY_DPAD_LEFT, 0 },
		{ "righty:a3~", "", A, 3, 0, true, A, 3, 0 },
		{ "dpdown:+a1", "", A, 1, 1, false, B, JOY_DPAD_DOWN, 0 },
		{ "dpup:-a1", "", A, 1, -1, false, B, JOY_DPAD_UP, 0 },
		{ "+leftx:h0.2", "", H, 0, 2, false, A, 0, 1 },
		{ "-lefty:h0.1", "", H, 0, 1, false, A, 1, -1 },
		{ "back", "", B, 0, 0, false, B, 10, 0 }, // the whole entry on both sides
		{ "a:b1:b7", "", B, 1, 0, false, B, 0, 0 }, // past a second colon: ignored
		{ "guide:b161", "", B, 161, 0, false, B, 16, 0 },
		{ "dpup:h0.10", "Condition \"input.length() != 4 || input[2] != '.'\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "dpup:h0-1", "Condition \"input.length() != 4 || input[2] != '.'\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "-:h0.2", "Condition \"output.length() < 2\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "a:b", "Condition \"output.length() < 1 || input.length() < 2\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ ":b1", "Condition \"output.length() < 1 || input.length() < 2\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "nosuch:b1", "Condition \"output_button == JOY_INVALID_OPTION && output_axis == JOY_INVALID_OPTION\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "A:b1", "Condition \"output_button == JOY_INVALID_OPTION && output_axis == JOY_INVALID_OPTION\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "a:x1", "Condition \"true\" is true. Continuing.", 0, 0, 0, false, 0, 0, 0 },
		{ "platform:Windows", nullptr, 0, 0, 0, false, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.entry);
		ErrorCapture capture;
		const int before = input->get_mappings().size();
		input->add_joy_mapping(String("00ff,Pad,") + c.entry + ",,", false);
		ASSERT_EQ(input->get_mappings().size(), before + 1); // a bad entry never drops the string
		const Vector<JoyBinding> &bindings = input->get_mappings()[before].bindings;
		if (!c.guard || c.guard[0]) {
			EXPECT_EQ(bindings.size(), 0);
			EXPECT_EQ(capture.count(), c.guard ? 1u : 0u);
			if (c.guard) {
				EXPECT_EQ(capture.last(), c.guard);
			}
			continue;
		}
		EXPECT_EQ(capture.count(), 0u);
		ASSERT_EQ(bindings.size(), 1);
		const JoyBinding &b = bindings[0];
		EXPECT_EQ(int(b.input_kind), c.in_kind);
		EXPECT_EQ(b.input_index, c.in_index);
		EXPECT_EQ(c.in_kind == H ? b.hat_mask : int(b.input_range), c.in_extra);
		EXPECT_EQ(b.input_inverted, c.inverted);
		EXPECT_EQ(int(b.output_kind), c.out_kind);
		EXPECT_EQ(b.output_index, c.out_index);
		EXPECT_EQ(int(b.output_range), c.out_range);
	}
}

TEST_F(JoypadTest, DatabaseAndNames) {
	const int built_in = input->get_mappings().size();
	EXPECT_GE(built_in, 5);
	EXPECT_EQ(text(input->get_mappings()[0].name), "Hori Pad EX Turbo 2");

	ErrorCapture capture;
	input->add_joy_mapping("no comma at all", false);
	EXPECT_EQ(input->get_mappings().size(), built_in);
	input->add_joy_mapping("abcd, Name With Spaces ", false);
	ASSERT_EQ(input->get_mappings().size(), built_in + 1);
	EXPECT_EQ(text(input->get_mappings()[built_in].name), " Name With Spaces ");
	EXPECT_EQ(input->get_mappings()[built_in].bindings.size(), 0);
	EXPECT_EQ(capture.count(), 0u);

	EXPECT_EQ(input->get_joy_axis_index_from_string(""), 4);
	EXPECT_EQ(input->get_joy_axis_index_from_string("R2"), 7);
	EXPECT_EQ(input->get_joy_button_index_from_string("DPAD Left"), 14);
	EXPECT_EQ(text(input->get_joy_axis_string(4)), "");
	EXPECT_EQ(text(input->get_joy_button_string(0)), "Face Button Bottom");
	EXPECT_EQ(text(input->get_joy_button_string(16)), "");
	EXPECT_EQ(capture.last(), "Index p_button = 16 is out of bounds (JOY_BUTTON_MAX = 16).");
	EXPECT_EQ(text(input->get_joy_axis_string(-1)), "");
	EXPECT_EQ(capture.last(), "Index p_axis = -1 is out of bounds (JOY_AXIS_MAX = 10).");
	EXPECT_EQ(input->get_joy_button_index_from_string("dpad left"), -1);
	EXPECT_EQ(capture.last(), "Method failed. Returning: -1");
}

TEST_F(JoypadTest, RemovingMappingsKeepsDevicesPointingRight) {
	input->add_joy_mapping("dup,First,a:b1,", false);
	input->add_joy_mapping("keep,Keep,a:b2,", false);
	input->add_joy_mapping("dup,Second,a:b3,", false);
	input->add_joy_mapping("late,Late,a:b4,", false);
	input->joy_connection_changed(0, true, "x", "dup");
	input->joy_connection_changed(1, true, "x", "late");
	EXPECT_EQ(text(input->get_joy_name(0)), "Second"); // the last mapping of a GUID wins
	const int size = input->get_mappings().size();

	input->remove_joy_mapping("nothing");
	EXPECT_EQ(input->get_mappings().size(), size);
	input->remove_joy_mapping("dup");
	EXPECT_EQ(input->get_mappings().size(), size - 2);
	EXPECT_FALSE(input->is_joy_known(0));

	// Device 1's mapping moved down two places; it still finds it.
	input->log.clear();
	input->joy_button(1, 4, true);
	EXPECT_EQ(produced(), Events{ "b0+" });

	// Updating re-points matching devices; a string the parser ignored does not.
	input->add_joy_mapping("late,Later,a:b5,", true);
	input->joy_button(1, 5, true);
	EXPECT_EQ(produced(), Events{ "b0+" });
	input->add_joy_mapping("late", true);
	input->joy_button(1, 5, false);
	EXPECT_EQ(produced(), Events{ "b0-" });
}

TEST_F(JoypadTest, Connections) {
	ConnectionLog *log = memnew(ConnectionLog);
	input->connect("joy_connection_changed", log, "on_changed");

	input->joy_connection_changed(0, true, "Pad", "");
	EXPECT_EQ(text(input->get_joy_guid(0)), "506164");
	EXPECT_EQ(text(input->get_joy_name(0)), "Pad");
	EXPECT_FALSE(input->is_joy_known(0));
	String wide = "ABCDEFGHIJKLMNOPQRST";
	wide.set(0, 0x141); // only the low byte counts
	input->joy_connection_changed(2, true, wide, "");
	EXPECT_EQ(text(input->get_joy_guid(2)), "4142434445464748494a4b4c4d4e4f50");

	input->joy_connection_changed(3, true, "raw", "xinput");
	EXPECT_TRUE(input->is_joy_known(3));
	EXPECT_EQ(text(input->get_joy_name(3)), "XInput Controller");

	// A disconnection forgets held buttons and axes without release events.
	input->joy_button(0, 2, true);
	input->joy_axis(0, 1, sample(-1, 0.5f));
	EXPECT_TRUE(input->is_joy_button_pressed(0, 2));
	EXPECT_EQ(input->get_joy_axis(0, 1), 0.5f);
	input->log.clear();
	input->joy_connection_changed(0, false, "", "");
	EXPECT_TRUE(input->log.empty());
	EXPECT_FALSE(input->is_joy_button_pressed(0, 2));
	EXPECT_EQ(input->get_joy_axis(0, 1), 0.0f);

	const Array ids = input->get_connected_joypads();
	ASSERT_EQ(ids.size(), 2);
	EXPECT_EQ(int(ids[0]), 2);
	EXPECT_EQ(int(ids[1]), 3);
	const std::vector<std::pair<int, bool>> calls = { { 0, true }, { 2, true }, { 3, true }, { 0, false } };
	EXPECT_EQ(log->calls, calls);

	ErrorCapture capture;
	EXPECT_EQ(text(input->get_joy_guid(9)), "");
	EXPECT_EQ(capture.last().rfind("Condition \"!joy_names.has(p_device)\" is true.", 0), 0u);
	memdelete(log);
}

TEST_F(JoypadTest, UnmappedDevicesPassRawNumbers) {
	input->joy_connection_changed(0, true, "Generic", "0300000099990000");
	input->log.clear();
	input->joy_button(0, 3, true);
	input->joy_button(0, 3, true); // a repeat is dropped
	input->joy_axis(0, 2, sample(0, 0.25f)); // one-sided: 0..1 becomes -1..1
	input->joy_axis(0, 4, sample(-1, 0.0f)); // the start value: nothing
	input->joy_axis(0, 5, sample(-1, 0.5f));
	input->joy_axis(0, 5, sample(-1, 0.505f)); // below the filter
	EXPECT_EQ(produced(), (Events{ "b3+", "a2=-0.5", "a5=0.5" }));
	EXPECT_TRUE(input->is_joy_button_pressed(0, 3));
	EXPECT_FLOAT_EQ(input->get_joy_axis(0, 2), -0.5f);

	ErrorCapture capture;
	input->joy_axis(0, 10, sample(-1, 1));
	EXPECT_EQ(capture.last(), "Index p_axis = 10 is out of bounds (JOY_AXIS_MAX = 10).");
	EXPECT_TRUE(produced().empty());
}

TEST_F(JoypadTest, TriggersAndQuickSwings) {
	connect_mapped(0, "t1", "lefttrigger:a2,leftx:a0,a:b0,");
	input->joy_axis(0, 2, sample(0, 0.6f));
	// The swing from rest passes 0.4 first; the button follows the real sample.
	EXPECT_EQ(produced(), (Events{ "a6=0.4", "a6=0.6", "b6+" }));
	input->joy_axis(0, 2, sample(0, 0.4f));
	EXPECT_EQ(produced(), (Events{ "a6=0.4", "b6-" }));

	// A centred axis swinging across the middle passes the side it leaves.
	input->joy_axis(0, 0, sample(-1, 0.8f));
	input->joy_axis(0, 0, sample(-1, -0.9f));
	EXPECT_EQ(produced(), (Events{ "a0=0.8", "a0=0.1", "a0=-0.9" }));
}

TEST_F(JoypadTest, HatsDriveThePadInOrder) {
	connect_mapped(0, "h1", "dpup:h0.1,a:b0,");
	input->joy_hat(0, 1 | 2);
	EXPECT_EQ(produced(), (Events{ "b12+", "b15+" }));
	input->joy_hat(0, 0);
	EXPECT_EQ(produced(), (Events{ "b12-", "b15-" }));

	// Without a mapping the pad's own buttons.
	input->joy_hat(7, 4 | 8);
	EXPECT_EQ(produced(), (Events{ "b13+", "b14+" }));
}

// A hat direction or a button bound to an axis moves it fully toward the
// half its sign names and back to 0, like the buttons do.
TEST_F(JoypadTest, DigitalInputsOnAxes) {
	input->joy_connection_changed(0, true, "Joy-Con", "050000007e0500000620000001000000");
	input->log.clear();
	input->joy_hat(0, 2);
	input->joy_hat(0, 8);
	input->joy_hat(0, 1);
	input->joy_hat(0, 0);
	// Changes go out up, right, down, left.
	EXPECT_EQ(produced(), (Events{ "a0=1", "a0=0", "a0=-1", "a1=-1", "a0=0", "a1=0" }));

	connect_mapped(1, "b1", "-leftx:b0,righty:b1,righttrigger:b2,");
	input->joy_button(1, 0, true);
	input->joy_button(1, 0, false);
	input->joy_button(1, 1, true);
	input->joy_button(1, 2, true);
	EXPECT_EQ(produced(), (Events{ "a0=-1", "a0=0", "a3=1", "a7=1", "b7+" }));
}

// A pad direction pressed through half an axis is released when the axis
// comes back to rest.
TEST_F(JoypadTest, HalfAxisBindingsReleaseAtRest) {
	input->joy_connection_changed(0, true, "8Bitdo", "05000000a00500003232000008010000");
	input->log.clear();
	input->joy_axis(0, 1, sample(-1, -1.0f));
	EXPECT_EQ(produced(), Events{ "b12+" });
	input->joy_axis(0, 1, sample(-1, 0.0f));
	EXPECT_EQ(produced(), Events{ "b12-" });
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_DPAD_UP));
	input->joy_axis(0, 0, sample(-1, 1.0f));
	input->joy_axis(0, 0, sample(-1, 0.0f));
	EXPECT_EQ(produced(), (Events{ "b15+", "b15-" }));

	// A general button on half a trigger is released too.
	connect_mapped(1, "half", "x:+a2,");
	input->joy_axis(1, 2, sample(0, 0.9f));
	input->joy_axis(1, 2, sample(0, 0.0f));
	EXPECT_EQ(produced(), (Events{ "b2+", "b2-" }));
}

// An axis that drives a pad direction pair and crosses from one side to the
// other without a sample at rest lets go of the side it left: the pair's two
// buttons are never held together.
TEST_F(JoypadTest, APadAxisCrossingOverReleasesTheSideItLeft) {
	const struct {
		const char *entries;
		int axis;
		std::vector<float> values;
		Events events;
	} cases[] = {
		{ "dpup:a1,", 1, { -1.0f, 1.0f, 0.0f }, { "b12+", "b12-", "b13+", "b13-" } },
		{ "dpup:-a1,dpdown:+a1,", 1, { -1.0f, 1.0f, 0.0f }, { "b12+", "b12-", "b13+", "b13-" } },
		{ "dpleft:-a0,dpright:+a0,", 0, { 1.0f, -1.0f, 0.0f }, { "b15+", "b15-", "b14+", "b14-" } },
		{ "dpleft:a0,", 0, { -0.3f, 0.3f }, { "b14+", "b14-", "b15+" } }, // too small a swing for the inserted sample
	};
	int id = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entries);
		connect_mapped(id, ("pad" + std::to_string(id)).c_str(), c.entries);
		for (float v : c.values) {
			input->joy_axis(id, c.axis, sample(-1, v));
		}
		EXPECT_EQ(produced(), c.events);
		id++;
	}
}

TEST_F(JoypadTest, MappedButtonsBeyondTheTrackedRange) {
	connect_mapped(0, "wide", "guide:b161,a:b0,");
	input->joy_button(0, 161, true);
	input->joy_button(0, 161, false);
	input->joy_button(0, -4, true); // unbound: nothing, and no state written
	input->joy_button(0, 0, true);
	input->joy_button(0, 0, true);
	EXPECT_EQ(produced(), (Events{ "b16+", "b16-", "b0+" }));
}

TEST_F(JoypadTest, HatMaskErrorsAreReportedOnce) {
	ErrorCapture capture;
	connect_mapped(0, "badhat", "dpup:h0.3,");
	input->joy_hat(0, 1);
	input->joy_hat(0, 0);
	EXPECT_LE(capture.count(), 1u); // once per process, whichever test met it first
	EXPECT_EQ(produced(), (Events{ "b12+", "b12-" })); // the bad binding is skipped
}

TEST_F(JoypadTest, Vibration) {
	host.ticks_usec = 5000;
	input->start_joy_vibration(1, 0.25f, 0.75f, 2.0f);
	EXPECT_EQ(input->get_joy_vibration_strength(1), Vector2(0.25, 0.75));
	EXPECT_EQ(input->get_joy_vibration_duration(1), 2.0f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(1), 5000u);
	host.ticks_usec = 6000;
	input->start_joy_vibration(1, 1.5f, 0.5f, 1.0f); // out of range: ignored
	input->start_joy_vibration(1, 0.5f, -0.1f, 1.0f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(1), 5000u);
	input->stop_joy_vibration(1);
	EXPECT_EQ(input->get_joy_vibration_strength(1), Vector2());
	EXPECT_EQ(input->get_joy_vibration_duration(1), 0.0f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(1), 6000u);
	EXPECT_EQ(input->get_joy_vibration_strength(4), Vector2());
	EXPECT_EQ(input->get_joy_vibration_timestamp(4), 0u);
}

namespace {
String fake_environment(const String &p_name) {
	if (p_name != "SDL_GAMECONTROLLERCONFIG") {
		return String();
	}
	return "03000000ad1b000001f5000033050000,Env Hori,a:b5,\n\nenvonly,Env Pad,a:b1,\nnot a mapping";
}
} // namespace

TEST(JoypadEnvironment, MappingsFromTheEnvironmentOverrideBuiltIns) {
	InputHostFake host;
	InputHooks::get_environment = fake_environment;
	RecordingInput *input = memnew(RecordingInput);
	input->joy_connection_changed(0, true, "raw", "03000000ad1b000001f5000033050000");
	input->joy_connection_changed(1, true, "raw", "envonly");
	EXPECT_EQ(text(input->get_joy_name(0)), "Env Hori");
	EXPECT_EQ(text(input->get_joy_name(1)), "Env Pad");
	input->log.clear();
	input->joy_button(0, 5, true);
	ASSERT_EQ(input->events().size(), 1u);
	EXPECT_EQ(Ref<InputEventJoypadButton>(input->events()[0])->get_button_index(), 0);
	memdelete(input);
}

// A handler that grows the database while a raw report is being translated
// (the array moves) must not pull the bindings from under the translation.
TEST_F(JoypadTest, HandlersMayEditTheDatabase) {
	static RecordingInput *target = nullptr;
	target = input;
	connect_mapped(0, "grow", "dpup:-a1,dpdown:+a1,x:-a1,y:+a1,a:-a1,b:+a1,");
	input->set_main_loop(host.main_loop());
	host.on_deliver = [](const Ref<InputEvent> &p_event) {
		for (int i = 0; i < 64; i++) {
			target->add_joy_mapping("other,Other,a:b0,", false);
		}
	};
	input->joy_axis(0, 1, sample(-1, -1.0f));
	input->joy_axis(0, 1, sample(-1, 0.0f));
	EXPECT_EQ(produced(), (Events{ "b12+", "b12-" }));
}

} // namespace QV_TEST_UNIT
