#ifndef QV_VARIANT_TYPES_H
#define QV_VARIANT_TYPES_H

// Variant with the complete types of every value it can hold: for the
// sources that handle values of any type (the Variant sources themselves,
// the text notation, value formatting). Other sources include only the
// headers of the types they use.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/object/object.h"
#include "core/object/ref_ptr.h"
#include "core/object/reference.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

#endif // QV_VARIANT_TYPES_H
