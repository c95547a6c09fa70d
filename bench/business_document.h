// The generated business document the audit benchmarks share: tables, figures with captions, forms, links and
// description lists, repeated to about `bytes`, optionally with a linked stylesheet.
#pragma once

#include <cstddef>
#include <string>

// Appends whole sections until the body reaches bytes, so the result overshoots by up to one
// section plus the html wrapper. A bytes of zero gives an empty main.
inline std::string business_document(size_t bytes, bool linked_stylesheet) {
  std::string body;
  for (int i = 0; body.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    // Every id, caption, alt text and link target carries the section number, so no two sections
    // repeat them; the shared /more link is the one exception.
    body += "<section id=s" + n + "><h2>Section " + n + "</h2><p>Quarterly figures for region " + n +
            " are shown below; see the appendix for details.</p>"
            "<table><caption>Sales " + n + "</caption><tr><th scope=col>Item</th><th scope=col>Amount</th></tr>"
            "<tr><td>Widgets</td><td>1200</td></tr><tr><td>Gadgets</td><td>800</td></tr></table>"
            "<figure><img src=c" + n + ".png alt='Chart of sales in region " + n + "'><figcaption>Sales by month, "
            "region " + n + "</figcaption></figure>"
            "<form><label for=f" + n + ">Name</label><input id=f" + n + "><select aria-label=Region></select></form>"
            "<p><a href=/r" + n + ">Region report " + n + "</a> and <a href=/more>more</a></p>"
            "<dl><dt>Owner</dt><dd>Team " + n + "</dd><dt>Status</dt><dd>Open</dd></dl></section>";
  }
  // The stylesheet link is the only difference the flag makes, and r.css itself is not part of the
  // output.
  const char* link = linked_stylesheet ? "<link rel=stylesheet href=r.css>" : "";
  return std::string("<!doctype html><html lang=en><head><title>Report</title>") + link + "</head><body><main>" +
         body + "</main></body></html>";
}
