/*
 * Exposes the generator's methods to scripts by name, with the seed also reachable as a property
 * that goes through set_seed and get_seed.
 */
#include "core/classes/random_number_generator.h"

#include "core/object/class_db.h"

void RandomNumberGenerator::_bind_methods() {
	ClassDB::bind_method("set_seed", &RandomNumberGenerator::set_seed);
	ClassDB::bind_method("get_seed", &RandomNumberGenerator::get_seed);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");

	ClassDB::bind_method("randi", &RandomNumberGenerator::randi);
	ClassDB::bind_method("randf", &RandomNumberGenerator::randf);
	// The trailing values are the script-side defaults for mean and deviation, the same as in the
	// C++ declaration.
	ClassDB::bind_method("randfn", &RandomNumberGenerator::randfn, 0.0, 1.0);
	ClassDB::bind_method("randf_range", &RandomNumberGenerator::randf_range);
	ClassDB::bind_method("randi_range", &RandomNumberGenerator::randi_range);
	ClassDB::bind_method("randomize", &RandomNumberGenerator::randomize);
}
