// The ALSA raw MIDI driver on this machine. There is no sound card and no
// sequencer device here (no /dev/snd), so ALSA's only raw MIDI hint, the
// sequencer-backed "virtual" port, cannot open: the driver runs its reader
// over no inputs. Reading and cutting real bytes is covered by the cutter's
// tests (tests/platform/x11/test_midi_stream.cpp) and its fuzz target.
#include "drivers/alsamidi/midi_driver_alsamidi.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(MidiDriverAlsa, OpensWhatTheHintsNameAndClosesCleanly) {
	MIDIDriverALSAMidi driver;
	EXPECT_EQ(MIDIDriver::get_singleton(), &driver);
	EXPECT_EQ(driver.open(), OK);
	const PoolVector<String> inputs = driver.get_connected_inputs();
	for (int i = 0; i < inputs.size(); i++) {
		EXPECT_FALSE(inputs[i].empty()); // every open input has a name
	}
	EXPECT_EQ(driver.open(), OK); // a second open starts no second reader
	EXPECT_EQ(driver.get_connected_inputs().size(), inputs.size());
	driver.close();
	EXPECT_EQ(driver.get_connected_inputs().size(), 0);
	driver.close(); // closing a closed driver does nothing
	EXPECT_EQ(driver.open(), OK); // and it opens again
}

} // namespace QV_TEST_UNIT
