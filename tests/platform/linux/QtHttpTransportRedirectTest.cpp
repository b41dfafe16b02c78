#include "platform/linux/TransportTesting.h"
#include "support/TestAuthority.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellumor::test {
namespace {

using Kind = HttpAnswer::Kind;

const std::string sent = "Bearer " + std::string(token);

// Two servers, "/start" of the first of which sends to wherever the test says; everything else is
// answered with 200.
class QtHttpTransportRedirectTest : public testing::Test {
protected:
    using Server = std::unique_ptr<LoopbackServer>;

    [[nodiscard]] Server server(std::optional<QSslConfiguration> tls = std::nullopt)
    {
        return std::make_unique<LoopbackServer>(
            [this](const SeenRequest& request) -> Reaction {
                for (const auto& [path, answer] : m_redirects) {
                    if (request.path == path)
                        return answer;
                }
                return bodied("end");
            },
            std::move(tls));
    }
    [[nodiscard]] Server secureServer() { return server(authority().issue("127.0.0.1")); }

    void redirect(std::string path, Answer answer)
    {
        m_redirects.emplace_back(std::move(path), std::move(answer));
    }

    // The Authorization of the last request, when all went well.
    [[nodiscard]] std::optional<std::string> arrivedToken(const LoopbackServer& from,
                                                          const LoopbackServer& at)
    {
        QtHttpTransport::Options options;
        if (m_authority)
            options.tls = m_authority->trust();
        QtHttpTransport transport(options);
        const HttpAnswer answer = ask(transport, from.url("/start"));
        EXPECT_EQ(answer.kind, Kind::answered) << answer.problem;
        EXPECT_EQ(answer.body, "end");
        EXPECT_EQ(from.requests().at(0).header("Authorization"), sent);
        return at.requests().at(at.requests().size() - 1).header("Authorization");
    }

private:
    TestAuthority& authority()
    {
        if (!m_authority)
            m_authority = std::make_unique<TestAuthority>();
        return *m_authority;
    }

    std::unique_ptr<TestAuthority> m_authority;
    std::vector<std::pair<std::string, Answer>> m_redirects;
};

TEST_F(QtHttpTransportRedirectTest, everyRedirectingStatusIsFollowedWithTheTokenOnTheSameHost)
{
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        const Server one = std::make_unique<LoopbackServer>([&](const SeenRequest& request) {
            return request.path == "/start" ? redirectTo("/there", status) : bodied("end");
        });
        EXPECT_EQ(arrivedToken(*one, *one), sent);
        ASSERT_EQ(one->requests().size(), 2U);
        EXPECT_EQ(one->requests()[1].path, "/there");
        EXPECT_EQ(one->requests()[1].method, "GET");
        EXPECT_EQ(one->requests()[1].header("x-kind"), "one");
    }
}

TEST_F(QtHttpTransportRedirectTest, anotherPortOfTheSameHostGetsTheToken)
{
    const Server one = server();
    const Server two = server();
    redirect("/start", redirectTo(two->url("/there")));
    EXPECT_EQ(arrivedToken(*one, *two), sent);
}

TEST_F(QtHttpTransportRedirectTest, anotherHostGetsTheRequestWithoutTheToken)
{
    const Server one = server();
    const Server two = server();
    redirect("/start", redirectTo(two->url("/there", "localhost")));
    EXPECT_EQ(arrivedToken(*one, *two), std::nullopt);
    EXPECT_EQ(two->requests().at(0).header("x-kind"), "one");
}

TEST_F(QtHttpTransportRedirectTest, theTokenDoesNotComeBackWithTheFirstHost)
{
    const Server one = server();
    const Server two = server();
    redirect("/start", redirectTo(two->url("/away", "localhost")));
    redirect("/away", redirectTo(one->url("/back")));
    EXPECT_EQ(arrivedToken(*one, *one), std::nullopt);
    EXPECT_EQ(one->requests().size(), 2U);
}

TEST_F(QtHttpTransportRedirectTest, httpsToHttpsOnTheSameHostKeepsTheToken)
{
    const Server one = secureServer();
    const Server two = secureServer();
    redirect("/start", redirectTo(two->url("/there")));
    EXPECT_EQ(arrivedToken(*one, *two), sent);
}

TEST_F(QtHttpTransportRedirectTest, httpUpToHttpsOnTheSameHostKeepsTheToken)
{
    const Server one = server();
    const Server two = secureServer();
    redirect("/start", redirectTo(two->url("/there")));
    EXPECT_EQ(arrivedToken(*one, *two), sent);
}

TEST_F(QtHttpTransportRedirectTest, httpsDownToHttpLosesTheTokenForGood)
{
    const Server one = secureServer();
    const Server two = server();
    redirect("/start", redirectTo(two->url("/down")));
    redirect("/down", redirectTo(one->url("/up")));
    EXPECT_EQ(arrivedToken(*one, *one), std::nullopt);
    EXPECT_EQ(two->requests().at(0).header("Authorization"), std::nullopt);
    EXPECT_EQ(one->requests().size(), 2U);
}

TEST_F(QtHttpTransportRedirectTest, theTwentyFirstRedirectIsNotFollowed)
{
    std::size_t redirects = 0;
    LoopbackServer turning([&](const SeenRequest&) -> Reaction {
        return redirects-- > 0 ? redirectTo("/on") : bodied("end");
    });
    QtHttpTransport transport;
    redirects = 20;
    EXPECT_EQ(ask(transport, turning.url()).body, "end");
    EXPECT_EQ(turning.requests().size(), 21U);

    redirects = 21;
    const HttpAnswer answer = ask(transport, turning.url());
    EXPECT_EQ(answer.kind, Kind::transport);
    EXPECT_EQ(answer.problem, "too many redirects");
    EXPECT_EQ(turning.requests().size(), 42U);
}

TEST_F(QtHttpTransportRedirectTest, aRedirectOutOfHttpIsATransportFailure)
{
    for (const char* location : {"file:///etc/hostname", "ftp://127.0.0.1/", "data:,x", "qrc:/x",
                                 "http:///path", "https://", "http://a b/"}) {
        SCOPED_TRACE(location);
        const LoopbackServer one(always(redirectTo(location)));
        QtHttpTransport transport;
        const HttpAnswer answer = ask(transport, one.url());
        EXPECT_EQ(answer.kind, Kind::transport);
        EXPECT_EQ(answer.problem, "redirected to an address that is not one of http or https");
        EXPECT_EQ(answer.body, "");
        EXPECT_EQ(one.requests().size(), 1U);
    }
}

TEST_F(QtHttpTransportRedirectTest, a3xxThatNamesNoPlaceIsAnOrdinaryAnswer)
{
    Answer listed = redirectTo("/there", 300);
    Answer unchanged = redirectTo("/there", 304);
    for (Answer reply : {redirectTo("", 302), listed, unchanged}) {
        SCOPED_TRACE(reply.status);
        const LoopbackServer one(always(reply));
        QtHttpTransport transport;
        const HttpAnswer answer = ask(transport, one.url());
        EXPECT_EQ(answer.kind, Kind::answered) << answer.problem;
        EXPECT_EQ(answer.status, reply.status);
        EXPECT_EQ(one.requests().size(), 1U);
    }
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        Answer nowhere = bodied("nowhere to go");
        nowhere.status = status;
        const LoopbackServer one(always(nowhere));
        QtHttpTransport transport;
        const HttpAnswer answer = ask(transport, one.url());
        EXPECT_EQ(answer.kind, Kind::answered) << answer.problem;
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, "nowhere to go");
    }
}

TEST_F(QtHttpTransportRedirectTest, aNameAndPasswordInALocationAreNotUsed)
{
    LoopbackServer one([&one](const SeenRequest& request) -> Reaction {
        if (request.path == "/start")
            return redirectTo("http://me:pass@localhost:" + std::to_string(one.port()) + "/there");
        Answer challenge;
        challenge.status = 401;
        challenge.headers = {{"WWW-Authenticate", "Basic realm=\"x\""}};
        return challenge;
    });
    QtHttpTransport transport;
    EXPECT_EQ(ask(transport, one.url("/start")).status, 401);
    ASSERT_EQ(one.requests().size(), 2U);
    EXPECT_EQ(one.requests()[1].header("Authorization"), std::nullopt);
}

} // namespace
} // namespace vellumor::test
