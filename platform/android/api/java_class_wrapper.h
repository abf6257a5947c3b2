#ifndef QV_JAVA_CLASS_WRAPPER_H
#define QV_JAVA_CLASS_WRAPPER_H

// The bridge to a mobile platform's Java classes, as scripts name it. This
// platform runs no Java: wrapping a class gives a null reference, and a
// JavaClass answers every call with nil. They exist so that scripts written
// for a mobile platform load and run here.
//
// JavaClassWrapper: the engine singleton "JavaClassWrapper"; the newest
// object is the singleton. Main thread.

#include "core/object/reference.h"

class JavaClass : public Reference {
	QVCLASS(JavaClass, Reference);

public:
	using Reference::call;
	// Nil for every method, the inherited ones included; the call error is left as it was.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, VariantCallError &r_error) override;
};

class JavaClassWrapper : public Object {
	QVCLASS(JavaClassWrapper, Object);

	static JavaClassWrapper *singleton; // the newest live object, or null

protected:
	static void _bind_methods();

public:
	static JavaClassWrapper *get_singleton() { return singleton; }
	// Always a null reference: there is no Java class to wrap.
	Ref<JavaClass> wrap(const String &p_class);

	JavaClassWrapper();
	~JavaClassWrapper() override;
};

#endif // QV_JAVA_CLASS_WRAPPER_H
