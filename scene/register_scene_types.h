#ifndef QV_REGISTER_SCENE_TYPES_H
#define QV_REGISTER_SCENE_TYPES_H

// The scene classes, their resource formats, the default theme and the
// shared scene names: registered by set-up phase two, released by the
// shutdown in reverse. Each scene area registers its own (a table of
// entries beside its classes); this walks them in one fixed order.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

void register_scene_types();
void unregister_scene_types();

// The names the registration walks, in order: every scene class, and the
// areas' steps (named "step:<what>") at their points.
Vector<String> scene_registration_order();
// Where that order and the areas' tables disagree (a name no area has, an
// area's entry the order lacks, a name given twice); empty when they agree,
// as a test holds them.
Vector<String> scene_registration_mismatches();

#endif // QV_REGISTER_SCENE_TYPES_H
