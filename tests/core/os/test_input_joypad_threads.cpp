// The joypad state shared by the script's thread and the platform's threads.
//
// The joypad database edited from the script's thread while the platform's
// hot-plug thread connects and disconnects devices: the edits take the lock
// the connections take. Without it a removal frees the mapping a connection
// is reading (the address checker reports the use after free) and the
// update loops add records beside the connection's writes (the thread
// checker reports the race).

#include "tests/support/recording_input.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <thread>

namespace QV_TEST_UNIT {

TEST(JoypadThreads, DatabaseEditsBesideTheHotPlugThread) {
	InputHostFake host;
	RecordingInput *input = memnew(RecordingInput);
	const int rounds = 300;

	std::thread hot_plug([input]() {
		for (int r = 0; r < rounds; r++) {
			const int id = r % 4;
			input->joy_connection_changed(id, true, "Pad", id % 2 ? "g" : "h");
			input->joy_connection_changed(id, false, "", "");
		}
	});
	for (int r = 0; r < rounds; r++) {
		input->add_joy_mapping("g,Mapped,a:b1,", true);
		input->remove_joy_mapping("g");
	}
	hot_plug.join();

	// Ids 0 to 3 were all seen, and no mapping of "g" is left.
	input->joy_connection_changed(1, true, "Pad", "g");
	EXPECT_FALSE(input->is_joy_known(1));
	EXPECT_EQ(text(input->get_joy_guid(3)), "");
	memdelete(input);
}

// The script's joypad queries beside the same thread: is_joy_known makes the
// record of an id it has not seen, the GUID and the connected list read the
// records a connection writes. All take the connections' lock; without it
// the record map is changed from both threads at once.
TEST(JoypadThreads, QueriesBesideTheHotPlugThread) {
	InputHostFake host;
	RecordingInput *input = memnew(RecordingInput);
	input->add_joy_mapping("g,Mapped,a:b1,", false);
	const int rounds = 300;

	std::thread hot_plug([input]() {
		for (int r = 0; r < rounds; r++) {
			const int id = r % 8;
			input->joy_connection_changed(id, true, "Pad", id % 2 ? "g" : "h");
			input->joy_connection_changed(id, false, "", "");
		}
	});
	for (int r = 0; r < rounds; r++) {
		input->is_joy_known(7 - r % 8);
		input->get_joy_guid(r % 8);
		input->get_connected_joypads();
	}
	hot_plug.join();

	// Every id has a record now, and a connection of "g" is known.
	input->joy_connection_changed(5, true, "Pad", "g");
	EXPECT_TRUE(input->is_joy_known(5));
	EXPECT_EQ(text(input->get_joy_guid(5)), "g");
	EXPECT_EQ(input->get_connected_joypads().size(), 1);
	memdelete(input);
}

// A joypad driver's thread reads the vibration records while the script's
// thread starts and stops vibrations on new ids (each one a record added to
// the map). The reads take the writers' lock; without it the thread checker
// reports the race.
TEST(JoypadThreads, VibrationReadsBesideTheScriptThread) {
	InputHostFake host;
	RecordingInput *input = memnew(RecordingInput);
	const int rounds = 300;

	std::thread script([input]() {
		for (int r = 0; r < rounds; r++) {
			input->start_joy_vibration(r % 16, 0.25f, 0.5f, 2.0f);
			input->stop_joy_vibration(15 - r % 16);
		}
	});
	for (int r = 0; r < rounds; r++) {
		input->get_joy_vibration_strength(r % 16);
		input->get_joy_vibration_duration(r % 16);
		input->get_joy_vibration_timestamp(r % 16);
	}
	script.join();

	input->start_joy_vibration(3, 0.25f, 0.5f, 2.0f);
	EXPECT_EQ(input->get_joy_vibration_strength(3), Vector2(0.25f, 0.5f));
	EXPECT_EQ(input->get_joy_vibration_duration(3), 2.0f);
	input->stop_joy_vibration(3);
	EXPECT_EQ(input->get_joy_vibration_strength(3), Vector2());
	memdelete(input);
}

} // namespace QV_TEST_UNIT
