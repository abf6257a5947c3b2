#include "core/os/engine_info.h"

const char *const AUTHORS_LEAD_DEVELOPERS[] = { "The Quoven developers", nullptr };
const char *const AUTHORS_PROJECT_MANAGERS[] = { nullptr };
const char *const AUTHORS_FOUNDERS[] = { "The Quoven developers", nullptr };
const char *const AUTHORS_DEVELOPERS[] = { "The Quoven contributors", nullptr };

const char *const DONORS_SPONSOR_PLAT[] = { nullptr };
const char *const DONORS_SPONSOR_GOLD[] = { nullptr };
const char *const DONORS_SPONSOR_SILVER[] = { nullptr };
const char *const DONORS_SPONSOR_BRONZE[] = { nullptr };
const char *const DONORS_SPONSOR_MINI[] = { nullptr };
const char *const DONORS_GOLD[] = { nullptr };
const char *const DONORS_SILVER[] = { nullptr };
const char *const DONORS_BRONZE[] = { nullptr };

static const char *const ENGINE_FILES[] = { "*" };
static const char *const ENGINE_COPYRIGHT[] = { "2020, The Quoven developers", "2020, The Quoven contributors" };
static const ComponentCopyrightPart ENGINE_PARTS[] = {
	{ "Expat", ENGINE_FILES, ENGINE_COPYRIGHT, 1, 2 },
};

static const char *const SMAZ_FILES[] = { "core/config/smaz_codebook.gen.cpp" };
static const char *const SMAZ_COPYRIGHT[] = { "The Smaz authors" };
static const ComponentCopyrightPart SMAZ_PARTS[] = {
	{ "BSD-3-clause", SMAZ_FILES, SMAZ_COPYRIGHT, 1, 1 },
};

const ComponentCopyright COPYRIGHT_INFO[] = {
	{ "Quoven Engine", ENGINE_PARTS, 1 },
	{ "Smaz codebook", SMAZ_PARTS, 1 },
};
const int COPYRIGHT_INFO_COUNT = 2;

#define QV_EXPAT_TEXT                                                               \
	"Permission is hereby granted, free of charge, to any person obtaining a copy " \
	"of this software and associated documentation files (the \"Software\"), to "   \
	"deal in the Software without restriction, including without limitation the "  \
	"rights to use, copy, modify, merge, publish, distribute, sublicense, and/or "  \
	"sell copies of the Software, and to permit persons to whom the Software is "   \
	"furnished to do so, subject to the following conditions:\n\n"                 \
	"The above copyright notice and this permission notice shall be included in "   \
	"all copies or substantial portions of the Software.\n\n"                       \
	"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR " \
	"IMPLIED.\n"

const char *const LICENSE_NAMES[] = { "Expat", "BSD-3-clause" };
const char *const LICENSE_BODIES[] = {
	QV_EXPAT_TEXT,
	"Redistribution and use in source and binary forms, with or without "
	"modification, are permitted provided that the conditions of the BSD "
	"3-clause licence are met.\n",
};
const int LICENSE_COUNT = 2;

const char *const QUOVEN_LICENSE_TEXT = "Copyright (c) 2020 The Quoven developers.\n\n" QV_EXPAT_TEXT;
