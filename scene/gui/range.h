#ifndef QV_RANGE_H
#define QV_RANGE_H

// Range: the base of the controls that show or edit one number between
// bounds (scroll bars first). The number lives in a heap record that
// several ranges may share: a change through any of them is seen by all,
// and each sharer inside the tree is told ("value_changed", "changed").
// Values snap to the step (a grid anchored at 0), stop at max - page and
// at min, in that order; the ratio conversions may be logarithmic.

#include "core/templates/set.h"
#include "scene/gui/control.h"

#include <atomic>

class Range : public Control {
	QVCLASS(Range, Control);

	// The shared value record; freed with its last sharer.
	struct Shared {
		double value = 0;
		double min = 0;
		double max = 100;
		double step = 1; // 0 or less: no snapping
		double page = 0; // the value stops at max - page
		bool exp_edit = false; // the ratio is logarithmic (base 2) while min >= 0
		bool allow_greater = false;
		bool allow_lesser = false;
		Set<Range *> sharers; // ordered by address
		// Tells this record from any other for the life of the process, one
		// made later at a freed record's address included.
		const uint64_t serial = ++last_serial;
		static std::atomic<uint64_t> last_serial;

		template <class F>
		void each_sharer_in_tree(F p_fn);
		void notify_value_changed();
		void notify_changed();
	};

	Shared *shared = nullptr; // never null while the range lives
	bool rounded = false; // this range's own: its set_value also rounds to whole numbers

	void _ref_shared(Shared *p_shared);
	void _unref_shared();
	void _share(Node *p_range);
	void _value_changed_notify();
	void _changed_notify();
	void _bound_changed();

protected:
	static void _bind_methods();
	// Called on each sharer in the tree with the new value before the signal.
	virtual void _value_changed(double p_value) {}
	// set_value and set_as_ratio for input handlers that go on afterwards:
	// false when a value_changed handler freed this range meanwhile.
	bool _set_value_kept(double p_value);
	bool _set_as_ratio_kept(double p_ratio);

public:
	double get_value() const { return shared->value; }
	double get_min() const { return shared->min; }
	double get_max() const { return shared->max; }
	double get_step() const { return shared->step; }
	double get_page() const { return shared->page; }
	double get_as_ratio() const;
	void set_value(double p_value);
	void set_min(double p_min);
	void set_max(double p_max);
	void set_step(double p_step);
	void set_page(double p_page);
	void set_as_ratio(double p_ratio);
	void set_use_rounded_values(bool p_enable) { rounded = p_enable; }
	bool is_using_rounded_values() const { return rounded; }
	void set_exp_ratio(bool p_enable) { shared->exp_edit = p_enable; }
	bool is_ratio_exp() const { return shared->exp_edit; }
	void set_allow_greater(bool p_allow) { shared->allow_greater = p_allow; }
	bool is_greater_allowed() const { return shared->allow_greater; }
	void set_allow_lesser(bool p_allow) { shared->allow_lesser = p_allow; }
	bool is_lesser_allowed() const { return shared->allow_lesser; }

	// p_range takes this range's record (and is told, in the tree or not).
	void share(Range *p_range);
	// A private copy of the record, without any signal.
	void unshare();

	String get_configuration_warning() const override;

	Range();
	~Range() override;
};

#endif // QV_RANGE_H
