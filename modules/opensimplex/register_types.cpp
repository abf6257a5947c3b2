/*
 * Registers the noise resource and the noise texture with ClassDB, the noise class first.
 */
#include "modules/opensimplex/register_types.h"

#include "core/object/class_db.h"
#include "modules/opensimplex/noise_texture.h"
#include "modules/opensimplex/open_simplex_noise.h"

void register_opensimplex_types() {
	ClassDB::register_class<OpenSimplexNoise>();
	ClassDB::register_class<NoiseTexture>();
}
