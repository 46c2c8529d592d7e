// USB printing against a fake USB layer.
#include <gtest/gtest.h>

#include <map>

#include "usb_printing.hpp"

namespace brunora::usb {
namespace {

// What a fake device saw.
struct Trace {
  // Every step in the order the device saw it. This includes a step that threw, and the release
  // and close done by destructors.
  std::vector<std::string> steps;
  // The bytes of each transfer, one entry per call.
  std::vector<std::vector<std::uint8_t>> transfers;
};

struct FakeDeviceSetup {
  std::uint16_t vendor = 0x0416;
  std::uint16_t product = 0x5011;
  std::optional<std::string> manufacturer;
  std::optional<std::string> productName;
  Configuration configuration;
  // A step named here throws UsbError with this text after it has been recorded.
  std::map<std::string, std::string> failures;  // step -> layer text
};

// The step is recorded before the failure check, so a failing step is the last one logged before
// any cleanup steps.
void maybeFail(const FakeDeviceSetup& setup, Trace& trace, const std::string& step) {
  trace.steps.push_back(step);
  const auto found = setup.failures.find(step);
  if (found != setup.failures.end()) throw UsbError(found->second);
}

class FakeEndpoint final : public BulkOutEndpoint {
 public:
  FakeEndpoint(const FakeDeviceSetup& setup, Trace& trace) : setup_(setup), trace_(trace) {}
  void transfer(std::span<const std::uint8_t> bytes) override {
    maybeFail(setup_, trace_, "transfer");
    trace_.transfers.emplace_back(bytes.begin(), bytes.end());
  }

 private:
  const FakeDeviceSetup& setup_;
  Trace& trace_;
};

class FakeInterface final : public ClaimedInterface {
 public:
  FakeInterface(const FakeDeviceSetup& setup, Trace& trace) : setup_(setup), trace_(trace) {}
  // Logged on destruction. Traces thus show the release before the close, and show no release when
  // the claim failed.
  ~FakeInterface() override { trace_.steps.push_back("release"); }
  std::unique_ptr<BulkOutEndpoint> openBulkOut(std::uint8_t address) override {
    maybeFail(setup_, trace_, "endpoint " + std::to_string(address));
    return std::make_unique<FakeEndpoint>(setup_, trace_);
  }

 private:
  const FakeDeviceSetup& setup_;
  Trace& trace_;
};

class FakeOpenDevice final : public OpenDevice {
 public:
  FakeOpenDevice(const FakeDeviceSetup& setup, Trace& trace) : setup_(setup), trace_(trace) {}
  // Logged on destruction, so the device is seen closed after a failed configuration or claim too.
  ~FakeOpenDevice() override { trace_.steps.push_back("close"); }
  Configuration activeConfiguration() override {
    maybeFail(setup_, trace_, "configuration");
    return setup_.configuration;
  }
  std::unique_ptr<ClaimedInterface> claimInterface(std::uint8_t number) override {
    maybeFail(setup_, trace_, "claim " + std::to_string(number));
    return std::make_unique<FakeInterface>(setup_, trace_);
  }

 private:
  const FakeDeviceSetup& setup_;
  Trace& trace_;
};

class FakeDevice final : public Device {
 public:
  FakeDevice(const FakeDeviceSetup& setup, Trace& trace) : setup_(setup), trace_(trace) {}
  std::uint16_t vendorId() const override { return setup_.vendor; }
  std::uint16_t productId() const override { return setup_.product; }
  std::optional<std::string> manufacturer() const override { return setup_.manufacturer; }
  std::optional<std::string> product() const override { return setup_.productName; }
  std::unique_ptr<OpenDevice> open() override {
    maybeFail(setup_, trace_, "open");
    return std::make_unique<FakeOpenDevice>(setup_, trace_);
  }

 private:
  const FakeDeviceSetup& setup_;
  Trace& trace_;
};

class FakeLayer final : public UsbLayer {
 public:
  std::vector<FakeDeviceSetup> devices;
  // `traces[i]` collects what device `i` saw. It is resized at each listing, so a trace exists
  // even for a device that is never opened.
  std::vector<Trace> traces;
  // When set, listing throws UsbError with this text before any device is made.
  std::optional<std::string> listingFailure;

  std::vector<std::unique_ptr<Device>> listDevices() override {
    if (listingFailure) throw UsbError(*listingFailure);
    traces.resize(devices.size());
    std::vector<std::unique_ptr<Device>> list;
    for (std::size_t i = 0; i < devices.size(); ++i) list.push_back(std::make_unique<FakeDevice>(devices[i], traces[i]));
    return list;
  }
};

constexpr Endpoint bulkOut(std::uint8_t address, std::uint16_t packet = 64) {
  return {address, TransferType::Bulk, packet};
}

// A printer: interface 0 with an interrupt IN, a bulk IN and a bulk OUT.
Configuration printerConfiguration(std::uint16_t packet = 64) {
  return {{{0, 0, {{0x83, TransferType::Interrupt, 8}, {0x81, TransferType::Bulk, 64}, bulkOut(0x02, packet)}}}};
}

std::string rejection(FakeLayer& layer, std::uint16_t vendor, std::uint16_t product,
                      const std::vector<std::uint8_t>& data) {
  try {
    printRaw(layer, vendor, product, data);
  } catch (const UsbError& failure) {
    return failure.what();
  }
  return "";
}

// Bytes follow i*7+1 modulo 256 (1, 8, 15, …), so order and cut points of transfers show.
std::vector<std::uint8_t> ticket(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(UsbDisplayName, TrimsAndJoinsTheStrings) {
  struct Case {
    std::optional<std::string> manufacturer, product;
    std::string name;
  };
  // Trimming covers Unicode spaces such as U+3000, U+00A0, U+2003 and U+0085. Two present strings
  // are joined by one space. When nothing is left, the name falls back to the fixed text.
  const std::vector<Case> cases = {
      {std::nullopt, "  Thermal 80mm  ", "Thermal 80mm"},
      {std::nullopt, std::nullopt, "Périphérique USB inconnu"},
      {"Epson", "TM-T20", "Epson TM-T20"},
      {" \t", "\u3000\u00A0", "Périphérique USB inconnu"},
      {"\u2003Xprinter\u0085", "", "Xprinter"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayName(c.manufacturer, c.product), c.name);
}

TEST(UsbListing, AnswersEveryDeviceInTheLayersOrder) {
  FakeLayer layer;
  layer.devices = {{0x1d6b, 0x0002, "Linux Foundation", "2.0 root hub", {}, {}},
                   {0x0416, 0x5011, std::nullopt, "  Thermal 80mm  ", {}, {}}};
  // IDs come out as decimal numbers: 0x1d6b is 7531, 0x0416 is 1046 and 0x5011 is 20497. The root
  // hub is listed too, so the listing keeps every device.
  EXPECT_EQ(listPrinters(layer), nlohmann::json::parse(
                                     R"([{"vendor_id":7531,"product_id":2,"name":"Linux Foundation 2.0 root hub"},)"
                                     R"({"vendor_id":1046,"product_id":20497,"name":"Thermal 80mm"}])"));
  layer.listingFailure = "Access denied (insufficient permissions)";
  EXPECT_THROW(listPrinters(layer), UsbError);
}

TEST(UsbPrintRaw, SendsTheTicketInOneTransferToTheFirstBulkOut) {
  FakeLayer layer;
  layer.devices = {{0x0416, 0x5011, {}, {}, printerConfiguration(), {}}};
  const auto bytes = ticket(100);
  EXPECT_EQ(rejection(layer, 0x0416, 0x5011, bytes), "");
  EXPECT_EQ(layer.traces[0].transfers, std::vector<std::vector<std::uint8_t>>{bytes});
  // The 100 bytes fit one 128-byte buffer (two 64-byte packets) and go out in one transfer.
  // Release and close follow.
  EXPECT_EQ(layer.traces[0].steps,
            (std::vector<std::string>{"open", "configuration", "claim 0", "endpoint 2", "transfer", "release", "close"}));
}

TEST(UsbPrintRaw, TheFirstOfTwoDevicesWithTheSameIdsPrints) {
  FakeLayer layer;
  layer.devices = {{0x1111, 0x2222, {}, {}, printerConfiguration(), {}},
                   {0x0416, 0x5011, {}, {}, printerConfiguration(), {}},
                   {0x0416, 0x5011, {}, {}, printerConfiguration(), {}}};
  EXPECT_EQ(rejection(layer, 0x0416, 0x5011, ticket(10)), "");
  // Only the first matching device is touched. The other IDs and the later duplicate are never
  // opened.
  EXPECT_TRUE(layer.traces[0].steps.empty());
  EXPECT_EQ(layer.traces[1].transfers.size(), 1u);
  EXPECT_TRUE(layer.traces[2].steps.empty());
}

TEST(UsbPrintRaw, FindsBulkOutInALaterAlternateSetting) {
  FakeLayer layer;
  // Interface 0 offers only a bulk IN, plus an interrupt OUT in alternate 1. Interface 1 holds the
  // first bulk OUT (0x03), ahead of interface 2's 0x04.
  Configuration configuration{{{0, 0, {{0x81, TransferType::Bulk, 64}}},
                               {0, 1, {{0x01, TransferType::Interrupt, 64}}},
                               {1, 0, {bulkOut(0x03, 512)}},
                               {2, 0, {bulkOut(0x04)}}}};
  layer.devices = {{0x0416, 0x5011, {}, {}, configuration, {}}};
  EXPECT_EQ(rejection(layer, 0x0416, 0x5011, ticket(3)), "");
  // Steps 0 and 1 are open and configuration.
  EXPECT_EQ(layer.traces[0].steps[2], "claim 1");
  EXPECT_EQ(layer.traces[0].steps[3], "endpoint 3");
}

TEST(UsbPrintRaw, RejectionTexts) {
  // 0x02 is an OUT address but of interrupt type, so it is not used.
  const Configuration onlyIn{{{0, 0, {{0x81, TransferType::Bulk, 64}, {0x02, TransferType::Interrupt, 8}}}}};
  struct Case {
    const char* title;
    Configuration configuration;
    std::map<std::string, std::string> failures;
    std::string text;
    std::vector<std::string> steps;
  };
  // Layer texts pass through unchanged. In each case, whatever was opened or claimed before the
  // failure is released, innermost first.
  const std::vector<Case> cases = {
      {"only a bulk IN endpoint", onlyIn, {}, "Aucun endpoint bulk OUT trouvé sur cette imprimante",
       {"open", "configuration", "close"}},
      {"open fails", printerConfiguration(), {{"open", "Access denied (insufficient permissions)"}},
       "Access denied (insufficient permissions)", {"open"}},
      {"configuration fails", printerConfiguration(), {{"configuration", "Entity not found"}}, "Entity not found",
       {"open", "configuration", "close"}},
      {"claim fails", printerConfiguration(), {{"claim 0", "Resource busy"}}, "Resource busy",
       {"open", "configuration", "claim 0", "close"}},
      {"endpoint fails", printerConfiguration(), {{"endpoint 2", "Invalid parameter"}}, "Invalid parameter",
       {"open", "configuration", "claim 0", "endpoint 2", "release", "close"}},
      {"transfer fails", printerConfiguration(), {{"transfer", "Pipe error"}}, "Pipe error",
       {"open", "configuration", "claim 0", "endpoint 2", "transfer", "release", "close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    FakeLayer layer;
    layer.devices = {{0x0416, 0x5011, {}, {}, c.configuration, c.failures}};
    EXPECT_EQ(rejection(layer, 0x0416, 0x5011, ticket(20)), c.text);
    EXPECT_EQ(layer.traces[0].steps, c.steps);
  }

  FakeLayer layer;
  layer.devices = {{0x0416, 0x5011, {}, {}, printerConfiguration(), {}}};
  // Product 0x5012 matches nothing, so no device is opened.
  EXPECT_EQ(rejection(layer, 0x0416, 0x5012, ticket(20)), "Imprimante USB introuvable — vérifiez le branchement");
  EXPECT_TRUE(layer.traces[0].steps.empty());
  layer.listingFailure = "Operation not supported or unimplemented on this platform";
  EXPECT_EQ(rejection(layer, 0x0416, 0x5011, ticket(20)), "Operation not supported or unimplemented on this platform");
}

TEST(UsbWriter, BufferIsAtLeast64BytesInWholePackets) {
  struct Case {
    std::size_t size;
    std::uint16_t packet;
    std::size_t buffer;
  };
  // Sizes are rounded up to whole packets, with 64 at least. 65 bytes in 64-byte packets take 128.
  // 10 bytes in 8-byte packets still take 64. A packet size of 0 leaves the size as it is (70).
  for (const auto& c : std::vector<Case>{{100, 64, 128}, {10, 64, 64}, {0, 64, 64}, {64, 64, 64}, {65, 64, 128},
                                         {10, 512, 512}, {600, 512, 1024}, {10, 8, 64}, {70, 0, 70}}) {
    EXPECT_EQ(writerBufferSize(c.size, c.packet), c.buffer) << c.size << " bytes, packets of " << c.packet;
  }
}

TEST(UsbWriter, SendsFullBuffersThenTheRestOnFlush) {
  FakeDeviceSetup setup;
  Trace trace;
  FakeEndpoint endpoint(setup, trace);
  BufferedWriter writer(endpoint, 64);
  // 150 bytes go through a 64-byte buffer. Two full buffers (128 bytes) are sent during the write,
  // and the 22 bytes left wait for `flush`.
  writer.write(ticket(150));
  EXPECT_EQ(trace.transfers.size(), 2u);
  writer.flush();
  ASSERT_EQ(trace.transfers.size(), 3u);
  EXPECT_EQ(trace.transfers[2].size(), 22u);
  // The buffer is empty, so this flush sends nothing.
  writer.flush();
  EXPECT_EQ(trace.transfers.size(), 3u);
}

TEST(UsbPrintRaw, EmptyTicketSendsNothing) {
  FakeLayer layer;
  layer.devices = {{0x0416, 0x5011, {}, {}, printerConfiguration(), {}}};
  // Unlike the spooler, an empty ticket here makes no transfer at all.
  EXPECT_EQ(rejection(layer, 0x0416, 0x5011, {}), "");
  EXPECT_TRUE(layer.traces[0].transfers.empty());
}

}  // namespace
}  // namespace brunora::usb
