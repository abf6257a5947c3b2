#ifndef QV_ARRAY_PRIVATE_H
#define QV_ARRAY_PRIVATE_H

// ArrayPrivate: the record an Array's handles share. Beside array.cpp, only
// readers on a hot path include it (the script interpreter's indexing),
// to reach the elements in place without a call per access.

#include "core/base/safe_refcount.h"
#include "core/templates/vector.h"
#include "core/variant/container_release.h"
#include "core/variant/variant.h"

// Freed through ContainerRelease, whose queue link leads the record.
class ArrayPrivate : public ContainerRecordLink {
public:
	SafeRefCount refcount; // handles sharing this record
	Vector<Variant> array; // the elements; copy-on-write between records

	ArrayPrivate() :
			ContainerRecordLink(ARRAY_RECORD) { refcount.init(); }
};

#endif // QV_ARRAY_PRIVATE_H
