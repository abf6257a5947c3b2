#ifndef QV_VERSION_H
#define QV_VERSION_H

// Version of this build of the run-time.

#define VERSION_SHORT_NAME "quoven"
#define VERSION_NAME "Quoven Engine"
#define VERSION_MAJOR 3
#define VERSION_MINOR 2
#define VERSION_PATCH 4
#define VERSION_STATUS "beta1"
#define VERSION_BUILD "official"
#define VERSION_WEBSITE "https://quovenengine.org"

// "3.2.4.beta1.official": major.minor.patch.status.build.
#define VERSION_FULL_BUILD "3.2.4.beta1.official"
// The year of this release.
#define VERSION_YEAR 2020
// No source revision identifier is compiled in.
#define VERSION_HASH ""

#endif // QV_VERSION_H
