#ifndef QV_EMISSION_FRAME_H
#define QV_EMISSION_FRAME_H

// EmissionFrame: the signal emissions running on this thread, each kept on
// its emitter's stack; the innermost is the top of a per-thread list. A
// call an emission makes may destroy the emitter; its destructor flags the
// frames naming it, and the emission stops reading it after that call.

class Object;

struct EmissionFrame {
	const Object *emitter; // compared, never read once freed
	bool freed = false; // the emitter was destroyed during this emission
	EmissionFrame *outer; // the emission this one runs inside, or null

	static inline thread_local EmissionFrame *innermost = nullptr; // this thread's top frame, or null

	explicit EmissionFrame(const Object *p_emitter) :
			emitter(p_emitter), outer(innermost) { innermost = this; }
	~EmissionFrame() { innermost = outer; }
	EmissionFrame(const EmissionFrame &) = delete;
	EmissionFrame &operator=(const EmissionFrame &) = delete;

	// Run by the object's destructor.
	static void mark_freed(const Object *p_object) {
		for (EmissionFrame *f = innermost; f; f = f->outer) {
			if (f->emitter == p_object) {
				f->freed = true;
			}
		}
	}
};

#endif // QV_EMISSION_FRAME_H
