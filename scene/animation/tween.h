#ifndef QV_TWEEN_H
#define QV_TWEEN_H

// Tween: a node that drives properties and methods of other objects from a
// start value to an end value over time, along one of 11 transition curves
// in one of 4 ease modes, or calls a method once when its time has come.
// Each command adds a record; every processing step advances the active
// records by the scaled frame time, writes their values, fires callbacks
// and emits "tween_started", "tween_step", "tween_completed" and, once
// nothing is left to do, "tween_all_completed".
//
// Handlers, callbacks and setters run inside the walk of the records. While
// it runs (busy_depth above 0) new commands are queued and replayed at the
// start of the next step, and removals and start are deferred through the
// message queue, so the walk never sees its list change. A record whose
// object was freed is skipped and never finishes.

#include "scene/main/node.h"

class Tween : public Node {
	QVCLASS(Tween, Node);

public:
	enum TweenProcessMode : int {
		TWEEN_PROCESS_PHYSICS,
		TWEEN_PROCESS_IDLE,
	};
	enum TransitionType : int {
		TRANS_LINEAR,
		TRANS_SINE,
		TRANS_QUINT,
		TRANS_QUART,
		TRANS_QUAD,
		TRANS_EXPO,
		TRANS_ELASTIC,
		TRANS_CUBIC,
		TRANS_CIRC,
		TRANS_BOUNCE,
		TRANS_BACK,
		TRANS_COUNT,
	};
	enum EaseType : int {
		EASE_IN,
		EASE_OUT,
		EASE_IN_OUT,
		EASE_OUT_IN,
		EASE_COUNT,
	};

private:
	enum InterpolateType : int {
		INTERPOLATE_PROPERTY,
		INTERPOLATE_METHOD,
		FOLLOW_PROPERTY,
		FOLLOW_METHOD,
		TARGETING_PROPERTY,
		TARGETING_METHOD,
		INTERPOLATE_CALLBACK,
	};

	struct InterpolateData {
		bool active = false; // takes part in processing
		InterpolateType type = INTERPOLATE_PROPERTY;
		bool finish = false; // reached its end
		bool call_deferred = false; // a callback goes through the message queue
		real_t elapsed = 0; // seconds since the (re)start, delay included
		ObjectID id = 0; // the driven object
		Vector<StringName> key; // property sub-names, or the one method name
		StringName concatenated_key; // key joined by ":": how records are selected
		Variant initial_val;
		Variant delta_val; // final minus initial
		Variant final_val;
		ObjectID target_id = 0; // the second object of follow and targeting records
		Vector<StringName> target_key;
		real_t duration = 0; // for callbacks, when the call is made
		TransitionType trans_type = TRANS_LINEAR;
		EaseType ease_type = EASE_IN;
		real_t delay = 0;
		int args = 0; // callback arguments in use, 0..5
		Variant arg[5];
		int uid = 0; // the record's number within its tween
	};

	struct PendingCommand {
		StringName key; // the tween method to run
		int args = 0; // stored arguments in use, 0..10
		Variant arg[10];
	};

	TweenProcessMode tween_process_mode = TWEEN_PROCESS_IDLE;
	bool repeat = false;
	float speed_scale = 1.0;
	mutable int pending_update = 0; // busy depth: above 0 while the records are walked
	int uid = 0; // the last uid handed out
	uint32_t removal_generation = 0; // advanced by every remove_all, which hands the uids out again from 1

	List<InterpolateData> interpolates; // insertion order
	List<PendingCommand> pending_commands; // arrival order

	// Records and commands (tween.cpp).
	void _add_pending_command(StringName p_key, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant(), const Variant &p_arg9 = Variant(), const Variant &p_arg10 = Variant());
	void _process_pending_commands();
	bool _calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &p_delta_val);
	bool _apply_tween_value(InterpolateData &p_data, Variant &value);
	bool _build_interpolation(InterpolateType p_interpolation_type, Object *p_object, NodePath *p_property, StringName *p_method, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay);
	void _push_interpolate_data(InterpolateData &p_data);
	bool _interpolate_callback(Object *p_object, real_t p_duration, const String &p_callback, const Variant *p_args, bool p_deferred);

	// Processing (tween_process.cpp).
	real_t _run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d);
	Variant &_get_delta_val(InterpolateData &p_data);
	Variant _get_initial_val(const InterpolateData &p_data) const;
	Variant _get_final_val(const InterpolateData &p_data) const;
	Variant _run_equation(InterpolateData &p_data);
	void _tween_process(float p_delta);
	void _tween_step(float p_delta);
	// Queues the removal of a finished record.
	void _queue_remove_by_uid(int uid);
	void _queue_removal(int64_t p_tagged);
	void _set_records_active(Object *p_object, const StringName &p_key, bool p_all, bool p_active);

	// The registry's live-object test, under the name the command checks report.
	struct ObjectDB {
		static bool instance_validate(Object *p_object) { return ::ObjectDB::is_live_object(p_object); }
		static Object *get_instance(ObjectID p_id) { return ::ObjectDB::get_instance(p_id); }
	};

protected:
	// Stored playback state (tween_control.cpp).
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Control (tween_control.cpp).
	bool is_active() const;
	void set_active(bool p_active);
	bool is_repeat() const { return repeat; }
	void set_repeat(bool p_repeat) { repeat = p_repeat; }
	void set_tween_process_mode(TweenProcessMode p_mode);
	TweenProcessMode get_tween_process_mode() const { return tween_process_mode; }
	void set_speed_scale(float p_speed) { speed_scale = p_speed; }
	float get_speed_scale() const { return speed_scale; }

	bool start();
	bool reset(Object *p_object, StringName p_key);
	bool reset_all();
	bool stop(Object *p_object, StringName p_key);
	bool stop_all();
	bool resume(Object *p_object, StringName p_key);
	bool resume_all();
	bool remove(Object *p_object, StringName p_key);
	bool remove_all();
	void _remove_by_uid(int64_t uid);

	// Processing (tween_process.cpp).
	bool seek(real_t p_time);
	real_t tell() const;
	real_t get_runtime() const;

	// Commands (tween.cpp).
	bool interpolate_property(Object *p_object, NodePath p_property, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	bool interpolate_method(Object *p_object, StringName p_method, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	bool interpolate_callback(Object *p_object, real_t p_duration, String p_callback, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	bool interpolate_deferred_callback(Object *p_object, real_t p_duration, String p_callback, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	bool follow_property(Object *p_object, NodePath p_property, Variant p_initial_val, Object *p_target, NodePath p_target_property, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	bool follow_method(Object *p_object, StringName p_method, Variant p_initial_val, Object *p_target, StringName p_target_method, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	bool targeting_property(Object *p_object, NodePath p_property, Object *p_initial, NodePath p_initial_property, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	bool targeting_method(Object *p_object, StringName p_method, Object *p_initial, StringName p_initial_method, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);

	Tween() {}
	~Tween() override {}
};

#endif // QV_TWEEN_H
