#ifndef QV_MATERIAL_DIRTY_LIST_H
#define QV_MATERIAL_DIRTY_LIST_H

// MaterialDirtyList<T>: the materials of one generated material class that
// wait for their shader, and the class's recursive mutex, which guards this
// list and the class's shader cache. Made by create (class set-up) and
// unmade by destroy (class clean-up); outside that span every operation
// does nothing. Without a mutex factory there is no mutex and nothing locks
// (one thread then). A material is in the list at most once.

#include "core/base/mutex.h"
#include "core/base/memory.h"
#include "core/templates/self_list.h"

template <class T>
class MaterialDirtyList {
	typename SelfList<T>::List *list = nullptr; // the front is the most recently queued
	Mutex *mutex = nullptr; // may stay null (see above)

public:
	void create() {
		mutex = Mutex::create(true);
		list = memnew(typename SelfList<T>::List);
	}
	void destroy() {
		if (mutex) {
			memdelete(mutex);
			mutex = nullptr;
		}
		if (list) {
			memdelete(list);
			list = nullptr;
		}
	}
	bool exists() const { return list != nullptr; }
	Mutex *get_mutex() const { return mutex; }

	// Links p_node at the front unless it is queued already.
	void queue(SelfList<T> *p_node) {
		MutexLock lock(mutex);
		if (list && !p_node->in_list()) {
			list->add(p_node);
		}
	}
	// Takes p_node out when queued; the caller holds the mutex.
	void unlink(SelfList<T> *p_node) {
		if (list && p_node->in_list()) {
			list->remove(p_node);
		}
	}
	// Under the mutex, runs p_update on the front material until the list
	// is empty (p_update unlinks the material it runs on).
	void flush(void (T::*p_update)()) {
		MutexLock lock(mutex);
		if (!list) {
			return;
		}
		while (list->first()) {
			(list->first()->self()->*p_update)();
		}
	}
};

#endif // QV_MATERIAL_DIRTY_LIST_H
