/*
 * Checks CommandTable's dispatch. MainLoop queues completions posted from the two workers until
 * the test's thread drains them. Table::call dispatches a command and, for worker-run commands,
 * drains one posted completion; it also checks that every answer runs on the calling thread. The
 * checks cover exact names, passing bytes and failure texts through unchanged, rejecting bad
 * arguments before any work, the media commands, and the USB commands that run on a worker.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "command_table.hpp"
#include "fake_work.hpp"

namespace brunora {
namespace {

using nlohmann::json;

// Plays the main loop: completions posted from workers wait here until drained.
class MainLoop {
 public:
  // Any thread may call the poster. It locks, appends the work and wakes runOne.
  Poster poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
      arrived_.notify_all();
    };
  }
  // Runs posted work on the test's thread until one completion has run.
  void runOne() {
    // The ASSERT returns from runOne if nothing arrives within 5 seconds, so a missing completion
    // fails the test instead of hanging it.
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return !posted_.empty(); }));
    auto work = std::move(posted_.front());
    posted_.pop_front();
    // The lock is released before the work runs, so work that posts again does not deadlock on
    // this same mutex.
    lock.unlock();
    work();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> posted_;
};

struct Table {
  std::shared_ptr<testing::FakeWork> work = std::make_shared<testing::FakeWork>();
  MainLoop loop;
  // Declared after work and loop, so commands is built after them and destroyed before them; its
  // poster keeps pointing at a live loop.
  CommandTable commands{work, std::make_shared<WorkerPool>(2), loop.poster()};

  // Calls a command and returns its outcome, draining the loop for the USB ones.
  Outcome call(const std::string& name, const json& args, bool onWorker = false) {
    std::optional<Outcome> answer;
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_TRUE(commands.dispatch(name, args, [&](Outcome o) {
      EXPECT_EQ(std::this_thread::get_id(), caller) << "answered off the main loop";
      answer = std::move(o);
    }));
    // Commands that answer during dispatch already set answer, so nothing is drained. Otherwise
    // exactly one completion is run.
    if (onWorker && !answer) loop.runOne();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(Outcome::failure("no answer"));
  }
};

// Two calls in a row both answer windows, and FakeWork records no call.
TEST(Commands, GetPlatformAnswersWindowsWithoutTouchingTheWork) {
  Table t;
  for (int i = 0; i < 2; ++i) {
    const Outcome o = t.call("get_platform", json::object());
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.value, "windows");
  }
  EXPECT_TRUE(t.work->calls().empty());
}

// A name that differs by case or a trailing space, an unknown name, the empty name or a plugin
// name each make dispatch return false without ever calling done.
TEST(Commands, NamesAreExact) {
  Table t;
  for (const char* name : {"Get_Platform", "get_platform ", "list_printers", "", "plugin:app|version"})
    EXPECT_FALSE(t.commands.dispatch(name, json::object(), [](Outcome) { FAIL() << "answered"; })) << name;
}

TEST(Commands, WindowsPrintRawPassesTheBytesUnchanged) {
  Table t;
  // The bytes 0 and 255 pass through unchanged.
  const Outcome o = t.call("windows_print_raw", {{"printerName", "Caisse"}, {"data", {27, 64, 0, 255, 10}}});
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.value.is_null());
  EXPECT_EQ(t.work->lastPrinter, "Caisse");
  EXPECT_EQ(t.work->lastData, (Bytes{27, 64, 0, 255, 10}));
}

// FakeWork fails for the printer Absente, and its text comes back unchanged.
TEST(Commands, AWorkFailureIsTheRejectionTextUnchanged) {
  Table t;
  const Outcome o = t.call("windows_print_raw", {{"printerName", "Absente"}, {"data", json::array()}});
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, "Imprimante introuvable");
}

struct BadArguments {
  const char* name;
  std::string command;
  json args;
  std::string mentions;  // the argument the text must name
};
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }


class ArgumentDecoding : public ::testing::TestWithParam<BadArguments> {};

// The rejection must name both the argument and the command in backticks, and FakeWork must record
// no call.
TEST_P(ArgumentDecoding, RejectsBeforeAnyWorkNamingArgumentAndCommand) {
  Table t;
  const BadArguments& c = GetParam();
  const Outcome o = t.call(c.command, c.args, true);
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("`" + c.mentions + "`"), std::string::npos) << o.error;
  EXPECT_NE(o.error.find("`" + c.command + "`"), std::string::npos) << o.error;
  EXPECT_TRUE(t.work->calls().empty());
}

// Bytes must be integers from 0 to 255, and ids integers from 0 to 65535. printerName is checked
// before data, which is why an empty object or null arguments name printerName. apps must be an
// array of strings.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentDecoding,
    ::testing::Values(
        BadArguments{"ByteAbove255", "windows_print_raw", {{"printerName", "P"}, {"data", {1, 256}}}, "data"},
        BadArguments{"NegativeByte", "windows_print_raw", {{"printerName", "P"}, {"data", {-1}}}, "data"},
        BadArguments{"FractionalByte", "windows_print_raw", {{"printerName", "P"}, {"data", {1.5}}}, "data"},
        BadArguments{"ByteAsText", "windows_print_raw", {{"printerName", "P"}, {"data", {"1"}}}, "data"},
        BadArguments{"DataAsString", "windows_print_raw", {{"printerName", "P"}, {"data", "\x1b@"}}, "data"},
        BadArguments{"DataAsObject", "windows_print_raw", {{"printerName", "P"}, {"data", {{"0", 27}}}}, "data"},
        BadArguments{"MissingPrinterName", "windows_print_raw", {{"data", {1}}}, "printerName"},
        BadArguments{"PrinterNameNotString", "windows_print_raw", {{"printerName", 3}, {"data", {1}}}, "printerName"},
        BadArguments{"PrinterNameCheckedFirst", "windows_print_raw", json::object(), "printerName"},
        BadArguments{"NoArgumentsAtAll", "windows_print_raw", nullptr, "printerName"},
        BadArguments{"VendorAbove65535", "usb_print_raw", {{"vendorId", 70000}, {"productId", 1}, {"data", {1}}},
                     "vendorId"},
        BadArguments{"NegativeProduct", "usb_print_raw", {{"vendorId", 1}, {"productId", -1}, {"data", {1}}},
                     "productId"},
        BadArguments{"ProductAsText", "usb_print_raw", {{"vendorId", 1}, {"productId", "1"}, {"data", {1}}},
                     "productId"},
        BadArguments{"UsbByteAbove255", "usb_print_raw", {{"vendorId", 1}, {"productId", 1}, {"data", {300}}}, "data"},
        BadArguments{"MissingVendor", "usb_print_raw", {{"productId", 1}, {"data", {1}}}, "vendorId"},
        BadArguments{"AppsMissing", "resume_media", json::object(), "apps"},
        BadArguments{"AppsNotStrings", "resume_media", {{"apps", {1}}}, "apps"},
        BadArguments{"AppsAsString", "resume_media", {{"apps", "x"}}, "apps"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty apps array passes decoding and still reaches FakeWork.
TEST(Commands, ResumeMediaWithNoAppsStillReachesTheWorkWhichDecides) {
  Table t;
  const Outcome o = t.call("resume_media", {{"apps", json::array()}});
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.value.is_null());
  EXPECT_TRUE(t.work->lastApps.empty());
}

// pause_media answers whatever array FakeWork returns.
TEST(Commands, PauseMediaAnswersTheWorksArray) {
  Table t;
  EXPECT_EQ(t.call("pause_media", json::object()).value, json::array({"was_playing"}));
}

TEST(Commands, UsbCommandsRunOnAWorkerAndAnswerOnTheMainLoop) {
  Table t;
  const Outcome printed =
      t.call("usb_print_raw", {{"vendorId", 65535}, {"productId", 0}, {"data", {0, 255}}}, true);
  EXPECT_TRUE(printed.ok);
  EXPECT_EQ(t.work->lastVendor, 65535);
  EXPECT_EQ(t.work->lastProduct, 0);
  EXPECT_EQ(t.work->lastData, (Bytes{0, 255}));

  const Outcome listed = t.call("list_usb_printers", nullptr, true);
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 1u);
  // The record keeps its key order on the way to the page.
  EXPECT_EQ(listed.value.dump(), R"([{"vendor_id":1046,"product_id":20497,"name":"Thermal 80mm"}])");
}

}  // namespace
}  // namespace brunora
