#ifndef QV_AUDIO_DRIVER_PULSEAUDIO_H
#define QV_AUDIO_DRIVER_PULSEAUDIO_H

// STAND-IN until the PulseAudio output driver is built: it never starts,
// so the driver registry falls through to the next driver.

#include "servers/audio_server.h"

class AudioDriverPulseAudio : public AudioDriver {
public:
	const char *get_name() const override { return "PulseAudio"; }
	Error init() override { return ERR_UNAVAILABLE; }
};

#endif // QV_AUDIO_DRIVER_PULSEAUDIO_H
