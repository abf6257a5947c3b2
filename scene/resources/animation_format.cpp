// Animation's stored form: each track as the properties "tracks/N/type",
// "/path", "/interp", "/loop_wrap", "/imported", "/enabled" and "/keys".
// A loader sets them in list order, so track N's "type" arrives when N
// tracks exist and appends the track its other fields then fill.
// The readers fill key lists in place and trust the stored order to be
// ascending time; only method keys go through sorted insertion.

#include "scene/resources/animation.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"

// Listed and stored, shown in no editor.
static const uint32_t TRACK_PROPERTY_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

// Indexed by TrackType, so the order must match the enum: "bezier" is entry 3, as TYPE_BEZIER is
// 3. The names themselves are the stored form, so changing one makes data that holds the earlier
// name unreadable.
static const char *const TRACK_TYPE_NAMES[] = { "value", "transform", "method", "bezier", "audio", "animation" };

// Returns the position in the name table, which the caller casts to TrackType, or -1 for an
// unknown name. The bound 6 is the table's size and has to grow with it.
static int _track_type_from_name(const String &p_name) {
	for (int i = 0; i < 6; i++) {
		if (p_name == TRACK_TYPE_NAMES[i]) {
			return i;
		}
	}
	return -1;
}

// Splits the name at its slashes: "tracks/2/path" gives track 2 and field "path". A false result
// means the property was not taken, either because the name is not a track's or because the value
// was rejected.
bool Animation::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (!name.begins_with("tracks/")) {
		return false;
	}
	const int track = name.get_slicec('/', 1).to_int();
	const String what = name.get_slicec('/', 2);

	// Only the number just past the last track creates one. With two tracks, "tracks/2/type"
	// appends the third; "tracks/1/type" passes the index check below but matches no field and
	// returns false, so the type of an existing track cannot be changed this way.
	if (tracks.size() == track && what == "type") {
		const int type = _track_type_from_name(p_value);
		if (type < 0) {
			return false;
		}
		add_track(TrackType(type));
		return true;
	}

	// Rejects negative numbers and fields that arrive before their track's type has created the
	// track.
	ERR_FAIL_INDEX_V(track, tracks.size(), false);

	if (what == "path") {
		track_set_path(track, p_value);
	} else if (what == "interp") {
		// The stored number is cast unchecked, which the enum's fixed int type allows; the range
		// check is left to the setter.
		track_set_interpolation_type(track, InterpolationType(p_value.operator int()));
	} else if (what == "loop_wrap") {
		track_set_interpolation_loop_wrap(track, p_value.booleanize());
	} else if (what == "imported") {
		track_set_imported(track, p_value.booleanize());
	} else if (what == "enabled") {
		// Both names are read alike, but _get and the property list know only "keys".
		track_set_enabled(track, p_value.booleanize());
	} else if (what == "keys" || what == "key_values") {
		return _set_keys(track, p_value);
	} else {
		return false;
	}
	return true;
}

// Reads the layout that _get_keys writes for the same track type, so both must change together.
// The caller has already checked p_track.
bool Animation::_set_keys(int p_track, const Variant &p_value) {
	QV_REPORTS_AS("_set"); // the key readers of _set
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			const PoolVector<real_t> values = p_value;
			const int vcount = values.size();
			// A flat list with twelve numbers per key: time, transition, location (3), rotation
			// (4), scale (3). So 24 numbers make two keys, the second starting at index 12, while
			// 30 are refused before the track is touched.
			ERR_FAIL_COND_V(vcount % 12, false);
			tt->transforms.resize(vcount / 12);
			// Taken after the resize, which may move the storage and would leave an earlier
			// pointer dangling.
			TKey<TransformKey> *w = tt->transforms.ptrw();
			PoolVector<real_t>::Read r = values.read();
			for (int i = 0; i < vcount / 12; i++) {
				const real_t *ofs = &r[i * 12];
				w[i].time = ofs[0];
				w[i].transition = ofs[1];
				w[i].value.location = Vector3(ofs[2], ofs[3], ofs[4]);
				w[i].value.rotation = Quat(ofs[5], ofs[6], ofs[7], ofs[8]);
				w[i].value.scale = Vector3(ofs[9], ofs[10], ofs[11]);
			}
			return true;
		}
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			const Dictionary d = p_value;
			ERR_FAIL_COND_V(!d.has("times"), false);
			ERR_FAIL_COND_V(!d.has("values"), false);
			if (d.has("cont")) {
				vt->update_mode = d["cont"].booleanize() ? UPDATE_CONTINUOUS : UPDATE_DISCRETE;
			}
			// Read after "cont", so "update" wins when both are present. The clamp keeps the
			// number inside UpdateMode: 7 becomes 3, UPDATE_CAPTURE, and -1 becomes 0,
			// UPDATE_CONTINUOUS.
			if (d.has("update")) {
				vt->update_mode = UpdateMode(CLAMP(int(d["update"]), 0, 3));
			}
			const PoolVector<real_t> times = d["times"];
			const Array values = d["values"];
			// The loop below reads both lists with one index, so their lengths must agree.
			ERR_FAIL_COND_V(times.size() != values.size(), false);
			const int valcount = times.size();
			if (valcount == 0) {
				return true;
			}
			vt->values.resize(valcount);
			TKey<Variant> *w = vt->values.ptrw();
			PoolVector<real_t>::Read rt = times.read();
			for (int i = 0; i < valcount; i++) {
				w[i].time = rt[i];
				w[i].value = values[i];
			}
			// Transitions are optional; a newly made key record starts with a transition of 1.
			if (d.has("transitions")) {
				const PoolVector<real_t> transitions = d["transitions"];
				ERR_FAIL_COND_V(transitions.size() != valcount, false);
				PoolVector<real_t>::Read rtr = transitions.read();
				for (int i = 0; i < valcount; i++) {
					w[i].transition = rtr[i];
				}
			}
			return true;
		}
		case TYPE_METHOD: {
			// The old keys must go first. Sorted insertion would otherwise mix them with the new
			// ones, or merge keys at nearly equal times, and the indices used for the transitions
			// below would no longer fit.
			while (track_get_key_count(p_track)) {
				track_remove_key(p_track, 0);
			}
			const Dictionary d = p_value;
			ERR_FAIL_COND_V(!d.has("times"), false);
			ERR_FAIL_COND_V(!d.has("values"), false);
			const PoolVector<real_t> times = d["times"];
			const Array values = d["values"];
			ERR_FAIL_COND_V(times.size() != values.size(), false);
			const int valcount = times.size();
			if (valcount == 0) {
				return true;
			}
			PoolVector<real_t>::Read rt = times.read();
			for (int i = 0; i < valcount; i++) {
				track_insert_key(p_track, rt[i], values[i]);
			}
			if (d.has("transitions")) {
				const PoolVector<real_t> transitions = d["transitions"];
				ERR_FAIL_COND_V(transitions.size() != valcount, false);
				PoolVector<real_t>::Read rtr = transitions.read();
				for (int i = 0; i < valcount; i++) {
					// Index i means the i-th stored key, which holds when the stored times ascend
					// and lie far enough apart that insertion merged none of them.
					track_set_key_transition(p_track, i, rtr[i]);
				}
			}
			return true;
		}
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			const Dictionary d = p_value;
			ERR_FAIL_COND_V(!d.has("times"), false);
			ERR_FAIL_COND_V(!d.has("points"), false);
			const PoolVector<real_t> times = d["times"];
			const PoolVector<real_t> values = d["points"];
			// Five numbers per key: value, in handle x and y, out handle x and y. Three times
			// therefore need fifteen points.
			ERR_FAIL_COND_V(times.size() * 5 != values.size(), false);
			const int valcount = times.size();
			if (valcount == 0) {
				return true;
			}
			bt->values.resize(valcount);
			TKey<BezierKey> *w = bt->values.ptrw();
			PoolVector<real_t>::Read rt = times.read();
			PoolVector<real_t>::Read rv = values.read();
			for (int i = 0; i < valcount; i++) {
				w[i].time = rt[i];
				// The stored form of a bezier track has no transitions, so each key read gets 0 in
				// place of the record's default of 1.
				w[i].transition = 0;
				w[i].value.value = rv[i * 5 + 0];
				// Handles are taken as stored, without the limits on their time direction that the
				// typed operations apply.
				w[i].value.in_handle = Vector2(rv[i * 5 + 1], rv[i * 5 + 2]);
				w[i].value.out_handle = Vector2(rv[i * 5 + 3], rv[i * 5 + 4]);
			}
			return true;
		}
		case TYPE_AUDIO: {
			AudioTrack *ad = static_cast<AudioTrack *>(t);
			const Dictionary d = p_value;
			ERR_FAIL_COND_V(!d.has("times"), false);
			ERR_FAIL_COND_V(!d.has("clips"), false);
			const PoolVector<real_t> times = d["times"];
			const Array clips = d["clips"];
			ERR_FAIL_COND_V(clips.size() != times.size(), false);
			const int valcount = times.size();
			if (valcount == 0) {
				return true;
			}
			// Emptied and then appended to, rather than sized up front, because incomplete clips
			// are skipped and would leave blank keys.
			ad->values.resize(0);
			PoolVector<real_t>::Read rt = times.read();
			for (int i = 0; i < valcount; i++) {
				const Dictionary d2 = clips[i];
				// A clip that lacks one of the three fields is dropped together with its time: of
				// three clips with the second incomplete, two keys remain, at the first and third
				// times.
				if (!d2.has("start_offset") || !d2.has("end_offset") || !d2.has("stream")) {
					continue;
				}
				TKey<AudioKey> ak;
				ak.time = rt[i];
				ak.value.start_offset = d2["start_offset"];
				ak.value.end_offset = d2["end_offset"];
				ak.value.stream = d2["stream"];
				ad->values.push_back(ak);
			}
			return true;
		}
		case TYPE_ANIMATION: {
			AnimationTrack *an = static_cast<AnimationTrack *>(t);
			const Dictionary d = p_value;
			ERR_FAIL_COND_V(!d.has("times"), false);
			ERR_FAIL_COND_V(!d.has("clips"), false);
			const PoolVector<real_t> times = d["times"];
			const PoolVector<String> clips = d["clips"];
			ERR_FAIL_COND_V(clips.size() != times.size(), false);
			const int valcount = times.size();
			if (valcount == 0) {
				return true;
			}
			an->values.resize(valcount);
			TKey<StringName> *w = an->values.ptrw();
			PoolVector<real_t>::Read rt = times.read();
			PoolVector<String>::Read rc = clips.read();
			for (int i = 0; i < valcount; i++) {
				w[i].time = rt[i];
				// Written explicitly because resizing can keep records that were already in the
				// list, along with their transitions.
				w[i].transition = 1;
				w[i].value = rc[i];
			}
			return true;
		}
	}
	return false;
}

// The reading side of _set, which also answers length, loop and step by name. When it returns
// false, r_ret has not been written.
bool Animation::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "length") {
		r_ret = length;
		return true;
	}
	if (name == "loop") {
		r_ret = loop;
		return true;
	}
	if (name == "step") {
		r_ret = step;
		return true;
	}
	if (!name.begins_with("tracks/")) {
		return false;
	}
	const int track = name.get_slicec('/', 1).to_int();
	const String what = name.get_slicec('/', 2);
	ERR_FAIL_INDEX_V(track, tracks.size(), false);
	if (what == "type") {
		// The type is stored as a name from the table, while the interpolation below is stored as
		// its enum number.
		r_ret = TRACK_TYPE_NAMES[track_get_type(track)];
	} else if (what == "path") {
		r_ret = track_get_path(track);
	} else if (what == "interp") {
		r_ret = track_get_interpolation_type(track);
	} else if (what == "loop_wrap") {
		r_ret = track_get_interpolation_loop_wrap(track);
	} else if (what == "imported") {
		r_ret = track_is_imported(track);
	} else if (what == "enabled") {
		r_ret = track_is_enabled(track);
	} else if (what == "keys") {
		r_ret = _get_keys(track);
	} else {
		return false;
	}
	return true;
}

// Works for both TKey records and MethodKey, since each inherits time and transition from Key.
template <class K>
static PoolVector<real_t> _key_times(const Vector<K> &p_keys) {
	PoolVector<real_t> times;
	times.resize(p_keys.size());
	PoolVector<real_t>::Write w = times.write();
	for (int i = 0; i < p_keys.size(); i++) {
		w[i] = p_keys[i].time;
	}
	return times;
}

// Used for value and method tracks. Transform keys carry the transition within their rows, and the
// other track types do not store it.
template <class K>
static PoolVector<real_t> _key_transitions(const Vector<K> &p_keys) {
	PoolVector<real_t> transitions;
	transitions.resize(p_keys.size());
	PoolVector<real_t>::Write w = transitions.write();
	for (int i = 0; i < p_keys.size(); i++) {
		w[i] = p_keys[i].transition;
	}
	return transitions;
}

// Builds what _set_keys reads back: one flat number list for transform tracks, and a Dictionary of
// parallel lists for the others, where entry i of each list belongs to key i.
Variant Animation::_get_keys(int p_track) const {
	const Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			PoolVector<real_t> keys;
			const int kk = tt->transforms.size();
			keys.resize(kk * 12);
			PoolVector<real_t>::Write w = keys.write();
			for (int i = 0; i < kk; i++) {
				const TKey<TransformKey> &k = tt->transforms[i];
				real_t *ofs = &w[i * 12];
				// The order of this row is the file layout and must match the offsets the reader
				// uses; key 2, for instance, fills indices 24 to 35.
				const real_t row[12] = { k.time, k.transition, k.value.location.x, k.value.location.y, k.value.location.z,
					k.value.rotation.x, k.value.rotation.y, k.value.rotation.z, k.value.rotation.w,
					k.value.scale.x, k.value.scale.y, k.value.scale.z };
				for (int j = 0; j < 12; j++) {
					ofs[j] = row[j];
				}
			}
			return keys;
		}
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			Array values;
			for (int i = 0; i < vt->values.size(); i++) {
				values.push_back(vt->values[i].value);
			}
			Dictionary d;
			d["times"] = _key_times(vt->values);
			d["transitions"] = _key_transitions(vt->values);
			d["values"] = values;
			// Stored as a number, UPDATE_DISCRETE as 1, for example. The "cont" flag that the
			// reader also accepts is not written.
			d["update"] = vt->update_mode;
			return d;
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			Array values;
			for (int i = 0; i < mt->methods.size(); i++) {
				// Goes through the general key getter, so each entry has the form in which
				// track_insert_key receives it on loading.
				values.push_back(track_get_key_value(p_track, i));
			}
			Dictionary d;
			d["times"] = _key_times(mt->methods);
			d["transitions"] = _key_transitions(mt->methods);
			d["values"] = values;
			return d;
		}
		case TYPE_BEZIER: {
			const BezierTrack *bt = static_cast<const BezierTrack *>(t);
			PoolVector<real_t> points;
			points.resize(bt->values.size() * 5);
			PoolVector<real_t>::Write w = points.write();
			for (int i = 0; i < bt->values.size(); i++) {
				const BezierKey &k = bt->values[i].value;
				w[i * 5 + 0] = k.value;
				w[i * 5 + 1] = k.in_handle.x;
				w[i * 5 + 2] = k.in_handle.y;
				w[i * 5 + 3] = k.out_handle.x;
				w[i * 5 + 4] = k.out_handle.y;
			}
			Dictionary d;
			d["times"] = _key_times(bt->values);
			d["points"] = points;
			return d;
		}
		case TYPE_AUDIO: {
			const AudioTrack *ad = static_cast<const AudioTrack *>(t);
			Array clips;
			for (int i = 0; i < ad->values.size(); i++) {
				const AudioKey &k = ad->values[i].value;
				Dictionary clip;
				// All three fields are written even when the stream is null, because the reader
				// drops a clip that lacks one of them.
				clip["start_offset"] = k.start_offset;
				clip["end_offset"] = k.end_offset;
				clip["stream"] = k.stream;
				clips.push_back(clip);
			}
			Dictionary d;
			d["times"] = _key_times(ad->values);
			d["clips"] = clips;
			return d;
		}
		case TYPE_ANIMATION: {
			const AnimationTrack *an = static_cast<const AnimationTrack *>(t);
			PoolVector<String> clips;
			for (int i = 0; i < an->values.size(); i++) {
				clips.push_back(an->values[i].value);
			}
			Dictionary d;
			d["times"] = _key_times(an->values);
			d["clips"] = clips;
			return d;
		}
	}
	return Variant();
}

// Lists seven properties per track, so two tracks give fourteen. The order is part of the format:
// "/type" must stay first, since setting it creates the track that the other six fields then fill.
void Animation::_get_property_list(List<PropertyInfo> *p_list) const {
	static const struct {
		Variant::Type type;
		const char *field;
	} fields[] = {
		{ Variant::STRING, "/type" },
		{ Variant::NODE_PATH, "/path" },
		{ Variant::INT, "/interp" },
		{ Variant::BOOL, "/loop_wrap" },
		{ Variant::BOOL, "/imported" },
		{ Variant::BOOL, "/enabled" },
		{ Variant::ARRAY, "/keys" },
	};
	// Tracks are listed in ascending order because _set accepts a new type only for the next free
	// number.
	for (int i = 0; i < tracks.size(); i++) {
		const String prefix = "tracks/" + String::num_int64(i);
		for (const auto &f : fields) {
			p_list->push_back(PropertyInfo(f.type, prefix + f.field, PROPERTY_HINT_NONE, "", TRACK_PROPERTY_USAGE));
		}
	}
}
