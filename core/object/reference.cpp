#include "core/object/reference.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/variant/variant.h"

bool Reference::reference() {
	uint32_t c = __atomic_load_n(&refcount, __ATOMIC_RELAXED);
	do {
		if (c == 0) {
			return false; // being released on another thread: do not revive
		}
	} while (!__atomic_compare_exchange_n(&refcount, &c, c + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
	if (c == 1) {
		_tell_count_changed(true, false);
	}
	return true;
}

bool Reference::unreference() {
	// Read while this holder's count still keeps the object alive: once the
	// count has dropped, another holder may free it at any moment, so an
	// object nobody needs to hear of the change is not touched after that.
	const bool told = get_script_instance() || _get_binding_count();
	bool told_of_one = false;
	uint32_t c = __atomic_load_n(&refcount, __ATOMIC_RELAXED);
	do {
		// A release with no count left (an unbalanced script call, or one
		// after a veto at 0) wraps the count: far from 1, it frees nothing.
		// The drop to one holder is told before it happens, for the same
		// reason: the last holder, on another thread, may free the object
		// as soon as this count is gone. Told once, even if the exchange is
		// retried.
		if (c == 2 && told && !told_of_one) {
			_tell_count_changed(false, false);
			told_of_one = true;
		}
	} while (!__atomic_compare_exchange_n(&refcount, &c, c - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
	bool die = (c == 1);
	if (die && told) {
		// The last holder: nobody else can free the object now.
		die = _tell_count_changed(false, true);
	}
	return die;
}

bool Reference::_tell_count_changed(bool p_increment, bool p_delete) {
	ScriptInstance *si = get_script_instance();
	if (si) {
		if (p_increment) {
			si->refcount_incremented();
		} else {
			p_delete = si->refcount_decremented() && p_delete;
		}
	}
	if (_get_binding_count() && !ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_BINDING_SLOTS; i++) {
			void *data = _get_binding_slot(i);
			if (!data) {
				continue;
			}
			ScriptLanguage *lang = ScriptServer::get_language(i);
			if (!lang) {
				continue;
			}
			if (p_increment) {
				lang->refcount_incremented_instance_binding(this);
			} else {
				p_delete = lang->refcount_decremented_instance_binding(this) && p_delete;
			}
		}
	}
	return p_delete;
}

void Reference::_bind_methods() {
	ClassDB::bind_method("init_ref", &Reference::init_ref);
	ClassDB::bind_method("reference", &Reference::reference);
	ClassDB::bind_method("unreference", &Reference::unreference);
}

Variant WeakRef::get_ref() const {
	if (ref == 0) {
		return Variant();
	}
	Object *obj = ObjectDB::get_instance(ref);
	if (!obj) {
		return Variant();
	}
	Reference *r = Object::cast_to<Reference>(obj);
	if (r) {
		return Ref<Reference>(r); // empty when the object is already being released
	}
	return obj;
}

void WeakRef::set_obj(Object *p_object) {
	ref = p_object ? p_object->get_instance_id() : 0;
}

void WeakRef::set_ref(const Ref<Reference> &p_ref) {
	ref = p_ref.is_valid() ? p_ref->get_instance_id() : 0;
}

void WeakRef::_bind_methods() {
	ClassDB::bind_method("get_ref", &WeakRef::get_ref);
}

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	// Only the first holder gives back the construction count.
	if (refcount_init.get() == 1 && refcount_init.unref()) {
		unreference();
	}
	return true;
}

Reference::Reference() :
		refcount(1) {
	refcount_init.init(1);
}

Reference::~Reference() {}

namespace {
// Deletes running on this thread now, and the objects waiting for the
// outermost one, oldest first.
thread_local int delete_depth = 0;
thread_local Reference *delete_queue_head = nullptr;
thread_local Reference *delete_queue_tail = nullptr;
} // namespace

void Reference::delete_unreferenced(Reference *p_object) {
	const int outer = delete_depth;
	if (unlikely(outer >= MAX_NESTED_DELETES)) {
		// Its count stays zero while it waits, so nothing can take it.
		p_object->delete_next = nullptr;
		if (delete_queue_tail) {
			delete_queue_tail->delete_next = p_object;
		} else {
			delete_queue_head = p_object;
		}
		delete_queue_tail = p_object;
		return;
	}
	delete_depth = outer + 1;
	memdelete(p_object);
	if (outer == 0) {
		// At depth 1, so each waiting object again has the full depth in
		// place; what it queues goes behind the rest.
		while (delete_queue_head) {
			Reference *waiting = delete_queue_head;
			delete_queue_head = waiting->delete_next;
			if (!delete_queue_head) {
				delete_queue_tail = nullptr;
			}
			memdelete(waiting);
		}
	}
	delete_depth = outer;
}

// The value may hold the object with a count of its own, or as the bare
// pointer (a value made from an Object pointer: another holder keeps it
// alive). Either way the caller's count is one more, taken with reference()
// and never with init_ref(): an object no holder has taken yet keeps its
// construction count through the conversion, so giving the count back never
// frees it. An object freed since the value was made reads as null; one being
// released (count 0) refuses the count. Taking the counted form only would
// make a bare value (instance_from_id gives one) read as none: a texture set
// from it would be set to no texture.
Reference *_take_variant_reference(const Variant &p_variant) {
	Reference *held = Object::cast_to<Reference>(p_variant.operator Object *());
	if (held && held->reference()) {
		return held;
	}
	return nullptr;
}
