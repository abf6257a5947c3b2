#ifndef QV_DETECT_PRIME_X11_H
#define QV_DETECT_PRIME_X11_H

// GPU choice on machines with two GPUs: DRI_PRIME=1 in the environment of
// the process that loads the GL library selects the second (discrete) one.
// Before the GL context exists, start-up leaves that choice to the user or
// a GPU-switching wrapper when they made it, and otherwise probes both GPUs
// and sets DRI_PRIME=1 when the second one's GL vendor ranks higher.
//
// Each probe runs in a forked child that makes a GL context and sends back
// the vendor and renderer texts through a pipe; whatever happens there (no
// display, no context, a crash) only makes that probe fail. The engine's
// side of the child allocates nothing, prints nothing through the engine and
// ends with _exit, so no stdio buffer is flushed twice and no destructor or
// exit handler of the engine runs in the child; the probe's X and GL calls
// are safe because start-up runs this before any other thread exists.
//
// Main thread only, during start-up.

// Runs in a probe child: makes a GL context and gives its vendor and
// renderer texts, or returns false. DRI_PRIME is already set as the probe
// wants it.
typedef bool (*GPUProbeFunc)(const char **r_vendor, const char **r_renderer);

// 0: keep the default GPU; 1: the DRI_PRIME=1 GPU ranks higher.
int detect_prime();
// The start-up step: sets DRI_PRIME to "1" when detect_prime says so, unless
// DRI_PRIME is already set, a GPU-switching wrapper is at work or
// LD_LIBRARY_PATH holds a GL library of its own.
void detect_prime_from_environment();

// The probe the children run by default: an OpenGL 3.3 core context on the
// default display, made current on a small window that is never mapped.
bool gl_probe(const char **r_vendor, const char **r_renderer);
// The probe the children run; null restores gl_probe (for tests).
void set_gpu_probe_func(GPUProbeFunc p_func);
// How long a probe child may take before it is killed and its GPU counts
// as unknown, in milliseconds; 0 restores the default (for tests).
void set_gpu_probe_time_limit(int p_msec);

#endif // QV_DETECT_PRIME_X11_H
