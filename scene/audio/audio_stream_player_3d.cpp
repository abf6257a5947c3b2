/*
 * Plays one stream from a point in 3D space, giving each listening viewport its own panning,
 * distance loss, filtering, reverb send and Doppler pitch. On the physics frame the main thread
 * computes these into a table and hands it over through a triple buffer; the audio callback takes
 * the newest table, advances the playback once and adds the result to the buses for each entry.
 * Atomic flags carry starts, seeks, pauses and the end of the stream between the two threads,
 * while replacing the stream takes the audio server's lock. A start goes from play() through the
 * next physics frame, which publishes a table first and only then lets the mix begin.
 */
#include "scene/audio/audio_stream_player_3d.h"

#include "core/object/class_db.h"
#include "scene/3d/camera.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/audio_server.h"
#include "servers/physics_server.h"

#include <cmath>

namespace {

// A pause fades out over at most this many frames.
const int FADE_OUT_FRAMES_3D = 128;
// Room for the world's cameras that most passes need; a world with more
// gets a larger list.
const int MAX_CAMERAS_3D = 64;
// In metres per second, so the Doppler ratio is right only where one world unit is one metre.
const double SPEED_OF_SOUND_3D = 343.0;

// 0 dB gives 1 and -20 dB gives exp(-2.3026) = 0.1. The exponent is computed in double and rounded
// once at the end.
float spatial_db_to_linear(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

// Listener-space speaker directions: x right, y up, -z forward.
const Vector3 speaker_directions_3d[7] = {
	Vector3(-0.7071068f, 0, -0.7071068f), // front left
	Vector3(0.7071068f, 0, -0.7071068f), // front right
	Vector3(0, 0, -1), // centre
	Vector3(-0.7071068f, 0, 0.7071068f), // rear left
	Vector3(0.7071068f, 0, 0.7071068f), // rear right
	Vector3(-1, 0, 0), // side left
	Vector3(1, 0, 0), // side right
};

// The level of a fully uniform reverb per channel pair, by pair count. The
// four-pair value follows the 1 / (2 n) of the others.
const float reverb_center_levels_3d[AudioStreamPlayer3D::MAX_CHANNEL_PAIRS] = { 0.5f, 0.25f, 0.16666f, 0.125f };

// Speakers used and channel pairs mixed, by speaker mode.
int speaker_count_3d(int p_mode) {
	// The low-frequency channel has no direction and is not counted, so 3.1 pans over 3 speakers
	// and 5.1 over 5. The count takes the first entries of speaker_directions_3d, whose order
	// therefore must not change.
	static const int counts[4] = { 2, 3, 5, 7 };
	return (p_mode >= 0 && p_mode < 4) ? counts[p_mode] : 2;
}

// Turns the volumes, in the order of speaker_directions_3d, into left/right pairs. The tests add
// up, so 7.1 passes all of them: fronts in pair 0, centre in pair 1, rears in pair 2, sides in
// pair 3. Pairs the mode does not reach are left as the caller had them.
void fill_channel_gains_3d(int p_mode, const float *p_volumes, AudioFrame *r_gains) {
	r_gains[0] = AudioFrame(p_volumes[0], p_volumes[1]);
	if (p_mode >= AudioServer::SPEAKER_SURROUND_31) {
		r_gains[1] = AudioFrame(p_volumes[2], 1.0f); // the right side of pair 1 is the low-frequency channel
	}
	if (p_mode >= AudioServer::SPEAKER_SURROUND_51) {
		r_gains[2] = AudioFrame(p_volumes[3], p_volumes[4]);
	}
	if (p_mode >= AudioServer::SPEAKER_SURROUND_71) {
		r_gains[3] = AudioFrame(p_volumes[5], p_volumes[6]);
	}
}

// The bus of a name, or 0 for a name no bus has. Looked up by name on the
// main thread: the indices the mix keeps are only brought up to date by the
// mix itself.
int spatial_bus_index(const StringName &p_name) {
	// The result is never negative, which leaves -1 free to mean "no reverb bus" in a listener's
	// output.
	const int index = AudioServer::get_singleton()->get_bus_index(p_name);
	return index < 0 ? 0 : index;
}

// Both sides are tested because one NaN or infinite sample added to a bus would spoil what every
// other player put there.
bool frame_is_finite_3d(const AudioFrame &p_frame) {
	return std::isfinite(p_frame.l) && std::isfinite(p_frame.r);
}

} // namespace

// Speaker-placement panning (outside the file's own namespace so a test can
// check its rounding): each speaker's share of a source heard from
// p_direction (unit, or zero for a source at the listener), normalised so
// that the squares sum to one.
void spcap_volumes_3d(int p_speakers, const Vector3 &p_direction, float *r_volumes) {
	// A speaker's gain grows with the fourth power of one plus its cosine to the source. In
	// stereo, a source straight ahead gives both speakers 1.7071^4 = 8.49 and so 0.7071 each; one
	// fully to the left gives 8.49 against 0.0074, nearly all of it on the left.
	float gains[7];
	float squared_sum = 0;
	// The inner sum measures how crowded the directions around a speaker are, counting itself as
	// 1. In stereo the two front speakers are at right angles, so each gets 1 + 0.5 = 1.5.
	// Dividing by it keeps a cluster of close speakers from drawing more than its share.
	for (int i = 0; i < p_speakers; i++) {
		float effective = 0;
		for (int j = 0; j < p_speakers; j++) {
			effective += 0.5 * (1.0 + (double)speaker_directions_3d[i].dot(speaker_directions_3d[j])); // a double term, one rounding per sum
		}
		// A zero direction makes this 1 for every speaker, so only crowding tells them apart; in
		// stereo both then get 0.7071.
		const float tight = std::pow(1.0f + speaker_directions_3d[i].dot(p_direction), 4.0f);
		gains[i] = (float)(0.5 * (double)tight / (double)effective);
		squared_sum += gains[i] * gains[i];
	}
	// The sum cannot be zero for a unit or zero direction: a source can lie exactly opposite one
	// speaker, but there are at least two, in different directions.
	for (int i = 0; i < p_speakers; i++) {
		r_volumes[i] = std::sqrt(gains[i] * gains[i] / squared_sum);
	}
}

// The area around the node that reroutes its sound.
struct AudioStreamPlayer3D::SoundArea {
	// Lets the listener pass ask the physics space for the point of this area closest to a
	// listener.
	RID rid;
	// Overriding the bus and sending to a reverb bus are independent; an area may do either or
	// both.
	bool overrides_bus = false;
	StringName bus;
	bool uses_reverb = false;
	StringName reverb_bus;
	// 0 makes the reverb follow the panning of the direct sound; 1 makes it depend only on where
	// the area lies from the listener.
	float uniformity = 0;
	float amount = 0;
};

// What every output of one listener pass shares.
struct AudioStreamPlayer3D::PassInput {
	// May be null. It is followed only when has_area is set, and _find_sound_area() finds no area
	// without a space.
	PhysicsDirectSpaceState *space = nullptr;
	Vector3 position;
	// Stays zero while Doppler tracking is off.
	Vector3 velocity;
	int base_bus = 0;
	bool has_area = false;
	SoundArea area;
	int speaker_mode = 0;
	// At least 1 and at most MAX_CHANNEL_PAIRS, as it sizes loops over fixed arrays and, less one,
	// indexes the reverb levels.
	int channel_pairs = 1;
};

AudioStreamPlayer3D::AudioStreamPlayer3D() {
	// Created whatever the tracking mode, because entering the tree resets the tracker without
	// looking at the mode.
	doppler_tracker.instance();
	AudioServer *as = AudioServer::get_singleton();
	if (as) {
		as->connect("bus_layout_changed", this, "_bus_layout_changed");
	}
	set_disable_scale(true);
}

// Level in dB at a distance, measured in multiples of unit_size. At twice unit_size, before
// unit_db, the inverse model gives -6.02 dB, the inverse square -12.04 and the logarithmic -13.86,
// as that one takes 20 times the natural logarithm. A disabled model leaves unit_db alone.
float AudioStreamPlayer3D::_get_attenuation_db(float p_distance) const {
	const float d = p_distance / unit_size;
	double att = 0;
	switch (attenuation_model) {
		case ATTENUATION_INVERSE_DISTANCE:
			// The small term keeps the logarithm finite at distance 0, where this comes to about
			// +100 dB and the max_db cap below decides the level.
			att = 8.685889638065037 * std::log(1.0 / ((double)d + 0.00001));
			break;
		case ATTENUATION_INVERSE_SQUARE_DISTANCE: {
			const float d2 = d * d;
			att = 8.685889638065037 * std::log(1.0 / ((double)d2 + 0.00001));
		} break;
		case ATTENUATION_LOGARITHMIC:
			att = -20.0 * std::log((double)d + 0.00001);
			break;
		case ATTENUATION_DISABLED:
			break;
		default:
			ERR_PRINT("Unknown attenuation type");
			break;
	}
	// The cap comes after unit_db, so raising unit_db widens the range heard at full level but
	// never lifts the sound above max_db.
	att += unit_db;
	if (att > max_db) {
		att = max_db;
	}
	return (float)att;
}

// ---- Main thread: the listener pass and the physics step ------------------

// The first area at the node's position (on the player's mask) that
// overrides the bus or sends to a reverb bus. Areas are 3D physics nodes,
// an area above this one: their settings are read through their methods.
bool AudioStreamPlayer3D::_find_sound_area(World *p_world, const Vector3 &p_position, SoundArea &r_area) {
	PhysicsDirectSpaceState *space = p_world->get_direct_space_state();
	if (!space) {
		return false;
	}
	// At most MAX_INTERSECT_AREAS hits are looked at; an area beyond that number has no effect on
	// the sound.
	PhysicsDirectSpaceState::ShapeResult hits[MAX_INTERSECT_AREAS];
	const int count = space->intersect_point(p_position, hits, MAX_INTERSECT_AREAS, Set<RID>(), area_mask, false, true);
	for (int i = 0; i < count; i++) {
		Object *area = hits[i].collider;
		if (!area || !area->is_class("Area")) {
			continue;
		}
		const bool overrides = area->call("is_overriding_audio_bus");
		const bool reverb = area->call("is_using_reverb_bus");
		// An area that does neither is passed over so that a later hit can still apply. The first
		// that does either supplies everything: if it only has reverb, a second overlapping area
		// that overrides the bus is not consulted.
		if (!overrides && !reverb) {
			continue;
		}
		r_area.rid = hits[i].rid;
		r_area.overrides_bus = overrides;
		r_area.bus = area->call("get_audio_bus");
		r_area.uses_reverb = reverb;
		r_area.reverb_bus = area->call("get_reverb_bus");
		r_area.uniformity = area->call("get_reverb_uniformity");
		r_area.amount = area->call("get_reverb_amount");
		return true;
	}
	// r_area is untouched here, so the caller must go by the result and not by the contents.
	return false;
}

// What one listening camera's viewport hears; false when it hears nothing.
bool AudioStreamPlayer3D::_listener_output(const PassInput &p_in, Object *p_camera_object, ListenerOutput &r_out) {
	Camera *camera = Object::cast_to<Camera>(p_camera_object);
	if (!camera) {
		return false;
	}
	// A world's cameras include those of viewports that do not listen; they are turned away here
	// and take no place in the table.
	Viewport *vp = camera->get_viewport();
	if (!vp || !vp->is_audio_listener()) {
		return false;
	}
	// A viewport may have a listener node of its own; without one its camera serves. Which it was
	// matters later, as only the camera has a tracked velocity.
	Spatial *listener = Object::cast_to<Spatial>(vp->get_listener());
	const bool listener_is_camera = !listener;
	if (!listener) {
		listener = camera;
	}
	const Transform listener_transform = listener->get_global_transform();
	// Scale is removed so that distances stay in world units: under a listener scaled by 2, a
	// source 10 away would otherwise measure 5.
	const Transform listener_frame = listener_transform.orthonormalized();
	const Vector3 local = listener_frame.affine_inverse().xform(p_in.position);
	const float distance = local.length();

	Vector3 area_local;
	const bool area_reverb = p_in.has_area && p_in.area.uses_reverb && p_in.area.uniformity > 0;
	// Matches the later test for uniform reverb, which reads area_local and so needs it set here.
	if (area_reverb) {
		const Vector3 area_point = p_in.space->get_closest_point_to_object_volume(p_in.area.rid, listener_transform.origin);
		area_local = listener_transform.affine_inverse().xform(area_point);
		// Reverb from an area is judged by its nearest point, not by the player's own position.
		if (max_distance > 0 && area_local.length() > max_distance) {
			return false;
		}
	}

	float multiplier = spatial_db_to_linear(_get_attenuation_db(distance));
	// A straight-line fade on top of the attenuation model: a quarter of the way to max_distance
	// keeps 0.75 of the gain. The lower bound of 0 matters beyond the limit, where a negative
	// factor would invert the signal instead of silencing it.
	if (max_distance > 0) {
		multiplier *= (float)MAX(0.0, 1.0 - (double)distance / (double)max_distance);
	}

	// The quieter the sound, the more of the filter's cut applies: with -24 dB set and a
	// multiplier of 0.25 the cut is -18 dB. A multiplier above 1 is held at 1, since it would
	// otherwise turn the cut into a boost.
	float filter_db = attenuation_filter_db * (1.0f - MIN(1.0f, multiplier));
	if (emission_angle_enabled) {
		// This runs from the listener to the source, and axis 2 is the node's +z. The angle is
		// therefore 0 when the node's -z points straight at the listener and 180 when it points
		// straight away.
		const Vector3 towards = (p_in.position - listener_transform.origin).normalized();
		const Vector3 facing = get_global_transform().basis.get_axis(2).normalized();
		// Rounding can push the dot product of two unit vectors just past
		// -1 or 1, where the arc cosine is NaN and the comparison below
		// false: a listener right behind the cone would hear it unfiltered.
		const float c = CLAMP(towards.dot(facing), -1.0f, 1.0f);
		const double angle = (double)std::acos(c) * 180.0 / M_PI;
		if (angle > emission_angle) {
			filter_db += emission_angle_filter_attenuation_db;
		}
	}
	// Both cuts were added in dB, so they multiply here: -6 and -12 dB give -18 dB, a gain of
	// about 0.126.
	r_out.filter_gain = spatial_db_to_linear(filter_db);

	// A source exactly at the listener has no direction; dividing by its distance would give NaN,
	// and the zero vector is what the panning accepts instead.
	const Vector3 direction = distance > 0 ? local / distance : Vector3();
	float volumes[7];
	spcap_volumes_3d(speaker_count_3d(p_in.speaker_mode), direction, volumes);
	fill_channel_gains_3d(p_in.speaker_mode, volumes, r_out.channel_gains);
	const int pairs = p_in.channel_pairs;
	// The low-frequency gain, set to 1 whatever the direction, is scaled here too, so it still
	// falls with distance.
	for (int k = 0; k < pairs; k++) {
		r_out.channel_gains[k] *= multiplier;
	}

	r_out.bus_index = p_in.base_bus;
	if (p_in.has_area && p_in.area.overrides_bus) {
		r_out.bus_index = spatial_bus_index(p_in.area.bus);
	}
	r_out.reverb_bus_index = -1;
	// Cleared even without reverb, because the finite check at the end reads them for each pair in
	// use.
	for (int k = 0; k < pairs; k++) {
		r_out.reverb_gains[k] = AudioFrame(0, 0);
	}
	if (p_in.has_area && p_in.area.uses_reverb) {
		r_out.reverb_bus_index = spatial_bus_index(p_in.area.reverb_bus);
		const float uniformity = p_in.area.uniformity;
		const float amount = p_in.area.amount;
		if (uniformity > 0) {
			// The max_distance fade is not part of this; only the attenuation model applies to the
			// area's distance.
			const float area_attenuation = spatial_db_to_linear(_get_attenuation_db(area_local.length()));
			const float level = reverb_center_levels_3d[pairs - 1];
			const AudioFrame centre(level, level);
			// Every pair starts at the centre; the panning below sets those
			// it has a rule for (on 3.1 output pair 1 keeps the centre).
			AudioFrame heard[MAX_CHANNEL_PAIRS] = { centre, centre, centre, centre };
			// At a level of 1 or more the listener is in or close to the area and the reverb comes
			// evenly from all sides, so no panning is needed.
			if (area_attenuation < 1) {
				// Height is dropped, so an area straight above or below has no horizontal
				// direction and takes 0.5 on both sides. One fully to the right has x = 1, giving
				// 0 left and 1 right.
				const Vector3 flat = Vector3(area_local.x, 0, area_local.z).normalized();
				const float c = flat == Vector3() ? 0.5f : 0.5f * flat.x + 0.5f;
				heard[0] = AudioFrame(1.0f - c, c);
				if (pairs >= 3) {
					// Rear left lies opposite front right, so its cosine is the negated one and
					// its share is 1 - xr; rear right is 1 - xl in the same way.
					const float xl = 0.5f * flat.dot(speaker_directions_3d[0]) + 0.5f;
					const float xr = 0.5f * flat.dot(speaker_directions_3d[1]) + 0.5f;
					heard[1] = AudioFrame(xl, xr);
					heard[2] = AudioFrame(1.0f - xr, 1.0f - xl);
				}
				if (pairs >= 4) {
					heard[3] = AudioFrame(1.0f - c, c);
				}
				// Draws the panning towards the even level as the area gets nearer. In stereo,
				// with the area to the right and an attenuation of 0.5, (0, 1) moves halfway to
				// (0.5, 0.5) and becomes (0.25, 0.75).
				for (int k = 0; k < pairs; k++) {
					heard[k] += (centre - heard[k]) * area_attenuation;
				}
			}
			for (int k = 0; k < pairs; k++) {
				// Blends from the direct gain to the area's by uniformity, then scales by amount.
				// A direct gain of 0.4, an area share of 0.75 at attenuation 0.5, uniformity 0.5
				// and amount 0.2 give (0.4 + (0.375 - 0.4) * 0.5) * 0.2 = 0.0775.
				r_out.reverb_gains[k] = (r_out.channel_gains[k] + (heard[k] * area_attenuation - r_out.channel_gains[k]) * uniformity) * amount;
			}
		} else {
			for (int k = 0; k < pairs; k++) {
				r_out.reverb_gains[k] = r_out.channel_gains[k] * amount;
			}
		}
	}

	r_out.pitch_scale = 1;
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		// Stays zero for a separate listener node, which is thus treated as standing still even
		// while it moves.
		Vector3 listener_velocity;
		if (listener_is_camera && camera->get_doppler_tracking() != Camera::DOPPLER_TRACKING_DISABLED) {
			listener_velocity = camera->get_doppler_tracker()->get_tracked_linear_velocity();
		}
		// Brought into the listener's frame because direction is in that frame; the dot product
		// below would mean nothing across two frames.
		const Vector3 relative = listener_frame.basis.xform_inv(p_in.velocity - listener_velocity);
		// No relative motion leaves the pitch at 1 and avoids taking the direction of a zero
		// vector.
		if (relative != Vector3()) {
			// Despite the name this is negative while the source closes in and positive while it
			// recedes. Closing at 34.3 gives 343 / 308.7 = 1.11 and receding at 34.3 gives 343 /
			// 377.3 = 0.91.
			const float approaching = direction.dot(relative.normalized());
			const double speed = relative.length();
			const double denominator = SPEED_OF_SOUND_3D + speed * approaching;
			// A source closing in faster than sound gets the highest pitch:
			// its ratio is negative, and clamped it would drop to the lowest
			// pitch as the source passed the speed of sound.
			r_out.pitch_scale = denominator <= 0 ? 8.0f : (float)CLAMP(SPEED_OF_SOUND_3D / denominator, 0.125, 8.0);
		}
	}
	// The mix matches a listener with its previous gains and filter states by this pointer.
	r_out.viewport = vp;

	// Non-finite transforms give nothing to hear rather than poisoning a bus.
	if (!std::isfinite(r_out.filter_gain) || !std::isfinite(r_out.pitch_scale)) {
		return false;
	}
	// Only the pairs in use are checked, and those are the ones that were scaled and given reverb
	// gains above.
	for (int k = 0; k < pairs; k++) {
		if (!frame_is_finite_3d(r_out.channel_gains[k]) || !frame_is_finite_3d(r_out.reverb_gains[k])) {
			return false;
		}
	}
	return true;
}

// Gathers once what the listeners share, then fills last_pass with one entry per camera that hears
// something and publishes it. An empty table is published too, which is how the mix learns that
// nobody listens any more.
void AudioStreamPlayer3D::_listener_pass(World *p_world) {
	AudioServer *as = AudioServer::get_singleton();
	PassInput in;
	in.space = p_world->get_direct_space_state();
	in.position = get_global_transform().origin;
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		in.velocity = doppler_tracker->get_tracked_linear_velocity();
	}
	in.base_bus = spatial_bus_index(bus);
	in.has_area = _find_sound_area(p_world, in.position, in.area);
	in.speaker_mode = as->get_speaker_mode();
	in.channel_pairs = CLAMP(as->get_channel_count(), 1, MAX_CHANNEL_PAIRS);

	// Every camera of the world may be the one that listens: the list grows
	// until the world has fewer than fit.
	Object *first_cameras[MAX_CAMERAS_3D];
	Vector<Object *> more_cameras;
	Object **cameras = first_cameras;
	int camera_count = p_world->get_active_cameras(cameras, MAX_CAMERAS_3D);
	// A full list may have been cut short, so the query is repeated with twice the room, 64 then
	// 128 and so on. A world with exactly 64 cameras costs one extra query.
	for (int room = MAX_CAMERAS_3D; camera_count == room;) {
		room *= 2;
		more_cameras.resize(room);
		cameras = more_cameras.ptrw();
		camera_count = p_world->get_active_cameras(cameras, room);
	}
	int n = 0;
	// A camera that hears nothing leaves n alone, so its partly filled slot is reset and used by
	// the next one. Cameras after the table is full are ignored.
	for (int i = 0; i < camera_count && n < MAX_OUTPUTS; i++) {
		ListenerOutput &out = last_pass.outputs[n];
		out = ListenerOutput();
		if (_listener_output(in, cameras[i], out)) {
			n++;
		}
	}
	last_pass.count = n;
	_publish_pass();
}

// Main-thread half of the triple buffer. With back 1 and middle 2, the exchange leaves 1 with
// FRESH in middle and makes back 2, so the three indices stay distinct. If the mix never took the
// last table, that one comes back and is overwritten next.
void AudioStreamPlayer3D::_publish_pass() {
	tables[back] = last_pass;
	back = middle.exchange(back | FRESH, std::memory_order_acq_rel) & ~FRESH;
	// Set after the exchange, and cleared by the mix, so no further pass is computed until a mix
	// has run.
	outputs_pending.store(true);
}

// Must run after the listener pass of the same frame, so that the mix that sees the start request
// also finds a table.
void AudioStreamPlayer3D::_physics_step() {
	if (start_request >= 0) {
		seek_request.store(start_request);
		// play() has set this already, but a mix in between may have found the playback not yet
		// playing and cleared it.
		running.store(true);
		start_request = -1;
	}
	if (!running.load()) {
		// Switched off before the signal: a handler that calls play() switches it on again, and
		// the other order would undo that. The mix only clears the flag, so the signal is emitted
		// on the main thread.
		set_physics_process_internal(false);
		emit_signal("finished");
	}
}

// ---- Audio thread: the mix -------------------------------------------------

void AudioStreamPlayer3D::_mix_output(int p_index, const ListenerOutput &p_current, int p_frames, bool p_started) {
	// The table entry is read-only; the copy receives the filter and its running state and becomes
	// the entry to ramp from next time.
	ListenerOutput copy = p_current;
	// The viewport heard last time at the same place in the table is found
	// at once; a new one starts at its target gains with fresh filters.
	int found = -1;
	// Slots before p_index were matched earlier in this mix and must not be taken again.
	for (int j = p_index; j < mixed_output_count; j++) {
		if (mixed_outputs[j].viewport == copy.viewport) {
			found = j;
			break;
		}
	}
	bool interpolate = false;
	if (found >= 0) {
		if (found != p_index) {
			SWAP(mixed_outputs[p_index], mixed_outputs[found]);
		}
		interpolate = !p_started;
	} else {
		// The entry that stood here moves to the end, where its own viewport can find it later in
		// this mix. With A, B kept and N, A, B now heard, N turns the list into N, B, A, and A's
		// turn swaps it to N, A, B. In a full list the displaced entry is lost and its viewport
		// starts afresh.
		if (mixed_output_count < MAX_OUTPUTS) {
			mixed_outputs[mixed_output_count++] = mixed_outputs[p_index];
		}
		mixed_outputs[p_index] = copy;
	}
	// Taken only after the moves above, so it names the matched entry. For a new viewport it
	// equals the copy, which makes its gain steps zero unless a fade is running.
	ListenerOutput &previous = mixed_outputs[p_index];

	AudioServer *as = AudioServer::get_singleton();
	const int pairs = MIN(as->get_channel_count(), MAX_CHANNEL_PAIRS);
	const bool fade_in = fade_in_pending.load();
	const bool fade_out = fade_out_pending.load();
	const int bus_count = as->get_bus_count();
	const AudioFrame *__restrict source = stream_buffer.ptr();

	// Set up again each mix because the cutoff, the mix rate and the listener's filter gain can
	// all have changed since the last one.
	copy.attenuation_filter.set_mode(AudioFilterSW::MODE_HIGH_SHELF);
	copy.attenuation_filter.set_sampling_rate(as->get_mix_rate());
	copy.attenuation_filter.set_cutoff(attenuation_filter_cutoff_hz.load());
	copy.attenuation_filter.set_resonance(1);
	copy.attenuation_filter.set_stages(1);
	copy.attenuation_filter.set_gain(copy.filter_gain);

	for (int k = 0; k < pairs; k++) {
		const AudioFrame target = fade_out ? AudioFrame(0, 0) : copy.channel_gains[k];
		AudioFrame gain = fade_in ? AudioFrame(0, 0) : previous.channel_gains[k];
		// Changing the gain in one jump would click, so it moves by an equal step per frame: from
		// 0.2 to 0.6 over 400 frames is 0.001 each. The last frame is one step short, and the next
		// mix starts at the target itself.
		const AudioFrame delta = p_frames > 0 ? AudioFrame((target.l - gain.l) / p_frames, (target.r - gain.r) / p_frames) : AudioFrame(0, 0);
		// The index was looked up on the main thread, and the buses may have changed since; a bus
		// may also have fewer pairs than the output.
		if (copy.bus_index < 0 || copy.bus_index >= bus_count || k >= as->get_bus_channels(copy.bus_index)) {
			continue;
		}
		AudioFrame *__restrict out = as->thread_get_channel_mix_buffer(copy.bus_index, k);
		AudioFilterSW::Processor &left = copy.filter_states[k * 2];
		AudioFilterSW::Processor &right = copy.filter_states[k * 2 + 1];
		if (interpolate) {
			// The filter's memory carries on from the last mix and its coefficients glide to the
			// new ones over the step, so neither leaves an audible edge. Binding is repeated each
			// time because the filter belongs to this call's copy.
			left = previous.filter_states[k * 2];
			right = previous.filter_states[k * 2 + 1];
			left.bind_filter(&copy.attenuation_filter, false);
			right.bind_filter(&copy.attenuation_filter, false);
			left.update_coefficients(p_frames);
			right.update_coefficients(p_frames);
			for (int f = 0; f < p_frames; f++) {
				AudioFrame frame = source[f] * gain;
				left.process_sample_interpolated(frame.l);
				right.process_sample_interpolated(frame.r);
				// Added, not assigned: other players and other listeners share the same buffer.
				out[f] += frame;
				gain += delta;
			}
		} else {
			left.bind_filter(&copy.attenuation_filter, true);
			right.bind_filter(&copy.attenuation_filter, true);
			left.update_coefficients();
			right.update_coefficients();
			for (int f = 0; f < p_frames; f++) {
				AudioFrame frame = source[f] * gain;
				left.process_sample(frame.l);
				right.process_sample(frame.r);
				out[f] += frame;
				gain += delta;
			}
		}

		// An index of -1 means no reverb send; the other tests guard against a changed bus layout
		// as above.
		if (copy.reverb_bus_index < 0 || copy.reverb_bus_index >= bus_count || k >= as->get_bus_channels(copy.reverb_bus_index)) {
			continue;
		}
		AudioFrame *__restrict reverb = as->thread_get_channel_mix_buffer(copy.reverb_bus_index, k);
		AudioFrame send = copy.reverb_gains[k];
		AudioFrame send_delta(0, 0);
		// The send ramps only while it stays on one bus. On a change of bus the old level belongs
		// elsewhere, so the new send begins at its target.
		if (copy.reverb_bus_index == previous.reverb_bus_index && p_frames > 0) {
			send = previous.reverb_gains[k];
			send_delta = AudioFrame((copy.reverb_gains[k].l - send.l) / p_frames, (copy.reverb_gains[k].r - send.r) / p_frames);
		}
		for (int f = 0; f < p_frames; f++) {
			reverb[f] += source[f] * send;
			send += send_delta;
		}
	}
	// Keeps the target gains, not the faded ones: after a fade-out the next fade-in starts from 0
	// by its own flag.
	previous = copy;
}

// One mix step: apply pending requests, take the newest table, advance the playback once, then add
// it for each listener. The mix's own state lives in mixed_outputs and front.
void AudioStreamPlayer3D::_mix_audio() {
	// A paused player is mixed once more while a fade-out is waiting, then not at all. Returning
	// this early leaves the seek, fade and table for the mix that resumes.
	if (stream_playback.is_null() || !running.load() || (stream_paused.load() && !fade_out_pending.load())) {
		return;
	}
	if (forget_mixed.exchange(false)) {
		mixed_output_count = 0;
	}
	bool started = false;
	// Taken in one exchange so that a request is used exactly once. It is read before the table:
	// the main thread publishes a table before requesting a start, so seeing the start guarantees
	// seeing that table.
	const float seek = seek_request.exchange(-1.0f);
	if (seek >= 0) {
		stream_playback->start(seek);
		started = true;
	}
	int frames = stream_buffer.size();
	if (fade_out_pending.load()) {
		frames = MIN(frames, FADE_OUT_FRAMES_3D);
	}

	// The exchange happens only when a new table waits; without that test it would swap the
	// current table for an older one. Otherwise the last table is simply used again.
	if (middle.load(std::memory_order_acquire) & FRESH) {
		front = middle.exchange(front, std::memory_order_acq_rel) & ~FRESH;
	}
	const ListenerTable &table = tables[front];
	// With nobody listening, the pause mode leaves the playback where it is, while the mix mode
	// advances it unheard.
	if (table.count > 0 || out_of_range_mode.load() == OUT_OF_RANGE_MIX) {
		float doppler = 1;
		if (table.count > 0) {
			float sum = 0;
			for (int i = 0; i < table.count; i++) {
				sum += table.outputs[i].pitch_scale;
			}
			// There is one playback for all listeners and so one pitch: two that would hear 1.2
			// and 0.8 both get 1.
			doppler = sum / table.count;
		}
		stream_playback->mix(stream_buffer.ptrw(), pitch_scale.load() * doppler, frames);
	}
	for (int i = 0; i < table.count; i++) {
		_mix_output(i, table.outputs[i], frames, started);
	}
	// Entries past this count are forgotten, so a viewport that drops out and returns later starts
	// with fresh filters.
	mixed_output_count = table.count;

	if (!stream_playback->is_playing()) {
		running.store(false);
	}
	// Asks the main thread for a new pass on its next physics frame.
	outputs_pending.store(false);
	fade_in_pending.store(false);
	fade_out_pending.store(false);
}

// ---- Control ---------------------------------------------------------------

void AudioStreamPlayer3D::set_stream(Ref<AudioStream> p_stream) {
	AudioServer *as = AudioServer::get_singleton();
	// The mix writes into stream_buffer and uses the playback, so neither may be replaced while it
	// runs.
	as->lock();
	stream_buffer.resize(as->get_mix_step_frames());
	if (stream_playback.is_valid()) {
		stream_playback.unref();
		stream.unref();
		running.store(false);
		// A seek meant for the old stream must not be applied to the new one.
		seek_request.store(-1.0f);
	}
	if (p_stream.is_valid()) {
		stream = p_stream;
		stream_playback = p_stream->instance_playback();
	}
	as->unlock();
	// A stream that yields no playback is dropped as well, so a stream is held only together with
	// something to play.
	if (p_stream.is_valid() && stream_playback.is_null()) {
		stream.unref();
	}
}

void AudioStreamPlayer3D::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(p_pitch_scale <= 0.0);
	pitch_scale.store(p_pitch_scale);
}

void AudioStreamPlayer3D::set_max_distance(float p_metres) {
	// 0 is allowed and means no limit; the listener pass applies the distance only when it is
	// above 0.
	ERR_FAIL_COND(p_metres < 0.0);
	max_distance = p_metres;
}

void AudioStreamPlayer3D::set_emission_angle(float p_angle) {
	ERR_FAIL_COND(p_angle < 0 || p_angle > 90);
	emission_angle = p_angle;
}

void AudioStreamPlayer3D::set_attenuation_model(int p_model) {
	ERR_FAIL_INDEX((int)p_model, 4);
	attenuation_model = AttenuationModel(p_model);
}

void AudioStreamPlayer3D::set_out_of_range_mode(int p_mode) {
	ERR_FAIL_INDEX((int)p_mode, 2);
	out_of_range_mode.store(p_mode);
}

void AudioStreamPlayer3D::set_doppler_tracking(int p_tracking) {
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = DopplerTracking(p_tracking);
	// Velocity is derived from reported positions, so transform notifications are needed while
	// tracking is on and are turned off with it.
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		doppler_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
		set_notify_transform(true);
		if (is_inside_tree()) {
			// The tracker may hold a position from long ago; without the reset the move since then
			// would count as a sudden high speed.
			doppler_tracker->reset(get_global_transform().origin);
		}
	} else {
		set_notify_transform(false);
	}
}

// Does not start the playback itself: the position waits in start_request until the next physics
// frame has published a listener table, so the first sound has current gains.
void AudioStreamPlayer3D::play(float p_from_pos) {
	// A player that was silent must not ramp from the gains of its last sound. One restarted while
	// playing keeps them and ramps on from there.
	if (!is_playing()) {
		forget_mixed.store(true);
	}
	if (stream_playback.is_null()) {
		return;
	}
	running.store(true);
	start_request = p_from_pos;
	// Makes the next physics frame compute a pass even if an earlier table is still unread.
	outputs_pending.store(false);
	set_physics_process_internal(true);
}

// Goes straight to the audio thread, and a later seek replaces one not yet taken. While stopped or
// paused, it waits for the next mix that gets past its first test.
void AudioStreamPlayer3D::seek(float p_seconds) {
	if (stream_playback.is_valid()) {
		seek_request.store(p_seconds);
	}
}

// Turning off the physics step also means that no "finished" signal follows a stop.
void AudioStreamPlayer3D::stop() {
	if (stream_playback.is_valid()) {
		running.store(false);
		set_physics_process_internal(false);
		start_request = -1;
	}
}

bool AudioStreamPlayer3D::is_playing() const {
	return stream_playback.is_valid() && running.load();
}

float AudioStreamPlayer3D::get_playback_position() {
	return stream_playback.is_valid() ? stream_playback->get_playback_position() : 0.0f;
}

void AudioStreamPlayer3D::set_bus(const StringName &p_bus) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	// Only the name is kept; the listener pass looks up the index each time, so the change is
	// heard from the next pass on.
	bus = p_bus;
	as->unlock();
}

StringName AudioStreamPlayer3D::get_bus() const {
	return AudioServer::get_singleton()->get_bus_name_or_master(bus);
}

// The fade flags are written before the pause flag, which the mix reads
// first, so a mix that sees the pause also sees its fade.
void AudioStreamPlayer3D::set_stream_paused(bool p_pause) {
	// Asking for the state already in force must not start another fade.
	if (p_pause == stream_paused.load()) {
		return;
	}
	fade_out_pending.store(p_pause);
	fade_in_pending.store(!p_pause);
	stream_paused.store(p_pause);
}

void AudioStreamPlayer3D::_set_playing(bool p_enable) {
	if (p_enable) {
		play(0.0f);
	} else {
		stop();
	}
}

void AudioStreamPlayer3D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			doppler_tracker->reset(get_global_transform().origin);
			// From here the audio thread may call into this node, until the matching removal on
			// leaving the tree.
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (autoplay) {
				play(0.0f);
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
			break;
		case NOTIFICATION_PAUSED:
			// A node that keeps processing while the tree is paused goes on sounding, and one
			// already paused gets no second fade.
			if (!can_process() && !stream_paused.load()) {
				fade_out_pending.store(true);
				fade_in_pending.store(false);
				stream_paused.store(true);
			}
			break;
		case NOTIFICATION_UNPAUSED:
			if (stream_paused.load()) {
				fade_in_pending.store(true);
				fade_out_pending.store(false);
				stream_paused.store(false);
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
				doppler_tracker->update_position(get_global_transform().origin);
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			// Skipped while the last table waits for a mix: with several physics frames per mix
			// step, passes in between would be overwritten unheard.
			if (!outputs_pending.load()) {
				const Ref<World> world = get_world();
				ERR_FAIL_COND(world.is_null());
				_listener_pass(world.ptr());
			}
			_physics_step();
			break;
		default:
			break;
	}
}

// The bus names are asked for whenever the property is described, so the choices follow the
// current layout.
void AudioStreamPlayer3D::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "bus") {
		return;
	}
	p_property.hint_string = AudioServer::get_singleton()->get_bus_name_choices();
}

void AudioStreamPlayer3D::_bind_methods() {
	ClassDB::bind_method("set_stream", &AudioStreamPlayer3D::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer3D::get_stream);
	ClassDB::bind_method("set_unit_db", &AudioStreamPlayer3D::set_unit_db);
	ClassDB::bind_method("get_unit_db", &AudioStreamPlayer3D::get_unit_db);
	ClassDB::bind_method("set_unit_size", &AudioStreamPlayer3D::set_unit_size);
	ClassDB::bind_method("get_unit_size", &AudioStreamPlayer3D::get_unit_size);
	ClassDB::bind_method("set_max_db", &AudioStreamPlayer3D::set_max_db);
	ClassDB::bind_method("get_max_db", &AudioStreamPlayer3D::get_max_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer3D::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer3D::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer3D::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer3D::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer3D::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer3D::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer3D::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer3D::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer3D::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer3D::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer3D::is_autoplay_enabled);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer3D::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer3D::_is_active);
	ClassDB::bind_method("set_max_distance", &AudioStreamPlayer3D::set_max_distance);
	ClassDB::bind_method("get_max_distance", &AudioStreamPlayer3D::get_max_distance);
	ClassDB::bind_method("set_area_mask", &AudioStreamPlayer3D::set_area_mask);
	ClassDB::bind_method("get_area_mask", &AudioStreamPlayer3D::get_area_mask);
	ClassDB::bind_method("set_emission_angle", &AudioStreamPlayer3D::set_emission_angle);
	ClassDB::bind_method("get_emission_angle", &AudioStreamPlayer3D::get_emission_angle);
	ClassDB::bind_method("set_emission_angle_enabled", &AudioStreamPlayer3D::set_emission_angle_enabled);
	ClassDB::bind_method("is_emission_angle_enabled", &AudioStreamPlayer3D::is_emission_angle_enabled);
	ClassDB::bind_method("set_emission_angle_filter_attenuation_db", &AudioStreamPlayer3D::set_emission_angle_filter_attenuation_db);
	ClassDB::bind_method("get_emission_angle_filter_attenuation_db", &AudioStreamPlayer3D::get_emission_angle_filter_attenuation_db);
	ClassDB::bind_method("set_attenuation_filter_cutoff_hz", &AudioStreamPlayer3D::set_attenuation_filter_cutoff_hz);
	ClassDB::bind_method("get_attenuation_filter_cutoff_hz", &AudioStreamPlayer3D::get_attenuation_filter_cutoff_hz);
	ClassDB::bind_method("set_attenuation_filter_db", &AudioStreamPlayer3D::set_attenuation_filter_db);
	ClassDB::bind_method("get_attenuation_filter_db", &AudioStreamPlayer3D::get_attenuation_filter_db);
	ClassDB::bind_method("set_attenuation_model", &AudioStreamPlayer3D::set_attenuation_model);
	ClassDB::bind_method("get_attenuation_model", &AudioStreamPlayer3D::get_attenuation_model);
	ClassDB::bind_method("set_out_of_range_mode", &AudioStreamPlayer3D::set_out_of_range_mode);
	ClassDB::bind_method("get_out_of_range_mode", &AudioStreamPlayer3D::get_out_of_range_mode);
	ClassDB::bind_method("set_doppler_tracking", &AudioStreamPlayer3D::set_doppler_tracking);
	ClassDB::bind_method("get_doppler_tracking", &AudioStreamPlayer3D::get_doppler_tracking);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer3D::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer3D::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer3D::get_stream_playback);
	// Bound because the constructor connects the server's signal to it by name.
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer3D::_bus_layout_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	// The order of the names must follow the enum's values, since the chosen position is what
	// reaches the setter. The same holds for the out-of-range and Doppler lists below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "attenuation_model", PROPERTY_HINT_ENUM, "Inverse,InverseSquare,Log,Disabled"), "set_attenuation_model", "get_attenuation_model");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_db", PROPERTY_HINT_RANGE, "-80,80"), "set_unit_db", "get_unit_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_size", PROPERTY_HINT_RANGE, "0.1,100,0.1"), "set_unit_size", "get_unit_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_db", PROPERTY_HINT_RANGE, "-24,6"), "set_max_db", "get_max_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,4,0.01,or_greater"), "set_pitch_scale", "get_pitch_scale");
	// Shown in the editor but not stored; starting with the scene is what autoplay is for.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "0,4096,1,or_greater"), "set_max_distance", "get_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "out_of_range_mode", PROPERTY_HINT_ENUM, "Mix,Pause"), "set_out_of_range_mode", "get_out_of_range_mode");
	// The choices come from _validate_property().
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_area_mask", "get_area_mask");
	ADD_GROUP("Emission Angle", "emission_angle");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emission_angle_enabled"), "set_emission_angle_enabled", "is_emission_angle_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_angle_degrees", PROPERTY_HINT_RANGE, "0.1,90,0.1"), "set_emission_angle", "get_emission_angle");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_angle_filter_attenuation_db", PROPERTY_HINT_RANGE, "-80,0,0.1"), "set_emission_angle_filter_attenuation_db", "get_emission_angle_filter_attenuation_db");
	ADD_GROUP("Attenuation Filter", "attenuation_filter_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation_filter_cutoff_hz", PROPERTY_HINT_RANGE, "1,20500,1"), "set_attenuation_filter_cutoff_hz", "get_attenuation_filter_cutoff_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation_filter_db", PROPERTY_HINT_RANGE, "-80,0,0.1"), "set_attenuation_filter_db", "get_attenuation_filter_db");
	ADD_GROUP("Doppler", "doppler_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");

	ADD_SIGNAL(MethodInfo("finished"));

	BIND_CONSTANT(ATTENUATION_INVERSE_DISTANCE);
	BIND_CONSTANT(ATTENUATION_INVERSE_SQUARE_DISTANCE);
	BIND_CONSTANT(ATTENUATION_LOGARITHMIC);
	BIND_CONSTANT(ATTENUATION_DISABLED);
	BIND_CONSTANT(OUT_OF_RANGE_MIX);
	BIND_CONSTANT(OUT_OF_RANGE_PAUSE);
	BIND_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);
}
