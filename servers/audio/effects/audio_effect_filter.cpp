/*
 * Filters each side through a chain of one to four identical sections. instance() ties all eight
 * section processors to the instance's one filter description; process() copies the effect's
 * settings into that description, refreshes the processors from it and then runs as many sections
 * as the slope asks for.
 */
#include "servers/audio/effects/audio_effect_filter.h"

#include "core/object/class_db.h"
#include "servers/audio_server.h"

// The section count is a template argument, so the inner loop has a fixed length. Left is finished
// for the whole block before right begins, each side with its own processors.
template <int S>
void AudioEffectFilterInstance::_process_filter(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	for (int i = 0; i < p_frame_count; i++) {
		float f = p_src_frames[i].l;
		for (int s = 0; s < S; s++) {
			// process_sample changes f in place, so each section filters the result of the one
			// before.
			filter_process[0][s].process_sample(f);
		}
		p_dst_frames[i].l = f;
	}
	for (int i = 0; i < p_frame_count; i++) {
		float f = p_src_frames[i].r;
		for (int s = 0; s < S; s++) {
			filter_process[1][s].process_sample(f);
		}
		p_dst_frames[i].r = f;
	}
}

void AudioEffectFilterInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectFilter *b = base.ptr();
	// The limit applies to a local copy: a stored 7 runs as 3, four sections, while get_db() still
	// returns 7.
	const int db = CLAMP(b->db, (int)AudioEffectFilter::FILTER_6DB, (int)AudioEffectFilter::FILTER_24DB);
	filter.set_cutoff(b->cutoff);
	filter.set_gain(b->gain);
	filter.set_resonance(b->resonance);
	filter.set_mode(b->mode);
	// Slope values start at 0, so the stage count is one more; it has to agree with the section
	// count picked in the switch below.
	filter.set_stages(db + 1);
	// Read for every block, so a new mix rate is followed; 44100 stands in when there is no audio
	// server.
	filter.set_sampling_rate(AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 44100.0f);
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 4; j++) {
			// Has to come after the setters above. All four sections per side are refreshed even
			// if fewer run, so a steeper slope chosen later starts with current coefficients.
			filter_process[i][j].update_coefficients();
		}
	}
	switch (db) {
		case AudioEffectFilter::FILTER_6DB:
			_process_filter<1>(p_src_frames, p_dst_frames, p_frame_count);
			break;
		case AudioEffectFilter::FILTER_12DB:
			_process_filter<2>(p_src_frames, p_dst_frames, p_frame_count);
			break;
		case AudioEffectFilter::FILTER_18DB:
			_process_filter<3>(p_src_frames, p_dst_frames, p_frame_count);
			break;
		// After the clamp this can only be FILTER_24DB.
		default:
			_process_filter<4>(p_src_frames, p_dst_frames, p_frame_count);
			break;
	}
}

Ref<AudioEffectInstance> AudioEffectFilter::instance() {
	Ref<AudioEffectFilterInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectFilter>(this);
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 4; j++) {
			// The processors are given the address of this instance's own filter, so instances of
			// one effect do not disturb each other's settings.
			ins->filter_process[i][j].bind_filter(&ins->filter);
		}
	}
	return ins;
}

void AudioEffectFilter::_hide_gain(PropertyInfo &p_property) const {
	if (p_property.name == "gain") {
		// Clears every usage flag; the gain itself can still be set through set_gain().
		p_property.usage = 0;
	}
}

void AudioEffectFilter::_bind_methods() {
	ClassDB::bind_method("set_cutoff", &AudioEffectFilter::set_cutoff);
	ClassDB::bind_method("get_cutoff", &AudioEffectFilter::get_cutoff);
	ClassDB::bind_method("set_resonance", &AudioEffectFilter::set_resonance);
	ClassDB::bind_method("get_resonance", &AudioEffectFilter::get_resonance);
	ClassDB::bind_method("set_gain", &AudioEffectFilter::set_gain);
	ClassDB::bind_method("get_gain", &AudioEffectFilter::get_gain);
	ClassDB::bind_method("set_db", &AudioEffectFilter::set_db);
	ClassDB::bind_method("get_db", &AudioEffectFilter::get_db);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cutoff_hz", PROPERTY_HINT_RANGE, "1,20500,1"), "set_cutoff", "get_cutoff");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "resonance", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_resonance", "get_resonance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gain", PROPERTY_HINT_RANGE, "0,4,0.01"), "set_gain", "get_gain");
	// The names follow the FilterDB order, as the stored number is the position in this list.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "db", PROPERTY_HINT_ENUM, "6 dB,12 dB,18 dB,24 dB"), "set_db", "get_db");

	BIND_CONSTANT(FILTER_6DB);
	BIND_CONSTANT(FILTER_12DB);
	BIND_CONSTANT(FILTER_18DB);
	BIND_CONSTANT(FILTER_24DB);
}
