// MIDI input from a recorded byte stream, fed one byte at a time as the
// platform's driver reads it: the cutter finds the messages, the decoder
// turns them into input events, and real-time bytes leave running status
// and the message they interrupt alone.

#include "core/os/midi_driver.h"
#include "tests/support/recording_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<uint8_t> read_hex_fixture(const std::string &p_name) {
	std::ifstream in(std::string(QV_TEST_FIXTURES) + "/midi/" + p_name);
	EXPECT_TRUE(bool(in)) << p_name;
	std::vector<uint8_t> bytes;
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream words(line.substr(0, line.find('#')));
		std::string word;
		while (words >> word) {
			bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
		}
	}
	return bytes;
}

} // namespace

TEST(MidiStream, RecordedKeyboardSession) {
	InputHostFake host;
	RecordingInput *input = memnew(RecordingInput);
	MIDIDriver::last_received_message = 0;

	MIDIMessageCutter cutter;
	for (uint8_t byte : read_hex_fixture("keyboard_session.hex")) {
		cutter.push_byte(byte);
	}

	// channel, message, pitch, velocity, instrument, pressure, controller number, controller value
	const std::vector<std::vector<int>> expected = {
		{ 0, 254, 0, 0, 0, 0, 0, 0 }, // active sensing
		{ 0, 9, 60, 100, 0, 0, 0, 0 },
		{ 0, 9, 64, 80, 0, 0, 0, 0 }, // running status
		{ 0, 248, 0, 0, 0, 0, 0, 0 }, // the clock comes out first
		{ 0, 9, 67, 90, 0, 0, 0, 0 }, // and the note it interrupted stays whole
		{ 0, 8, 60, 0, 0, 0, 0, 0 }, // velocity 0 releases
		{ 0, 254, 0, 0, 0, 0, 0, 0 },
		{ 0, 8, 64, 0, 0, 0, 0, 0 }, // running status survives active sensing
		{ 0, 8, 67, 0, 0, 0, 0, 0 },
		{ 0, 11, 0, 0, 0, 0, 64, 127 }, // sustain pedal down
		{ 0, 14, 8192, 0, 0, 0, 0, 0 }, // pitch bend centre
		{ 0, 14, 16383, 0, 0, 0, 0, 0 },
		{ 0, 14, 0, 0, 0, 0, 0, 0 },
		{ 1, 12, 0, 0, 5, 0, 0, 0 },
		{ 0, 254, 0, 0, 0, 0, 0, 0 },
		{ 0, 11, 0, 0, 0, 0, 64, 0 },
	};
	std::vector<std::vector<int>> decoded;
	for (const Ref<InputEvent> &e : input->events()) {
		const InputEventMIDI *m = Object::cast_to<InputEventMIDI>(e.ptr());
		ASSERT_NE(m, nullptr);
		decoded.push_back({ m->get_channel(), m->get_message(), m->get_pitch(), m->get_velocity(), m->get_instrument(), m->get_pressure(), m->get_controller_number(), m->get_controller_value() });
	}
	EXPECT_EQ(decoded, expected);
	memdelete(input);
}

// A platform driver that names no inputs gets the base's empty list.
TEST(MidiStream, DriverWithoutInputList) {
	struct Driver : MIDIDriver {
		Error open() override { return OK; }
		void close() override {}
	} driver;
	EXPECT_EQ(MIDIDriver::get_singleton(), &driver);
	EXPECT_EQ(driver.get_connected_inputs().size(), 0);
}

} // namespace QV_TEST_UNIT
