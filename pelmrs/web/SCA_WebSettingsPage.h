// What the settings, backup and maintenance pages add to the pages' helper
// (SCA_WebFormPage): forms read strictly (SCA_WebFormFields), the dialog
// table of a settings form, the change of named settings through the
// server's service, the stop of every task, and the question and answer
// pages of the connection tests.
#pragma once

#include "SCA_DupWebSrv.h"
#include "SCA_Report.h"
#include "SCA_WebFormFields.h"
#include "SCA_WebFormPage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Longest name or title a settings field takes (its buffer less the end
// byte).
constexpr std::size_t SCA_WEB_NAME_FIELD_MAX = SCA_NAME_SIZE - 1;
// The answer to a form that holds a field more than once.
constexpr char SCA_WEB_REFUSED_FORM[] = "The form holds a field more than once.";

struct SCA_WebSettingsPage : SCA_WebFormPage {
    using SCA_WebFormPage::SCA_WebFormPage;

    // The posted form, read strictly (SCA_WebFormFields).
    SCA_WebFormFields Fields() { return SCA_WebFormFields(web->request->GetPostData()); }

    // The page's footer; 1.
    int Close()
    {
        Footer();
        return 1;
    }

    // The form and dialog table of a settings form: the program's own
    // markup, given as literals.
    void DialogOpen(const SCA_HtmlText& form, const SCA_HtmlText& table, const char* caption)
    {
        Page()->AddHtml(form);
        TokenField();
        Page()->AddHtml(table);
        Page()->AddString("<tr><th>%s</th></tr>", caption);
        Page()->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                          "class='dialog_data'>",
                          '%');
    }

    void DialogClose()
    {
        Page()->AddString("</table></td></tr>");
        Page()->AddString("</table>");
    }

    void SaveCancel()
    {
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input type=submit value='Save'>");
        Page()->AddString("<input type='button' value='Cancel' data-back>");
        Page()->AddString("</div>");
        Page()->AddString("</form>");
    }

    // A change of the named settings of the user configuration
    // (SCA_PelimorService::SettingsOf), made and saved as
    // SCA_WebFormPage::ChangePart makes it: when the save fails they are
    // put back and the page says so. 1 when saved.
    int ChangeSettings(std::vector<std::string> names, const std::function<int()>& change)
    {
        return ChangePart(SCA_PelimorService::SettingsOf(User(), std::move(names)), change,
                          "Cannot save product configuration file.");
    }

    // A text field of at most max bytes: 1 with the value, 0 absent, -1
    // after the error page (repeated or too long).
    int Text(const SCA_WebFormFields& form, const char* name, std::size_t max, const char* tooLong, std::string* value)
    {
        int got = form.Get(name, value);
        if (got < 0) {
            Error(SCA_WEB_REFUSED_FORM);
            return -1;
        }
        if (got == 1 && value->size() > max) {
            Error(tooLong);
            return -1;
        }
        return got;
    }

    // The same for a field that shows a stored text: the bytes the posted
    // text stands for (sca_web::PostedText), at most max of them.
    int StoredText(const SCA_WebFormFields& form, const char* name, std::size_t max, const char* tooLong,
                   std::string* value)
    {
        int got = Text(form, name, SIZE_MAX, tooLong, value);
        if (got == 1)
            *value = sca_web::PostedText(*value);
        if (got == 1 && value->size() > max) {
            Error(tooLong);
            return -1;
        }
        return got;
    }

    // The "Test ..." question page that follows a saved mail or database
    // setup.
    int AskTest(const char* title, const char* action, const char* updated, const char* question)
    {
        if (!OpenFramed(title))
            return 0;
        Page()->AddHtml(SCA_HtmlText::Format("<form method='POST' action='%s'>", action));
        TokenField();
        Page()->AddString("<div class='info_message' style='margin-top: 160px; margin-bottom: 20px; "
                          "font-weight: normal;'>");
        Page()->AddString("<p>%s</p>", updated);
        Page()->AddString("<p>%s</p>", question);
        Page()->AddString("</div>");
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input type=submit value='Yes'>");
        Page()->AddString("<input type='button' value='No' data-location='settings'>");
        Page()->AddString("</div>");
        Page()->AddString("</form>");
        return Close();
    }

    // The answer of a connection test: the message and the Close button.
    int TestResult(bool ok, const char* success, const char* failure, const std::string& detail)
    {
        if (!OpenFramed("Settings"))
            return 0;
        if (ok)
            srv->AddInfoMessage(Page(), 20, 0, "%s", success);
        else if (detail.empty())
            srv->AddErrorMessage(Page(), 20, 0, "%s", failure);
        else
            srv->AddErrorMessage(Page(), 20, 0, "%s<br>%s", failure, detail.c_str());
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input style='margin-top: 20px;' type='button' value='Close' data-location='settings'>");
        Page()->AddString("</div>");
        return Close();
    }
};
