#ifndef QV_COMMAND_QUEUE_MT_H
#define QV_COMMAND_QUEUE_MT_H

// CommandQueueMT: carries member-function calls from any number of producer
// threads to one consumer thread.
//
// A call is packed into a command record (target, member function, copies of
// the arguments, stored as the decayed parameter types) constructed in place
// in a fixed 256 KiB ring. `push` returns at once; `push_and_ret` and
// `push_and_wait` wait on one of 8 lent semaphores until the consumer has
// run the command (and written its result). The consumer either loops on
// `wait_and_flush_one` (queue built with a `sync` semaphore, posted once per
// push) or calls `flush_all` at its synchronisation points.
//
// Ring: records start at multiples of 8, an 8-byte header (its first 4 bytes
// are the size word: payload size << 1, bit 0 set while the command lives)
// then the command. A size word of 0 marks a wrap to offset 0. Space is
// reclaimed lazily, in ring order, by producers that need it, never past a
// record still alive. A full ring or 8 busy slots make producers sleep 1 ms
// at a time without the lock; nothing is ever dropped.
//
// One recursive mutex guards the offsets, the ring and the slot claims; it is
// never held while sleeping or waiting. `flush_all` runs commands under it
// (a command may push onto the same queue from the consumer thread);
// `wait_and_flush_one` runs them without it. A command record must fit the
// ring and need no more than 8-byte alignment (checked at compile time).
// Commands still queued when the queue is destroyed are destroyed unrun.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/base/semaphore.h"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

// Parameter and result types of a member-function pointer.
template <class M>
struct QueueMethodTraits;

template <class C, class R, class... P>
struct QueueMethodTraits<R (C::*)(P...)> {
	typedef R Ret;
	typedef std::tuple<std::decay_t<P>...> Args;
};

template <class C, class R, class... P>
struct QueueMethodTraits<R (C::*)(P...) const> {
	typedef R Ret;
	typedef std::tuple<std::decay_t<P>...> Args;
};

class CommandQueueMT {
	struct SyncSlot {
		Semaphore *semaphore = nullptr;
		std::atomic<bool> in_use{ false }; // claimed under the lock, released by its waiter without
	};

	struct CommandBase {
		virtual void call() = 0;
		virtual void post() {}
		virtual ~CommandBase() {}
	};

	struct SyncCommand : public CommandBase {
		SyncSlot *sync_slot = nullptr; // the slot lent to the waiting caller

		// Wakes the waiting caller (after call() has stored any result).
		void post() override {
			sync_slot->semaphore->post();
		}
	};

	// A call whose result is dropped; over SyncCommand, one whose caller waits for it.
	template <class B, class T, class M>
	struct CommandCall : public B {
		T *instance;
		M method;
		typename QueueMethodTraits<M>::Args args;

		template <class... A>
		CommandCall(T *p_instance, M p_method, A &&...p_args) :
				instance(p_instance),
				method(p_method),
				args(std::forward<A>(p_args)...) {}

		void call() override {
			std::apply([this](auto &...a) { (instance->*method)(a...); }, args);
		}
	};

	template <class T, class M>
	using Command = CommandCall<CommandBase, T, M>;
	template <class T, class M>
	using CommandSync = CommandCall<SyncCommand, T, M>;

	// A call whose result is stored through `ret` before the caller is woken.
	template <class T, class M>
	struct CommandRet : public SyncCommand {
		typename QueueMethodTraits<M>::Ret *ret;
		T *instance;
		M method;
		typename QueueMethodTraits<M>::Args args;

		template <class... A>
		CommandRet(typename QueueMethodTraits<M>::Ret *r_ret, T *p_instance, M p_method, A &&...p_args) :
				ret(r_ret),
				instance(p_instance),
				method(p_method),
				args(std::forward<A>(p_args)...) {}

		void call() override {
			*ret = std::apply([this](auto &...a) { return (instance->*method)(a...); }, args);
		}
	};

public:
	enum {
		COMMAND_MEM_SIZE_KB = 256,
		COMMAND_MEM_SIZE = COMMAND_MEM_SIZE_KB * 1024,
		SYNC_SEMAPHORES = 8,
		SPIN_BEFORE_SLEEP = 4096, // pauses (about 10-40 us) before the consumer blocks
	};

private:
	uint8_t *buffer; // the ring, COMMAND_MEM_SIZE bytes
	uint32_t read_ptr = 0; // next record to run
	uint32_t write_ptr = 0; // where the next record goes
	uint32_t reclaim_ptr = 0; // oldest record whose space is not reclaimed yet
	SyncSlot sync_slots[SYNC_SEMAPHORES];
	Mutex *mutex; // recursive; null only without a platform lock factory
	Semaphore *sync; // posted once per push; null without a consumer thread

	QV_FORCE_INLINE uint32_t &_size_word(uint32_t p_offset) {
		return *reinterpret_cast<uint32_t *>(&buffer[p_offset]);
	}

	// Room for a command of type CMD, written with the lock held (taken here,
	// held on return); waits 1 ms at a time while the ring is full.
	template <class CMD>
	void *allocate_locked() {
		static_assert(alignof(CMD) <= 8, "Queued commands must not need more than 8-byte alignment.");
		constexpr uint32_t payload = (sizeof(CMD) + 7) & ~uint32_t(7);
		constexpr uint32_t alloc_size = payload + 8;
		// A record also needs room for the wrap marker after it.
		static_assert(alloc_size + 4 <= COMMAND_MEM_SIZE, "Command too large for the queue's ring.");

		lock();
		void *mem;
		while (!(mem = allocate(alloc_size))) {
			unlock();
			wait_for_flush();
			lock();
		}
		return mem;
	}

	// Room for a record of p_alloc_size bytes (header included), or null
	// when the ring is full. Called with the lock held.
	void *allocate(uint32_t p_alloc_size);
	// Reclaims the oldest finished record; false when nothing can be reclaimed.
	bool reclaim_one();
	// Claims a free slot, waiting while all are in use.
	SyncSlot *_alloc_sync_sem();
	// Runs the oldest command; false when the queue is empty. Entered with the
	// lock held; with p_lock the command runs without it and the lock is
	// released on return.
	bool flush_one(bool p_lock = true);
	// Posts `sync` (when the queue has one) for a pushed command.
	void _post_sync();
	// Waits until a waiting push's command has run, then frees its slot.
	void _wait_sync(SyncSlot *p_ss);

	template <class T, class M, class Tuple, size_t... I>
	void _push_and_ret(T *p_instance, M p_method, Tuple &p_all, std::index_sequence<I...>) {
		typedef CommandRet<T, M> CMD;
		auto *ret = std::get<sizeof...(I)>(p_all);
		SyncSlot *ss = _alloc_sync_sem();
		CMD *cmd = new (allocate_locked<CMD>()) CMD(ret, p_instance, p_method, std::get<I>(p_all)...);
		cmd->sync_slot = ss;
		unlock();
		_post_sync();
		_wait_sync(ss);
	}

public:
	// Queues a call of p_method on p_instance with copies of p_args and returns at once.
	template <class T, class M, class... Args>
	void push(T *p_instance, M p_method, Args &&...p_args) {
		typedef Command<T, M> CMD;
		new (allocate_locked<CMD>()) CMD(p_instance, p_method, std::forward<Args>(p_args)...);
		unlock();
		_post_sync();
	}

	// Queues a call and waits until it has run; the last argument is the
	// pointer that receives the result.
	template <class T, class M, class... Args>
	void push_and_ret(T *p_instance, M p_method, Args &&...p_args) {
		static_assert(sizeof...(Args) >= 1, "push_and_ret takes the result pointer last.");
		auto all = std::forward_as_tuple(std::forward<Args>(p_args)...);
		_push_and_ret(p_instance, p_method, all, std::make_index_sequence<sizeof...(Args) - 1>());
	}

	// Queues a call and waits until it has run.
	template <class T, class M, class... Args>
	void push_and_wait(T *p_instance, M p_method, Args &&...p_args) {
		typedef CommandSync<T, M> CMD;
		SyncSlot *ss = _alloc_sync_sem();
		CMD *cmd = new (allocate_locked<CMD>()) CMD(p_instance, p_method, std::forward<Args>(p_args)...);
		cmd->sync_slot = ss;
		unlock();
		_post_sync();
		_wait_sync(ss);
	}

	// Consumer: waits for a push, then runs at most one command (without the lock).
	void wait_and_flush_one();
	// Consumer: runs every queued command (under the lock).
	void flush_all();

	// Takes and releases the queue's lock (no-ops without a mutex).
	void lock();
	void unlock();
	// Sleeps 1 ms, letting the consumer make room.
	void wait_for_flush();

	// p_sync: create the `sync` semaphore for a consumer thread.
	explicit CommandQueueMT(bool p_sync);
	~CommandQueueMT();
	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;
};

#endif // QV_COMMAND_QUEUE_MT_H
