/*
 * Runs each side through a bank of band filters in parallel and sums their outputs, weighted by
 * the band gains. The constructor fixes the band layout and builds the property names, instance()
 * gives each side its own copy of the band processors, and process() converts the shared dB gains
 * to linear once per block.
 */
#include "servers/audio/effects/audio_effect_eq.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

void AudioEffectEQInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const int n = bands[0].size();
	EQ::BandProcess *left = bands[0].ptrw();
	EQ::BandProcess *right = bands[1].ptrw();
	float *g = gains.ptrw();
	// Indexed by the instance's band count. Both arrays take their size from the same eq, and gain
	// is not resized after construction, so they match.
	const float *db = base->gain.ptr();
	for (int j = 0; j < n; j++) {
		g[j] = audio_db_to_linear(db[j]);
	}
	for (int i = 0; i < p_frame_count; i++) {
		// Both sides are copied before anything is written, so source and destination may be the
		// same buffer.
		const float l = p_src_frames[i].l;
		const float r = p_src_frames[i].r;
		float sl = 0.0f, sr = 0.0f;
		for (int j = 0; j < n; j++) {
			// Every band gets the original sample, not the previous band's output.
			sl += left[j].process(l) * g[j];
			sr += right[j].process(r) * g[j];
		}
		p_dst_frames[i].l = sl;
		p_dst_frames[i].r = sr;
	}
}

Ref<AudioEffectInstance> AudioEffectEQ::instance() {
	Ref<AudioEffectEQInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectEQ>(this);
	const int n = eq.get_band_count();
	ins->gains.resize(n);
	for (int side = 0; side < 2; side++) {
		ins->bands[side].resize(n);
		for (int j = 0; j < n; j++) {
			ins->bands[side].write[j] = eq.get_band_processor(j);
		}
	}
	return ins;
}

void AudioEffectEQ::set_band_gain_db(int p_band, float p_volume) {
	// An index outside the layout is refused and the gains stay as they were.
	ERR_FAIL_INDEX(p_band, gain.size());
	gain.write[p_band] = p_volume;
}

float AudioEffectEQ::get_band_gain_db(int p_band) const {
	ERR_FAIL_INDEX_V(p_band, gain.size(), 0);
	return gain[p_band];
}

int AudioEffectEQ::get_band_count() const {
	return gain.size();
}

// Returning false tells the caller that the name is not one of the bands.
bool AudioEffectEQ::_set(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, int>::Element *e = band_property_index.find(p_name);
	if (!e) {
		return false;
	}
	set_band_gain_db(e->value(), p_value);
	return true;
}

bool AudioEffectEQ::_get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, int>::Element *e = band_property_index.find(p_name);
	if (!e) {
		return false;
	}
	r_ret = get_band_gain_db(e->value());
	return true;
}

void AudioEffectEQ::_get_property_list(List<PropertyInfo> *p_list) const {
	// Walks the name list and not the map, so properties appear in band order instead of key
	// order.
	for (int i = 0; i < band_property_names.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::REAL, band_property_names[i], PROPERTY_HINT_RANGE, "-60,24,0.1"));
	}
}

void AudioEffectEQ::_bind_methods() {
	ClassDB::bind_method("set_band_gain_db", &AudioEffectEQ::set_band_gain_db);
	ClassDB::bind_method("get_band_gain_db", &AudioEffectEQ::get_band_gain_db);
	ClassDB::bind_method("get_band_count", &AudioEffectEQ::get_band_count);
}

AudioEffectEQ::AudioEffectEQ(EQ::Preset p_preset) {
	// The rate and preset come first, since the band count read next depends on the preset.
	eq.set_mix_rate(audio_effect_mix_rate());
	eq.set_preset_band_mode(p_preset);
	gain.resize(eq.get_band_count());
	for (int i = 0; i < gain.size(); i++) {
		gain.write[i] = 0.0f;
		// The frequency is cut to whole Hz, so 31.25 would read "band_db/31_hz". Two bands with
		// the same whole number would share one map entry, and the later would win.
		const String name = "band_db/" + itos((int)eq.get_band_frequency(i)) + "_hz";
		band_property_index[name] = i;
		band_property_names.push_back(name);
	}
}
