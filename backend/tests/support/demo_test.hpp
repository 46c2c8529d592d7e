// Fixtures on the demo seed: signed in as its admin and its staff account, and with its stores at hand.
#pragma once
#include <gtest/gtest.h>

#include "support/test_backend.hpp"

class DemoTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
  std::string admin = api.admin();
  std::string staff = api.staff();
};

class DemoStoreTest : public DemoTest {
 protected:
  Json stores = api.get("/api/stores", admin).json["data"];
  std::string analakely = Api::idByName(stores, "Analakely");
};
