// The routes that bring real data in and out: the portal's Paybill statement, units and tenants
// from a file, and the MRI filing schedule.
#include <fstream>
#include <sstream>

#include "api/api_fixture.h"
#include "documents/messages.h"
#include "ledger/messages.h"
#include "ledger/units_import.h"

namespace kodiva {
namespace {

using testing::Json;
using testing::LedgerApiFixture;
using testing::ReadFile;

class RealDataRoutesTest : public LedgerApiFixture {};

TEST_F(RealDataRoutesTest, PortalStatementReplyAddsTheSkippedRowsAndNeitherFormatGetsTheSentence) {
  AddUnit("A1", 10000, {{"tenantPhone", "0712345123"}});
  // The path is built from the source folder, so the test finds its statement whatever directory
  // it is run from.
  std::string statement = ReadFile(std::string(KODIVA_SOURCE_DIR) + "/tests/fixtures/mpesa_org_statement.csv");
  auto reply = Call("/api/import-paybill", Json{{"csvText", statement}});
  ASSERT_EQ(reply.json["ok"], true) << reply.raw;
  // A1 by account twice and by masked phone once; B4 by its account is parked as no such unit exists.
  EXPECT_EQ(reply.json["matched"], 3);
  // The three groups add up to the rows the reply accounts for: 3 matched, 3 parked and 5 skipped,
  // 11 in all.
  EXPECT_EQ(reply.json["unmatched"], 3);
  EXPECT_EQ(reply.json["dupes"], 0);
  EXPECT_EQ(reply.json["skipped"], 5);
  ASSERT_EQ(reply.json["skippedRows"].size(), 5u);
  EXPECT_EQ(reply.json["skippedRows"][0],
            Json({{"line", 11}, {"code", "RCA1000005"}, {"reason", msg::StatementRowNotCompleted("Failed")}}));
  std::vector<std::string> keys;
  for (auto& [key, value] : reply.json.items()) keys.push_back(key);
  // The two skipped fields come last, after the four that a plain statement's reply has.
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "matched", "unmatched", "dupes", "skipped", "skippedRows"}));

  auto neither = Call("/api/import-paybill", Json{{"csvText", "Date,Description,Amount\n2025-01-01,Rent,100\n"}});
  EXPECT_EQ(neither.json, Json({{"ok", false}, {"error", msg::kStatementNotRecognised}}));
}

TEST_F(RealDataRoutesTest, UnitsImportChecksThenWritesAndRefusesLargeBodies) {
  const std::string file = "Unit Code,Tenant Name,Tenant Phone,Monthly Rent\nA1,Ann,0712000001,5000\nB2,Ben,77,6000\n";
  auto check = Call("/api/units-import-check", Json{{"csvText", file}});
  ASSERT_EQ(check.json["ok"], true) << check.raw;
  EXPECT_EQ(check.json["newCount"], 1);
  EXPECT_EQ(check.json["refusedCount"], 1);
  EXPECT_EQ(check.json["rows"][1]["action"], "refused");
  EXPECT_EQ(check.json["rows"][1]["line"], 3);
  EXPECT_EQ(check.json["rows"][1]["reason"], msg::UnitImportBadPhone("77"));
  EXPECT_EQ(check.json["notes"].size(), 4u);
  // The check is a dry run: it sorts the rows into new and refused but stores no unit.
  EXPECT_EQ(Count("units"), 0);

  auto written = Call("/api/units-import", Json{{"csvText", file}});
  ASSERT_EQ(written.json["ok"], true) << written.raw;
  // The import goes ahead with the good rows: A1 is stored although B2 in the same file is
  // refused.
  EXPECT_EQ(written.json["written"], 1);
  EXPECT_EQ(Count("units"), 1);

  // One byte over the limit. The text has no valid header either, so getting the size message
  // shows that the length is tested before the columns are looked for.
  std::string large(kUnitImportMaxBytes + 1, 'x');
  for (const char* path : {"/api/units-import-check", "/api/units-import"})
    EXPECT_EQ(Call(path, Json{{"csvText", large}}).json, Json({{"ok", false}, {"error", msg::kUnitImportTooLarge}}))
        << path;
  // Both missing columns are named in one message, so the user can correct the header in one go.
  EXPECT_EQ(Call("/api/units-import", Json{{"csvText", "Tenant Name\nAnn\n"}}).json["error"],
            msg::UnitImportHeaderMissing({"Unit Code", "Monthly Rent"}));

  auto tmpl = Call("/api/units-template", "", "GET");
  EXPECT_EQ(tmpl.json["csvText"], msg::UnitImportTemplate());
  // This template ends its header with a plain line feed, whereas the Paybill template ends with
  // CR LF.
  EXPECT_EQ(ReadFile(tmpl.json["csvPath"].get<std::string>()),
            "Unit Code,Tenant Name,Tenant Phone,Monthly Rent,Service Charge,Opening Meter Reading,Deposit Held,"
            "Opening Balance\n");
}

TEST_F(RealDataRoutesTest, TheScheduleIsPreviewedAndExportedForTheChosenYear) {
  auto preview = Call("/api/report-preview", Json{{"kind", "mrischedule"}, {"year", 2024}});
  EXPECT_NE(preview.json["reportHTML"].get<std::string>().find(docmsg::MriScheduleTitle(2024)), std::string::npos);
  // Asks for a different year from the preview above, so the title shows that the year comes from
  // this request. The file name carries the kind but not the year.
  auto exported = Call("/api/export-reports", Json{{"kind", "mrischedule"}, {"year", 2023}});
  EXPECT_EQ(exported.json["htmlPath"], dir.Path().string() + "/exports/official_property_mrischedule.html");
  EXPECT_NE(ReadFile(exported.json["htmlPath"].get<std::string>()).find(docmsg::MriScheduleTitle(2023)),
            std::string::npos);
}

}  // namespace
}  // namespace kodiva
