/*
 * Declares the start-up hook that register_module_types calls for regular expressions.
 */
#ifndef QV_REGEX_REGISTER_TYPES_H
#define QV_REGEX_REGISTER_TYPES_H

void register_regex_types();

#endif // QV_REGEX_REGISTER_TYPES_H
