// Tween control: processing on and off, stopping, resuming, rewinding and
// removing records by object and key or all at once, and the stored
// playback state ("playback/active", "playback/repeat", "playback/speed").

#include "scene/animation/tween.h"

#include "core/object/property_info.h"
#include "scene/animation/deferred_free.h"

bool Tween::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "playback/speed" || name == "speed") {
		set_speed_scale(p_value);
	} else if (name == "playback/active") {
		set_active(p_value.booleanize());
	} else if (name == "playback/repeat") {
		set_repeat(p_value.booleanize());
	} else {
		return false;
	}
	return true;
}

bool Tween::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "playback/active") {
		r_ret = is_active();
	} else if (name == "playback/repeat") {
		r_ret = is_repeat();
	} else if (name == "playback/speed") {
		r_ret = speed_scale;
	} else {
		return false;
	}
	return true;
}

void Tween::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/active", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/repeat", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::REAL, "playback/speed", PROPERTY_HINT_RANGE, "-64,64,0.01"));
}

void Tween::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (!is_active()) {
				set_physics_process_internal(false);
				set_process_internal(false);
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (tween_process_mode == TWEEN_PROCESS_PHYSICS || !is_active()) {
				break;
			}
			_tween_process(get_process_delta_time());
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (tween_process_mode == TWEEN_PROCESS_IDLE || !is_active()) {
				break;
			}
			_tween_process(get_physics_process_delta_time());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			stop_all();
		} break;
	}
}

bool Tween::is_active() const {
	return is_processing_internal() || is_physics_processing_internal();
}

void Tween::set_active(bool p_active) {
	if (is_active() == p_active) {
		return;
	}
	switch (tween_process_mode) {
		case TWEEN_PROCESS_PHYSICS:
			set_physics_process_internal(p_active);
			break;
		case TWEEN_PROCESS_IDLE:
			set_process_internal(p_active);
			break;
	}
}

// A running tween moves its processing over to the new kind: left on the
// old kind, it would get no steps at all (each kind's steps test the mode).
void Tween::set_tween_process_mode(TweenProcessMode p_mode) {
	if (tween_process_mode == p_mode) {
		return;
	}
	const bool was_active = is_active();
	if (was_active) {
		set_active(false);
	}
	tween_process_mode = p_mode;
	if (was_active) {
		set_active(true);
	}
}

bool Tween::start() {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	if (pending_update != 0) {
		call_deferred("start");
		return true;
	}
	set_active(true);
	return true;
}

// Whether the record drives p_object (still alive) under p_key, or under
// any key when p_key is empty.
static bool _selects(ObjectID p_id, const StringName &p_concatenated_key, Object *p_object, const StringName &p_key) {
	Object *object = ObjectDB::get_instance(p_id);
	return object && object == p_object && (p_key == StringName() || p_concatenated_key == p_key);
}

bool Tween::reset(Object *p_object, StringName p_key) {
	run_deferring_free(this, [&]() {
		pending_update++;
		for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
			InterpolateData &data = E->get();
			if (_selects(data.id, data.concatenated_key, p_object, p_key)) {
				data.elapsed = 0;
				data.finish = false;
				if (data.delay == 0) {
					_apply_tween_value(data, data.initial_val);
				}
			}
		}
		pending_update--;
	});
	return true;
}

bool Tween::reset_all() {
	run_deferring_free(this, [&]() {
		pending_update++;
		for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
			InterpolateData &data = E->get();
			data.elapsed = 0;
			data.finish = false;
			if (data.delay == 0) {
				_apply_tween_value(data, data.initial_val);
			}
		}
		pending_update--;
	});
	return true;
}

// Sets the active flag of the records p_object and p_key select, or of all
// of them; the walk counts as busy, as the flag's readers expect.
void Tween::_set_records_active(Object *p_object, const StringName &p_key, bool p_all, bool p_active) {
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		if (p_all || _selects(data.id, data.concatenated_key, p_object, p_key)) {
			data.active = p_active;
		}
	}
	pending_update--;
}

bool Tween::stop(Object *p_object, StringName p_key) {
	_set_records_active(p_object, p_key, false, false);
	return true;
}

bool Tween::stop_all() {
	set_active(false);
	_set_records_active(nullptr, StringName(), true, false);
	return true;
}

bool Tween::resume(Object *p_object, StringName p_key) {
	set_active(true);
	_set_records_active(p_object, p_key, false, true);
	return true;
}

bool Tween::resume_all() {
	set_active(true);
	_set_records_active(nullptr, StringName(), true, true);
	return true;
}

bool Tween::remove(Object *p_object, StringName p_key) {
	if (pending_update != 0) {
		call_deferred("remove", p_object, p_key, Variant(), Variant(), Variant());
		return true;
	}
	List<List<InterpolateData>::Element *> for_removal;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		if (_selects(data.id, data.concatenated_key, p_object, p_key)) {
			for_removal.push_back(E);
		}
	}
	for (List<List<InterpolateData>::Element *>::Element *E = for_removal.front(); E; E = E->next()) {
		interpolates.erase(E->get());
	}
	return true;
}

bool Tween::remove_all() {
	if (pending_update != 0) {
		call_deferred("remove_all");
		return true;
	}
	set_active(false);
	interpolates.clear();
	uid = 0;
	removal_generation++;
	return true;
}

// A removal this tween queues carries the generation it was queued in:
// remove_all hands the uids out again, and a removal queued before it would
// take out the new record that got its uid. The tag tells the queued calls
// from a script's own call of _remove_by_uid, which names a uid as it is.
static constexpr int64_t QUEUED_REMOVAL = int64_t(1) << 62;
static constexpr uint32_t GENERATION_MASK = 0x3fffffff;

void Tween::_queue_remove_by_uid(int p_uid) {
	_queue_removal(QUEUED_REMOVAL | (int64_t(removal_generation & GENERATION_MASK) << 32) | uint32_t(p_uid));
}

void Tween::_queue_removal(int64_t p_tagged) {
	call_deferred("_remove_by_uid", p_tagged, Variant(), Variant(), Variant(), Variant());
}

void Tween::_remove_by_uid(int64_t p_uid) {
	const bool queued = p_uid >= 0 && (p_uid & QUEUED_REMOVAL) != 0;
	if (queued && uint32_t(p_uid >> 32 & GENERATION_MASK) != (removal_generation & GENERATION_MASK)) {
		return; // queued before a remove_all: its uid now names another record
	}
	if (pending_update != 0) {
		if (queued) {
			_queue_removal(p_uid);
		} else {
			_queue_remove_by_uid(int(p_uid));
		}
		return;
	}
	const int target = int(uint32_t(p_uid));
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		if (E->get().uid == target) {
			interpolates.erase(E);
			return;
		}
	}
}
