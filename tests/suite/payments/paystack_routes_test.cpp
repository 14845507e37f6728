#include <gtest/gtest.h>

#include <regex>

#include "suite/payments/messages.h"
#include "suite/payments/payments_fixture.h"

namespace kodiva::testing {
namespace {

// Shared by the Authorization checks and by the verify case where Paystack repeats the key and the
// reply must come back without it.
constexpr const char* kSecret = "sk_test_0123456789abcdef";

class PaystackRoutesTest : public PaymentsFixture {
 protected:
  // The blanks around the key and the lower-case currency matter: the tests expect the bare key
  // after "Bearer " and "KES" in the request, so both values must be normalised on the way.
  PaystackRoutesTest() { Configure({{"paystackSecretKey", std::string("  ") + kSecret + " "}, {"paystackCurrency", "kes"}}); }

  // Paystack refuses the STK prompt with stkStatus, and offers this checkout link.
  void AnswerCharges(int stkStatus, const std::string& stkReply, const std::string& checkoutReply) {
    // Captures by copy because the handler runs after this method has returned, when string
    // arguments built from literals are already destroyed.
    paystack.Answer([=](const RecordedRequest& request) {
      if (request.target == "/charge") return CannedReply(stkStatus, stkReply);
      if (request.target == "/transaction/initialize") return CannedReply(200, checkoutReply);
      return CannedReply(404, "{}");
    });
  }

  // A missing reference reads as null and get then throws, so a reply without one fails the test
  // instead of yielding an empty string.
  static std::string Reference(const std::string& body) {
    return Json::parse(body)["reference"].get<std::string>();
  }
};

TEST_F(PaystackRoutesTest, SendsTheStkPromptAsSpecifiedAndAnswersWithItsReference) {
  AnswerCharges(200, R"({"status":true,"data":{"status":"send_otp"}})", "{}");
  // 10.125 is exact in binary, so it is a true tie: the expected 10.12, sent as 1012 minor units,
  // rules out rounding half up. The phone must lose its spaces and swap the leading 0 for +254.
  Reply reply = Post("/api/kestro/customer-paystack/charge",
                         {{"amount", 10.125}, {"phone", "0712 345 678"}, {"email", "  tenant@example.com "},
                          {"description", " Rent A1 "}});
  ASSERT_EQ(reply.status, 200) << reply.raw;
  const std::string reference = reply.json["reference"];
  // The day is fixed in the pattern while the six digits after it are free, so this holds only
  // while the route's clock stands on that day.
  EXPECT_TRUE(std::regex_match(reference, std::regex("MERCH_20251216\\d{6}_\\d{3}"))) << reference;
  const int number = std::stoi(reference.substr(reference.size() - 3));
  // The suffix runs from 100 to 998, so it has three digits without zero padding, and 999 is out
  // of range.
  EXPECT_GE(number, 100);
  EXPECT_LE(number, 998);
  EXPECT_EQ(reply.raw, R"({"ok":true,"reference":")" + reference +
                           R"(","phone":"+254712345678","amount":10.12,"message":"M-Pesa STK prompt sent to customer )"
                           R"((+254712345678). Watching for confirmation..."})");

  std::vector<RecordedRequest> sent = paystack.Requests();
  // Exactly one request also proves that an accepted prompt does not go on to open a hosted
  // checkout.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].Header("Authorization"), std::string("Bearer ") + kSecret);
  EXPECT_EQ(sent[0].Header("Accept"), "application/json");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].body, CrLfBody(R"({"email":"tenant@example.com","amount":1012,"currency":"KES","reference":")" +
                                   reference +
                                   R"(","mobile_money":{"phone":"+254712345678","provider":"mpesa"},)"
                                   R"("metadata":{"description":"Rent A1","app_slug":"kodiva"}})"));
}

TEST_F(PaystackRoutesTest, FallsBackToTheHostedCheckoutWithTheSameReference) {
  struct Case {
    const char* label;
    Json body;
    int stkStatus;
    const char* stkReply;
    // Prompt requests expected ahead of the checkout request: 1 when the prompt is tried and
    // fails, 0 when it is skipped because of hostedOnly or an unusable phone.
    std::size_t stkRequests;
  } cases[] = {
      {"refused prompt", {{"amount", 1500}, {"phone", "0712345678"}}, 400, R"({"status":false,"message":"No"})", 1},
      {"unreadable prompt reply", {{"amount", 1500}, {"phone", "0712345678"}}, 200, "<html>", 1},
      {"hosted only", {{"amount", 1500}, {"phone", "0712345678"}, {"hostedOnly", true}}, 200, R"({"status":true})", 0},
      {"no phone", {{"amount", 1500}, {"phone", "n/a"}}, 200, R"({"status":true})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Requests of earlier cases stay recorded. The first two cases send two each, so the third
    // starts at 4 and drops that many before checking its own.
    std::size_t before = paystack.Requests().size();
    AnswerCharges(c.stkStatus, c.stkReply, R"({"status":true,"data":{"authorization_url":"https://checkout.example/abc"}})");
    Reply reply = Post("/api/kestro/customer-paystack/charge", c.body);
    ASSERT_EQ(reply.status, 200) << reply.raw;
    const std::string reference = Reference(reply.raw);
    EXPECT_EQ(reply.raw, R"({"ok":true,"fallback_checkout":true,"reference":")" + reference +
                             R"(","authorization_url":"https://checkout.example/abc","message":"Paystack checkout link )"
                             R"(ready. Watching live for customer payment confirmation..."})");
    std::vector<RecordedRequest> sent = paystack.Requests();
    sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
    ASSERT_EQ(sent.size(), c.stkRequests + 1);
    EXPECT_EQ(sent.back().target, "/transaction/initialize");
    // With no email in the body a default address is sent, and 1500 becomes 150000 minor units.
    // Unlike the prompt, this body has no mobile_money or metadata.
    EXPECT_EQ(sent.back().body,
              CrLfBody(R"({"email":"customer@kodiva.co.ke","amount":150000,"currency":"KES","reference":")" + reference +
                       R"("})"));
    if (c.stkRequests) {
      // The front request is the prompt only if one was sent; it must carry the same reference as
      // the checkout that replaced it.
      EXPECT_NE(sent.front().body.find(reference), std::string::npos);
    }
  }
}

TEST_F(PaystackRoutesTest, RefusesWithoutKeyOrAmountAndWhenPaystackRefusesBoth) {
  AnswerCharges(400, R"({"status":false})", R"({"status":false,"message":"Invalid key"})");
  Reply refused = Post("/api/kestro/customer-paystack/charge", {{"amount", 100}, {"phone", "0712345678"}});
  EXPECT_EQ(refused.status, 502);
  EXPECT_EQ(refused.json, Json({{"ok", false}, {"error", payments_msg::kPaystackRejected}}));

  // Zero, negative, text and absent amounts share one refusal; the string "100" is not converted
  // to a number.
  for (const Json& body : {Json{{"amount", 0}}, Json{{"amount", -3}}, Json{{"amount", "100"}}, Json::object()}) {
    Reply reply = Post("/api/kestro/customer-paystack/charge", body);
    EXPECT_EQ(reply.status, 422) << body;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", "Enter a payment amount greater than zero."}})) << body;
  }
  EXPECT_EQ(Post("/api/kestro/customer-paystack/charge", {{"amount", 1e15}}).json["error"], payments_msg::kAmountTooLarge);

  Configure({{"paystackSecretKey", "   "}});
  // The refused charge above has already left requests behind, so the proof that nothing was sent
  // is an unchanged count, not zero.
  std::size_t before = paystack.Requests().size();
  Reply missing = Post("/api/kestro/customer-paystack/charge", {{"amount", 100}});
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(missing.json["error"], payments_msg::kPaystackKeyMissing);
  EXPECT_EQ(paystack.Requests().size(), before);
}

TEST_F(PaystackRoutesTest, VerifyReportsPaystacksStatusAndReadsEveryFailureAsPending) {
  struct Case {
    const char* label;
    int status;
    // Paystack's amounts are in minor units: 20000005 must come back as 200000.05. An HTTP 400
    // that still has a data object is reported from that data; without readable data the reply
    // shrinks to a bare pending.
    std::string reply;
    std::string expected;
  } cases[] = {
      {"success", 200,
       R"({"status":true,"data":{"status":"success","amount":20000005,"gateway_response":"Approved"}})",
       R"({"ok":true,"paid":true,"status":"success","reference":"MERCH_1","amount":200000.05,"gateway_response":"Approved"})"},
      {"pending", 200, R"({"status":true,"data":{"status":"ongoing","amount":150000}})",
       R"({"ok":true,"paid":false,"status":"ongoing","reference":"MERCH_1","amount":1500.00,"gateway_response":""})"},
      {"failed", 200, R"({"status":true,"data":{"status":"Failed","amount":150000,"gateway_response":"Declined"}})",
       R"({"ok":true,"paid":false,"status":"failed","reference":"MERCH_1","amount":1500.00,"gateway_response":"Declined"})"},
      {"secret echoed back", 400,
       std::string(R"({"status":false,"data":{"status":"abandoned","gateway_response":"Bad key )") + kSecret + R"("}})",
       R"({"ok":true,"paid":false,"status":"abandoned","reference":"MERCH_1","amount":0.00,"gateway_response":"Bad key "})"},
      {"no data", 404, R"({"status":false,"message":"Transaction reference not found"})",
       R"({"ok":true,"paid":false,"status":"pending"})"},
      {"unreadable", 502, "Bad gateway", R"({"ok":true,"paid":false,"status":"pending"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The captured case lives in the array, which outlasts the loop, so the last handler can still
    // answer the request after it.
    paystack.Answer([&](const RecordedRequest&) { return CannedReply(c.status, c.reply); });
    Reply reply = Call("GET", "/api/kestro/customer-paystack/verify?reference=MERCH_1");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.raw, c.expected);
  }
  // The parameter name matches in any letter case. Its value is not decoded first, so the % of %20
  // itself becomes %25, giving %2520.
  Call("GET", "/api/kestro/customer-paystack/verify?x=1&Reference=%20a/b+");
  const RecordedRequest last = paystack.Requests().back();
  EXPECT_EQ(last.method, "GET");
  EXPECT_EQ(last.target, "/transaction/verify/%2520a%2Fb%2B");  // the raw query value, encoded once
  EXPECT_EQ(last.Header("Authorization"), std::string("Bearer ") + kSecret);
  EXPECT_TRUE(last.body.empty());
}

TEST_F(PaystackRoutesTest, VerifyRefusesWithoutReferenceOrKeyAndSurvivesAnOutage) {
  Reply missing = Call("GET", "/api/kestro/customer-paystack/verify?reference=");
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(missing.raw, R"({"ok":false,"paid":false,"error":"Missing reference."})");

  // Points the route at a loopback port where no server is expected. A failed connection must read
  // as pending, since it says nothing about whether the customer paid.
  env.Set("KESTRO_PAYSTACK_BASE", "http://127.0.0.1:9");
  Reply outage = Call("GET", "/api/kestro/customer-paystack/verify?reference=MERCH_1");
  EXPECT_EQ(outage.status, 200);
  EXPECT_EQ(outage.raw, R"({"ok":true,"paid":false,"status":"pending"})");

  // The base address is still unreachable here, so the 422 shows that a missing key is not
  // mistaken for an outage and reported as pending.
  Configure({{"paystackSecretKey", ""}});
  Reply unset = Call("GET", "/api/kestro/customer-paystack/verify?reference=MERCH_1");
  EXPECT_EQ(unset.status, 422);
  EXPECT_EQ(unset.raw, R"({"ok":false,"paid":false,"error":"Merchant Paystack Secret Key not configured."})");
}

}  // namespace
}  // namespace kodiva::testing
