// The image loader table: decoders chosen by extension without regard to
// case, in registration order, a decoder that does not recognise the bytes
// handing the same open file to the next, and the reports of a failure.

#include "core/io/file_access.h"
#include "core/io/image_loader.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Reads one byte; answers the result it is given and records the byte.
class FakeDecoder : public ImageFormatLoader {
public:
	std::vector<std::string> extensions;
	Error result = OK;
	std::vector<int> bytes_seen;

	Error load_image(Ref<Image> p_image, FileAccess *p_file, bool p_force_linear, float p_scale) override {
		EXPECT_FALSE(p_force_linear);
		EXPECT_EQ(p_scale, 1.0f);
		bytes_seen.push_back(p_file->get_8());
		return result;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &e : extensions) {
			p_extensions->push_back(e.c_str());
		}
	}
};

struct Decoders {
	FakeDecoder png, other_png, jpg;
	Decoders() {
		png.extensions = { "png" };
		other_png.extensions = { "png" };
		jpg.extensions = { "jpg", "jpeg" };
		for (FakeDecoder *d : { &png, &other_png, &jpg }) {
			ImageLoader::add_image_format_loader(d);
		}
	}
	~Decoders() {
		for (FakeDecoder *d : { &png, &other_png, &jpg }) {
			ImageLoader::remove_image_format_loader(d);
		}
	}
};

TEST(ImageLoader, DecodersByExtensionInOrder) {
	TempDir dir;
	for (const char *name : { "a.PNG", "b.jpeg", "c.jpg", "d.gif", "noext" }) {
		dir.write(name, "\1\2\3");
	}
	Decoders d;
	Ref<Image> image;
	image.instance();

	ErrorCapture capture;
	EXPECT_EQ(ImageLoader::load_image(dir.str("a.PNG"), image), OK);
	EXPECT_EQ(d.png.bytes_seen, std::vector<int>{ 1 });
	EXPECT_TRUE(d.other_png.bytes_seen.empty());
	EXPECT_EQ(ImageLoader::load_image(dir.str("b.jpeg"), image), OK);
	EXPECT_EQ(ImageLoader::load_image(dir.str("c.jpg"), image), OK);
	EXPECT_EQ(d.jpg.bytes_seen.size(), 2u);
	EXPECT_EQ(ImageLoader::load_image(dir.str("d.gif"), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ImageLoader::load_image(dir.str("noext"), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.count(), 0u);

	// Not recognised: the next decoder reads on from where the first stopped.
	d.png.result = ERR_FILE_UNRECOGNIZED;
	EXPECT_EQ(ImageLoader::load_image(dir.str("a.PNG"), image), OK);
	EXPECT_EQ(d.other_png.bytes_seen, std::vector<int>{ 2 });
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Error loading image: " + dir.path("a.PNG"));

	// Any other failure ends the search.
	d.png.result = ERR_FILE_CORRUPT;
	EXPECT_EQ(ImageLoader::load_image(dir.str("a.PNG"), image), ERR_FILE_CORRUPT);
	EXPECT_EQ(d.other_png.bytes_seen.size(), 1u);

	EXPECT_NE(ImageLoader::load_image(dir.str("missing.png"), image), OK);
	EXPECT_EQ(capture.last(), "Error opening file '" + dir.path("missing.png") + "'.");
	EXPECT_EQ(ImageLoader::load_image(dir.str("a.PNG"), Ref<Image>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"p_image.is_null()\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ImageLoader::recognize("JPEG"), &d.jpg);
}

} // namespace

} // namespace QV_TEST_UNIT
