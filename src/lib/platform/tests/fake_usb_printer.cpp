// A fake USB receipt printer in its own process, for the window tests: it
// serves a umockdev testbed with one printer, so that a program started with
// LD_PRELOAD=libumockdev-preload.so.0 and UMOCKDEV_DIR set to the testbed sees
// the printer through the real libusb, and it keeps what the printer receives.
//
// Usage: fake-usb-printer [vendor product]   (hexadecimal; default 0416 5011)
// stdout: one JSON line {"dir": testbed} when ready; then, for each line
// "transfers" read on stdin, one line {"transfers": [[byte, ...], ...]} of the
// bulk OUT transfers so far. Ends when stdin closes.
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fake_usb_device.hpp"

int main(int argc, char** argv) {
  brunora::usb::fake::DeviceSetup setup;
  setup.sysName = "1-1";
  setup.productName = "Thermal 80mm";
  if (argc >= 3) {
    setup.vendor = static_cast<std::uint16_t>(std::stoul(argv[1], nullptr, 16));
    setup.product = static_cast<std::uint16_t>(std::stoul(argv[2], nullptr, 16));
  }
  UMockdevTestbed* testbed = umockdev_testbed_new();
  auto printer = std::make_unique<brunora::usb::fake::FakeUsbDevice>(testbed, setup);
  if (!printer->attached()) {
    std::cerr << "fake-usb-printer: the device could not be added to the testbed\n";
    return 1;
  }
  std::cout << nlohmann::json{{"dir", umockdev_testbed_get_root_dir(testbed)}}.dump() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line != "transfers") continue;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& transfer : printer->transfers()) list.push_back(transfer.bytes);
    std::cout << nlohmann::json{{"transfers", list}}.dump() << std::endl;
  }
  printer.reset();
  g_object_unref(testbed);
  return 0;
}
