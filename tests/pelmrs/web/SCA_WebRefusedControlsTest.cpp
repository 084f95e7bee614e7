// The controls of a page that lead to refused pages, taken out of the page's
// markup: links, buttons and forms as the pages write them, with the pages
// "delete_command" and "message_console" refused.
#include "SCA_WebRefusedControls.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmr_test {
namespace {

// Feeds small pieces of page markup to SCA_WebRefuseControls and compares the whole resulting
// string. Each row of kCases becomes one parameterized test, whose markup is copied, rewritten in
// place and checked against the expected text, so rows for controls that must stay repeat their
// markup unchanged. Refused is the callback that decides which targets count as refused, and it
// judges by the page name alone.
bool Refused(std::string_view url)
{
    // Leading slashes are dropped so that "/message_console" compares equal to the bare name; the
    // empty check comes first because front() on an empty view is undefined.
    while (!url.empty() && url.front() == '/')
        url.remove_prefix(1);
    // The query does not count: "delete_command?cid=1" gives "delete_command". Without a '?' find
    // returns npos and substr keeps the whole rest.
    std::string_view page = url.substr(0, url.find('?'));
    return page == "delete_command" || page == "message_console";
}

struct Case {
    const char* name;
    const char* markup;
    const char* expected;
};

class WebRefusedControlsTest : public testing::TestWithParam<Case> {};

TEST_P(WebRefusedControlsTest, LeavesNoWayToARefusedPage)
{
    // A copy, since the call edits the string through its pointer and the table is const.
    std::string html = GetParam().markup;
    SCA_WebRefuseControls(&html, Refused);
    EXPECT_EQ(html, GetParam().expected);
}

// Expected outcomes differ by control: a refused link around a picture vanishes, one around text
// becomes a span with that text, and a button gains "disabled" once. In a form posting to a
// refused page the submit and data-submit-mode buttons are disabled, but the data-back button and
// anything after the closing form tag are not.
const Case kCases[] = {
    {"ToolPictureGoesWhole",
     "<td><a href='edit_command?cid=1'><img title='Edit'></a><a href='delete_command?cid=1'><img title='Delete'></a>"
     "</td>",
     "<td><a href='edit_command?cid=1'><img title='Edit'></a></td>"},
    {"TextLinkKeepsItsText", "<a class='menu_errors' href='message_console'>2 Errors</a> -<a href='help'>Help</a>",
     "<span class='refused'>2 Errors</span> -<a href='help'>Help</a>"},
    {"LinkFromTheRootOfTheServer", "<a href='/message_console'>Console</a>", "<span class='refused'>Console</span>"},
    {"ButtonToARefusedPageIsDisabled",
     "<input type='button' value='Delete' data-location='delete_command?cid=4'><input type='button' value='Close' "
     "data-location='status'>",
     "<input type='button' value='Delete' data-location='delete_command?cid=4' disabled><input type='button' "
     "value='Close' data-location='status'>"},
    {"ButtonThatTurnsItsFormIntoARefusedPage",
     "<input type='button' value='Delete All' data-submit-mode='5' data-page='delete_command'>",
     "<input type='button' value='Delete All' data-submit-mode='5' data-page='delete_command' disabled>"},
    {"DisabledButtonStaysAsItIs", "<input type='button' data-location='delete_command' disabled>",
     "<input type='button' data-location='delete_command' disabled>"},
    {"FormPostingToARefusedPageHasItsButtonsDisabled",
     "<form method='POST' action='delete_command?cid=1'><input type=hidden name='token' value='t'>"
     "<a href='delete_command?cid=2'><img></a><input type=submit value='Yes'><input type='button' value='Go' "
     "data-submit-mode='1'><input type='button' value='No' data-back></form><input type=submit value='Other'>",
     "<form method='POST' action='delete_command?cid=1'><input type=hidden name='token' value='t'>"
     "<input type=submit value='Yes' disabled><input type='button' value='Go' data-submit-mode='1' disabled>"
     "<input type='button' value='No' data-back></form><input type=submit value='Other'>"},
    {"AllowedFormIsLeft", "<form method='POST' action='edit_command?cid=1'><input type=submit value='Save'></form>",
     "<form method='POST' action='edit_command?cid=1'><input type=submit value='Save'></form>"},
    {"TextThatLooksLikeALinkIsText", "<td>&lt;a href=&#39;delete_command&#39;&gt;x&lt;/a&gt;</td>",
     "<td>&lt;a href=&#39;delete_command&#39;&gt;x&lt;/a&gt;</td>"},
    {"OtherTagsStartingWithAAreNotLinks", "<abbr href='delete_command'>x</abbr><address>y</address>",
     "<abbr href='delete_command'>x</abbr><address>y</address>"},
};

// Row names become test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Markup, WebRefusedControlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelmr_test
