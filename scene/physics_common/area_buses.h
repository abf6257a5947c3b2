#ifndef QV_AREA_BUSES_H
#define QV_AREA_BUSES_H

// The audio buses an area of either dimension names, as the audio server
// has them now.

#include "core/string/string_name.h"
#include "core/string/ustring.h"

// A bus name is kept as given; one that names no bus (yet) reads as
// "Master", and a bus added later under that name is reported from then.
StringName area_existing_bus(const StringName &p_name);
// Every bus name, comma-separated, as a bus property's choices.
String area_bus_choices();

#endif // QV_AREA_BUSES_H
