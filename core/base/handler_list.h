#ifndef QV_HANDLER_LIST_H
#define QV_HANDLER_LIST_H

// Intrusive singly linked lists of registered handlers (error and print
// handlers). Entries are owned by their registrants; the list only links
// them through their `next` field. Callers hold the global lock.

// Links p_entry at the head, so the newest entry runs first.
template <class E>
inline void handler_list_push_front(E *&r_head, E *p_entry) {
	p_entry->next = r_head;
	r_head = p_entry;
}

// Unlinks p_entry (matched by address); false when it is not listed. The
// removed entry's own `next` is left as it was.
template <class E>
inline bool handler_list_remove(E *&r_head, E *p_entry) {
	E *prev = nullptr;
	for (E *l = r_head; l; prev = l, l = l->next) {
		if (l == p_entry) {
			if (prev) {
				prev->next = l->next;
			} else {
				r_head = l->next;
			}
			return true;
		}
	}
	return false;
}

#endif // QV_HANDLER_LIST_H
