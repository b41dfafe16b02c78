#include "usage/ApiBase.h"

#include <gtest/gtest.h>

namespace vellumor::apiBaseTest {
namespace {

TEST(ApiBase, onlyAnAddressOnThisMachineIsTaken)
{
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://localhost:8443", "https://localhost:8443"},
        {"http://LOCALHOST:1", "http://localhost:1"},
        {"http://127.255.0.3", "http://127.255.0.3"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://127.0.0.1:8080/prefix", "http://127.0.0.1:8080/prefix"},
        {"", std::nullopt},
        {"127.0.0.1:8080", std::nullopt},
        {"http://127.0.0.1.example", std::nullopt},
        {"http://localhost.example", std::nullopt},
        {"http://0.0.0.0:8080", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"http://[::2]", std::nullopt},
        {"http://[::ffff:127.0.0.1]", std::nullopt},
        {"http://user@127.0.0.1", std::nullopt},
        {"http://user:word@127.0.0.1", std::nullopt},
        {"http://@127.0.0.1", std::nullopt},
        {"http://127.0.0.1@example.org", std::nullopt},
        {"http://127.0.0.1\\@example.org", std::nullopt},
        {"http://127.0.0.1?x=1", std::nullopt},
        {"http://127.0.0.1#x", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"file:///etc/hostname", std::nullopt},
        {"http://", std::nullopt},
        {"http://128.0.0.1", std::nullopt},
        {"http://1.127.0.0", std::nullopt},
        // other spellings of an address are told as the one that is asked
        {"http://127.1", "http://127.0.0.1"},
        {"http://0x7f.1", "http://127.0.0.1"},
        {"http://017700000001", "http://127.0.0.1"},
        {"http://127.000.000.010", "http://127.0.0.8"},
        {"http://0127.0.0.1", std::nullopt}, // 87.0.0.1
        // and these are names
        {"http://127.0.0.008", std::nullopt},
        {"http://127.08.0.1", std::nullopt},
        {"http://127.0.0.1.", std::nullopt},
        {"http://127.0.0.256", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ApiBase::loopback(text), expected);
    }
}

std::string endpointFor(const char* wish)
{
    return ApiBase::usageEndpoint({{"VELLUMOR_API_BASE", wish}}, "https://api.invalid");
}

TEST(ApiBase, thePathIsAppendedToTheBase)
{
    EXPECT_EQ(ApiBase::usageEndpoint({}, "https://api.invalid"),
              "https://api.invalid/api/oauth/usage");
    EXPECT_EQ(ApiBase::usageEndpoint({}, "https://api.invalid/"),
              "https://api.invalid/api/oauth/usage");
    EXPECT_EQ(endpointFor("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/api/oauth/usage");
}

TEST(ApiBase, aBaseElsewhereIsIgnoredWithOneLogLine)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(endpointFor("http://collector.example"), "https://api.invalid/api/oauth/usage");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[usage] VELLUMOR_API_BASE is not a loopback address — ignored\n");
}

TEST(ApiBase, aBaseOnThisMachineIsTakenSilently)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(endpointFor("http://[::1]:80"), "http://[::1]:80/api/oauth/usage");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace vellumor::apiBaseTest
