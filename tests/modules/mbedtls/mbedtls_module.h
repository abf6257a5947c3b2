#ifndef QV_TEST_MBEDTLS_MODULE_H
#define QV_TEST_MBEDTLS_MODULE_H

// The TLS module registered for one test, as module registration does at
// start-up, and unregistered again afterwards (which also drops the default
// CA chain), so every test starts with the hooks it expects.

#include "modules/mbedtls/register_types.h"

#include <gtest/gtest.h>

class MbedTLSTest : public ::testing::Test {
protected:
	void SetUp() override { register_mbedtls_types(); }
	void TearDown() override { unregister_mbedtls_types(); }
};

#endif // QV_TEST_MBEDTLS_MODULE_H
