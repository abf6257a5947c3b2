#ifndef QV_SCRIPT_ENCRYPTION_KEY_H
#define QV_SCRIPT_ENCRYPTION_KEY_H

// The key that opens encrypted tokenised scripts (".qve"). It is a setting of
// the build, never part of the sources: QV_SCRIPT_ENCRYPTION_KEY, 64
// hexadecimal digits, given to CMake (or in the environment when the build
// is first configured). A build without one refuses such scripts.

#include "core/templates/vector.h"

// The key's 32 bytes, or an empty vector when this build has no key.
Vector<uint8_t> script_encryption_key();

#endif // QV_SCRIPT_ENCRYPTION_KEY_H
