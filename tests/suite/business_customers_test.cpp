// The business profile and the customer list over real HTTP.

#include <gtest/gtest.h>

#include <regex>

#include "common/clock.h"
#include "suite/business_customers.h"
#include "suite/suite_fixture.h"

namespace kodiva::testing {
namespace {

// Checks how the business profile and the customer list are normalised, merged and kept, by
// posting over HTTP and reading the result back through the API and from the JSON files on disk.
// SaveCustomer fails the test on any reply but a successful save. Names turns the current list
// into "name/phone" strings in list order, so one comparison covers order, replacement and
// deletion. The list is newest first, and each step of a test builds on the list left by the one
// before.
class BusinessCustomersTest : public SuiteApiFixture {
 protected:
  Json SaveCustomer(const Json& body) {
    SuiteReplyOnWire reply = Post("/api/kestro/customers", body);
    EXPECT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(reply.json["message"], "Customer saved for instant recall!");
    return reply.json;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // The array is copied into a local before the loop. Looping straight over the member of the
    // temporary reply would, before C++23, leave the loop with a dangling reference.
    Json list = Call("GET", "/api/kestro/customers").json["customers"];
    for (const Json& customer : list)
      names.push_back(customer["name"].get<std::string>() + "/" + customer["phone"].get<std::string>());
    return names;
  }
};

TEST_F(BusinessCustomersTest, TheBusinessProfileStoresEveryPostedMemberAsTrimmedText) {
  EXPECT_EQ(Call("GET", "/api/kestro/business-profile").json, Json({{"ok", true}, {"profile", Json::object()}}));
  SuiteReplyOnWire saved = Post("/api/kestro/business-profile",
                                {{"businessName", "  Mwangi Rentals Ltd "}, {"kraPin", " p051234567x "},
                                 {"floors", 4}, {"vat", true}, {"logo", nullptr}, {"extra", {{"a", 1}}}});
  EXPECT_EQ(saved.status, 200);
  // Values that are not strings are stored as empty text, not converted: 4, true, null and the
  // object all become "". The PIN is trimmed but keeps its lower case here, unlike a customer's
  // kraPin.
  Json profile{{"businessName", "Mwangi Rentals Ltd"}, {"kraPin", "p051234567x"}, {"floors", ""}, {"vat", ""},
               {"logo", ""}, {"extra", ""}};
  EXPECT_EQ(saved.json, Json({{"ok", true}, {"profile", profile}, {"message", "Business details & Tax PIN saved."}}));

  Post("/api/kestro/business-profile", {{"kraPin", "P051234567X"}});
  profile["kraPin"] = "P051234567X";  // replaced in place; the other members keep their values
  // The profile's own endpoint, the info document and the file must all show the same merged
  // object.
  EXPECT_EQ(Call("GET", "/api/kestro/business-profile").json["profile"], profile);
  EXPECT_EQ(Call("GET", "/api/kestro/info").json["businessProfile"], profile);
  EXPECT_EQ(Json::parse(ReadText(DataFile("kestro_business.json"))), profile);
}

TEST_F(BusinessCustomersTest, ANewCustomerGetsAnIdFromTheClockAndItsFieldsNormalised) {
  // The clock stays fixed until the end of the test, because the expected updatedAt below is
  // worked out from the current time after the save.
  ScopedClock clock(1765879200);
  Json reply = SaveCustomer({{"name", " Amina Otieno "}, {"phone", " 0712 345678 "}, {"email", " a@b.test "},
                             {"kraPin", " a012345678z "}, {"address", " Kisumu "}, {"nfcTag", " 04a2b3c4 "},
                             {"notes", " pays early "}, {"unknown", "dropped"}});
  const Json& customer = reply["customer"];
  // The id has 17 digits while the millisecond count it is made from, 1765879200000, has 13, so
  // the id is not simply that count.
  EXPECT_TRUE(std::regex_match(customer["id"].get<std::string>(), std::regex("CUST-[0-9]{17}"))) << customer["id"];
  EXPECT_EQ(customer["id"], NewCustomerId(1765879200000LL));
  // Every text is trimmed, but only kraPin and nfcTag are put in upper case. The space inside the
  // phone number stays, and the posted "unknown" member is not stored.
  Json expected{{"id", customer["id"]},
                {"name", "Amina Otieno"},
                {"phone", "0712 345678"},
                {"email", "a@b.test"},
                {"kraPin", "A012345678Z"},
                {"address", "Kisumu"},
                {"nfcTag", "04A2B3C4"},
                {"notes", "pays early"},
                {"updatedAt", NowLocalText("%Y-%m-%d %H:%M:%S")}};
  EXPECT_EQ(customer, expected);
  EXPECT_EQ(reply["customers"], Json::array({expected}));
  EXPECT_EQ(Json::parse(ReadText(DataFile("kestro_customers.json"))), Json::array({expected}));
}

TEST_F(BusinessCustomersTest, SavingMovesACustomerToTheFrontAndReplacesTheSameIdOrTheSameNameAndPhone) {
  // A posted id is kept as it is; one is generated when none is posted.
  SaveCustomer({{"id", "C-1"}, {"name", "Amina"}, {"phone", "0711"}});
  SaveCustomer({{"id", "C-2"}, {"name", "Baraka"}, {"phone", "0722"}});
  SaveCustomer({{"id", "C-3"}, {"name", "Amina"}, {"phone", "0799"}});  // same name, other phone: both stay
  EXPECT_EQ(Names(), (std::vector<std::string>{"Amina/0799", "Baraka/0722", "Amina/0711"}));

  // The ids differ, C-9 against C-2, but name and phone match once case is ignored, so the older
  // entry goes and the list stays at three.
  SaveCustomer({{"id", "C-9"}, {"name", "BARAKA"}, {"phone", "0722"}});  // same name in another case, same phone
  EXPECT_EQ(Names(), (std::vector<std::string>{"BARAKA/0722", "Amina/0799", "Amina/0711"}));

  // C-1 was last in the list. A match by id moves it to the front with its new name, so the other
  // two each slip back one place.
  SaveCustomer({{"id", "C-1"}, {"name", "Amina W."}, {"phone", "0711"}});  // same id: replaced at the front
  EXPECT_EQ(Names(), (std::vector<std::string>{"Amina W./0711", "BARAKA/0722", "Amina/0799"}));
}

TEST_F(BusinessCustomersTest, DeletingTakesTheIdFromTheQueryFirstAndLeavesOthersAlone) {
  SaveCustomer({{"id", "C-1"}, {"name", "Amina"}});
  SaveCustomer({{"id", "C-2"}, {"name", "Baraka"}});
  SaveCustomer({{"id", "C-3"}, {"name", "Chebet"}});

  // The query names C-1 and the body C-2. The query wins, so Amina goes and Baraka stays.
  SuiteReplyOnWire deleted = Call("DELETE", "/api/kestro/customers?id=C-1", Json({{"id", "C-2"}}).dump());
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.json["customers"].size(), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Chebet/", "Baraka/"}));

  Call("DELETE", "/api/kestro/customers", Json({{"id", " C-2 "}}).dump());  // the body's id, trimmed
  EXPECT_EQ(Names(), (std::vector<std::string>{"Chebet/"}));

  // A POST can delete too, with the id in its query. The action word is matched whatever its case.
  Post("/api/kestro/customers?id=C-3", {{"action", "Delete"}});
  EXPECT_EQ(Names(), std::vector<std::string>{});

  // Deleting an unknown id is not an error: the reply is ok with the list as it stands, which is
  // empty by now.
  SuiteReplyOnWire missing = Call("DELETE", "/api/kestro/customers?id=nobody");
  EXPECT_EQ(missing.json, Json({{"ok", true}, {"customers", Json::array()}}));
}

TEST_F(BusinessCustomersTest, OnlyTheExactActionWordDeletes) {
  SaveCustomer({{"id", "C-1"}, {"name", "Amina"}});
  // The action is not trimmed before it is compared, so this falls through to a save and is
  // refused for its missing name. Amina must still be listed afterwards.
  SuiteReplyOnWire spaced = Post("/api/kestro/customers", {{"action", " delete"}, {"id", "C-1"}});
  EXPECT_EQ(spaced.status, 422) << "with a leading space it is a save, which needs a name";
  EXPECT_EQ(spaced.json, Json({{"ok", false}, {"error", "Enter customer name."}}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Amina/"}));
}

TEST_F(BusinessCustomersTest, ABrokenCustomersFileReadsAsEmptyAndNonObjectsAreDropped) {
  // The temporary stream closes at the end of the statement, so the broken text is on disk before
  // the request reads it.
  std::ofstream(DataFile("kestro_customers.json")) << "[";
  EXPECT_EQ(Call("GET", "/api/kestro/customers").json, Json({{"ok", true}, {"customers", Json::array()}}));
  std::ofstream(DataFile("kestro_customers.json"), std::ios::trunc)
      << R"([42, "text", {"id": "C-1", "name": "Amina", "phone": ""}])";
  // The save starts from what could be read: 42 and "text" are dropped, C-1 survives, and the new
  // customer goes in front of it.
  SaveCustomer({{"id", "C-2"}, {"name", "Baraka"}});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Baraka/", "Amina/"}));
}

}  // namespace
}  // namespace kodiva::testing
