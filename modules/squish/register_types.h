#ifndef QV_SQUISH_REGISTER_TYPES_H
#define QV_SQUISH_REGISTER_TYPES_H

// The S3TC/RGTC module: installs Image's block compression hooks.

void register_squish_types();
void unregister_squish_types();

#endif // QV_SQUISH_REGISTER_TYPES_H
