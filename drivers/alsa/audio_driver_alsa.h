#ifndef QV_AUDIO_DRIVER_ALSA_H
#define QV_AUDIO_DRIVER_ALSA_H

// STAND-IN until the ALSA output driver is built: it never starts, so the
// driver registry falls through to the dummy driver.

#include "servers/audio_server.h"

class AudioDriverALSA : public AudioDriver {
public:
	const char *get_name() const override { return "ALSA"; }
	Error init() override { return ERR_UNAVAILABLE; }
};

#endif // QV_AUDIO_DRIVER_ALSA_H
