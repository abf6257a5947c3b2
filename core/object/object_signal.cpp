// Object's signals: the per-object signal table, connecting and
// disconnecting, emission and user signals.

#include "core/object/class_db.h"
#include "core/object/notification_frame.h"
#include "core/object/message_queue.h"
#include "core/object/object_connection.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/string/core_string_names.h"

namespace {

// Key of a slot: target id, then the identity of the interned method name.
struct SlotKey {
	ObjectID id;
	StringName method;

	bool operator<(const SlotKey &p_key) const {
		return id == p_key.id ? method < p_key.method : id < p_key.id;
	}
	bool operator==(const SlotKey &p_key) const { return id == p_key.id && method == p_key.method; }
};

struct Slot {
	SlotKey key;
	int reference_count = 0; // connects not yet undone, for counted connections
	Object::Connection connection;
	List<Object::Connection>::Element *incoming_entry = nullptr; // the target-side copy
	// The target class's bound method of that name when the connection was
	// made, or null: what a call by name reaches while the target has no
	// script (a class never changes, and binds live as long as the classes).
	MethodBind *bound = nullptr;
};

// The bind a call by name on p_target would run once no script answers
// it; null for "free", which a call by name treats apart, and for a script
// resource, whose own static functions answer a call by name first.
MethodBind *bound_method(Object *p_target, const StringName &p_method) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (!names || p_method == names->free_ || Object::cast_to<Script>(p_target)) {
		return nullptr;
	}
	return ClassDB::get_method(p_target->get_class_name(), p_method);
}

} // namespace

template <>
struct is_relocatable<SlotKey> : std::true_type {};
template <>
struct is_relocatable<Slot> : std::true_type {};

struct Object::SignalTable {
	struct Signal {
		MethodInfo user; // a user signal's description; empty name for class and script signals
		Vector<Slot> slot_map; // sorted by key; copied (shared) by each emission
	};

	enum { INDEXED = 4 };
	struct Indexed {
		StringName name;
		Signal *signal = nullptr; // the value in signal_map, which stays where the map put it until erased
		// signal->slot_map shared, except while a connect or disconnect
		// changes it (see slots_for_change): an emission reads its slots
		// from here, not from the map's element.
		Vector<Slot> slots;
	};
	// While signal_map has at most INDEXED entries, each with its name and
	// slots, in the table's first lines: an emission finds its signal by
	// comparing a few names, where the map would reach a bucket array and
	// then a chain element, each in memory of its own that a frame over
	// many objects finds cold.
	int indexed = 0; // entries of index in use, or -1 while signal_map has more than INDEXED
	Indexed index[INDEXED];

	NameTable<Signal> signal_map;
	List<Connection> connections; // incoming, in the order they were made
	// Raised by every removal of an outgoing slot. Unchanged since an
	// emission began means every slot of its copy is still connected, so
	// every target in it still lives: a freed target drops its incoming
	// connections in its destructor, which removes their slots.
	uint64_t slot_removals = 0;

	// The owner's signal_bits: the bits of every entry of signal_map.
	NameTable<Signal>::iterator add(const StringName &p_name, const Signal &p_signal, uint64_t &r_bits) {
		r_bits |= _signal_bit(p_name);
		NameTable<Signal>::iterator it = signal_map.emplace(p_name, p_signal).first;
		reindex();
		return it;
	}
	void erase(const StringName &p_name, uint64_t &r_bits) {
		signal_map.erase(p_name);
		r_bits = 0;
		for (NameTable<Signal>::const_iterator it = signal_map.begin(); it != signal_map.end(); ++it) {
			r_bits |= _signal_bit(it->first);
		}
		reindex();
	}
	void clear() {
		signal_map.clear();
		reindex();
	}
	// Refills index after signal_map changed.
	void reindex() {
		for (int i = 0; i < INDEXED; i++) {
			index[i] = Indexed();
		}
		if (signal_map.size() > INDEXED) {
			indexed = -1;
			return;
		}
		indexed = 0;
		for (NameTable<Signal>::iterator it = signal_map.begin(); it != signal_map.end(); ++it) {
			index[indexed].name = it->first;
			index[indexed].signal = &it->second;
			index[indexed].slots = it->second.slot_map;
			indexed++;
		}
	}
	// The index entry of p_signal, or null.
	Indexed *entry_of(const Signal &p_signal) {
		for (int i = 0; i < indexed; i++) {
			if (index[i].signal == &p_signal) {
				return &index[i];
			}
		}
		return nullptr;
	}
	// p_signal's slots, to be changed: the index lets go of its share
	// first, so that the change copies them only while an emission holds
	// them. Shared again by slots_changed once the change is made.
	Vector<Slot> &slots_for_change(Signal &p_signal) {
		if (Indexed *entry = entry_of(p_signal)) {
			entry->slots = Vector<Slot>();
		}
		return p_signal.slot_map;
	}
	void slots_changed(const Signal &p_signal) {
		if (Indexed *entry = entry_of(p_signal)) {
			entry->slots = p_signal.slot_map;
		}
	}
	// The slots of p_name's entry, or null without one.
	const Vector<Slot> *find_slots(const StringName &p_name) {
		if (indexed < 0) {
			const Signal *signal = signal_map.find_value(p_name);
			return signal ? &signal->slot_map : nullptr;
		}
		for (int i = 0; i < indexed; i++) {
			if (index[i].name == p_name) {
				return &index[i].slots;
			}
		}
		return nullptr;
	}

	// The index of p_key in p_signal's slots, or where it would go (r_found false).
	static int find_slot(const Signal &p_signal, const SlotKey &p_key, bool &r_found) {
		int lo = 0;
		int hi = p_signal.slot_map.size();
		const Slot *slots = p_signal.slot_map.ptr();
		while (lo < hi) {
			int mid = (lo + hi) / 2;
			if (slots[mid].key < p_key) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
		r_found = lo < p_signal.slot_map.size() && slots[lo].key == p_key;
		return lo;
	}
};

Object::SignalTable &Object::_signal_table() {
	if (!signal_table) {
		signal_table = memnew(SignalTable);
	}
	return *signal_table;
}

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	ERR_FAIL_NULL_V(p_to_object, ERR_INVALID_PARAMETER);

	SignalTable &table = _signal_table();
	NameTable<SignalTable::Signal>::iterator it = table.signal_map.find(p_signal);
	if (it == table.signal_map.end()) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_signal) || _has_script_signal(p_signal);
		ERR_FAIL_COND_V(!signal_is_valid, ERR_INVALID_PARAMETER);
		it = table.add(p_signal, SignalTable::Signal(), signal_bits);
	}
	SignalTable::Signal &s = it->second;

	SlotKey key;
	key.id = p_to_object->get_instance_id();
	key.method = p_to_method;
	bool found;
	int at = SignalTable::find_slot(s, key, found);
	if (found) {
		if (p_flags & CONNECT_REFERENCE_COUNTED) {
			table.slots_for_change(s).write[at].reference_count++;
			table.slots_changed(s);
			return OK;
		}
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}

	Slot slot;
	slot.key = key;
	slot.connection.source = this;
	slot.connection.target = p_to_object;
	slot.connection.method = p_to_method;
	slot.connection.signal = p_signal;
	slot.connection.flags = p_flags;
	slot.connection.binds = p_binds;
	slot.incoming_entry = p_to_object->_signal_table().connections.push_back(slot.connection);
	slot.reference_count = (p_flags & CONNECT_REFERENCE_COUNTED) ? 1 : 0;
	slot.bound = bound_method(p_to_object, p_to_method);
	table.slots_for_change(s).insert(at, slot);
	table.slots_changed(s);
	return OK;
}

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	return connect(p_signal, p_to_object, p_to_method, Vector<Variant>(), 0);
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	_disconnect(p_signal, p_to_object, p_to_method);
}

void Object::_disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force) {
	ERR_FAIL_NULL(p_to_object);
	SignalTable::Signal *s = nullptr;
	if (signal_table) {
		NameTable<SignalTable::Signal>::iterator it = signal_table->signal_map.find(p_signal);
		if (it != signal_table->signal_map.end()) {
			s = &it->second;
		}
	}
	ERR_FAIL_COND(!s);

	SlotKey target;
	target.id = p_to_object->get_instance_id();
	target.method = p_to_method;
	bool found;
	int at = SignalTable::find_slot(*s, target, found);
	if (unlikely(!found)) {
		// Reported as the query on the slot map that the lookup is.
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!s->slot_map.has(target)\" is true.");
		return;
	}

	Vector<Slot> &slots = signal_table->slots_for_change(*s);
	Slot &slot = slots.write[at];
	if (!p_force) {
		slot.reference_count--;
		if (slot.reference_count > 0) {
			signal_table->slots_changed(*s);
			return; // a counted connection stays while connects remain
		}
	}

	p_to_object->signal_table->connections.erase(slot.incoming_entry);
	slots.remove(at);
	signal_table->slot_removals++;
	signal_table->slots_changed(*s);

	if (s->slot_map.empty() && ClassDB::has_signal(get_class_name(), p_signal)) {
		signal_table->erase(p_signal, signal_bits); // user and script signals keep their entry
	}
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	ERR_FAIL_NULL_V(p_to_object, false);
	if (signal_table) {
		NameTable<SignalTable::Signal>::const_iterator it = signal_table->signal_map.find(p_signal);
		if (it != signal_table->signal_map.end()) {
			SlotKey target;
			target.id = p_to_object->get_instance_id();
			target.method = p_to_method;
			bool found;
			SignalTable::find_slot(it->second, target, found);
			return found;
		}
	}
	if (ClassDB::has_signal(get_class_name(), p_signal) || _has_script_signal(p_signal)) {
		return false;
	}
	ERR_FAIL_V(false);
}

// Most emissions name a signal nobody connected to: they end here, having
// read only the emitter's first line, with no stack frame set up for the
// walk over the connections.
Error Object::emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount) {
	const Error early = _emission_precheck(p_name);
	return early != OK ? early : _emit_to_entry(p_name, p_args, p_argcount);
}

Error Object::emit_signal(const StringName &p_name) {
	const Error early = _emission_precheck(p_name);
	return early != OK ? early : _emit_to_entry(p_name, nullptr, 0);
}

QV_NO_INLINE Error Object::_emit_to_entry(const StringName &p_name, const Variant **p_args, int p_argcount) {
	QV_REPORTS_AS("emit_signal"); // the emission's walk over its connections
	const Vector<Slot> *entry_slots = signal_table->find_slots(p_name);
	if (!entry_slots) {
		return ERR_UNAVAILABLE;
	}

	// A shared copy: connections made during the emission are not called by
	// it, and ones removed during it still are while their target lives.
	const Vector<Slot> slot_map = *entry_slots;
	int ssize = slot_map.size();
	if (ssize == 0) {
		return OK;
	}
	const Slot *slots = slot_map.ptr();

	// The emitter may be freed by one of the calls (its destructor flags
	// this frame): once gone it is no longer touched.
	NotificationFrame frame(this, false);
	// While the slots stay as they were, the targets are known to live and
	// are not looked up; the table outlives the emission unless the
	// emitter is freed, which ends it.
	const SignalTable *table = signal_table;
	const uint64_t slot_removals = table->slot_removals;
	List<const Slot *> disconnect_data;
	Error err = OK;
	enum { MAX_STACK_ARGS = 16 };
	const Variant *stack_args[MAX_STACK_ARGS];
	Vector<const Variant *> heap_args; // only for more arguments and binds than fit on the stack

	for (int i = 0; i < ssize; i++) {
		const Slot &slot = slots[i];
		const Connection &c = slot.connection;
		Object *target = slot.connection.target;
		if (table->slot_removals != slot_removals) {
			target = ObjectDB::get_instance(slot.key.id);
			if (!target) {
				continue; // freed, possibly by an earlier call of this emission
			}
		}

		const Variant **args = p_args;
		int argc = p_argcount;
		if (c.binds.size()) {
			int bind_count = c.binds.size();
			// Reused across the connections: stack growth per connection, or an
			// unbounded stack block for a long bind list, could overflow the stack.
			if (p_argcount + bind_count <= MAX_STACK_ARGS) {
				args = stack_args;
			} else {
				heap_args.resize(p_argcount + bind_count);
				args = heap_args.ptrw();
			}
			for (int j = 0; j < p_argcount; j++) {
				args[j] = p_args[j];
			}
			for (int j = 0; j < bind_count; j++) {
				args[p_argcount + j] = &c.binds[j];
			}
			argc = p_argcount + bind_count;
		}

		if (c.flags & CONNECT_DEFERRED) {
			MessageQueue::get_singleton()->push_call(target->get_instance_id(), c.method, args, argc, true);
		} else {
			Variant::CallError ce;
			emitting = true;
			if (slot.bound && !target->get_script_instance()) {
				slot.bound->call(target, args, argc, ce); // what the call by name would find
			} else {
				target->call(c.method, args, argc, ce);
			}
			if (frame.freed) {
				return err; // the call freed the emitter: its connections went with it
			}
			emitting = false;

			if (ce.error != Variant::CallError::CALL_OK) {
				if (ce.error == Variant::CallError::CALL_METHOD_NOT_FOUND && !ClassDB::class_exists(target->get_class_name())) {
					// not an error: the target's class is not registered
				} else {
					ERR_PRINT("Error calling method from signal '" + String(p_name) + "': " + Variant::get_call_error_text(target, c.method, args, argc, ce) + ".");
					err = ERR_METHOD_NOT_FOUND;
				}
			}
		}

		if (c.flags & CONNECT_ONESHOT) {
			disconnect_data.push_back(&slot);
		}
	}

	for (List<const Slot *>::Element *E = disconnect_data.front(); E; E = E->next()) {
		const Slot *slot = E->get();
		Object *target = ObjectDB::get_instance(slot->key.id);
		if (target) {
			_disconnect(p_name, target, slot->connection.method);
		}
	}
	return err;
}

Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Error early = _emission_precheck(p_name);
	if (early != OK) {
		return early;
	}
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = count_leading_values(argptr, 5);
	return emit_signal(p_name, argptr, argc);
}

Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1) {
	const Error early = _emission_precheck(p_name);
	return early != OK ? early : emit_signal(p_name, p_arg1, Variant(), Variant(), Variant(), Variant());
}

Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2) {
	const Error early = _emission_precheck(p_name);
	return early != OK ? early : emit_signal(p_name, p_arg1, p_arg2, Variant(), Variant(), Variant());
}

Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	const Error early = _emission_precheck(p_name);
	return early != OK ? early : emit_signal(p_name, p_arg1, p_arg2, p_arg3, Variant(), Variant());
}

void Object::add_user_signal(const MethodInfo &p_signal) {
	ERR_FAIL_COND(p_signal.name == "");
	ERR_FAIL_COND(ClassDB::has_signal(get_class_name(), p_signal.name));
	SignalTable &table = _signal_table();
	const NameTable<SignalTable::Signal> &signal_map = table.signal_map;
	ERR_FAIL_COND(signal_map.has(p_signal.name));
	SignalTable::Signal s;
	s.user = p_signal;
	table.add(StringName(p_signal.name), s, signal_bits);
}

bool Object::_has_user_signal(const StringName &p_name) const {
	if (!signal_table) {
		return false;
	}
	NameTable<SignalTable::Signal>::const_iterator it = signal_table->signal_map.find(p_name);
	return it != signal_table->signal_map.end() && it->second.user.name.length() > 0;
}

bool Object::_has_script_signal(const StringName &p_name) const {
	const Script *s = Object::cast_to<Script>(script);
	return s && s->has_script_signal(p_name);
}

bool Object::has_signal(const StringName &p_name) const {
	if (_has_script_signal(p_name)) {
		return true;
	}
	if (ClassDB::has_signal(get_class_name(), p_name)) {
		return true;
	}
	return _has_user_signal(p_name);
}

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	const Script *s = Object::cast_to<Script>(script);
	if (s) {
		s->get_script_signal_list(p_signals);
	}
	ClassDB::get_signal_list(get_class_name(), p_signals);
	if (!signal_table) {
		return;
	}
	for (NameTable<SignalTable::Signal>::const_iterator it = signal_table->signal_map.begin(); it != signal_table->signal_map.end(); ++it) {
		if (it->second.user.name != "") {
			p_signals->push_back(it->second.user);
		}
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	if (!signal_table) {
		return;
	}
	for (NameTable<SignalTable::Signal>::const_iterator it = signal_table->signal_map.begin(); it != signal_table->signal_map.end(); ++it) {
		for (int i = 0; i < it->second.slot_map.size(); i++) {
			p_connections->push_back(it->second.slot_map[i].connection);
		}
	}
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	if (!signal_table) {
		return;
	}
	NameTable<SignalTable::Signal>::const_iterator it = signal_table->signal_map.find(p_signal);
	if (it == signal_table->signal_map.end()) {
		return;
	}
	for (int i = 0; i < it->second.slot_map.size(); i++) {
		p_connections->push_back(it->second.slot_map[i].connection);
	}
}

void Object::get_incoming_connections(List<Connection> *p_connections) const {
	if (!signal_table) {
		return;
	}
	for (const List<Connection>::Element *E = signal_table->connections.front(); E; E = E->next()) {
		p_connections->push_back(E->get());
	}
}

void Object::_clear_connections() {
	if (!signal_table) {
		return;
	}
	// Outgoing: drop each slot's copy from its target, without a disconnect.
	for (NameTable<SignalTable::Signal>::iterator it = signal_table->signal_map.begin(); it != signal_table->signal_map.end(); ++it) {
		const Vector<Slot> &slots = it->second.slot_map;
		for (int i = 0; i < slots.size(); i++) {
			Object *target = slots[i].connection.target;
			target->signal_table->connections.erase(slots[i].incoming_entry);
		}
	}
	signal_table->clear();
	signal_bits = 0;

	// Incoming: each through its source's forced disconnect.
	while (signal_table->connections.size()) {
		Connection c = signal_table->connections.front()->get();
		c.source->_disconnect(c.signal, c.target, c.method, true);
	}

	memdelete(signal_table);
	signal_table = nullptr;
}
