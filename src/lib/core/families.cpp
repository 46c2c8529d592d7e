/*
 * Answers the app and notification families. app returns fields of the host configuration.
 * notification always reports permission granted and forwards notify to the notifier with the
 * title and body escaped.
 */
#include "families.hpp"

#include "command_table.hpp"
#include "text.hpp"

namespace brunora {

using nlohmann::json;

bool AppFamily::call(std::string_view command, const json&, Completion& done) {
  if (command == "version") {
    done(Outcome::success(config_.package.version.text));
  } else if (command == "name") {
    done(Outcome::success(config_.package.name));
  } else if (command == "identifier") {
    done(Outcome::success(config_.identifier));
  } else {
    return false;
  }
  return true;
}

bool NotificationFamily::call(std::string_view command, const json& args, Completion& done) {
  if (command == "is_permission_granted") {
    done(Outcome::success(true));
  } else if (command == "request_permission") {
    done(Outcome::success("granted"));
  } else if (command == "notify") {
    std::string title, body;
    try {
      // Without an options object, options is JSON null and decodeString reports title as missing;
      // body is optional and stays empty when absent or null.
      const json options = args.is_object() && args.contains("options") ? args.at("options") : json();
      title = decodeString(options, "title", command);
      if (options.is_object() && options.contains("body") && !options.at("body").is_null())
        body = decodeString(options, "body", command);
    } catch (const ArgumentError& e) {
      done(Outcome::failure(e.what()));
      return true;
    }
    // done is moved into the notifier, which then owns the completion.
    notifier_->show(escapeMarkup(title), escapeMarkup(body), std::move(done));
  } else {
    return false;
  }
  return true;
}

}  // namespace brunora
