#ifndef QV_ARRAY_PRIVATE_H
#define QV_ARRAY_PRIVATE_H

// ArrayPrivate: the record an Array's handles share. Beside array.cpp, only
// readers on a hot path include it (the script interpreter's indexing),
// to reach the elements in place without a call per access.

#include "core/base/safe_refcount.h"
#include "core/templates/vector.h"
#include "core/variant/container_release.h"
#include "core/variant/variant.h"

// The count of handles (refcount) comes from ContainerRecordLink, which
// frees the record through ContainerRelease.
class ArrayPrivate : public ContainerRecordLink {
public:
	static const Kind RECORD_KIND = ARRAY_RECORD;

	Vector<Variant> array; // the elements; copy-on-write between records
};

#endif // QV_ARRAY_PRIVATE_H
