/*
 * Checks that the state document is reused while nothing it shows has changed and is rebuilt as
 * soon as something has. The tests take a document from the cache, change the ledger or the clock,
 * take another, and compare it with one built directly by BuildStateJson. The cache hands out
 * shared pointers, so the tests also cover how long a document lives while a caller holds it.
 */
#include "api/state_cache.h"

#include <gtest/gtest.h>

#include <functional>

#include "api/state_document.h"
#include "ledger/ledger_fixture.h"
#include "platform/sqlite.h"

namespace kodiva {
namespace {

class StateCacheTest : public testing::LedgerTest {
 protected:
  // Lives as long as one test, so what an earlier Get stored is what a later Get may reuse.
  StateDocumentCache cache_;
};

TEST_F(StateCacheTest, SendsTheSameDocumentWhileNothingChanges) {
  AddUnit("A-101", 15000, "Achieng Otieno");
  std::shared_ptr<const std::string> first = cache_.Get(db_);
  EXPECT_EQ(*first, BuildStateJson(db_));
  // Compares the pointers, not the texts: an equal document built a second time would fail here.
  EXPECT_EQ(cache_.Get(db_), first) << "built again though the ledger did not change";
}

// Whatever changes what the document shows, the next request gets a document built afresh.
TEST_F(StateCacheTest, EveryChangeReachesTheNextDocument) {
  struct Case {
    const char* what;
    std::function<void(TZidiDB& db, std::int32_t unitId)> change;
  };
  const Case cases[] = {
      {"a receipt through the ledger",
       [](TZidiDB& db, std::int32_t unitId) {
         TRentReceiptRecord receipt;
         std::string error;
         ASSERT_TRUE(db.RecordPayment(unitId, "Cash", "", 5000, 0, 0, "", receipt, error)) << error;
       }},
      {"a plain write on the ledger's connection",
       [](TZidiDB& db, std::int32_t) { ASSERT_FALSE(db.Write("UPDATE units SET tenant_name = 'Kamau';")); }},
      {"a commit by another connection",
       [](TZidiDB& db, std::int32_t) {
         // Opens the same database file a second time. The write does not pass through the
         // ledger's own connection, so the cache has to notice it by some other means.
         sql::Connection other(db.DatabasePath());
         other.Exec("UPDATE units SET tenant_name = 'Wanjiku Njeri';");
       }},
      {"the clock reaching the next minute",
       [](TZidiDB&, std::int32_t) { SetClockForTests([] { return testing::LocalTime(2025, 3, 15, 10, 31); }); }},
      {"the next day", [](TZidiDB&, std::int32_t) { SetClockForTests([] { return testing::LocalTime(2025, 3, 16); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the clock back at the start of each case, because two of the cases move it forward.
    SetClockForTests([] { return testing::LocalTime(2025, 3, 15); });
    // The ledger is kept between cases, so the unit is added in the first round and looked up by
    // its code after that.
    const std::int32_t unitId = UnitId("A-101") ? UnitId("A-101") : AddUnit("A-101", 15000, "Achieng Otieno");
    // Takes a copy of the text, since a rebuild may reuse the memory of a document nobody holds
    // any more.
    const std::string before = *cache_.Get(db_);
    c.change(db_, unitId);
    const std::string after = *cache_.Get(db_);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, BuildStateJson(db_));
  }
}

// A rebuilt document may reuse the old one's memory, but never while a reply still holds it.
TEST_F(StateCacheTest, ADocumentStillBeingSentIsNeverWrittenOver) {
  AddUnit("A-101", 15000, "Achieng Otieno");
  // Holding this pointer plays the part of a reply still on its way. The text is copied as well,
  // to compare with after the rebuild.
  std::shared_ptr<const std::string> beingSent = cache_.Get(db_);
  const std::string sentText = *beingSent;
  ASSERT_FALSE(db_.Write("UPDATE units SET tenant_name = 'Wanjiku Njeri';"));
  std::shared_ptr<const std::string> next = cache_.Get(db_);
  EXPECT_EQ(*beingSent, sentText);
  EXPECT_NE(*next, sentText);
  EXPECT_EQ(*next, BuildStateJson(db_));
}

TEST_F(StateCacheTest, NothingIsKeptFromInsideAnOpenTransaction) {
  AddUnit("A-101", 15000, "Achieng Otieno");
  const std::string settled = *cache_.Get(db_);
  WriteError outcome = db_.WriteAll([&](TZidiWrite& write) {
    write.Execute("UPDATE units SET tenant_name = 'Not Yet';");
    // Inside the transaction the document must show the uncommitted name.
    EXPECT_NE(*cache_.Get(db_), settled);
    // Throwing undoes the write, and the exception's text becomes the result of WriteAll.
    throw std::runtime_error("rolled back");
  });
  EXPECT_EQ(outcome, "rolled back");
  // Had the document from inside the transaction been kept, "Not Yet" would still show here
  // although it was never committed.
  EXPECT_EQ(*cache_.Get(db_), settled);
  EXPECT_EQ(*cache_.Get(db_), BuildStateJson(db_));
}

}  // namespace
}  // namespace kodiva
