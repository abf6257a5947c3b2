// MIDI input: the decoder of one message and the cutter that splits the raw
// byte stream, with running status and real-time bytes in between.

#include "core/os/midi_driver.h"
#include "tests/support/recording_input.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<uint8_t> Bytes;

// The fields of a decoded event, in declaration order.
std::vector<int> fields(const Ref<InputEvent> &p_event) {
	const InputEventMIDI *m = Object::cast_to<InputEventMIDI>(p_event.ptr());
	if (!m) {
		return {};
	}
	return { m->get_channel(), m->get_message(), m->get_pitch(), m->get_velocity(), m->get_instrument(),
		m->get_pressure(), m->get_controller_number(), m->get_controller_value() };
}

std::vector<Bytes> packets; // what the cutter delivered
void record_packet(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length) {
	packets.push_back(Bytes(p_data, p_data + p_length));
}

class MidiTest : public testing::Test {
protected:
	InputHostFake host;
	RecordingInput *input = nullptr;

	void SetUp() override {
		input = memnew(RecordingInput);
		MIDIDriver::last_received_message = 0;
		packets.clear();
	}
	void TearDown() override { memdelete(input); }

	std::vector<int> decode(const Bytes &p_bytes) {
		input->log.clear();
		MIDIDriver::receive_input_packet(0, p_bytes.data(), uint32_t(p_bytes.size()));
		EXPECT_EQ(input->log.size(), 1u);
		return input->log.empty() ? std::vector<int>() : fields(input->log.back().event);
	}
};

} // namespace

TEST_F(MidiTest, DecodesEachKind) {
	struct Case {
		Bytes bytes;
		std::vector<int> fields; // channel, message, pitch, velocity, instrument, pressure, controller number, value
	};
	const Case cases[] = {
		{ { 0x93, 0x3C, 0x64 }, { 3, 9, 60, 100, 0, 0, 0, 0 } },
		{ { 0x93, 0x3C, 0x00 }, { 3, 8, 60, 0, 0, 0, 0, 0 } }, // a silent note-on ends the note
		{ { 0x80, 0x3C, 0x40 }, { 0, 8, 60, 64, 0, 0, 0, 0 } },
		{ { 0xA2, 0x40, 0x33 }, { 2, 10, 64, 0, 0, 0x33, 0, 0 } },
		{ { 0xB1, 0x07, 0x7F }, { 1, 11, 0, 0, 0, 0, 7, 127 } },
		{ { 0xC5, 0x07 }, { 5, 12, 0, 0, 7, 0, 0, 0 } },
		{ { 0xD4, 0x22 }, { 4, 13, 0, 0, 0, 0x22, 0, 0 } },
		{ { 0xE0, 0x00, 0x40 }, { 0, 14, 8192, 0, 0, 0, 0, 0 } },
		{ { 0xEF, 0x7F, 0x7F }, { 15, 14, 16383, 0, 0, 0, 0, 0 } },
		{ { 0xE0, 0xFF, 0x01 }, { 0, 14, 383, 0, 0, 0, 0, 0 } }, // a low byte past 7 bits adds, it does not merge
		{ { 0xF8 }, { 0, 248, 0, 0, 0, 0, 0, 0 } },
		{ { 0xB0, 0x07 }, { 0, 11, 0, 0, 0, 0, 0, 0 } }, // too short: the fields stay 0
		{ {}, { 0, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(decode(c.bytes), c.fields) << int(c.bytes.empty() ? -1 : c.bytes[0]);
	}
	EXPECT_EQ(text(input->log.back().event->as_text()), "InputEventMIDI : channel=(0), message=(0)");
}

TEST_F(MidiTest, RunningStatus) {
	decode({ 0x93, 0x3C, 0x64 });
	EXPECT_EQ(decode({ 0x40, 0x50 }), (std::vector<int>{ 3, 9, 64, 80, 0, 0, 0, 0 }));
	// Real-time bytes between messages leave the running status alone.
	decode({ 0xF8 });
	decode({ 0xFE });
	EXPECT_EQ(decode({ 0x41, 0x7F }), (std::vector<int>{ 3, 9, 65, 127, 0, 0, 0, 0 }));
	// A system common byte replaces it: what follows has no channel message.
	decode({ 0xF3, 0x01 });
	EXPECT_EQ(decode({ 0x42, 0x10 }), (std::vector<int>{ 3, 15, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(MidiTest, NoInputSingletonDropsTheEvent) {
	memdelete(input);
	input = nullptr;
	EXPECT_EQ(Input::get_singleton(), nullptr);
	const uint8_t bytes[] = { 0x90, 0x3C, 0x64 };
	MIDIDriver::receive_input_packet(0, bytes, 3); // nothing to deliver to, and nothing breaks
	input = memnew(RecordingInput);
}

TEST(MidiCutter, CutsByTheStatusByte) {
	packets.clear();
	MIDIMessageCutter cutter(record_packet);
	const Bytes stream = {
		0x90, 0x3C, 0x64, // note on
		0x3E, 0x64, // running status: one byte shorter
		0xC2, 0x05, // program change
		0xB0, 0x07, // cut short by the next status byte
		0xF0, 0x7E, 0x01, // a system byte alone, then its data bytes one by one
		0x90, 0x40,
	};
	for (uint8_t b : stream) {
		cutter.push_byte(b);
	}
	const std::vector<Bytes> expected = {
		{ 0x90, 0x3C, 0x64 }, { 0x3E, 0x64 }, { 0xC2, 0x05 }, { 0xB0, 0x07 }, { 0xF0 }, { 0x7E }, { 0x01 },
	};
	EXPECT_EQ(packets, expected);
	cutter.push_byte(0x41);
	EXPECT_EQ(packets.back(), (Bytes{ 0x90, 0x40, 0x41 }));
}

// A clock byte in the middle of a note arrives alone, and the note stays whole.
TEST(MidiCutter, RealTimeBytesPassThrough) {
	packets.clear();
	MIDIMessageCutter cutter(record_packet);
	const Bytes stream = { 0x90, 0xF8, 0x3C, 0xFA, 0x64, 0x3E, 0xF8, 0x00 };
	for (uint8_t b : stream) {
		cutter.push_byte(b);
	}
	const std::vector<Bytes> expected = { { 0xF8 }, { 0xFA }, { 0x90, 0x3C, 0x64 }, { 0xF8 }, { 0x3E, 0x00 } };
	EXPECT_EQ(packets, expected);
}

TEST(MidiCutter, DataBeforeAnyStatusIsBounded) {
	packets.clear();
	MIDIMessageCutter cutter(record_packet);
	for (int i = 0; i < 600; i++) {
		cutter.push_byte(0x10);
	}
	// With no status byte yet there is no running status: every packet
	// gathers the full 255, and a status byte flushes the rest.
	cutter.push_byte(0x90);
	std::vector<size_t> sizes;
	for (const Bytes &p : packets) {
		sizes.push_back(p.size());
	}
	EXPECT_EQ(sizes, (std::vector<size_t>{ 255, 255, 90 }));
}

TEST_F(MidiTest, CutterFeedsTheDecoder) {
	MIDIMessageCutter cutter;
	const Bytes stream = { 0x91, 0x40, 0xF8, 0x7F, 0x41, 0x00 };
	for (uint8_t b : stream) {
		cutter.push_byte(b);
	}
	const std::vector<Ref<InputEvent>> events = input->events();
	ASSERT_EQ(events.size(), 3u);
	EXPECT_EQ(fields(events[0]), (std::vector<int>{ 0, 248, 0, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(fields(events[1]), (std::vector<int>{ 1, 9, 64, 127, 0, 0, 0, 0 }));
	EXPECT_EQ(fields(events[2]), (std::vector<int>{ 1, 8, 65, 0, 0, 0, 0, 0 }));
}

} // namespace QV_TEST_UNIT
