#include "suite/payments/payment_requests.h"

#include <gtest/gtest.h>

#include "support/comma_decimal_locale.h"

namespace kodiva {
namespace {

TEST(PaymentRequestsTest, MinorUnitsRoundTheDecimalAmountHalfToEven) {
  struct Case {
    double amount;
    std::int64_t units;
  } cases[] = {
      {0.125, 12},    // a tie goes to the even neighbour
      {0.135, 14},
      {10.5, 1050},
      {2.675, 268},   // a tie as written, though the double lies just below it
      {1.005, 100},
      {1234.565, 123456},
      {0.126, 13},
      {0.1251, 13},   // above the half
      {0.004, 0},
      {1500, 150000},
      {1e12, 100000000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(MinorUnits(c.amount), c.units) << c.amount;
}

TEST(PaymentRequestsTest, OnlyPositiveAmountsWithinTheLedgersRangeArePayable) {
  EXPECT_TRUE(IsPayableAmount(0.01));
  EXPECT_TRUE(IsPayableAmount(1e12));
  EXPECT_FALSE(IsPayableAmount(0));
  EXPECT_FALSE(IsPayableAmount(-5));
  EXPECT_FALSE(IsPayableAmount(1e13));
}

TEST(PaymentRequestsTest, PayPalAmountsKeepAPointUnderACommaDecimalLocale) {
  testing::CommaDecimalLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale available";
  EXPECT_EQ(UsdAmountText(12.5), "12.50");
  EXPECT_EQ(PayPalOrderBody("Rent A1", UsdAmountText(1234.5)),
            R"({"intent":"CAPTURE","purchase_units":[{"description":"Rent A1","amount":{"currency_code":"USD",)"
            R"("value":"1234.50"}}],"application_context":{"shipping_preference":"NO_SHIPPING","user_action":"PAY_NOW"}})");
  EXPECT_NE(StkPromptReplyText("R", "+254700000001", 99.5).find(R"("amount":99.50,)"), std::string::npos);
}

TEST(PaymentRequestsTest, RequestBodiesCarryTheirFieldsInOrderAndEscaped) {
  PaystackCharge charge{"a@b.co", 1050, "KES", "MERCH_20251216120000_123", "+254712345678", "Rent \"A1\"", "kodiva"};
  EXPECT_EQ(PaystackChargeBody(charge),
            R"({"email":"a@b.co","amount":1050,"currency":"KES","reference":"MERCH_20251216120000_123",)"
            R"("mobile_money":{"phone":"+254712345678","provider":"mpesa"},)"
            R"("metadata":{"description":"Rent \"A1\"","app_slug":"kodiva"}})");
  EXPECT_EQ(PaystackCheckoutBody(charge),
            R"({"email":"a@b.co","amount":1050,"currency":"KES","reference":"MERCH_20251216120000_123"})");
  EXPECT_NE(PayPalOrderBody("Say \"hi\"\n", "1.00").find(R"("description":"Say \"hi\"\n",)"), std::string::npos);
  EXPECT_EQ(PaystackReference("20251216120000", 998), "MERCH_20251216120000_998");
  EXPECT_EQ(PayPalBasicAuthorization("client", "s3cret"), "Authorization: Basic Y2xpZW50OnMzY3JldA==");
  EXPECT_EQ(BearerAuthorization("tok"), "Authorization: Bearer tok");
}

TEST(PaymentRequestsTest, ReadsPaystacksTransactionLeniently) {
  auto paid = ReadPaystackVerification(
      R"({"status":true,"data":{"status":"SUCCESS","amount":20000005,"currency":"kes","gateway_response":"Approved"}})");
  ASSERT_TRUE(paid);
  EXPECT_TRUE(paid->paid);
  EXPECT_EQ(paid->currency, "KES");
  EXPECT_EQ(PaystackVerifyReplyText(*paid, "MERCH_1"),
            R"({"ok":true,"paid":true,"status":"success","reference":"MERCH_1","amount":200000.05,)"
            R"("gateway_response":"Approved"})");

  auto bare = ReadPaystackVerification(R"({"data":{"status":7,"amount":"12"}})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(PaystackVerifyReplyText(*bare, "R"),
            R"({"ok":true,"paid":false,"status":"pending","reference":"R","amount":0.00,"gateway_response":""})");

  for (const char* unusable : {"", "not json", "[1]", R"({"data":"x"})", R"({"status":true})"})
    EXPECT_FALSE(ReadPaystackVerification(unusable)) << unusable;
}

TEST(PaymentRequestsTest, TellsAnAcceptedPaystackReplyAndItsCheckoutLink) {
  EXPECT_TRUE(PaystackAccepted(R"({"status":true})"));
  EXPECT_FALSE(PaystackAccepted(R"({"status":"true"})"));
  EXPECT_FALSE(PaystackAccepted("oops"));
  EXPECT_EQ(PaystackAuthorizationUrl(R"({"status":true,"data":{"authorization_url":"https://pay/x"}})"),
            "https://pay/x");
  EXPECT_FALSE(PaystackAuthorizationUrl(R"({"status":false,"data":{"authorization_url":"https://pay/x"}})"));
  EXPECT_FALSE(PaystackAuthorizationUrl(R"({"status":true,"data":{}})"));
}

TEST(PaymentRequestsTest, ReadsPayPalsTokenOrderAndStatus) {
  std::string token;
  EXPECT_EQ(ReadPayPalToken(R"({"access_token":"A21"})", token), PayPalTokenReply::Granted);
  EXPECT_EQ(token, "A21");
  EXPECT_EQ(ReadPayPalToken(R"({"error":"invalid_client"})", token), PayPalTokenReply::Rejected);
  EXPECT_EQ(ReadPayPalToken("[]", token), PayPalTokenReply::Rejected);
  EXPECT_EQ(ReadPayPalToken("<html>", token), PayPalTokenReply::Unreadable);

  auto approval = ReadPayPalApproval(R"({"id":"5O1","links":[{"rel":"self","href":"s"},{"rel":"approve","href":"a1"},)"
                                     R"({"rel":"approve","href":"a2"}]})");
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->orderId, "5O1");
  EXPECT_EQ(approval->approveUrl, "a1");
  EXPECT_FALSE(ReadPayPalApproval(R"({"id":"5O1","links":[{"rel":"APPROVE","href":"a"}]})"));
  EXPECT_FALSE(ReadPayPalApproval(R"({"links":[{"rel":"approve","href":"a"}]})"));

  EXPECT_EQ(PayPalOrderStatus(R"({"status":"approved"})", "PENDING"), "APPROVED");
  EXPECT_EQ(PayPalOrderStatus(R"({"id":"x"})", "APPROVED"), "APPROVED");
  EXPECT_EQ(PayPalOrderStatus("broken", "PENDING"), "PENDING");
  EXPECT_EQ(PayPalVerifyReplyText("COMPLETED", "5O1"), R"({"ok":true,"paid":true,"status":"completed","reference":"5O1"})");
}

TEST(PaymentRequestsTest, RemovesEveryOccurrenceOfEachSecret) {
  EXPECT_EQ(WithoutSecrets("key sk_test_1 and sk_test_1, id pp-s", {"sk_test_1", "pp-s", ""}), "key  and , id ");
  EXPECT_EQ(WithoutSecrets("nothing to hide", {}), "nothing to hide");
}

}  // namespace
}  // namespace kodiva
