// Takes out of a page the controls that lead to pages the session's rights
// refuse, so that a user is never offered what the server would refuse:
//   - a link (<a href='url'>) to such a page: a link that holds only a
//     picture (the tools of a list) goes whole; another keeps its text,
//     without the link, in a <span class='refused'>;
//   - a button that goes to such a page (data-location='url', or
//     data-page='page' for a button whose form the page itself turns into
//     that page's form) is disabled;
//   - a form that posts to such a page has its submit buttons, and the
//     buttons that post it (data-submit-mode), disabled.
// It reads only the markup the program builds (attribute values in quotes,
// every text escaped), never outside text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// refused: 1 for a URL (as a page writes it: "page?query", "/page", a file
// route) the session may not open.
void SCA_WebRefuseControls(std::string* html, const std::function<bool(std::string_view url)>& refused);
