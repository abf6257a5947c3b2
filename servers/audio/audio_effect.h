#ifndef QV_AUDIO_EFFECT_H
#define QV_AUDIO_EFFECT_H

// AudioEffect / AudioEffectInstance: every bus effect is this pair. The
// resource holds the settings and may sit on many buses; instance() makes
// the running state for one channel of one bus. The server calls
// instance() under the driver lock and process() on the driver thread in
// every mix step, always with 1024 frames and two distinct arrays; process
// must write every frame of dst, because the server then swaps dst in as
// the channel's buffer instead of copying.

#include "core/object/reference.h"
#include "core/object/resource.h"
#include "servers/audio/audio_frame.h"

class AudioEffectInstance : public Reference {
	QVCLASS(AudioEffectInstance, Reference);

public:
	virtual void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) = 0;
	// A constant of the class: true keeps process running on a silent
	// (inactive) channel, as a recorder needs.
	virtual bool process_silence() const { return false; }
};

class AudioEffect : public Resource {
	QVCLASS(AudioEffect, Resource);

public:
	// A new instance at every call, never null.
	virtual Ref<AudioEffectInstance> instance() = 0;
};

#endif // QV_AUDIO_EFFECT_H
