// The real server killed with SIGKILL while receipts are being written over HTTP, again and
// again: what it acknowledged must survive, and the books must still add up.
//
// KODIVA_CRASH_ROUNDS sets the number of kill rounds (default 30); KODIVA_CRASH_SEED repeats
// the kill moments of an earlier run (the seed is printed with every failure).

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ledger/zidi_db.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::ChildProcess;
using Json = nlohmann::ordered_json;

const std::string kExecutable = std::string(KODIVA_DIST_DIR) + "/kodiva";
const std::string kListeningAt = "[KestroCode] Local engine listening at http://127.0.0.1:";
constexpr int kUnits = 4;
constexpr int kWriters = 4;

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

struct Acknowledged {
  std::string receiptNo, code;
  std::int64_t unitId;
  double rent, utility, deposit;
};

class CrashSafetyTest : public ::testing::Test {
 protected:
  // Starts the server on the app folder and returns the port it announced (0 on failure).
  std::uint16_t Start() {
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        kExecutable, "--headless", "--port", std::to_string(preferredPort_), "--app-dir", app_.Path().string()});
    auto line = server_->ReadLine();
    if (!line || !line->starts_with(kListeningAt)) return 0;
    return static_cast<std::uint16_t>(std::stoi(line->substr(kListeningAt.size())));
  }
  void Kill() {
    server_->Signal(SIGKILL);
    server_->Wait();
    server_.reset();
  }

  // Every check on the database as the killed server left it.
  void CheckBooks(const std::vector<Acknowledged>& acknowledged) {
    TZidiDB db(app_ / "data/kodiva.sqlite3");
    EXPECT_EQ(db.NewQuery("PRAGMA integrity_check;").Text("integrity_check"), "ok");
    auto distinct = db.NewQuery(
        "SELECT COUNT(*) AS n, COUNT(DISTINCT receipt_no) AS nos, COUNT(mpesa_code) AS codes, "
        "COUNT(DISTINCT mpesa_code) AS distinct_codes FROM rent_receipts;");
    EXPECT_EQ(distinct.Int("nos"), distinct.Int("n"));
    EXPECT_EQ(distinct.Int("distinct_codes"), distinct.Int("codes"));
    EXPECT_EQ(distinct.Int("codes"), distinct.Int("n"));  // every receipt here carries a code

    for (const Acknowledged& a : acknowledged) {
      auto row = db.NewQuery("SELECT * FROM rent_receipts WHERE receipt_no = :n;", {{"n", a.receiptNo}});
      ASSERT_FALSE(row.Eof()) << "acknowledged receipt lost: " << a.receiptNo;
      EXPECT_EQ(row.Text("mpesa_code"), a.code);
      EXPECT_EQ(row.Int("unit_id"), a.unitId);
      EXPECT_EQ(row.Real("rent_paid_kes"), a.rent);
      EXPECT_EQ(row.Real("utility_paid_kes"), a.utility);
      EXPECT_EQ(row.Real("deposit_paid_kes"), a.deposit);
    }
    // Each unit started at zero: its balance and deposit are exactly what its receipts say.
    for (auto q = db.NewQuery(
             "SELECT u.id, u.balance_kes, u.deposit_held, "
             "COALESCE((SELECT SUM(rent_paid_kes + utility_paid_kes) FROM rent_receipts r WHERE r.unit_id = u.id), 0) "
             "AS paid, COALESCE((SELECT SUM(deposit_paid_kes) FROM rent_receipts r WHERE r.unit_id = u.id), 0) "
             "AS deposits FROM units u;");
         !q.Eof(); q.Next()) {
      EXPECT_EQ(q.Real("balance_kes"), -q.Real("paid")) << "unit " << q.Int("id");
      EXPECT_EQ(q.Real("deposit_held"), q.Real("deposits")) << "unit " << q.Int("id");
    }
  }

  testing::TempDir app_;
  std::uint16_t preferredPort_ = testing::FreePort();
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(CrashSafetyTest, AcknowledgedReceiptsSurviveSigkillDuringConcurrentWrites) {
  const unsigned rounds = EnvNumber("KODIVA_CRASH_ROUNDS", 30);
  const unsigned seed = EnvNumber("KODIVA_CRASH_SEED", std::random_device{}());
  SCOPED_TRACE("KODIVA_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);

  std::uint16_t port = Start();
  ASSERT_NE(port, 0);
  for (int u = 1; u <= kUnits; ++u) {
    Json unit = {{"unitCode", "A" + std::to_string(u)}, {"monthlyRent", 10000}, {"tenantName", "Tenant"},
                 {"tenantPhone", "07120000" + std::to_string(10 + u)}};
    ASSERT_EQ(testing::Post(port, "/api/unit", unit.dump()).body, R"({"ok":true})");
  }

  std::vector<Acknowledged> acknowledged;
  std::mutex acknowledgedLock;
  for (unsigned round = 0; round < rounds; ++round) {
    if (round > 0) {
      port = Start();
      ASSERT_NE(port, 0) << "round " << round;
    }
    std::atomic<bool> serverGone{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w, writerSeed = random()] {
        std::mt19937 own(writerSeed);
        for (int n = 0; !serverGone; ++n) {
          Acknowledged a{"", "C" + std::to_string(round) + "W" + std::to_string(w) + "N" + std::to_string(n),
                         1 + static_cast<std::int64_t>(own() % kUnits), static_cast<double>(1 + own() % 5000),
                         static_cast<double>(own() % 800), static_cast<double>(own() % 3 == 0 ? own() % 2000 : 0)};
          Json body = {{"unitID", a.unitId}, {"paymentMode", "M-Pesa Paybill"}, {"mpesaCode", a.code},
                       {"rentKES", a.rent},  {"utilityKES", a.utility},           {"depositKES", a.deposit}};
          try {
            auto reply = testing::Post(port, "/api/receipt", body.dump());
            Json json = Json::parse(reply.body, nullptr, false);
            if (reply.status != 200 || !json.is_object() || json.value("ok", false) != true) {
              ADD_FAILURE() << "refused while the server ran: " << reply.body.substr(0, 200);
              return;
            }
            a.receiptNo = json["receiptNo"].get<std::string>();
            std::lock_guard lock(acknowledgedLock);
            acknowledged.push_back(a);
          } catch (const std::exception&) {
            return;  // the server is gone; whatever it did not answer was never acknowledged
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 300));
    Kill();
    serverGone = true;
    for (auto& t : writers) t.join();
    CheckBooks(acknowledged);
    if (HasFailure()) FAIL() << "after round " << round << " with " << acknowledged.size() << " acknowledged";
  }
  EXPECT_GT(acknowledged.size(), 0u);  // receipts were being written when the kills landed
}

}  // namespace
}  // namespace kodiva
