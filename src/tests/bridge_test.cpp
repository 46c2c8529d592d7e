/*
 * Drives the Bridge end to end. Each Host wires it to the generated rules, a fresh invocation key,
 * the app and notification families, a CommandTable over FakeWork, and an opener that records
 * addresses. Messages go through receive with a Caller, and each answer is parsed as an envelope:
 * {"ok":true,"value":…} or {"ok":false,"error":…}. The checks cover key and origin gating, refusal
 * and not-found texts, notifications with escaping, the key order of answers, which outside
 * addresses reach the desktop, navigation verdicts, and the page's init script.
 */
#include <gtest/gtest.h>

#include "bridge.hpp"
#include "outside_address.hpp"
#include "command_table.hpp"
#include "fake_work.hpp"
#include "host_context.hpp"

namespace brunora {
namespace {

using nlohmann::json;

// Records every title and body it is handed, then completes on the same call: success when
// failWith is empty, failure with that text otherwise.
class RecordingNotifier final : public Notifier {
 public:
  void show(const std::string& title, const std::string& body, Completion done) override {
    shown.emplace_back(title, body);
    if (failWith.empty())
      done(Outcome::success(nullptr));
    else
      done(Outcome::failure(failWith));
  }
  std::vector<std::pair<std::string, std::string>> shown;
  std::string failWith;
};

struct Host {
  HostContext context = generatedContext(PackedTable{});
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<testing::FakeWork> work = std::make_shared<testing::FakeWork>();
  // The poster runs each function at once on the thread that posts it. Worker-pool answers
  // therefore arrive on the worker, which is why one check below waits for its answer.
  std::shared_ptr<CommandTable> commands = std::make_shared<CommandTable>(
      work, std::make_shared<WorkerPool>(1), [](std::function<void()> f) { f(); });
  std::vector<std::string> opened;  // addresses handed to the desktop
  std::string openFailure;          // the desktop's failure, when set
  // Commands the families don't answer go to the command table; open requests go to the recording
  // opener, which fails with openFailure when that is set.
  Bridge bridge{context.rules, makeInvocationKey(),
                {std::make_shared<AppFamily>(context.config), std::make_shared<NotificationFamily>(notifier)},
                [this](std::string_view name, const json& args, Completion done) {
                  return commands->dispatch(name, args, std::move(done));
                },
                [this](const std::string& address, Completion done) {
                  opened.push_back(address);
                  done(openFailure.empty() ? Outcome::success(nullptr) : Outcome::failure(openFailure));
                }};

  // The envelope answered to a call from `caller`, or none when it was dropped.
  std::optional<json> call(const std::string& command, const json& args = json::object(),
                           const Caller& caller = {"main", "main", "brunora://localhost/index.html"}) {
    return post(callMessage(bridge.invocationKey(), command, args), caller);
  }
  // post's default caller has the root page address, while call's default has /index.html. The
  // EXPECT demands that receive's return value matches whether an envelope arrived during the
  // call, so it suits only answers that come back before receive returns.
  std::optional<json> post(const std::string& message, const Caller& caller = {"main", "main", "brunora://localhost/"}) {
    std::optional<json> envelope;
    const bool answered = bridge.receive(message, caller, [&](std::string text) { envelope = json::parse(text); });
    EXPECT_EQ(answered, envelope.has_value());
    return envelope;
  }
};

// The two envelope shapes the bridge answers with.
json ok(const json& value) { return {{"ok", true}, {"value", value}}; }
json rejected(const std::string& text) { return {{"ok", false}, {"error", text}}; }

TEST(Bridge, AnswersTheAppFamilyFromThePackageInformation) {
  Host host;
  EXPECT_EQ(host.call("plugin:app|version"), ok("0.1.0"));
  EXPECT_EQ(host.call("plugin:app|name"), ok("brunora-pos"));
  EXPECT_EQ(host.call("plugin:app|identifier"), ok("com.brunora.pos"));
}

// Refusals quote the full name. Not-found quotes only the part after the bar for plugin names, or
// the whole name for host commands. The Get_Platform case shows that host command names are
// case-sensitive.
TEST(Bridge, RefusesAndReportsUnknownCommandsWithTheirTexts) {
  Host host;
  EXPECT_EQ(host.call("plugin:window|set_title", {{"value", "x"}}),
            rejected("Command plugin:window|set_title not allowed by ACL"));
  EXPECT_EQ(host.call("plugin:app"), rejected("Command plugin:app not allowed by ACL"));
  // Permitted, but no family here answers it.
  EXPECT_EQ(host.call("plugin:app|bundle_type"), rejected("Command bundle_type not found"));
  EXPECT_EQ(host.call("plugin:window|title"), rejected("Command title not found"));
  EXPECT_EQ(host.call("print_everything"), rejected("Command print_everything not found"));
  EXPECT_EQ(host.call("Get_Platform"), rejected("Command Get_Platform not found"));
}

// The refused print call must leave FakeWork untouched, and a plugin command from another origin
// is refused the same way.
TEST(Bridge, HostCommandsRunForThePackedOriginOnly) {
  Host host;
  EXPECT_EQ(host.call("get_platform"), ok("windows"));
  EXPECT_EQ(host.call("windows_print_raw", {{"printerName", "Caisse"}, {"data", {1}}},
                      {"main", "main", "https://evil.example/index.html"}),
            rejected("Command windows_print_raw not allowed by ACL"));
  EXPECT_TRUE(host.work->calls().empty());
  EXPECT_EQ(host.call("plugin:app|version", json::object(), {"main", "main", "https://evil.example/"}),
            rejected("Command plugin:app|version not allowed by ACL"));
}

// A wrong key, a missing key, text that is not JSON, and a JSON array all get no envelope at all.
TEST(Bridge, DropsCallsWithAWrongOrMissingKeyWithoutAnswer) {
  Host host;
  EXPECT_EQ(host.post(callMessage("0123456789abcdef0123456789abcdef", "get_platform", json::object())), std::nullopt);
  EXPECT_EQ(host.post(R"({"cmd":"get_platform","args":{}})"), std::nullopt);
  EXPECT_EQ(host.post("not json"), std::nullopt);
  EXPECT_EQ(host.post("[]"), std::nullopt);
}

// A key is 32 lowercase hex characters, and two calls give different keys.
TEST(Bridge, EachStartHasItsOwnKey) {
  const std::string a = makeInvocationKey(), b = makeInvocationKey();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// Permission is granted without asking anyone.
TEST(Bridge, NotificationsGrantThenShowWithTitleAndBody) {
  Host host;
  EXPECT_EQ(host.call("plugin:notification|is_permission_granted"), ok(true));
  EXPECT_EQ(host.call("plugin:notification|request_permission"), ok("granted"));
  EXPECT_EQ(host.call("plugin:notification|notify",
                      {{"options", {{"title", "🥞 Nouvelle commande"}, {"body", "C-12 · Rija · Livraison"}}}}),
            ok(nullptr));
  ASSERT_EQ(host.notifier->shown.size(), 1u);
  EXPECT_EQ(host.notifier->shown[0].first, "🥞 Nouvelle commande");
  EXPECT_EQ(host.notifier->shown[0].second, "C-12 · Rija · Livraison");

  // Trace of shown: the first notify makes it 1. The failing notify still reaches the notifier and
  // makes it 2. The notify without a title is rejected, with `title` named in the text, before it
  // reaches the notifier, so the count stays 2.
  host.notifier->failWith = "notification not shown: no server";
  EXPECT_EQ(host.call("plugin:notification|notify", {{"options", {{"title", "t"}}}}),
            rejected("notification not shown: no server"));
  const auto missing = host.call("plugin:notification|notify", {{"options", {{"body", "b"}}}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE((*missing)["ok"].get<bool>());
  EXPECT_NE((*missing)["error"].get<std::string>().find("`title`"), std::string::npos);
  EXPECT_EQ(host.notifier->shown.size(), 2u);

  // Markup in a customer's name reaches the server as plain text.
  host.notifier->failWith.clear();
  host.call("plugin:notification|notify", {{"options", {{"title", "<b>x</b>"}, {"body", "Tom & <i>Jerry</i>"}}}});
  ASSERT_EQ(host.notifier->shown.size(), 3u);
  // <, > and & are turned into entities before the title and body reach the notifier.
  EXPECT_EQ(host.notifier->shown[2].first, "&lt;b&gt;x&lt;/b&gt;");
  EXPECT_EQ(host.notifier->shown[2].second, "Tom &amp; &lt;i&gt;Jerry&lt;/i&gt;");
}

// The answer must be compared as raw text, because parsing it into a json object would lose the
// key order.
TEST(Bridge, TheEnvelopeKeepsTheUsbRecordKeyOrder) {
  Host host;
  std::optional<std::string> text;
  host.bridge.receive(callMessage(host.bridge.invocationKey(), "list_usb_printers", nullptr),
                      {"main", "main", "brunora://localhost/"}, [&](std::string t) { text = t; });
  // The pool answers on its worker; this poster runs the answer there, so wait for it.
  for (int i = 0; i < 500 && !text; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"ok":true,"value":[{"vendor_id":1046,"product_id":20497,"name":"Thermal 80mm"}]})");
}

TEST(Bridge, HandsOnlyOutsideAddressesOfTheHostsPagesToTheDesktop) {
  struct Case {
    std::string address;
    bool handed;
  };
  // Handed: sms, tel and mailto with something after the colon, and http or https with a host,
  // whatever the scheme's case. Kept back: empty bodies, an empty host, file, javascript, the
  // host's own scheme, ftp, spaces, newlines, control bytes, DEL, relative paths and the empty
  // string.
  const std::vector<Case> cases = {
      {"sms:+261341111111?body=Bonjour%20!%20%F0%9F%A5%9E%0A", true},
      {"SMS:0341111111", true},
      {"tel:+261341111111", true},
      {"mailto:caisse@creperie-du-port.test?subject=Re%C3%A7u", true},
      {"https://portail.brunora.test/telechargement", true},
      {"http://127.0.0.1:8080/", true},
      {"sms:", false},
      {"https:", false},
      {"https:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"brunora://localhost/index.html", false},
      {"ftp://example.test/", false},
      {"sms:034 111", false},
      {"tel:+261\n--help", false},
      {std::string("tel:+261\x01", 9), false},
      {"https://example.test/\x7f", false},
      {"/relative/path", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Each case gets a fresh Host, so opened can hold only that case's address.
    Host host;
    const auto envelope = host.post(openMessage(host.bridge.invocationKey(), c.address));
    ASSERT_TRUE(envelope);
    EXPECT_EQ((*envelope)["ok"], c.handed);
    EXPECT_EQ(host.opened, c.handed ? std::vector<std::string>{c.address} : std::vector<std::string>{});
  }

  Host host;
  // A wrong key is dropped with no answer. A call from another page origin is answered with ok
  // false. An address sent as an array is also refused. None of them is opened.
  EXPECT_FALSE(host.post(openMessage("0123", "tel:+261341111111"))) << "a wrong key is dropped";
  EXPECT_EQ((*host.post(openMessage(host.bridge.invocationKey(), "tel:1"),
                        {"main", "main", "https://elsewhere.test/"}))["ok"],
            false);
  EXPECT_EQ((*host.post(R"({"key":")" + host.bridge.invocationKey() + R"(","open":["tel:1"]})"))["ok"], false);
  EXPECT_TRUE(host.opened.empty());

  // The desktop's failure text comes back unchanged as the rejection.
  host.openFailure = "No application is registered as handling this file";
  EXPECT_EQ(host.post(openMessage(host.bridge.invocationKey(), "sms:1")),
            rejected("No application is registered as handling this file"));
}

// sms, tel and mailto with a body open outside, whatever the scheme's case, while empty or
// malformed ones are ignored. The own scheme, https and about:blank load in the view.
TEST(Navigation, TextCallAndMailAddressesOpenOutsideAndTheTillStays) {
  const std::vector<std::pair<std::string, Navigation>> cases = {
      {"sms:+261340000001?body=Bonjour", Navigation::OpenOutside},
      {"TEL:+261340000001", Navigation::OpenOutside},
      {"mailto:caisse@creperie-du-port.test", Navigation::OpenOutside},
      {"tel:", Navigation::Ignore},
      {"sms:034 111", Navigation::Ignore},
      {"brunora://localhost/index.html", Navigation::Load},
      {"https://portail.brunora.test/", Navigation::Load},
      {"about:blank", Navigation::Load},
  };
  for (const auto& [address, verdict] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(decideNavigation(address), verdict);
  }
}

// Checks that the key and labels are written in as string literals, that a marker character is
// gone from the script, and that apiUrl is null when no address is given.
TEST(PageScript, CarriesTheKeyAndTheLabelsAsLiterals) {
  const std::string script = pageInitScript("abc123", "main", "main");
  EXPECT_NE(script.find("const key = \"abc123\";"), std::string::npos);
  EXPECT_NE(script.find("__BRUNORA_HOST__"), std::string::npos);
  EXPECT_NE(script.find("__BRUNORA_INTERNALS__"), std::string::npos);
  EXPECT_NE(script.find("handlers[\"brunora\"]"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left";
  EXPECT_NE(script.find("const apiUrl = null;"), std::string::npos);
}

TEST(PageScript, CarriesTheApiAddressItWasGivenAsALiteral) {
  // The given address appears as an escaped string literal: its quote becomes \" and the rest,
  // </script> included, is kept as it is.
  const std::string script = pageInitScript("abc123", "main", "main", "http://127.0.0.1:9000/api\"</script>");
  EXPECT_NE(script.find(R"(const apiUrl = "http://127.0.0.1:9000/api\"</script>";)"), std::string::npos);
  EXPECT_NE(script.find("__BRUNORA_API_URL__"), std::string::npos);
}

}  // namespace
}  // namespace brunora
