/*
 * Reads a golden file whole as bytes; an unopenable one yields a "<missing path>" text, so
 * comparisons show it.
 */
#include "tests/scene/resources/text_fixture.h"

#include "tests/support/stdio_read.h"

std::string TextSceneFixture::golden(const std::string &p_name) {
	const std::string path = std::string(QV_TEXT_GOLDEN) + "/" + p_name;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f) {
		return "<missing " + path + ">";
	}
	std::string out = read_stream(f);
	fclose(f);
	return out;
}
