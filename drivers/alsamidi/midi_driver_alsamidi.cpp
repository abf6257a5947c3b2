/*
 * Polls the raw MIDI devices ALSA names and feeds their bytes to a message cutter. open() fills
 * the input list and then starts the reader, which repeats _read_pass() until close() raises the
 * stop flag.
 */
#include "drivers/alsamidi/midi_driver_alsamidi.h"

#include "core/base/error_macros.h"
#include "core/base/thread.h"
#include "core/os/os.h"

#include <alsa/asoundlib.h>
#include <cerrno>

void MIDIDriverALSAMidi::_read_pass(MIDIMessageCutter &r_cutter) {
	QV_REPORTS_AS("thread_func"); // one pass of the driver thread
	std::lock_guard<std::recursive_mutex> guard(driver_mutex);
	for (int i = 0; i < open_inputs.size(); i++) {
		snd_rawmidi_t *input = open_inputs[i];
		uint8_t byte = 0;
		for (;;) {
			// A non-blocking read gives -EAGAIN once the input is empty, so each input is drained
			// before the next; another error is reported and ends only this input's turn.
			const ssize_t ret = snd_rawmidi_read(input, &byte, 1);
			if (ret == 1) {
				r_cutter.push_byte(byte);
				continue;
			}
			if (ret < 0 && ret != -EAGAIN) {
				ERR_PRINT("snd_rawmidi_read error: " + String(snd_strerror((int)ret)));
			}
			break;
		}
	}
}

void MIDIDriverALSAMidi::thread_func(void *p_udata) {
	MIDIDriverALSAMidi *md = (MIDIDriverALSAMidi *)p_udata;
	// Lives as long as the thread, so a message split between two passes keeps its state.
	MIDIMessageCutter cutter;
	while (!md->stop_requested.load(std::memory_order_acquire)) {
		md->_read_pass(cutter);
		OS::get_singleton()->delay_usec(1000);
	}
}

Error MIDIDriverALSAMidi::open() {
	if (opened) {
		return OK;
	}
	void **hints = nullptr;
	if (snd_device_name_hint(-1, "rawmidi", &hints) < 0) {
		return ERR_CANT_OPEN;
	}
	for (void **n = hints; *n != nullptr; n++) {
		char *name = snd_device_name_get_hint(*n, "NAME");
		if (name == nullptr) {
			continue;
		}
		snd_rawmidi_t *input = nullptr;
		// A device that fails to open is skipped; with none open, the driver still starts and
		// returns OK.
		if (snd_rawmidi_open(&input, nullptr, name, SND_RAWMIDI_NONBLOCK) >= 0) {
			open_inputs.push_back(input);
		}
		free(name);
	}
	snd_device_name_free_hint(hints);

	// close() leaves the flag true, so it is cleared before the thread starts, or a reopened
	// driver would stop at once.
	stop_requested.store(false, std::memory_order_release);
	read_thread = Thread::create(MIDIDriverALSAMidi::thread_func, this);
	opened = true;
	return OK;
}

void MIDIDriverALSAMidi::close() {
	// Null when not open, so the destructor can call close() a second time.
	if (read_thread) {
		stop_requested.store(true, std::memory_order_release);
		Thread::wait_to_finish(read_thread);
		memdelete(read_thread);
		read_thread = nullptr;
	}
	for (int i = 0; i < open_inputs.size(); i++) {
		snd_rawmidi_close(open_inputs[i]);
	}
	open_inputs.resize(0);
	opened = false;
}

PoolVector<String> MIDIDriverALSAMidi::get_connected_inputs() {
	PoolVector<String> list;
	std::lock_guard<std::recursive_mutex> guard(driver_mutex);
	for (int i = 0; i < open_inputs.size(); i++) {
		snd_rawmidi_info_t *info = nullptr;
		if (snd_rawmidi_info_malloc(&info) < 0) {
			continue;
		}
		snd_rawmidi_info(open_inputs[i], info);
		// Byte for byte, as ALSA names it.
		list.push_back(String(snd_rawmidi_info_get_name(info)));
		snd_rawmidi_info_free(info);
	}
	return list;
}

MIDIDriverALSAMidi::~MIDIDriverALSAMidi() {
	close();
}
