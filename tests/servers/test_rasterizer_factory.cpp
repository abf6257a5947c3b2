// The rasterizer made for the server: none while no driver has given its
// factory.

#include "servers/visual/rasterizer.h"
#include "tests/support/error_capture.h"
#include "tests/support/recording/rasterizer_recording_driver.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(RasterizerFactory, NoDriverMakesNoRasterizer) {
	ErrorCapture errors;
	Rasterizer::set_create_func(nullptr);
	EXPECT_EQ(Rasterizer::create(), nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"_create_func\" is null.");
	Rasterizer::set_create_func(RasterizerRecording::create_current);
}

} // namespace QV_TEST_UNIT
