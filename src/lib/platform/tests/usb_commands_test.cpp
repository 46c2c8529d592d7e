// The USB commands through the host's command table and blocking pool, over a
// fake USB layer with one printer whose transfers never complete.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "command_table.hpp"
#include "platform_work.hpp"

namespace brunora {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Shared by every device of the fake layer; every wait is bounded so that a
// fault fails the test rather than hanging it.
struct Bench {
  std::mutex mutex;
  std::condition_variable changed;
  bool stuckReleased = false;
  int stuckWaiting = 0;
  std::vector<std::vector<std::uint8_t>> printed;  // by the working printer

  template <class Ready>
  bool waitUntil(Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, ready);
  }
  void releaseStuck() {
    {
      std::lock_guard lock(mutex);
      stuckReleased = true;
    }
    changed.notify_all();
  }
  // Whatever the test's outcome, no transfer is left waiting on a bench that is gone.
  ~Bench() {
    releaseStuck();
    waitUntil([&] { return stuckWaiting == 0; });
  }
};

class Endpoint final : public usb::BulkOutEndpoint {
 public:
  Endpoint(Bench& bench, bool stuck) : bench_(bench), stuck_(stuck) {}
  void transfer(std::span<const std::uint8_t> bytes) override {
    std::unique_lock lock(bench_.mutex);
    if (stuck_) {
      // The device takes the transfer and never answers, until the test ends.
      ++bench_.stuckWaiting;
      bench_.changed.notify_all();
      bench_.changed.wait(lock, [&] { return bench_.stuckReleased; });
      --bench_.stuckWaiting;
      bench_.changed.notify_all();
      return;
    }
    bench_.printed.emplace_back(bytes.begin(), bytes.end());
    bench_.changed.notify_all();
  }

 private:
  Bench& bench_;
  bool stuck_;
};

class Interface final : public usb::ClaimedInterface {
 public:
  Interface(Bench& bench, bool stuck) : bench_(bench), stuck_(stuck) {}
  std::unique_ptr<usb::BulkOutEndpoint> openBulkOut(std::uint8_t) override {
    return std::make_unique<Endpoint>(bench_, stuck_);
  }

 private:
  Bench& bench_;
  bool stuck_;
};

class Opened final : public usb::OpenDevice {
 public:
  Opened(Bench& bench, bool stuck) : bench_(bench), stuck_(stuck) {}
  usb::Configuration activeConfiguration() override {
    return {{{0, 0, {{0x02, usb::TransferType::Bulk, 64}}}}};
  }
  std::unique_ptr<usb::ClaimedInterface> claimInterface(std::uint8_t) override {
    return std::make_unique<Interface>(bench_, stuck_);
  }

 private:
  Bench& bench_;
  bool stuck_;
};

class Printer final : public usb::Device {
 public:
  Printer(Bench& bench, std::uint16_t product, bool stuck) : bench_(bench), product_(product), stuck_(stuck) {}
  std::uint16_t vendorId() const override { return 0x0416; }
  std::uint16_t productId() const override { return product_; }
  std::optional<std::string> manufacturer() const override { return std::nullopt; }
  std::optional<std::string> product() const override { return stuck_ ? "Bloquée" : "Comptoir"; }
  std::unique_ptr<usb::OpenDevice> open() override { return std::make_unique<Opened>(bench_, stuck_); }

 private:
  Bench& bench_;
  std::uint16_t product_;
  bool stuck_;
};

class Layer final : public usb::UsbLayer {
 public:
  explicit Layer(Bench& bench) : bench_(bench) {}
  std::vector<std::unique_ptr<usb::Device>> listDevices() override {
    std::vector<std::unique_ptr<usb::Device>> devices;
    devices.push_back(std::make_unique<Printer>(bench_, 0x0001, true));
    devices.push_back(std::make_unique<Printer>(bench_, 0x0002, false));
    return devices;
  }

 private:
  Bench& bench_;
};

// Answers posted by the workers, collected by the test's thread.
struct Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::function<void()>> posted;
  std::map<std::string, Outcome> byCall;

  Poster poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex);
      posted.push_back(std::move(work));
      arrived.notify_all();
    };
  }
  Completion record(std::string call) {
    return [this, call](Outcome outcome) { byCall.insert_or_assign(call, std::move(outcome)); };
  }
  // Runs posted answers until `call` has its answer; false when none comes.
  bool await(const std::string& call) {
    while (!byCall.contains(call)) {
      std::unique_lock lock(mutex);
      if (!arrived.wait_for(lock, 30s, [&] { return !posted.empty(); })) return false;
      auto work = std::move(posted.front());
      posted.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }
};

TEST(UsbCommands, StuckTransfersLeaveTheListingAndTheOtherPrinterServed) {
  Answers answers;
  Bench bench;
  auto work = std::make_shared<PlatformWork>(nullptr, std::make_unique<Layer>(bench), nullptr);
  CommandTable commands(work, std::make_shared<WorkerPool>(4), answers.poster());

  // More stuck prints than the pool keeps workers.
  constexpr int kStuck = 6;
  for (int i = 0; i < kStuck; ++i)
    ASSERT_TRUE(commands.dispatch("usb_print_raw", {{"vendorId", 0x0416}, {"productId", 0x0001}, {"data", {27, 64}}},
                                  answers.record("stuck " + std::to_string(i))));
  ASSERT_TRUE(bench.waitUntil([&] { return bench.stuckWaiting == kStuck; })) << "not every stuck print started";

  ASSERT_TRUE(commands.dispatch("list_usb_printers", json::object(), answers.record("list")));
  ASSERT_TRUE(answers.await("list"));
  const Outcome& listed = answers.byCall.at("list");
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.size(), 2u);
  EXPECT_EQ(listed.value[1]["name"], "Comptoir");

  ASSERT_TRUE(commands.dispatch("usb_print_raw", {{"vendorId", 0x0416}, {"productId", 0x0002}, {"data", {10, 11, 12}}},
                                answers.record("print")));
  ASSERT_TRUE(answers.await("print"));
  EXPECT_TRUE(answers.byCall.at("print").ok) << answers.byCall.at("print").error;
  {
    std::lock_guard lock(bench.mutex);
    EXPECT_EQ(bench.printed, (std::vector<std::vector<std::uint8_t>>{{10, 11, 12}}));
  }

  // Released, the stuck prints answer too, once each.
  bench.releaseStuck();
  for (int i = 0; i < kStuck; ++i) {
    ASSERT_TRUE(answers.await("stuck " + std::to_string(i)));
    EXPECT_TRUE(answers.byCall.at("stuck " + std::to_string(i)).ok);
  }
}

}  // namespace
}  // namespace brunora
