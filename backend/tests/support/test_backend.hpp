// In-process back-end on an ephemeral port with a temporary database, and a small JSON client.
#pragma once
#include <httplib.h>

#include <memory>
#include <string>

#include "app.hpp"

struct Reply {
  int status = 0;
  Json json;
  httplib::Headers headers;
  std::string body;
  std::string error() const { return json.is_object() && json.contains("error") ? json["error"].get<std::string>() : ""; }
};

Reply toReply(const httplib::Result& r);

class TestBackend {
 public:
  explicit TestBackend(const std::string& seed = "demo", bool testControl = true);
  ~TestBackend();
  int port() const { return app_->port(); }
  const std::string& dir() const { return dir_; }
  App& app() { return *app_; }
  AdjustableClock& clock() { return app_->clock(); }
  std::string fingerprint() { return app_->fingerprint(); }

 private:
  std::string dir_;
  std::unique_ptr<App> app_;
};

class Api {
 public:
  explicit Api(int port);
  Reply get(const std::string& path, const std::string& token = "");
  Reply post(const std::string& path, const Json& body, const std::string& token = "");
  Reply put(const std::string& path, const Json& body, const std::string& token = "");
  Reply patch(const std::string& path, const Json& body, const std::string& token = "");
  Reply del(const std::string& path, const std::string& token = "");
  Reply raw(const std::string& method, const std::string& path, const std::string& bytes,
            const std::string& token = "", const httplib::Headers& extra = {});

  // Sign-in helpers with the seed credentials; they return the access token.
  std::string admin();
  std::string staff();
  std::string op();
  Json loginBody(const std::string& email, const std::string& password);

  // A second organisation created through the platform, with its own admin; returns its token.
  struct OtherOrg {
    std::string token, orgId, storeId, categoryId, itemId, groupId;
  };
  OtherOrg otherOrg();

  // Looks an id up by name in a list answer.
  static std::string idByName(const Json& list, const std::string& name);

 private:
  int port_;
};
