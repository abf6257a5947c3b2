/*
 * Turns a stream into a picture and sound by linking three parties: the playback, the ring
 * resampler and the audio server. A stream is set first; set_stream makes the playback, picks up
 * its texture and lays out the ring before sound can arrive. play then switches on the internal
 * process tick, which moves the playback forward, and the sound decoded on the way enters through
 * _audio_mix_callback. On the audio side _mix_audio takes one mix step at a time out of the ring
 * and adds it to the bus.
 */
#include "scene/gui/video_player.h"

#include <cmath>

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/resources/texture_image.h"
#include "servers/audio_server.h"

namespace {

// The mix step's length when no audio server runs.
const int VIDEO_PLAYER_DEFAULT_MIX_STEP = 1024;

} // namespace

VideoPlayer::VideoPlayer() {
}

VideoPlayer::~VideoPlayer() {
	resampler.clear();
}

// Returns how many frames were taken, which may be fewer than offered: with 800 frames offered and
// room for 500, it copies 500 and returns 500. A return of 0 means that nothing was stored.
int VideoPlayer::_audio_mix_callback(void *p_udata, const float *p_data, int p_frames) {
	ERR_FAIL_NULL_V(p_udata, 0);
	ERR_FAIL_NULL_V(p_data, 0);
	VideoPlayer *vp = (VideoPlayer *)p_udata;
	// A ring whose setup refused this playback's channel count keeps its
	// old layout: read by that layout, the decoder's block would be read
	// past its end. Such sound is not taken.
	if (!vp->resampler.is_ready() || p_frames <= 0 || vp->resampler.get_channel_count() != vp->audio_channels) {
		return 0;
	}
	int taken = vp->resampler.writable_frames();
	if (taken > p_frames) {
		taken = p_frames;
	}
	float *wb = vp->resampler.staging_buffer();
	const int c = vp->resampler.get_channel_count();
	// Counts are in frames, so the sample count is frames times channels: 500 stereo frames are
	// 1000 floats. The clamp above keeps the copy within the ring's free space, and write then
	// commits exactly the frames that were staged.
	memcpy(wb, p_data, sizeof(float) * (size_t)taken * (size_t)c);
	vp->resampler.write(taken);
	return taken;
}

void VideoPlayer::_mix_audios(void *p_self) {
	ERR_FAIL_NULL(p_self);
	((VideoPlayer *)p_self)->_mix_audio();
}

// Runs once per mix step and adds to the bus buffers only when the playback is running and the
// ring has delivered a block.
void VideoPlayer::_mix_audio() {
	if (stream.is_null() || playback.is_null() || !playback->is_playing() || playback->is_paused()) {
		return;
	}
	AudioFrame *buffer = mix_buffer.ptrw();
	const int n = mix_buffer.size();
	// Waits a couple of steps for enough audio before playing what there is.
	if (n <= resampler.ready_output_frames() || underrun_steps >= underrun_step_limit) {
		underrun_steps = 0;
		if (!resampler.mix(buffer, n)) {
			return;
		}
	} else {
		underrun_steps++;
		return;
	}

	AudioServer *as = AudioServer::get_singleton();
	const float vol = volume.load();
	const AudioFrame gain(vol, vol);
	// Channel pairs of the speaker mode: stereo 1, 3.1 2, 5.1 3, 7.1 4.
	int pairs = 1;
	switch ((int)as->get_speaker_mode()) {
		case AudioServer::SPEAKER_MODE_STEREO:
			pairs = 1;
			break;
		case AudioServer::SPEAKER_SURROUND_31:
			pairs = 2;
			break;
		case AudioServer::SPEAKER_SURROUND_51:
			pairs = 3;
			break;
		case AudioServer::SPEAKER_SURROUND_71:
			pairs = 4;
			break;
		// pairs keeps its starting value of 1 here, so an unknown mode still gets sound on the
		// first channel pair.
		default:
			ERR_PRINT("Unknown speaker mode.");
	}
	const int bus = bus_index.load();
	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
	for (int k = 0; k < pairs; k++) {
		// All the targets are fetched before a sample is added, so a null buffer ends the step
		// with no pair partly mixed.
		targets[k] = as->thread_get_channel_mix_buffer(bus, k);
		ERR_FAIL_NULL(targets[k]);
	}
	for (int j = 0; j < n; j++) {
		const AudioFrame f = buffer[j] * gain;
		for (int k = 0; k < pairs; k++) {
			// Added, not assigned: other sources may already have mixed into the same bus buffer.
			targets[k][j] += f;
		}
	}
}

void VideoPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The callback is registered with this as its data, and EXIT_TREE removes the same
			// pair, so the audio server does not keep calling a node that has left the tree.
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (stream.is_valid() && autoplay) {
				play();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
			break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			// Done ahead of the early returns, so a changed bus name reaches the mix step even
			// while the video is not advancing, as long as the tick runs.
			bus_index.store(AudioServer::get_singleton()->thread_find_bus_index(bus));
			if (stream.is_null() || paused || playback.is_null() || !playback->is_playing()) {
				return;
			}
			const double now = OS::get_singleton()->get_ticks_usec() / 1000000.0;
			// play, stop and set_paused reset the stored time to 0, which makes the next delta 0.
			// Without that, resuming after a ten second pause would push the video ten seconds
			// ahead. In normal running, 12.500 followed by 12.516 gives a delta of 0.016.
			const double delta = last_tick_seconds == 0 ? 0 : now - last_tick_seconds;
			last_tick_seconds = now;
			if (delta == 0) {
				return;
			}
			playback->update((float)delta);
			// The playback was running before update, so finding it stopped here means that it
			// ended during this tick. Later ticks leave at the check above and do not emit again.
			if (!playback->is_playing()) {
				emit_signal("finished", nullptr, 0);
			}
		} break;
		case NOTIFICATION_DRAW: {
			if (texture.is_null() || texture->get_width() == 0) {
				return;
			}
			const Size2 s = expand ? get_size() : texture->get_size();
			draw_texture_rect(texture, Rect2(Point2(), s), false);
		} break;
		default:
			break;
	}
}

// With expand on, the video is scaled to the control and asks for no room of its own; otherwise
// the control must hold the whole texture.
Size2 VideoPlayer::get_minimum_size() const {
	if (!expand && texture.is_valid()) {
		return texture->get_size();
	}
	return Size2();
}

void VideoPlayer::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

// Both audio_track and buffering_msec take effect here, since their setters only store the number:
// a change made while a stream is set waits for the next set_stream.
void VideoPlayer::set_stream(const Ref<VideoStream> &p_stream) {
	stop();

	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	const uint32_t step = as->get_mix_step_frames();
	// Sized to a whole mix step, because _mix_audio asks the ring for as many frames as this
	// buffer holds.
	mix_buffer.resize(step ? (int)step : VIDEO_PLAYER_DEFAULT_MIX_STEP);
	stream = p_stream;
	if (stream.is_valid()) {
		stream->set_audio_track(audio_track);
		playback = stream->instance_playback();
	} else {
		playback = Ref<VideoStreamPlayback>();
	}
	as->unlock();

	if (playback.is_valid()) {
		// Looping is off so that the playback can come to an end, which is what leads to
		// "finished".
		playback->set_loop(false);
		playback->set_paused(paused);
		// A texture of another type casts to null, and then nothing is drawn, though
		// get_video_texture still returns it.
		texture = Ref<ImageTexture>(Object::cast_to<ImageTexture>(playback->get_texture().ptr()));
		const int channels = playback->get_channels();
		audio_channels = channels;
		as->lock();
		if (channels > 0) {
			resampler.setup(channels, playback->get_mix_rate(), (int)as->get_mix_rate(), buffering_msec, 0);
		} else {
			resampler.clear();
		}
		as->unlock();
		if (channels > 0) {
			// Hooked up only after the ring has its layout, and only when there is sound to carry.
			playback->set_mix_callback(_audio_mix_callback, this);
		}
	} else {
		texture = Ref<ImageTexture>();
		audio_channels = 0;
		as->lock();
		resampler.clear();
		as->unlock();
	}

	update();
	if (!expand) {
		minimum_size_changed();
	}
}

// A running playback is stopped before it is started again. The paused flag is left alone, so on a
// paused player the tick runs but does not advance the video.
void VideoPlayer::play() {
	ERR_FAIL_COND(!is_inside_tree());
	if (playback.is_null()) {
		return;
	}
	playback->stop();
	playback->play();
	set_process_internal(true);
	last_tick_seconds = 0;
}

void VideoPlayer::stop() {
	if (!is_inside_tree() || playback.is_null()) {
		return;
	}
	playback->stop();
	AudioServer::get_singleton()->lock();
	// Sound still waiting in the ring would otherwise be heard at the next play.
	resampler.flush();
	AudioServer::get_singleton()->unlock();
	set_process_internal(false);
	last_tick_seconds = 0;
}

bool VideoPlayer::is_playing() const {
	return playback.is_valid() && playback->is_playing();
}

// Without a playback the flag is only remembered, and set_stream passes it to the next one.
void VideoPlayer::set_paused(bool p_paused) {
	paused = p_paused;
	if (playback.is_valid()) {
		playback->set_paused(p_paused);
		set_process_internal(!p_paused);
	}
	last_tick_seconds = 0;
}

// The factor is ln(10) / 20, so this computes 10^(dB / 20): 0 dB gives 1, -20 dB gives 0.1.
// Anything below -79 becomes exact silence.
void VideoPlayer::set_volume_db(float p_db) {
	if (p_db < -79) {
		volume.store(0);
	} else {
		volume.store((float)std::exp((double)p_db * 0.11512925464970228));
	}
}

float VideoPlayer::get_volume_db() const {
	const float v = volume.load();
	// The logarithm of 0 is minus infinity, so silence is reported as -80. A value set as -79.5
	// therefore reads back as -80.
	if (v == 0) {
		return -80;
	}
	return (float)(std::log(v) * 8.685889638065037);
}

String VideoPlayer::get_stream_name() const {
	if (stream.is_null()) {
		return "<No Stream>";
	}
	return stream->get_name();
}

void VideoPlayer::set_stream_position(float p_position) {
	if (playback.is_valid()) {
		playback->seek(p_position);
	}
}

float VideoPlayer::get_stream_position() const {
	return playback.is_valid() ? playback->get_playback_position() : 0;
}

Ref<Texture> VideoPlayer::get_video_texture() const {
	return playback.is_valid() ? playback->get_texture() : Ref<Texture>();
}

void VideoPlayer::set_bus(const StringName &p_bus) {
	AudioServer::get_singleton()->lock();
	bus = p_bus;
	AudioServer::get_singleton()->unlock();
}

StringName VideoPlayer::get_bus() const {
	return AudioServer::get_singleton()->get_bus_name_or_master(bus);
}

// The choices are asked for on each query, so the list follows the buses the audio server has at
// that moment.
void VideoPlayer::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "bus") {
		return;
	}
	p_property.hint_string = AudioServer::get_singleton()->get_bus_name_choices();
}

void VideoPlayer::_bind_methods() {
	ClassDB::bind_method("set_stream", &VideoPlayer::set_stream);
	ClassDB::bind_method("get_stream", &VideoPlayer::get_stream);
	ClassDB::bind_method("play", &VideoPlayer::play);
	ClassDB::bind_method("stop", &VideoPlayer::stop);
	ClassDB::bind_method("is_playing", &VideoPlayer::is_playing);
	ClassDB::bind_method("set_paused", &VideoPlayer::set_paused);
	ClassDB::bind_method("is_paused", &VideoPlayer::is_paused);
	ClassDB::bind_method("set_volume", &VideoPlayer::set_volume);
	ClassDB::bind_method("get_volume", &VideoPlayer::get_volume);
	ClassDB::bind_method("set_volume_db", &VideoPlayer::set_volume_db);
	ClassDB::bind_method("get_volume_db", &VideoPlayer::get_volume_db);
	ClassDB::bind_method("set_audio_track", &VideoPlayer::set_audio_track);
	ClassDB::bind_method("get_audio_track", &VideoPlayer::get_audio_track);
	ClassDB::bind_method("get_stream_name", &VideoPlayer::get_stream_name);
	ClassDB::bind_method("set_stream_position", &VideoPlayer::set_stream_position);
	ClassDB::bind_method("get_stream_position", &VideoPlayer::get_stream_position);
	ClassDB::bind_method("set_autoplay", &VideoPlayer::set_autoplay);
	ClassDB::bind_method("has_autoplay", &VideoPlayer::has_autoplay);
	ClassDB::bind_method("set_expand", &VideoPlayer::set_expand);
	ClassDB::bind_method("has_expand", &VideoPlayer::has_expand);
	ClassDB::bind_method("set_buffering_msec", &VideoPlayer::set_buffering_msec);
	ClassDB::bind_method("get_buffering_msec", &VideoPlayer::get_buffering_msec);
	ClassDB::bind_method("set_bus", &VideoPlayer::set_bus);
	ClassDB::bind_method("get_bus", &VideoPlayer::get_bus);
	ClassDB::bind_method("get_video_texture", &VideoPlayer::get_video_texture);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "audio_track", PROPERTY_HINT_RANGE, "0,128,1"), "set_audio_track", "get_audio_track");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "VideoStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
	// Shares one stored value with volume_db: setting either changes what the other returns.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume", PROPERTY_HINT_EXP_RANGE, "0,15,0.01", 0), "set_volume", "get_volume");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "has_autoplay");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused"), "set_paused", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "buffering_msec", PROPERTY_HINT_RANGE, "10,1000"), "set_buffering_msec", "get_buffering_msec");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "stream_position", PROPERTY_HINT_RANGE, "0,1280000,0.1", 0), "set_stream_position", "get_stream_position");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");

	ADD_SIGNAL(MethodInfo("finished"));
}
