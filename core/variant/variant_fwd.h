#ifndef QV_VARIANT_FWD_H
#define QV_VARIANT_FWD_H

// The names of Variant and of the value types that headers mostly pass by
// reference or pointer, without their definitions: a header that only
// declares functions taking or giving these includes this one, and the
// sources that use the values include the defining headers.

#include "core/base/typedefs.h"

class Variant;
struct VariantCallError;
class Array;
class Dictionary;

class String;
class StringName;
class NodePath;
class RID;

struct Vector2;
struct Rect2;
struct Vector3;
struct Transform2D;
struct Plane;
struct Quat;
struct AABB;
struct Basis;
struct Transform;
struct Color;

class Object;
class Reference;
class RefPtr;
template <class T>
class Ref;
struct PropertyInfo;
struct MethodInfo;

template <class T>
class Vector;
template <class T>
class PoolVector;

// Instance id of a live object; never reused within a run, 0 for none.
typedef uint64_t ObjectID;

typedef PoolVector<uint8_t> PoolByteArray;
typedef PoolVector<int> PoolIntArray;
typedef PoolVector<real_t> PoolRealArray;
typedef PoolVector<String> PoolStringArray;
typedef PoolVector<Vector2> PoolVector2Array;
typedef PoolVector<Vector3> PoolVector3Array;
typedef PoolVector<Color> PoolColorArray;

#endif // QV_VARIANT_FWD_H
