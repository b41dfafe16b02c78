#include "platform/linux/HttpRoute.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vellumor::httpRouteTest {
namespace {

HttpRoute routeAlong(const std::string& start, std::initializer_list<const char*> locations)
{
    HttpRoute route(start, true);
    for (const char* location : locations)
        route.follow(location);
    return route;
}

TEST(HttpRoute, resolvesALocationAgainstTheAddressBefore)
{
    const std::pair<const char*, const char*> rows[] = {
        {"/other", "https://api.test/other"},     {"other?x=1", "https://api.test/a/other?x=1"},
        {"../c", "https://api.test/c"},           {"//else.test/c", "https://else.test/c"},
        {"http://else.test", "http://else.test"}, {"?y", "https://api.test/a/b?y"},
    };
    for (const auto& [location, target] : rows) {
        SCOPED_TRACE(location);
        const HttpRoute route = routeAlong("https://api.test/a/b", {location});
        EXPECT_EQ(route.url().toString(), QString::fromUtf8(target));
    }
}

TEST(HttpRoute, theTokenGoesAlongToTheFirstHostAlone)
{
    const struct {
        std::initializer_list<const char*> locations;
        bool carriesToken;
    } rows[] = {
        {{}, true},
        {{"/elsewhere"}, true},
        {{"https://API.Test/"}, true},
        {{"https://api.test:8443/"}, true},
        {{"https://v2.api.test/"}, false},
        {{"https://test/"}, false},
        {{"https://api.test./"}, false},
        {{"https:///path"}, false},
        {{"https://else.test/", "https://api.test/"}, false},
        {{"https://else.test/", "https://else.test/b"}, false},
    };
    for (const auto& [locations, carriesToken] : rows) {
        SCOPED_TRACE(locations.size() == 0 ? "no redirect" : *locations.begin());
        EXPECT_EQ(routeAlong("https://api.test/a", locations).carriesToken(), carriesToken);
    }
}

TEST(HttpRoute, theTokenNeverGoesFromHttpsDownToHttp)
{
    EXPECT_FALSE(routeAlong("https://api.test", {"http://api.test"}).carriesToken());
    EXPECT_FALSE(
        routeAlong("https://api.test", {"http://api.test", "https://api.test"}).carriesToken());
    EXPECT_FALSE(
        routeAlong("http://api.test", {"https://api.test", "http://api.test"}).carriesToken());
    EXPECT_TRUE(routeAlong("http://api.test", {"https://api.test"}).carriesToken());
    EXPECT_TRUE(routeAlong("http://api.test", {"/b"}).carriesToken());
}

TEST(HttpRoute, aRequestWithoutATokenNeverGetsOne)
{
    HttpRoute route("https://api.test", false);
    EXPECT_FALSE(route.carriesToken());
    route.follow("/b");
    EXPECT_FALSE(route.carriesToken());
}

TEST(HttpRoute, onlyHttpAndHttpsWithAHostCanBeAsked)
{
    const std::pair<const char*, bool> rows[] = {
        {"http://api.test", true},
        {"https://api.test/a", true},
        {"HTTPS://api.test/a", true},
        {"http://127.0.0.1:8080/", true},
        {"http://[::1]:8080/", true},
        {"", false},
        {"api.test", false},
        {"/path", false},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/hostname", false},
        {"ftp://api.test", false},
        {"data:,x", false},
        {"http://api test/", false},
        {"http://api.test:0x50/", false},
    };
    for (const auto& [url, canBeAsked] : rows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(HttpRoute(url, true).canBeAsked(), canBeAsked);
    }
}

TEST(HttpRoute, dropsANameAndPasswordOfAnAddress)
{
    EXPECT_EQ(HttpRoute("https://me:pass@api.test/a", true).url().toString(),
              u"https://api.test/a");
    EXPECT_EQ(routeAlong("https://api.test/a", {"https://me:pass@api.test/b"}).url().toString(),
              u"https://api.test/b");
}

} // namespace
} // namespace vellumor::httpRouteTest
