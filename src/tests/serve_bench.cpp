// Times serving a 1 MB script from the packed table: one Brotli call into an
// exact-size buffer, then the response. Prints the median of the runs in ms.
// The script is made up here so the figure does not depend on the current build
// of the interface; the packed main script is served the same way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "document_server.hpp"
#include "table_fixture.hpp"

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
  // Script-like text: repeated identifiers with some noise, compressing about as well as a bundle.
  std::mt19937 random(7);
  static const char* words[] = {"function", "return", "const", "props", "React", "createElement", "useState",
                                "navigation", "=>", "{", "}", "(", ")", ";", "\n", "style", "value"};
  std::string script;
  while (script.size() < size) {
    script += words[random() % 17];
    script += random() % 5 ? " " : std::to_string(random() % 1000);
  }
  script.resize(size);
  // Compressed as the build packs documents (highest quality, largest window).
  const brunora::testing::TableFixture fixture({{"/index.html", "<!doctype html>"}, {"/assets/index.js", script}}, 11);
  const brunora::DocumentTable table(fixture.table());
  const brunora::DocumentServer server(table, "brunora://localhost");
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto response = server.serve("brunora://localhost/assets/index.js");
    const auto end = std::chrono::steady_clock::now();
    if (response.body.size() != size) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("{\"bytes\":%zu,\"medianMs\":%.3f,\"minMs\":%.3f,\"maxMs\":%.3f}\n", size, times[times.size() / 2],
              times.front(), times.back());
  return 0;
}
