/*
 * Checks the yearly rent tax schedule by writing receipts into a real ledger, computing the
 * schedule from them and comparing it with figures worked out again from the same rows.
 * RentByMonth is that second source: each test feeds one set of rows to Add, which stores them,
 * and to RentByMonth, which sums them. The computed struct is checked first, then the HTML page
 * built from the same database. The rows sit on the edges of the two bands, so one cent decides
 * the result.
 */
#include <array>
#include <cstdio>
#include <fstream>
#include <map>

#include "documents/messages.h"
#include "documents/number_text.h"
#include "html_check.h"
#include "ledger/mri_schedule.h"
#include "report_fixture.h"

namespace kodiva {
namespace {

using testing::CountOf;
using testing::FirstOutOfOrder;
using testing::TagBalanceFault;

// One receipt as a test states it. The text of createdAt must run "YYYY-MM-DD hh:mm:ss", because
// RentByMonth takes year and month from fixed positions.
struct ReceiptRow {
  std::string createdAt;
  double rent, utility, deposit;
};

class MriScheduleTest : public testing::ReportFixture {
 protected:
  // The base class constructor has run by the time this initializer does, so the database is open
  // and the unit can be inserted. All receipts of a test hang on this one unit.
  std::int64_t unit = AddUnit("A1", true, "Jane", 50000, 0, 0);
  int next = 0;

  // The counter lives in the fixture, so a test that calls Add several times still gives each
  // receipt its own number. The balance after payment is stored as 0 for every row.
  void Add(const std::vector<ReceiptRow>& rows) {
    for (const ReceiptRow& r : rows)
      AddReceipt("RCT-" + std::to_string(++next), unit, "Jane", "Cash", "", r.rent, r.utility, r.deposit, 0,
                 r.createdAt);
  }

  // What the schedule must say, worked out here from the rows themselves.
  static std::map<int, double> RentByMonth(const std::vector<ReceiptRow>& rows, const std::string& year) {
    // Months without receipts are missing from the map; a later read with [] adds them as 0. For
    // "2024-09-05" the two characters at position 5 are "09", read as decimal 9. Utility and
    // deposit are left out, since only rent counts.
    std::map<int, double> rent;
    for (const ReceiptRow& r : rows)
      if (r.createdAt.starts_with(year)) rent[std::stoi(r.createdAt.substr(5, 2))] += r.rent;
    return rent;
  }
};

// A year whose running total reaches the upper band exactly in November and passes it by one
// cent in December, with receipts of the years either side that must not count.
const std::vector<ReceiptRow> kYear2024 = [] {
  // These two lie one second outside 2024 on either side, so a year filter that is off at an edge
  // adds 900,000 or 700,000 to the totals.
  std::vector<ReceiptRow> rows = {{"2023-12-31 23:59:59", 900000, 0, 0}, {"2025-01-01 00:00:00", 700000, 0, 0}};
  for (int m = 1; m <= 10; ++m) {
    char day[32];
    std::snprintf(day, sizeof day, "2024-%02d-05 09:00:00", m);
    // With the second receipt below, each month has 1,400,000 of rent, so ten months give
    // 14,000,000. The utility amounts and January's deposit are there to show up as an error if
    // they are counted as rent.
    rows.push_back({day, 1000000, 2500, m == 1 ? 30000.0 : 0.0});
    std::snprintf(day, sizeof day, "2024-%02d-28 17:30:00", m);
    rows.push_back({day, 400000, 1500, 0});
  }
  rows.push_back({"2024-11-15 10:00:00", 1000000, 0, 0});  // running total exactly 15,000,000
  rows.push_back({"2024-12-01 08:00:00", 0.01, 800, 0});   // passes it
  return rows;
}();

TEST_F(MriScheduleTest, MonthsAmountsAndDueDatesFollowTheReceiptsAcrossTheUpperBand) {
  Add(kYear2024);
  std::map<int, double> expected = RentByMonth(kYear2024, "2024");

  // The schedule is computed from what the database returns, not from kYear2024, so the query's
  // grouping by month is tested as well.
  TMriSchedule s = ComputeMriSchedule(2024, RentReceivedByMonth(db, 2024));
  ASSERT_EQ(s.months.size(), 12u);
  double running = 0;
  for (const TMriMonth& m : s.months) {
    // The running total is added up in month order, starting from 0, so the comparison also fails
    // if the months come out of order.
    running += expected[m.month];
    EXPECT_DOUBLE_EQ(m.grossRent, expected[m.month]) << m.month;
    EXPECT_DOUBLE_EQ(m.mriDue, expected[m.month] * 0.075) << m.month;
    EXPECT_DOUBLE_EQ(m.runningTotal, running) << m.month;
  }
  // Tax for a month falls due on the 20th of the next one. December is the case that must roll
  // over into January of the following year.
  EXPECT_EQ(s.months[0].dueDate, "2024-02-20");
  EXPECT_EQ(s.months[10].dueDate, "2024-12-20");
  EXPECT_EQ(s.months[11].dueDate, "2025-01-20");
  EXPECT_DOUBLE_EQ(s.months[10].runningTotal, 15000000);
  // November ends exactly on 15,000,000 and does not count as passing; the extra 0.01 in December
  // does. A comparison that included the limit would give 11 here.
  EXPECT_EQ(s.monthPassingUpperBand, 12);
  EXPECT_FALSE(s.belowLowerBand);
  EXPECT_DOUBLE_EQ(s.totalMri, running * 0.075);

  std::string html = formatter.BuildReportHtml("mrischedule", 1, 2024);
  EXPECT_EQ(TagBalanceFault(html), "");
  EXPECT_NE(html.find(docmsg::MriScheduleTitle(2024)), std::string::npos);
  // The number joins the schedule's year with the day it is made, which the fixture's clock holds
  // at 2025-03-05.
  EXPECT_NE(html.find("MFS-2024-20250305"), std::string::npos);
  EXPECT_NE(html.find(HtmlEscape(docmsg::MriPassesUpperBand("December", 2024))), std::string::npos);
  // Exactly one occurrence, so the short warning cannot be repeated on other rows.
  EXPECT_EQ(CountOf(html, HtmlEscape(docmsg::MriPassesUpperBandShort())), 1u);
  // Only the start of the note is searched for, so that a different amount later in its text
  // cannot hide a note that should not be there.
  EXPECT_EQ(html.find(HtmlEscape(docmsg::MriBelowLowerBand(0, 2024)).substr(0, 30)), std::string::npos);
  // Each month's row, in order: the month, its rent, its tax, its due date, the running total.
  const char* kDue[12] = {"20 Feb 2024", "20 Mar 2024", "20 Apr 2024", "20 May 2024", "20 Jun 2024", "20 Jul 2024",
                          "20 Aug 2024", "20 Sep 2024", "20 Oct 2024", "20 Nov 2024", "20 Dec 2024", "20 Jan 2025"};
  const char* kMonth[12] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
  std::vector<std::string> pieces;
  running = 0;
  for (int m = 1; m <= 12; ++m) {
    running += expected[m];
    // Five pieces for each month go into one list, so a single ordered search covers all twelve
    // rows. A figure that stands in the wrong row or column breaks the order.
    pieces.insert(pieces.end(), {std::string(kMonth[m - 1]) + " 2024", AmountText(expected[m]),
                                 AmountText(expected[m] * 0.075), kDue[m - 1], AmountText(running)});
  }
  pieces.insert(pieces.end(), {"TOTAL 2024", AmountText(running), AmountText(running * 0.075)});
  EXPECT_EQ(FirstOutOfOrder(html, pieces), -1);
  // The December row is the one that carries the warning.
  EXPECT_EQ(FirstOutOfOrder(html, {"November 2024", "December 2024", docmsg::MriPassesUpperBandShort(), "TOTAL"}),
            -1);
}

TEST_F(MriScheduleTest, TheLowerBandNoteAppearsOnlyBelowIt) {
  struct Case {
    int year;
    std::vector<ReceiptRow> rows;
    bool below;
  } cases[] = {
      {2021, {}, true},
      {2022, {{"2022-01-10 10:00:00", 144000, 5000, 20000}, {"2022-07-10 10:00:00", 143999.99, 0, 0}}, true},
      {2023, {{"2023-01-10 10:00:00", 144000, 0, 0}, {"2023-07-10 10:00:00", 144000, 0, 0}}, false},
  };
  // The cases share one database and their receipts pile up, which works because each case has a
  // year of its own. The 2022 rent is 287,999.99, one cent under the limit, and its 25,000 of
  // utility and deposit would lift it over if counted. The 2023 rent is exactly 288,000 and is no
  // longer below. The year without receipts counts as below.
  for (const Case& c : cases) {
    Add(c.rows);
    double total = 0;
    for (const auto& [month, rent] : RentByMonth(c.rows, std::to_string(c.year))) total += rent;
    TMriSchedule s = ComputeMriSchedule(c.year, RentReceivedByMonth(db, c.year));
    EXPECT_EQ(s.belowLowerBand, c.below) << c.year;
    EXPECT_DOUBLE_EQ(s.totalRent, total) << c.year;
    // Zero stands for no month passing the upper band.
    EXPECT_EQ(s.monthPassingUpperBand, 0);
    std::string html = formatter.BuildReportHtml("mrischedule", 1, c.year);
    EXPECT_EQ(html.find(HtmlEscape(docmsg::MriBelowLowerBand(total, c.year))) != std::string::npos, c.below)
        << c.year;
    EXPECT_EQ(html.find(HtmlEscape(docmsg::MriPassesUpperBandShort())), std::string::npos);
  }
}

TEST_F(MriScheduleTest, AYearOutOfRangeGivesTheCurrentYearAndTheExportIsAPage) {
  // The years 0 and 123456 both fall back to the clock's year, 2025.
  EXPECT_NE(formatter.BuildReportHtml("mrischedule", 1, 0).find(docmsg::MriScheduleTitle(2025)), std::string::npos);
  EXPECT_NE(formatter.BuildReportHtml("mrischedule", 1, 123456).find("MFS-2025-"), std::string::npos);
  std::string path = dir / "exports/official_property_mrischedule.html";
  EXPECT_TRUE(formatter.ExportReportFile("mrischedule", path, 1, 2024));
  std::ifstream file(path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(page.starts_with("<!doctype html>"));
  EXPECT_NE(page.find(docmsg::MriScheduleTitle(2024)), std::string::npos);
}

}  // namespace
}  // namespace kodiva
