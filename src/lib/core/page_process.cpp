/*
 * Counts how often the page's web process has ended and answers whether to reload the page or give
 * up for the restart page that restartPageHtml returns. Ends older than the span fall out of the
 * list of recent times. Once the limit is reached, every later answer is Restart.
 */
#include "page_process.hpp"

#include <algorithm>

namespace brunora {

// A limit of 0 becomes 1, so a limit of 0 or 1 makes the very first end ask for the restart.
PageProcessEnds::PageProcessEnds(std::size_t limit, Clock::duration span)
    : limit_(std::max<std::size_t>(limit, 1)), span_(span) {}

PageProcessEnds::Answer PageProcessEnds::ended(Clock::time_point at) {
  // Once the page has been given up, a fresh load would only end the same way.
  if (gaveUp_) return Answer::Restart;
  ends_.push_back(at);
  while (!ends_.empty() && at - ends_.front() >= span_) ends_.pop_front();
  if (ends_.size() < limit_) return Answer::Reload;
  gaveUp_ = true;
  return Answer::Restart;
}

std::string restartPageHtml() {
  return R"HTML(<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Redémarrage nécessaire</title>
<style>
  html, body { height: 100%; margin: 0; }
  body { display: flex; align-items: center; justify-content: center; background: #F4F4F4;
         color: #191015; font-family: sans-serif; }
  main { max-width: 520px; padding: 32px; text-align: center; }
  h1 { font-size: 24px; margin: 0 0 16px; }
  p { font-size: 16px; line-height: 24px; margin: 0 0 12px; }
</style>
</head>
<body>
<main role="alert">
<h1>Redémarrage nécessaire</h1>
<p>La caisse s'est arrêtée plusieurs fois de suite et doit être redémarrée.</p>
<p>Fermez cette fenêtre, puis relancez l'application.</p>
</main>
</body>
</html>
)HTML";
}

}  // namespace brunora
