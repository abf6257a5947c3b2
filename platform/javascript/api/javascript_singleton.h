#ifndef QV_JAVASCRIPT_SINGLETON_H
#define QV_JAVASCRIPT_SINGLETON_H

// JavaScript: the bridge to a web page's JavaScript, as scripts name it.
// Outside a browser there is no page: "eval" always answers nil. It exists
// so that scripts written for the web load and run here.
//
// One object at most (the engine singleton "JavaScript"); a second one is
// refused with a report and never becomes the singleton. Main thread.

#include "core/object/object.h"

class JavaScript : public Object {
	QVCLASS(JavaScript, Object);

	static JavaScript *singleton; // the first live object, or null

protected:
	static void _bind_methods();

public:
	// Nil for any code: there is no page to run it in.
	Variant eval(const String &p_code, bool p_use_global_exec_context = false);

	static JavaScript *get_singleton() { return singleton; }

	JavaScript();
	~JavaScript() override;
};

#endif // QV_JAVASCRIPT_SINGLETON_H
