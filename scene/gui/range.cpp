#include "scene/gui/range.h"

#include "core/object/class_db.h"
#include "core/templates/local_vector.h"
#include "scene/scene_string_names.h"

#include <cmath>

namespace {

// Halves away from zero.
double round_half_away(double p_x) {
	return p_x >= 0 ? Math::floor(p_x + 0.5) : -Math::floor(0.5 - p_x);
}

// Whether the bounds are too close for a ratio, compared as 32-bit floats.
bool bounds_equal(double p_max, double p_min) {
	const float a = p_max;
	const float b = p_min;
	if (a == b) {
		return true;
	}
	float tolerance = float(0.00001 * Math::abs(double(a)));
	if (tolerance < 0.00001f) {
		tolerance = 0.00001f;
	}
	return Math::abs(a - b) < tolerance;
}

double log2_of(double p_x) {
	return Math::log(p_x) / Math::log(2.0);
}

} // namespace

// ---- The shared record ----------------------------------------------------------------

std::atomic<uint64_t> Range::Shared::last_serial(0);

// The sharers are taken by id first: a handler may free or unshare one, or
// free this record with its last sharer. Each is told only if it still uses
// this record when its turn comes: one that a handler unshared or moved to
// another record meanwhile has left, as if it had been taken off the walk.
template <class F>
void Range::Shared::each_sharer_in_tree(F p_fn) {
	const uint64_t record = serial;
	LocalVector<ObjectID> ids;
	for (const Set<Range *>::Element *E = sharers.front(); E; E = E->next()) {
		ids.push_back(E->get()->get_instance_id());
	}
	for (unsigned i = 0; i < ids.size(); i++) {
		Range *r = Object::cast_to<Range>(ObjectDB::get_instance(ids[i]));
		if (r && r->shared->serial == record && r->is_inside_tree()) {
			p_fn(r);
		}
	}
}

void Range::Shared::notify_value_changed() {
	each_sharer_in_tree([](Range *r) { r->_value_changed_notify(); });
}

void Range::Shared::notify_changed() {
	each_sharer_in_tree([](Range *r) { r->_changed_notify(); });
}

// A handler may free this range during its own signal: the redraw is
// asked only of a range that is still there.
void Range::_value_changed_notify() {
	const ObjectID id = get_instance_id();
	_value_changed(shared->value);
	static const StringName value_changed = "value_changed";
	emit_signal(value_changed, shared->value);
	if (ObjectDB::get_instance(id)) {
		update();
	}
}

void Range::_changed_notify() {
	const ObjectID id = get_instance_id();
	emit_signal(SceneStringNames::get_singleton()->changed);
	if (ObjectDB::get_instance(id)) {
		update();
	}
}

void Range::_ref_shared(Shared *p_shared) {
	if (shared == p_shared) {
		return;
	}
	_unref_shared();
	shared = p_shared;
	shared->sharers.insert(this);
}

void Range::_unref_shared() {
	if (!shared) {
		return;
	}
	shared->sharers.erase(this);
	if (shared->sharers.empty()) {
		memdelete(shared);
	}
	shared = nullptr;
}

void Range::share(Range *p_range) {
	ERR_FAIL_NULL(p_range);
	p_range->_ref_shared(shared);
	p_range->_changed_notify();
	p_range->_value_changed_notify();
}

void Range::_share(Node *p_range) {
	Range *r = Object::cast_to<Range>(p_range);
	ERR_FAIL_COND(!r);
	share(r);
}

void Range::unshare() {
	Shared *copy = memnew(Shared);
	copy->value = shared->value;
	copy->min = shared->min;
	copy->max = shared->max;
	copy->step = shared->step;
	copy->page = shared->page;
	copy->exp_edit = shared->exp_edit;
	copy->allow_greater = shared->allow_greater;
	copy->allow_lesser = shared->allow_lesser;
	_unref_shared();
	_ref_shared(copy);
}

// ---- Values ---------------------------------------------------------------------------

void Range::set_value(double p_value) {
	if (shared->step > 0) {
		p_value = round_half_away(p_value / shared->step) * shared->step;
	}
	if (rounded) {
		p_value = round_half_away(p_value);
	}
	// The maximum first, then the minimum: a page wider than the range ends
	// at the minimum.
	if (!shared->allow_greater && shared->max - shared->page < p_value) {
		p_value = shared->max - shared->page;
	}
	if (!shared->allow_lesser && shared->min > p_value) {
		p_value = shared->min;
	}
	if (shared->value == p_value) {
		return;
	}
	shared->value = p_value;
	shared->notify_value_changed();
}

// The value follows the new bound first ("value_changed" before "changed").
// A value_changed handler that freed this range ends the call there.
void Range::_bound_changed() {
	const ObjectID id = get_instance_id();
	set_value(shared->value);
	if (ObjectDB::get_instance(id)) {
		shared->notify_changed();
	}
}

void Range::set_min(double p_min) {
	shared->min = p_min;
	_bound_changed();
}

void Range::set_max(double p_max) {
	shared->max = p_max;
	_bound_changed();
}

void Range::set_page(double p_page) {
	shared->page = p_page;
	_bound_changed();
}

void Range::set_step(double p_step) {
	shared->step = p_step;
	shared->notify_changed();
}

double Range::get_as_ratio() const {
	ERR_FAIL_COND_V(bounds_equal(get_max(), get_min()), 0);
	double r;
	const float v = CLAMP(get_value(), shared->min, shared->max);
	if (shared->exp_edit && shared->min >= 0) {
		const double exp_min = shared->min == 0 ? 0.0 : log2_of(shared->min);
		const double exp_max = log2_of(shared->max);
		const double l = double(std::log(v)) / Math::log(2.0);
		r = (l - exp_min) / (exp_max - exp_min);
	} else {
		r = (v - shared->min) / (shared->max - shared->min);
	}
	return CLAMP(r, 0.0, 1.0);
}

void Range::set_as_ratio(double p_ratio) {
	double v;
	if (shared->exp_edit && shared->min >= 0) {
		const double exp_min = shared->min == 0 ? 0.0 : log2_of(shared->min);
		const double exp_max = log2_of(shared->max);
		v = Math::pow(2.0, exp_min + (exp_max - exp_min) * p_ratio);
	} else {
		const double d = (shared->max - shared->min) * p_ratio;
		// This grid is anchored at the minimum; set_value's at 0.
		v = shared->step > 0 ? std::round(d / shared->step) * shared->step + shared->min : d + shared->min;
	}
	v = v < shared->min ? shared->min : MIN(shared->max, v);
	set_value(v);
}

bool Range::_set_value_kept(double p_value) {
	const ObjectID id = get_instance_id();
	set_value(p_value);
	return ObjectDB::get_instance(id) != nullptr;
}

bool Range::_set_as_ratio_kept(double p_ratio) {
	const ObjectID id = get_instance_id();
	set_as_ratio(p_ratio);
	return ObjectDB::get_instance(id) != nullptr;
}

String Range::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	// A logarithmic scale needs a positive minimum; the run-time keeps the
	// separator of this warning and no words.
	if (shared->exp_edit && shared->min <= 0 && warning != "") {
		warning += "\n\n";
	}
	return warning;
}

Range::Range() {
	_ref_shared(memnew(Shared));
}

Range::~Range() {
	_unref_shared();
}

void Range::_bind_methods() {
	ClassDB::bind_method("get_value", &Range::get_value);
	ClassDB::bind_method("get_min", &Range::get_min);
	ClassDB::bind_method("get_max", &Range::get_max);
	ClassDB::bind_method("get_step", &Range::get_step);
	ClassDB::bind_method("get_page", &Range::get_page);
	ClassDB::bind_method("get_as_ratio", &Range::get_as_ratio);
	ClassDB::bind_method("set_value", &Range::set_value);
	ClassDB::bind_method("set_min", &Range::set_min);
	ClassDB::bind_method("set_max", &Range::set_max);
	ClassDB::bind_method("set_step", &Range::set_step);
	ClassDB::bind_method("set_page", &Range::set_page);
	ClassDB::bind_method("set_as_ratio", &Range::set_as_ratio);
	ClassDB::bind_method("set_use_rounded_values", &Range::set_use_rounded_values);
	ClassDB::bind_method("is_using_rounded_values", &Range::is_using_rounded_values);
	ClassDB::bind_method("set_exp_ratio", &Range::set_exp_ratio);
	ClassDB::bind_method("is_ratio_exp", &Range::is_ratio_exp);
	ClassDB::bind_method("set_allow_greater", &Range::set_allow_greater);
	ClassDB::bind_method("is_greater_allowed", &Range::is_greater_allowed);
	ClassDB::bind_method("set_allow_lesser", &Range::set_allow_lesser);
	ClassDB::bind_method("is_lesser_allowed", &Range::is_lesser_allowed);
	ClassDB::bind_method("share", &Range::_share);
	ClassDB::bind_method("unshare", &Range::unshare);

	ADD_SIGNAL(MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ADD_SIGNAL(MethodInfo("changed"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value"), "set_min", "get_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value"), "set_max", "get_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "set_step", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "page"), "set_page", "get_page");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_as_ratio", "get_as_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exp_edit"), "set_exp_ratio", "is_ratio_exp");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rounded"), "set_use_rounded_values", "is_using_rounded_values");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_greater"), "set_allow_greater", "is_greater_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_lesser"), "set_allow_lesser", "is_lesser_allowed");
}
