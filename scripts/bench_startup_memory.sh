#!/usr/bin/env bash
# Start-up memory of the shipped executable, measured (not a test): the 2D
# demo (quoven_x11 as it ships) and a 3D project (tests/main/scenes3d, its
# room scene), beside a project that draws nothing, each through both GL
# drivers, in a 1280x720 window of a private Xvfb with Mesa's llvmpipe. For every run it prints:
#  - what the process asked OpenGL to hold, summed on the GL side by a small
#    preloaded probe (built here from the C below): texture images (by
#    level, face and layer, mipmap chains included), renderbuffers (times
#    their samples) and buffer objects, at their peak;
#  - the peak RSS of the process (GNU time).
# Then the demo's live textures at its last frame, grouped by size, which
# tells glyph pages (square, 2 bytes a texel) from everything else.
# Each run lasts MEASURE_SECONDS (default 6), long enough for the room to
# be shown on llvmpipe, and is then ended by SIGINT (the probe has written
# its sums at the last swap; GNU time still has the peak RSS).
# GNU time comes from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11
qv_start_xvfb
exe="$ROOT/build/release/quoven_x11"
bare="$ROOT/build/release/quoven_x11_bare"
work="$ROOT/build/release/bench-startup-memory"
seconds="${MEASURE_SECONDS:-6}"
rm -rf "$work"
mkdir -p "$work"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe

# The probe: the engine resolves every GL entry point through
# glXGetProcAddressARB, which it looks up with dlsym on libGL; the probe
# hands out its own wrappers for the calls that make or drop GL storage and
# writes its sums at every buffer swap.
cat > "$work/gl_memory_probe.c" <<'C'
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void *(*dlsym_fn)(void *, const char *);
typedef void *(*getproc_fn)(const GLubyte *);

enum { KIND_TEXTURE, KIND_RENDERBUFFER, KIND_BUFFER, KIND_COUNT };
enum { SLOTS = 6 * 16 }; /* cube faces times mipmap levels */

/* One GL object: its bytes by slot (textures) or in slot 0. */
typedef struct {
	uint64_t bytes[SLOTS];
	int w, h, layers, bpp, faces; /* level 0, for mipmap chains */
} Object;

typedef struct {
	Object **by_name;
	size_t size;
} Table;

static Table tables[KIND_COUNT];
static uint64_t totals[KIND_COUNT], peak_totals[KIND_COUNT], peak_sum;
static GLuint bound_textures[32][5]; /* unit, target index */
static int active_unit;
static GLuint bound_renderbuffer;
static GLuint bound_buffers[16];
static GLuint vao_element[65536], current_vao;

static dlsym_fn real_dlsym_ptr(void) {
	static dlsym_fn real;
	if (!real) {
		real = (dlsym_fn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
		if (!real) {
			real = (dlsym_fn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
		}
	}
	return real;
}

static Object *object_of(int p_kind, GLuint p_name) {
	Table *t = &tables[p_kind];
	if (p_name >= t->size) {
		size_t size = t->size ? t->size : 256;
		while (size <= p_name) {
			size *= 2;
		}
		t->by_name = realloc(t->by_name, size * sizeof(Object *));
		memset(t->by_name + t->size, 0, (size - t->size) * sizeof(Object *));
		t->size = size;
	}
	if (!t->by_name[p_name]) {
		t->by_name[p_name] = calloc(1, sizeof(Object));
	}
	return t->by_name[p_name];
}

static void note_peak(void) {
	const uint64_t sum = totals[0] + totals[1] + totals[2];
	if (sum > peak_sum) {
		peak_sum = sum;
		memcpy(peak_totals, totals, sizeof(totals));
	}
}

static void set_slot(int p_kind, GLuint p_name, int p_slot, uint64_t p_bytes) {
	if (!p_name || p_slot < 0 || p_slot >= SLOTS) {
		return;
	}
	Object *o = object_of(p_kind, p_name);
	totals[p_kind] = totals[p_kind] - o->bytes[p_slot] + p_bytes;
	o->bytes[p_slot] = p_bytes;
	note_peak();
}

static void drop(int p_kind, GLsizei p_n, const GLuint *p_names) {
	for (GLsizei i = 0; i < p_n; i++) {
		if (p_names[i] < tables[p_kind].size && tables[p_kind].by_name[p_names[i]]) {
			Object *o = tables[p_kind].by_name[p_names[i]];
			for (int s = 0; s < SLOTS; s++) {
				totals[p_kind] -= o->bytes[s];
			}
			memset(o, 0, sizeof(*o));
		}
	}
}

/* Bytes a texel of an internal format takes; 0 when unknown. */
static int format_bytes(GLenum p_format) {
	switch (p_format) {
		case GL_R8: return 1;
		case GL_RG8: case GL_R16F: case GL_DEPTH_COMPONENT16: return 2;
		case GL_RGB8: case GL_SRGB8: return 3;
		case GL_RGBA8: case GL_SRGB8_ALPHA8: case GL_RG16F: case GL_R32F: case GL_RGB10_A2:
		case GL_R11F_G11F_B10F: case GL_RGB9_E5: case GL_DEPTH_COMPONENT24: case GL_DEPTH_COMPONENT32F:
		case GL_DEPTH24_STENCIL8: case GL_DEPTH_COMPONENT32: case GL_R32UI: return 4;
		case GL_RGB16F: return 6;
		case GL_RGBA16F: case GL_RG32F: case GL_DEPTH32F_STENCIL8: return 8;
		case GL_RGB32F: return 12;
		case GL_RGBA32F: return 16;
		default: return 0;
	}
}

static int type_bytes(GLenum p_type) {
	switch (p_type) {
		case GL_UNSIGNED_BYTE: case GL_BYTE: return 1;
		case GL_UNSIGNED_SHORT: case GL_SHORT: case GL_HALF_FLOAT: return 2;
		default: return 4;
	}
}

/* Unsized formats take their size from the data's format and type. */
static int texel_bytes(GLenum p_internal, GLenum p_format, GLenum p_type) {
	const int b = format_bytes(p_internal);
	if (b) {
		return b;
	}
	switch (p_type) {
		case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_5_5_5_1: return 2;
		case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_10F_11F_11F_REV: case GL_UNSIGNED_INT_5_9_9_9_REV:
		case GL_UNSIGNED_INT_24_8: return 4;
		default: break;
	}
	const int c = p_format == GL_RGBA ? 4 : p_format == GL_RGB ? 3 : p_format == GL_RG || p_format == GL_LUMINANCE_ALPHA ? 2 : 1;
	return c * type_bytes(p_type);
}

static int target_index(GLenum p_target) {
	switch (p_target) {
		case GL_TEXTURE_2D: return 0;
		case GL_TEXTURE_CUBE_MAP: return 1;
		case GL_TEXTURE_3D: return 2;
		case GL_TEXTURE_2D_ARRAY: return 3;
		case GL_TEXTURE_2D_MULTISAMPLE: return 4;
		default:
			return p_target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && p_target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? 1 : 0;
	}
}

static int face_of(GLenum p_target) {
	return p_target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && p_target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? (int)(p_target - GL_TEXTURE_CUBE_MAP_POSITIVE_X) : 0;
}

static GLuint bound_texture(GLenum p_target) {
	return bound_textures[active_unit & 31][target_index(p_target)];
}

static void texture_level(GLenum p_target, GLint p_level, int p_w, int p_h, int p_layers, int p_bpp, uint64_t p_bytes) {
	const GLuint name = bound_texture(p_target);
	if (!name || p_level < 0 || p_level >= 16) {
		return;
	}
	const int face = face_of(p_target);
	if (p_level == 0) {
		Object *o = object_of(KIND_TEXTURE, name);
		o->w = p_w, o->h = p_h, o->layers = p_layers, o->bpp = p_bpp;
		o->faces = target_index(p_target) == 1 ? 6 : 1;
	}
	set_slot(KIND_TEXTURE, name, face * 16 + p_level, p_bytes);
}

#define REAL(ret, name, args) static ret(*real_##name) args
REAL(void, glActiveTexture, (GLenum));
REAL(void, glBindTexture, (GLenum, GLuint));
REAL(void, glDeleteTextures, (GLsizei, const GLuint *));
REAL(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *));
REAL(void, glTexImage3D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *));
REAL(void, glCompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void *));
REAL(void, glTexStorage2D, (GLenum, GLsizei, GLenum, GLsizei, GLsizei));
REAL(void, glTexStorage3D, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLsizei));
REAL(void, glTexImage2DMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean));
REAL(void, glGenerateMipmap, (GLenum));
REAL(void, glBindRenderbuffer, (GLenum, GLuint));
REAL(void, glRenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei));
REAL(void, glRenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei));
REAL(void, glDeleteRenderbuffers, (GLsizei, const GLuint *));
REAL(void, glBindBuffer, (GLenum, GLuint));
REAL(void, glBindBufferBase, (GLenum, GLuint, GLuint));
REAL(void, glBindBufferRange, (GLenum, GLuint, GLuint, GLintptr, GLsizeiptr));
REAL(void, glBufferData, (GLenum, GLsizeiptr, const void *, GLenum));
REAL(void, glDeleteBuffers, (GLsizei, const GLuint *));
REAL(void, glBindVertexArray, (GLuint));

static void w_glActiveTexture(GLenum u) {
	active_unit = (int)(u - GL_TEXTURE0);
	real_glActiveTexture(u);
}
static void w_glBindTexture(GLenum t, GLuint n) {
	bound_textures[active_unit & 31][target_index(t)] = n;
	real_glBindTexture(t, n);
}
static void w_glDeleteTextures(GLsizei n, const GLuint *names) {
	drop(KIND_TEXTURE, n, names);
	real_glDeleteTextures(n, names);
}
static void w_glTexImage2D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void *d) {
	const int bpp = texel_bytes((GLenum)i, f, ty);
	texture_level(t, l, w, h, 1, bpp, (uint64_t)w * h * bpp);
	real_glTexImage2D(t, l, i, w, h, b, f, ty, d);
}
static void w_glTexImage3D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLsizei dp, GLint b, GLenum f, GLenum ty, const void *d) {
	const int bpp = texel_bytes((GLenum)i, f, ty);
	texture_level(t, l, w, h, dp, bpp, (uint64_t)w * h * dp * bpp);
	real_glTexImage3D(t, l, i, w, h, dp, b, f, ty, d);
}
static void w_glCompressedTexImage2D(GLenum t, GLint l, GLenum i, GLsizei w, GLsizei h, GLint b, GLsizei s, const void *d) {
	texture_level(t, l, w, h, 1, 0, (uint64_t)s);
	real_glCompressedTexImage2D(t, l, i, w, h, b, s, d);
}
static void storage_levels(GLenum t, GLsizei levels, GLenum i, GLsizei w, GLsizei h, GLsizei layers) {
	const int bpp = format_bytes(i) ? format_bytes(i) : 4;
	const int faces = target_index(t) == 1 ? 6 : 1;
	for (int l = 0; l < levels && l < 16; l++) {
		const int lw = w >> l ? w >> l : 1, lh = h >> l ? h >> l : 1;
		const int ld = t == GL_TEXTURE_3D ? (layers >> l ? layers >> l : 1) : layers;
		for (int f = 0; f < faces; f++) {
			texture_level(faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : t, l, lw, lh, ld, bpp, (uint64_t)lw * lh * ld * bpp);
		}
	}
}
static void w_glTexStorage2D(GLenum t, GLsizei levels, GLenum i, GLsizei w, GLsizei h) {
	storage_levels(t, levels, i, w, h, 1);
	real_glTexStorage2D(t, levels, i, w, h);
}
static void w_glTexStorage3D(GLenum t, GLsizei levels, GLenum i, GLsizei w, GLsizei h, GLsizei d) {
	storage_levels(t, levels, i, w, h, d);
	real_glTexStorage3D(t, levels, i, w, h, d);
}
static void w_glTexImage2DMultisample(GLenum t, GLsizei s, GLenum i, GLsizei w, GLsizei h, GLboolean f) {
	const int bpp = format_bytes(i) ? format_bytes(i) : 4;
	texture_level(t, 0, w, h, 1, bpp, (uint64_t)w * h * bpp * (s > 0 ? s : 1));
	real_glTexImage2DMultisample(t, s, i, w, h, f);
}
static void w_glGenerateMipmap(GLenum t) {
	const GLuint name = bound_texture(t);
	if (name) {
		const Object *o = object_of(KIND_TEXTURE, name);
		const int w = o->w, h = o->h, layers = o->layers, bpp = o->bpp, faces = o->faces;
		for (int l = 1; l < 16 && bpp && ((w >> l) || (h >> l)); l++) {
			const int lw = w >> l ? w >> l : 1, lh = h >> l ? h >> l : 1;
			const int ld = t == GL_TEXTURE_3D ? (layers >> l ? layers >> l : 1) : layers;
			for (int f = 0; f < faces; f++) {
				set_slot(KIND_TEXTURE, name, f * 16 + l, (uint64_t)lw * lh * ld * bpp);
			}
		}
	}
	real_glGenerateMipmap(t);
}
static void w_glBindRenderbuffer(GLenum t, GLuint n) {
	bound_renderbuffer = n;
	real_glBindRenderbuffer(t, n);
}
static void w_glRenderbufferStorage(GLenum t, GLenum i, GLsizei w, GLsizei h) {
	set_slot(KIND_RENDERBUFFER, bound_renderbuffer, 0, (uint64_t)w * h * (format_bytes(i) ? format_bytes(i) : 4));
	real_glRenderbufferStorage(t, i, w, h);
}
static void w_glRenderbufferStorageMultisample(GLenum t, GLsizei s, GLenum i, GLsizei w, GLsizei h) {
	set_slot(KIND_RENDERBUFFER, bound_renderbuffer, 0, (uint64_t)w * h * (format_bytes(i) ? format_bytes(i) : 4) * (s > 0 ? s : 1));
	real_glRenderbufferStorageMultisample(t, s, i, w, h);
}
static void w_glDeleteRenderbuffers(GLsizei n, const GLuint *names) {
	drop(KIND_RENDERBUFFER, n, names);
	real_glDeleteRenderbuffers(n, names);
}
static GLuint *buffer_binding(GLenum t) {
	if (t == GL_ELEMENT_ARRAY_BUFFER) {
		return &vao_element[current_vao & 65535];
	}
	return &bound_buffers[(t - GL_ARRAY_BUFFER) & 15];
}
static void w_glBindBuffer(GLenum t, GLuint n) {
	*buffer_binding(t) = n;
	real_glBindBuffer(t, n);
}
static void w_glBindBufferBase(GLenum t, GLuint i, GLuint n) {
	*buffer_binding(t) = n;
	real_glBindBufferBase(t, i, n);
}
static void w_glBindBufferRange(GLenum t, GLuint i, GLuint n, GLintptr o, GLsizeiptr s) {
	*buffer_binding(t) = n;
	real_glBindBufferRange(t, i, n, o, s);
}
static void w_glBufferData(GLenum t, GLsizeiptr s, const void *d, GLenum u) {
	set_slot(KIND_BUFFER, *buffer_binding(t), 0, (uint64_t)s);
	real_glBufferData(t, s, d, u);
}
static void w_glDeleteBuffers(GLsizei n, const GLuint *names) {
	drop(KIND_BUFFER, n, names);
	real_glDeleteBuffers(n, names);
}
static void w_glBindVertexArray(GLuint n) {
	current_vao = n;
	real_glBindVertexArray(n);
}

static const struct {
	const char *name;
	void **real;
	void *wrapper;
} hooks[] = {
#define HOOK(name) { #name, (void **)&real_##name, (void *)w_##name }
	HOOK(glActiveTexture), HOOK(glBindTexture), HOOK(glDeleteTextures), HOOK(glTexImage2D), HOOK(glTexImage3D),
	HOOK(glCompressedTexImage2D), HOOK(glTexStorage2D), HOOK(glTexStorage3D), HOOK(glTexImage2DMultisample),
	HOOK(glGenerateMipmap), HOOK(glBindRenderbuffer), HOOK(glRenderbufferStorage), HOOK(glRenderbufferStorageMultisample),
	HOOK(glDeleteRenderbuffers), HOOK(glBindBuffer), HOOK(glBindBufferBase), HOOK(glBindBufferRange), HOOK(glBufferData),
	HOOK(glDeleteBuffers), HOOK(glBindVertexArray),
};

static getproc_fn real_getproc;

static void *probe_getproc(const GLubyte *p_name) {
	void *real = real_getproc(p_name);
	for (size_t i = 0; real && i < sizeof(hooks) / sizeof(hooks[0]); i++) {
		if (!strcmp((const char *)p_name, hooks[i].name)) {
			*hooks[i].real = real;
			return hooks[i].wrapper;
		}
	}
	return real;
}

void *dlsym(void *p_handle, const char *p_name) {
	void *found = real_dlsym_ptr()(p_handle, p_name);
	if (found && (!strcmp(p_name, "glXGetProcAddressARB") || !strcmp(p_name, "glXGetProcAddress"))) {
		real_getproc = (getproc_fn)found;
		return (void *)probe_getproc;
	}
	return found;
}

/* Writes go to a side file renamed over the real one, so the SIGINT that
   ends a run never leaves a half-written (or emptied) file behind. */
static FILE *open_out(const char *p_path, char *r_tmp, size_t p_tmp_size) {
	snprintf(r_tmp, p_tmp_size, "%s.part", p_path);
	return fopen(r_tmp, "w");
}

static void close_out(FILE *p_file, const char *p_tmp, const char *p_path) {
	fclose(p_file);
	rename(p_tmp, p_path);
}

/* The live textures at this moment, grouped by level-0 size and texel
   bytes: how many and their bytes, one group a line, so a run shows what
   holds its texture memory (glyph pages, render targets...). */
static void write_texture_groups(void) {
	const char *path = getenv("QV_GL_TEXTURES_OUT");
	if (!path) {
		return;
	}
	enum { GROUPS = 256 };
	static struct {
		int w, h, bpp, count;
		uint64_t bytes;
	} groups[GROUPS];
	int used = 0;
	const Table *t = &tables[KIND_TEXTURE];
	for (size_t n = 0; n < t->size; n++) {
		const Object *o = t->by_name[n];
		uint64_t bytes = 0;
		for (int s = 0; o && s < SLOTS; s++) {
			bytes += o->bytes[s];
		}
		if (!bytes) {
			continue;
		}
		int g = 0;
		while (g < used && (groups[g].w != o->w || groups[g].h != o->h || groups[g].bpp != o->bpp)) {
			g++;
		}
		if (g == used) {
			if (used == GROUPS) {
				continue;
			}
			groups[g].w = o->w, groups[g].h = o->h, groups[g].bpp = o->bpp;
			groups[g].count = 0, groups[g].bytes = 0;
			used++;
		}
		groups[g].count++;
		groups[g].bytes += bytes;
	}
	char tmp[4096];
	FILE *f = open_out(path, tmp, sizeof(tmp));
	if (f) {
		for (int g = 0; g < used; g++) {
			fprintf(f, "%d %dx%d %d %llu\n", groups[g].count, groups[g].w, groups[g].h, groups[g].bpp,
					(unsigned long long)groups[g].bytes);
		}
		close_out(f, tmp, path);
	}
}

static void write_sums(void) {
	/* The probe is preloaded into the wrappers (time, timeout) too: only
	   the process that resolved GL entry points writes. */
	if (!real_getproc) {
		return;
	}
	write_texture_groups();
	const char *path = getenv("QV_GL_MEMORY_OUT");
	char tmp[4096];
	FILE *f = path ? open_out(path, tmp, sizeof(tmp)) : NULL;
	if (f) {
		fprintf(f, "%llu %llu %llu %llu\n", (unsigned long long)peak_sum, (unsigned long long)peak_totals[0],
				(unsigned long long)peak_totals[1], (unsigned long long)peak_totals[2]);
		close_out(f, tmp, path);
	}
}

void glXSwapBuffers(Display *p_display, GLXDrawable p_drawable) {
	static void (*real)(Display *, GLXDrawable);
	if (!real) {
		real = (void (*)(Display *, GLXDrawable))real_dlsym_ptr()(RTLD_NEXT, "glXSwapBuffers");
	}
	write_sums();
	real(p_display, p_drawable);
}

__attribute__((destructor)) static void probe_end(void) {
	write_sums();
}
C
cc -O2 -shared -fPIC -o "$work/gl_memory_probe.so" "$work/gl_memory_probe.c" -ldl

mib() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }

# measure <label> <driver> <command...>
measure() {
  local label="$1" driver="$2"
  shift 2
  local out="$work/$label-$driver"
  rm -f "$out.gl" "$out.tex"
  QV_GL_MEMORY_OUT="$out.gl" QV_GL_TEXTURES_OUT="$out.tex" LD_PRELOAD="$work/gl_memory_probe.so" \
    /usr/bin/time -f "%M" -o "$out.rss" timeout --signal=INT "$seconds" \
    "$@" --audio-driver Dummy --video-driver "$driver" --resolution 1280x720 >"$out.log" 2>&1 || true
  local gl rss
  gl=$(cat "$out.gl" 2>/dev/null || echo "0 0 0 0")
  rss=$(grep -E '^[0-9]+$' "$out.rss" | tail -1 || echo 0)
  # A run that swapped no frame leaves its file empty: zeros then.
  set -- $gl 0 0 0 0
  printf "%-10s %-6s %10s %10s %10s %10s %12s\n" "$label" "$driver" "$(mib "$1")" "$(mib "$2")" "$(mib "$3")" "$(mib "$4")" "$(mib $((rss * 1024)))"
}

echo "== start-up memory, 1280x720, llvmpipe, ${seconds} s a run (MiB)"
printf "%-10s %-6s %10s %10s %10s %10s %12s\n" "game" "driver" "GL total" "textures" "renderbuf" "buffers" "peak RSS"
for driver in GLES3 GLES2; do
  # The floor: a project whose scene draws nothing (bench/support/idle).
  measure empty-2d "$driver" "$bare" --path "$ROOT/bench/support/idle"
  measure demo-2d "$driver" "$exe"
  measure room-3d "$driver" "$bare" --path "$ROOT/tests/main/scenes3d" --scenes=room
done

# What holds the demo's texture memory: its live textures at the last
# frame, grouped by size (dynamic-font glyph pages are the square LA8 ones,
# 2 bytes a texel), the groups of 1 MiB or more, then the glyph pages.
echo "== demo-2d live textures at the last frame: count, size, bytes per texel, MiB"
for driver in GLES3 GLES2; do
  [ -s "$work/demo-2d-$driver.tex" ] || continue
  sort -k4,4nr "$work/demo-2d-$driver.tex" | while read -r count size bpp bytes; do
    [ "$bytes" -ge 1048576 ] || continue
    printf "%-6s %6s %10s %4s %10s\n" "$driver" "$count" "$size" "$bpp" "$(mib "$bytes")"
  done
  # Dynamic-font glyph pages: square, 2 bytes a texel, 256 pixels a side
  # or more (smaller LA8 textures are the theme's icons).
  awk -v d="$driver" '$3 == 2 { split($2, s, "x"); if (s[1] == s[2] && s[1] >= 256) { n += $1; b += $4; l = l " " $1 "x" $2 } }
    END { printf "%-6s glyph pages: %d (%s ), %.2f MiB\n", d, n, l, b / 1048576 }' "$work/demo-2d-$driver.tex"
done
