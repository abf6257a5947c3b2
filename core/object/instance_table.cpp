#include "core/object/instance_table.h"

#include "core/base/memory.h"

#include <new>

InstanceTable::Array *InstanceTable::_make_array(uint32_t p_capacity) {
	Array *a = memnew(Array);
	a->mask = p_capacity - 1;
	a->storage = Memory::alloc_static(sizeof(Slot) * p_capacity + LINE);
	a->slots = (Slot *)(((uintptr_t)a->storage + LINE - 1) & ~uintptr_t(LINE - 1));
	for (uint32_t i = 0; i < p_capacity; i++) {
		Slot *s = new (&a->slots[i]) Slot;
		s->id.store(0, std::memory_order_relaxed);
		s->object.store(nullptr, std::memory_order_relaxed);
	}
	return a;
}

void InstanceTable::_place(Array *p_array, ObjectID p_id, Object *p_object) {
	uint32_t i = _home(p_id, p_array->mask);
	while (p_array->slots[i].id.load(std::memory_order_relaxed)) {
		i = (i + 1) & p_array->mask;
	}
	p_array->slots[i].object.store(p_object, std::memory_order_release);
	p_array->slots[i].id.store(p_id, std::memory_order_release);
}

// The version is made odd before any slot changes and even after the last:
// a reader that saw the same even version before and after its probe read
// slots no write touched meanwhile. The odd store needs no ordering of its
// own: every slot store after it is a release, which publishes it too.
void InstanceTable::_begin_write() {
	version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void InstanceTable::_end_write() {
	version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void InstanceTable::insert(ObjectID p_id, Object *p_object) {
	Array *a = current.load(std::memory_order_relaxed);
	if (!a || (count + 1) * 2 > a->mask + 1) {
		// The new array is filled before it is published; the old one is
		// left as it was for readers still probing it.
		Array *grown = _make_array(a ? (a->mask + 1) * 2 : uint32_t(MIN_CAPACITY));
		for (uint32_t i = 0; a && i <= a->mask; i++) {
			const ObjectID id = a->slots[i].id.load(std::memory_order_relaxed);
			if (id) {
				_place(grown, id, a->slots[i].object.load(std::memory_order_relaxed));
			}
		}
		grown->outgrown = a;
		current.store(grown, std::memory_order_release);
		a = grown;
	}
	_begin_write();
	_place(a, p_id, p_object);
	count++;
	_end_write();
}

bool InstanceTable::erase(ObjectID p_id) {
	Array *a = current.load(std::memory_order_relaxed);
	if (!a || p_id == 0) {
		return false;
	}
	const uint32_t mask = a->mask;
	uint32_t hole = _home(p_id, mask);
	for (ObjectID id; (id = a->slots[hole].id.load(std::memory_order_relaxed)) != p_id; hole = (hole + 1) & mask) {
		if (id == 0) {
			return false;
		}
	}
	_begin_write();
	// Backward shift: every later slot of the run whose home does not lie in
	// (hole, slot] moves into the hole, so no lookup meets a gap before its id.
	for (uint32_t j = (hole + 1) & mask;; j = (j + 1) & mask) {
		const ObjectID id = a->slots[j].id.load(std::memory_order_relaxed);
		if (id == 0) {
			break;
		}
		const uint32_t home = _home(id, mask);
		const bool home_between = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
		if (!home_between) {
			a->slots[hole].object.store(a->slots[j].object.load(std::memory_order_relaxed), std::memory_order_release);
			a->slots[hole].id.store(id, std::memory_order_release);
			hole = j;
		}
	}
	a->slots[hole].id.store(0, std::memory_order_release);
	count--;
	_end_write();
	return true;
}

void InstanceTable::clear() {
	_begin_write();
	Array *a = current.exchange(nullptr, std::memory_order_acq_rel);
	count = 0;
	_end_write();
	while (a) {
		Array *next = a->outgrown;
		Memory::free_static(a->storage);
		memdelete(a);
		a = next;
	}
}
