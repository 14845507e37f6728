#pragma once
// The suite and a real ledger on a real API server, with fake desktop tools on PATH and a
// fixed clock.

#include "common/clock.h"
#include "suite/suite_ledger_fixture.h"
#include "support/fake_program.h"

namespace kodiva::testing {

class BackupApiFixture : public SuiteLedgerFixture {
 protected:
  BackupApiFixture() : SuiteLedgerFixture(StartLater{}), tools(dir.Path() / "fake-bin"), clock(1765879200) {
    tools.Add("notify-send", "exit 0");
    StartSuite();
  }
  ~BackupApiFixture() override { StopSuite(); }

  Json State() { return Call("GET", "/api/state").json; }

  std::int64_t AddUnit(const std::string& code, double rent) {
    Json body = {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code}, {"tenantPhone", "0712345678"}};
    EXPECT_EQ(Post("/api/unit", body).json["ok"], true) << code;
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", code}}).Int("id");
  }
  Json Pay(std::int64_t unitId, const std::string& code, double rent) {
    return Post("/api/receipt", {{"unitID", unitId}, {"mpesaCode", code}, {"rentKES", rent}}).json;
  }
  std::string DataFile(const std::string& name) const { return appDir + "data/" + name; }

  FakePrograms tools;
  ScopedClock clock;
};

}  // namespace kodiva::testing
