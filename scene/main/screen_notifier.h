#ifndef QV_SCREEN_NOTIFIER_H
#define QV_SCREEN_NOTIFIER_H

// What the 2D and the 3D visibility notifiers share, as a layer between the
// notifier and its dimension's base class (T_Base): the signals and hooks
// that the coming and going of its watchers brings (viewports in 2D,
// cameras in 3D, as the world's index reports them; T_Watcher).
// The first watcher to come brings "screen_entered" and _screen_enter, the
// last to go "screen_exited" and _screen_exit; every watcher its own
// signal. A handler may free the notifier or the watcher: each step after a
// signal first checks that both still exist. The notifier keeps its box,
// its world registration, the set of watchers that see it now and its
// refusals of a watcher it cannot take or let go.

#include "core/object/object.h"

template <class T_Base, class T_Watcher>
class ScreenNotifier : public T_Base {
protected:
	// The box follows the global transform.
	ScreenNotifier() {
		this->set_notify_transform(true);
	}

	// Hooks for subclasses: the first watcher came, the last one went.
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	// After the notifier has taken p_watcher in (p_first: as the only one).
	void _watcher_came(T_Watcher *p_watcher, bool p_first, const StringName &p_screen_entered, const StringName &p_watcher_entered) {
		const ObjectID self = this->get_instance_id();
		const ObjectID watcher = p_watcher->get_instance_id();
		if (p_first) {
			this->emit_signal(p_screen_entered);
			if (ObjectDB::get_instance(self) != this) {
				return;
			}
			_screen_enter();
		}
		if (ObjectDB::get_instance(self) == this && ObjectDB::get_instance(watcher) == p_watcher) {
			this->emit_signal(p_watcher_entered, p_watcher);
		}
	}

	// After the notifier has let p_watcher go (p_last: none is left).
	void _watcher_went(T_Watcher *p_watcher, bool p_last, const StringName &p_screen_exited, const StringName &p_watcher_exited) {
		const ObjectID self = this->get_instance_id();
		if (ObjectDB::get_instance(p_watcher->get_instance_id()) == p_watcher) {
			this->emit_signal(p_watcher_exited, p_watcher);
		}
		if (p_last && ObjectDB::get_instance(self) == this) {
			this->emit_signal(p_screen_exited);
			if (ObjectDB::get_instance(self) == this) {
				_screen_exit();
			}
		}
	}
};

#endif // QV_SCREEN_NOTIFIER_H
