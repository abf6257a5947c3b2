#ifndef QV_MATERIAL_SHADER_CACHE_H
#define QV_MATERIAL_SHADER_CACHE_H

// MaterialShaderCache: the server shaders a generated material class has
// made, one per key, each with the number of materials whose current key
// it is. The first user of a key makes the shader from generated text; the
// last one to leave frees it at once, so a later user generates it again.
// Keys are the classes' packed settings, compared as unsigned values.
//
// Holds no lock: the owning class guards it with its material mutex.

#include "core/string/ustring.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"

struct MaterialShaderData {
	RID shader; // the shared server shader
	int users = 0; // materials whose current key is this entry's; the entry exists while >= 1
};

class MaterialShaderCache {
	Map<uint64_t, MaterialShaderData> entries;

public:
	// One user of p_key fewer; the last one frees the shader. False when
	// the key has no entry (a material that never had a shader).
	bool release(uint64_t p_key);
	// Binds the shader of p_key to p_material as one more user; false
	// (nothing done) when no material uses the key yet.
	bool bind_existing(RID p_material, uint64_t p_key);
	// Makes the shader of a key no material uses yet from p_code and binds
	// it to p_material as its first user.
	void bind_new(RID p_material, uint64_t p_key, const String &p_code);
	// The entry of a key; null when no material uses it.
	const MaterialShaderData *find(uint64_t p_key) const;
};

#endif // QV_MATERIAL_SHADER_CACHE_H
