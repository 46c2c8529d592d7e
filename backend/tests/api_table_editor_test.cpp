// Creating, editing and deactivating billiard tables: roles, the store a table belongs to, the tiers
// accepted, and a table in play.
#include <gtest/gtest.h>

#include "support/demo_test.hpp"

namespace {

// Fixture over the stores, with Ivandry as a second store and two default tiers. create() makes a
// table in Analakely as admin and returns its id.
class TableEditorTest : public DemoStoreTest {
 protected:
  std::string ivandry = Api::idByName(stores, "Ivandry");
  Json tiers = Json::array({{{"hours", 1}, {"totalPrice", 8000}}, {{"hours", 2}, {"totalPrice", 15000}}});

  // Lists the tables of Analakely as staff see them. The store starts with three, so a newly
  // created table is the fourth, at index 3.
  Json listed() { return api.get("/api/tables?storeId=" + analakely, staff).json["data"]; }
  std::string create(const std::string& name) {
    auto r = api.post("/api/tables", {{"storeId", analakely}, {"name", name}, {"tiers", tiers}}, admin);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
};

TEST_F(TableEditorTest, AnEditReplacesNameAndTiersWholeAndKeepsTheTableInItsStore) {
  std::string id = create("Table 4");
  Json edited = Json::array({{{"hours", 3}, {"totalPrice", 20000}, {"label", "soirée"}},
                             {{"hours", 0}, {"totalPrice", 500}},
                             {{"hours", 1}, {"totalPrice", 9000}},
                             {{"hours", 1}, {"totalPrice", 8500}}});
  // Sending an id edits that table instead of creating a new one. The name comes back trimmed and
  // the extra label member is dropped.
  auto r = api.post("/api/tables", {{"id", id}, {"storeId", analakely}, {"name", "  Table VIP "}, {"tiers", edited}}, admin);
  ASSERT_EQ(r.status, 200) << r.body;
  Json table = listed()[3];
  EXPECT_EQ(table["id"], id);
  EXPECT_EQ(table["name"], "Table VIP");
  // Stored in the order sent, duplicates and 0-hour tiers included, with only their two members.
  EXPECT_EQ(table["tiers"], Json::array({{{"hours", 3}, {"totalPrice", 20000}},
                                         {{"hours", 0}, {"totalPrice", 500}},
                                         {{"hours", 1}, {"totalPrice", 9000}},
                                         {{"hours", 1}, {"totalPrice", 8500}}}));

  // A table's store cannot change. The refused edit leaves Ivandry empty and the table's name as
  // it was.
  auto moved = api.post("/api/tables", {{"id", id}, {"storeId", ivandry}, {"name", "X"}, {"tiers", tiers}}, admin);
  EXPECT_EQ(moved.status, 409);
  EXPECT_EQ(moved.error(), "Une table ne peut pas changer de magasin");
  EXPECT_EQ(api.get("/api/tables?storeId=" + ivandry, admin).json["data"], Json::array());
  EXPECT_EQ(listed()[3]["name"], "Table VIP");

  // An unknown id gives a 404 and creates nothing.
  EXPECT_EQ(api.post("/api/tables", {{"id", "tbl_inconnue"}, {"storeId", analakely}, {"name", "X"}, {"tiers", tiers}}, admin).status,
            404);
  ASSERT_EQ(api.del("/api/tables/" + id, admin).status, 200);
  // A deactivated table is gone for every route.
  EXPECT_EQ(listed().size(), 3u);
  // Once the table is deactivated, editing it, deleting it again and starting a session all give a
  // 404.
  EXPECT_EQ(api.post("/api/tables", {{"id", id}, {"storeId", analakely}, {"name", "X"}, {"tiers", tiers}}, admin).status, 404);
  EXPECT_EQ(api.del("/api/tables/" + id, admin).status, 404);
  EXPECT_EQ(api.post("/api/tables/" + id + "/sessions/start", Json::object(), staff).status, 404);
}

TEST_F(TableEditorTest, StaffCanNeitherCreateNorEditNorDeactivate) {
  std::string id = create("Table 4");
  // Creating, editing and deactivating are admin-only. Staff get a 403 and the table stays
  // unchanged.
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", "Table 5"}, {"tiers", tiers}}, staff).status, 403);
  EXPECT_EQ(api.post("/api/tables", {{"id", id}, {"storeId", analakely}, {"name", "Renommée"}, {"tiers", tiers}}, staff).status,
            403);
  EXPECT_EQ(api.del("/api/tables/" + id, staff).status, 403);
  Json tables = listed();
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[3]["name"], "Table 4");
}

TEST_F(TableEditorTest, TiersMustBeWholeNonNegativeNumbersInRange) {
  struct Case {
    const char* what;
    std::string tier;
  };
  // Each case comes after one valid tier, so the bad tier alone causes the refusal. The message is
  // the same whatever the fault.
  const Case cases[] = {
      {"negative hours", R"({"hours":-1,"totalPrice":100})"},
      {"half an hour", R"({"hours":1.5,"totalPrice":100})"},
      {"hours as text", R"({"hours":"1","totalPrice":100})"},
      {"hours null", R"({"hours":null,"totalPrice":100})"},
      {"hours missing", R"({"totalPrice":100})"},
      {"negative price", R"({"hours":1,"totalPrice":-1})"},
      {"price with decimals", R"({"hours":1,"totalPrice":0.5})"},
      {"price out of range", R"({"hours":1,"totalPrice":1e10})"},
      {"price as text", R"({"hours":1,"totalPrice":"100"})"},
      {"price missing", R"({"hours":1})"},
      {"not an object", R"(1)"},
  };
  for (const auto& c : cases) {
    // The body is built as raw text so that wrong types and missing members reach the server
    // exactly as written.
    std::string body = R"({"storeId":")" + analakely + R"(","name":"Table X","tiers":[{"hours":1,"totalPrice":8000},)" + c.tier + "]}";
    auto r = api.raw("POST", "/api/tables", body, admin, {{"Content-Type", "application/json"}});
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_EQ(r.error(), "Palier invalide") << c.what;
  }
  // Hours over a day are refused with the tier's place in the list sent.
  std::string overADay = R"({"storeId":")" + analakely +
                         R"(","name":"Table X","tiers":[{"hours":1,"totalPrice":8000},{"hours":2,"totalPrice":1},{"hours":25,"totalPrice":1}]})";
  auto over = api.raw("POST", "/api/tables", overADay, admin, {{"Content-Type", "application/json"}});
  EXPECT_EQ(over.status, 400);
  // Positions count from 1, so the third tier, with 25 hours, is the one named.
  EXPECT_EQ(over.error(), "Palier 3 : 24 heures au plus");
  // A number beyond a double never reaches the tier check: the body itself is refused.
  std::string huge = R"({"storeId":")" + analakely + R"(","name":"Table X","tiers":[{"hours":1,"totalPrice":1e400}]})";
  // 1e400 overflows a double, so the body fails to parse and gets a 400. The count of three shows
  // that none of the cases above made a table.
  EXPECT_EQ(api.raw("POST", "/api/tables", huge, admin, {{"Content-Type", "application/json"}}).status, 400);
  EXPECT_EQ(listed().size(), 3u);
  // The bounds themselves are accepted: 0 and 24 hours, 0 Ar, a price written 1.0e3.
  std::string body = R"({"storeId":")" + analakely +
                     R"(","name":"Table X","tiers":[{"hours":0,"totalPrice":0},{"hours":1,"totalPrice":1.0e3},{"hours":24,"totalPrice":0}]})";
  // 0 hours, a price of 0 and 24 hours are all inside the range. 1.0e3 is accepted and returned as
  // the whole number 1000.
  auto r = api.raw("POST", "/api/tables", body, admin, {{"Content-Type", "application/json"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["data"]["tiers"][1], Json({{"hours", 1}, {"totalPrice", 1000}}));
}

TEST_F(TableEditorTest, ATableInPlayCannotBeDeactivatedButCanBeEdited) {
  std::string id = create("Table 4");
  auto start = api.post("/api/tables/" + id + "/sessions/start", Json::object(), staff);
  ASSERT_EQ(start.status, 200) << start.body;
  // Deactivation is refused while a session runs, and the table stays listed with that session.
  auto refusedDel = api.del("/api/tables/" + id, admin);
  EXPECT_EQ(refusedDel.status, 409);
  EXPECT_EQ(refusedDel.error(), "Une session est en cours sur cette table — arrêtez-la d'abord.");
  Json tables = listed();
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[3]["sessions"][0]["id"], start.json["data"]["id"]);

  // Name and tiers can still be edited during play, and the running session is kept.
  EXPECT_EQ(api.post("/api/tables", {{"id", id}, {"storeId", analakely}, {"name", "Table 4 bis"}, {"tiers", tiers}}, admin).status,
            200);
  EXPECT_EQ(listed()[3]["sessions"][0]["id"], start.json["data"]["id"]);

  std::string session = start.json["data"]["id"];
  // Once the session is stopped, deactivation goes through.
  ASSERT_EQ(api.post("/api/tables/sessions/" + session + "/stop", Json::object(), staff).status, 200);
  EXPECT_EQ(api.del("/api/tables/" + id, admin).status, 200);
  EXPECT_EQ(listed().size(), 3u);
}

}  // namespace
