#include "core/os/engine_info.h"

// Constants at namespace scope have internal linkage by default in C++; the extern declarations in
// the included header are what let other source files link to these tables.
const char *const AUTHORS_LEAD_DEVELOPERS[] = { "The Quoven developers", nullptr };
const char *const AUTHORS_PROJECT_MANAGERS[] = { nullptr };
const char *const AUTHORS_FOUNDERS[] = { "The Quoven developers", nullptr };
const char *const AUTHORS_DEVELOPERS[] = { "The Quoven contributors", nullptr };

// An empty list still needs its null entry, as array_from_info reads until it finds one.
const char *const DONORS_SPONSOR_PLAT[] = { nullptr };
const char *const DONORS_SPONSOR_GOLD[] = { nullptr };
const char *const DONORS_SPONSOR_SILVER[] = { nullptr };
const char *const DONORS_SPONSOR_BRONZE[] = { nullptr };
const char *const DONORS_SPONSOR_MINI[] = { nullptr };
const char *const DONORS_GOLD[] = { nullptr };
const char *const DONORS_SILVER[] = { nullptr };
const char *const DONORS_BRONZE[] = { nullptr };

// No null entry here: the length is given in the part row that points to this array.
static const char *const ENGINE_FILES[] = { "*" };
static const char *const ENGINE_COPYRIGHT[] = { "2020, The Quoven developers", "2020, The Quoven contributors" };
// The counts come last, files before statements: one pattern and two statements. Swapping them
// would still compile, but a reader would then run past the end of ENGINE_FILES.
static const ComponentCopyrightPart ENGINE_PARTS[] = {
	{ "Expat", ENGINE_FILES, ENGINE_COPYRIGHT, 1, 2 },
};

static const char *const SMAZ_FILES[] = { "core/config/smaz_codebook.gen.cpp" };
static const char *const SMAZ_COPYRIGHT[] = { "The Smaz authors" };
// The licence identifier must be spelled exactly as in LICENSE_NAMES, or a lookup of its text by
// that key finds nothing.
static const ComponentCopyrightPart SMAZ_PARTS[] = {
	{ "BSD-3-clause", SMAZ_FILES, SMAZ_COPYRIGHT, 1, 1 },
};

const ComponentCopyright COPYRIGHT_INFO[] = {
	{ "Quoven Engine", ENGINE_PARTS, 1 },
	{ "Smaz codebook", SMAZ_PARTS, 1 },
};
const int COPYRIGHT_INFO_COUNT = 2;

// The permission notice, wrapped as it is usually printed.
#define QV_EXPAT_TEXT                                                          \
	"Permission is hereby granted, free of charge, to any person obtaining\n"  \
	"a copy of this software and associated documentation files (the\n"        \
	"\"Software\"), to deal in the Software without restriction, including\n"  \
	"without limitation the rights to use, copy, modify, merge, publish,\n"    \
	"distribute, sublicense, and/or sell copies of the Software, and to\n"     \
	"permit persons to whom the Software is furnished to do so, subject to\n"  \
	"the following conditions:\n"                                              \
	"\n"                                                                       \
	"The above copyright notice and this permission notice shall be\n"         \
	"included in all copies or substantial portions of the Software.\n"        \
	"\n"                                                                       \
	"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND,\n"      \
	"EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF\n"     \
	"MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.\n" \
	"IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY\n"   \
	"CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT,\n"   \
	"TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE\n"      \
	"SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n"

// Entry i names the text at entry i of LICENSE_BODIES: index 0 is the Expat notice, index 1 the
// BSD one. Names must be unique, since they become Dictionary keys and a repeated one would
// replace the earlier text.
const char *const LICENSE_NAMES[] = { "Expat", "BSD-3-clause" };
const char *const LICENSE_BODIES[] = {
	QV_EXPAT_TEXT,
	"Redistribution and use in source and binary forms, with or without\n"
	"modification, are permitted provided that the following conditions are\n"
	"met:\n"
	"\n"
	"1. Redistributions of source code must retain the above copyright\n"
	"notice, this list of conditions and the following disclaimer.\n"
	"\n"
	"2. Redistributions in binary form must reproduce the above copyright\n"
	"notice, this list of conditions and the following disclaimer in the\n"
	"documentation and/or other materials provided with the distribution.\n"
	"\n"
	"3. Neither the name of the copyright holder nor the names of its\n"
	"contributors may be used to endorse or promote products derived from\n"
	"this software without specific prior written permission.\n"
	"\n"
	"THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS\n"
	"\"AS IS\" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT\n"
	"LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR\n"
	"A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT\n"
	"HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL,\n"
	"SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT\n"
	"LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE,\n"
	"DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY\n"
	"THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT\n"
	"(INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE\n"
	"OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.\n",
};
// Covers both licence arrays, so a new licence needs a name, a body and a higher count together.
const int LICENSE_COUNT = 2;

const char *const QUOVEN_LICENSE_TEXT =
		"Copyright (c) 2020 The Quoven developers.\n"
		"Copyright (c) 2020 The Quoven contributors.\n"
		"\n" QV_EXPAT_TEXT;
