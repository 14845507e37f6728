#include <gtest/gtest.h>

#include "suite/payments/messages.h"
#include "suite/payments/payments_fixture.h"

namespace kodiva::testing {
namespace {

class PaymentReceiptTest : public PaymentsFixture {
 protected:
  PaymentReceiptTest() {
    Configure({{"paystackSecretKey", "sk_test_abc"}, {"paypalClientId", "id"}, {"paypalClientSecret", "pp-secret"}});
    unitId = AddUnit("A1", 10000, 10575);
  }

  // Paystack reports this transaction for every reference.
  void PaystackSays(const std::string& status, std::int64_t minorUnits, const std::string& currency = "KES") {
    paystack.Answer([=](const RecordedRequest&) {
      return CannedReply(200, Json({{"status", true},
                                    {"data", {{"status", status}, {"amount", minorUnits}, {"currency", currency}}}})
                                  .dump());
    });
  }
  Reply Record(const Json& body) { return Post("/api/kestro/customer-payment/receipt", body); }
  Json Receipt() {
    TZidiQuery row = db->NewQuery("SELECT * FROM rent_receipts ORDER BY id DESC LIMIT 1;");
    if (row.Eof()) return Json();
    return {{"code", row.Text("mpesa_code")}, {"mode", row.Text("payment_mode")}, {"rent", row.Real("rent_paid_kes")},
            {"utility", row.Real("utility_paid_kes")}, {"total", row.Real("total_paid_kes")},
            {"balanceAfter", row.Real("balance_after_kes")}};
  }

  std::int64_t unitId = 0;
};

TEST_F(PaymentReceiptTest, ASuccessfulPaystackPaymentBecomesOneReceiptAndOnlyOne) {
  PaystackSays("success", 1057500);
  // The browser's figure is not the payment's: Paystack's amount is recorded.
  Json body = {{"gateway", "paystack"}, {"reference", " merch_20251216120000_123 "}, {"unitID", unitId}, {"amountKes", 99}};
  Reply first = Record(body);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.json["ok"], true);
  EXPECT_EQ(first.json["receiptNo"], "RNT-2025-0001");
  EXPECT_EQ(first.json["totalFormatted"], "KES 10,575.00");
  EXPECT_NE(first.json["officialHTML"].get<std::string>().find("MERCH_20251216120000_123"), std::string::npos);
  EXPECT_EQ(Receipt(), Json({{"code", "MERCH_20251216120000_123"}, {"mode", "Paystack"}, {"rent", 10000.0},
                             {"utility", 575.0}, {"total", 10575.0}, {"balanceAfter", 0.0}}));
  EXPECT_EQ(paystack.Requests().back().target, "/transaction/verify/merch_20251216120000_123");

  Reply again = Record(body);
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.json, Json({{"ok", false},
                              {"error", "DUPLICATE BLOCKED: M-Pesa code \"MERCH_20251216120000_123\" was already "
                                        "receipted on RNT-2025-0001!"}}));
  EXPECT_EQ(ReceiptCount(), 1);
}

TEST_F(PaymentReceiptTest, AnUnconfirmedPaymentIsNeverRecorded) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {"pending at Paystack", [&] { PaystackSays("ongoing", 100000); },
       {{"gateway", "paystack"}, {"reference", "R1"}, {"unitID", unitId}}, 422, payments_msg::NotConfirmed("ongoing")},
      {"failed at Paystack", [&] { PaystackSays("failed", 100000); },
       {{"gateway", "paystack"}, {"reference", "R1"}, {"unitID", unitId}}, 422, payments_msg::NotConfirmed("failed")},
      {"paid in dollars", [&] { PaystackSays("success", 100000, "usd"); },
       {{"gateway", "paystack"}, {"reference", "R1"}, {"unitID", unitId}}, 422, payments_msg::OnlyKesReceipts("USD")},
      {"Paystack unreachable", [&] { env.Set("KESTRO_PAYSTACK_BASE", "http://127.0.0.1:9"); },
       {{"gateway", "paystack"}, {"reference", "R1"}, {"unitID", unitId}}, 502, payments_msg::kCannotConfirm},
      {"no such unit", [&] { env.Set("KESTRO_PAYSTACK_BASE", paystack.BaseUrl()); PaystackSays("success", 100000); },
       {{"gateway", "paystack"}, {"reference", "R1"}, {"unitID", 999}}, 422,
       "Please register and select a house or unit first."},
      {"approved but not captured", [&] {
         paypal.Answer([](const RecordedRequest& r) {
           if (r.target == "/v1/oauth2/token") return CannedReply(200, R"({"access_token":"T"})");
           return CannedReply(200, R"({"status":"APPROVED"})");  // the capture leaves it approved
         }); },
       {{"gateway", "paypal"}, {"reference", "5O1"}, {"unitID", unitId}, {"amountKes", 1300}}, 422,
       payments_msg::NotConfirmed("approved")},
      {"PayPal without a shilling amount", [] {},
       {{"gateway", "paypal"}, {"reference", "5O1"}, {"unitID", unitId}}, 422, payments_msg::kEnterKesAmount},
      {"no reference", [] {}, {{"gateway", "paystack"}, {"reference", "  "}, {"unitID", unitId}}, 422,
       payments_msg::kMissingReference},
      {"unknown gateway", [] {}, {{"gateway", "mpesa"}, {"reference", "R1"}, {"unitID", unitId}}, 422,
       payments_msg::kChooseGateway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    Reply reply = Record(c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}}));
  }
  EXPECT_EQ(ReceiptCount(), 0);
  EXPECT_EQ(db->NewQuery("SELECT balance_kes FROM units WHERE id = :id;", {{"id", unitId}}).Real("balance_kes"), 10575);
}

TEST_F(PaymentReceiptTest, ACapturedPayPalOrderIsRecordedForTheShillingsCredited) {
  paypal.Answer([](const RecordedRequest& r) {
    if (r.target == "/v1/oauth2/token") return CannedReply(200, R"({"access_token":"T"})");
    if (r.target.ends_with("/capture")) return CannedReply(201, R"({"status":"COMPLETED"})");
    return CannedReply(200, R"({"status":"APPROVED"})");
  });
  Reply reply = Record({{"gateway", "PayPal"}, {"reference", "5O190127TN364715T"}, {"unitID", unitId},
                            {"amountKes", 12000}});
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.json["totalFormatted"], "KES 12,000.00");
  EXPECT_EQ(Receipt(), Json({{"code", "5O190127TN364715T"}, {"mode", "PayPal"}, {"rent", 10000.0}, {"utility", 2000.0},
                             {"total", 12000.0}, {"balanceAfter", -1425.0}}));
  EXPECT_EQ(Record({{"gateway", "paypal"}, {"reference", "5o190127tn364715t"}, {"unitID", unitId}, {"amountKes", 1}})
                .status,
            422);
  EXPECT_EQ(ReceiptCount(), 1);
}

}  // namespace
}  // namespace kodiva::testing
