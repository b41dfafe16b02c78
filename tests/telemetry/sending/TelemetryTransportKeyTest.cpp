#include "telemetry/sending/TelemetryTransport.h"

#include "support/FakeClock.h"
#include "telemetry/sending/FakePoster.h"

#include <gtest/gtest.h>

namespace vellumor::telemetryTransportKeyTest {
namespace {

using Key = TelemetryTransport::Key;
using Kind = TelemetryEnvironment;

constexpr const char* keyName = "VELLUMOR_POSTHOG_KEY";
constexpr const char* hostName = "VELLUMOR_POSTHOG_HOST";
constexpr const char* forceName = "VELLUMOR_TELEMETRY_FORCE";

TEST(TelemetryTransportKey, theEnvironmentsKeyIsForDevelopmentAndTheBuildsForEverybody)
{
    struct Row {
        Environment environment;
        std::optional<std::string> bundleKey;
        Key expected;
    };
    const Row rows[] = {
        {{}, {}, {{}, Kind::dev, false}},
        {{}, "", {{}, Kind::dev, false}},
        {{}, "b", {"b", Kind::prod, false}},
        {{{keyName, "e"}}, {}, {"e", Kind::dev, false}},
        {{{keyName, "e"}}, "b", {"e", Kind::dev, false}},
        {{{keyName, ""}}, "b", {"b", Kind::prod, false}},
        {{{keyName, ""}}, {}, {{}, Kind::dev, false}},
        {{{forceName, "1"}}, {}, {{}, Kind::dev, true}},
        {{{forceName, "1"}}, "b", {"b", Kind::prod, true}},
        {{{keyName, "e"}, {forceName, "1"}}, "b", {"e", Kind::dev, true}},
    };
    for (const auto& [environment, bundleKey, expected] : rows)
        EXPECT_EQ(TelemetryTransport::resolveKey(environment, bundleKey), expected);
}

TEST(TelemetryTransportKey, onlyOneForces)
{
    for (const char* text : {"true", "yes", "", "0", "01", "1 ", " 1", "11", "on"})
        EXPECT_FALSE(TelemetryTransport::resolveKey({{forceName, text}}, {}).overrideActive)
            << text;
    EXPECT_TRUE(TelemetryTransport::resolveKey({{forceName, "1"}}, {}).overrideActive);
}

TEST(TelemetryTransportKey, aBatchGoesToItsPathAtTheHost)
{
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"https://e.example.org", "https://e.example.org/batch/"},
        {"https://e.example.org/", "https://e.example.org/batch/"},
        {"https://e.example.org/in//", "https://e.example.org/in/batch/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/batch/"},
        {"http://[::1]:8080", "http://[::1]:8080/batch/"},
        {"https://me:pass@e.example.org", "https://e.example.org/batch/"},
        {"HTTPS://E.example.org", "https://e.example.org/batch/"},
        {"https://e.example.org?x=1", std::nullopt},
        {"https://e.example.org#x", std::nullopt},
        {"ftp://e.example.org", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"e.example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https://a b/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [host, url] : rows)
        EXPECT_EQ(TelemetryTransport::batchUrl(host), url) << host;
}

struct StandardTransport : testing::Test {
    test::FakeClock clock;
    test::FakePoster poster;

    // Where an event goes; empty for nowhere.
    std::string goesTo(const Environment& environment, TelemetryTransport::BuildChoice build)
    {
        poster.posts.clear();
        const auto transport = TelemetryTransport::standard(
            poster, clock, [] { return true; }, environment, build);
        transport->enqueue("a", "inst_a", {});
        return poster.posts.empty() ? "" : poster.posts[0].url;
    }
};

TEST_F(StandardTransport, aBuildWithoutKeyOrHostSendsNothing)
{
    const Environment none;
    EXPECT_EQ(goesTo(none, {}), "");
    EXPECT_EQ(goesTo(none, {"k", ""}), "");
    EXPECT_EQ(goesTo(none, {"", "https://h.example.org"}), "");
    EXPECT_EQ(goesTo({{forceName, "1"}}, {"", "https://h.example.org"}), "");
    EXPECT_EQ(goesTo({{forceName, "1"}, {keyName, "e"}}, {}), "");
    EXPECT_EQ(goesTo(none, {"k", "https://h.example.org"}), "https://h.example.org/batch/");
}

TEST_F(StandardTransport, theEnvironmentsKeySendsOnlyWhenForced)
{
    const TelemetryTransport::BuildChoice build{"k", "https://h.example.org"};
    EXPECT_EQ(goesTo({{keyName, "e"}}, build), "");
    EXPECT_EQ(goesTo({{keyName, "e"}, {forceName, "true"}}, build), "");
    EXPECT_EQ(goesTo({{keyName, "e"}, {forceName, "1"}}, build), "https://h.example.org/batch/");
    EXPECT_NE(poster.posts.at(0).body.find(R"("api_key":"e")"), std::string::npos);
}

TEST_F(StandardTransport, theEnvironmentsHostReplacesTheBuildsWhenItIsOne)
{
    const TelemetryTransport::BuildChoice build{"k", "https://h.example.org"};
    EXPECT_EQ(goesTo({{hostName, "http://127.0.0.1:9"}}, build), "http://127.0.0.1:9/batch/");
    EXPECT_EQ(goesTo({{hostName, "http://127.0.0.1:9"}}, {"k", ""}), "http://127.0.0.1:9/batch/");
    EXPECT_EQ(goesTo({{hostName, "not a host"}}, build), "https://h.example.org/batch/");
    EXPECT_EQ(goesTo({{hostName, ""}}, build), "https://h.example.org/batch/");
}

} // namespace
} // namespace vellumor::telemetryTransportKeyTest
