#ifndef QV_AUDIO_PLAYER_NODE_H
#define QV_AUDIO_PLAYER_NODE_H

// What the stream player nodes keep alike, whatever their place in space:
// the stream and the playback made of it, the frames of one mix step, the
// volume, pitch, bus and autoplay settings and the pause switch, with the
// methods and properties scripts reach them by. T_Self is the player node
// (which registers under its own name and keeps T_Node as its parent
// class), T_Node the node class it stands on. The player keeps how it
// plays, stops, pauses and mixes.
//
// The main thread runs the setters; the audio thread reads the pitch, the
// pause switch and the playback while it mixes. The stream and the bus
// change under the audio server's lock, which excludes the mix.

#include "core/object/class_db.h"
#include "scene/main/node.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"

#include <atomic>

template <class T_Self, class T_Node>
class AudioPlayerNode : public T_Node {
protected:
	Ref<AudioStream> stream; // changed under the server lock
	Ref<AudioStreamPlayback> playback; // non-null only while stream is; changed under the server lock
	Vector<AudioFrame> mix_frames; // one mix step of frames, sized when a stream is set

	std::atomic<float> seek_request{ -1.0f }; // seconds; negative: none
	std::atomic<float> volume_db{ 0.0f };
	std::atomic<float> pitch_scale{ 1.0f }; // > 0
	bool autoplay = false;
	std::atomic<bool> stream_paused{ false };
	StringName bus; // written under the server lock

	// What a player does when its stream is replaced, under the server
	// lock: before, while an old playback is still there to be read, and
	// once an old playback has been let go (the player forgets its
	// requests). A player hides these to do more.
	void _stream_outgoing() {}
	void _stream_released() {}

	// The server's mix callback: once per step, T_Self::_mix_audio.
	static void _mix_audios(void *p_self) { reinterpret_cast<T_Self *>(p_self)->_mix_audio(); }

	// The tree notifications every player answers alike: its mix callback
	// is registered while it is in the tree, autoplay starts it on entering
	// (T_Self::_autoplay), and a paused tree pauses its stream until the
	// tree goes on (T_Self::_pause_for_tree).
	void _player_notification(int p_what) {
		T_Self *self = static_cast<T_Self *>(this);
		switch (p_what) {
			case Node::NOTIFICATION_ENTER_TREE:
				AudioServer::get_singleton()->add_callback(_mix_audios, self);
				if (autoplay) {
					self->_autoplay();
				}
				break;
			case Node::NOTIFICATION_EXIT_TREE:
				AudioServer::get_singleton()->remove_callback(_mix_audios, self);
				break;
			case Node::NOTIFICATION_PAUSED:
				if (!self->can_process() && !stream_paused.load()) {
					self->_pause_for_tree(true);
				}
				break;
			case Node::NOTIFICATION_UNPAUSED:
				if (stream_paused.load()) {
					self->_pause_for_tree(false);
				}
				break;
			default:
				break;
		}
	}

	void _set_playing(bool p_enable) {
		if (p_enable) {
			static_cast<T_Self *>(this)->play(0.0f);
		} else {
			static_cast<T_Self *>(this)->stop();
		}
	}
	void _bus_layout_changed() {}

	// The player's constructor asks to hear of bus layout changes (the
	// method is looked up on the player's class, there from then on).
	void _listen_to_bus_layout() {
		AudioServer *as = AudioServer::get_singleton();
		if (as) {
			as->connect("bus_layout_changed", this, "_bus_layout_changed");
		}
	}

	void _validate_property(PropertyInfo &p_property) const override {
		if (p_property.name != "bus") {
			return;
		}
		p_property.hint_string = AudioServer::get_singleton()->get_bus_name_choices();
	}

	// The player's first methods, from set_stream to is_autoplay_enabled,
	// bound in this order. A binder registers under the class its member
	// pointer names, so members of this class are named as T_Self's.
	static void _bind_stream_methods() {
		typedef T_Self P;
		ClassDB::bind_method("set_stream", static_cast<void (P::*)(Ref<AudioStream>)>(&P::set_stream));
		ClassDB::bind_method("get_stream", static_cast<Ref<AudioStream> (P::*)() const>(&P::get_stream));
		ClassDB::bind_method("set_volume_db", static_cast<void (P::*)(float)>(&P::set_volume_db));
		ClassDB::bind_method("get_volume_db", static_cast<float (P::*)() const>(&P::get_volume_db));
		ClassDB::bind_method("set_pitch_scale", static_cast<void (P::*)(float)>(&P::set_pitch_scale));
		ClassDB::bind_method("get_pitch_scale", static_cast<float (P::*)() const>(&P::get_pitch_scale));
		ClassDB::bind_method("play", &P::play, 0.0);
		ClassDB::bind_method("seek", static_cast<void (P::*)(float)>(&P::seek));
		ClassDB::bind_method("stop", &P::stop);
		ClassDB::bind_method("is_playing", &P::is_playing);
		ClassDB::bind_method("get_playback_position", static_cast<float (P::*)()>(&P::get_playback_position));
		ClassDB::bind_method("set_bus", static_cast<void (P::*)(const StringName &)>(&P::set_bus));
		ClassDB::bind_method("get_bus", static_cast<StringName (P::*)() const>(&P::get_bus));
		ClassDB::bind_method("set_autoplay", static_cast<void (P::*)(bool)>(&P::set_autoplay));
		ClassDB::bind_method("is_autoplay_enabled", static_cast<bool (P::*)()>(&P::is_autoplay_enabled));
	}

	static void _bind_set_playing() {
		ClassDB::bind_method("_set_playing", static_cast<void (T_Self::*)(bool)>(&T_Self::_set_playing));
		ClassDB::bind_method("_is_active", &T_Self::_is_active);
	}

	static void _bind_bus_layout_changed() {
		ClassDB::bind_method("_bus_layout_changed", static_cast<void (T_Self::*)()>(&T_Self::_bus_layout_changed));
	}

	static void _bind_pause_methods() {
		typedef T_Self P;
		ClassDB::bind_method("set_stream_paused", &P::set_stream_paused);
		ClassDB::bind_method("get_stream_paused", static_cast<bool (P::*)() const>(&P::get_stream_paused));
		ClassDB::bind_method("get_stream_playback", static_cast<Ref<AudioStreamPlayback> (P::*)()>(&P::get_stream_playback));
	}

	// The player's first properties, from stream to stream_paused.
	static void _bind_stream_properties() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::add_property(self, PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,4,0.01,or_greater"), "set_pitch_scale", "get_pitch_scale");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	}

	static void _bind_bus_property() {
		ClassDB::add_property(T_Self::get_class_cstr_static(), PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
	}

public:
	// A stream that makes no playback is not kept.
	void set_stream(Ref<AudioStream> p_stream) {
		T_Self *self = static_cast<T_Self *>(this);
		AudioServer *as = AudioServer::get_singleton();
		as->lock();
		self->_stream_outgoing();
		mix_frames.resize(as->get_mix_step_frames());
		if (playback.is_valid()) {
			playback.unref();
			stream.unref();
			self->_stream_released();
		}
		if (p_stream.is_valid()) {
			stream = p_stream;
			playback = p_stream->instance_playback();
		}
		as->unlock();
		if (p_stream.is_valid() && playback.is_null()) {
			stream.unref();
		}
	}
	Ref<AudioStream> get_stream() const { return stream; }
	void set_volume_db(float p_volume) { volume_db.store(p_volume); }
	float get_volume_db() const { return volume_db.load(); }
	void set_pitch_scale(float p_pitch_scale) {
		ERR_FAIL_COND(p_pitch_scale <= 0.0);
		pitch_scale.store(p_pitch_scale);
	}
	float get_pitch_scale() const { return pitch_scale.load(); }
	// Taken by the next mix step.
	void seek(float p_seconds) {
		if (playback.is_valid()) {
			seek_request.store(p_seconds);
		}
	}
	float get_playback_position() { return playback.is_valid() ? playback->get_playback_position() : 0.0f; }

	void set_bus(const StringName &p_bus) {
		AudioServer *as = AudioServer::get_singleton();
		as->lock();
		bus = p_bus;
		as->unlock();
	}
	// The bus set, while the layout has a bus of that name; else Master.
	StringName get_bus() const {
		return AudioServer::get_singleton()->get_bus_name_or_master(bus);
	}
	void set_autoplay(bool p_enable) { autoplay = p_enable; }
	bool is_autoplay_enabled() { return autoplay; }
	bool get_stream_paused() const { return stream_paused.load(); }
	Ref<AudioStreamPlayback> get_stream_playback() { return playback; }
};

#endif // QV_AUDIO_PLAYER_NODE_H
