/*
 * Writes or checks one golden file, in binary mode both ways so that the bytes compare without
 * line-end translation.
 */
#include "tests/scene/visual_shader/visual_shader_fixture.h"

#include <cstdio>
#include <cstdlib>

void VisualShaderFixture::expect_golden(const std::string &p_name, const std::string &p_text) {
	const std::string path = std::string(QV_VISUAL_SHADER_GOLDEN) + "/" + p_name + ".shader";
	// Any set value counts, even "0", and a write run compares nothing.
	if (getenv("QV_VISUAL_SHADER_GOLDEN_WRITE")) {
		FILE *f = fopen(path.c_str(), "wb");
		ASSERT_TRUE(f) << path;
		fwrite(p_text.data(), 1, p_text.size(), f);
		fclose(f);
		return;
	}
	FILE *f = fopen(path.c_str(), "rb");
	// ASSERT returns from this helper only; the calling test goes on.
	ASSERT_TRUE(f) << "no golden file " << path << " (set QV_VISUAL_SHADER_GOLDEN_WRITE=1 to write it)";
	std::string expected;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		expected.append(buf, n);
	}
	fclose(f);
	EXPECT_EQ(p_text, expected) << p_name;
}
