// The spooler commands over a private CUPS scheduler started by the test,
// with a raw queue whose device is a socket listener inside the test.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <chrono>
#include <thread>

#include "cups_spooler.hpp"
#include "private_cups.hpp"
#include "spooler_printing.hpp"

namespace brunora {
namespace {

using namespace std::chrono_literals;
using testing::jobsOf;
using testing::Listener;
using testing::PrivateCups;
using testing::waitForJobs;

// Runs one print and answers the CommandFailure text, or "" when printing succeeded.
std::string rejection(spooler::Spooler& spooler, const std::string& queue, const Bytes& data) {
  try {
    printRawToSpooler(spooler, queue, data);
  } catch (const CommandFailure& failure) {
    return failure.what();
  }
  return "";
}

class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests are skipped, not failed, when the private scheduler could not start.
    if (!cups_.problem().empty()) GTEST_SKIP() << cups_.problem();
    // Points the CUPS client at the private scheduler's socket; TearDown sets it back to the
    // default server.
    cupsSetServer(cups_.socket().c_str());
    ASSERT_TRUE(cups_.addRawQueue("Caisse", listener_.port()));
  }
  void TearDown() override { cupsSetServer(nullptr); }

  PrivateCups cups_;
  Listener listener_;
  spooler::CupsSpooler spooler_;
};

TEST_F(CupsSpoolerTest, TicketReachesTheQueueByteForByteUnderItsTitle) {
  Bytes ticket;
  // 1000 bytes cycling through every byte value, so any filtering or conversion of the raw data
  // would show in the received bytes.
  for (int i = 0; i < 1000; ++i) ticket.push_back(static_cast<std::uint8_t>(i % 256));
  EXPECT_EQ(rejection(spooler_, "Caisse", ticket), "");
  EXPECT_EQ(listener_.received(), ticket);
  waitForJobs("Caisse");
  const auto jobs = jobsOf("Caisse");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "Ticket ESC/POS");
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
}

TEST_F(CupsSpoolerTest, ListsTheQueues) {
  ASSERT_TRUE(cups_.addRawQueue("Cuisine", listener_.port()));
  // The queues come back in name order, Caisse before Cuisine.
  EXPECT_EQ(listSpoolerPrinters(spooler_), nlohmann::json::parse(R"([{"name":"Caisse"},{"name":"Cuisine"}])"));
}

TEST_F(CupsSpoolerTest, EmptyTicketSucceedsAndLeavesNoJobWaiting) {
  EXPECT_EQ(rejection(spooler_, "Caisse", {}), "");
  waitForJobs("Caisse");
  // IPP job states from stopped upward are the ended ones, so this checks that no job is left
  // pending or processing.
  for (const auto& job : jobsOf("Caisse")) EXPECT_GE(job.state, IPP_JSTATE_STOPPED);
  EXPECT_FALSE(listener_.received(300ms));
}

TEST_F(CupsSpoolerTest, UnknownQueueIsRejectedWithTheSystemText) {
  // 0x80070709 is hresultFromWin32(kInvalidPrinterName = 1801); an empty queue name is refused the
  // same way.
  EXPECT_EQ(rejection(spooler_, "Bar", {0x1B, 0x40}),
            "Imprimante Windows introuvable ou inaccessible : Le nom de l'imprimante n'est pas valide. (0x80070709)");
  EXPECT_EQ(rejection(spooler_, "", {0x1B, 0x40}),
            "Imprimante Windows introuvable ou inaccessible : Le nom de l'imprimante n'est pas valide. (0x80070709)");
}

TEST_F(CupsSpoolerTest, QueueRejectingJobsCannotStartTheJob) {
  ASSERT_TRUE(cups_.rejectJobs("Caisse"));
  // Code 21 is error::kNotReady, reported as a plain number and not through the message table.
  EXPECT_EQ(rejection(spooler_, "Caisse", {0x1B, 0x40}), "Impossible de démarrer le job d'impression (code 21)");
  EXPECT_FALSE(listener_.received(300ms));
}

// Points the client at a socket path inside an empty temporary directory, so no scheduler answers;
// 0x800706BA is hresultFromWin32(kServerUnavailable = 1722).
TEST(CupsSpoolerNoServer, ListsNothingAndCannotOpen) {
  gchar* dir = g_dir_make_tmp("brunora-nocups-XXXXXX", nullptr);
  const std::string missing = std::string(dir) + "/cups.sock";
  cupsSetServer(missing.c_str());
  spooler::CupsSpooler spooler;
  EXPECT_EQ(listSpoolerPrinters(spooler), nlohmann::json::array());
  EXPECT_EQ(rejection(spooler, "Caisse", {0x1B}),
            "Imprimante Windows introuvable ou inaccessible : Le service d'impression n'est pas disponible. "
            "(0x800706BA)");
  // The server setting is restored before the directory is removed; it is process-wide, so leaving
  // it set would affect later tests.
  cupsSetServer(nullptr);
  g_rmdir(dir);
  g_free(dir);
}

}  // namespace
}  // namespace brunora
