// The request builder against the real fixture server, over real sockets.

#include <gtest/gtest.h>

#include "net/Request.h"
#include "tests/support/http/HttpFixtureServer.h"

namespace rotalis::net {
namespace {

using test::FixtureReply;

class RequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new test::HttpFixtureServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  static std::string FailureOf(IRequest& request) {
    try {
      request.Get();
    } catch (const ERESTException& error) {
      return error.what();
    }
    return "(no error)";
  }

  static FixtureReply Reply(int status, const std::string& body, const std::string& type,
                            const std::string& charset = "") {
    FixtureReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = type;
    reply.charset = charset;
    return reply;
  }

  static inline test::HttpFixtureServer* server = nullptr;
};

TEST_F(RequestTest, CloudRequestReachesTheServerAsBuilt) {
  server->SetReply("/functions/v1/regras-por-cnpj",
                   Reply(200, R"([{"regime_id":1}])", "application/json"));
  const auto before = server->Requests().size();
  auto response = TRequest::New()
                      ->BaseURL(server->HttpsBase() + "/functions/v1/regras-por-cnpj")
                      .CaFile(server->CaFile())
                      .AddParam("cnpj", "12.345.678/0001-90", pkQUERY, {})
                      .TokenBearer("eyJhbGciOiJIUzI1NiJ9.e30.sig")
                      .AddHeader("Accept", "application/json")
                      .Get();
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->Content(), R"([{"regime_id":1}])");

  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  const auto& sent = requests.back();
  EXPECT_TRUE(sent.tls);
  EXPECT_EQ(sent.requestLine,
            "GET /functions/v1/regras-por-cnpj?cnpj=12.345.678%2F0001-90 HTTP/1.1");
  EXPECT_EQ(sent.Header("Authorization"), "Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
  EXPECT_EQ(sent.Header("Accept-Charset"), "utf-8, *;q=0.8");
  EXPECT_EQ(sent.Header("Accept-Encoding"), std::nullopt);
  EXPECT_EQ(sent.Header("User-Agent"), "rotalis/1.0");
}

TEST_F(RequestTest, ListRequestWithDefaultsAndNoQuery) {
  server->SetReply("/arquivos/", Reply(200, "'{\"qtd\":0}'", "text/html"));
  auto response = TRequest::New()
                      ->BaseURL(server->HttpBase())
                      .Resource("/arquivos/")
                      .AddParam("cnpj", "   ")
                      .TokenBearer("")
                      .Get();
  EXPECT_EQ(response->Content(), "'{\"qtd\":0}'");
  const auto sent = server->Requests().back();
  EXPECT_FALSE(sent.tls);
  EXPECT_EQ(sent.requestLine, "GET /arquivos/ HTTP/1.1");
  EXPECT_EQ(sent.Header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
  EXPECT_EQ(sent.Header("Authorization"), std::nullopt);
  EXPECT_EQ(sent.Header("Accept-Encoding"), std::nullopt);
}

TEST_F(RequestTest, HttpErrorStatusesAreAnswersNotFailures) {
  server->SetReply("/missing", Reply(404, "not here", "text/plain"));
  server->SetReply("/broken", Reply(500, R"({"error":"boom"})", "application/json"));
  auto missing = TRequest::New()->BaseURL(server->HttpBase()).Resource("missing").Get();
  EXPECT_EQ(missing->StatusCode(), 404);
  EXPECT_EQ(missing->Content(), "not here");
  auto broken = TRequest::New()->BaseURL(server->HttpBase() + "/broken").Get();
  EXPECT_EQ(broken->StatusCode(), 500);
  EXPECT_EQ(broken->Content(), R"({"error":"boom"})");
}

TEST_F(RequestTest, RedirectsAreFollowed) {
  FixtureReply moved = Reply(302, "", "");
  moved.headers["Location"] = "/new-place";
  server->SetReply("/old-place", moved);
  server->SetReply("/new-place", Reply(200, "arrived", "text/plain"));
  auto response = TRequest::New()->BaseURL(server->HttpBase() + "/old-place").Get();
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->Content(), "arrived");
}

TEST_F(RequestTest, BodiesAreDecodedToUtf8) {
  server->SetReply("/latin", Reply(200, "A\xe7\xe3o \x80 \x93x\x94", "text/plain", "windows-1252"));
  server->SetReply("/iso", Reply(200, "A\xe7\xe3o \x80", "text/plain", "ISO-8859-1"));
  server->SetReply("/utf8", Reply(200, "A\xc3\xa7\xc3\xa3o \xe2\x82\xac", "text/plain", "utf-8"));
  server->SetReply("/json", Reply(200, "{\"n\":\"S\xc3\xa3o\"}", "application/json"));
  server->SetReply("/bad", Reply(200,
                                 "a\xff"
                                 "b",
                                 "application/json"));
  server->SetReply("/png", Reply(200, std::string("\x89PNG\0\1", 6), "image/png"));
  const auto content = [](const std::string& path) {
    return TRequest::New()->BaseURL(server->HttpBase() + path).Get()->Content();
  };
  EXPECT_EQ(content("/latin"), "A\xc3\xa7\xc3\xa3o \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d");
  EXPECT_EQ(content("/iso"), "A\xc3\xa7\xc3\xa3o \xc2\x80");
  EXPECT_EQ(content("/utf8"), "A\xc3\xa7\xc3\xa3o \xe2\x82\xac");
  EXPECT_EQ(content("/json"), "{\"n\":\"S\xc3\xa3o\"}");
  EXPECT_EQ(content("/bad"),
            "a\xef\xbf\xbd"
            "b");
  auto png = TRequest::New()->BaseURL(server->HttpBase() + "/png").Get();
  EXPECT_EQ(png->Content(), "");
  EXPECT_EQ(png->RawBytes(), std::string("\x89PNG\0\1", 6));
}

// A large answer is held once: taken out of the response, not copied. What
// needed decoding still arrives decoded, and the bytes as delivered stay.
TEST_F(RequestTest, TheTextIsTakenOutOfTheResponseDecodedAsItWouldBeRead) {
  server->SetReply("/utf8", Reply(200, "S\xc3\xa3o", "application/json"));
  // A surrogate and an overlong form are not UTF-8, however well-formed they look.
  server->SetReply("/bad", Reply(200, "a\xed\xa0\x80\xc0\xafz", "text/plain", "utf-8"));
  server->SetReply("/ascii", Reply(200, "plain", "text/plain", "iso-8859-1"));
  server->SetReply("/latin", Reply(200, "\xe7", "text/plain", "iso-8859-1"));
  const auto get = [](const std::string& path) {
    return TRequest::New()->BaseURL(server->HttpBase() + path).Get();
  };
  auto utf8 = get("/utf8");
  EXPECT_EQ(utf8->TakeContent(), "S\xc3\xa3o");
  EXPECT_EQ(utf8->Content(), "");
  auto bad = get("/bad");
  EXPECT_EQ(bad->TakeContent(), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz");
  EXPECT_EQ(bad->RawBytes(), "a\xed\xa0\x80\xc0\xafz");
  EXPECT_EQ(get("/ascii")->TakeContent(), "plain");
  auto latin = get("/latin");
  EXPECT_EQ(latin->TakeContent(), "\xc3\xa7");
  EXPECT_EQ(latin->RawBytes(), "\xe7");
}

TEST_F(RequestTest, TransportFailuresRaiseRestException) {
  FixtureReply silent;
  silent.mode = FixtureReply::Mode::Silent;
  server->SetReply("/silent", silent);
  auto waiting = TRequest::New();
  waiting->BaseURL(server->HttpBase() + "/silent").Timeout(1000);
  EXPECT_EQ(FailureOf(*waiting),
            "REST request failed: Operation timed out after 1000 milliseconds with no data "
            "received from " +
                server->HttpBase() + "/silent");

  FixtureReply reset = Reply(200, std::string(64 * 1024, 'x'), "text/plain");
  reset.mode = FixtureReply::Mode::Reset;
  server->SetReply("/reset", reset);
  auto cut = TRequest::New();
  cut->BaseURL(server->HttpBase() + "/reset");
  EXPECT_EQ(FailureOf(*cut).rfind("REST request failed: ", 0), 0u);

  auto refused = TRequest::New();
  refused->BaseURL("http://127.0.0.1:1/");
  EXPECT_EQ(FailureOf(*refused).rfind("REST request failed: Failed to connect to 127.0.0.1", 0),
            0u);
}

TEST_F(RequestTest, TlsTrustsOnlyTheGivenCa) {
  server->SetReply("/secure", Reply(200, "ok", "text/plain"));
  // Another fixture's CA: without any CA file the outcome would be the
  // system's store on Linux, and acceptance of anything under Wine.
  const test::HttpFixtureServer foreign;
  auto untrusted = TRequest::New();
  untrusted->BaseURL(server->HttpsBase() + "/secure").CaFile(foreign.CaFile());
  const auto before = server->Requests().size();
  const std::string failure = FailureOf(*untrusted);
  EXPECT_EQ(failure.rfind("REST request failed: ", 0), 0u);
#if defined(_WIN32)
  // Schannel's words: the chain check of the server's certificate failed.
  EXPECT_NE(failure.find("CertGetCertificateChain"), std::string::npos) << failure;
#else
  EXPECT_NE(failure.find("certificate"), std::string::npos) << failure;
#endif
  // Refused in the handshake, before the request was sent.
  EXPECT_EQ(server->Requests().size(), before);

  auto trusted =
      TRequest::New()->BaseURL(server->HttpsBase() + "/secure").CaFile(server->CaFile()).Get();
  EXPECT_EQ(trusted->Content(), "ok");
}

}  // namespace
}  // namespace rotalis::net
