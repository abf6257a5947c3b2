#include "core/variant/container_release.h"

void ContainerRelease::_queue(ContainerRecordLink *p_record) {
	p_record->next_queued = nullptr;
	if (queue_tail) {
		queue_tail->next_queued = p_record;
	} else {
		queue_head = p_record;
	}
	queue_tail = p_record;
}

void ContainerRelease::_drain() {
	// Run by the outermost free (depth 1), so each record freed here again
	// has MAX_DEPTH levels in place; what they queue goes behind the rest.
	while (queue_head) {
		ContainerRecordLink *r = queue_head;
		queue_head = r->next_queued;
		if (!queue_head) {
			queue_tail = nullptr;
		}
		if (r->kind == ContainerRecordLink::ARRAY_RECORD) {
			array_record_free(r);
		} else {
			dictionary_record_free(r);
		}
	}
}
