#include "core/variant/container_release.h"

void ContainerRelease::_queue(ContainerRecordLink *p_record, ContainerRecordLink::Kind p_kind) {
	// The count is zero and read no more: the word now links the queue.
	p_record->next_queued = 0;
	const uintptr_t link = reinterpret_cast<uintptr_t>(p_record) | p_kind;
	if (queue_tail) {
		queue_tail->next_queued = link;
	} else {
		queue_head = link;
	}
	queue_tail = p_record;
}

void ContainerRelease::_drain() {
	// Run by the outermost free (depth 1), so each record freed here again
	// has MAX_DEPTH levels in place; what they queue goes behind the rest.
	while (queue_head) {
		const uintptr_t link = queue_head;
		ContainerRecordLink *r = reinterpret_cast<ContainerRecordLink *>(link & ~uintptr_t(1));
		queue_head = r->next_queued;
		if (!queue_head) {
			queue_tail = nullptr;
		}
		if ((link & 1) == ContainerRecordLink::ARRAY_RECORD) {
			array_record_free(r);
		} else {
			dictionary_record_free(r);
		}
	}
}
