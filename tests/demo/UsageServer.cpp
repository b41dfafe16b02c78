// The usage endpoint of the demonstration: answers on 127.0.0.1 in both shapes that the real one
// has, each account with one of them. Prints its port on a line of its own and runs until it is
// ended.

#include "base/Format.h"
#include "base/Json.h"
#include "base/SystemClock.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace std::chrono_literals;
using vellumor::Json;
using vellumor::test::Answer;
using vellumor::test::SeenRequest;

std::string in(std::chrono::minutes time)
{
    return vellumor::Format::isoFractional(vellumor::systemNow() + time);
}

// One row a limit.
Json presentShape()
{
    return {
        {"limits",
         {{{"kind", "session"}, {"group", "session"}, {"percent", 62.0}, {"resets_at", in(134min)}},
          {{"kind", "weekly_all"},
           {"group", "weekly"},
           {"percent", 41.0},
           {"resets_at", in(4680min)}},
          {{"kind", "weekly_scoped"},
           {"group", "weekly"},
           {"percent", 17.0},
           {"resets_at", in(4680min)},
           {"scope", {{"model", {{"display_name", "Opus"}}}}}}}},
        {"extra_usage",
         {{"is_enabled", true},
          {"used_credits", 1250},
          {"currency", "EUR"},
          {"monthly_limit", 5000}}}};
}

// One object a limit.
Json olderShape()
{
    return {{"five_hour", {{"utilization", 93.0}, {"resets_at", in(48min)}}},
            {"seven_day", {{"utilization", 78.0}, {"resets_at", in(1680min)}}},
            {"seven_day_opus", {{"utilization", 0.0}, {"resets_at", nullptr}}}};
}

Answer answerTo(const SeenRequest& request)
{
    const auto authorization = request.header("authorization").value_or("");
    if (request.path != "/api/oauth/usage")
        return {404, {}, "{}"};
    if (authorization == "Bearer demonstration-token-in-a-file")
        return {200, {{"Content-Type", "application/json"}}, presentShape().dump()};
    if (authorization == "Bearer demonstration-token-in-the-keyring")
        return {200, {{"Content-Type", "application/json"}}, olderShape().dump()};
    return {401, {}, "{}"};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const vellumor::test::LoopbackServer server(answerTo);
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
