#include <gtest/gtest.h>

#include "suite/payments/messages.h"
#include "suite/payments/payments_fixture.h"
#include "support/comma_decimal_locale.h"

namespace kodiva::testing {
namespace {

constexpr const char* kClientSecret = "EPp-secret-value-42";

// PayPal as a test plays it: a token for the right Basic credentials, orders, captures.
struct PayPalScript {
  int tokenStatus = 200;
  std::string tokenReply = R"({"scope":"x","access_token":"A21AA-token","token_type":"Bearer"})";
  std::string orderReply = R"({"id":"5O190127TN364715T","status":"CREATED","links":[)"
                           R"({"href":"https://api/5O1","rel":"self"},)"
                           R"({"href":"https://www.paypal.com/checkoutnow?token=5O190127TN364715T","rel":"approve"}]})";
  std::string orderStatus = "APPROVED";
  std::string captureReply = R"({"id":"5O190127TN364715T","status":"COMPLETED"})";

  CannedReply operator()(const RecordedRequest& request) const {
    if (request.target == "/v1/oauth2/token") return CannedReply(tokenStatus, tokenReply);
    if (request.target == "/v2/checkout/orders") return CannedReply(201, orderReply);
    if (request.target.ends_with("/capture")) return CannedReply(201, captureReply);
    if (request.target.starts_with("/v2/checkout/orders/"))
      return CannedReply(200, R"({"id":"5O190127TN364715T","status":")" + orderStatus + R"("})");
    return CannedReply(404, "{}");
  }
};

class PayPalRoutesTest : public PaymentsFixture {
 protected:
  PayPalRoutesTest() {
    Configure({{"paypalClientId", " AbClient "}, {"paypalClientSecret", kClientSecret}, {"paypalMode", "live"}});
    paypal.Answer(PayPalScript{});
  }
};

TEST_F(PayPalRoutesTest, CreatesAnOrderInDollarsWithAPointWhateverTheLocale) {
  CommaDecimalLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale available";
  Reply reply = Post("/api/kestro/customer-paypal/create", {{"amountUsd", 12.5}, {"description", " Rent A1 "}});
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.raw,
            R"({"ok":true,"orderId":"5O190127TN364715T","approve_url":"https://www.paypal.com/checkoutnow?token=)"
            R"(5O190127TN364715T","amountUsd":12.50,"message":"PayPal checkout opened ($12.50 USD). Watching live for )"
            R"(confirmation..."})");

  std::vector<RecordedRequest> sent = paypal.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/v1/oauth2/token");
  EXPECT_EQ(sent[0].Header("Authorization"), "Basic " + std::string("QWJDbGllbnQ6RVBwLXNlY3JldC12YWx1ZS00Mg=="));
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent[0].Header("Accept"), "application/json");
  EXPECT_EQ(sent[0].body, CrLfBody("grant_type=client_credentials"));
  EXPECT_EQ(sent[1].target, "/v2/checkout/orders");
  EXPECT_EQ(sent[1].Header("Authorization"), "Bearer A21AA-token");
  EXPECT_EQ(sent[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[1].body,
            CrLfBody(R"({"intent":"CAPTURE","purchase_units":[{"description":"Rent A1","amount":{"currency_code":"USD",)"
                     R"("value":"12.50"}}],"application_context":{"shipping_preference":"NO_SHIPPING",)"
                     R"("user_action":"PAY_NOW"}})"));
}

TEST_F(PayPalRoutesTest, OpensTheApprovalLinkInTheBrowserWhenAsked) {
  std::filesystem::path opened = tools.AddRecorder("xdg-open");
  ASSERT_EQ(Post("/api/kestro/customer-paypal/create", {{"amountUsd", 3}, {"openBrowser", true}}).status, 200);
  for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadText(opened), "https://www.paypal.com/checkoutnow?token=5O190127TN364715T\n");
  EXPECT_NE(paypal.Requests().back().body.find(R"("description":"Kodiva — Rent, Water & KRA 7.5% MRI Customer Payment")"),
            std::string::npos);
}

TEST_F(PayPalRoutesTest, StartRefusalsNameWhatIsWrong) {
  struct Case {
    const char* label;
    PayPalScript script;
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {"no amount", {}, {{"amountUsd", 0}}, 422, "Enter a valid USD amount greater than 0."},
      {"token refused", {.tokenStatus = 401, .tokenReply = R"({"error":"invalid_client"})"}, {{"amountUsd", 5}}, 502,
       "PayPal rejected Merchant Client ID / Secret."},
      {"token unreadable", {.tokenStatus = 500, .tokenReply = "<html>"}, {{"amountUsd", 5}}, 502,
       "Invalid PayPal token response."},
      {"no approval link", {.orderReply = R"({"id":"5O1","links":[]})"}, {{"amountUsd", 5}}, 502,
       "PayPal did not return an approval link. Verify your Merchant PayPal credentials."},
      {"order unreadable", {.orderReply = "oops"}, {{"amountUsd", 5}}, 502,
       "PayPal did not return an approval link. Verify your Merchant PayPal credentials."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    paypal.Answer(c.script);
    Reply reply = Post("/api/kestro/customer-paypal/create", c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}}));
  }

  env.Set("KESTRO_PAYPAL_LIVE_BASE", "http://127.0.0.1:9");
  EXPECT_EQ(Post("/api/kestro/customer-paypal/create", {{"amountUsd", 5}}).json["error"],
            "Could not connect to PayPal OAuth2 server.");
  Configure({{"paypalClientSecret", ""}});
  Reply unset = Post("/api/kestro/customer-paypal/create", {{"amountUsd", 5}});
  EXPECT_EQ(unset.status, 422);
  EXPECT_EQ(unset.json["error"], "Save your Merchant PayPal Client ID and Secret Key above first.");
}

TEST_F(PayPalRoutesTest, VerifyCapturesAnApprovedOrderOnce) {
  Reply reply = Call("GET", "/api/kestro/customer-paypal/verify?orderId=5O190127TN364715T");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.raw, R"({"ok":true,"paid":true,"status":"completed","reference":"5O190127TN364715T"})");
  std::vector<RecordedRequest> sent = paypal.Requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].target, "/v2/checkout/orders/5O190127TN364715T");
  EXPECT_EQ(sent[2].method, "POST");
  EXPECT_EQ(sent[2].target, "/v2/checkout/orders/5O190127TN364715T/capture");
  EXPECT_EQ(sent[2].body, CrLfBody("{}"));
  EXPECT_EQ(sent[2].Header("Authorization"), "Bearer A21AA-token");

  struct Case {
    const char* label;
    PayPalScript script;
    const char* expected;
  } cases[] = {
      {"created, not yet approved", {.orderStatus = "CREATED"}, R"({"ok":true,"paid":false,"status":"created","reference":"X1"})"},
      {"capture pending", {.captureReply = R"({"status":"PENDING"})"}, R"({"ok":true,"paid":false,"status":"pending","reference":"X1"})"},
      {"capture unreadable", {.captureReply = "<html>"}, R"({"ok":true,"paid":false,"status":"approved","reference":"X1"})"},
      {"token refused", {.tokenStatus = 401, .tokenReply = "{}"}, R"({"ok":true,"paid":false,"status":"pending"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    paypal.Answer(c.script);
    EXPECT_EQ(Call("GET", "/api/kestro/customer-paypal/verify?orderId=X1").raw, c.expected);
  }
}

TEST_F(PayPalRoutesTest, VerifyUsesTheSandboxWhenTheModeSaysSoAndNeedsCredentials) {
  Configure({{"paypalMode", "  SandBox "}});
  paypalSandbox.Answer(PayPalScript{.orderStatus = "COMPLETED"});
  std::size_t liveBefore = paypal.Requests().size();
  EXPECT_EQ(Call("GET", "/api/kestro/customer-paypal/verify?orderId=S1").raw,
            R"({"ok":true,"paid":true,"status":"completed","reference":"S1"})");
  EXPECT_EQ(paypalSandbox.Requests().size(), 2u);  // token and order; a completed order is not captured again
  EXPECT_EQ(paypal.Requests().size(), liveBefore);

  Reply missing = Call("GET", "/api/kestro/customer-paypal/verify");
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(missing.raw, R"({"ok":false,"paid":false,"error":"Missing orderId."})");
  Configure({{"paypalClientId", ""}});
  Reply unset = Call("GET", "/api/kestro/customer-paypal/verify?orderId=S1");
  EXPECT_EQ(unset.status, 200);
  EXPECT_EQ(unset.raw, R"({"ok":false,"paid":false,"error":"Merchant PayPal credentials not configured."})");
}

}  // namespace
}  // namespace kodiva::testing
