#include "core/os/midi_driver.h"

#include "core/os/input.h"

uint8_t MIDIDriver::last_received_message = 0;
MIDIDriver *MIDIDriver::singleton = nullptr;

MIDIDriver::MIDIDriver() {
	singleton = this;
}

MIDIDriver::~MIDIDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

PoolVector<String> MIDIDriver::get_connected_inputs() {
	return PoolVector<String>();
}

static bool _is_real_time(uint8_t p_byte) {
	return p_byte >= 0xF8;
}

void MIDIDriver::receive_input_packet(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length) {
	Ref<InputEventMIDI> event;
	event.instance();

	uint32_t param = 1; // position of the first parameter byte
	if (p_length >= 1) {
		const uint8_t status = p_data[0];
		if (status >= 0xF0) {
			event->set_channel(0);
			event->set_message(status);
			// Real-time bytes (clock, active sensing) arrive between the
			// bytes of other messages and keep the running status: taking
			// them as the status would turn every note that follows a clock
			// tick into a system message and lose it.
			if (!_is_real_time(status)) {
				last_received_message = status;
			}
		} else if (status >= 0x80) {
			event->set_channel(status & 0xF);
			event->set_message(status >> 4);
			last_received_message = status;
		} else {
			event->set_channel(last_received_message & 0xF);
			event->set_message(last_received_message >> 4);
			param = 0;
		}
	}

	switch (event->get_message()) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
			if (p_length >= param + 2) {
				event->set_pitch(p_data[param]);
				event->set_velocity(p_data[param + 1]);
				if (event->get_message() == MIDI_MESSAGE_NOTE_ON && event->get_velocity() == 0) {
					event->set_message(MIDI_MESSAGE_NOTE_OFF); // a silent note-on ends the note
				}
			}
			break;
		case MIDI_MESSAGE_AFTERTOUCH:
			if (p_length >= param + 2) {
				event->set_pitch(p_data[param]);
				event->set_pressure(p_data[param + 1]);
			}
			break;
		case MIDI_MESSAGE_CONTROL_CHANGE:
			if (p_length >= param + 2) {
				event->set_controller_number(p_data[param]);
				event->set_controller_value(p_data[param + 1]);
			}
			break;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
			if (p_length >= param + 1) {
				event->set_instrument(p_data[param]);
			}
			break;
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
			if (p_length >= param + 1) {
				event->set_pressure(p_data[param]);
			}
			break;
		case MIDI_MESSAGE_PITCH_BEND:
			if (p_length >= param + 2) {
				event->set_pitch(p_data[param + 1] * 128 + p_data[param]);
			}
			break;
		default:
			break;
	}

	Input *input = Input::get_singleton();
	if (input) {
		input->parse_input_event(event);
	}
}

MIDIMessageCutter::MIDIMessageCutter(DeliverFunc p_deliver) :
		deliver(p_deliver) {
}

void MIDIMessageCutter::_deliver(uint64_t p_timestamp) {
	deliver(p_timestamp, buffer, uint32_t(received));
	received = 0;
}

void MIDIMessageCutter::push_byte(uint8_t p_byte, uint64_t p_timestamp) {
	// A real-time byte (clock, active sensing) may arrive between the bytes
	// of any message; it goes out alone and leaves the message being
	// gathered whole, where flushing it would cut a note in two and lose it.
	if (_is_real_time(p_byte)) {
		deliver(p_timestamp, &p_byte, 1);
		return;
	}
	if (p_byte & 0x80) {
		if (received > 0) {
			_deliver(p_timestamp);
		}
		status_seen = true;
		switch (p_byte >> 4) {
			case 0x8:
			case 0x9:
			case 0xA:
			case 0xB:
			case 0xE:
				expected = 3;
				break;
			case 0xC:
			case 0xD:
				expected = 2;
				break;
			default:
				expected = 1;
		}
	}
	if (received < int(sizeof(buffer))) {
		buffer[received++] = p_byte;
	}
	// A message that begins with a data byte reuses the running status and
	// lacks its status byte, so it is complete one byte earlier. Waiting for
	// the full size instead would glue the next message's first byte to it:
	// every third data byte would be dropped and the rest paired wrongly, so
	// the notes after the first would come out with wrong pitches and
	// velocities.
	// Bytes before any status byte have no status to run on; they gather to
	// the full 255.
	const bool running_status = !(buffer[0] & 0x80) && status_seen;
	if (received >= (running_status ? expected - 1 : expected)) {
		_deliver(p_timestamp);
	}
}
