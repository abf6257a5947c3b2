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

} // namespace QV_TEST_UNIT
