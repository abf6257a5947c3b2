#ifndef QV_RESOURCE_FORMAT_REGISTRY_H
#define QV_RESOURCE_FORMAT_REGISTRY_H

// A fixed-size, ordered list of format objects (loaders or savers): added at
// the front or the back, removed by identity. Main thread only.

#include "core/base/error_macros.h"
#include "core/object/reference.h"
#include "core/templates/list.h"

template <class T, int N>
class ResourceFormatRegistry {
	Ref<T> formats[N];
	int count = 0; // formats[0 .. count) are set

public:
	void add(const Ref<T> &p_format, bool p_at_front) {
		ERR_FAIL_COND(p_format.is_null());
		ERR_FAIL_COND(count >= N);
		const int at = p_at_front ? 0 : count;
		for (int i = count; i > at; i--) {
			formats[i] = formats[i - 1];
		}
		formats[at] = p_format;
		count++;
	}

	void remove(const Ref<T> &p_format) {
		ERR_FAIL_COND(p_format.is_null());
		int i = 0;
		while (i < count && formats[i] != p_format) {
			i++;
		}
		ERR_FAIL_COND(i >= count); // not registered
		for (; i < count - 1; i++) {
			formats[i] = formats[i + 1];
		}
		formats[--count].unref();
	}

	// Removes every format a script defines (they go before the main loop);
	// the others keep their order.
	void remove_scripted() {
		List<Ref<T>> scripted;
		for (int i = 0; i < count; i++) {
			if (formats[i]->get_script_instance()) {
				scripted.push_back(formats[i]);
			}
		}
		for (const typename List<Ref<T>>::Element *E = scripted.front(); E; E = E->next()) {
			remove(E->get());
		}
	}

	int size() const { return count; }
	Ref<T> get(int p_index) const {
		ERR_FAIL_INDEX_V(p_index, count, Ref<T>());
		return formats[p_index];
	}
};

#endif // QV_RESOURCE_FORMAT_REGISTRY_H
